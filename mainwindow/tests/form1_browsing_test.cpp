// Browsing on the main window: the source file list, the paged grid of fifty, picking an icon.
// Driven through the window's messages on the headless widget set, with real fixture files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "main_window_fixture.h"
#include "platform/gdi/gdi.h"
#include "tests/support/scratch_folder.h"

namespace {

const std::string kFixtures = MORVANE_FIXTURES_DIR;
// Only the one-icon fixture is an .exe: Fixture(1) gives icons1.exe and Fixture(7) gives
// icons7.dll. The name alone tells how many icons to expect.
std::string Fixture(int icons) {
    return kFixtures + "/pe32/icons" + std::to_string(icons) + (icons == 1 ? ".exe" : ".dll");
}

class Browsing : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        // The baseline is taken before Create, so handles made while the forms are built count
        // against the test as well.
        iconsBefore = win::LiveIconCount();
        Create();
    }
    void TearDown() override {
        // The base class takes the forms down first; counting before that would still include the
        // icons on show.
        MainWindow::TearDown();
        EXPECT_EQ(win::LiveIconCount(), iconsBefore) << "every icon handle is released with the forms";
    }

    // The answer has to be queued before the menu command runs, because the command asks for it at
    // once. An empty list is still an accepted dialog, which differs from a cancelled one.
    void Open(const std::vector<std::string>& files) {
        ws::FileDialogResult answer;
        answer.accepted = true;
        answer.files = files;
        set.QueueFileDialogAnswer(answer);
        Choose(Form1->Open2);
    }
    // The coordinates are those of the form, not of the board, and reach Form1MouseDown unchanged.
    // SendMessageA returns only after the press is handled, so a test can check the result on its
    // next line.
    void Press(int32_t x, int32_t y) {
        win::SendMessageA(Form1->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(x, y));
    }
    void Click(vcl::TWinControl* button) { win::SendMessageA(button->Handle(), win::CN_CLICKED, 0, 0); }
    void StepSelector(bool up) { win::SendMessageA(Form1->UpDown1->Handle(), win::CN_UPDOWN, up ? 1 : 0, 0); }

    // The icon index that a grid slot shows, read back from the pixels of its icon: the fixture
    // icons carry their index in white and black pixels along the top row. -1 for an empty slot.
    int ShownIndex(int slot) {
        win::HICON icon = Form1->GridImage(slot)->Picture()->Icon()->Handle();
        const win::IconImage* image = win::GetIconImage(icon);
        if (image == nullptr) return -1;
        int index = 0;
        // The leftmost pixel is the highest of 16 bits, and white counts as 1. Index 5 therefore
        // has white pixels at x 13 and x 15 only. The mask ignores the top byte, so only the
        // colour decides.
        for (int x = 0; x < 16; ++x) index = index * 2 + ((image->pixels[x] & 0x00FFFFFF) == 0x00FFFFFF ? 1 : 0);
        return index;
    }
    int FilledSlots() {
        int filled = 0;
        for (int slot = 0; slot < 50; ++slot) filled += ShownIndex(slot) >= 0;
        return filled;
    }
    std::string MemoLine(vcl::TMemo* memo) { return memo->Lines()->Count() ? memo->Lines()->Get(0) : ""; }
    std::vector<std::string> Shown() {
        std::vector<std::string> messages;
        for (const ws::MessageBoxRequest& box : set.MessageBoxes()) messages.push_back(box.text);
        return messages;
    }

    size_t iconsBefore = 0;
};

