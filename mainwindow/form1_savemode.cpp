// The save modes (batch and individual) and the serial-number scroll bars.
#include "mainwindow/form1.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"

using namespace vcl;

namespace {

// The extensions (without the dot) of the kinds that write another extension than `kind`.
std::vector<std::string> OtherKindsExtensions(iconfile::SaveKind kind) {
    std::vector<std::string> others;
    for (iconfile::SaveKind other : {iconfile::SaveKind::SixteenColours, iconfile::SaveKind::Original, iconfile::SaveKind::Png}) {
        const std::string ext = iconfile::ExtensionOf(other) + 1;
        if (ext != iconfile::ExtensionOf(kind) + 1 && std::find(others.begin(), others.end(), ext) == others.end()) {
            others.push_back(ext);
        }
    }
    return others;
}

// `name` with the extension of `kind` in place of another kind's at its end; as it is otherwise.
std::string WithKindsExtension(const std::string& name, iconfile::SaveKind kind) {
    for (const std::string& other : OtherKindsExtensions(kind)) {
        const std::string dotted = "." + other;
        if (name.size() > dotted.size() && rtl::UpperCase(name.substr(name.size() - dotted.size())) == rtl::UpperCase(dotted)) {
            return name.substr(0, name.size() - dotted.size()) + iconfile::ExtensionOf(kind);
        }
    }
    return name;
}

}  // namespace

// Shows the numbering controls and hides the marker, but leaves SelectedIndex as it was.
// DescribeBoard comes last, once the marker is hidden, so that no slot is still described as
// picked.
void TForm1::A2Click(TObject* Sender) {
    A2->SetChecked(true);
    E1->SetChecked(false);
    BatchMode = true;
    GroupBox2->SetCaption("全数一括保存");
    SaveDialog1->SetTitle("全数保存：保存ホルダーと保存ファイル名の固定部を指定してください。");
    // SaveIcons appends the serial number and the extension to the chosen name. With a default
    // extension here, "icon" would come back as "icon.ico" and the number would follow that.
    SaveDialog1->SetDefaultExt("");
    SaveDialog1->SetFilterIndex(2);
    Memo2->SetVisible(true);
    Memo3->SetVisible(true);
    ScrollBar1->SetVisible(true);
    ScrollBar2->SetVisible(true);
    Label1->SetVisible(true);
    Label2->SetVisible(true);
    Memo4->SetVisible(false);
    Label3->SetVisible(false);
    DescribeBoard();
}

void TForm1::E1Click(TObject* Sender) {
    A2->SetChecked(false);
    E1->SetChecked(true);
    BatchMode = false;
    GroupBox2->SetCaption("個別保存");
    SaveDialog1->SetTitle("個別保存：保存ホルダーと保存ファイル名を指定してください。");
    // SaveIcons uses the dialog's name unchanged in this mode, so a missing extension has to be
    // supplied by the dialog.
    SaveDialog1->SetDefaultExt(SaveKind == iconfile::SaveKind::Png ? "png" : "ico");
    SaveDialog1->SetFilterIndex(1);
    Memo2->SetVisible(false);
    Memo3->SetVisible(false);
    ScrollBar1->SetVisible(false);
    ScrollBar2->SetVisible(false);
    Label1->SetVisible(false);
    Label2->SetVisible(false);
    Memo4->SetVisible(true);
    Memo4->SetBounds(20, 24, 220, 50);
    Memo4->Lines()->Put(0, "保存したいＩＣＯ画像をクリック選択\r\nしてから「保存実行」をクリックして\r\nください。");
    Label3->SetVisible(false);
    DescribeBoard();
}

void TForm1::SaveKindClick(TObject* Sender) {
    K1->SetChecked(Sender == K1);
    K2->SetChecked(Sender == K2);
    K3->SetChecked(Sender == K3);
    SaveKind = Sender == K3   ? iconfile::SaveKind::Png
               : Sender == K2 ? iconfile::SaveKind::Original
                              : iconfile::SaveKind::SixteenColours;
    // The Save dialog offers the kind's files, and in individual mode adds its extension.
    if (SaveKind == iconfile::SaveKind::Png) {
        SaveDialog1->SetFilter("PNG画像(*.png)|*.png|全てのファイル(*.*)|*.*");
    } else {
        SaveDialog1->SetFilter("アイコンファイル(*.ico)|*.ico|全てのファイル(*.*)|*.*");
    }
    if (!BatchMode) SaveDialog1->SetDefaultExt(SaveKind == iconfile::SaveKind::Png ? "png" : "ico");
    // The name of the last save, of another kind, takes this kind's extension; and in individual
    // mode a name of the original icon or the PNG always ends in the kind's extension, one typed
    // with another kind's changed to it, so that a PNG never lands in an ".ico" or the original
    // icon in a ".png". The 16-colour file keeps the Parts' rule: only a name without extension
    // gets ".ico".
    SaveDialog1->SetFileName(WithKindsExtension(SaveDialog1->FileName(), SaveKind));
    SaveDialog1->SetReplacedExts(SaveKind == iconfile::SaveKind::SixteenColours ? std::vector<std::string>{}
                                                                                : OtherKindsExtensions(SaveKind));
}

std::string TForm1::FormatSerial(int32_t N) { return iconfile::SerialText(N, DigitCount); }

void TForm1::ScrollBar1Change(TObject* Sender) {
    // FormatSerial reads DigitCount, so the width is stored before the text is made. SaveIcons
    // later parses the memos, so this text decides the numbering.
    DigitCount = ScrollBar2->Position();
    StartNumber = ScrollBar1->Position();
    Memo3->Lines()->Put(0, FormatSerial(StartNumber));
}

// A new width changes how the start number is written, so both memos are rewritten.
void TForm1::ScrollBar2Change(TObject* Sender) {
    DigitCount = ScrollBar2->Position();
    StartNumber = ScrollBar1->Position();
    Memo2->Lines()->Put(0, rtl::IntToStr(DigitCount));
    Memo3->Lines()->Put(0, FormatSerial(StartNumber));
}
