/*
 * Drives the whole program, from start to exit code, on a headless widget set, and checks the
 * picture used as its icon. RunProgram returns only after its message loop has ended, so each test
 * first queues actions that run inside the loop, and counts on their running in the order posted.
 * The forms exist only during the run; what the actions see is copied into locals and checked
 * afterwards. One of the actions must end the loop, or the test would never finish.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Setumei/form2.h"
#include "app/startup.h"
#include "mainwindow/form1.h"
#include "platform/gdi/gdi.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

using namespace vcl;

namespace {

// Checks after each test that the run gave back what it took. Windows, window procedures and icons
// are compared with counts taken before the run, so anything already alive in the process does not
// matter.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        windows = win::LiveWindowCount();
        procs = win::LiveWindowProcCount();
        icons = win::LiveIconCount();
    }
    void TearDown() override {
        EXPECT_EQ(Form1, nullptr);
        EXPECT_EQ(Form2, nullptr);
        EXPECT_EQ(win::LiveWindowCount(), windows) << "the program's windows are gone";
        EXPECT_EQ(win::LiveWindowProcCount(), procs);
        EXPECT_EQ(win::LiveIconCount(), icons) << "the program's icon is released";
        // Peers are compared with zero, not with an earlier count, because each test has a widget
        // set of its own.
        EXPECT_EQ(set.LivePeerCount(), 0u);
        EXPECT_EQ(set.BadPeerCalls(), 0);
        // The widget set is a member and dies with the fixture, so the global pointer to it must
        // be cleared first.
        ws::SetWidgetSet(nullptr);
    }
    ws::HeadlessWidgetSet set;
    size_t windows = 0, procs = 0, icons = 0;
};

}  // namespace

TEST_F(StartUp, RunsUntilTheMainWindowIsClosedAndExitsWithZero) {
    // Filled from inside the loop, since both form pointers are null again once RunProgram
    // returns. The defaults are values that fail the checks, should the action not run.
    struct Seen {
        bool form1Visible = false, form2Hidden = false, form2Filled = false, batchMode = false;
        int32_t left = 0, top = 0;
        std::string title;
        win::HICON form1Icon = 0, form2Icon = 0, appIcon = 0;
        bool mainIsForm1 = false, createdInOrder = false;
    } seen;
    bool ranAfterClose = false;

    set.PostAction([&] {
        const ws::PeerState* f1 = set.FindPeer("Form1", "Form1");
        seen.form1Visible = f1 != nullptr && f1->visible;
        seen.left = f1 != nullptr ? f1->left : 0;
        seen.top = f1 != nullptr ? f1->top : 0;
        seen.form1Icon = f1 != nullptr ? f1->formIcon : 0;
        // Must be read before the help command further down, which shows this form.
        seen.form2Hidden = !Form2->Visible();
        seen.form2Filled = Form2->Memo1->Lines()->Count() == 37;
        seen.batchMode = BatchMode;
        seen.title = Application->Title();
        seen.appIcon = Application->Icon()->Handle();
        seen.mainIsForm1 = Application->MainForm() == Form1;
        seen.createdInOrder = Screen->FormCount() == 2 && Screen->Forms(0) == Form1 && Screen->Forms(1) == Form2;
        // The help menu shows the help window with the same title-bar icon.
        win::SendMessageA(Form1->Handle(), win::WM_COMMAND, Form1->H1->Command(), 0);
        // The peer is looked up straight after the command, which relies on SendMessageA returning
        // only when the handler has finished.
        const ws::PeerState* f2 = set.FindPeer("Form2", "Form2");
        seen.form2Icon = f2 != nullptr ? f2->formIcon : 0;
    });
    set.PostAction([&] { win::SendMessageA(Form1->Handle(), win::WM_CLOSE, 0, 0); });
    // Queued behind the close, so it would run only if the loop went on after the main window was
    // closed.
    set.PostAction([&] { ranAfterClose = true; });

    EXPECT_EQ(app::RunProgram(), 0);
    EXPECT_TRUE(seen.form1Visible);
    EXPECT_EQ(seen.left, 231);
    EXPECT_EQ(seen.top, 155);
    EXPECT_TRUE(seen.form2Hidden);
    EXPECT_TRUE(seen.form2Filled);
    EXPECT_TRUE(seen.batchMode);
    EXPECT_EQ(seen.title, "Morvane File");
    EXPECT_TRUE(seen.mainIsForm1);
    EXPECT_TRUE(seen.createdInOrder);
    EXPECT_NE(seen.appIcon, 0u);
    EXPECT_EQ(seen.form1Icon, seen.appIcon);
    EXPECT_EQ(seen.form2Icon, seen.appIcon);
    EXPECT_FALSE(ranAfterClose) << "closing the main window ended the loop";
    EXPECT_TRUE(set.MessageBoxes().empty());
}

TEST_F(StartUp, ExitFromTheMenuEndsTheProgramWithTheHelpWindowOpen) {
    set.PostAction([&] { win::SendMessageA(Form1->Handle(), win::WM_COMMAND, Form1->H1->Command(), 0); });
    set.PostAction([&] { win::SendMessageA(Form1->Handle(), win::WM_COMMAND, Form1->Exit1->Command(), 0); });
    EXPECT_EQ(app::RunProgram(), 0);
    EXPECT_TRUE(Application->Terminated());
    // Nothing left in the queue means that both commands were really carried out before the loop
    // ended.
    EXPECT_EQ(set.PendingActions(), 0u);
}

// Starts the program twice in one process. The first run changes globals and form state, the
// second reads them, so values that merely survived in memory would show.
TEST_F(StartUp, EachStartBeginsWithTheStartState) {
    set.PostAction([&] {
        Form1->R1Click(nullptr);
        Form1->E1Click(nullptr);
        SelectedIndex = 42;
        win::SendMessageA(Form1->Handle(), win::WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(app::RunProgram(), 0);
    bool whiteAgain = false, batchAgain = false;
    // Starts at -1 so that an action that never ran cannot pass for the expected 0.
    int32_t selected = -1;
    set.PostAction([&] {
        whiteAgain = Form1->Panel1->Color() == clWhite && Form1->W1->Checked();
        batchAgain = BatchMode;
        selected = SelectedIndex;
        win::SendMessageA(Form1->Handle(), win::WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(app::RunProgram(), 0);
    EXPECT_TRUE(whiteAgain);
    EXPECT_TRUE(batchAgain);
    EXPECT_EQ(selected, 0);
}

TEST(ProgramIcon, IsA32By32ImageInTheStandardSixteenColoursWithTransparency) {
    win::IconImage image = app::ProgramIconImage();
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 32);
    ASSERT_EQ(image.pixels.size(), 32u * 32u);
    ASSERT_EQ(image.mask.size(), 32u * 32u);
    std::set<uint32_t> standard;
    // A COLORREF has red in its lowest byte, while the image's pixels have blue there and an
    // opaque 0xFF on top. Red and blue are therefore swapped: 0x000000FF becomes 0xFFFF0000.
    for (win::COLORREF c : win::kStandard16Colours)
        standard.insert(0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    std::set<uint32_t> used;
    int transparent = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // Masked pixels are only counted; their stored colour is not held to the sixteen.
        if (image.mask[i] != 0) {
            ++transparent;
            continue;
        }
        EXPECT_EQ(standard.count(image.pixels[i]), 1u) << "pixel " << i;
        used.insert(image.pixels[i]);
    }
    EXPECT_EQ(image.mask[0], 1) << "a transparent corner";
    EXPECT_GT(transparent, 0);
    EXPECT_GE(used.size(), 10u) << "a picture, not a blank";
    win::HICON icon = win::CreateIconFromImage(image);
    EXPECT_NE(icon, 0u) << "the platform accepts it";
    win::DestroyIcon(icon);
}