TEST_F(Browsing, OpeningThreeFilesAdoptsTheListAndShowsTheFirst) {
    Open({Fixture(7), Fixture(50), Fixture(120)});

    ASSERT_EQ(set.FileDialogRequests().size(), 1u);
    const ws::FileDialogRequest& request = set.FileDialogRequests()[0];
    EXPECT_EQ(request.kind, ws::FileDialogKind::Open);
    EXPECT_EQ(request.title, "アイコン取り出しファイルの選択");
    // Stops the test if the list is shorter, since the checks below index up to 5. Filters 1 and 2
    // are counted here but their texts are not compared.
    ASSERT_EQ(request.filters.size(), 6u);
    EXPECT_EQ(request.filters[0].description, "全てのファイル (*.*)");
    EXPECT_EQ(request.filters[0].pattern, "*.*");
    EXPECT_EQ(request.filters[3].description, "ICOファイル(*.ico)");
    EXPECT_EQ(request.filters[3].pattern, "*.ico");
    // Beyond the design's four: icon libraries and resource files.
    EXPECT_EQ(request.filters[4].description, "ICLファイル (*.icl)");
    EXPECT_EQ(request.filters[4].pattern, "*.icl");
    EXPECT_EQ(request.filters[5].description, "MUNファイル (*.mun)");
    EXPECT_EQ(request.filters[5].pattern, "*.mun");
    EXPECT_TRUE(request.allowMultiSelect);
    EXPECT_TRUE(request.showReadOnly);
    EXPECT_TRUE(request.readOnlyChecked);
    EXPECT_FALSE(request.sizable) << "the Open dialog cannot be resized";

    ASSERT_EQ(Form1->ListBox1->Items()->Count(), 3);
    EXPECT_EQ(Form1->ListBox1->Items()->Get(2), Fixture(120));
    EXPECT_EQ(FileCount, 3);
    EXPECT_EQ(MemoLine(Form1->Memo5), "1 / 3");
    EXPECT_TRUE(Form1->UpDown1->Enabled());
    // The selector's upper limit is the number of files, so its position is the file's number
    // counted from 1.
    EXPECT_EQ(Form1->UpDown1->Max(), 3);
    EXPECT_EQ(SourceFileName, Fixture(7));
    EXPECT_EQ(MemoLine(Form1->Memo1), "7");
    EXPECT_TRUE(Form1->Button2->Enabled());

    // Stepping with the selector loads the next file and hides the marker below the board.
    StepSelector(true);
    EXPECT_EQ(MemoLine(Form1->Memo5), "2 / 3");
    EXPECT_EQ(SourceFileName, Fixture(50));
    EXPECT_EQ(MemoLine(Form1->Memo1), "50");
    EXPECT_EQ(Form1->Label3->Top(), 500);
}

