/*
 * Builds the images window in code instead of loading a stored form. The constructor runs
 * CreateDesign through LoadDesign and then DoCreate; CreateDesign makes the controls and binds
 * their events to this form's methods. No icon is shown at that point: ShowIcon later fills the
 * tiles and the label and switches the buttons on or off. Both save buttons end in SaveChosen and
 * differ only in the flag they pass.
 */
#include "Gazou/form3.h"
#include "Gazou/form3_held.h"

#include "platform/vcl/design.h"

using namespace vcl;

TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* AOwner) : TForm(AOwner) {
    LoadDesign([this] { CreateDesign(); });
    // Comes after the design, so that whatever it triggers finds the controls already made.
    DoCreate();
}

void TForm3::CreateDesign() {
    SetName("Form3");
    SetBounds(240, 140, 642, 480);
    SetCaption("Morvane.exe　アイコンの画像");
    SetBorderIcons({biSystemMenu, biMinimize, biMaximize});
    SetSizeable(true);
    SetColor(clTeal);
    SetFont(Font(), "ＭＳ Ｐゴシック", 15, {}, clWindowText);
    SetShowHint(true);

    // The images first: Tab reaches them first, the buttons after them.
    Tiles1 = Make<TImageTiles>(this, "Tiles1", this);
    Tiles1->SetBounds(8, 40, 618, 395);
    Tiles1->SetColor(clWhite);
    Tiles1->SetAccessibleName("画像一覧");
    Tiles1->SetHint("保存する画像を選んでください");

    Label1 = Make<TLabel>(this, "Label1", this);
    Label1->SetBounds(8, 12, 260, 15);
    Label1->SetTransparent(true);
    SetFont(Label1->Font(), "ＭＳ Ｐゴシック", 15, {fsBold}, clWhite);

    Button1 = Make<TButton>(this, "Button1", this);
    Button1->SetBounds(272, 8, 96, 25);
    Button1->SetCaption("PNG保存(&P)...");
    Button1->SetHint("選んだ画像をPNG画像として保存");
    Button1->SetAccessibleName("PNG保存");

    Button2 = Make<TButton>(this, "Button2", this);
    Button2->SetBounds(372, 8, 96, 25);
    Button2->SetCaption("ICO保存(&I)...");
    Button2->SetHint("選んだ画像を１画像のアイコンファイルとして保存");
    Button2->SetAccessibleName("ICO保存");

    // Made before 閉じる: Tab reaches it after the saves, as it stands.
    Button4 = Make<TButton>(this, "Button4", this);
    Button4->SetBounds(472, 8, 76, 25);
    // (&C) is 閉じる's.
    Button4->SetCaption("コピー(&O)");
    Button4->SetHint("選んだ画像をクリップボードにコピー (Ctrl+C)");
    Button4->SetAccessibleName("コピー");

    Button3 = Make<TButton>(this, "Button3", this);
    // The row ends at 552 + 74 = 626, flush with the tiles' right edge at 8 + 618.
    Button3->SetBounds(552, 8, 74, 25);
    Button3->SetCaption("閉じる(&C)");
    Button3->SetAccessibleName("閉じる");

    SaveDialog1 = Make<TSaveDialog>(this, "SaveDialog1");
    // Title, filter and extension are left out here because SaveChosen sets them before each run,
    // one dialog serving both kinds of file.
    SaveDialog1->SetOptions({ofOverwritePrompt, ofHideReadOnly});

    Button1->OnClick = Bind(this, &TForm3::Button1Click);
    Button2->OnClick = Bind(this, &TForm3::Button2Click);
    Button3->OnClick = Bind(this, &TForm3::Button3Click);
    Button4->OnClick = Bind(this, &TForm3::Button4Click);
    // Passes on the index of the tile to copy, which need not be the chosen one.
    Tiles1->OnCopyItem = Bind(this, &TForm3::Tiles1CopyItem);
    Tiles1->OnDragDetect = Bind(this, &TForm3::Tiles1DragDetect);
}

void TForm3::Button1Click(TObject* Sender) { SaveChosen(true); }

void TForm3::Button2Click(TObject* Sender) { SaveChosen(false); }

void TForm3::Button3Click(TObject* Sender) { Close(); }
