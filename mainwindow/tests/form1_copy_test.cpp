// Our own addition: 編集 > コピー and the board's context menu. The clipboard gets the icon as a
// PNG and as the original icon file, byte for byte what the PNG and original-icon saves write;
// presses keep doing what the Parts say (the pick, the marker, SelectedIndex) before any menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "iconfile/stored_icon_file.h"
#include "Gazou/form3.h"
#include "mainwindow/tests/main_window_fixture.h"
#include "tests/support/scratch_folder.h"

using namespace vcl;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string kFixture = std::string(MORVANE_FIXTURES_DIR) + "/pe32/icons7.dll";

// The centre of slot k's image, in the main window's client coordinates.
int32_t SlotX(int k) { return 40 + 48 * (k % 10); }
int32_t SlotY(int k) { return 130 + 48 * (k / 10); }

class Copying : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        Create();
        Open(kFixture);
    }
    void Open(const std::string& path) {
        set.QueueFileDialogAnswer(ws::FileDialogResult{true, {path}, 1, false});
        Choose(Form1->Open2);
    }
    void Press(win::UINT msg, int32_t x, int32_t y) {
        win::SendMessageA(Form1->Handle(), msg, msg == win::WM_RBUTTONDOWN ? win::MK_RBUTTON : win::MK_LBUTTON,
                          win::MakeLParam(x, y));
    }
    // What the window system sends for a right-click: the press, then the request for the menu.
    void RightClick(int32_t x, int32_t y) {
        Press(win::WM_RBUTTONDOWN, x, y);
        win::SendMessageA(Form1->Handle(), win::CN_CONTEXTMENU, 0, win::MakeLParam(x, y));
    }
    // The board telling which of its items has the keyboard focus (slot k), or none (-1).
    void FocusSlot(int k) {
        const TImage* image = Form1->GridImage(k < 0 ? 0 : k);
        win::SendMessageA(Form1->Panel1->Handle(), win::CN_ITEMFOCUS, k < 0 ? 0 : 1,
                          k < 0 ? 0 : win::MakeLParam(image->Left() + 16, image->Top() + 16));
    }
    std::vector<ws::DataFormat> FormatsOf(const std::string& path, uint32_t index) {
        return {{"image/png", iconfile::StoredIconFileBytes(path, index, iconfile::SaveKind::Png)},
                {"image/vnd.microsoft.icon", iconfile::StoredIconFileBytes(path, index, iconfile::SaveKind::Original)}};
    }
    bool CopyEnabled() {
        for (const ws::MenuItemDesc& top : PeerOf("Form1")->menu)
            for (const ws::MenuItemDesc& item : top.items)
                if (item.command == Form1->Copy1->Command()) return item.enabled;
        ADD_FAILURE() << "no Copy item in the window's menu";
        return false;
    }
};

