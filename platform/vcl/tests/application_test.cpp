/*
 * Tests the application object against a headless widget set that records message boxes and runs
 * posted actions in place of a real desktop. The fixture installs a new widget set for each test,
 * and its teardown destroys the forms and checks that no peer is left. The tests cover message and
 * error display, creation of forms, the run loop and its end, and errors raised in handlers. The
 * last one needs no application and checks the binding of methods as window procedures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

using namespace vcl;

namespace {

class TTestForm;
TTestForm* TestForm = nullptr;

// A form whose constructor checks that the program-wide reference is already set.
class TTestForm : public TForm {
public:
    explicit TTestForm(TComponent* owner) : TForm(owner) {
        // Compared here, inside the constructor, because afterwards the reference would be set in
        // either case.
        referenceSetInConstructor = TestForm == this;
        LoadDesign([this] {
            SetName("TestForm");
            Button = new TButton(this);
            Button->SetName("Button");
            Button->SetParent(this);
        });
        // Must be assigned before DoCreate, or the event would find no handler and created would
        // stay false.
        OnCreate = [this](TObject*) { created = true; };
        DoCreate();
    }
    TButton* Button;
    bool referenceSetInConstructor = false;
    bool created = false;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before Initialize, so the application starts on the headless set.
        ws::SetWidgetSet(&set);
        Application->Initialize();
        Application->SetTitle("Morvane File");
    }
    void TearDown() override {
        // A test's handler captures its local variables, which are gone by now, so it must not be
        // called during the teardown.
        Application->OnException = nullptr;
        Application->DestroyComponents();
        TestForm = nullptr;
        // These checks need the forms destroyed first, and the set still alive to count its peers.
        EXPECT_EQ(Application->MainForm(), nullptr);
        EXPECT_EQ(set.LivePeerCount(), 0u);
        ws::SetWidgetSet(nullptr);
    }
    ws::HeadlessWidgetSet set;
};

}  // namespace

TEST_F(ApplicationTest, ShowMessageUsesTheTitleNoIconAndOneOk) {
    ShowMessage("選択ファイルが不明です。");
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    const ws::MessageBoxRequest& box = set.MessageBoxes()[0];
    EXPECT_EQ(box.title, "Morvane File");
    EXPECT_EQ(box.text, "選択ファイルが不明です。");
    EXPECT_EQ(box.icon, ws::MessageBoxIcon::None);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
}

// The rule compares the last byte with '.', 0x2E. '/' is 0x2F and gets a full stop, while ')' at
// 0x29 and a space at 0x20 do not, nor does '.' itself. Japanese text in UTF-8 ends in a byte of
// 0x80 or more, so it gets one. An empty message has no last byte and stays empty.
TEST_F(ApplicationTest, ErrorDisplayAddsAFullStopWhenTheLastByteSortsAfterIt) {
    struct Case {
        std::string message, shown;
    };
    const Case cases[] = {
        {"整数のオーバーフロー", "整数のオーバーフロー."},
        {"範囲チェックエラー", "範囲チェックエラー."},
        {"I/O エラー (28)", "I/O エラー (28)"},  // ')' sorts before '.'
        {"done.", "done."},
        {"dir/", "dir/."},
        {"abc", "abc."},
        {"trailing space ", "trailing space "},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Without this the boxes of earlier cases would add up, and index 0 would still be the
        // first case.
        set.ClearMessageBoxes();
        Application->ShowException(rtl::Exception(c.message));
        ASSERT_EQ(set.MessageBoxes().size(), 1u);
        EXPECT_EQ(set.MessageBoxes()[0].text, c.shown) << c.message;
        EXPECT_EQ(set.MessageBoxes()[0].title, "Morvane File");
        EXPECT_EQ(set.MessageBoxes()[0].icon, ws::MessageBoxIcon::Stop);
        EXPECT_EQ(set.MessageBoxes()[0].buttons, std::vector<std::string>{"OK"});
    }
}

TEST_F(ApplicationTest, AnErrorInAHandlerIsShownAndTheNextEventIsHandled) {
    Application->CreateForm(TestForm);
    int calls = 0;
    TestForm->Button->OnClick = [&](TObject*) {
        ++calls;
        // 2147483647 is the largest 32-bit signed value, so adding 1 overflows. Only the first
        // call raises, which leaves the second click to show that the loop went on.
        if (calls == 1) rtl::CheckedAdd(2147483647, 1);  // raises EIntOverflow
    };
    win::HWND button = TestForm->Button->Handle();
    // Both clicks are queued before the loop starts, so the second is already waiting when the
    // first one fails.
    set.PostAction([&] { win::SendMessageA(button, win::CN_CLICKED, 0, 0); });
    set.PostAction([&] { win::SendMessageA(button, win::CN_CLICKED, 0, 0); });
    set.RunMessageLoop();
    EXPECT_EQ(calls, 2) << "the second click was handled after the error";
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "整数のオーバーフロー.");
    EXPECT_EQ(set.MessageBoxes()[0].icon, ws::MessageBoxIcon::Stop);

    // OnException takes the place of the display and learns the sender.
    TObject* sender = nullptr;
    std::string message;
    Application->OnException = [&](TObject* s, const std::exception& e) {
        sender = s;
        message = e.what();
    };
    TestForm->Button->OnClick = [](TObject*) { throw rtl::ERangeError(); };
    // Sent directly, with no loop running: the call has to return normally, so the error is caught
    // during the handling of the message itself.
    win::SendMessageA(button, win::CN_CLICKED, 0, 0);
    EXPECT_EQ(sender, TestForm->Button);
    // The handler gets the bare message; the full stop belongs to the display.
    EXPECT_EQ(message, "範囲チェックエラー");
    // Still the one box from the first part.
    EXPECT_EQ(set.MessageBoxes().size(), 1u);
}

TEST_F(ApplicationTest, CreateFormSetsTheReferenceFirstAndTheFirstFormIsTheMainForm) {
    Application->CreateForm(TestForm);
    EXPECT_TRUE(TestForm->referenceSetInConstructor);
    EXPECT_TRUE(TestForm->created);
    EXPECT_EQ(Application->MainForm(), TestForm);
    EXPECT_TRUE(TestForm->HandleAllocated()) << "the main form gets its window at once";
    TForm* second = nullptr;
    // A later form is counted by Screen, but it neither replaces the main form nor gets a window
    // yet.
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm(), TestForm);
    EXPECT_FALSE(second->HandleAllocated());
    EXPECT_EQ(Screen->FormCount(), 2);
}

TEST_F(ApplicationTest, RunShowsTheMainFormAndClosingItEndsTheLoop) {
    // Taken before the form exists, so the final comparison shows that every window made since is
    // gone.
    size_t windows = win::LiveWindowCount();
    Application->CreateForm(TestForm);
    TTestForm* main = TestForm;
    bool visibleInLoop = false;
    bool ranAfterClose = false;
    set.PostAction([&] {
        // Read inside the loop, since Run itself is what shows the form.
        visibleInLoop = set.FindPeer("TestForm")->visible;
        win::SendMessageA(main->Handle(), win::WM_CLOSE, 0, 0);
    });
    // Queued behind the close, so it would run if the loop emptied its queue before ending.
    set.PostAction([&] { ranAfterClose = true; });
    Application->Run();
    EXPECT_TRUE(visibleInLoop);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(ranAfterClose) << "the loop ended with the close";
    // Needed before the window count; the fixture's teardown calls it again on an application that
    // is already empty.
    Application->DestroyComponents();
    EXPECT_EQ(win::LiveWindowCount(), windows);
}

// The error arises inside the form's constructor. If DoCreate let it through, the object would
// never be completed, so a non-null form together with a message box shows that it was caught
// there.
TEST_F(ApplicationTest, AnErrorInOnCreateIsShownAndTheFormStays) {
    struct TFailing : TForm {
        explicit TFailing(TComponent* o) : TForm(o) {
            OnCreate = [](TObject*) { throw rtl::Exception("作成に失敗"); };
            DoCreate();
        }
    };
    TFailing* form = nullptr;
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "作成に失敗.");
}

TEST(ObjectInstance, BindsAMethodAsAWindowProcedureWithTheResultPresetToZero) {
    size_t procs = win::LiveWindowProcCount();
    std::vector<TMessage> seen;
    win::WNDPROC proc = MakeObjectInstance([&](TMessage& m) {
        // The copy is taken before Result is changed, which is how seen[0] can show the preset
        // value.
        seen.push_back(m);
        if (m.Msg == win::WM_USER) m.Result = 42;
    });
    EXPECT_EQ(win::LiveWindowProcCount(), procs + 1);
    win::HWND wnd = win::CreateWindowHandle(proc);
    EXPECT_EQ(win::SendMessageA(wnd, win::WM_USER, 7, -9), 42);
    // The method sets no result for this message, so the preset 0 comes back.
    EXPECT_EQ(win::SendMessageA(wnd, win::WM_CLOSE, 1, 2), 0);
    // Exactly two entries also show that creating the window sent nothing to the method.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].WParam, 7u);
    EXPECT_EQ(seen[0].LParam, -9);
    EXPECT_EQ(seen[0].Result, 0) << "the method sees the result preset to 0";
    EXPECT_EQ(seen[1].Msg, win::WM_CLOSE);
    // The window goes before its procedure, so it never refers to one that has been released.
    win::DestroyWindow(wnd);
    FreeObjectInstance(proc);
    EXPECT_EQ(win::LiveWindowProcCount(), procs);
}