// Icon libraries (.icl: an NE or a PE file of icons) and resource files (.mun: a PE file of
// resources without code) open and count by their contents, whatever their name: the fixture
// DLLs under those names show the icons they show as DLLs.
TEST_F(Browsing, IconLibrariesAndResourceFilesOpenAndCountLikeTheirDlls) {
    morvane_test::ScratchFolder folder{"icl"};
    const struct {
        std::string source, name;
        std::string count;
    } kCases[] = {
        {kFixtures + "/ne/icons3.dll", "ne.icl", "3"},
        {Fixture(7), "pe.icl", "7"},
        {Fixture(120), "shell32.dll.mun", "120"},
        {kFixtures + "/pe64/named.exe", "named.mun", "3"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string copy = folder.path() + "/" + c.name;
        std::filesystem::copy_file(c.source, copy);
        // The source is opened first to get a reference count, then the renamed copy has to give
        // the same one. SourceFileName is checked in between because otherwise the old count could
        // pass for the new.
        Open({c.source});
        const std::string asDll = MemoLine(Form1->Memo1);
        EXPECT_EQ(asDll, c.count);
        Open({copy});
        EXPECT_EQ(SourceFileName, copy);
        EXPECT_EQ(MemoLine(Form1->Memo1), asDll);
        EXPECT_EQ(Form1->Button2->Enabled(), asDll != "0");
    }
}

// The spaces around the slash go away from 100 files on, whichever file is on show: file 7 reads
// "7 / 12" in a list of 12 but "7/120" in a list of 120. A single file leaves the selector
// disabled.
TEST_F(Browsing, TheCounterSeparatorDependsOnTheNumberOfFiles) {
    struct Case {
        int files;
        int stepTo;
        const char* counter;
        bool selectorEnabled;
    } cases[] = {
        {1, 1, "1 / 1", false}, {99, 1, "1 / 99", true}, {100, 1, "1/100", true},
        {120, 7, "7/120", true}, {12, 7, "7 / 12", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        // The same path is repeated because only the length of the list matters here.
        Open(std::vector<std::string>(static_cast<size_t>(c.files), Fixture(7)));
        // A new list keeps the selector where the last one left it: step from there.
        while (Form1->UpDown1->Position() > 1) StepSelector(false);
        // The selector stands at 1 by now, so stepTo - 1 presses reach the wanted file; for 7 that
        // is six presses.
        for (int i = 1; i < c.stepTo; ++i) StepSelector(true);
        EXPECT_EQ(MemoLine(Form1->Memo5), c.counter);
        EXPECT_EQ(Form1->UpDown1->Enabled(), c.selectorEnabled);
    }
}

// Adopting a list loads its first file but leaves the selector, the marker and SelectedIndex
// alone, so the position can lie beyond the new list until the next press.
TEST_F(Browsing, ANewListKeepsTheSelectorPositionAndTheMarker) {
    Open(std::vector<std::string>(5, Fixture(7)));
    for (int i = 0; i < 3; ++i) StepSelector(true);
    ASSERT_EQ(Form1->UpDown1->Position(), 4);
    Choose(Form1->E1);
    // Column (184 - 26) / 48 = 3 and row (130 - 116) / 48 = 0 give index 3 on page 1, which is
    // within the seven icons.
    Press(184, 130);
    ASSERT_TRUE(Form1->Label3->Visible());
    const int32_t markerTop = Form1->Label3->Top();

    Open({Fixture(50), Fixture(51)});
    EXPECT_EQ(MemoLine(Form1->Memo5), "1 / 2");
    EXPECT_EQ(SourceFileName, Fixture(50));
    EXPECT_EQ(Form1->UpDown1->Position(), 4);
    EXPECT_TRUE(Form1->Label3->Visible());
    EXPECT_EQ(Form1->Label3->Top(), markerTop);
    EXPECT_EQ(SelectedIndex, 3);

    // The next press moves on from the position brought into the new range, never past the list.
    StepSelector(false);
    EXPECT_EQ(Form1->UpDown1->Position(), 1);
    EXPECT_EQ(MemoLine(Form1->Memo5), "1 / 2");
    EXPECT_EQ(SourceFileName, Fixture(50));
    StepSelector(true);
    EXPECT_EQ(MemoLine(Form1->Memo5), "2 / 2");
    EXPECT_EQ(SourceFileName, Fixture(51));
}

TEST_F(Browsing, AnEmptyListOrACancelledDialogKeepsTheFileOnShow) {
    Open({Fixture(7)});
    ASSERT_EQ(FilledSlots(), 7);

    // An accepted dialog without files replaces the list, the counter and the selector's limit,
    // then reports the missing choice. No load follows, so the grid and SourceFileName still
    // belong to the earlier file.
    Open({});
    EXPECT_EQ(MemoLine(Form1->Memo5), "1 / 0");
    EXPECT_EQ(Form1->UpDown1->Max(), 0);
    EXPECT_FALSE(Form1->UpDown1->Enabled());
    EXPECT_EQ(Shown(), std::vector<std::string>{"選択ファイルが不明です。"});
    EXPECT_EQ(set.MessageBoxes()[0].title, "Morvane File");
    EXPECT_EQ(Form1->ListBox1->Items()->Count(), 0);
    EXPECT_EQ(FilledSlots(), 7) << "the grid still belongs to the file shown before";
    EXPECT_EQ(SourceFileName, Fixture(7));

    Open({Fixture(50)});
    set.QueueFileDialogAnswer(ws::FileDialogResult{});  // the user cancels
    Choose(Form1->Open2);
    // Cancelling blanks the path and sets the displayed count to 0, yet the loaded file stays:
    // IconCount, the grid and the save button are unchanged. Memo1 is therefore no measure of what
    // is loaded.
    EXPECT_EQ(Form1->StatusBar1->SimpleText(), "");
    EXPECT_EQ(MemoLine(Form1->Memo1), "0");
    EXPECT_EQ(FilledSlots(), 50);
    EXPECT_EQ(MemoLine(Form1->Memo5), "1 / 1");
    EXPECT_TRUE(Form1->Button2->Enabled());
    EXPECT_EQ(IconCount, 50);
}

TEST_F(Browsing, MoreFilesThanTheSelectorCanCountIsARangeError) {
    Open({Fixture(7)});
    // 32768 is one more than a signed 16-bit number can hold. The expectations fix the order of
    // the work: the list box and FileCount are filled before the error, while the counter and the
    // load would come after it and so keep their old state.
    Open(std::vector<std::string>(32768, "/nonexistent.dll"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"範囲チェックエラー."});
    EXPECT_EQ(set.MessageBoxes()[0].icon, ws::MessageBoxIcon::Stop);
    EXPECT_EQ(FileCount, 32768);
    EXPECT_EQ(Form1->ListBox1->Items()->Count(), 32768);
    EXPECT_EQ(MemoLine(Form1->Memo5), "1 / 1") << "the counter keeps the previous list";
    EXPECT_EQ(SourceFileName, Fixture(7));
}

// For a file with icons, firstIndex is (page - 1) * 50 and filled is what remains from there, at
// most 50. Page 3 of 120 starts at index 100 and fills 20 slots. An arrow is expected only where a
// page exists in its direction.
struct PageCase {
    int icons;
    int page;           // the page shown after the arrows were pressed
    int firstIndex;     // index in slot 0, -1 for an empty page
    int filled;         // slots showing an icon
    bool up, down;      // the page arrows
    int pageCount;
};

TEST_F(Browsing, PagesShowFiftyIconsAndTheArrowsWhereMorePagesExist) {
    // The counts sit on both sides of a page boundary: 50 icons still fit one page, while 51 need
    // a second page that holds a single icon.
    const PageCase cases[] = {
        {7, 1, 0, 7, false, false, 1},     {50, 1, 0, 50, false, false, 1},
        {51, 1, 0, 50, false, true, 2},    {51, 2, 50, 1, true, false, 2},
        {99, 2, 50, 49, true, false, 2},   {100, 2, 50, 50, true, false, 2},
        {120, 3, 100, 20, true, false, 3}, {120, 2, 50, 50, true, true, 3},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE("icons " + std::to_string(c.icons) + " page " + std::to_string(c.page));
        Open({Fixture(c.icons)});
        EXPECT_EQ(MemoLine(Form1->Memo1), std::to_string(c.icons));
        EXPECT_EQ(CurrentPage, 1) << "every load starts on page 1";
        for (int p = 1; p < c.page; ++p) Click(Form1->BitBtn4);
        EXPECT_EQ(CurrentPage, c.page);
        EXPECT_EQ(PageCount, c.pageCount);
        EXPECT_EQ(FilledSlots(), c.filled);
        EXPECT_EQ(ShownIndex(0), c.firstIndex);
        // Every filled slot is read back, so an icon drawn in the wrong slot fails even when the
        // number of filled slots is right.
        for (int slot = 0; slot < c.filled; ++slot) ASSERT_EQ(ShownIndex(slot), c.firstIndex + slot) << slot;
        EXPECT_EQ(Form1->BitBtn3->Visible(), c.up);
        EXPECT_EQ(Form1->BitBtn4->Visible(), c.down);
    }
    // Back up one page from the third page of 120.
    Click(Form1->BitBtn3);
    // The last case left page 2 of 120 on show, so one press leads to page 1, whose last slot
    // holds index 49.
    EXPECT_EQ(CurrentPage, 1);
    EXPECT_EQ(ShownIndex(49), 49);
}

// Loading a file without icons clears the grid and disables saving but does not touch the page
// arrows. They are worked out again only when a page is turned, so the stale arrow still leads to
// an empty page 2.
TEST_F(Browsing, AFileWithoutIconsLeavesTheArrowsOfThePreviousFile) {
    Open({Fixture(120), Fixture(0)});
    ASSERT_TRUE(Form1->BitBtn4->Visible());
    StepSelector(true);

    EXPECT_EQ(MemoLine(Form1->Memo1), "0");
    EXPECT_EQ(FilledSlots(), 0);
    EXPECT_FALSE(Form1->Button2->Enabled());
    EXPECT_TRUE(Form1->BitBtn4->Visible());
    EXPECT_EQ(CurrentPage, 1);

    Click(Form1->BitBtn4);
    EXPECT_EQ(CurrentPage, 2);
    EXPECT_EQ(FilledSlots(), 0);
    EXPECT_TRUE(Form1->BitBtn3->Visible());
    EXPECT_FALSE(Form1->BitBtn4->Visible());

    Click(Form1->BitBtn3);
    EXPECT_EQ(CurrentPage, 1);
    // Turning back works out both arrows again, and with no icons neither direction has a page
    // left.
    EXPECT_FALSE(Form1->BitBtn3->Visible());
    EXPECT_FALSE(Form1->BitBtn4->Visible());
}

TEST_F(Browsing, MissingUnreadableAndIconlessPathsCountNoIcons) {
    const morvane_test::ScratchFolder folder("browse");
    const std::string& dir = folder.path();
    const std::string fifo = dir + "/pipe.dll";
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does so here, so a load that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir + "/missing.dll", dir, fifo, Fixture(0)}) {
        SCOPED_TRACE(path);
        // A file with seven icons comes first, so that a count of 0 after the step must come from
        // loading the path itself.
        Open({Fixture(7), path});
        StepSelector(true);
        EXPECT_EQ(IconCount, 0);
        EXPECT_EQ(FilledSlots(), 0);
        EXPECT_TRUE(set.MessageBoxes().empty());
        // A new list keeps the selector's position. Without this step back, the next round would
        // start at 2, the maximum, and the step up would not reach the path under test.
        StepSelector(false);
    }
}

