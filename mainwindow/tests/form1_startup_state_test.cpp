/*
 * Checks how the main window looks, and what its browsing globals hold, straight after start-up.
 * The MainWindow fixture builds both forms on a headless widget set, and the tests then read the
 * recorded peers, the state that reached the widget layer, next to properties of the form's own
 * objects. A table drives the checks of the named controls and a formula those of the fifty grid
 * images. The last test builds no form: it overwrites the globals and calls ResetBrowsingState
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwindow/tests/main_window_fixture.h"

using namespace vcl;

namespace {

// The Latin letters in G and M are full-width characters; typed as ASCII they would be another
// string and fail the font comparison.
const char* const G = "ＭＳ Ｐゴシック";
const char* const M = "ＭＳ Ｐ明朝";
const char* const T = "Times New Roman";
// Colours are written as 0xBBGGRR, the order of a Windows COLORREF: kRed has its red in the lowest
// byte, and kAqua is full blue plus full green.
constexpr uint32_t kTeal = 0x808000, kWhite = 0xFFFFFF, kAqua = 0xFFFF00, kFace = 0xC0C0C0, kRed = 0x0000FF;

// One table row: what a control's peer must hold once Create has returned. Bounds are relative to
// the parent named in the row, so Label1 at 16, 24 is measured from GroupBox2 and not from the
// window.
struct Expected {
    const char* name;
    ws::PeerKind kind;
    const char* parent;
    int left, top, width, height;
    bool visible, enabled;
    uint32_t colour;
    const char* fontName;  // nullptr: not checked (controls that show no text)
    int fontHeight;
    bool bold;
    uint32_t fontColour;
    const char* text;
    const char* hint;
};

using K = ws::PeerKind;

// Memo texts end each line with CR LF, the last one included, so a memo that shows 3 is expected
// as "3\r\n"; captions carry no line end.
const Expected kControls[] = {
    {"Label4", K::Label, "Form1", 16, 22, 49, 15, true, true, kTeal, G, 15, true, kWhite, "Icon数", ""},
    {"Memo1", K::Memo, "Form1", 72, 16, 65, 25, true, true, kAqua, T, 18, true, 0, "0\r\n", "アイコン数"},
    {"Label5", K::Label, "Form1", 16, 54, 38, 15, true, true, kTeal, G, 15, true, kWhite, "FileN", ""},
    {"Memo5", K::Memo, "Form1", 56, 48, 81, 25, true, true, kAqua, T, 18, true, 0, "", "表示ファイル番号／ファイル数"},
    {"UpDown1", K::UpDown, "Form1", 140, 50, 17, 25, true, true, kFace, nullptr, 0, false, 0, "", "設定ファイル選択"},
    {"GroupBox2", K::GroupBox, "Form1", 168, 4, 345, 81, true, true, kTeal, G, 15, true, kWhite, "全数一括保存", ""},
    {"Panel1", K::Panel, "Form1", 8, 90, 497, 265, true, false, kWhite, nullptr, 0, false, 0, "", ""},
    {"BitBtn3", K::BitBtn, "Form1", 504, 96, 20, 41, false, true, kFace, M, 23, true, 0xFF0000, "↑", "前ページへ"},
    {"BitBtn4", K::BitBtn, "Form1", 504, 304, 20, 41, false, true, kFace, M, 23, true, 0xFF0000, "↓", "次ページへ"},
    {"StatusBar1", K::StatusBar, "Form1", 0, 366, 525, 29, true, true, kFace, "", 0, false, 0, "", "表示中ファイル名"},
    {"ListBox1", K::ListBox, "Form1", 400, 360, 33, 25, false, true, kWhite, nullptr, 0, false, 0, "", ""},
    {"Image51", K::Image, "Form1", 512, 256, 33, 33, false, true, kTeal, nullptr, 0, false, 0, "", ""},
    {"Label1", K::Label, "GroupBox2", 16, 24, 44, 15, true, true, kTeal, G, 15, true, kWhite, "桁　数", ""},
    {"Label2", K::Label, "GroupBox2", 8, 52, 65, 15, true, true, kTeal, G, 15, true, kWhite, "初期番号", ""},
    {"Memo2", K::Memo, "GroupBox2", 72, 20, 81, 25, true, true, kWhite, G, 17, true, 0, "3\r\n", "連番部桁数"},
    {"Memo3", K::Memo, "GroupBox2", 72, 48, 81, 25, true, true, kWhite, G, 17, true, 0, "000\r\n", "連番初期番号"},
    {"ScrollBar2", K::ScrollBar, "GroupBox2", 160, 20, 73, 25, true, true, kFace, nullptr, 0, false, 0, "", "桁数調整"},
    {"ScrollBar1", K::ScrollBar, "GroupBox2", 160, 48, 73, 25, true, true, kFace, nullptr, 0, false, 0, "", "初期番号調整"},
    {"Button2", K::Button, "GroupBox2", 240, 24, 97, 49, true, false, kFace, G, 16, true, 0, "保存実行",
     "ファイル名設定＆保存実行"},
    {"Memo4", K::Memo, "GroupBox2", 248, 64, 25, 9, false, true, kTeal, G, 13, true, kWhite, "M\r\ne\r\nm\r\no\r\n4\r\n", ""},
    {"Label3", K::Label, "Panel1", 16, 16, 32, 7, false, true, kRed, G, 7, true, kRed, "", ""},
};

}  // namespace

// ASSERT ends the whole test at the first missing control, because the lines after it dereference
// the peer. A failed EXPECT lets the loop go on, and SCOPED_TRACE adds the control's name to the
// message.
TEST_F(MainWindow, EveryControlStartsWithItsDesignAndStartUpState) {
    Create();
    for (const Expected& e : kControls) {
        SCOPED_TRACE(e.name);
        const ws::PeerState* p = PeerOf(e.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, e.kind);
        ASSERT_NE(set.Peer(p->parent), nullptr);
        EXPECT_EQ(set.Peer(p->parent)->name, e.parent);
        EXPECT_EQ(std::vector<int>({p->left, p->top, p->width, p->height}),
                  std::vector<int>({e.left, e.top, e.width, e.height}));
        EXPECT_EQ(p->visible, e.visible);
        EXPECT_EQ(p->enabled, e.enabled);
        EXPECT_EQ(p->color, e.colour);
        // A nullptr name skips all four font checks, so the height, weight and colour in such a
        // row are mere fillers.
        if (e.fontName != nullptr) {
            EXPECT_EQ(p->font.name, e.fontName);
            EXPECT_EQ(p->font.height, e.fontHeight);
            EXPECT_EQ(p->font.bold, e.bold);
            EXPECT_EQ(p->font.color, e.fontColour);
        }
        EXPECT_EQ(p->text, e.text);
        EXPECT_EQ(p->hint, e.hint);
        EXPECT_TRUE(p->showHint) << "hints are shown for every control";
        // Labels and images are painted on their parent and own no window handle; the other kinds
        // must have one. A further windowless kind in the table would need a place in this
        // condition.
        bool windowed = e.kind != K::Label && e.kind != K::Image;
        EXPECT_EQ(p->window != 0, windowed);
    }
}

TEST_F(MainWindow, GridSlotsAreEmptyImagesInTenColumnsAndFiveRows) {
    Create();
    for (int k = 1; k <= 50; ++k) {
        std::string name = "Image" + std::to_string(k);
        SCOPED_TRACE(name);
        const ws::PeerState* p = PeerOf(name.c_str());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(set.Peer(p->parent)->name, "Panel1");
        // Slots run left to right, then down, 48 pixels apart. For k = 38 the column is 37 % 10 =
        // 7 and the row 37 / 10 = 3, which gives left 16 + 336 = 352 and top 24 + 144 = 168.
        int column = (k - 1) % 10, row = (k - 1) / 10;
        EXPECT_EQ(std::vector<int>({p->left, p->top, p->width, p->height}),
                  std::vector<int>({16 + 48 * column, 24 + 48 * row, 33, 33}));
        EXPECT_TRUE(p->visible);
        EXPECT_EQ(p->icon, 0u);
        // Just the first image centres its picture and has AutoSize on; GridImage counts from 0,
        // hence k - 1 below.
        EXPECT_EQ(p->center, k == 1);
        EXPECT_EQ(Form1->GridImage(k - 1)->AutoSize(), k == 1);
    }
}

TEST_F(MainWindow, WindowMarkersDialogsAndStateAfterStartUp) {
    Create();
    TForm1* f = Form1;
    const ws::PeerState* form = PeerOf("Form1");
    EXPECT_EQ(form->text, "Morvane.exe Ver 2.0 / 2001.11");
    EXPECT_EQ(form->color, kTeal);
    EXPECT_EQ(form->font.name, G);
    EXPECT_EQ(form->font.height, 15);
    EXPECT_FALSE(form->font.bold);
    EXPECT_EQ(form->font.color, 0u);
    EXPECT_TRUE(form->sizeable);
    EXPECT_TRUE(form->minimizeBox);
    EXPECT_TRUE(form->maximizeBox);
    EXPECT_FALSE(form->visible) << "shown by the application's run";

    const ws::PeerState* panel = PeerOf("Panel1");
    EXPECT_EQ(panel->bevelOuter, ws::BevelKind::Raised);
    EXPECT_EQ(panel->bevelInner, ws::BevelKind::Lowered);
    EXPECT_EQ(panel->bevelWidth, 3);
    EXPECT_FALSE(PeerOf("Label3")->transparent) << "the marker is an opaque bar";
    EXPECT_EQ(PeerOf("Memo1")->alignment, ws::Alignment::Center);
    EXPECT_TRUE(PeerOf("Memo1")->readOnly);
    EXPECT_TRUE(PeerOf("Memo5")->readOnly);
    EXPECT_FALSE(PeerOf("Memo2")->tabStop);
    EXPECT_FALSE(PeerOf("Memo3")->tabStop);
    EXPECT_EQ(PeerOf("Memo3")->alignment, ws::Alignment::Center);
    EXPECT_FALSE(PeerOf("Memo4")->border);
    EXPECT_TRUE(PeerOf("StatusBar1")->sizeGrip);
    EXPECT_TRUE(f->StatusBar1->SimplePanel());
    EXPECT_TRUE(PeerOf("ListBox1")->items.empty());
    EXPECT_EQ(f->ListBox1->ItemHeight(), 15);

    const ws::PeerState* updown = PeerOf("UpDown1");
    // With minimum, maximum and position all 1, the control has nowhere to move until a wider
    // range is set.
    EXPECT_EQ(std::vector<int>({updown->min, updown->max, updown->position}), std::vector<int>({1, 1, 1}));
    EXPECT_FALSE(updown->horizontal);
    EXPECT_FALSE(updown->wrap);
    const ws::PeerState* width = PeerOf("ScrollBar2");
    // Position 3 agrees with the 3 shown in Memo2, and the range allows serial widths of 1 to 6
    // digits.
    EXPECT_EQ(std::vector<int>({width->min, width->max, width->position, width->pageSize}),
              std::vector<int>({1, 6, 3, 0}));
    const ws::PeerState* start = PeerOf("ScrollBar1");
    EXPECT_EQ(std::vector<int>({start->min, start->max, start->position, start->pageSize}),
              std::vector<int>({0, 999, 0, 0}));
    EXPECT_TRUE(start->horizontal);

    // Check marks: batch mode and the white board.
    for (TMenuItem* item : {f->File1, f->Open2, f->Exit1, f->S1, f->A2, f->E1, f->C1, f->W1, f->B1, f->B2,
                            f->G1, f->G2, f->M1, f->N1, f->O1, f->P1, f->R1, f->N2, f->Y1, f->L1, f->P2,
                            f->A1, f->Help1, f->H1, f->About1})
        EXPECT_EQ(item->Checked(), item == f->A2 || item == f->W1) << item->Name();

    EXPECT_EQ(f->SaveDialog1->Options(), (TOpenOptions{ofOverwritePrompt, ofHideReadOnly}));
    EXPECT_EQ(f->SaveDialog1->Filter(), "アイコンファイル(*.ico)|*.ico|全てのファイル(*.*)|*.*");
    EXPECT_EQ(f->SaveDialog1->FilterIndex(), 2);
    EXPECT_EQ(f->SaveDialog1->DefaultExt(), "");
    EXPECT_EQ(f->OpenDialog1->Options(),
              (TOpenOptions{ofReadOnly, ofHideReadOnly, ofNoChangeDir, ofAllowMultiSelect, ofEnableSizing}));

    // The browsing state: DigitCount and StartNumber stay 0 (no change handler ran) while the
    // memos show 3 and 000; SelectedIndex is 0, not NoSelection.
    EXPECT_EQ(SourceFileName, "");
    EXPECT_EQ(IconCount, 0);
    EXPECT_EQ(PageCount, 0);
    EXPECT_EQ(CurrentPage, 0);
    // Create calls ResetBrowsingState before it builds the forms, and that leaves BatchMode false,
    // so the true seen here is set after the reset.
    EXPECT_TRUE(BatchMode);
    EXPECT_EQ(DigitCount, 0);
    EXPECT_EQ(StartNumber, 0);
    EXPECT_EQ(SelectedIndex, 0);
    EXPECT_EQ(FileCount, 0);
    EXPECT_TRUE(set.MessageBoxes().empty());
    EXPECT_TRUE(set.FileDialogRequests().empty());
}

// Each global first gets a value other than its start value, so one that the reset forgets would
// show. No form is created here: the reset has to work without a window, as it does in Create,
// which calls it first.
TEST_F(MainWindow, ResetBrowsingStatePutsBackTheStartValues) {
    SourceFileName = "x";
    IconCount = PageCount = CurrentPage = DigitCount = StartNumber = FileCount = 5;
    SelectedIndex = NoSelection;
    BatchMode = true;
    ResetBrowsingState();
    EXPECT_EQ(SourceFileName, "");
    EXPECT_EQ(std::vector<int32_t>({IconCount, PageCount, CurrentPage, DigitCount, StartNumber, FileCount, SelectedIndex}),
              std::vector<int32_t>(7, 0));
    EXPECT_FALSE(BatchMode);
}
