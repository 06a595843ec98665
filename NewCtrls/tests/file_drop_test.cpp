// TFileDrop on the headless widget set: its life cycle (hooking, unhooking, notifications,
// design mode) and the messages that reach its window procedure. Every drop is a real drop
// handle sent as WM_DROPFILES through the window's current procedure, as the window system
// delivers it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "NewCtrls/file_drop.h"
#include "platform/rtl/rtl.h"
#include "platform/shell/shell.h"
#include "platform/vcl/vcl.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

using namespace vcl;

namespace {

// The exact text HookControl throws when neither Control nor the owner gives it a form or control
// to hook. RaisedMessage returns "" when nothing is raised, so comparing with this text proves
// both that an error came and which one.
constexpr const char* kNoTarget = "Invalidate Window Handle in FileDrop";

// A copy of the handler's arguments that outlives the call. The file list has to be copied string
// by string, because DropFiles owns the TStringList and destroys it as soon as the handler
// returns.
struct DropEvent {
    TObject* sender = nullptr;
    int32_t num = 0;
    std::vector<std::string> files;
    int32_t x = 0, y = 0;
    size_t liveDrops = 0;  // drop handles alive while the handler ran
};

// Records every OnFileDrop call.
struct EventLog {
    std::vector<DropEvent> events;
    // The returned handler keeps a pointer to this log, so the log must stay where it is for as
    // long as a drop can still reach the component that holds the handler.
    TFileDropEvent Handler() {
        return [this](TObject* sender, int32_t num, TStrings* files, int32_t x, int32_t y) {
            DropEvent e;
            e.sender = sender;
            e.num = num;
            for (int i = 0; i < files->Count(); ++i) e.files.push_back(files->Get(i));
            e.x = x;
            e.y = y;
            // Must be read inside the handler: WndProc calls DragFinish only after DropFiles has
            // returned, so the drop being reported still counts here and no longer counts once
            // SendDrop is back.
            e.liveDrops = win::LiveDropCount();
            events.push_back(e);
        };
    }
};

// A window procedure placed in front of another: records every message that reaches it and
// passes it on, except kQuery, which it answers itself with kAnswer.
class Spy {
public:
    // Lies in the range from WM_USER upward, which standard window messages do not use, and
    // differs from the WM_USER + 1 that one test sends as an ordinary message.
    static constexpr win::UINT kQuery = win::WM_USER + 7;
    // Not 0, because 0 is also the result of the other messages the tests send. Only a distinct
    // value shows that the result of the replaced procedure travels back through WndProc to the
    // sender.
    static constexpr win::LRESULT kAnswer = 4711;
    struct Call {
        win::HWND wnd;
        win::UINT msg;
        win::WPARAM wParam;
        win::LPARAM lParam;
        bool operator==(const Call&) const = default;
    };

    // Only registers the procedure; no window uses it before Install. The value of next given here
    // is a starting value that Install overwrites with whatever procedure it finds on the window.
    explicit Spy(win::WNDPROC next) : next_(next) {
        proc_ = win::RegisterWindowProc([this](win::HWND wnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
            calls.push_back(Call{wnd, msg, wp, lp});
            if (msg == kQuery) return kAnswer;
            return win::CallWindowProcA(next_, wnd, msg, wp, lp);
        });
    }
    // Releases the procedure but does not take it off a window. Before a spy dies, its window must
    // be gone or have another procedure, which is why several tests put DefWndProc back by hand as
    // their last step.
    ~Spy() { win::UnregisterWindowProc(proc_); }
    // The registered lambda holds the address of this object, so a copy would record into the
    // original and would unregister the same procedure a second time.
    Spy(const Spy&) = delete;
    Spy& operator=(const Spy&) = delete;

    win::WNDPROC Proc() const { return proc_; }
    // Puts this procedure in place of the window's current one.
    void Install(win::HWND wnd) {
        // The current procedure is read before it is replaced. In the other order the spy would
        // find itself as next_ and pass messages to itself without end.
        next_ = static_cast<win::WNDPROC>(win::GetWindowLongA(wnd, win::GWL_WNDPROC));
        // SetWindowLongA returns the previous value, so 0 means that the call failed. A failing
        // ASSERT leaves only Install, not the test that called it.
        ASSERT_NE(win::SetWindowLongA(wnd, win::GWL_WNDPROC, static_cast<win::LONG>(proc_)), 0);
    }
    bool Saw(win::UINT msg) const {
        for (const Call& c : calls)
            if (c.msg == msg) return true;
        return false;
    }

    std::vector<Call> calls;

private:
    win::WNDPROC next_;
    win::WNDPROC proc_ = 0;
};

win::WNDPROC ProcOf(win::HWND wnd) { return static_cast<win::WNDPROC>(win::GetWindowLongA(wnd, win::GWL_WNDPROC)); }

// Sends one drop to the window through its current procedure; returns the message's result.
win::LRESULT SendDrop(win::HWND wnd, const std::vector<std::string>& paths, win::POINT point = {}) {
    // The test makes the handle but does not release it: the procedure that receives WM_DROPFILES
    // has to call DragFinish. If none does, the live drop count stays one too high and TearDown
    // reports it.
    win::HDROP drop = win::CreateDropHandle(paths, point, true);
    return win::SendMessageA(wnd, win::WM_DROPFILES, drop, 0);
}

// What the window system does with a drop over a window: only a window that accepts drops is
// sent one. Returns whether the drop was delivered.
bool DropOnWindow(win::HWND wnd, const std::vector<std::string>& paths, win::POINT point = {}) {
    if (!win::WindowAcceptsDrops(wnd)) return false;
    SendDrop(wnd, paths, point);
    return true;
}

// The message of the rtl::Exception that `action` raises; "" when it raises none.
std::string RaisedMessage(const std::function<void()>& action) {
    // Only rtl::Exception is turned into text. An exception of another type goes on to the test
    // framework and fails the test, so it cannot be mistaken for the expected error.
    try {
        action();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "";
}

// Runs each test on its own headless widget set and compares the numbers of live windows, window
// procedures and drops before and after. The objects local to a test body are destroyed before
// TearDown runs, so whatever is still counted there was left behind by the code under test or by
// the test itself.
class FileDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        Application->SetTitle("Drop Test");
        Application->OnException = nullptr;
        // Baselines rather than an assumed 0, so that anything alive before the test does not
        // disturb the comparison. The tests also use dropsBefore and windowsBefore for checks
        // while they run.
        windowsBefore = win::LiveWindowCount();
        procsBefore = win::LiveWindowProcCount();
        dropsBefore = win::LiveDropCount();
    }
    void TearDown() override {
        // A handler set by a test captures that test's local variables, which are gone by now.
        // Clearing it here also covers a test that a failed ASSERT left early, before its own
        // reset.
        Application->OnException = nullptr;
        EXPECT_EQ(win::LiveWindowCount(), windowsBefore) << "no window is left behind";
        EXPECT_EQ(win::LiveWindowProcCount(), procsBefore) << "every thunk is released";
        EXPECT_EQ(win::LiveDropCount(), dropsBefore) << "every drop is finished";
        EXPECT_EQ(set.LivePeerCount(), 0u);
        EXPECT_EQ(set.BadPeerCalls(), 0);
        // Taken out before the fixture destroys its member `set`; otherwise the global pointer
        // would be left pointing to a dead widget set.
        ws::SetWidgetSet(nullptr);
    }

