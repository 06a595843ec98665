/*
 * Runs a real form tree against a headless widget set and a simulated window layer, then checks
 * both sides: the control's own properties and the peer state that was pushed out. Input travels
 * the other way, as messages sent to a control's window, and must come back as events. The fixture
 * builds one form holding a panel with a button in it and a label; tests add further controls to
 * that form, which owns and frees them. No window or peer exists until a handle is asked for, so
 * many tests call Handle or Show first. The teardown repeats the leak checks after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

using namespace vcl;

namespace {

// Counts the updates each peer receives.
class CountingWidgetSet : public ws::HeadlessWidgetSet {
public:
    // Only updates are counted here; making a peer goes through other calls. The base still has to
    // store the state, since the tests read it back through FindPeer.
    void UpdatePeer(ws::PeerId id, const ws::PeerState& state) override {
        ++updates[id];
        HeadlessWidgetSet::UpdatePeer(id, state);
    }
    // Reading a missing id with [] gives 0, so a peer that got no update can be compared with 0
    // directly.
    std::map<ws::PeerId, int> updates;
};

// The widget set must be in place before the application and the form are set up, and it must stay
// until the form is gone, since destroying the form also destroys its peers. The window counts are
// taken after Initialize, so whatever that call makes belongs to the baseline and not to the form.
class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        Application->Initialize();
        windowsBefore = win::LiveWindowCount();
        procsBefore = win::LiveWindowProcCount();
        form = new TForm(Application);
        form->SetName("Form");
        form->SetBounds(0, 0, 400, 300);
        panel = new TPanel(form);
        panel->SetName("Panel");
        panel->SetParent(form);
        panel->SetBounds(10, 20, 200, 100);
        button = new TButton(form);
        button->SetName("Button");
        button->SetParent(panel);
        label = new TLabel(form);
        label->SetName("Label");
        label->SetParent(form);
        label->SetBounds(250, 30, 40, 15);
    }
    void TearDown() override {
        // The form owns the panel, the button, the label and whatever a test added with it as
        // owner, so this one delete must bring all the counts below back to their start.
        delete form;
        EXPECT_EQ(win::LiveWindowCount(), windowsBefore) << "every window of the form is gone";
        EXPECT_EQ(win::LiveWindowProcCount(), procsBefore) << "every window procedure is released";
        EXPECT_EQ(set.LivePeerCount(), 0u);
        EXPECT_EQ(set.BadPeerCalls(), 0);
        // Comes last: the set is a member of the fixture and dies with it, so the global pointer
        // must not be left on it.
        ws::SetWidgetSet(nullptr);
    }
    // Peers are looked up by the form's name and the control's name, so a control must be named
    // before a test can find it. Gives null when there is no such peer.
    const ws::PeerState* PeerOf(const std::string& name) { return set.FindPeer("Form", name); }

    CountingWidgetSet set;
    size_t windowsBefore = 0, procsBefore = 0;
    TForm* form = nullptr;
    TPanel* panel = nullptr;
    TButton* button = nullptr;
    TLabel* label = nullptr;
};

}  // namespace

TEST_F(Controls, AskingAChildForItsHandleMakesTheWindowsAndPeersOfTheWholeForm) {
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_FALSE(button->HandleAllocated()) << "asking does not make a window";
    EXPECT_EQ(set.LivePeerCount(), 0u);

    // The button sits in the panel and the panel in the form, so its window needs both of theirs
    // first. The label is no ancestor of the button, yet its peer is made in the same go.
    win::HWND buttonWindow = button->Handle();
    EXPECT_NE(buttonWindow, 0u);
    EXPECT_TRUE(form->HandleAllocated());
    EXPECT_TRUE(panel->HandleAllocated());
    EXPECT_EQ(win::LiveWindowCount(), windowsBefore + 3);
    EXPECT_EQ(set.LivePeerCount(), 4u) << "form, panel, button and the label (without a window)";
    ASSERT_NE(PeerOf("Button"), nullptr);
    EXPECT_EQ(PeerOf("Button")->window, buttonWindow);
    EXPECT_EQ(PeerOf("Button")->parent, panel->Peer());
    EXPECT_EQ(PeerOf("Panel")->parent, form->Peer());
    EXPECT_EQ(PeerOf("Label")->window, 0u);
    EXPECT_EQ(PeerOf("Form")->kind, ws::PeerKind::Form);
    EXPECT_FALSE(PeerOf("Form")->visible) << "a form starts hidden";

    // A control added to a form that has its window gets its own at once.
    auto* late = new TMemo(form);
    late->SetName("Late");
    late->SetParent(panel);
    EXPECT_TRUE(late->HandleAllocated());
    EXPECT_NE(PeerOf("Late"), nullptr);

    // Destroying the form's window takes those of its children with it but leaves the control
    // objects alive, so they can be asked again.
    form->DestroyHandle();
    EXPECT_FALSE(button->HandleAllocated());
    EXPECT_EQ(win::LiveWindowCount(), windowsBefore);
    EXPECT_EQ(set.LivePeerCount(), 0u);
}

TEST_F(Controls, RecreateWndGivesANewWindowWithTheControlsOwnProcedure) {
    win::HWND first = form->Handle();
    // Subclass the window, as a component may.
    win::WNDPROC hook = win::RegisterWindowProc([](win::HWND, win::UINT, win::WPARAM, win::LPARAM) { return 0; });
    win::SetWindowLongA(first, win::GWL_WNDPROC, static_cast<win::LONG>(hook));
    // The hook belongs to the old window only. The new one starts with the form's own procedure,
    // so a component that subclasses a window has to do it again after a recreation.
    form->RecreateWnd();
    win::HWND second = form->Handle();
    EXPECT_NE(second, first);
    EXPECT_FALSE(win::IsWindow(first));
    EXPECT_EQ(static_cast<win::WNDPROC>(win::GetWindowLongA(second, win::GWL_WNDPROC)), form->DefWndProc());
    EXPECT_EQ(PeerOf("Form")->window, second);
    // The same four as before: the children's peers were rebuilt along with the form's and none of
    // the old ones stayed behind.
    EXPECT_EQ(set.LivePeerCount(), 4u);
    // The hook was registered by the test, not the form, so it must be released here or the
    // procedure count in the teardown would be one too high.
    win::UnregisterWindowProc(hook);

    // RecreateWnd of a control without a window makes none.
    form->DestroyHandle();
    form->RecreateWnd();
    EXPECT_FALSE(form->HandleAllocated());
}

TEST_F(Controls, ChangesArePushedToThePeerAndChildrenFollowTheirParent) {
    form->SetColor(clTeal);
    form->Font()->SetName("ＭＳ Ｐゴシック");
    form->Font()->SetHeight(15);
    form->SetShowHint(true);
    form->Show();
    EXPECT_TRUE(PeerOf("Form")->visible);
    ASSERT_FALSE(set.BroughtToFront().empty());
    EXPECT_EQ(set.BroughtToFront().back(), form->Peer());

    // The label follows the form's colour, font and hint setting; the panel has its own colour.
    EXPECT_EQ(PeerOf("Label")->color, 0x808000u);
    EXPECT_EQ(PeerOf("Label")->font.height, 15);
    EXPECT_TRUE(PeerOf("Label")->showHint);
    EXPECT_NE(PeerOf("Panel")->color, 0x808000u);
    form->SetColor(clNavy);
    EXPECT_EQ(PeerOf("Label")->color, 0x800000u);
    EXPECT_EQ(label->Color(), clNavy);

    // A font of its own stops following.
    label->Font()->SetColor(clWhite);
    EXPECT_FALSE(label->ParentFont());
    form->Font()->SetHeight(20);
    EXPECT_EQ(PeerOf("Label")->font.height, 15);
    EXPECT_EQ(PeerOf("Button")->font.height, 20) << "the button (inside the panel) still follows";

    label->SetCaption("text");
    label->SetHint("hint");
    label->SetVisible(false);
    EXPECT_EQ(PeerOf("Label")->text, "text");
    EXPECT_EQ(PeerOf("Label")->hint, "hint");
    EXPECT_FALSE(PeerOf("Label")->visible);
    button->SetEnabled(false);
    EXPECT_FALSE(PeerOf("Button")->enabled);
    panel->SetBounds(1, 2, 3, 4);
    const ws::PeerState* p = PeerOf("Panel");
    EXPECT_EQ(std::vector<int>({p->left, p->top, p->width, p->height}), std::vector<int>({1, 2, 3, 4}));
}

// A change runs down the tree through the controls that follow their parent, and stops where
// nothing changed. Exact counts guard against both a missed update and a repeated one, such as a
// button reached once from the form and again from the panel.
TEST_F(Controls, AParentsChangeReachesEachFollowingControlOnce) {
    form->Show();
    // Showing the form makes the peers and may update them, so the counts start from zero only
    // after that.
    set.updates.clear();
    form->SetColor(clNavy);
    EXPECT_EQ(set.updates[label->Peer()], 1) << "the label takes the colour; its font is the same";
    EXPECT_EQ(set.updates[panel->Peer()], 0) << "the panel has a colour of its own";
    EXPECT_EQ(set.updates[button->Peer()], 0) << "nothing changed on the panel the button follows";

    set.updates.clear();
    // Unlike the colour, the font is followed by the panel too, so the change gets past it to the
    // button.
    form->Font()->SetHeight(20);
    EXPECT_EQ(set.updates[label->Peer()], 1);
    EXPECT_EQ(set.updates[panel->Peer()], 1);
    EXPECT_EQ(set.updates[button->Peer()], 1) << "through the panel, once";
    EXPECT_EQ(PeerOf("Button")->font.height, 20);
}

// The label has no window, so the form receives the press and passes it on in the label's own
// coordinates. The label starts at 250,30, so the point 255,40 becomes 5,10 for it.
TEST_F(Controls, MousePressesGoToTheEnabledVisibleGraphicChildUnderThePointElseToTheWindow) {
    std::vector<std::string> seen;
    auto record = [&](const char* who) {
        return [&seen, who](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
            seen.push_back(std::string(who) + " " + std::to_string(static_cast<int>(b)) + " " +
                           (s.Contains(ssShift) ? "shift " : "") + std::to_string(x) + "," + std::to_string(y));
        };
    };
    form->OnMouseDown = record("form");
    label->OnMouseDown = record("label");
    win::HWND wnd = form->Handle();

    win::SendMessageA(wnd, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(255, 40));
    win::SendMessageA(wnd, win::WM_RBUTTONDOWN, win::MK_SHIFT, win::MakeLParam(5, 6));
    // With the label disabled, the same point as in the first press now belongs to the form and is
    // reported in form coordinates, unshifted.
    label->SetEnabled(false);
    win::SendMessageA(wnd, win::WM_LBUTTONDOWN, 0, win::MakeLParam(255, 40));
    label->SetEnabled(true);
    label->SetVisible(false);
    // Negative coordinates arrive when the pointer is left of or above the window. The packed
    // words must be read as signed, or -3 would turn into 65533.
    win::SendMessageA(wnd, win::WM_MBUTTONDOWN, 0, win::MakeLParam(-3, 40));
    EXPECT_EQ(seen, (std::vector<std::string>{"label 0 5,10", "form 1 shift 5,6", "form 0 255,40", "form 2 -3,40"}));
}

// The three messages are the same; only the button's state differs. The first is accepted, the
// second meets a disabled button and the third an enabled but hidden one, so a single click shows
// that each condition blocks by itself.
TEST_F(Controls, ButtonClicksComeFromTheWindowSystemOnlyWhileEnabledAndVisible) {
    int clicks = 0;
    button->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    win::HWND wnd = button->Handle();
    win::SendMessageA(wnd, win::CN_CLICKED, 0, 0);
    button->SetEnabled(false);
    win::SendMessageA(wnd, win::CN_CLICKED, 0, 0);
    button->SetEnabled(true);
    button->SetVisible(false);
    win::SendMessageA(wnd, win::CN_CLICKED, 0, 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, ScrollBarRaisesChangeOnlyWhenThePositionReallyChanges) {
    auto* bar = new TScrollBar(form);
    bar->SetName("Bar");
    bar->SetParent(form);
    bar->SetMax(6);
    bar->SetMin(1);
    bar->SetPosition(3);
    std::vector<int> changes;
    // Attached after the set-up, so the setters above leave no entries in the list.
    bar->OnChange = [&](TObject*) { changes.push_back(bar->Position()); };
    bar->SetPosition(3);
    EXPECT_TRUE(changes.empty());

    struct Case {
        win::WPARAM code;
        win::LPARAM pos;
        int expected;
    };
    // Each case starts from the position the one before it left, beginning at 3, so the order
    // matters. Steps at an end stay there, and thumb positions outside 1 to 6 are pulled in: 99
    // gives 6 and -5 gives 1. Three of the ten cases leave the position as it was and must not
    // raise the event.
    const Case cases[] = {
        {win::SB_LINERIGHT, 0, 4}, {win::SB_LINELEFT, 0, 3},       {win::SB_THUMBPOSITION, 6, 6},
        {win::SB_LINERIGHT, 0, 6}, {win::SB_THUMBTRACK, 99, 6},    {win::SB_LEFT, 0, 1},
        {win::SB_LINELEFT, 0, 1},  {win::SB_PAGERIGHT, 0, 2},      {win::SB_RIGHT, 0, 6},
        {win::SB_THUMBPOSITION, -5, 1},
    };
    win::HWND wnd = bar->Handle();
    for (const Case& c : cases) {
        win::SendMessageA(wnd, win::CN_HSCROLL, c.code, c.pos);
        EXPECT_EQ(bar->Position(), c.expected) << "code " << c.code;
    }
    // Only real changes were reported: 4, 3, 6, 1, 2, 6, 1.
    EXPECT_EQ(changes, (std::vector<int>{4, 3, 6, 1, 2, 6, 1}));
    EXPECT_EQ(set.FindPeer("Form", "Bar")->position, 1);

    // A position out of range is corrected quietly, but a minimum above the maximum is refused and
    // leaves the old minimum.
    bar->SetPosition(100);
    EXPECT_EQ(bar->Position(), 6) << "kept within the range";
    EXPECT_THROW(bar->SetMin(7), rtl::Exception) << "Max below Min";
    EXPECT_EQ(bar->Min(), 1);
}

// Tab visits the controls that take typed input, as the component library's defaults have it
// on the platform; containers, the up-down control and the status bar are passed over.
TEST_F(Controls, TabStopsAreTheComponentLibrarysDefaults) {
    struct Case {
        const char* name;
        TWinControl* control;
        bool tabStop;
    };
    // All of these are owned by the form from the start. Names are unique within an owner, so the
    // second button and panel cannot reuse the fixture's "Button" and "Panel".
    const Case cases[] = {
        {"Memo", new TMemo(form), true},          {"Button2", new TButton(form), true},
        {"BitBtn", new TBitBtn(form), true},      {"ScrollBar", new TScrollBar(form), true},
        {"ListBox", new TListBox(form), true},    {"UpDown", new TUpDown(form), false},
        {"GroupBox", new TGroupBox(form), false}, {"Panel2", new TPanel(form), false},
        {"StatusBar", new TStatusBar(form), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.control->SetName(c.name);
        c.control->SetParent(form);
        // In the first round this makes the form's window and everything in it; the later controls
        // already get theirs when they are given a parent.
        c.control->HandleNeeded();
        EXPECT_EQ(c.control->TabStop(), c.tabStop);
        ASSERT_NE(PeerOf(c.name), nullptr);
        EXPECT_EQ(PeerOf(c.name)->tabStop, c.tabStop);
    }
    // A design may take a control out of the tab order, and the peer follows.
    cases[0].control->SetTabStop(false);
    EXPECT_FALSE(PeerOf("Memo")->tabStop);
}

TEST_F(Controls, UpDownClicksOnlyWhenAPressMovesItWithoutWrapping) {
    auto* updown = new TUpDown(form);
    updown->SetName("UpDown");
    updown->SetParent(form);
    updown->SetMin(1);
    updown->SetMax(1);
    updown->SetPosition(1);
    std::vector<std::string> clicks;
    updown->OnClick = [&](TObject*, TUDBtnType b) {
        clicks.push_back((b == btNext ? "next " : "prev ") + std::to_string(updown->Position()));
    };
    win::HWND wnd = updown->Handle();
    const win::WPARAM up = 1, down = 0;
    win::SendMessageA(wnd, win::CN_UPDOWN, up, 0);
    win::SendMessageA(wnd, win::CN_UPDOWN, down, 0);
    EXPECT_TRUE(clicks.empty()) << "range 1 to 1: nothing moves";

    updown->SetMax(3);
    // From 1 the presses lead to 2, 3, a stop at 3, then 2, 1, a stop at 1, and 2. The two stopped
    // presses raise no click, so seven presses give five entries.
    for (win::WPARAM press : {up, up, up, down, down, down, up})
        win::SendMessageA(wnd, win::CN_UPDOWN, press, 0);
    EXPECT_EQ(clicks, (std::vector<std::string>{"next 2", "next 3", "prev 2", "prev 1", "next 2"}));
    EXPECT_EQ(set.FindPeer("Form", "UpDown")->position, 2);

    // Signed 16-bit values.
    EXPECT_THROW(updown->SetMax(32768), rtl::ERangeError);
    EXPECT_EQ(updown->Max(), 3);
    updown->SetMax(32767);
    EXPECT_EQ(updown->Max(), 32767);
    EXPECT_THROW(updown->SetPosition(-40000), rtl::ERangeError);

    // A smaller maximum leaves the position; a press steps from where the arrows show it.
    updown->SetPosition(5);
    updown->SetMax(3);
    EXPECT_EQ(updown->Position(), 5);
    clicks.clear();
    // The stored 5 is first brought to the maximum of 3 and then stepped down, so the press ends
    // at 2, not at 4.
    win::SendMessageA(wnd, win::CN_UPDOWN, down, 0);
    EXPECT_EQ(clicks, (std::vector<std::string>{"prev 2"}));
    updown->SetEnabled(false);
    win::SendMessageA(wnd, win::CN_UPDOWN, down, 0);
    EXPECT_EQ(updown->Position(), 2);
}

// A key on the focused selector comes with a number of steps: it moves that far within the
// range, never past an end and never round, with one click; at an end or disabled, nothing.
TEST_F(Controls, UpDownKeysStepSeveralAtOnceWithinTheRange) {
    auto* updown = new TUpDown(form);
    updown->SetName("UpDown");
    updown->SetParent(form);
    updown->SetMin(1);
    updown->SetMax(12);
    updown->SetPosition(1);
    std::vector<std::string> clicks;
    updown->OnClick = [&](TObject*, TUDBtnType b) {
        clicks.push_back((b == btNext ? "next " : "prev ") + std::to_string(updown->Position()));
    };
    const win::HWND wnd = updown->Handle();
    struct Step {
        win::WPARAM up;
        win::LPARAM steps;
    };
    // Page up twice (10, then the 2 left), page down, to the start, to the end, past the end.
    for (const Step& step : {Step{1, 10}, Step{1, 10}, Step{0, 10}, Step{0, 0xFFFF}, Step{1, 0xFFFF}, Step{1, 0xFFFF}})
        win::SendMessageA(wnd, win::CN_UPDOWN, step.up, step.steps);
    EXPECT_EQ(clicks, (std::vector<std::string>{"next 11", "next 12", "prev 2", "prev 1", "next 12"}));
    EXPECT_EQ(PeerOf("UpDown")->position, 12);
    updown->SetEnabled(false);
    win::SendMessageA(wnd, win::CN_UPDOWN, 0, 0xFFFF);
    EXPECT_EQ(updown->Position(), 12);
}

// Windowed children are in the tab order of their insertion until one is given another place;
// the peers carry each place, and a control without a window has none.
TEST_F(Controls, TabOrderMovesAControlAndTheOthersMakeRoom) {
    auto* a = new TMemo(form);
    auto* b = new TButton(form);
    // Hides the fixture's label inside this test. It is placed between windowed controls to show
    // that it takes up no place in their order.
    auto* label = new TLabel(form);
    auto* c = new TScrollBar(form);
    int n = 0;
    for (TControl* control : std::initializer_list<TControl*>{a, b, label, c}) {
        control->SetName("C" + std::to_string(n++));
        control->SetParent(form);
    }
    form->HandleNeeded();
    EXPECT_EQ(label->PeerStateNow().tabOrder, 0);
    // The fixture's panel is already a windowed child of the form, so places are compared relative
    // to this one and do not depend on what the fixture holds.
    const int first = a->TabOrder();  // after the fixture's own controls
    // The first three numbers come from the controls and the last three from their peers, in the
    // order memo, button, scroll bar. The label is C2, which is why that name is skipped.
    const auto orders = [&] {
        return std::vector<int>{a->TabOrder() - first, b->TabOrder() - first, c->TabOrder() - first,
                                PeerOf("C0")->tabOrder - first, PeerOf("C1")->tabOrder - first,
                                PeerOf("C3")->tabOrder - first};
    };
    EXPECT_EQ(orders(), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    // The scroll bar takes the memo's place, and the two controls before it move back by one each.
    c->SetTabOrder(first);
    EXPECT_EQ(orders(), (std::vector<int>{1, 2, 0, 1, 2, 0}));
    a->SetTabOrder(99);  // past the end: last
    EXPECT_EQ(orders(), (std::vector<int>{2, 1, 0, 2, 1, 0}));
    // The gap closes: the scroll bar stays at 0 and the memo moves from 2 to 1. The orders helper
    // cannot be used from here on, since it reads the deleted button.
    delete b;
    EXPECT_EQ(a->TabOrder() - first, 1);
    EXPECT_EQ(c->TabOrder() - first, 0);
}

TEST_F(Controls, MemoLinesPutReplacesALineWithoutItsBreakAndAppendsAtTheEmptyLastLine) {
    auto* memo = new TMemo(form);
    memo->SetName("Memo");
    memo->SetParent(form);
    TStrings* lines = memo->Lines();
    EXPECT_EQ(lines->Count(), 0);

    struct Step {
        int line;
        const char* text;
        const char* expected;
    };
    // The steps build on each other, so each expected text is also the starting point of the next
    // row. A line may be written if it exists or is the empty one after the final break; other
    // indexes are ignored without an error.
    const Step steps[] = {
        {0, "one\r\n", "one\r\n"},                    // the empty line 0 of an empty memo
        {1, "two\r\n", "one\r\ntwo\r\n"},             // the empty last line: appends
        {0, "ONE", "ONE\r\ntwo\r\n"},                  // replaces the text, keeps the break
        {5, "none", "ONE\r\ntwo\r\n"},                 // no line 5: nothing
        {-1, "none", "ONE\r\ntwo\r\n"},
        {1, "a\r\nb", "ONE\r\na\r\nb\r\n"},            // the new text may hold breaks
        {3, "end", "ONE\r\na\r\nb\r\nend"},
    };
    for (const Step& s : steps) {
        lines->Put(s.line, s.text);
        EXPECT_EQ(memo->Text(), s.expected) << "Put(" << s.line << ", " << s.text << ")";
    }
    EXPECT_EQ(lines->Count(), 4);
    EXPECT_EQ(lines->Get(2), "b");
    // A line past the end reads as empty here, where a plain string list throws.
    EXPECT_EQ(lines->Get(9), "");
    EXPECT_EQ(memo->SelStart(), static_cast<int32_t>(memo->Text().size())) << "caret after the last write";
    // The text was edited before any window existed, so the peer must take it over when it is
    // made.
    memo->Handle();
    EXPECT_EQ(set.FindPeer("Form", "Memo")->text, "ONE\r\na\r\nb\r\nend");

    // Add as a design's lines are read: each line with its break.
    memo->Clear();
    for (const char* l : {"M", "e", "m"}) lines->Add(l);
    EXPECT_EQ(memo->Text(), "M\r\ne\r\nm\r\n");
    EXPECT_EQ(lines->Count(), 3);
    lines->Delete(1);
    EXPECT_EQ(memo->Text(), "M\r\nm\r\n");
    lines->Insert(0, "x");
    EXPECT_EQ(memo->Text(), "x\r\nM\r\nm\r\n");
    memo->SetText("abc");
    // The old text has no final break, so one is put in front of the new line, and the result
    // again ends without one. Compare the loop above, where the text was empty or ended in a break
    // and each added line brought its own.
    lines->Add("d");
    EXPECT_EQ(memo->Text(), "abc\r\nd");
}

TEST_F(Controls, MenuCommandsReachTheirItemAndTheFormShowsTheMenu) {
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption("ファイル(&F)");
    auto* open = new TMenuItem(form);
    open->SetCaption("開く(&O)");
    menu->Items()->Add(file);
    file->Add(open);
    int clientBefore = form->ClientHeight();
    form->SetMenu(menu);
    // The menu bar is taken from the client area; the form's outer size stays the same.
    EXPECT_EQ(form->ClientHeight(), clientBefore - TCustomForm::kMenuBar);
    int clicks = 0;
    open->OnClick = [&](TObject* s) {
        EXPECT_EQ(s, open);
        ++clicks;
    };
    win::HWND wnd = form->Handle();
    // The form receives the command number and finds the item that carries it, even one level down
    // in a submenu. Of the three messages only this one counts: next the item is disabled, and
    // then the number belongs to none of its items.
    win::SendMessageA(wnd, win::WM_COMMAND, open->Command(), 0);
    open->SetEnabled(false);
    win::SendMessageA(wnd, win::WM_COMMAND, open->Command(), 0);
    win::SendMessageA(wnd, win::WM_COMMAND, 0xFFFF, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_NE(file->Command(), open->Command());

    // The item is changed after the window exists, so the form has to push its menu to the peer
    // again for the check mark to show.
    open->SetChecked(true);
    const ws::PeerState* f = PeerOf("Form");
    ASSERT_EQ(f->menu.size(), 1u);
    EXPECT_EQ(f->menu[0].caption, "ファイル(&F)");
    ASSERT_EQ(f->menu[0].items.size(), 1u);
    EXPECT_TRUE(f->menu[0].items[0].checked);
    EXPECT_FALSE(f->menu[0].items[0].enabled);
    EXPECT_EQ(f->menu[0].items[0].command, open->Command());

    // The form does not own this reference alone: the menu can go first, and the form must then
    // drop its pointer and clear the peer's copy.
    delete menu;
    EXPECT_EQ(form->Menu(), nullptr);
    EXPECT_TRUE(PeerOf("Form")->menu.empty());
}

TEST_F(Controls, StatusBarStaysDockedAlongTheBottom) {
    auto* bar = new TStatusBar(form);
    bar->SetName("Status");
    bar->SetParent(form);
    bar->SetHeight(29);
    EXPECT_EQ(bar->Top(), form->ClientHeight() - 29);
    EXPECT_EQ(bar->Width(), form->ClientWidth());
    form->SetBounds(0, 0, 533, 451);
    EXPECT_EQ(bar->Left(), 0);
    // The client height is the outer height less a frame at top and bottom and the caption. This
    // form has no menu, so no menu bar is taken off.
    EXPECT_EQ(bar->Top(), 451 - 2 * TCustomForm::kFrame - TCustomForm::kCaption - 29);
    EXPECT_EQ(bar->Width(), 533 - 2 * TCustomForm::kFrame);
    bar->SetSimpleText("C:\\X");
    bar->Handle();
    EXPECT_EQ(set.FindPeer("Form", "Status")->text, "C:\\X");
    EXPECT_EQ(set.FindPeer("Form", "Status")->font.name, "") << "the platform's own font";
}

TEST_F(Controls, ClosingTheMainFormEndsTheApplicationAnyOtherFormHides) {
    // Owned by the application rather than the fixture's form, so the test has to delete it before
    // the teardown counts windows.
    auto* second = new TForm(Application);
    second->SetName("Second");
    Application->Initialize();
    // Application->MainForm is the first form made by CreateForm; here none, so both hide.
    second->Show();
    win::SendMessageA(second->Handle(), win::WM_CLOSE, 0, 0);
    EXPECT_FALSE(second->Visible());
    EXPECT_FALSE(Application->Terminated());

    TCloseAction chosen = caHide;
    // The handler reads the variable when it runs, so assigning it later changes the answer
    // without a new handler.
    second->OnClose = [&](TObject*, TCloseAction& action) { action = chosen; };
    second->Show();
    chosen = caNone;
    second->Close();
    EXPECT_TRUE(second->Visible()) << "caNone keeps the form";
    delete second;
}

TEST_F(Controls, DialogsAskTheWidgetSetAndReadBackTheAnswer) {
    auto* open = new TOpenDialog(form);
    // Descriptions and patterns alternate between the bars, so four parts make two filters.
    open->SetFilter("全てのファイル (*.*)|*.*|EXEファイル (*.exe)|*.exe");
    open->SetTitle("title");
    open->SetOptions({ofReadOnly, ofNoChangeDir, ofAllowMultiSelect});
    ws::FileDialogResult answer;
    answer.accepted = true;
    answer.files = {"/a/1.exe", "/a/2.dll"};
    answer.filterIndex = 2;
    // The request goes out with the box ticked, from ofReadOnly, and the answer comes back
    // unticked. After Execute the option must therefore be gone from the dialog.
    answer.readOnlyChecked = false;
    set.QueueFileDialogAnswer(answer);
    ASSERT_TRUE(open->Execute());
    const ws::FileDialogRequest& r = set.FileDialogRequests().back();
    EXPECT_EQ(r.kind, ws::FileDialogKind::Open);
    EXPECT_EQ(r.title, "title");
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[1].description, "EXEファイル (*.exe)");
    EXPECT_EQ(r.filters[1].pattern, "*.exe");
    EXPECT_TRUE(r.allowMultiSelect);
    EXPECT_TRUE(r.showReadOnly);
    EXPECT_TRUE(r.readOnlyChecked);
    // Resizing has to be asked for with ofEnableSizing, which is absent here.
    EXPECT_FALSE(r.sizable);
    EXPECT_EQ(open->Files()->Text(), "/a/1.exe\r\n/a/2.dll\r\n");
    // With several files chosen, FileName is the first of them.
    EXPECT_EQ(open->FileName(), "/a/1.exe");
    EXPECT_EQ(open->FilterIndex(), 2);
    EXPECT_FALSE(open->Options().Contains(ofReadOnly));

    auto* save = new TSaveDialog(form);
    save->SetOptions({ofOverwritePrompt, ofHideReadOnly});
    save->SetDefaultExt("ico");
    save->SetFilterIndex(1);
    EXPECT_FALSE(save->Execute()) << "an empty queue cancels";
    const ws::FileDialogRequest& s = set.FileDialogRequests().back();
    EXPECT_EQ(s.kind, ws::FileDialogKind::Save);
    EXPECT_TRUE(s.overwritePrompt);
    EXPECT_FALSE(s.showReadOnly);
    EXPECT_EQ(s.defaultExt, "ico");
    EXPECT_FALSE(s.sizable);
    // Setting the options replaces the whole set, so the overwrite prompt from before is dropped
    // as well.
    save->SetOptions({ofHideReadOnly, ofEnableSizing});
    save->Execute();
    EXPECT_TRUE(set.FileDialogRequests().back().sizable);
}
