// The peers of the Qt widget set, and what every control family shares.
//
// A peer is one control (or form) on screen: its last applied state and its Qt widgets. A family
// makes and updates the widgets of one kind of control; the families are grouped in files named
// after the component library's units (qt_forms.cpp beside platform/vcl/forms.cpp, and so on),
// and each file adds its families to the widget set's table by the kinds they serve.
//
// Input becomes messages sent through platform/win: mouse presses to the nearest enabled form,
// panel or group box under the pointer (disabled ones pass them on to their parent, as on the
// original platform), WM_COMMAND for menu items and WM_CLOSE for the close box to the form's
// window, and the CN_* notifications to a control's own window.
#pragma once
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/widgetset/widgetset.h"

namespace qtws {

class PeerFamily;
class PeerTable;

// One item of a form's main menu: its action, and its sub-menu with the sub-items' nodes.
struct MenuNode {
    QPointer<QAction> action;
    QPointer<QMenu> menu;  // for an item with sub-items
    std::vector<MenuNode> children;
};

struct Peer {
    ws::PeerId id = 0;
    ws::PeerState state;           // as last applied
    PeerFamily* family = nullptr;  // the family of state.kind
    QPointer<QWidget> widget;      // the control; for a form, its top-level window
    QPointer<QWidget> container;   // where child controls go: a form's client area, a panel, a group box
    QPointer<QMenuBar> menuBar;    // a form's main menu
    QPointer<QLabel> statusText;   // a status bar's text
    std::vector<MenuNode> menu;    // a form's main menu, in the shape of state.menu
};

// A widget that offers each press to onPress first; a press onPress does not take goes on as
// the widget would handle it. The second press of a double click is a press too, and then,
// where onPress took it, offered to onDoubleClick. While a press that it took is held, the
// moves go to onMove, where it is set.
template <typename Base>
class ForwardsPresses : public Base {
public:
    using Base::Base;
    std::function<bool(QMouseEvent*)> onPress;
    std::function<void(QMouseEvent*)> onDoubleClick;
    std::function<bool(QMouseEvent*)> onMove;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressTaken_ = onPress && onPress(event);
        if (pressTaken_) {
            event->accept();
        } else {
            Base::mousePressEvent(event);
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        mousePressEvent(event);
        if (event->isAccepted() && onDoubleClick) onDoubleClick(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (pressTaken_ && onMove && onMove(event)) {
            event->accept();
        } else {
            Base::mouseMoveEvent(event);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        pressTaken_ = false;
        Base::mouseReleaseEvent(event);
    }

private:
    bool pressTaken_ = false;
};

// Qt's buttons swallow presses while disabled; on this platform a disabled control passes them
// on to its parent, as the board's images do.
template <typename Button>
class PassOnWhenDisabled : public Button {
public:
    using Button::Button;

protected:
    bool event(QEvent* event) override {
        if (!this->isEnabled()) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                return QWidget::event(event);
            default:
                break;
            }
        }
        return Button::event(event);
    }
};

// A press handler for a container (ForwardsPresses): sends the press to the peer's window as
// WM_xBUTTONDOWN in the container's coordinates, and takes it; leaves it when the peer has no
// window or the button has no message.
std::function<bool(QMouseEvent*)> PressesTo(const PeerTable& peers, ws::PeerId id);
// A double-click handler for a container that PressesTo serves: the second press of a double
// click with the left button, sent to the peer's window as WM_LBUTTONDBLCLK.
std::function<void(QMouseEvent*)> DoubleClicksTo(const PeerTable& peers, ws::PeerId id);
// The same for the moves with the left button held (WM_MOUSEMOVE), so that the component library
// sees a press become a drag.
std::function<bool(QMouseEvent*)> MovesTo(const PeerTable& peers, ws::PeerId id);

// A peer's state before and after an update. On the first apply (a new widget, or one that has
// moved to another parent) everything counts as changed.
struct Change {
    const ws::PeerState& old;
    const ws::PeerState& next;
    bool initial;

    template <typename T>
    bool operator()(T ws::PeerState::*member) const {
        return initial || old.*member != next.*member;
    }
    bool Bounds() const;
    bool Font() const;     // name, height, weight
    bool Colours() const;  // the control's colour, its font's colour, transparency
};

// The peers by id.
class PeerTable {
public:
    Peer* Find(ws::PeerId id) const;
    Peer& Add(ws::PeerId id, const ws::PeerState& state);
    std::unique_ptr<Peer> Take(ws::PeerId id);
    void Clear() { peers_.clear(); }
    size_t Count() const { return peers_.size(); }
    // The widget that a peer's child controls go into; nullptr for none.
    QWidget* ContainerOf(ws::PeerId id) const;
    // Every peer whose parent is `parent`.
    void ForEachChild(ws::PeerId parent, const std::function<void(Peer&)>& visit) const;
    void ForEach(const std::function<void(Peer&)>& visit) const;
    // Sends a message to the peer's window; nothing when the peer has gone or has no window.
    void Send(ws::PeerId id, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) const;

private:
    std::unordered_map<ws::PeerId, std::unique_ptr<Peer>> peers_;
};

// Makes and updates the widgets of one kind (or a few alike kinds) of peer.
class PeerFamily {
public:
    explicit PeerFamily(PeerTable& peers) : peers_(peers) {}
    virtual ~PeerFamily() = default;

