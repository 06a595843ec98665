#include "platform/vcl/controls.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/rtl.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace vcl {

namespace {
// Shared by all controls and raised before use, so the first peer is 1 and 0 stays free to mean no
// peer.
ws::PeerId nextPeer = 0;

TShiftState KeysToShiftState(win::WPARAM keys) {
    TShiftState shift;
    if (keys & win::MK_SHIFT) shift.Include(ssShift);
    if (keys & win::MK_CONTROL) shift.Include(ssCtrl);
    if (keys & win::MK_LBUTTON) shift.Include(ssLeft);
    if (keys & win::MK_RBUTTON) shift.Include(ssRight);
    if (keys & win::MK_MBUTTON) shift.Include(ssMiddle);
    return shift;
}

bool IsMouseDown(win::UINT msg) {
    return msg == win::WM_LBUTTONDOWN || msg == win::WM_RBUTTONDOWN || msg == win::WM_MBUTTONDOWN;
}
}  // namespace

// --- TControl ---------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(new TFont) {
    // The font belongs to the control, but callers change it directly through Font(), so this
    // callback is how such a change reaches the peer and the children.
    font_->OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
    IncludeState(csDestroying);
    // For a windowed control ~TWinControl has already run and closed the window. The object now
    // counts as a plain TControl, so RemoveControl's cast finds no window to destroy and only the
    // lists and a remaining peer are dealt with.
    if (parent_ != nullptr) parent_->RemoveControl(this);
    delete font_;
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == parent_) return;
    if (AParent == this) throw rtl::Exception("コントロールを自身の親にすることはできません");
    // Leaving the old parent destroys the window and peer. InsertControl makes new ones at once if
    // the new parent has its window, otherwise they wait until it gets one.
    if (parent_ != nullptr) parent_->RemoveControl(this);
    if (AParent != nullptr) AParent->InsertControl(this);
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    // The parent may put an aligned control straight back: an alTop control in a 200 wide parent
    // that is set to width 50 gets a nested SetBounds with width 200. The push below then sends
    // the final bounds. When the call comes from AlignControls itself, its aligning_ flag makes
    // this a no-op.
    if (parent_ != nullptr && align_ != alNone) parent_->AlignControls();
    BoundsChanged();
    Changed();
}

void TControl::SetAlign(TAlign Value) {
    if (Value == align_) return;
    align_ = Value;
    if (parent_ != nullptr) parent_->AlignControls();
}

void TControl::SetVisible(bool Value) {
    if (Value == visible_) return;
    visible_ = Value;
    // AlignControls skips hidden controls, so showing or hiding an aligned one moves its siblings.
    if (parent_ != nullptr && align_ != alNone) parent_->AlignControls();
    Changed();
}

void TControl::SetEnabled(bool Value) {
    if (Value == enabled_) return;
    enabled_ = Value;
    Changed();
}

void TControl::SetColor(TColor Value) {
    if (Value == color_) return;
    color_ = Value;
    parentColor_ = false;
    Changed();
    NotifyChildren();
}

void TControl::SetParentColor(bool Value) {
    if (Value == parentColor_) return;
    parentColor_ = Value;
    // Following again takes the parent's colour at once. Switching it off keeps the colour the
    // control has now.
    if (Value) ParentChanged();
}

void TControl::SetParentFont(bool Value) {
    if (Value == parentFont_) return;
    parentFont_ = Value;
    if (Value) ParentChanged();
}

void TControl::FontChanged() {
    // Without this test, taking the parent's font would clear parentFont_ and the control would
    // stop following after the first time.
    if (takingParentFont_) return;  // ParentChanged pushes once for all that it takes
    parentFont_ = false;
    Changed();
    NotifyChildren();
}

void TControl::SetText(const std::string& Value) {
    if (Value == text_) return;
    text_ = Value;
    // Runs before the push, so whatever an override adjusts for the new text goes out in the same
    // state.
    TextChanged();
    Changed();
}

void TControl::SetHint(const std::string& Value) {
    if (Value == hint_) return;
    hint_ = Value;
    Changed();
}

void TControl::SetShowHint(bool Value) {
    // Cleared before the comparison, so setting even the present value stops the control following
    // its parent.
    parentShowHint_ = false;
    if (Value == showHint_) return;
    showHint_ = Value;
    Changed();
    NotifyChildren();
}

void TControl::SetParentShowHint(bool Value) {
    if (Value == parentShowHint_) return;
    parentShowHint_ = Value;
    if (Value) ParentChanged();
}

