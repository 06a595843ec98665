// The main window's design: every control, component and menu item with its design values,
// and the bindings of its events. Built as a form loads its design: all properties are set
// while the components are loading, then each is told Loaded, then OnCreate runs.
#include "mainwindow/form1.h"

#include "platform/rtl/rtl.h"
#include "platform/vcl/design.h"

using namespace vcl;

namespace {

// Both names are spelled with full-width letters, as the Japanese face names of these Windows
// fonts are; retyping them in ASCII would ask for a different name.
const char* const kGothic = "ＭＳ Ｐゴシック";
const char* const kMincho = "ＭＳ Ｐ明朝";

// A white bold caption on the window's colour.
void WhiteBoldLabel(TLabel* label, int32_t left, int32_t top, int32_t width, const char* caption) {
    label->SetBounds(left, top, width, 15);
    label->SetCaption(caption);
    SetFont(label->Font(), kGothic, 15, {fsBold}, clWhite);
}

// Memo1 and Memo5: the icon count and the file counter.
void CounterMemo(TMemo* memo, int32_t left, int32_t width, int32_t top, const char* hint, TColor textColor) {
    // The parameters run left, width, top, while WhiteBoldLabel takes left, top, width. All are
    // int32_t, so swapped arguments still compile. Memo1 passes 72, 65, 16 and so covers x 72 to
    // 137 and y 16 to 41.
    memo->SetBounds(left, top, width, 25);
    memo->SetHint(hint);
    memo->SetAlignment(taCenter);
    memo->SetColor(clAqua);
    SetFont(memo->Font(), "Times New Roman", 18, {fsBold}, textColor, 0);
    memo->SetReadOnly(true);
}

// Memo2 and Memo3: the serial width and start number.
void SerialMemo(TMemo* memo, int32_t top, const char* hint, const char* line) {
    // Left and width are fixed, so both boxes end at x 153, just short of the scroll bars that
    // start at 160 in the same group box.
    memo->SetBounds(72, top, 81, 25);
    memo->SetHint(hint);
    memo->SetAlignment(taCenter);
    SetFont(memo->Font(), kGothic, 17, {fsBold}, clBlack);
    memo->Lines()->Add(line);
    memo->SetReadOnly(true);
    memo->SetTabStop(false);
}

void PageArrow(TBitBtn* arrow, int32_t top, const char* caption, const char* hint) {
    // Both arrows share one column at the right edge of Panel1, which spans x 8 to 505 and y 88 to
    // 353. The tops 96 and 304 keep the 41-pixel buttons within that height.
    arrow->SetBounds(504, top, 20, 41);
    arrow->SetHint(hint);
    arrow->SetCaption(caption);
    SetFont(arrow->Font(), kMincho, 23, {fsBold}, clBlue);
}

TMenuItem* Item(TComponent* owner, const char* name, const char* caption, TMenuItem* parent) {
    // The owner and the parent are different things here: the form owns every item, while the
    // parent decides which menu shows it. Items are appended, so the order of the calls is the
    // order on screen.
    TMenuItem* item = Make<TMenuItem>(owner, name);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
}

}  // namespace

// DoCreate has to follow LoadDesign, because OnCreate is only bound inside CreateDesign; run
// earlier, it would find no handler and no controls.
TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
    LoadDesign([this] { CreateDesign(); });
    DoCreate();
}