    // A form whose design holds one TFileDrop; `design` sets its properties while the form
    // loads. Loaded hooks the form unless the design says otherwise.
    TFileDrop* LoadWithDrop(TComponent& owner, const std::function<void(TFileDrop&)>& design = {}) {
        // The owner frees the component, so callers may ignore the returned pointer or delete the
        // component early. If hooking raises while loading ends, the return is never reached and
        // the caller has to look the component up through its owner.
        TFileDrop* drop = nullptr;
        owner.LoadDesign([&] {
            drop = new TFileDrop(&owner);
            // The default argument is an empty function, and calling that would throw
            // std::bad_function_call.
            if (design) design(*drop);
        });
        return drop;
    }
    // Owner and parent are separate: the owner frees the panel, the parent's window contains the
    // panel's window. With a null owner, the test deletes the panel itself.
    static TPanel* NewPanel(TComponent* owner, TWinControl* parent) {
        auto* panel = new TPanel(owner);
        panel->SetParent(parent);
        return panel;
    }

    ws::HeadlessWidgetSet set;
    size_t windowsBefore = 0, procsBefore = 0, dropsBefore = 0;
};

// --- Messages ------------------------------------------------------------------------------

TEST_F(FileDropTest, EachDropIsOneEventWithTheNamesInOrderAndThePoint) {
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        win::POINT point;
    };
    // The rows cover what could bend a drop on its way: a name with multibyte characters, the
    // point (0, 0), a repeated name that must not be merged, and a negative coordinate that must
    // keep its sign. With no files the loop in DropFiles does not run, yet the event still comes,
    // with Num 0 and an empty list.
    const Case cases[] = {
        {"three files", {"/tmp/a.dll", "/srv/アイコン/b.exe", "/home/user/c.ico"}, {40, 17}},
        {"one file at the origin", {"/x/only.ico"}, {0, 0}},
        {"the same path twice, point outside the client area", {"/x/a.ico", "/x/a.ico"}, {-12, 600}},
        {"no files at all", {}, {3, 4}},
    };
    auto form = std::make_unique<TForm>(nullptr);
    EventLog log;
    TFileDrop* drop = LoadWithDrop(*form, [&](TFileDrop& d) { d.SetOnFileDrop(log.Handler()); });
    const win::HWND wnd = form->Handle();
    ASSERT_EQ(drop->HookedWnd(), wnd);
    ASSERT_TRUE(win::WindowAcceptsDrops(wnd));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One form and one component serve all the rows, so the log is emptied to let each row
        // count its own events.
        log.events.clear();
        EXPECT_EQ(SendDrop(wnd, c.paths, c.point), 0) << "a drop's result stays 0";
        ASSERT_EQ(log.events.size(), 1u) << "one event per drop";
        const DropEvent& e = log.events[0];
        EXPECT_EQ(e.sender, drop);
        EXPECT_EQ(e.num, static_cast<int32_t>(c.paths.size()));
        EXPECT_EQ(e.files, c.paths);
        EXPECT_EQ(e.x, c.point.x);
        EXPECT_EQ(e.y, c.point.y);
        EXPECT_EQ(e.liveDrops, dropsBefore + 1) << "the drop is still open while the handler runs";
        EXPECT_EQ(win::LiveDropCount(), dropsBefore) << "and finished after it returns";
    }
}