// Takes each setting on its own flag, then pushes once. A control that follows the colour but not
// the font ignores a new parent font, and its children are not visited for it.
void TControl::ParentChanged() {
    if (parent_ == nullptr) return;
    bool changed = false;
    if (parentColor_ && color_ != parent_->Color()) {
        color_ = parent_->Color();
        changed = true;
    }
    if (parentShowHint_ && showHint_ != parent_->ShowHint()) {
        showHint_ = parent_->ShowHint();
        changed = true;
    }
    if (parentFont_ && !font_->Equals(*parent_->Font())) {
        takingParentFont_ = true;
        font_->Assign(parent_->Font());
        takingParentFont_ = false;
        changed = true;
    }
    // Nothing taken means nothing changes below this control either.
    if (!changed) return;
    Changed();
    NotifyChildren();
}

void TControl::SetAccessibleName(const std::string& Value) {
    if (Value == accessibleName_) return;
    accessibleName_ = Value;
    Changed();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

win::LRESULT TControl::Perform(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
    TMessage message{Msg, WParam, LParam, 0};
    WndProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& Message) {
    if (ComponentState().Contains(csDesigning)) return;
    if (Message.Msg == win::WM_LBUTTONDBLCLK) {
        if (OnDoubleClick) {
            TShiftState shift = KeysToShiftState(Message.WParam);
            shift.Include(ssDouble);
            OnDoubleClick(this, mbLeft, shift, win::LoWordSigned(Message.LParam), win::HiWordSigned(Message.LParam));
        }
        return;
    }
    if (IsMouseDown(Message.Msg)) {
        TMouseButton button = Message.Msg == win::WM_LBUTTONDOWN   ? mbLeft
                              : Message.Msg == win::WM_RBUTTONDOWN ? mbRight
                                                                   : mbMiddle;
        dragPending_ = false;
        MouseDown(button, KeysToShiftState(Message.WParam), win::LoWordSigned(Message.LParam),
                  win::HiWordSigned(Message.LParam));
    }
    TrackDrag(Message);
    if (Message.Msg == win::CN_CONTEXTMENU) {
        DoContextPopup(win::POINT{win::LoWordSigned(Message.LParam), win::HiWordSigned(Message.LParam)});
    }
}

void TControl::TrackDrag(const TMessage& Message) {
    const win::POINT at{win::LoWordSigned(Message.LParam), win::HiWordSigned(Message.LParam)};
    switch (Message.Msg) {
    case win::WM_LBUTTONDOWN:
        // Pressed after OnMouseDown has run: the press does what it does first.
        dragPending_ = static_cast<bool>(OnDragDetect);
        dragFrom_ = at;
        break;
    case win::WM_MOUSEMOVE: {
        if (!dragPending_) break;
        if ((Message.WParam & win::MK_LBUTTON) == 0) {
            dragPending_ = false;
            break;
        }
        const int64_t moved = std::abs(static_cast<int64_t>(at.x) - dragFrom_.x) +
                              std::abs(static_cast<int64_t>(at.y) - dragFrom_.y);
        if (moved < ws::CurrentWidgetSet().DragDistance()) break;
        dragPending_ = false;
        if (OnDragDetect) OnDragDetect(this, dragFrom_.x, dragFrom_.y);
        break;
    }
    case win::WM_LBUTTONUP: dragPending_ = false; break;
    default: break;
    }
}

void TControl::DoContextPopup(win::POINT MousePos) {
    bool handled = false;
    if (OnContextPopup) OnContextPopup(this, MousePos, handled);
    if (!handled && popupMenu_ != nullptr) popupMenu_->Popup(this, MousePos.x, MousePos.y);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

ws::PeerState TControl::PeerStateNow() const {
    ws::PeerState state;
    FillPeerState(state);
    return state;
}

// An override calls the inherited version first and then fills in its own fields, as TWinControl
// does with window, which is 0 here for a control without one.
void TControl::FillPeerState(ws::PeerState& State) const {
    State.parent = parent_ != nullptr ? parent_->Peer() : 0;
    State.window = 0;
    State.name = Name();
    State.left = left_;
    State.top = top_;
    State.width = width_;
    State.height = height_;
    State.visible = visible_;
    State.enabled = enabled_;
    State.color = ColorToRGB(color_);
    State.font.name = font_->Name();
    State.font.height = font_->Height();
    State.font.bold = font_->Style().Contains(fsBold);
    State.font.color = ColorToRGB(font_->Color());
    State.text = text_;
    State.hint = hint_;
    State.accessibleName = accessibleName_;
    State.showHint = showHint_;
}

void TControl::Changed() {
    if (peer_ != 0) ws::CurrentWidgetSet().UpdatePeer(peer_, PeerStateNow());
}

void TControl::CreatePeer() {
    if (peer_ != 0) return;
    peer_ = ++nextPeer;
    ws::CurrentWidgetSet().CreatePeer(peer_, PeerStateNow());
}

void TControl::DestroyPeer() {
    if (peer_ == 0) return;
    ws::PeerId id = peer_;
    // Cleared before the call, so a change made while the peer is being destroyed is not pushed to
    // it.
    peer_ = 0;
    ws::CurrentWidgetSet().DestroyPeer(id);
}

// --- TWinControl ------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
    objectInstance_ = MakeObjectInstance([this](TMessage& message) { MainWndProc(message); });
}

TWinControl::~TWinControl() {
    IncludeState(csDestroying);
    DestroyHandle();
    // Children still inside are deleted here whoever their Owner is. Each is removed first, so its
    // parent_ is null and its destructor does not call back into this list.
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        RemoveControl(child);
        delete child;
    }
    // Freed last, because the window was made with this procedure and must be gone first.
    FreeObjectInstance(objectInstance_);
}

