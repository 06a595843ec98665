/*
 * Exercises the headless widget set directly, without the component library: its peer map,
 * scripted dialogs, message boxes, action queue, timers and the installing of the current set.
 * Most tests need only a local set; the timer test also makes real window handles, because
 * WM_TIMER is sent to a window's procedure.
 */
#include <gtest/gtest.h>

#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

using namespace ws;

TEST(HeadlessWidgetSet, KeepsPeersAndFindsThemByFormAndName) {
    HeadlessWidgetSet set;
    PeerState form;
    form.kind = PeerKind::Form;
    form.name = "Form1";
    set.CreatePeer(1, form);
    PeerState memo;
    memo.kind = PeerKind::Memo;
    memo.name = "Memo1";
    memo.parent = 1;
    // Two memos share a name under different forms, so only the form's name can tell peers 2 and 4
    // apart.
    set.CreatePeer(2, memo);
    PeerState form2 = form;
    form2.name = "Form2";
    set.CreatePeer(3, form2);
    memo.parent = 3;
    memo.text = "help";
    set.CreatePeer(4, memo);

    EXPECT_EQ(set.FindPeerId("Form1", "Memo1"), 2u);
    EXPECT_EQ(set.FindPeer("Form2", "Memo1")->text, "help");
    // The set holds copies, so changing the local state has no effect on peer 4 until UpdatePeer
    // passes it on.
    memo.text = "changed";
    set.UpdatePeer(4, memo);
    EXPECT_EQ(set.FindPeer("Form2", "Memo1")->text, "changed");
    EXPECT_EQ(set.BadPeerCalls(), 0);

    set.DestroyPeer(4);
    EXPECT_EQ(set.FindPeer("Form2", "Memo1"), nullptr);
    set.UpdatePeer(4, memo);   // gone
    set.DestroyPeer(4);        // twice
    set.CreatePeer(1, form);   // id in use
    memo.parent = 99;
    set.CreatePeer(5, memo);   // unknown parent
    // The four calls above are refused one by one: an update and a destroy of the missing peer 4,
    // a second create of id 1, and a create under the unknown parent 99. Peers 1, 2 and 3 remain
    // as they were.
    EXPECT_EQ(set.BadPeerCalls(), 4);
    EXPECT_EQ(set.LivePeerCount(), 3u);
}

TEST(HeadlessWidgetSet, ScriptedDialogsRecordRequestsAndAddTheDefaultExtension) {
    HeadlessWidgetSet set;
    FileDialogResult answer;
    answer.accepted = true;
    // Three cases for the default extension: a plain name, a name whose only dot is in its
    // directory, and a name that has an extension already. The first two gain ".ico" and the last
    // is left alone.
    answer.files = {"/tmp/pic", "/tmp/a.b/name", "/tmp/x.png"};
    set.QueueFileDialogAnswer(answer);

    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = "t";
    request.defaultExt = "ico";
    FileDialogResult got = set.RunFileDialog(request);
    EXPECT_TRUE(got.accepted);
    EXPECT_EQ(got.files, (std::vector<std::string>{"/tmp/pic.ico", "/tmp/a.b/name.ico", "/tmp/x.png"}));
    // Queue empty: cancelled.
    EXPECT_FALSE(set.RunFileDialog(request).accepted);
    ASSERT_EQ(set.FileDialogRequests().size(), 2u);
    EXPECT_EQ(set.FileDialogRequests()[0].title, "t");
}

TEST(HeadlessWidgetSet, MessageBoxesAreRecordedAndAnsweredWithTheFirstButton) {
    HeadlessWidgetSet set;
    MessageBoxRequest box;
    box.title = "T";
    box.text = "text";
    box.icon = MessageBoxIcon::Stop;
    box.buttons = {"Yes", "No"};
    int seenWhileOpen = 0;
    // Runs inside ShowMessageBox, before it returns, as code would that acts while the box is
    // open.
    set.OnMessageBox = [&](const MessageBoxRequest& r) { seenWhileOpen = static_cast<int>(r.buttons.size()); };
    EXPECT_EQ(set.ShowMessageBox(box), 0);
    EXPECT_EQ(seenWhileOpen, 2);
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "text");
    EXPECT_EQ(set.MessageBoxes()[0].icon, MessageBoxIcon::Stop);
}