TEST_F(FileDropTest, ThePreviousProcedureSeesEveryMessageButTheDrop) {
    auto form = std::make_unique<TForm>(nullptr);
    const win::HWND wnd = form->Handle();
    // Installed before the component hooks the form, so that the component finds the spy as the
    // procedure to replace. Messages then run from the component's procedure to the spy and on to
    // the form's own procedure.
    Spy previous(form->DefWndProc());
    previous.Install(wnd);

    EventLog log;
    auto* drop = new TFileDrop(form.get());
    drop->SetOnFileDrop(log.Handler());
    // A component made by code gets no Loaded call, so nothing is hooked until SetControl runs. A
    // null value makes HookControl fall back on the owner, here the form.
    drop->SetControl(nullptr);  // the owner form
    ASSERT_NE(ProcOf(wnd), previous.Proc()) << "the component's procedure is in front now";

    struct Send {
        win::UINT msg;
        win::WPARAM wParam;
        win::LPARAM lParam;
        win::LRESULT result;  // what the sender gets back
    };
    const win::HDROP dropHandle = win::CreateDropHandle({"/tmp/f.ico"}, {1, 2}, true);
    // The parameters sit at the edges of their types, such as 0xFFFFFFFF and INT32_MIN, so that a
    // narrowing or a change of sign on the way through WndProc would show in the recorded calls.
    const Send sends[] = {
        {Spy::kQuery, 0x1234, -7, Spy::kAnswer},  // the previous procedure's result comes back
        {win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(5, 6), 0},
        {win::WM_DROPFILES, dropHandle, 0, 0},
        {win::WM_USER + 1, 0xFFFFFFFFu, INT32_MIN, 0},
        {win::WM_CLOSE, 0, 0, 0},
    };
    std::vector<Spy::Call> expected;
    for (const Send& s : sends) {
        EXPECT_EQ(win::SendMessageA(wnd, s.msg, s.wParam, s.lParam), s.result) << std::hex << s.msg;
        // Of the five messages four are expected at the spy. WndProc returns straight after
        // DragFinish for the drop and does not reach CallWindowProcA.
        if (s.msg != win::WM_DROPFILES) expected.push_back({wnd, s.msg, s.wParam, s.lParam});
    }
    // The spy has recorded since before the hook and was never cleared, so this also shows that
    // hooking itself sent no message through the window.
    EXPECT_EQ(previous.calls, expected) << "everything but the drop, unchanged and in order";
    EXPECT_FALSE(previous.Saw(win::WM_DROPFILES));
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].files, std::vector<std::string>{"/tmp/f.ico"});
    EXPECT_EQ(win::LiveDropCount(), dropsBefore);

    // The component goes first, because its destructor writes back the procedure it found, which
    // is the spy's. The form's own procedure can be restored only after that, and must be, as the
    // spy is destroyed before the form.
    delete drop;
    EXPECT_EQ(ProcOf(wnd), previous.Proc());
    win::SetWindowLongA(wnd, win::GWL_WNDPROC, static_cast<win::LONG>(form->DefWndProc()));
}

TEST_F(FileDropTest, WithoutAHandlerADropIsSwallowedAndFinished) {
    struct Case {
        const char* what;
        bool assignThenClear;
    };
    // Both rows end with an empty std::function, since assigning nullptr empties it. DropFiles
    // then returns at its first line without reading any name, while WndProc still finishes the
    // drop and keeps the message to itself.
    for (const Case c : {Case{"never assigned", false}, Case{"assigned, then cleared", true}}) {
        SCOPED_TRACE(c.what);
        auto form = std::make_unique<TForm>(nullptr);
        Spy previous(form->DefWndProc());
        previous.Install(form->Handle());  // the procedure that the component will replace
        EventLog log;
        TFileDrop* drop = LoadWithDrop(*form, [&](TFileDrop& d) {
            if (c.assignThenClear) d.SetOnFileDrop(log.Handler());
        });
        if (c.assignThenClear) drop->SetOnFileDrop(nullptr);

        EXPECT_EQ(SendDrop(form->Handle(), {"/tmp/a.dll", "/tmp/b.dll"}, {9, 9}), 0);
        EXPECT_TRUE(log.events.empty());
        EXPECT_FALSE(previous.Saw(win::WM_DROPFILES)) << "the drop is kept, not passed on";
        EXPECT_EQ(win::LiveDropCount(), dropsBefore) << "the drop is finished all the same";
        delete drop;
        EXPECT_EQ(ProcOf(form->Handle()), previous.Proc());
        win::SetWindowLongA(form->Handle(), win::GWL_WNDPROC, static_cast<win::LONG>(form->DefWndProc()));
    }
}

TEST_F(FileDropTest, EveryNameArrivesAtItsFullLength) {
    // Deep folders with Japanese names: each of these characters takes three bytes.
    std::string japanese300 = "/home/利用者/アイコン集";
    while (japanese300.size() + 15 <= 300) japanese300 += "/深い階層";
    // The text starts at 31 bytes and each added folder takes 13, so the loop stops after 20
    // folders at 31 + 20 * 13 = 291. Five 'x' and the four bytes of ".dll" bring it to exactly
    // 300.
    japanese300 += std::string(300 - japanese300.size() - 4, 'x') + ".dll";
    ASSERT_EQ(japanese300.size(), 300u);
    // The lengths lie on both sides of 255 bytes, with and without a character that spans the
    // edge; the last one is 1 + 4094 + 1 + 3 = 4099 bytes. For a name of 300 bytes DropFiles first
    // gets the length 300, then passes a buffer of 301, so the closing NUL does not cost the last
    // byte.
    const std::vector<std::string> dropped{
        japanese300,
        "/" + std::string(253, 'b'),                  // 254 bytes: fitted the old buffer
        "/" + std::string(254, 'c'),                  // 255: one byte past it
        "/" + std::string(252, 'd') + "ア",           // 256: byte 254 falls inside "ア"
        "/" + std::string(251, 'e') + "ア",           // 255: "ア" ends at byte 255
        "/tmp/short.ico",
        "/" + std::string(4094, 'f') + "/学",         // longer than most systems' path limit
    };

    auto form = std::make_unique<TForm>(nullptr);
    EventLog log;
    // The returned pointer is not needed: the form owns the component and frees it.
    LoadWithDrop(*form, [&](TFileDrop& fd) { fd.SetOnFileDrop(log.Handler()); });
    SendDrop(form->Handle(), dropped, {1, 1});
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].num, static_cast<int32_t>(dropped.size()));
    EXPECT_EQ(log.events[0].files, dropped) << "no name is cut";
}