win::HWND TWinControl::Handle() {
    HandleNeeded();
    return handle_;
}

void TWinControl::HandleNeeded() {
    if (handle_ != 0) return;
    if (Parent() != nullptr) {
        Parent()->HandleNeeded();  // making the parent's window makes this one too
        if (handle_ != 0) return;
    } else if (!IsTopLevel()) {
        throw rtl::Exception("コントロール '" + Name() + "' には親ウィンドウがありません");
    }
    // Reached by a top-level control, and by a child whose parent already had its window, as after
    // the DestroyHandle in RecreateWnd.
    CreateHandle();
}

// The order matters. The peer's state contains handle_, so the window comes first; the children's
// states contain this control's peer id, so its peer comes before theirs.
void TWinControl::CreateHandle() {
    handle_ = win::CreateWindowHandle(objectInstance_);
    CreatePeer();
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (auto child = dynamic_cast<TWinControl*>(controls_[i])) {
            if (child->handle_ == 0) child->CreateHandle();
        } else {
            controls_[i]->CreatePeer();
        }
    }
}

// Undoes CreateHandle in reverse: children from last to first, then the own peer, then the window.
void TWinControl::DestroyHandle() {
    if (handle_ == 0) return;
    for (size_t i = controls_.size(); i-- > 0;) {
        if (auto child = dynamic_cast<TWinControl*>(controls_[i]))
            child->DestroyHandle();
        else
            controls_[i]->DestroyPeer();
    }
    DestroyPeer();
    win::DestroyWindow(handle_);
    handle_ = 0;
}

void TWinControl::RecreateWnd() {
    if (handle_ == 0) return;
    DestroyHandle();
    HandleNeeded();
}

TControl* TWinControl::Controls(int Index) const {
    if (Index < 0 || Index >= ControlCount()) ListIndexError(Index);
    return controls_[static_cast<size_t>(Index)];
}

