// Files dropped on the main window: FileDrop1 hooks Form1 when the window loads its design,
// and FileDropDown adopts the dropped paths as the source file list. Drops are real drop
// handles sent as WM_DROPFILES to Form1's window, as the window system delivers them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "platform/shell/shell.h"
#include "tests/support/scratch_folder.h"

using namespace vcl;

namespace {

const std::string kFixtures = MORVANE_FIXTURES_DIR;
const std::string kIcons7 = kFixtures + "/pe32/icons7.dll";
const std::string kIcons120 = kFixtures + "/pe32/icons120.dll";
const std::string kMulti = kFixtures + "/ico/multi.ico";

class Form1Drop : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        dropsBefore = win::LiveDropCount();
        Create();
    }
    void TearDown() override {
        EXPECT_EQ(win::LiveDropCount(), dropsBefore) << "every drop is finished";
        MainWindow::TearDown();
    }

    // A drop over the main window, delivered the way the window system does it: only to a
    // window that accepts drops, through its current procedure.
    void Drop(const std::vector<std::string>& paths, win::POINT point = {120, 200}) {
        const win::HWND wnd = Form1->Handle();
        ASSERT_TRUE(win::WindowAcceptsDrops(wnd)) << "Form1 accepts drops";
        win::HDROP drop = win::CreateDropHandle(paths, point, true);
        EXPECT_EQ(win::SendMessageA(wnd, win::WM_DROPFILES, drop, 0), 0);
        EXPECT_EQ(win::LiveDropCount(), dropsBefore);
    }
    void Press(int32_t x, int32_t y) {
        win::SendMessageA(Form1->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(x, y));
    }
    static std::string MemoLine(TMemo* memo) { return memo->Lines()->Count() ? memo->Lines()->Get(0) : ""; }
    static std::vector<std::string> Items(TStrings* list) {
        std::vector<std::string> items;
        for (int i = 0; i < list->Count(); ++i) items.push_back(list->Get(i));
        return items;
    }
    // Form1's procedure is FileDrop1's, not the form's own.
    void ExpectHooked() {
        EXPECT_EQ(Form1->FileDrop1->HookedWnd(), Form1->Handle());
        EXPECT_NE(win::GetWindowLongA(Form1->Handle(), win::GWL_WNDPROC),
                  static_cast<win::LONG>(Form1->DefWndProc()));
    }

    size_t dropsBefore = 0;
};

TEST_F(Form1Drop, ThreeDroppedFilesBecomeTheSourceListWhereverTheyAreDropped) {
    ExpectHooked();
    // An icon picked before the drop: the drop must leave it and its marker alone.
    Choose(Form1->E1);
    Drop({kIcons120});
    Press(26 + 3 * 48 + 5, 116 + 2 * 48 + 5);  // slot 23
    ASSERT_EQ(SelectedIndex, 23);
    ASSERT_TRUE(Form1->Label3->Visible());
    const int32_t markerLeft = Form1->Label3->Left(), markerTop = Form1->Label3->Top();

    const std::vector<std::string> three{kIcons7, kIcons120, kMulti};
    const win::POINT points[] = {{0, 0}, {250, 180}, {500, 380}, {-4, 2}};
    for (const win::POINT& point : points) {
        SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
        Drop(three, point);
        EXPECT_EQ(Items(Form1->ListBox1->Items()), three) << "in the order of the drop";
        EXPECT_EQ(FileCount, 3);
        EXPECT_EQ(MemoLine(Form1->Memo5), "1 / 3");
        EXPECT_EQ(Form1->UpDown1->Max(), 3);
        EXPECT_TRUE(Form1->UpDown1->Enabled());
        // File 1 is on show.
        EXPECT_EQ(SourceFileName, kIcons7);
        EXPECT_EQ(MemoLine(Form1->Memo1), "7");
        EXPECT_EQ(IconCount, 7);
        EXPECT_NE(Form1->GridImage(6)->Picture()->Icon()->Handle(), 0u);
        EXPECT_EQ(Form1->GridImage(7)->Picture()->Icon()->Handle(), 0u);
        // The selection stays.
        EXPECT_EQ(SelectedIndex, 23);
        EXPECT_TRUE(Form1->Label3->Visible());
        EXPECT_EQ(Form1->Label3->Left(), markerLeft);
        EXPECT_EQ(Form1->Label3->Top(), markerTop);
        EXPECT_TRUE(set.MessageBoxes().empty());
    }
}