TEST_F(FileDropTest, AnErrorInTheHandlerIsReportedWithTheComponentAsSenderAndTheNextDropWorks) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        const char* shown;
    };
    // The expected texts show how the message box ends a message: a dot is added to "drop
    // refused", while a text that already ends in a dot or a comma stays as it is. The last row is
    // not an rtl type; WndProc catches it as well, because it catches everything.
    const Case cases[] = {
        {"integer overflow", [] { throw rtl::EIntOverflow(); }, "整数のオーバーフロー."},
        {"range error", [] { throw rtl::ERangeError(); }, "範囲チェックエラー."},
        {"own message", [] { throw rtl::Exception("drop refused"); }, "drop refused."},
        {"message ending in a dot", [] { throw rtl::Exception("already ends."); }, "already ends."},
        {"message ending in a comma", [] { throw rtl::Exception("a comma,"); }, "a comma,"},
        {"standard library error", [] { throw std::runtime_error("std failure"); }, "std failure."},
    };
    auto form = std::make_unique<TForm>(nullptr);
    Spy previous(form->DefWndProc());  // behind the component, to see what leaks through
    previous.Install(form->Handle());
    EventLog log;
    // The handler captures this pointer by reference, so the same installed handler raises the
    // error of the current row while it is set and behaves normally while it is null.
    const Case* raising = nullptr;
    TFileDrop* drop = LoadWithDrop(*form, [&](TFileDrop& d) {
        // The event is logged before the error is raised. A failed drop therefore still adds one
        // entry, which the count of two further down relies on.
        d.SetOnFileDrop([&, inner = log.Handler()](TObject* s, int32_t n, TStrings* f, int32_t x, int32_t y) {
            inner(s, n, f, x, y);
            if (raising != nullptr) raising->raise();
        });
    });
    std::vector<TObject*> senders;
    // An assigned OnException takes the place of the application's own display, so this one has to
    // call ShowException itself; without that call no message box would appear to be checked.
    Application->OnException = [&](TObject* sender, const std::exception& e) {
        senders.push_back(sender);
        Application->ShowException(e);  // the default display, as without a handler
    };
    ASSERT_EQ(drop->HookedWnd(), form->Handle());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set.ClearMessageBoxes();
        senders.clear();
        log.events.clear();
        raising = &c;
        EXPECT_NO_THROW(SendDrop(form->Handle(), {"/tmp/bad.dll"}, {2, 3})) << "nothing leaves the procedure";
        // DragFinish stands after the try block in WndProc, not inside it, so it runs whether
        // DropFiles returned or threw.
        EXPECT_EQ(win::LiveDropCount(), dropsBefore) << "the failed drop is finished";
        ASSERT_EQ(senders.size(), 1u);
        EXPECT_EQ(senders[0], drop) << "reported with the component as sender";
        ASSERT_EQ(set.MessageBoxes().size(), 1u);
        EXPECT_EQ(set.MessageBoxes()[0].text, c.shown);
        EXPECT_EQ(set.MessageBoxes()[0].title, "Drop Test");
        EXPECT_EQ(set.MessageBoxes()[0].icon, ws::MessageBoxIcon::Stop);

        raising = nullptr;
        SendDrop(form->Handle(), {"/tmp/next.dll", "/tmp/after.dll"}, {7, 8});
        // One entry from the drop that failed and one from this drop. The message box count below
        // stays at 1 for the same reason: only the first drop raised an error.
        ASSERT_EQ(log.events.size(), 2u) << "the next drop raises its event normally";
        EXPECT_EQ(log.events[1].files, (std::vector<std::string>{"/tmp/next.dll", "/tmp/after.dll"}));
        EXPECT_EQ(set.MessageBoxes().size(), 1u);
        EXPECT_EQ(win::LiveDropCount(), dropsBefore);
    }
    EXPECT_FALSE(previous.Saw(win::WM_DROPFILES));

    // Without OnException the application's own display reports it the same way.
    Application->OnException = nullptr;
    set.ClearMessageBoxes();
    // The first row is used again, now without OnException, so HandleException has to display the
    // error on its own.
    raising = &cases[0];
    SendDrop(form->Handle(), {"/tmp/bad.dll"});
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "整数のオーバーフロー.");
    EXPECT_EQ(win::LiveDropCount(), dropsBefore);

    delete drop;
    win::SetWindowLongA(form->Handle(), win::GWL_WNDPROC, static_cast<win::LONG>(form->DefWndProc()));
}

// --- Accept --------------------------------------------------------------------------------

TEST_F(FileDropTest, AcceptFalseInTheDesignRefusesDropsUntilSetTrue) {
    auto form = std::make_unique<TForm>(nullptr);
    const win::HWND wnd = form->Handle();
    win::DragAcceptFiles(wnd, -1);  // accepting before the hook: only a call can change that
    EventLog log;
    TFileDrop* drop = LoadWithDrop(*form, [&](TFileDrop& d) {
        // FHookedWnd is still 0 here, so SetAccept stores the value and calls nothing. HookControl
        // hands it to the shell later, when Loaded hooks the form.
        d.SetAccept(false);
        d.SetOnFileDrop(log.Handler());
        // While the design loads, the value is only recorded: nothing is hooked or told yet.
        EXPECT_EQ(d.HookedWnd(), 0u);
        EXPECT_EQ(ProcOf(wnd), form->DefWndProc());
        EXPECT_TRUE(win::WindowAcceptsDrops(wnd));
    });
    EXPECT_FALSE(drop->Accept());
    // Accept does not decide whether the window is subclassed. It is only the value passed to
    // DragAcceptFiles, so a refusing component is hooked like any other.
    EXPECT_EQ(drop->HookedWnd(), wnd) << "Loaded hooks the form all the same";
    EXPECT_NE(ProcOf(wnd), form->DefWndProc());
    EXPECT_FALSE(win::WindowAcceptsDrops(wnd)) << "the hook told the shell: refused";
    // DropOnWindow stops before it makes a drop handle, so there is nothing to finish in this
    // case.
    EXPECT_FALSE(DropOnWindow(wnd, {"/tmp/a.ico"}));
    EXPECT_TRUE(log.events.empty());

    // With a window hooked, the setter tells the shell at once; the window's procedure stays as it
    // is and no new hook is needed.
    drop->SetAccept(true);
    EXPECT_TRUE(win::WindowAcceptsDrops(wnd));
    EXPECT_TRUE(DropOnWindow(wnd, {"/tmp/a.ico"}));
    EXPECT_EQ(log.events.size(), 1u);

    drop->SetAccept(false);
    EXPECT_FALSE(win::WindowAcceptsDrops(wnd));
    EXPECT_FALSE(DropOnWindow(wnd, {"/tmp/b.ico"}));
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(FileDropTest, SettingAcceptToItsOwnValueLeavesTheShellAlone) {
    // The shell's state is changed behind the component's back; only a call from the
    // component can change it back.
    struct Case {
        bool accept;        // the component's value
        bool elsewhere;     // what someone else told the shell since
        bool set;           // the value then given to Accept
        bool expected;      // what the shell holds afterwards
    };
    // In the first row hooking tells the shell true, the test then tells it false, and
    // SetAccept(true) returns early because FAccept is already true. The shell therefore keeps
    // false; a call made regardless would have turned it back to true.
    const Case cases[] = {
        {true, false, true, false},   // same value: no call
        {false, true, false, true},   // same value: no call
        {true, false, false, false},  // a change is told
        {false, true, true, true},    // a change is told
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accept << c.elsewhere << c.set);
        auto form = std::make_unique<TForm>(nullptr);
        TFileDrop* drop = LoadWithDrop(*form, [&](TFileDrop& d) { d.SetAccept(c.accept); });
        const win::HWND wnd = form->Handle();
        ASSERT_EQ(win::WindowAcceptsDrops(wnd), c.accept);
        win::DragAcceptFiles(wnd, c.elsewhere ? -1 : 0);
        drop->SetAccept(c.set);
        EXPECT_EQ(drop->Accept(), c.set);
        EXPECT_EQ(win::WindowAcceptsDrops(wnd), c.expected);
    }
}