    // Makes the peer's widget inside `parent` (nullptr for a form) and, for a container, sets
    // peer.container. The widget set names the widget and relays its drags afterwards.
    virtual QWidget* Create(Peer& peer, QWidget* parent) = 0;
    // Brings the widgets in line with change.next; the widget set records it as the peer's state.
    virtual void Apply(Peer& peer, const Change& change) = 0;
    // The client area of the peer's form changed its size.
    virtual void ParentResized(Peer& /*peer*/) {}

protected:
    PeerTable& peers_;
};

// A control inside a form. Its Apply does what every control shares (parent, name, bounds,
// enabled and who takes the presses, font, hint, visibility) and asks the family for the rest.
class ControlFamily : public PeerFamily {
public:
    using PeerFamily::PeerFamily;
    void Apply(Peer& peer, const Change& change) final;

protected:
    // What is the family's own: text, colours, ranges, items.
    virtual void ApplyOwn(Peer& peer, const Change& change) = 0;
    // A control with a window of its own keeps the presses on it while it is enabled; a disabled
    // one passes them on to its parent. Controls without a window (labels, images) and the
    // containers (which send presses on themselves) leave presses to Qt's own propagation.
    virtual bool OwnsPresses() const { return true; }
    // Sets the widget's bounds when they changed.
    virtual void Place(Peer& peer, const Change& change);
    // Whether the control shows the design's font (a status bar keeps the platform's).
    virtual bool TakesDesignFont() const { return true; }
    // Whether the control can have the keyboard focus. One that can takes it from Tab when it is
    // a tab stop, and from a click either way (unless TakesClickFocus says no); the others
    // (labels, images, containers, the status bar) never have it.
    virtual bool TakesFocus() const { return true; }
    // Whether a click gives the control the focus. The up-down control and the board take the
    // focus from Tab only, so that the mouse leaves the focus where it was, as on the platform.
    virtual bool TakesClickFocus() const { return true; }
    // Whether Qt is to treat the control as enabled: a board takes keys while it passes presses
    // on as a disabled control does.
    virtual bool QtEnabled(const ws::PeerState& state) const { return state.enabled; }
};

// A control that other controls go into (a panel, a group box), drawn by a ForwardsPresses
// widget: presses on it go to its own window (see PressesTo), not on to its parent.
template <typename Widget>
class ContainerFamily : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* widget = new Widget();
        widget->setParent(parent);
        widget->onPress = PressesTo(peers_, peer.id);
        widget->onDoubleClick = DoubleClicksTo(peers_, peer.id);
        peer.container = widget;
        return widget;
    }

protected:
    bool OwnsPresses() const override { return false; }
    bool TakesFocus() const override { return false; }
};

// The families by the kinds of peer they make.
class Families {
public:
    void Add(std::initializer_list<ws::PeerKind> kinds, std::unique_ptr<PeerFamily> family);
    PeerFamily& For(ws::PeerKind kind) const;

private:
    std::vector<std::unique_ptr<PeerFamily>> owned_;
    std::unordered_map<ws::PeerKind, PeerFamily*> byKind_;
};

// Each unit adds its families (qt_forms.cpp, qt_stdctrls.cpp, qt_extctrls.cpp, qt_comctrls.cpp).
void AddFormFamilies(Families& families, PeerTable& peers);
void AddStdCtrlsFamilies(Families& families, PeerTable& peers);
void AddExtCtrlsFamilies(Families& families, PeerTable& peers);
void AddComCtrlsFamilies(Families& families, PeerTable& peers);
void AddTilesFamilies(Families& families, PeerTable& peers);  // qt_tiles.cpp

// Puts the windowed children of `parent` into Qt's focus chain in their tab order.
void ChainTabOrder(const PeerTable& peers, ws::PeerId parent);

// Draws the style's dotted focus frame on `widget` (a widget or an editor's viewport).
void DrawFocusFrame(QWidget* widget, const QRect& rect);

// Gives a control the state's colour in the `background` role (none for a control that draws
// its own) and its font colour in the `text` role, the latter for the enabled states only, so
// that a disabled control keeps the style's greyed look.
void SetColours(QWidget* w, std::optional<QPalette::ColorRole> background, QPalette::ColorRole text,
                const ws::PeerState& state);

}  // namespace qtws