// The grid slots in slot order, Image1 to Image50.
TImage* TForm1::* const kGrid[IconsPerPage] = {
    &TForm1::Image1, &TForm1::Image2, &TForm1::Image3, &TForm1::Image4, &TForm1::Image5, &TForm1::Image6,
    &TForm1::Image7, &TForm1::Image8, &TForm1::Image9, &TForm1::Image10, &TForm1::Image11, &TForm1::Image12,
    &TForm1::Image13, &TForm1::Image14, &TForm1::Image15, &TForm1::Image16, &TForm1::Image17, &TForm1::Image18,
    &TForm1::Image19, &TForm1::Image20, &TForm1::Image21, &TForm1::Image22, &TForm1::Image23, &TForm1::Image24,
    &TForm1::Image25, &TForm1::Image26, &TForm1::Image27, &TForm1::Image28, &TForm1::Image29, &TForm1::Image30,
    &TForm1::Image31, &TForm1::Image32, &TForm1::Image33, &TForm1::Image34, &TForm1::Image35, &TForm1::Image36,
    &TForm1::Image37, &TForm1::Image38, &TForm1::Image39, &TForm1::Image40, &TForm1::Image41, &TForm1::Image42,
    &TForm1::Image43, &TForm1::Image44, &TForm1::Image45, &TForm1::Image46, &TForm1::Image47, &TForm1::Image48,
    &TForm1::Image49, &TForm1::Image50};

// Slots count from 0 while the members count from 1, so slot 0 gives Image1 and slot 49 gives
// Image50. Any other slot gives nullptr, which DispIcon tests for; the loops over IconsPerPage
// stay in range and use the result unchecked.
TImage* TForm1::GridImage(int Slot) const {
    if (Slot < 0 || Slot >= IconsPerPage) return nullptr;
    return this->*kGrid[Slot];
}