TEST_F(FileDropTest, AcceptChangedWhileUnhookedIsOnlyRecorded) {
    auto form = std::make_unique<TForm>(nullptr);
    const win::HWND wnd = form->Handle();
    // Accept starts as true, so the SetAccept(false) below is a real change and gets past the
    // early return. It still tells the shell nothing, since there is no hooked window to name.
    auto* drop = new TFileDrop(form.get());  // made by code: no Loaded, nothing hooked
    win::DragAcceptFiles(wnd, -1);
    drop->SetAccept(false);
    EXPECT_TRUE(win::WindowAcceptsDrops(wnd));
    EXPECT_EQ(ProcOf(wnd), form->DefWndProc());
    drop->SetAccept(true);
    drop->SetAccept(false);
    EXPECT_TRUE(win::WindowAcceptsDrops(wnd));
    drop->SetControl(nullptr);
    EXPECT_FALSE(win::WindowAcceptsDrops(wnd)) << "the recorded value is told when hooking";
    delete drop;
}

// --- Control -------------------------------------------------------------------------------

TEST_F(FileDropTest, SettingControlUnhooksTheOldTargetAndHooksTheNewOne) {
    enum Target { kSame, kOther, kForm };
    struct Case {
        const char* what;
        Target target;
    };
    for (const Case& c : {Case{"the same control", kSame}, Case{"another control", kOther},
                          Case{"nil: the owner form", kForm}}) {
        SCOPED_TRACE(c.what);
        auto form = std::make_unique<TForm>(nullptr);
        TPanel* a = NewPanel(form.get(), form.get());
        TPanel* b = NewPanel(form.get(), form.get());
        EventLog log;
        auto* drop = new TFileDrop(form.get());
        drop->SetOnFileDrop(log.Handler());
        drop->SetControl(a);
        // The component does not expose its procedure, so the test reads it from the window once
        // hooked. The value stays the same for the component's whole life and can be looked for on
        // other windows later.
        const win::WNDPROC thunk = ProcOf(a->Handle());
        ASSERT_NE(thunk, a->DefWndProc());
        ASSERT_EQ(drop->HookedWnd(), a->Handle());

        // Someone subclasses the hooked window on top of the component, and the shell is told
        // to refuse drops there.
        Spy onTop(thunk);
        // Messages now go from the spy to the component and then to the panel's own procedure.
        // UnhookControl does not look at what is on top: it writes back the procedure it saved, so
        // the spy drops out of the chain as well. That is why it sees no drop later, even when the
        // same control is set again.
        onTop.Install(a->Handle());
        win::DragAcceptFiles(a->Handle(), 0);

        TWinControl* next = c.target == kSame ? static_cast<TWinControl*>(a)
                            : c.target == kOther ? static_cast<TWinControl*>(b)
                                                 : static_cast<TWinControl*>(form.get());
        drop->SetControl(c.target == kForm ? nullptr : next);
        EXPECT_EQ(drop->Control(), c.target == kForm ? nullptr : next);
        EXPECT_EQ(drop->HookedWnd(), next->Handle());
        EXPECT_EQ(ProcOf(next->Handle()), thunk) << "the same thunk serves the new target";
        // HookControl passes FAccept to the shell each time it runs. For the same control this
        // undoes the refusal set just above.
        EXPECT_TRUE(win::WindowAcceptsDrops(next->Handle())) << "the acceptance is told again";
        if (c.target != kSame) {
            EXPECT_EQ(ProcOf(a->Handle()), a->DefWndProc()) << "the old target has its own procedure back";
        }
        // The component has room for one window and one replaced procedure, and WndProc forwards
        // with that pair. A second window still carrying the thunk would have its messages
        // delivered in the name of the wrong window, so the two windows that are not the target
        // must be free of it.
        for (TWinControl* other : {static_cast<TWinControl*>(a), static_cast<TWinControl*>(b),
                                   static_cast<TWinControl*>(form.get())}) {
            if (other != next) {
                EXPECT_NE(ProcOf(other->Handle()), thunk);
            }
        }

        EXPECT_TRUE(DropOnWindow(next->Handle(), {"/tmp/x.exe"}, {4, 5}));
        ASSERT_EQ(log.events.size(), 1u);
        EXPECT_EQ(log.events[0].x, 4);
        EXPECT_FALSE(onTop.Saw(win::WM_DROPFILES));
        delete drop;
        EXPECT_EQ(ProcOf(next->Handle()), next->DefWndProc());
    }
}

