// Our own addition: the window of an icon's images, opened from the main window by its menu item,
// by a double click on an icon of the board, and (through the board, as a double click at the
// focused icon's centre) by Alt+Enter. Driven through the window's messages, headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gazou/form3.h"
#include "main_window_fixture.h"

namespace {

const std::string kFixtures = MORVANE_FIXTURES_DIR;
const std::string kIcons120 = kFixtures + "/pe32/icons120.dll";
const std::string kMixed = kFixtures + "/pe32/mixed.dll";

class ImagesFromTheBoard : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        Create();
    }
    void Open(const std::string& file) {
        ws::FileDialogResult answer;
        answer.accepted = true;
        answer.files = {file};
        set.QueueFileDialogAnswer(answer);
        Choose(Form1->Open2);
    }
    // A double click as the window system gives it: a press, and the second press as a press
    // and then as the double click.
    void DoubleClick(int32_t x, int32_t y) {
        for (win::UINT msg : {win::WM_LBUTTONDOWN, win::WM_LBUTTONDOWN, win::WM_LBUTTONDBLCLK}) {
            win::SendMessageA(Form1->Handle(), msg, win::MK_LBUTTON, win::MakeLParam(x, y));
        }
    }
    int FormPeers(const char* name) {
        int count = 0;
        for (ws::PeerId id = 1; id < 100000 && count < 3; ++id) {
            const ws::PeerState* peer = set.Peer(id);
            count += peer != nullptr && peer->kind == ws::PeerKind::Form && peer->name == name;
        }
        return count;
    }
};

}  // namespace

TEST_F(ImagesFromTheBoard, ADoubleClickOnAnIconShowsThatIcon) {
    Open(kIcons120);
    ASSERT_EQ(IconCount, 120);
    struct Case {
        const char* name;
        int pagesOn;  // page-down presses first
        int32_t x, y;
        int32_t expected;  // -1: no window
    };
    // Slot k's image spans x 24 + 48c .. 56 + 48c and y 114 + 48r .. 146 + 48r of the window.
    const Case cases[] = {
        {"first slot", 0, 30, 120, 0},
        {"column 3, row 2", 0, 24 + 144 + 10, 114 + 96 + 10, 23},
        {"its last pixel", 0, 24 + 144 + 32, 114 + 96 + 32, 23},
        {"the same on page 2", 1, 24 + 144 + 10, 114 + 96 + 10, 73},
        {"an empty slot of page 3", 2, 24 + 48 * 5 + 10, 114 + 48 * 2 + 10, -1},
        {"between two images", 0, 24 + 40, 120, -1},
        {"above the board", 0, 30, 60, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 2 && CurrentPage > 1; ++k) win::SendMessageA(Form1->BitBtn3->Handle(), win::CN_CLICKED, 0, 0);
        for (int k = 0; k < c.pagesOn; ++k) win::SendMessageA(Form1->BitBtn4->Handle(), win::CN_CLICKED, 0, 0);
        if (Form3 != nullptr) Form3->Hide();
        DoubleClick(c.x, c.y);
        if (c.expected < 0) {
            EXPECT_TRUE(Form3 == nullptr || !Form3->Visible());
            continue;
        }
        ASSERT_NE(Form3, nullptr);
        EXPECT_TRUE(Form3->Visible());
        EXPECT_EQ(Form3->ShownIndex(), c.expected);
        EXPECT_EQ(Form3->ShownPath(), kIcons120);
        EXPECT_EQ(Form3->Label1->Caption().rfind("アイコン " + std::to_string(c.expected + 1) + " / 120：画像 ", 0), 0u);
    }
}

TEST_F(ImagesFromTheBoard, TheDoubleClickLeavesThePickToItsPresses) {
    Open(kIcons120);
    // Batch mode: the presses pick nothing, the double click opens all the same.
    DoubleClick(30, 120);
    EXPECT_EQ(SelectedIndex, NoSelection);
    ASSERT_NE(Form3, nullptr);
    EXPECT_EQ(Form3->ShownIndex(), 0);
    // Individual mode: the presses pick the icon; a double click's own message changes nothing.
    Choose(Form1->E1);
    win::SendMessageA(Form1->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(30, 120));
    EXPECT_EQ(SelectedIndex, 0);
    win::SendMessageA(Form1->Handle(), win::WM_LBUTTONDBLCLK, win::MK_LBUTTON, win::MakeLParam(24 + 48 + 5, 120));
    EXPECT_EQ(SelectedIndex, 0);
    EXPECT_EQ(Form1->Label3->Left(), 16) << "the marker stays over the picked icon";
    EXPECT_EQ(Form3->ShownIndex(), 1);
}

TEST_F(ImagesFromTheBoard, TheMenuShowsThePickedIconElseThePagesFirst) {
    Choose(Form1->Images1);
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "表示中のファイルにアイコンがありません");
    EXPECT_EQ(Form3, nullptr) << "no window for a file of no icons";

    Open(kIcons120);
    struct Case {
        const char* name;
        bool individual;
        int pagesOn;
        int32_t pressX, pressY;  // 0: no press
        int32_t expected;
    };
    const Case cases[] = {
        {"the start's pick, icon 0", false, 0, 0, 0, 0},
        {"a pick in individual mode", true, 0, 24 + 48 * 4 + 5, 114 + 48 + 5, 14},
        {"the pick stays on another page", true, 1, 0, 0, 14},
        {"after a press in batch mode: the first of page 3", false, 1, 30, 120, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(c.individual ? Form1->E1 : Form1->A2);
        for (int k = 0; k < c.pagesOn; ++k) win::SendMessageA(Form1->BitBtn4->Handle(), win::CN_CLICKED, 0, 0);
        if (c.pressX != 0) win::SendMessageA(Form1->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(c.pressX, c.pressY));
        Choose(Form1->Images1);
        ASSERT_NE(Form3, nullptr);
        EXPECT_EQ(Form3->ShownIndex(), c.expected);
    }
    EXPECT_EQ(set.MessageBoxes().size(), 1u);
}

TEST_F(ImagesFromTheBoard, OpenedTwiceItIsOneWindowShowingTheLatestIcon) {
    Open(kMixed);
    Choose(Form1->R1);  // the red board
    DoubleClick(30, 120);
    TForm3* first = Form3;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Tiles1->Count(), 6);
    EXPECT_EQ(set.FindPeer("Form3", "Tiles1")->color, 0x0000FFu);
    DoubleClick(24 + 48 * 2 + 5, 120);
    EXPECT_EQ(Form3, first);
    EXPECT_EQ(Form3->ShownIndex(), 2);
    EXPECT_EQ(Form3->Tiles1->Count(), 3) << "mixed.dll's third group";
    EXPECT_EQ(FormPeers("Form3"), 1);
    EXPECT_EQ(set.BroughtToFront().back(), set.FindPeerId("Form3", "Form3"));
}

TEST_F(ImagesFromTheBoard, ClosingTheMainWindowEndsTheImagesWindowToo) {
    Open(kMixed);
    DoubleClick(30, 120);
    ASSERT_NE(Form3, nullptr);
    ASSERT_TRUE(Form3->Visible());
    Choose(Form1->Exit1);
    EXPECT_TRUE(vcl::Application->Terminated());
    vcl::Application->DestroyComponents();
    Form1 = nullptr;
    Form2 = nullptr;
    EXPECT_EQ(Form3, nullptr);
    EXPECT_EQ(set.LivePeerCount(), 0u);
}