TEST(HeadlessWidgetSet, LoopRunsActionsUntilQuitOrEmpty) {
    HeadlessWidgetSet set;
    std::vector<int> ran;
    set.PostAction([&] {
        ran.push_back(1);
        // Posted while the first action runs, so it lands behind the second, which was queued
        // already. That gives the order 1, 2, 3.
        set.PostAction([&] { ran.push_back(3); });
    });
    set.PostAction([&] { ran.push_back(2); });
    set.RunMessageLoop();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    ran.clear();
    // The quit takes effect once this action has returned; the action after it is not lost but
    // stays pending.
    set.PostAction([&] { ran.push_back(1); set.QuitMessageLoop(); });
    set.PostAction([&] { ran.push_back(2); });
    set.RunMessageLoop();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(set.PendingActions(), 1u);

    // Asked to quit before it runs: returns at once, once.
    set.QuitMessageLoop();
    set.RunMessageLoop();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    // The earlier request was used up by the run before, so this one goes on to the action that
    // was left.
    set.RunMessageLoop();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(HeadlessWidgetSet, CurrentWidgetSetIsTheInstalledOne) {
    HeadlessWidgetSet set;
    set.SetScreenSize(800, 600);
    SetWidgetSet(&set);
    EXPECT_EQ(CurrentWidgetSet().ScreenWidth(), 800);
    EXPECT_EQ(CurrentWidgetSet().ScreenHeight(), 600);
    // Removed before the local set goes out of scope, so that no pointer to it stays installed.
    SetWidgetSet(nullptr);
    EXPECT_THROW(CurrentWidgetSet(), std::logic_error);
}

// Timers: the loop sends WM_TIMER to each running timer whenever no action waits, and ends
// when neither is left; a handler may kill its own timer or another.
TEST(HeadlessWidgetSet, TheLoopRunsTimersWhileNoActionWaits) {
    HeadlessWidgetSet set;
    std::vector<std::string> log;
    // Declared before the procedure because it refers to them, while the windows can be made only
    // once the procedure is registered.
    win::HWND first = 0, second = 0;
    int firstTicks = 0;
    const win::WNDPROC proc = win::RegisterWindowProc([&](win::HWND w, win::UINT m, win::WPARAM id, win::LPARAM) -> win::LRESULT {
        // Other messages, such as those a window may get when it is made or destroyed, stay out of
        // the log.
        if (m != win::WM_TIMER) return 0;
        log.push_back(std::string(w == first ? "first " : "second ") + std::to_string(id));
        if (w == first && ++firstTicks == 3) {
            set.KillTimer(first, 7);
            set.KillTimer(second, 1);  // killed before its turn in this round
        }
        return 0;
    });
    first = win::CreateWindowHandle(proc);
    second = win::CreateWindowHandle(proc);
    set.SetTimer(first, 7, 0);
    set.SetTimer(second, 1, 1000);
    set.SetTimer(second, 1, 10);  // set again: still one timer
    EXPECT_EQ(set.RunningTimers(), 2u);
    set.PostAction([&] { log.push_back("action"); });
    set.RunMessageLoop();
    // The action runs first, then rounds of both timers. In the third round the first window's
    // third tick kills both timers, so the second gets no message there, and the next round sends
    // nothing and ends the loop.
    EXPECT_EQ(log, (std::vector<std::string>{"action", "first 7", "second 1", "first 7", "second 1", "first 7"}));
    EXPECT_EQ(set.RunningTimers(), 0u);
    EXPECT_EQ(set.FireTimers(), 0);

    // A quit request ends the loop with a timer still running.
    set.SetTimer(second, 2, 0);
    set.PostAction([&] { set.QuitMessageLoop(); });
    log.clear();
    set.RunMessageLoop();
    // The action quits before any round of timers starts, so nothing is logged although the timer
    // still runs; FireTimers then reaches it.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(set.FireTimers(), 1);
    set.KillTimer(second, 2);
    win::DestroyWindow(first);
    win::DestroyWindow(second);
    // Unregistered last, after both windows that use it are gone.
    win::UnregisterWindowProc(proc);
}
