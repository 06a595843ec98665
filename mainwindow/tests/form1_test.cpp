/*
 * Drives the main window on the headless widget set and checks its menu, board colour, save modes,
 * serial numbering, help, about and closing. A test first calls Create, since Form1 and its
 * handles exist only from then on, then acts through Choose or a message sent to a window handle.
 * Results are read from two sides, the component's own properties and the peer state PeerOf finds,
 * so a change that stops short of the window system is noticed. Some settings live in globals
 * (DigitCount, StartNumber, BatchMode, SelectedIndex), which tests read and sometimes set
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwindow/tests/main_window_fixture.h"
#include "platform/win/messages.h"

using namespace vcl;

// The position follows from the design size, 562 x 458, though the window ends at 533 x 451: (1024
// - 562) div 2 = 231 and (768 - 458) div 2 = 155. Centring with the shrunk size would give 245 and
// 158, so the table pins the order of the two steps.
TEST_F(MainWindow, Form1CreateCentresWithTheDesignSizeThenShrinks) {
    struct Case {
        int32_t screenWidth, screenHeight, left, top;
    };
    const Case cases[] = {
        {1024, 768, 231, 155},
        {800, 600, 119, 71},
        {1024, 455, 231, -1},  // -3 div 2 truncates toward zero
        {1024, 400, 231, -29},
        {561, 457, 0, 0},      // -1 div 2 = 0
    };
    for (const Case& c : cases) {
        Create(c.screenWidth, c.screenHeight);
        EXPECT_EQ(Form1->Left(), c.left) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(Form1->Top(), c.top) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(Form1->Width(), 533);
        EXPECT_EQ(Form1->Height(), 451);
        const ws::PeerState* form = PeerOf("Form1");
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(std::vector<int>({form->left, form->top, form->width, form->height}),
                  std::vector<int>({c.left, c.top, 533, 451}));
        EXPECT_TRUE(set.MessageBoxes().empty());
        // A row needs forms of its own, so these go before the next Create. TearDown makes the
        // same call once more after the last row.
        Application->DestroyComponents();
    }
}

// INT32_MIN - 458 does not fit in 32 bits. The error must end in one message box, with Form1 still
// created, not in a failed start.
TEST_F(MainWindow, AnOverflowWhileCentringIsShownAndTheWindowStillOpens) {
    Create(1024, INT32_MIN);  // screen height - 458 overflows
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "整数のオーバーフロー.");
    EXPECT_EQ(set.MessageBoxes()[0].title, "Morvane File");
    EXPECT_EQ(set.MessageBoxes()[0].icon, ws::MessageBoxIcon::Stop);
    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(Form1->Top(), 122) << "abandoned at step 1: the design values stay";
    // The shrink to 451 comes after the centring, so it is skipped too.
    EXPECT_EQ(Form1->Height(), 458);
}

TEST_F(MainWindow, MenuHasItsItemsInOrderWithTheirCaptions) {
    Create();
    struct Top {
        const char* caption;
        std::vector<std::string> items;
    };
    const Top expected[] = {
        // Ours: フォルダを開く after 開く, and the window of an icon's images between lines.
        {"ファイル(&F)", {"開く(&O)", "フォルダを開く(&D)...", "-", "アイコンの画像(&M)...", "-", "終了(&E)"}},
        {"編集(&E)", {"コピー(&C)"}},  // our own addition
        {"保存区分(&S)", {"一括保存(&A)", "個別保存(&E)", "-", "16色アイコン(&I)", "元のアイコン(&O)", "PNG画像(&P)"}},
        {"背景色(&C)",
         {"白色(&W)", "黒色(&K)", "青色(&B)", "灰色(&G)", "緑色(&E)", "栗色(&M)", "濃紺色(&N)", "黄緑色(&O)",
          "紫色(&P)", "赤色(&R)", "暗青緑(&T)", "黄色(&Y)", "濃緑色(&L)", "桃色(&P)", "水色(&A)"}},
        {"ヘルプ(&H)", {"説明(&H)", "バージョン情報(&V)"}},
    };
    // Read from the peer, so the captions, order and enabled flags are those the window system was
    // given. Position i here pairs with expected[i].
    const std::vector<ws::MenuItemDesc>& menu = PeerOf("Form1")->menu;
    ASSERT_EQ(menu.size(), 5u);
    std::vector<uint32_t> commands;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(menu[i].caption, expected[i].caption);
        std::vector<std::string> captions;
        for (const auto& item : menu[i].items) {
            captions.push_back(item.caption);
            commands.push_back(item.command);
            // Copy waits for an icon to copy.
            EXPECT_EQ(item.enabled, item.command != Form1->Copy1->Command()) << item.caption;
            EXPECT_TRUE(item.items.empty());
        }
        EXPECT_EQ(captions, expected[i].items) << expected[i].caption;
    }
    // std::unique drops only neighbours that are equal, so the numbers are sorted first; it then
    // returns end() exactly when there was no duplicate. A shared number would make Choose run the
    // wrong item.
    std::sort(commands.begin(), commands.end());
    EXPECT_EQ(std::unique(commands.begin(), commands.end()), commands.end()) << "command numbers are unique";
    // The members name the same items.
    EXPECT_EQ(Form1->O1->Caption(), "黄緑色(&O)");
    EXPECT_EQ(Form1->About1->Parent(), Form1->Help1);
    EXPECT_EQ(Form1->Exit1->Parent(), Form1->File1);
}

TEST_F(MainWindow, EachColourItemColoursTheBoardAndCarriesTheOnlyCheckMark) {
    Create();
    TForm1* f = Form1;
    struct Case {
        TMenuItem* item;
        TColor colour;
        // The peer's colour has red in the low byte: clBlue is 0xFF0000 and clRed 0x0000FF.
        uint32_t rgb;
    };
    const Case cases[] = {
        {f->B1, clBlack, 0x000000},  {f->B2, clBlue, 0xFF0000},   {f->G1, clGray, 0x808080},
        {f->G2, clGreen, 0x008000},  {f->M1, clMaroon, 0x000080}, {f->N1, clNavy, 0x800000},
        {f->O1, clOlive, 0x008080},  {f->P1, clPurple, 0x800080}, {f->R1, clRed, 0x0000FF},
        {f->N2, clTeal, 0x808000},   {f->Y1, clYellow, 0x00FFFF}, {f->L1, clLime, 0x00FF00},
        {f->P2, clFuchsia, 0xFF00FF}, {f->A1, clAqua, 0xFFFF00},  {f->W1, clWhite, 0xFFFFFF},
        {f->R1, clRed, 0x0000FF},    {f->R1, clRed, 0x0000FF},    // the marked item again
    };
    TMenuItem* all[] = {f->W1, f->B1, f->B2, f->G1, f->G2, f->M1, f->N1, f->O1,
                        f->P1, f->R1, f->N2, f->Y1, f->L1, f->P2, f->A1};
    // Red differs from the first row's black, so a marker that followed the board's colour would
    // fail at once.
    f->Label3->SetColor(clRed);
    for (const Case& c : cases) {
        Choose(c.item);
        EXPECT_EQ(f->Panel1->Color(), c.colour) << c.item->Name();
        EXPECT_EQ(PeerOf("Panel1")->color, c.rgb) << c.item->Name();
        int checked = 0;
        for (TMenuItem* item : all) checked += item->Checked() ? 1 : 0;
        EXPECT_EQ(checked, 1) << c.item->Name();
        EXPECT_TRUE(c.item->Checked()) << c.item->Name();
        EXPECT_EQ(f->Label3->Color(), clRed) << "the marker keeps its own colour";
    }
    // The check mark reaches the window's menu.
    EXPECT_TRUE(PeerOf("Form1")->menu[3].items[9].checked);
    // Item 9 is red, the last choice, and item 0 is white, chosen just before it: the removal of a
    // mark must reach the peer as well as the new mark.
    EXPECT_FALSE(PeerOf("Form1")->menu[3].items[0].checked);
}

TEST_F(MainWindow, SaveModeItemsSetTheirWholeColumn) {
    Create();
    TForm1* f = Form1;
    // Visibility of the serial number controls first (six values), then Memo4 and Label3.
    // Individual mode shows only Memo4 of the eight, batch mode only the first six.
    auto shown = [&] {
        return std::vector<bool>{f->Memo2->Visible(),  f->Memo3->Visible(), f->ScrollBar1->Visible(),
                                 f->ScrollBar2->Visible(), f->Label1->Visible(), f->Label2->Visible(),
                                 f->Memo4->Visible(), f->Label3->Visible()};
    };
    const char* instruction =
        "保存したいＩＣＯ画像をクリック選択\r\nしてから「保存実行」をクリックして\r\nください。";
    // Shown by hand, because the mode change is expected to hide it; left hidden, the last value
    // of shown() would prove nothing. The same is done before the switch to batch mode.
    f->Label3->SetVisible(true);
    Choose(f->E1);
    EXPECT_FALSE(f->A2->Checked());
    EXPECT_TRUE(f->E1->Checked());
    EXPECT_FALSE(BatchMode);
    EXPECT_EQ(f->GroupBox2->Caption(), "個別保存");
    EXPECT_EQ(f->SaveDialog1->Title(), "個別保存：保存ホルダーと保存ファイル名を指定してください。");
    EXPECT_EQ(f->SaveDialog1->DefaultExt(), "ico");
    EXPECT_EQ(f->SaveDialog1->FilterIndex(), 1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, false, false, true, false}));
    EXPECT_EQ(std::vector<int>({f->Memo4->Left(), f->Memo4->Top(), f->Memo4->Width(), f->Memo4->Height()}),
              std::vector<int>({20, 24, 220, 50}));
    // The instruction takes the place of the memo's first line alone, and the four lines after it
    // stay: 3 + 4 = 7 lines.
    EXPECT_EQ(f->Memo4->Text(), std::string(instruction) + "\r\ne\r\nm\r\no\r\n4\r\n");
    EXPECT_EQ(PeerOf("GroupBox2")->text, "個別保存");

    // The same mode again replaces the first line once more.
    Choose(f->E1);
    // Now the first line is the instruction's own first line. It is replaced by all three lines
    // again while the old second and third stay behind, giving 7 - 1 + 3 = 9 lines.
    EXPECT_EQ(f->Memo4->Text(), std::string(instruction) + "\r\nしてから「保存実行」をクリックして\r\nください。" +
                                    "\r\ne\r\nm\r\no\r\n4\r\n");

    f->Label3->SetVisible(true);
    // An arbitrary mark that the check after the mode change looks for.
    SelectedIndex = 17;
    Choose(f->A2);
    EXPECT_TRUE(f->A2->Checked());
    EXPECT_FALSE(f->E1->Checked());
    EXPECT_TRUE(BatchMode);
    EXPECT_EQ(f->GroupBox2->Caption(), "全数一括保存");
    EXPECT_EQ(f->SaveDialog1->Title(), "全数保存：保存ホルダーと保存ファイル名の固定部を指定してください。");
    EXPECT_EQ(f->SaveDialog1->DefaultExt(), "");
    EXPECT_EQ(f->SaveDialog1->FilterIndex(), 2);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, true, false, false}));
    EXPECT_EQ(f->Memo4->Width(), 220) << "batch mode leaves Memo4's bounds";
    EXPECT_EQ(SelectedIndex, 17) << "no mode change touches the selection";
    EXPECT_EQ(f->Memo2->Lines()->Get(0), "3");
    EXPECT_EQ(f->Memo3->Lines()->Get(0), "000");
}

// Memo2 shows the width and Memo3 the start number written in that width. The rows form one
// sequence: each starts from the digits and number the row before left, so their order matters.
TEST_F(MainWindow, ScrollBarsKeepTheSerialWidthAndStartNumberShown) {
    Create();
    TForm1* f = Form1;
    win::HWND width = f->ScrollBar2->Handle();
    win::HWND start = f->ScrollBar1->Handle();
    struct Step {
        win::HWND bar;
        int32_t position;
        const char* memo2;
        const char* memo3;
        int32_t digits, number;
    };
    // Cutting affects the text only. With 123 set, width 1 shows "3" while StartNumber stays 123,
    // so going back to width 3 shows "123" again; 999 at width 2 shows "99" and at width 6
    // "000999".
    const Step steps[] = {
        {start, 7, "3", "007", 3, 7},     {start, 123, "3", "123", 3, 123}, {width, 1, "1", "3", 1, 123},
        {width, 3, "3", "123", 3, 123},   {width, 2, "2", "23", 2, 123},    {start, 999, "2", "99", 2, 999},
        {width, 6, "6", "000999", 6, 999}, {start, 0, "6", "000000", 6, 0}, {start, 42, "6", "000042", 6, 42},
        {width, 1, "1", "2", 1, 42},      {width, 3, "3", "042", 3, 42},    {start, 0, "3", "000", 3, 0},
    };
    for (const Step& s : steps) {
        win::SendMessageA(s.bar, win::CN_HSCROLL, win::SB_THUMBPOSITION, s.position);
        EXPECT_EQ(f->Memo2->Lines()->Get(0), s.memo2) << s.position;
        EXPECT_EQ(f->Memo3->Lines()->Get(0), s.memo3) << s.position;
        EXPECT_EQ(f->Memo2->Lines()->Count(), 1);
        EXPECT_EQ(DigitCount, s.digits);
        EXPECT_EQ(StartNumber, s.number);
    }
    EXPECT_EQ(PeerOf("Memo3")->text, "000\r\n");
}

// FormatSerial is one of the window's private methods, as its class design has it: nothing
// outside the class can call it.
template <typename Form>
constexpr bool kFormatSerialCallable = requires(Form& form) { form.FormatSerial(0); };
// The call has to sit in a template: there a private member makes the requires-expression false,
// while with a concrete type it would be a compile error. A missing method would give false too,
// but the friend's call below compiles only if FormatSerial exists and takes an int32_t.
static_assert(!kFormatSerialCallable<TForm1>, "FormatSerial is private to TForm1");

// The scroll bars show the serial text of every number up to 999 (above), and the save command
// names files with it past 999 as far as its fixtures reach (mainwindow_save_test); longer
// numbers come only from files of thousands of icons, so these reach the method through its friend.
struct TForm1TestAccess {
    // The name must match the friend that TForm1 declares, and the struct must stay outside an
    // unnamed namespace, or access is lost.
    static std::string FormatSerial(TForm1& form, int32_t n) { return form.FormatSerial(n); }
};

// Short numbers get leading zeros and long ones keep their last digits: 12345 is "012345" at width
// 6 and "345" at width 3. Different numbers can therefore share a text, as 1000 at width 3 gives
// "000", the same as 0.
TEST_F(MainWindow, FormatSerialPadsAndCutsToTheWidth) {
    Create();
    struct Case {
        int32_t n, width;
        const char* text;
    };
    const Case cases[] = {{1000, 3, "000"},      {1234, 3, "234"},      {12345, 6, "012345"},
                          {10000, 6, "010000"},  {10001, 6, "010001"},  {12345, 3, "345"},
                          {999999, 6, "999999"}, {1000000, 6, "000000"}, {1000007, 1, "7"}};
    for (const Case& c : cases) {
        // FormatSerial takes no width argument; it reads this global at the time of the call.
        DigitCount = c.width;
        EXPECT_EQ(TForm1TestAccess::FormatSerial(*Form1, c.n), c.text) << c.n << " at " << c.width;
    }
}

TEST_F(MainWindow, AboutShowsTheVersionMessage) {
    Create();
    Choose(Form1->About1);
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    const ws::MessageBoxRequest& box = set.MessageBoxes()[0];
    EXPECT_EQ(box.title, "Morvane File");
    // The breaks are CR CR LF, compared byte for byte.
    EXPECT_EQ(box.text, "     Morvane.exe\r\r\n   2000.11 Ver 2.0\r\r\n   morvane@example.org");
    EXPECT_EQ(box.icon, ws::MessageBoxIcon::None);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
}

TEST_F(MainWindow, HelpShowsTheOneHelpWindowInFront) {
    Create();
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(set.FindPeer("Form2", "Form2"), nullptr) << "the help window has no window until shown";
    // Taken before the first showing, to compare with the text after two.
    std::string text = Form2->Memo1->Text();
    Choose(Form1->H1);
    Choose(Form1->H1);
    EXPECT_TRUE(Form2->Visible());
    ASSERT_NE(set.FindPeer("Form2", "Form2"), nullptr);
    EXPECT_TRUE(set.FindPeer("Form2", "Form2")->visible);
    // One entry for each choice: the second choice finds the window open and still brings it
    // forward, without creating another form.
    ASSERT_EQ(set.BroughtToFront().size(), 2u);
    EXPECT_EQ(set.BroughtToFront().back(), Form2->Peer());
    EXPECT_EQ(Screen->FormCount(), 2);
    EXPECT_EQ(Form2->Memo1->Text(), text) << "shown again, not refilled";
    EXPECT_EQ(set.FindPeer("Form2", "Memo1")->text, text);
}

TEST_F(MainWindow, ExitClosesTheMainWindowAndEndsTheApplicationWithTheHelpWindowOpen) {
    Create();
    Choose(Form1->H1);
    EXPECT_FALSE(Application->Terminated());
    // Closing the help window only hides it.
    win::SendMessageA(Form2->Handle(), win::WM_CLOSE, 0, 0);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(Application->Terminated());
    // Shown again so that Exit is tested with the help window open, after its own close has been
    // shown not to end the program.
    Choose(Form1->H1);
    Choose(Form1->Exit1);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(set.QuitRequested());
}

// Goes straight to WM_CLOSE, without the menu command, so both ways out are covered.
TEST_F(MainWindow, TheCloseBoxOfTheMainWindowEndsTheApplication) {
    Create();
    win::SendMessageA(Form1->Handle(), win::WM_CLOSE, 0, 0);
    EXPECT_TRUE(Application->Terminated());
}

// Slots count from 0 and image names from 1, so slot 37 is Image38. Valid slots are 0 to 49; past
// them the answer is null, even though an Image51 exists.
TEST_F(MainWindow, GridImageNamesTheSlotImages) {
    Create();
    EXPECT_EQ(Form1->GridImage(0), Form1->Image1);
    EXPECT_EQ(Form1->GridImage(37), Form1->Image38);
    EXPECT_EQ(Form1->GridImage(49), Form1->Image50);
    EXPECT_EQ(Form1->GridImage(50), nullptr) << "Image51 is no grid slot";
}