// A parent must be made before its children, whose bounds are relative to it: Label1 at 16, 24
// lies inside GroupBox2, not at that point of the window. Events are bound after the controls have
// their starting values, so setting a scroll bar's position here cannot reach its change handler.
void TForm1::CreateDesign() {
    SetName("Form1");
    SetBounds(203, 122, 562, 458);
    SetCaption("Morvane.exe Ver 2.0 / 2001.11");
    SetColor(clTeal);
    SetFont(Font(), kGothic, 15, {}, clWindowText);
    SetShowHint(true);

    Label4 = Make<TLabel>(this, "Label4", this);
    WhiteBoldLabel(Label4, 16, 22, 49, "Icon数");
    Label5 = Make<TLabel>(this, "Label5", this);
    WhiteBoldLabel(Label5, 16, 54, 38, "FileN");

    Memo1 = Make<TMemo>(this, "Memo1", this);
    CounterMemo(Memo1, 72, 65, 16, "アイコン数", clWindowText);
    Memo1->Lines()->Add("0");
    Memo5 = Make<TMemo>(this, "Memo5", this);
    CounterMemo(Memo5, 56, 81, 48, "表示ファイル番号／ファイル数", clBlack);

    UpDown1 = Make<TUpDown>(this, "UpDown1", this);
    UpDown1->SetBounds(140, 50, 17, 25);
    UpDown1->SetHint("設定ファイル選択");
    // The range stays 1 to 1 until OpenFileList raises the maximum to FileCount. Positions count
    // from 1, and UpDown1Click subtracts 1 to index ListBox1, so position 1 is item 0.
    UpDown1->SetMin(1);
    UpDown1->SetMax(1);
    UpDown1->SetPosition(1);
    UpDown1->SetOrientation(udVertical);

    GroupBox2 = Make<TGroupBox>(this, "GroupBox2", this);
    GroupBox2->SetBounds(168, 4, 345, 81);
    SetFont(GroupBox2->Font(), kGothic, 15, {fsBold}, clWhite);

    Label1 = Make<TLabel>(this, "Label1", GroupBox2);
    WhiteBoldLabel(Label1, 16, 24, 44, "桁　数");
    Label2 = Make<TLabel>(this, "Label2", GroupBox2);
    WhiteBoldLabel(Label2, 8, 52, 65, "初期番号");
    Memo2 = Make<TMemo>(this, "Memo2", GroupBox2);
    // The starting text repeats the starting positions of the scroll bars below: "3" goes with
    // ScrollBar2 at 3, and "000" is ScrollBar1's 0 written with three digits. Change them
    // together.
    SerialMemo(Memo2, 20, "連番部桁数", "3");
    Memo3 = Make<TMemo>(this, "Memo3", GroupBox2);
    SerialMemo(Memo3, 48, "連番初期番号", "000");

    ScrollBar2 = Make<TScrollBar>(this, "ScrollBar2", GroupBox2);
    ScrollBar2->SetBounds(160, 20, 73, 25);
    ScrollBar2->SetHint("桁数調整");
    ScrollBar2->SetMax(6);
    ScrollBar2->SetMin(1);
    // With a page size above 1, a Windows scroll bar stops short of its maximum; 0 keeps the full
    // range up to 6 within reach.
    ScrollBar2->SetPageSize(0);
    ScrollBar2->SetPosition(3);
    ScrollBar1 = Make<TScrollBar>(this, "ScrollBar1", GroupBox2);
    ScrollBar1->SetBounds(160, 48, 73, 25);
    ScrollBar1->SetHint("初期番号調整");
    ScrollBar1->SetMax(999);
    ScrollBar1->SetMin(0);
    ScrollBar1->SetPageSize(0);
    ScrollBar1->SetPosition(0);

    Button2 = Make<TButton>(this, "Button2", GroupBox2);
    Button2->SetBounds(240, 24, 97, 49);
    Button2->SetHint("ファイル名設定＆保存実行");
    Button2->SetCaption("保存実行");
    SetFont(Button2->Font(), kGothic, 16, {fsBold}, clWindowText);

    Memo4 = Make<TMemo>(this, "Memo4", GroupBox2);
    Memo4->SetBounds(248, 64, 25, 9);
    Memo4->SetBorderStyle(bsNone);
    Memo4->SetColor(clTeal);
    SetFont(Memo4->Font(), kGothic, 13, {fsBold}, clWhite);
    for (const char* line : {"M", "e", "m", "o", "4"}) Memo4->Lines()->Add(line);

    Panel1 = Make<TPanel>(this, "Panel1", this);
    Panel1->SetBounds(8, 88, 497, 265);
    Panel1->SetBevelInner(bvLowered);
    Panel1->SetBevelOuter(bvRaised);
    Panel1->SetBevelWidth(3);
    Panel1->SetCtl3D(false);
    Panel1->SetColor(clWhite);
    // A disabled child window gets no mouse input on Windows; it goes to the parent instead. A
    // press on the board then arrives at the form's handlers in form coordinates, which IconAt
    // converts by subtracting Panel1's Left and Top.
    Panel1->SetEnabled(false);

    for (int k = 0; k < 50; ++k) {
        std::string name = "Image" + rtl::IntToStr(k + 1);
        TImage* image = Make<TImage>(this, name.c_str(), Panel1);
        // Ten columns and five rows at a pitch of 48. For k = 23 the column is 3 and the row 2, so
        // Image24 sits at 160, 120 in the panel. The images are 33 wide, which leaves gaps of 15
        // pixels where IconAt finds no icon.
        image->SetBounds(16 + 48 * (k % 10), 24 + 48 * (k / 10), 33, 33);
        // Everything that goes through GridImage depends on this store, so the loop's 50 has to
        // equal IconsPerPage, the size of kGrid.
        this->*kGrid[k] = image;
    }
    // Image1 alone is set to follow the size of its picture, so its bounds need not stay 33 by 33.
    // IconAt reads the current Width and Height of each image and does not assume the design size.
    Image1->SetAutoSize(true);
    Image1->SetCenter(true);

    Label3 = Make<TLabel>(this, "Label3", Panel1);
    // Automatic sizing goes off before the bounds are set, or the label could be refitted to its
    // text. The result is a red strip from y 16 to 23, just above Image1 at 24. UpDown1Click and
    // TurnPage hide it by moving its top to 500, beyond the panel's height of 265.
    Label3->SetAutoSize(false);
    Label3->SetBounds(16, 16, 32, 7);
    Label3->SetColor(clRed);
    SetFont(Label3->Font(), kGothic, 7, {fsBold}, clRed);
    Label3->SetTransparent(false);

    BitBtn3 = Make<TBitBtn>(this, "BitBtn3", this);
    PageArrow(BitBtn3, 96, "↑", "前ページへ");
    BitBtn4 = Make<TBitBtn>(this, "BitBtn4", this);
    PageArrow(BitBtn4, 304, "↓", "次ページへ");

    StatusBar1 = Make<TStatusBar>(this, "StatusBar1", this);
    StatusBar1->SetBounds(0, 373, 554, 29);
    StatusBar1->SetHint("表示中ファイル名");
    // SimpleText, which the loading and folder-scan code writes, is only shown while the bar is in
    // simple mode.
    StatusBar1->SetSimplePanel(true);
    StatusBar1->SetSizeGrip(true);

    ListBox1 = Make<TListBox>(this, "ListBox1", this);
    ListBox1->SetBounds(400, 360, 33, 25);
    ListBox1->SetItemHeight(15);
    // Never seen by the user, the list box is the store for the source file list: the Open dialog,
    // a file drop and a folder scan each fill its items, then OpenFileList and UpDown1Click read
    // paths from it by index.
    ListBox1->SetVisible(false);

    // Not part of kGrid, so ClearIcons, IconAt and the other loops over the slots pass it by.
    Image51 = Make<TImage>(this, "Image51", this);
    Image51->SetBounds(512, 256, 33, 33);
    Image51->SetVisible(false);

    OpenDialog1 = Make<TOpenDialog>(this, "OpenDialog1");
    // Open2Click replaces these options before it shows the dialog, so a change made only here has
    // no effect on that command.
    OpenDialog1->SetOptions({ofReadOnly, ofHideReadOnly, ofNoChangeDir, ofAllowMultiSelect, ofEnableSizing});
    SaveDialog1 = Make<TSaveDialog>(this, "SaveDialog1");
    SaveDialog1->SetFilter("アイコンファイル(*.ico)|*.ico|全てのファイル(*.*)|*.*");

    MainMenu1 = Make<TMainMenu>(this, "MainMenu1");
    TMenuItem* top = MainMenu1->Items();
    File1 = Item(this, "File1", "ファイル(&F)", top);
    Open2 = Item(this, "Open2", "開く(&O)", File1);
    Folder1 = Item(this, "Folder1", "フォルダを開く(&D)...", File1);
    // A caption of "-" makes a separator line. N3, N4 and N5 are separators, but N1 and N2 are
    // ordinary colour items, so the letter alone does not tell them apart.
    N4 = Item(this, "N4", "-", File1);
    Images1 = Item(this, "Images1", "アイコンの画像(&M)...", File1);
    N5 = Item(this, "N5", "-", File1);
    Exit1 = Item(this, "Exit1", "終了(&E)", File1);
    // Our own addition: the edit menu (form1_copy.cpp).
    Edit1 = Item(this, "Edit1", "編集(&E)", top);
    Copy1 = Item(this, "Copy1", "コピー(&C)", Edit1);
    S1 = Item(this, "S1", "保存区分(&S)", top);
    A2 = Item(this, "A2", "一括保存(&A)", S1);
    E1 = Item(this, "E1", "個別保存(&E)", S1);
    N3 = Item(this, "N3", "-", S1);
    K1 = Item(this, "K1", "16色アイコン(&I)", S1);
    K2 = Item(this, "K2", "元のアイコン(&O)", S1);
    K3 = Item(this, "K3", "PNG画像(&P)", S1);
    // This sets only the check mark. The drag code reads the choice from SaveKind, so the mark and
    // that value have to start out in agreement.
    K1->SetChecked(true);
    C1 = Item(this, "C1", "背景色(&C)", top);
    W1 = Item(this, "W1", "白色(&W)", C1);
    B1 = Item(this, "B1", "黒色(&K)", C1);
    B2 = Item(this, "B2", "青色(&B)", C1);
    G1 = Item(this, "G1", "灰色(&G)", C1);
    G2 = Item(this, "G2", "緑色(&E)", C1);
    M1 = Item(this, "M1", "栗色(&M)", C1);
    N1 = Item(this, "N1", "濃紺色(&N)", C1);
    O1 = Item(this, "O1", "黄緑色(&O)", C1);
    P1 = Item(this, "P1", "紫色(&P)", C1);
    R1 = Item(this, "R1", "赤色(&R)", C1);
    N2 = Item(this, "N2", "暗青緑(&T)", C1);
    Y1 = Item(this, "Y1", "黄色(&Y)", C1);
    L1 = Item(this, "L1", "濃緑色(&L)", C1);
    P2 = Item(this, "P2", "桃色(&P)", C1);
    A1 = Item(this, "A1", "水色(&A)", C1);
    Help1 = Item(this, "Help1", "ヘルプ(&H)", top);
    H1 = Item(this, "H1", "説明(&H)", Help1);
    About1 = Item(this, "About1", "バージョン情報(&V)", Help1);
    SetMenu(MainMenu1);

    // The file-drop component, last of the window's components. With Control left empty it
    // hooks the window itself when the design has been loaded.
    FileDrop1 = new TFileDrop(this);
    FileDrop1->SetName("FileDrop1");
    FileDrop1->SetOnFileDrop(Bind(this, &TForm1::FileDropDown));

    // Events.
    OnCreate = Bind(this, &TForm1::Form1Create);
    OnMouseDown = Bind(this, &TForm1::Form1MouseDown);
    Open2->OnClick = Bind(this, &TForm1::Open2Click);
    Folder1->OnClick = Bind(this, &TForm1::Folder1Click);
    Exit1->OnClick = Bind(this, &TForm1::Exit1Click);
    Images1->OnClick = Bind(this, &TForm1::Images1Click);
    OnDoubleClick = Bind(this, &TForm1::Form1DoubleClick);
    UpDown1->OnClick = Bind(this, &TForm1::UpDown1Click);
    BitBtn3->OnClick = Bind(this, &TForm1::BitBtn3Click);
    BitBtn4->OnClick = Bind(this, &TForm1::BitBtn4Click);
    // Save2Click calls this same handler for the context menu's save command, so a change to
    // Button2Click affects both ways of saving.
    Button2->OnClick = Bind(this, &TForm1::Button2Click);
    A2->OnClick = Bind(this, &TForm1::A2Click);
    E1->OnClick = Bind(this, &TForm1::E1Click);
    // The three save kinds share one handler, which can tell them apart only by Sender.
    K1->OnClick = Bind(this, &TForm1::SaveKindClick);
    K2->OnClick = Bind(this, &TForm1::SaveKindClick);
    K3->OnClick = Bind(this, &TForm1::SaveKindClick);
    W1->OnClick = Bind(this, &TForm1::W1Click);
    B1->OnClick = Bind(this, &TForm1::B1Click);
    B2->OnClick = Bind(this, &TForm1::B2Click);
    G1->OnClick = Bind(this, &TForm1::G1Click);
    G2->OnClick = Bind(this, &TForm1::G2Click);
    M1->OnClick = Bind(this, &TForm1::M1Click);
    N1->OnClick = Bind(this, &TForm1::N1Click);
    O1->OnClick = Bind(this, &TForm1::O1Click);
    P1->OnClick = Bind(this, &TForm1::P1Click);
    R1->OnClick = Bind(this, &TForm1::R1Click);
    N2->OnClick = Bind(this, &TForm1::N2Click);
    Y1->OnClick = Bind(this, &TForm1::Y1Click);
    L1->OnClick = Bind(this, &TForm1::L1Click);
    P2->OnClick = Bind(this, &TForm1::P2Click);
    A1->OnClick = Bind(this, &TForm1::A1Click);
    H1->OnClick = Bind(this, &TForm1::H1Click);
    About1->OnClick = Bind(this, &TForm1::About1Click);
    ScrollBar1->OnChange = Bind(this, &TForm1::ScrollBar1Change);
    ScrollBar2->OnChange = Bind(this, &TForm1::ScrollBar2Change);

    // These steps come last because they build on what exists by now: DesignForCopyAndDrag, for
    // one, uses Copy1 and Panel1 at once. An event holds a single handler, so assigning one that
    // is already bound, such as the OnKeyDown that DesignFolderScan takes for Esc, would replace
    // it.
    DesignFolderScan();
    DesignForKeyboardAndReaders();
    DesignForCopyAndDrag();
}
