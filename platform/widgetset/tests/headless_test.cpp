/*
 * Checks the headless widget set through its public calls: peers are created and looked up,
 * dialogs and message boxes are answered from a script, and the loop drains queued actions. Each
 * test builds its own set, so counters and queues start empty. The last test also goes through the
 * process-wide pointer to the installed widget set.
 */
#include <gtest/gtest.h>

#include "platform/widgetset/headless.h"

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
    set.CreatePeer(2, memo);
    PeerState form2 = form;
    form2.name = "Form2";
    set.CreatePeer(3, form2);
    memo.parent = 3;
    memo.text = "help";
    set.CreatePeer(4, memo);

    // Both forms hold a Memo1, so the name alone would find only id 2, the lower one; the form
    // name tells them apart.
    EXPECT_EQ(set.FindPeerId("Form1", "Memo1"), 2u);
    EXPECT_EQ(set.FindPeer("Form2", "Memo1")->text, "help");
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
    // One each for the late update, the second destroy, the reused id 1 and the missing parent 99.
    // None of them changed the map, so peers 1, 2 and 3 remain.
    EXPECT_EQ(set.BadPeerCalls(), 4);
    EXPECT_EQ(set.LivePeerCount(), 3u);
}

TEST(HeadlessWidgetSet, ScriptedDialogsRecordRequestsAndAddTheDefaultExtension) {
    HeadlessWidgetSet set;
    FileDialogResult answer;
    answer.accepted = true;
    // One name without a dot, one with a dot only in its folder, and one that has its own
    // extension and must stay as it is.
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
    // The observer runs before ShowMessageBox returns, which is how a test can look at the program
    // while a box is up.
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
    // The nested action is posted while 2 is already waiting, so it runs last.
    set.PostAction([&] {
        ran.push_back(1);
        set.PostAction([&] { ran.push_back(3); });
    });
    set.PostAction([&] { ran.push_back(2); });
    set.RunMessageLoop();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    ran.clear();
    // The quit flag is read between actions: the action that sets it still finishes, and the next
    // one stays queued.
    set.PostAction([&] { ran.push_back(1); set.QuitMessageLoop(); });
    set.PostAction([&] { ran.push_back(2); });
    set.RunMessageLoop();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(set.PendingActions(), 1u);

    // Asked to quit before it runs: returns at once, once.
    set.QuitMessageLoop();
    // The pending quit stops this run before its first action and is cleared on the way out, so
    // the following run executes the leftover action.
    set.RunMessageLoop();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    set.RunMessageLoop();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(HeadlessWidgetSet, CurrentWidgetSetIsTheInstalledOne) {
    HeadlessWidgetSet set;
    set.SetScreenSize(800, 600);
    SetWidgetSet(&set);
    EXPECT_EQ(CurrentWidgetSet().ScreenWidth(), 800);
    EXPECT_EQ(CurrentWidgetSet().ScreenHeight(), 600);
    // The installed pointer would outlive the local set, so it is cleared before the test ends.
    SetWidgetSet(nullptr);
    EXPECT_THROW(CurrentWidgetSet(), std::logic_error);
}
