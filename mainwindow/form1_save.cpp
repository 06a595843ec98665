// The save command: every icon of the file in batch mode, the picked one in individual mode.
#include <memory>
#include <vector>

#include "iconfile/correct_icon_file.h"
#include "iconfile/stored_icon_file.h"
#include "platform/vcl/icon_file_writer.h"
#include "mainwindow/form1.h"
#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"
#include "platform/shell/shell.h"
#include "platform/win/window.h"

using namespace vcl;

void TForm1::Button2Click(TObject* Sender) { SaveIcons(); }

void TForm1::SaveIcons() {
    if (SelectedIndex == NoSelection) {
        ShowMessage("保存ＩＣＯの指定エラー");
        return;
    }
    int32_t first, last;
    if (BatchMode) {
        first = 0;
        last = rtl::CheckedSub(IconCount, 1);
        // The numbering follows what the two memos show, not the scroll bars' positions.
        StartNumber = rtl::StrToInt(Memo3->Lines()->Get(0));
        DigitCount = rtl::StrToInt(Memo2->Lines()->Get(0));
    } else {
        first = SelectedIndex;
        last = SelectedIndex;
    }
    if (!SaveDialog1->Execute()) return;
    if (last < first) return;

    // Files that replace earlier ones wait for one sync for the lot; an error ends the loop with
    // every file before it in place all the same.
    rtl::ReplacementBatch replacements;
    for (int32_t index = first; index <= last; ++index) {
        // Our own addition beside the 16-colour file: the icon as the file holds it.
        const char* extension = SaveKind != iconfile::SaveKind::SixteenColours ? iconfile::ExtensionOf(SaveKind) : ".ico";
        const std::string name =
            BatchMode ? SaveDialog1->FileName() + FormatSerial(rtl::CheckedAdd(index, StartNumber)) + extension
                      : SaveDialog1->FileName();
        WriteIconFile(index, name, &replacements);
    }
    replacements.Finish();
}

void TForm1::WriteIconFile(int32_t Index, const std::string& Name, rtl::ReplacementBatch* Batch) {
    if (SaveKind != iconfile::SaveKind::SixteenColours) {
        // Written with the same safety as the icon save.
        const std::vector<uint8_t> bytes = iconfile::StoredIconFileBytes(SourceFileName, static_cast<uint32_t>(Index), SaveKind);
        if (bytes.empty()) throw rtl::EInvalidGraphic(rtl::kInvalidIconMessage);
        WriteFileSafely(bytes, Name, Batch);
        return;
    }
    auto icon = std::make_unique<TIcon>();
    icon->SetHandle(win::ExtractIconA(win::GetModuleInstance(), SourceFileName.c_str(), static_cast<win::UINT>(Index)));
    Image51->Picture()->SetIcon(icon.get());
    // The icon save writes the file beside its name; the correction mends it and puts it there.
    rtl::SafeSave file(Name, Batch);
    Image51->Picture()->SaveToFile(file);
    CorrectIconFile(file);
}