TEST_F(FileDropTest, WhenTheWatchedControlIsDestroyedControlIsNilAndDropsAreRefused) {
    struct Case {
        const char* what;
        bool dropOwnedByForm;   // else by a plain component
        bool panelOwnedByForm;  // else by nobody (told through FreeNotification)
    };
    // The rows differ in how the component learns of the deletion and in where UnhookControl looks
    // afterwards. SetControl asks the control for a free notification, so the news arrives even
    // when the two share no owner.
    const Case cases[] = {
        {"control and component owned by the form", true, true},
        {"control owned by nobody", true, false},
        {"component owned by no form", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = std::make_unique<TForm>(nullptr);
        auto plainOwner = std::make_unique<TComponent>(nullptr);
        TPanel* panel = NewPanel(c.panelOwnedByForm ? form.get() : nullptr, form.get());
        EventLog log;
        auto* drop = new TFileDrop(c.dropOwnedByForm ? static_cast<TComponent*>(form.get()) : plainOwner.get());
        drop->SetOnFileDrop(log.Handler());
        drop->SetControl(panel);
        // Saved now, because the panel can no longer be asked for its handle after it is deleted.
        const win::HWND gone = panel->Handle();
        ASSERT_TRUE(win::WindowAcceptsDrops(gone));
        const win::WNDPROC formProc = ProcOf(form->Handle());

        const size_t windows = win::LiveWindowCount();
        // The notification clears Control and Accept but leaves FHookedWnd alone, so for a while
        // the component names a window that no longer exists.
        delete panel;
        EXPECT_EQ(win::LiveWindowCount(), windows - 1);
        EXPECT_EQ(drop->Control(), nullptr);
        EXPECT_FALSE(drop->Accept());
        EXPECT_EQ(drop->HookedWnd(), gone) << "keeps the vanished window until the next unhook";
        EXPECT_EQ(ProcOf(form->Handle()), formProc) << "nothing else is touched";

        TPanel* second = NewPanel(form.get(), form.get());
        // Control is null by now, so UnhookControl compares the vanished handle with the owner
        // form's window, or with 0 when the owner is no form. Neither matches, so no procedure is
        // written back, and the second panel is then hooked.
        drop->SetControl(second);
        EXPECT_EQ(ProcOf(form->Handle()), formProc) << "unhooking the vanished window restores nothing";
        EXPECT_EQ(drop->HookedWnd(), second->Handle());
        EXPECT_NE(ProcOf(second->Handle()), second->DefWndProc());
        // Accept became false when the first panel went away and does not come back by itself.
        // Code that gives the component a new control must also set Accept to true to get drops
        // again.
        EXPECT_FALSE(win::WindowAcceptsDrops(second->Handle())) << "hooked with drops refused";
        EXPECT_FALSE(DropOnWindow(second->Handle(), {"/tmp/a.ico"}));
        drop->SetAccept(true);
        EXPECT_TRUE(DropOnWindow(second->Handle(), {"/tmp/a.ico"}));
        EXPECT_EQ(log.events.size(), 1u);
        delete drop;
        EXPECT_EQ(ProcOf(second->Handle()), second->DefWndProc());
    }
}

// --- Destruction ---------------------------------------------------------------------------

TEST_F(FileDropTest, DestroyingTheComponentPutsThePreviousProcedureBackAndKeepsTheAcceptance) {
    struct Case {
        const char* what;
        bool onPanel;  // else the owner form, hooked by Loaded
        bool accept;
    };
    const Case cases[] = {
        {"form, accepting", false, true},
        {"form, refusing", false, false},
        {"control, accepting", true, true},
        {"control, refusing", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = std::make_unique<TForm>(nullptr);
        TPanel* panel = NewPanel(form.get(), form.get());
        TWinControl* target = c.onPanel ? static_cast<TWinControl*>(panel) : form.get();
        const win::HWND wnd = target->Handle();
        Spy previous(target->DefWndProc());
        previous.Install(wnd);

        // Counted after the spy has registered its own procedure, so the one extra procedure found
        // below is the component's.
        const size_t procs = win::LiveWindowProcCount();
        TFileDrop* drop = LoadWithDrop(*form, [&](TFileDrop& d) {
            d.SetAccept(c.accept);
            // Setting Control while the design loads hooks the panel at once. Loaded then finds a
            // Control and does not hook a second time.
            if (c.onPanel) d.SetControl(panel);
        });
        EXPECT_EQ(win::LiveWindowProcCount(), procs + 1);
        ASSERT_EQ(drop->HookedWnd(), wnd);
        ASSERT_NE(ProcOf(wnd), previous.Proc());

        const size_t windows = win::LiveWindowCount();
        delete drop;
        EXPECT_EQ(ProcOf(wnd), previous.Proc()) << "the previous procedure is back";
        // UnhookControl touches only the window procedure. The shell keeps the last value it was
        // told, so a window that accepted drops still does, although the component is no longer
        // there to take them.
        EXPECT_EQ(win::WindowAcceptsDrops(wnd), c.accept) << "unhooking tells the shell nothing";
        EXPECT_EQ(win::LiveWindowProcCount(), procs) << "the thunk is released";
        EXPECT_EQ(win::LiveWindowCount(), windows);
        // The calls seen while the component was in place are dropped, so the single call counted
        // below is the query sent after its removal.
        previous.calls.clear();
        EXPECT_EQ(win::SendMessageA(wnd, Spy::kQuery, 0, 0), Spy::kAnswer);
        EXPECT_EQ(previous.calls.size(), 1u);
        win::SetWindowLongA(wnd, win::GWL_WNDPROC, static_cast<win::LONG>(target->DefWndProc()));
    }
}

TEST_F(FileDropTest, DestroyingTheComponentAfterItsWindowIsGoneRestoresNothingAndMakesNoWindow) {
    enum Gone { kFormWindow, kPanelWindow, kPanelWithTheFormsWindow };
    struct Case {
        const char* what;
        bool onPanel;
        Gone gone;
    };
    const Case cases[] = {
        {"form's window destroyed", false, kFormWindow},
        {"control's window destroyed", true, kPanelWindow},
        {"control's window destroyed with the form's", true, kPanelWithTheFormsWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = std::make_unique<TForm>(nullptr);
        TPanel* panel = NewPanel(form.get(), form.get());
        TFileDrop* drop = LoadWithDrop(*form, [&](TFileDrop& d) {
            if (c.onPanel) d.SetControl(panel);
        });
        TWinControl* target = c.onPanel ? static_cast<TWinControl*>(panel) : form.get();
        ASSERT_EQ(drop->HookedWnd(), target->Handle());
        // The third row destroys the form's window while the component watches the panel: the
        // panel's window is a child and goes down with it, without being destroyed directly.
        if (c.gone == kPanelWindow)
            panel->DestroyHandle();
        else
            form->DestroyHandle();
        ASSERT_FALSE(target->HandleAllocated());

        // Handle() makes a window when there is none, so UnhookControl asks HandleAllocated first.
        // Without that check, deleting the component would bring a window back, and this count
        // would go up by one.
        const size_t windows = win::LiveWindowCount();
        delete drop;
        EXPECT_EQ(win::LiveWindowCount(), windows) << "no window is made to unhook";
        EXPECT_FALSE(target->HandleAllocated());
    }
}

TEST_F(FileDropTest, TheThunkIsMadeOnceServesEveryTargetAndOutlivesTheFormsWindow) {
    auto form = std::make_unique<TForm>(nullptr);
    TPanel* a = NewPanel(form.get(), form.get());
    TPanel* b = NewPanel(form.get(), form.get());
    Spy previous(form->DefWndProc());
    previous.Install(form->Handle());

    const size_t procs = win::LiveWindowProcCount();
    auto* drop = new TFileDrop(form.get());
    EXPECT_EQ(win::LiveWindowProcCount(), procs + 1) << "made in the constructor";
    drop->SetControl(a);
    const win::WNDPROC thunk = ProcOf(a->Handle());
    drop->SetControl(b);
    EXPECT_EQ(ProcOf(b->Handle()), thunk);
    drop->SetControl(nullptr);
    EXPECT_EQ(ProcOf(form->Handle()), thunk);
    // Setting the same target again works because SetControl unhooks before it hooks: HookControl
    // reads the spy's procedure as the one to replace. If it read the thunk instead, WndProc would
    // forward each message to itself.
    drop->SetControl(nullptr);
    EXPECT_EQ(ProcOf(form->Handle()), thunk);
    EXPECT_EQ(win::LiveWindowProcCount(), procs + 1) << "hooking makes no further procedure";

    // The form destroys its window before its components: the window's last message still
    // passes through the component's procedure to the previous one.
    previous.calls.clear();
    // The component's procedure is still on the form's window at this moment, so it must stay
    // registered until WM_DESTROY has passed through. The component frees it only in its own
    // destructor, which runs later.
    form.reset();
    EXPECT_TRUE(previous.Saw(win::WM_DESTROY));
    EXPECT_EQ(win::LiveWindowCount(), windowsBefore);
    // The baseline was taken before the component existed, so procs + 1 were alive. The form, the
    // two panels and the component take away four, which leaves procs - 3; the spy's own procedure
    // is still counted.
    EXPECT_EQ(win::LiveWindowProcCount(), procs - 3) << "the form's, the panels' and the component's are gone";
}

// --- Design mode, re-created windows, no target ---------------------------------------------

TEST_F(FileDropTest, InDesignModeNothingIsHookedOrTold) {
    for (bool withControl : {false, true}) {
        SCOPED_TRACE(withControl ? "Control from the design" : "no Control");
        auto form = std::make_unique<TForm>(nullptr);
        // Set before the design loads, so that the component is already in design mode when its
        // setters run. HookControl checks the mode first, ahead of the handle request that would
        // make a window.
        form->SetDesigning(true);
        TPanel* panel = nullptr;
        TFileDrop* drop = nullptr;
        // LoadWithDrop is not used here, because the panel too has to be made while the design
        // loads.
        form->LoadDesign([&] {
            panel = NewPanel(form.get(), form.get());
            drop = new TFileDrop(form.get());
            drop->SetAccept(false);
            if (withControl) drop->SetControl(panel);
        });
        EXPECT_EQ(win::LiveWindowCount(), windowsBefore) << "no window is made";
        EXPECT_FALSE(form->HandleAllocated());
        EXPECT_FALSE(panel->HandleAllocated());
        EXPECT_EQ(drop->HookedWnd(), 0u);
        EXPECT_FALSE(drop->Accept()) << "values are recorded";
        EXPECT_EQ(drop->Control(), withControl ? panel : nullptr);

        // With windows present, changes at run time still touch nothing.
        form->HandleNeeded();
        // The panel is set to accept by hand, while the component's own value ends as false in
        // each round. A stray call to the shell would turn the panel to refusing and fail the
        // check below.
        win::DragAcceptFiles(panel->Handle(), -1);
        for (TWinControl* value : {static_cast<TWinControl*>(panel), static_cast<TWinControl*>(nullptr)}) {
            drop->SetControl(value);
            drop->SetAccept(true);
            drop->SetAccept(false);
            EXPECT_EQ(drop->HookedWnd(), 0u);
            EXPECT_EQ(ProcOf(form->Handle()), form->DefWndProc());
            EXPECT_EQ(ProcOf(panel->Handle()), panel->DefWndProc());
            EXPECT_FALSE(win::WindowAcceptsDrops(form->Handle()));
            EXPECT_TRUE(win::WindowAcceptsDrops(panel->Handle())) << "not told to refuse either";
        }
        delete drop;
        EXPECT_EQ(ProcOf(form->Handle()), form->DefWndProc());
        EXPECT_EQ(ProcOf(panel->Handle()), panel->DefWndProc());
    }
}

TEST_F(FileDropTest, ARecreatedWindowIsNeitherHookedNorAcceptingUntilControlIsSetAgain) {
    struct Case {
        const char* what;
        bool onPanel;
        bool setControlAgain;  // else the component is destroyed
    };
    const Case cases[] = {
        {"form, Control set again", false, true},
        {"form, component destroyed", false, false},
        {"control, Control set again", true, true},
        {"control, component destroyed", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = std::make_unique<TForm>(nullptr);
        TPanel* panel = NewPanel(form.get(), form.get());
        EventLog log;
        TFileDrop* drop = LoadWithDrop(*form, [&](TFileDrop& d) {
            d.SetOnFileDrop(log.Handler());
            if (c.onPanel) d.SetControl(panel);
        });
        TWinControl* target = c.onPanel ? static_cast<TWinControl*>(panel) : form.get();
        const win::HWND old = target->Handle();
        const win::WNDPROC thunk = ProcOf(old);
        ASSERT_EQ(drop->HookedWnd(), old);

        // RecreateWnd ends the old window, and the Handle() call that follows gives the new one.
        // Both the procedure and the drop acceptance belonged to the old window, and the component
        // is not told of the change.
        target->RecreateWnd();
        const win::HWND fresh = target->Handle();
        ASSERT_NE(fresh, old);
        EXPECT_EQ(ProcOf(fresh), target->DefWndProc()) << "the new window has its own procedure";
        EXPECT_FALSE(win::WindowAcceptsDrops(fresh));
        EXPECT_FALSE(DropOnWindow(fresh, {"/tmp/a.ico"}));
        EXPECT_EQ(drop->HookedWnd(), old);

        // Someone else subclasses the new window: unhooking the old one must leave it alone.
        Spy other(target->DefWndProc());
        other.Install(fresh);
        if (c.setControlAgain) {
            // Unhooking compares the new handle with the stored old one, finds them different and
            // writes nothing, so the other procedure survives. Hooking then saves it as the
            // procedure to call next and to put back at the end.
            drop->SetControl(c.onPanel ? panel : nullptr);
            EXPECT_EQ(drop->HookedWnd(), fresh);
            EXPECT_EQ(ProcOf(fresh), thunk);
            EXPECT_TRUE(win::WindowAcceptsDrops(fresh));
            EXPECT_TRUE(DropOnWindow(fresh, {"/tmp/b.ico"}));
            EXPECT_EQ(log.events.size(), 1u);
            EXPECT_FALSE(other.Saw(win::WM_DROPFILES));
            EXPECT_EQ(win::SendMessageA(fresh, Spy::kQuery, 0, 0), Spy::kAnswer) << "passed on to the spy";
            delete drop;
            EXPECT_EQ(ProcOf(fresh), other.Proc()) << "the procedure replaced on the new window comes back";
        } else {
            // The destructor takes the same path: the handles differ, so the saved procedure of
            // the old window is not written over the one now on the new window.
            delete drop;
            EXPECT_EQ(ProcOf(fresh), other.Proc()) << "nothing restored on the new window";
            EXPECT_FALSE(win::WindowAcceptsDrops(fresh));
        }
        EXPECT_TRUE(log.events.size() == (c.setControlAgain ? 1u : 0u));
        // The spy is destroyed at the end of this round before the form is, so its procedure must
        // be off the window by then.
        win::SetWindowLongA(fresh, win::GWL_WNDPROC, static_cast<win::LONG>(target->DefWndProc()));
    }
}

TEST_F(FileDropTest, WithoutATargetHookingRaisesInvalidateWindowHandle) {
    // Loaded by an owner that is no form, with Control nil.
    {
        auto owner = std::make_unique<TComponent>(nullptr);
        TFileDrop* drop = nullptr;
        // The error leaves LoadWithDrop before it can return, so the assignment to drop never
        // takes place. The component itself was fully made and belongs to its owner, from which it
        // is fetched below.
        EXPECT_EQ(RaisedMessage([&] { drop = LoadWithDrop(*owner); }), kNoTarget);
        ASSERT_EQ(owner->ComponentCount(), 1);
        drop = static_cast<TFileDrop*>(owner->Components(0));
        EXPECT_EQ(drop->HookedWnd(), 0u);
        EXPECT_EQ(win::LiveWindowCount(), windowsBefore);
    }
    // Created by code without an owner; Control set to nil.
    {
        // With no owner the cast to a form gives null as well. The failed call leaves FHookedWnd
        // at 0, so the destructor has no window to restore when this local object ends.
        TFileDrop drop(nullptr);
        EXPECT_EQ(RaisedMessage([&] { drop.SetControl(nullptr); }), kNoTarget);
        EXPECT_EQ(drop.Control(), nullptr);
        EXPECT_EQ(drop.HookedWnd(), 0u);
    }
    // Hooked on a control, then Control set to nil: the control is unhooked before the error.
    {
        auto form = std::make_unique<TForm>(nullptr);
        auto owner = std::make_unique<TComponent>(nullptr);
        TPanel* panel = NewPanel(form.get(), form.get());
        auto* drop = new TFileDrop(owner.get());
        drop->SetControl(panel);
        ASSERT_NE(ProcOf(panel->Handle()), panel->DefWndProc());
        // SetControl unhooks while Control still names the panel, so the panel gets its procedure
        // back. Control is then set to null, and only after that does HookControl raise the error,
        // which leaves the component unhooked but usable.
        EXPECT_EQ(RaisedMessage([&] { drop->SetControl(nullptr); }), kNoTarget);
        EXPECT_EQ(drop->Control(), nullptr);
        EXPECT_EQ(drop->HookedWnd(), 0u);
        EXPECT_EQ(ProcOf(panel->Handle()), panel->DefWndProc());
        EXPECT_TRUE(win::WindowAcceptsDrops(panel->Handle()));
    }
    // An owner form needs no Control: no error.
    {
        auto form = std::make_unique<TForm>(nullptr);
        // The owner is the form itself, so the cast in HookControl succeeds and "" comes back,
        // meaning that nothing was raised.
        EXPECT_EQ(RaisedMessage([&] { LoadWithDrop(*form); }), "");
    }
}

}  // namespace