TEST_F(Browsing, TheStatusBarShowsThePathWithSingleByteLettersInCapitals) {
    const morvane_test::ScratchFolder folder("name");
    const std::string& dir = folder.path();
    const std::string path = dir + "/学ホicons.dll";
    // The link gives the fixture a name with Japanese and small single-byte letters without
    // copying it.
    ASSERT_EQ(::symlink(Fixture(7).c_str(), path.c_str()), 0);
    Open({path});
    std::string expected = dir + "/学ホICONS.DLL";
    // The folder part is converted too, since the status bar shows the full path. The bytes of the
    // Japanese letters lie outside a to z in UTF-8 and stay as they are.
    for (char& ch : expected)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    EXPECT_EQ(Form1->StatusBar1->SimpleText(), expected);
    EXPECT_EQ(PeerOf("StatusBar1")->text, expected);
    EXPECT_EQ(MemoLine(Form1->Memo1), "7") << "the path reaches the file system unchanged";
}

TEST_F(Browsing, TheFirstSlotTakesTheIconSizeTheOthersKeepTheirs) {
    Open({Fixture(7)});
    EXPECT_EQ(Form1->Image1->Width(), 32);
    EXPECT_EQ(Form1->Image1->Height(), 32);
    // Only Image1 is resized to the icon; its neighbour keeps the 33 pixels of its design although
    // it shows an icon too.
    EXPECT_EQ(Form1->Image2->Width(), 33);
    Open({Fixture(0)});
    EXPECT_EQ(Form1->Image1->Width(), 32) << "it keeps the size once taken";
}