TEST_F(Copying, CopyPutsThePickedIconOnTheClipboardAsPngAndAsItsIconFile) {
    EXPECT_FALSE(CopyEnabled()) << "nothing picked yet";
    Choose(Form1->E1);
    Press(win::WM_LBUTTONDOWN, SlotX(4), SlotY(4));
    ASSERT_EQ(SelectedIndex, 4);
    EXPECT_TRUE(CopyEnabled());
    EXPECT_EQ(Form1->Copy1->ShortCut(), ShortCut('C', true));
    Choose(Form1->Copy1);
    EXPECT_TRUE(set.MessageBoxes().empty());
    const std::vector<ws::DataFormat> expected = FormatsOf(kFixture, 4);
    ASSERT_FALSE(expected[0].bytes.empty());
    ASSERT_FALSE(expected[1].bytes.empty());
    EXPECT_EQ(set.Clipboard(), expected);
    // The PNG is a PNG, the icon file an icon file.
    EXPECT_EQ(Bytes(set.Clipboard()[0].bytes.begin(), set.Clipboard()[0].bytes.begin() + 4), (Bytes{0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(Bytes(set.Clipboard()[1].bytes.begin(), set.Clipboard()[1].bytes.begin() + 4), (Bytes{0, 0, 1, 0}));
    // Copying changes nothing of the pick.
    EXPECT_EQ(SelectedIndex, 4);
    EXPECT_TRUE(Form1->Label3->Visible());
}

TEST_F(Copying, WithNothingPickedOrFocusedCopyIsDisabledAndCopiesNothing) {
    // Batch mode: a press picks nothing, even over an icon.
    Press(win::WM_LBUTTONDOWN, SlotX(2), SlotY(2));
    ASSERT_EQ(SelectedIndex, NoSelection);
    EXPECT_FALSE(CopyEnabled());
    Choose(Form1->Copy1);
    EXPECT_EQ(set.ClipboardSets(), 0);
    // Individual mode, a press on an empty cell of the board.
    Choose(Form1->E1);
    Press(win::WM_LBUTTONDOWN, SlotX(8), SlotY(8));
    ASSERT_EQ(SelectedIndex, NoSelection);
    EXPECT_FALSE(CopyEnabled());
    Choose(Form1->Copy1);
    EXPECT_EQ(set.ClipboardSets(), 0);
    // A pick counts while the marker shows it: batch mode hides it.
    Press(win::WM_LBUTTONDOWN, SlotX(1), SlotY(1));
    EXPECT_TRUE(CopyEnabled());
    Choose(Form1->A2);  // batch mode hides the marker
    EXPECT_FALSE(CopyEnabled());
}

TEST_F(Copying, TheIconWithTheBoardsKeyboardFocusIsCopiedInEitherMode) {
    // Batch mode, nothing picked: the focused icon is what Copy copies.
    FocusSlot(5);
    EXPECT_TRUE(CopyEnabled());
    Choose(Form1->Copy1);
    EXPECT_EQ(set.Clipboard(), FormatsOf(kFixture, 5));
    // The focus wins over a pick while the board has it; without it the pick counts again.
    Choose(Form1->E1);
    Press(win::WM_LBUTTONDOWN, SlotX(1), SlotY(1));
    Choose(Form1->Copy1);
    EXPECT_EQ(set.Clipboard(), FormatsOf(kFixture, 5));
    FocusSlot(-1);
    EXPECT_TRUE(CopyEnabled());
    Choose(Form1->Copy1);
    EXPECT_EQ(set.Clipboard(), FormatsOf(kFixture, 1));
    Choose(Form1->A2);
    EXPECT_FALSE(CopyEnabled());
}

TEST_F(Copying, AScreenReadersCopyActionCopiesThatItem) {
    const int32_t before = SelectedIndex;
    const TImage* image = Form1->GridImage(3);
    win::SendMessageA(Form1->Panel1->Handle(), win::WM_COPY, 0, win::MakeLParam(image->Left() + 5, image->Top() + 5));
    EXPECT_EQ(set.Clipboard(), FormatsOf(kFixture, 3));
    EXPECT_EQ(SelectedIndex, before) << "copying picks nothing";
    // Between the images there is no item.
    win::SendMessageA(Form1->Panel1->Handle(), win::WM_COPY, 0, win::MakeLParam(image->Left() - 4, image->Top()));
    EXPECT_EQ(set.ClipboardSets(), 1);
}

TEST_F(Copying, AnIconWhoseFileWentMeanwhileIsReportedAndTheClipboardKeepsWhatItHad) {
    morvane_test::ScratchFolder folder{"copy-gone"};
    const std::string copy = folder / "icons7.dll";
    fs::copy_file(kFixture, copy);
    Open(copy);
    Choose(Form1->E1);
    Press(win::WM_LBUTTONDOWN, SlotX(2), SlotY(2));
    Choose(Form1->Copy1);
    EXPECT_EQ(set.ClipboardSets(), 1);
    fs::remove(copy);
    Choose(Form1->Copy1);
    EXPECT_EQ(set.ClipboardSets(), 1) << "nothing new was put on the clipboard";
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].icon, ws::MessageBoxIcon::Stop);
    EXPECT_EQ(set.MessageBoxes()[0].text, std::string(rtl::kInvalidIconMessage) + ".");
}

// An icon file of one small image that the board shows, and two entries naming overlapping parts
// of one block of 8 MiB, which the file holds once but an icon file of the group would hold twice:
// past the size a save may write.
TEST_F(Copying, AnIconTooLargeToSaveIsReportedNotCopied) {
    morvane_test::ScratchFolder folder{"copy-large"};
    std::ifstream in(std::string(MORVANE_FIXTURES_DIR) + "/ico/c256_32.ico", std::ios::binary);
    Bytes small((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(small.size(), 22u);
    ASSERT_EQ(small[4], 1) << "a fixture of one image";
    const uint32_t size = small[14] | small[15] << 8 | small[16] << 16 | static_cast<uint32_t>(small[17]) << 24;
    const uint32_t offset = small[18] | small[19] << 8 | small[20] << 16 | static_cast<uint32_t>(small[21]) << 24;
    constexpr uint32_t kBlock = 8u << 20;
    Bytes file{0, 0, 1, 0, 3, 0};
    auto entry = [&file](const uint8_t* first8, uint32_t bytes, uint32_t at) {
        file.insert(file.end(), first8, first8 + 8);
        for (uint32_t v : {bytes, at})
            for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t smallAt = 6 + 3 * 16;
    const uint32_t blockAt = smallAt + size;
    const uint8_t big[8] = {0, 0, 0, 0, 1, 0, 32, 0};  // 256 x 256, 32 bits
    entry(&small[6], size, smallAt);
    entry(big, kBlock, blockAt);
    entry(big, kBlock - 4096, blockAt + 4096);
    file.insert(file.end(), small.begin() + offset, small.begin() + offset + size);
    file.resize(file.size() + kBlock, 0xAB);
    const std::string path = folder / "large.ico";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    Open(path);
    ASSERT_EQ(IconCount, 1);
    Choose(Form1->E1);
    Press(win::WM_LBUTTONDOWN, SlotX(0), SlotY(0));
    ASSERT_TRUE(CopyEnabled()) << "the board shows the icon";
    Choose(Form1->Copy1);
    EXPECT_EQ(set.ClipboardSets(), 0);
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text.rfind(iconfile::EIconTooLarge().what(), 0), 0u) << set.MessageBoxes()[0].text;
}

// A right-click does what a left press does (the pick takes no account of the button), then
// opens the menu of the icon under the pointer.
TEST_F(Copying, ARightClickPicksAsAPressDoesThenShowsTheIconsMenu) {
    struct State {
        int32_t selected;
        bool visible;
        int32_t left, top;
    };
    auto now = [] { return State{SelectedIndex, Form1->Label3->Visible(), Form1->Label3->Left(), Form1->Label3->Top()}; };
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch mode" : "individual mode");
        Choose(batch ? Form1->A2 : Form1->E1);
        Press(win::WM_LBUTTONDOWN, SlotX(5), SlotY(5));
        const State left = now();
        Press(win::WM_LBUTTONDOWN, 10, 10);  // elsewhere, to see the right press place it again
        RightClick(SlotX(5), SlotY(5));
        const State right = now();
        EXPECT_EQ(right.selected, left.selected);
        EXPECT_EQ(right.visible, left.visible);
        EXPECT_EQ(right.left, left.left);
        EXPECT_EQ(right.top, left.top);

        ASSERT_FALSE(set.PopupMenus().empty());
        const ws::PopupMenuRequest& menu = set.PopupMenus().back();
        EXPECT_EQ(menu.control, Form1->Peer());
        EXPECT_EQ(menu.x, SlotX(5));
        EXPECT_EQ(menu.y, SlotY(5));
        EXPECT_EQ(menu.accessibleName, "アイコン 6 / 7");
        ASSERT_EQ(menu.items.size(), 3u);
        EXPECT_EQ(menu.items[0].caption, "コピー(&C)");
        EXPECT_EQ(menu.items[1].caption, "保存(&S)...");
        EXPECT_EQ(menu.items[2].caption, "アイコンの画像(&M)...");
        EXPECT_TRUE(menu.items[0].enabled);
        EXPECT_EQ(menu.items[0].shortCut, ShortCut('C', true));
        // The save command saves the picked icon, which is this one only in individual mode.
        EXPECT_EQ(menu.items[1].enabled, !batch);
        EXPECT_TRUE(menu.items[2].enabled);
    }
}

TEST_F(Copying, TheMenusItemsCopySaveAndOpenTheImagesOfItsIcon) {
    Choose(Form1->E1);
    set.OnPopupMenu = [](const ws::PopupMenuRequest&) { return Form1->Copy2->Command(); };
    RightClick(SlotX(6), SlotY(6));
    EXPECT_EQ(set.Clipboard(), FormatsOf(kFixture, 6));

    morvane_test::ScratchFolder folder{"context-save"};
    set.QueueFileDialogAnswer(ws::FileDialogResult{true, {folder / "six.ico"}, 1, false});
    set.OnPopupMenu = [](const ws::PopupMenuRequest&) { return Form1->Save2->Command(); };
    RightClick(SlotX(6), SlotY(6));
    EXPECT_TRUE(fs::exists(folder / "six.ico")) << "the individual save of the icon";
    EXPECT_EQ(fs::file_size(folder / "six.ico"), 766u);

    set.OnPopupMenu = [](const ws::PopupMenuRequest&) { return Form1->Images2->Command(); };
    RightClick(SlotX(3), SlotY(3));
    ASSERT_NE(Form3, nullptr);
    EXPECT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->ShownIndex(), 3);
    EXPECT_EQ(Form3->ShownPath(), kFixture);
}

TEST_F(Copying, OverNoIconThereIsNoMenu) {
    Choose(Form1->E1);
    const std::pair<int32_t, int32_t> points[] = {
        {SlotX(8), SlotY(8)},          // an empty cell
        {SlotX(0) + 20, SlotY(0)},     // between two images
        {10, 10},                      // the window's background
        {SlotX(3), SlotY(3) + 48 * 4}, // the last row, empty with 7 icons
    };
    for (const auto& [x, y] : points) RightClick(x, y);
    EXPECT_TRUE(set.PopupMenus().empty());
}

// The Menu key or Shift+F10 on the board asks for the menu of the focused item, at its centre in
// the board's coordinates.
TEST_F(Copying, TheBoardsMenuKeyShowsTheMenuOfItsItemAtTheItem) {
    const TImage* image = Form1->GridImage(2);
    win::SendMessageA(Form1->Panel1->Handle(), win::CN_CONTEXTMENU, 0, win::MakeLParam(image->Left() + 16, image->Top() + 16));
    ASSERT_EQ(set.PopupMenus().size(), 1u);
    EXPECT_EQ(set.PopupMenus()[0].control, Form1->Panel1->Peer());
    EXPECT_EQ(set.PopupMenus()[0].x, image->Left() + 16);
    EXPECT_EQ(set.PopupMenus()[0].accessibleName, "アイコン 3 / 7");
}

}  // namespace