TControl* TWinControl::ControlAtPos(int32_t X, int32_t Y, bool AllowDisabled) const {
    // Searched from the back because later children lie on top. Windowed children are skipped, as
    // they receive their own mouse messages. The right and bottom edges are outside: Left 10 with
    // Width 5 covers X 10 to 14.
    for (size_t i = controls_.size(); i-- > 0;) {
        TControl* c = controls_[i];
        if (dynamic_cast<TWinControl*>(c) != nullptr) continue;
        if (!c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
        if (X >= c->Left() && X < c->Left() + c->Width() && Y >= c->Top() && Y < c->Top() + c->Height())
            return c;
    }
    return nullptr;
}

void TWinControl::SetTabStop(bool Value) {
    if (Value == tabStop_) return;
    tabStop_ = Value;
    Changed();
}

int TWinControl::TabOrder() const {
    TWinControl* parent = Parent();
    if (parent == nullptr) return -1;
    auto it = std::find(parent->tabList_.begin(), parent->tabList_.end(), this);
    return it == parent->tabList_.end() ? -1 : static_cast<int>(it - parent->tabList_.begin());
}

void TWinControl::SetTabOrder(int Value) {
    TWinControl* parent = Parent();
    const int now = TabOrder();
    if (parent == nullptr || now < 0) return;
    std::vector<TWinControl*>& list = parent->tabList_;
    const int last = static_cast<int>(list.size()) - 1;
    // A negative or too large value means the last place. With A, B, C, D, giving B place 3 leaves
    // A, C, D after the erase and then A, C, D, B. The place never exceeds the shortened list's
    // size, so the insert stays in range.
    const int place = Value < 0 || Value > last ? last : Value;
    if (place == now) return;
    list.erase(list.begin() + now);
    list.insert(list.begin() + place, this);
    // The move can shift the siblings' places too, and each peer state carries its own tab order.
    for (TWinControl* sibling : list) sibling->Changed();
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

// Perform calls WndProc directly, so an exception in a windowless child's handler travels up to
// the MainWndProc of the parent that passed the press on.
void TWinControl::MainWndProc(TMessage& Message) {
    try {
        WndProc(Message);
    } catch (...) {
        Application->HandleException(this);
    }
}

void TWinControl::WndProc(TMessage& Message) {
    if (Message.Msg == win::WM_KEYDOWN && !ComponentState().Contains(csDesigning)) {
        uint16_t key = static_cast<uint16_t>(Message.WParam);
        KeyDown(key, KeysToShiftState(0));
        return;
    }
    if ((IsMouseDown(Message.Msg) || Message.Msg == win::WM_LBUTTONDBLCLK) && !ComponentState().Contains(csDesigning)) {
        int32_t x = win::LoWordSigned(Message.LParam);
        int32_t y = win::HiWordSigned(Message.LParam);
        if (TControl* child = ControlAtPos(x, y, false)) {
            Message.Result = child->Perform(Message.Msg, Message.WParam,
                                            win::MakeLParam(x - child->Left(), y - child->Top()));
            return;
        }
    }
    TControl::WndProc(Message);
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    // Compared before the inherited call overwrites the old size. A mere move leaves the
    // children's layout valid, since their positions are relative to this control.
    bool resized = AWidth != Width() || AHeight != Height();
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (resized) AlignControls();
}

void TWinControl::FillPeerState(ws::PeerState& State) const {
    TControl::FillPeerState(State);
    State.window = handle_;
    State.tabStop = tabStop_;
    // TabOrder gives -1 for a control without a parent; the peer gets 0 instead.
    State.tabOrder = std::max(0, TabOrder());
}

void TWinControl::NotifyChildren() {
    for (TControl* child : controls_) child->ParentChanged();
}

// Stacks alTop children downwards and alBottom children upwards in insertion order, then gives
// alClient what is left. In a height of 300, a top child of 30 and bottom children of 20 and 25
// land at 0, 280 and 255, and the client child gets top 30 and height 225. The flag stops the
// SetBounds calls from starting the layout again.
void TWinControl::AlignControls() {
    if (aligning_) return;
    aligning_ = true;
    int32_t top = 0, bottom = ClientHeight();
    for (TControl* c : controls_) {
        if (!c->Visible()) continue;
        if (c->Align() == alTop) {
            c->SetBounds(0, top, ClientWidth(), c->Height());
            top += c->Height();
        }
    }
    for (TControl* c : controls_) {
        if (!c->Visible()) continue;
        if (c->Align() == alBottom) {
            bottom -= c->Height();
            c->SetBounds(0, bottom, ClientWidth(), c->Height());
        }
    }
    for (TControl* c : controls_)
        if (c->Visible() && c->Align() == alClient) c->SetBounds(0, top, ClientWidth(), std::max(0, bottom - top));
    aligning_ = false;
}

void TWinControl::InsertControl(TControl* AControl) {
    controls_.push_back(AControl);
    if (auto windowed = dynamic_cast<TWinControl*>(AControl)) tabList_.push_back(windowed);
    AControl->parent_ = this;
    // Inherited settings and alignment are settled before the window or peer is made, so a newly
    // made peer starts with the right state.
    AControl->ParentChanged();
    if (AControl->Align() != alNone) AlignControls();
    if (handle_ != 0) {
        if (auto child = dynamic_cast<TWinControl*>(AControl))
            child->CreateHandle();
        else
            AControl->CreatePeer();
    }
}

void TWinControl::RemoveControl(TControl* AControl) {
    // Closes a windowed child's window and peer together, after which DestroyPeer below finds
    // nothing to do. The control itself is not deleted; that stays with the caller.
    if (auto child = dynamic_cast<TWinControl*>(AControl)) child->DestroyHandle();
    AControl->DestroyPeer();
    auto it = std::find(controls_.begin(), controls_.end(), AControl);
    if (it != controls_.end()) controls_.erase(it);
    auto tab = std::find(tabList_.begin(), tabList_.end(), AControl);
    if (tab != tabList_.end()) tabList_.erase(tab);
    AControl->parent_ = nullptr;
}

}  // namespace vcl