// Turning a page or changing the file has to release the handles of the slots it replaces. Going
// through the pages of 120 icons would otherwise add up to more than the 50 that one page can
// show.
TEST_F(Browsing, IconHandlesLiveOnlyWhileASlotShowsThem) {
    size_t most = 0;
    // The peak is sampled after each action has finished, so it does not cover handles that exist
    // only while a page is being filled.
    auto note = [&] { most = std::max(most, win::LiveIconCount() - iconsBefore); };
    Open({Fixture(120), Fixture(51), Fixture(7)});
    note();
    for (int i = 0; i < 2; ++i) {
        Click(Form1->BitBtn4);
        note();
    }
    Click(Form1->BitBtn3);
    note();
    StepSelector(true);
    note();
    Click(Form1->BitBtn4);
    note();
    StepSelector(true);
    EXPECT_EQ(win::LiveIconCount() - iconsBefore, 7u);
    EXPECT_EQ(most, 50u);

    Open({Fixture(0)});  // a file without icons clears the grid
    EXPECT_EQ(win::LiveIconCount(), iconsBefore);
}

// Presses on the main window map to grid cells by truncating division.
struct PressCase {
    const char* what;
    bool individual;
    int page;
    int32_t x, y;
    int32_t selected;  // 9999 = none
    bool markerShown;
    int32_t markerLeft, markerTop;
};