TEST_F(Form1Drop, AFileWithANameOf300BytesIsOpened) {
    // A copy of icons7.dll at the end of deep folders with Japanese names, its full path 300
    // bytes long: past the 254 bytes that a fixed name buffer of the drop would have kept.
    namespace fs = std::filesystem;
    morvane_test::ScratchFolder folder{"long-drop"};
    std::string dir = folder.path() + "/アイコン";
    while (dir.size() + 13 + 20 <= 300) dir += "/深い階層";  // 13 bytes a level
    const std::string name = "/" + std::string(300 - dir.size() - 11, 'x') + "取出.dll";
    const std::string path = dir + name;
    ASSERT_EQ(path.size(), 300u) << path;
    fs::create_directories(dir);
    fs::copy_file(kIcons7, path);

    Drop({path, kMulti});
    EXPECT_EQ(Items(Form1->ListBox1->Items()), (std::vector<std::string>{path, kMulti}));
    EXPECT_EQ(SourceFileName, path);
    EXPECT_EQ(IconCount, 7);
    EXPECT_EQ(MemoLine(Form1->Memo1), "7");
    EXPECT_NE(Form1->GridImage(6)->Picture()->Icon()->Handle(), 0u);
    EXPECT_TRUE(Form1->Button2->Enabled());
    EXPECT_TRUE(set.MessageBoxes().empty());
}

TEST_F(Form1Drop, PressesStillSelectIconsThroughTheHookedProcedure) {
    ExpectHooked();
    Choose(Form1->E1);  // individual saving: a press selects
    Drop({kIcons120});
    ASSERT_EQ(IconCount, 120);
    struct Case {
        int32_t x, y;
        int32_t selected;
        bool markerShown;
        int32_t markerLeft, markerTop;
    };
    const Case cases[] = {
        {26 + 5, 116 + 5, 0, true, 16, 16},
        {26 + 2 * 48 + 10, 116 + 48 + 10, 12, true, 112, 64},
        {26 + 9 * 48 + 47, 116 + 4 * 48 + 47, 49, true, 448, 208},
        {26 - 60, 116 + 5, NoSelection, false, -32, 16},  // left of the board: index -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Press(c.x, c.y);
        EXPECT_EQ(SelectedIndex, c.selected);
        EXPECT_EQ(Form1->Label3->Visible(), c.markerShown);
        EXPECT_EQ(Form1->Label3->Left(), c.markerLeft);
        EXPECT_EQ(Form1->Label3->Top(), c.markerTop);
    }
}

TEST_F(Form1Drop, CloseThroughTheHookedProcedureEndsTheApplication) {
    ExpectHooked();
    win::SendMessageA(Form1->Handle(), win::WM_CLOSE, 0, 0);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(set.QuitRequested());
}

TEST_F(Form1Drop, AnEmptyDropShowsTheMessageAndKeepsTheFileOnShow) {
    Drop({kIcons7, kMulti});
    ASSERT_EQ(MemoLine(Form1->Memo1), "7");
    Drop({});
    EXPECT_EQ(FileCount, 0);
    EXPECT_EQ(Form1->ListBox1->Items()->Count(), 0);
    EXPECT_EQ(MemoLine(Form1->Memo5), "1 / 0");
    EXPECT_EQ(Form1->UpDown1->Max(), 0);
    EXPECT_FALSE(Form1->UpDown1->Enabled());
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "選択ファイルが不明です。");
    EXPECT_EQ(set.MessageBoxes()[0].title, "Morvane File");
    // Nothing is loaded: the previous file stays on show.
    EXPECT_EQ(SourceFileName, kIcons7);
    EXPECT_EQ(MemoLine(Form1->Memo1), "7");
    EXPECT_TRUE(Form1->Button2->Enabled());
}

TEST_F(Form1Drop, AnErrorInTheHandlerIsShownAndTheNextDropWorks) {
    Drop({kMulti});
    // More files than the selector's 16-bit range: OpenFileList raises a range error.
    std::vector<std::string> tooMany(32768, kIcons7);
    Drop(tooMany);
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "範囲チェックエラー.");
    EXPECT_EQ(set.MessageBoxes()[0].icon, ws::MessageBoxIcon::Stop);
    EXPECT_EQ(FileCount, 32768) << "the list was taken before the error";
    EXPECT_EQ(Form1->ListBox1->Items()->Count(), 32768);
    EXPECT_EQ(MemoLine(Form1->Memo5), "1 / 1") << "the counter keeps the previous list";
    EXPECT_EQ(SourceFileName, kMulti);
    ExpectHooked();

    Drop({kIcons120, kIcons7});
    EXPECT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(FileCount, 2);
    EXPECT_EQ(MemoLine(Form1->Memo5), "1 / 2");
    EXPECT_EQ(SourceFileName, kIcons120);
    EXPECT_EQ(MemoLine(Form1->Memo1), "120");
}

}  // namespace
