// Controls: TControl (bounds, visibility, enabled, colour, font, text, hint, mouse events),
// TGraphicControl (no window of its own) and TWinControl (a window made on demand, whose
// window procedure is the control's MainWndProc; child controls).
//
// Every control that is on screen has a peer in the widget set. Peers exist while the
// control's form has its window: making a windowed control's window makes the windows of its
// windowed children and the peers of all of them; destroying the window destroys them. Every
// visible change pushes the control's whole state to its peer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/objinst.h"
#include "platform/widgetset/widgetset.h"
#include "platform/win/types.h"

namespace vcl {

class TWinControl;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using enum TMouseButton;
enum class TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using enum TShiftStateFlag;
using TShiftState = TSet<TShiftStateFlag>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
// A key pressed while the control has the focus: Key is its virtual-key code (win::VK_*).
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
// Our own additions. A press of the left button that became a drag: X, Y is the point of the
// press, in the control's client coordinates.
using TDragDetectEvent = std::function<void(TObject* Sender, int32_t X, int32_t Y)>;
// A context menu asked for at MousePos (client coordinates); a handler that shows one itself
// sets Handled, otherwise the control's PopupMenu shows there.
using TContextPopupEvent = std::function<void(TObject* Sender, win::POINT MousePos, bool& Handled)>;

enum class TAlign { alNone, alTop, alBottom, alClient };
using enum TAlign;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* AParent);

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetLeft(int32_t Value) { SetBounds(Value, top_, width_, height_); }
    void SetTop(int32_t Value) { SetBounds(left_, Value, width_, height_); }
    void SetWidth(int32_t Value) { SetBounds(left_, top_, Value, height_); }
    void SetHeight(int32_t Value) { SetBounds(left_, top_, width_, Value); }
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    // The size of the area that children are placed in.
    virtual int32_t ClientWidth() const { return width_; }
    virtual int32_t ClientHeight() const { return height_; }
    TAlign Align() const { return align_; }
    void SetAlign(TAlign Value);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);

    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool Value);
    TFont* Font() const { return font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool Value);

    // Caption and Text are one value, as on the original platform.
    const std::string& Caption() const { return text_; }
    void SetCaption(const std::string& Value) { SetText(Value); }
    const std::string& Text() const { return text_; }
    void SetText(const std::string& Value);

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& Value);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool Value);

    // The name a screen reader gives the control (our own addition: the original platform's
    // readers took a control's caption or the label beside it). Empty: the widget set's choice.
    const std::string& AccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const std::string& Value);

    TMouseEvent OnMouseDown;
    // Our own addition: the second press of a double click with the left button, at its point
    // (WM_LBUTTONDBLCLK, which comes after that press's own WM_LBUTTONDOWN and OnMouseDown).
    TMouseEvent OnDoubleClick;
    TNotifyEvent OnClick;
    virtual void Click();

    // Our own addition: runs when the left button, pressed on the control (after OnMouseDown),
    // is held while the pointer moves the widget set's drag distance or more away from the
    // press (WM_MOUSEMOVE); once a press. Releasing the button (WM_LBUTTONUP) or a move without
    // it ends the wait.
    TDragDetectEvent OnDragDetect;
    // Our own addition: CN_CONTEXTMENU runs OnContextPopup, then shows PopupMenu at the point
    // unless the handler said it was handled.
    TContextPopupEvent OnContextPopup;
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* Value) { popupMenu_ = Value; }

    // Hands a message straight to WndProc and returns its result.
    win::LRESULT Perform(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);
    virtual void WndProc(TMessage& Message);

    // The control's peer in the widget set; 0 while it has none.
    ws::PeerId Peer() const { return peer_; }
    // The whole visible state, as it is pushed to the peer.
    ws::PeerState PeerStateNow() const;

protected:
    virtual void FillPeerState(ws::PeerState& State) const;
    // Pushes the state to the peer, when there is one.
    void Changed();
    void CreatePeer();
    void DestroyPeer();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    // Follows a press of the left button until it becomes a drag (OnDragDetect) or ends.
    void TrackDrag(const TMessage& Message);
    void DoContextPopup(win::POINT MousePos);
    // Takes the parent's colour, font and hint setting where this control follows its parent.
    virtual void ParentChanged();
    // Lets the child controls take what they follow of this control, after it changed.
    virtual void NotifyChildren() {}
    virtual void BoundsChanged() {}
    virtual void TextChanged() {}
    void SetDefaultColor(TColor Value, bool FollowsParent) {
        color_ = Value;
        parentColor_ = FollowsParent;
    }
    std::string text_;

private:
    friend class TWinControl;
    void FontChanged();

    TWinControl* parent_ = nullptr;
    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = true;
    TFont* font_ = nullptr;
    bool parentFont_ = true;
    bool takingParentFont_ = false;
    std::string hint_;
    std::string accessibleName_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    ws::PeerId peer_ = 0;
    TPopupMenu* popupMenu_ = nullptr;
    bool dragPending_ = false;
    win::POINT dragFrom_{0, 0};
};

// A control without a window of its own (labels, images). Mouse presses reach it through its
// parent's window.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The window handle, made on demand (with the windows of the parents it needs).
    win::HWND Handle();
    // Whether the control has its window now; never makes one.
    bool HandleAllocated() const { return handle_ != 0; }
    void HandleNeeded();
    // Destroys the window, the windows of the windowed children and all their peers.
    void DestroyHandle();
    // Destroys the window and makes a new one (with the control's own window procedure), when
    // it has one.
    void RecreateWnd();

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int Index) const;
    // The enabled (unless AllowDisabled), visible child without a window of its own under the
    // point, topmost first.
    TControl* ControlAtPos(int32_t X, int32_t Y, bool AllowDisabled) const;

    // Whether Tab visits the control. A plain windowed control is not a tab stop; the controls
    // that take typed input (memos, buttons, scroll bars, list boxes) are, as on the platform.
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool Value);
    // The control's place in its parent's tab order, 0 first: windowed children are in the
    // order they were inserted until one is given another place (the others move up or down).
    int TabOrder() const;
    void SetTabOrder(int Value);

    // Keys reach a windowed control as WM_KEYDOWN (from the widget set, where the control takes
    // keys of its own) and run OnKeyDown.
    TKeyEvent OnKeyDown;

    // The control's own window procedure: runs WndProc, and hands an exception that escapes
    // it to Application->HandleException so that it never unwinds into the window system.
    void MainWndProc(TMessage& Message);
    void WndProc(TMessage& Message) override;
    // The window procedure value of MainWndProc (the window's procedure when it is made).
    win::WNDPROC DefWndProc() const { return objectInstance_; }

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

protected:
    // A control that may have a window without a parent (a form).
    virtual bool IsTopLevel() const { return false; }
    void FillPeerState(ws::PeerState& State) const override;
    void NotifyChildren() override;
    void AlignControls();
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);

private:
    friend class TControl;
    void CreateHandle();
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);

    win::HWND handle_ = 0;
    win::WNDPROC objectInstance_ = 0;
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;  // the windowed children in tab order
    bool tabStop_ = false;
    bool aligning_ = false;
};

}  // namespace vcl