TEST_F(Browsing, APressSelectsTheIconOfTheCellUnderIt) {
    // The first case works out as (184 - 26) / 48 = 3 and (226 - 116) / 48 = 2, so index 23 and
    // the marker at 160, 112. Page 3 makes it 123, past 120 icons. Above the board, (40 - 116) /
    // 48 truncates to row -1: index -10 on page 1, but 40 on page 2. At x 506 the column is 10,
    // which gives the same index as the start of row 1.
    const PressCase cases[] = {
        {"column 3 row 2", true, 1, 184, 226, 23, true, 160, 112},
        {"same on page 2", true, 2, 184, 226, 73, true, 160, 112},
        {"same on page 3 is past the end", true, 3, 184, 226, 9999, false, 160, 112},
        {"x 73 is column 0", true, 1, 73, 130, 0, true, 16, 16},
        {"x 74 is column 1", true, 1, 74, 130, 1, true, 64, 16},
        {"y 163 is row 0", true, 1, 30, 163, 0, true, 16, 16},
        {"y 164 is row 1", true, 1, 30, 164, 10, true, 16, 64},
        {"left of the board", true, 1, 10, 130, 0, true, 16, 16},
        {"above the board on page 1", true, 1, 30, 40, 9999, false, 16, -32},
        {"above the board on page 2 is an earlier index", true, 2, 30, 40, 40, true, 16, -32},
        {"right of the board", true, 1, 506, 130, 10, true, 496, 16},
        {"below the board", true, 1, 30, 356, 50, true, 16, 256},
        {"batch mode never selects", false, 1, 184, 226, 9999, false, 160, 112},
    };
    Open({Fixture(120)});
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.what);
        Choose(c.individual ? Form1->E1 : Form1->A2);
        // Loading the file again returns to page 1, whatever page the case before ended on.
        Open({Fixture(120)});
        for (int p = 1; p < c.page; ++p) Click(Form1->BitBtn4);
        Press(c.x, c.y);
        EXPECT_EQ(SelectedIndex, c.selected);
        EXPECT_EQ(Form1->Label3->Visible(), c.markerShown);
        EXPECT_EQ(Form1->Label3->Left(), c.markerLeft);
        EXPECT_EQ(Form1->Label3->Top(), c.markerTop);
        EXPECT_EQ(Form1->Label3->Color(), vcl::clRed);
    }
}

TEST_F(Browsing, NothingIsSelectedBeforeAFileIsLoaded) {
    Choose(Form1->E1);
    // With CurrentPage still at 0 the cell's 23 becomes 23 - 50 = -27, which the range check
    // refuses.
    Press(184, 226);
    EXPECT_EQ(SelectedIndex, NoSelection);
    EXPECT_FALSE(Form1->Label3->Visible());
}

// The marker's colour is chosen only while a press is handled, so a change of board colour in
// between leaves the old one in place.
TEST_F(Browsing, TheMarkerIsWhiteOnARedBoardFromTheNextPressOn) {
    Open({Fixture(120)});
    Choose(Form1->E1);
    Press(184, 226);
    ASSERT_EQ(Form1->Label3->Color(), vcl::clRed);
    Choose(Form1->R1);
    EXPECT_EQ(Form1->Label3->Color(), vcl::clRed) << "a board colour reaches the marker only with a press";
    Press(184, 226);
    EXPECT_EQ(Form1->Label3->Color(), vcl::clWhite);
    Choose(Form1->B2);
    EXPECT_EQ(Form1->Label3->Color(), vcl::clWhite);
    Press(10, 10);  // no selection, but the colour is set all the same
    EXPECT_EQ(Form1->Label3->Color(), vcl::clRed);
}

// SelectedIndex counts through the whole file, not within a page. Icon 23 therefore stays the one
// an individual save writes while another page is on show.
TEST_F(Browsing, TurningThePageHidesTheMarkerButKeepsTheSelection) {
    Open({Fixture(120)});
    Choose(Form1->E1);
    Press(184, 226);
    ASSERT_EQ(SelectedIndex, 23);
    Click(Form1->BitBtn4);
    EXPECT_EQ(Form1->Label3->Top(), 500);
    EXPECT_TRUE(Form1->Label3->Visible()) << "moved out of sight, not hidden";
    EXPECT_EQ(SelectedIndex, 23);
    Click(Form1->BitBtn3);
    // Row (10 - 116) / 48 truncates to -2, so the index on page 1 is -20.
    Press(10, 10);  // above the first page: a negative index
    EXPECT_EQ(SelectedIndex, NoSelection);
}

// The colour is chosen before any file is open, then has to survive a load, a page turn and a
// change of file. Both the control and its window-system peer are checked.
TEST_F(Browsing, TheBoardColourStaysAcrossFilesAndPages) {
    Choose(Form1->G2);
    Open({Fixture(120), Fixture(7)});
    Click(Form1->BitBtn4);
    StepSelector(true);
    EXPECT_EQ(Form1->Panel1->Color(), vcl::clGreen);
    EXPECT_EQ(PeerOf("Panel1")->color, 0x008000u);
    EXPECT_TRUE(Form1->G2->Checked());
}

}  // namespace

// Our own addition: the board tells screen readers which icon each slot shows ("アイコン 7 / 120",
// empty for an empty slot) and which one the marker marks as picked, wherever the page, the
// marker or the file changes; Page Up and Page Down to the board turn the page as its arrows do.
TEST_F(Browsing, TheBoardNamesItsIconsAndMarksThePickForScreenReaders) {
    const auto pageUpDown = [&](bool down) {
        // The key goes to the board's own window, not to the form, as it would with the focus on
        // the board.
        win::SendMessageA(Form1->Panel1->Handle(), win::WM_KEYDOWN, down ? win::VK_NEXT : win::VK_PRIOR, 0);
    };
    // Slots count from 0 but the image controls from 1, so slot 23 is Image24.
    const auto name = [&](int slot) { return PeerOf(("Image" + std::to_string(slot + 1)).c_str())->accessibleName; };
    const auto marked = [&] {
        std::vector<int> slots;
        for (int slot = 0; slot < 50; ++slot)
            if (PeerOf(("Image" + std::to_string(slot + 1)).c_str())->selected) slots.push_back(slot);
        return slots;
    };
    EXPECT_TRUE(PeerOf("Panel1")->imageList);
    EXPECT_TRUE(PeerOf("UpDown1")->tabStop);
    // The board has to follow directly after the file selector in the tab order.
    EXPECT_EQ(PeerOf("Panel1")->tabOrder, PeerOf("UpDown1")->tabOrder + 1);
    EXPECT_EQ(name(0), "");

    Choose(Form1->E1);
    Open({Fixture(120)});
    // Only the slots listed in names are compared, whereas marked has to match the complete set of
    // marked slots.
    struct Step {
        const char* what;
        std::function<void()> act;
        int32_t page;
        std::vector<int> marked;
        std::vector<std::pair<int, std::string>> names;
    };
    // The steps run in order and each builds on the state the one before left. A name's number is
    // (page - 1) * 50 + slot + 1, so slot 49 on page 2 is 100. The press at 30, 356 falls in row 5
    // and picks index 100, which page 2 does not show; no slot is marked although an icon is
    // selected.
    const Step steps[] = {
        {"loaded", [] {}, 1, {}, {{0, "アイコン 1 / 120"}, {49, "アイコン 50 / 120"}}},
        {"a press on slot 23", [&] { Press(184, 226); }, 1, {23}, {{23, "アイコン 24 / 120"}}},
        {"Page Up on page 1 does nothing", [&] { pageUpDown(false); }, 1, {23}, {}},
        {"Page Down", [&] { pageUpDown(true); }, 2, {}, {{0, "アイコン 51 / 120"}}},
        {"Page Down to the last page", [&] { pageUpDown(true); }, 3, {}, {{19, "アイコン 120 / 120"}, {20, ""}}},
        {"Page Down on the last page does nothing", [&] { pageUpDown(true); }, 3, {}, {{19, "アイコン 120 / 120"}}},
        {"a press on slot 5", [&] { Press(270, 130); }, 3, {5}, {}},
        {"Page Up", [&] { pageUpDown(false); }, 2, {}, {{49, "アイコン 100 / 120"}}},
        {"a press below the board picks an icon of the next page", [&] { Press(30, 356); }, 2, {}, {}},
        {"a press on slot 0, then batch mode", [&] { Press(30, 130); Choose(Form1->A2); }, 2, {}, {}},
        {"a press in batch mode", [&] { Press(30, 130); }, 2, {}, {}},
        {"a file of 7 icons", [&] { Open({Fixture(7)}); }, 1, {}, {{6, "アイコン 7 / 7"}, {7, ""}}},
        {"a file without icons", [&] { Open({Fixture(0)}); }, 1, {}, {{0, ""}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(CurrentPage, step.page);
        EXPECT_EQ(marked(), step.marked);
        for (const auto& [slot, want] : step.names) EXPECT_EQ(name(slot), want) << "slot " << slot;
    }
    // The press in batch mode cleared the selection, and loading the last two files did not bring
    // one back.
    EXPECT_EQ(SelectedIndex, NoSelection);
}
