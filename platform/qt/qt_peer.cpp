/*
 * Holds the peers by id, brings their Qt widgets in line with new state, and turns Qt mouse events
 * into window messages. ControlFamily::Apply is the centre: it compares old and next state through
 * Change, updates what the controls share, and calls the family's ApplyOwn in between. The press,
 * move and double-click handlers hold an id rather than a Peer pointer and look it up in PeerTable
 * at each event, so a peer that has gone simply gets no message.
 */
#include "platform/qt/qt_peer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <utility>

#include "platform/qt/qt_convert.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace qtws {

using ws::PeerState;

bool Change::Bounds() const {
    return initial || old.left != next.left || old.top != next.top || old.width != next.width ||
           old.height != next.height;
}

// The font's colour is left out here and counted in Colours, so recolouring text does not set the
// widget's font again.
bool Change::Font() const {
    return initial || old.font.name != next.font.name || old.font.height != next.font.height ||
           old.font.bold != next.font.bold;
}

bool Change::Colours() const {
    return initial || old.color != next.color || old.font.color != next.font.color ||
           old.transparent != next.transparent;
}

// ---------------------------------------------------------------------------------------------
// The table

Peer* PeerTable::Find(ws::PeerId id) const {
    auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : it->second.get();
}

// An id already in the table has its old Peer replaced and destroyed. The returned reference stays
// good while other peers are added, because the map holds pointers and a rehash does not move the
// Peer itself.
Peer& PeerTable::Add(ws::PeerId id, const PeerState& state) {
    auto peer = std::make_unique<Peer>();
    peer->id = id;
    peer->state = state;
    Peer& p = *peer;
    peers_[id] = std::move(peer);
    return p;
}

// Ownership passes to the caller, and from then on Find no longer sees the id; an unknown id gives
// nullptr.
std::unique_ptr<Peer> PeerTable::Take(ws::PeerId id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return nullptr;
    std::unique_ptr<Peer> peer = std::move(it->second);
    peers_.erase(it);
    return peer;
}

// Id 0 stands for no parent. The result is also nullptr when the container widget has been
// destroyed, since the QPointer clears itself.
QWidget* PeerTable::ContainerOf(ws::PeerId id) const {
    Peer* p = id ? Find(id) : nullptr;
    return p ? p->container.data() : nullptr;
}

// Visits in the hash map's order, which means nothing, so callers that need an order must sort.
// `visit` must not add or take peers, as that can invalidate the iteration.
void PeerTable::ForEachChild(ws::PeerId parent, const std::function<void(Peer&)>& visit) const {
    for (const auto& [id, peer] : peers_) {
        if (peer->state.parent == parent) visit(*peer);
    }
}

void PeerTable::ForEach(const std::function<void(Peer&)>& visit) const {
    for (const auto& [id, peer] : peers_) visit(*peer);
}

void PeerTable::Send(ws::PeerId id, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) const {
    Peer* p = Find(id);
    if (p && p->state.window) win::SendMessageA(p->state.window, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// What every control shares

void ControlFamily::Apply(Peer& peer, const Change& given) {
    QWidget* w = peer.widget;
    const PeerState& next = given.next;
    // A control whose parent's peer came later, or moved to another parent.
    QWidget* wantParent = peers_.ContainerOf(next.parent);
    // Without a container for the parent, the widget stays where it is.
    const bool moved = wantParent && w->parentWidget() != wantParent;
    if (moved) w->setParent(wantParent);
    // setParent hides a widget and puts it at its new parent's origin, so a move counts as
    // initial: bounds and visibility are then applied again even if the state's values are equal.
    const Change change{given.old, next, given.initial || moved};

    if (change(&PeerState::name)) w->setObjectName(QString::fromStdString(next.name));
    if (change(&PeerState::accessibleName)) w->setAccessibleName(QString::fromStdString(next.accessibleName));
    Place(peer, change);
    if (change(&PeerState::enabled) || change(&PeerState::imageList)) {
        w->setEnabled(QtEnabled(next));
        // This tests next.enabled, not QtEnabled: a control that Qt keeps enabled for its keys
        // still lets presses through to its parent when its state is disabled.
        w->setAttribute(Qt::WA_NoMousePropagation, OwnsPresses() && next.enabled);
    }
    // With click focus allowed, a tab stop gets StrongFocus and any other control ClickFocus;
    // without it, a tab stop gets TabFocus and any other control NoFocus.
    if (change(&PeerState::tabStop)) {
        Qt::FocusPolicy policy = Qt::NoFocus;
        if (TakesFocus()) {
            if (TakesClickFocus()) {
                policy = next.tabStop ? Qt::StrongFocus : Qt::ClickFocus;
            } else if (next.tabStop) {
                policy = Qt::TabFocus;
            }
        }
        w->setFocusPolicy(policy);
    }
    if (TakesDesignFont() && change.Font()) w->setFont(ToQFont(next.font));
    if (change(&PeerState::hint) || change(&PeerState::showHint)) {
        w->setToolTip(next.showHint && !next.hint.empty() ? QString::fromStdString(next.hint) : QString());
    }
    // Runs after bounds and font on purpose: a label measures its text in the font just set and
    // may enlarge the size Place gave it.
    ApplyOwn(peer, change);
    if (change(&PeerState::visible)) w->setVisible(next.visible);
    // Qt's focus chain follows the tab order of the component library.
    if (next.window != 0 && change(&PeerState::tabOrder)) {
        // ChainTabOrder reads each peer's recorded state, which the widget set updates only after
        // Apply, so the new tab order is stored here first.
        peer.state.tabOrder = next.tabOrder;
        ChainTabOrder(peers_, next.parent);
    }
}

void ChainTabOrder(const PeerTable& peers, ws::PeerId parent) {
    std::vector<std::pair<int32_t, QWidget*>> chain;
    peers.ForEachChild(parent, [&](Peer& child) {
        if (child.state.window != 0 && child.widget) chain.emplace_back(child.state.tabOrder, child.widget.data());
    });
    // Compares tab orders only, so children with equal ones come in no fixed order. Orders 2, 0, 1
    // become 0, 1, 2, linked as 0 to 1, then 1 to 2; fewer than two children link nothing.
    std::sort(chain.begin(), chain.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1].second, chain[i].second);
}

// Call it from the widget's paintEvent, since Qt lets a QPainter open on a widget only there.
void DrawFocusFrame(QWidget* widget, const QRect& rect) {
    QPainter painter(widget);
    QStyleOptionFocusRect frame;
    frame.initFrom(widget);
    frame.rect = rect;
    frame.backgroundColor = widget->palette().color(widget->backgroundRole());
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, widget);
}

void ControlFamily::Place(Peer& peer, const Change& change) {
    const PeerState& next = change.next;
    if (change.Bounds()) {
        // Negative sizes become 0: a width of -5 gives an empty widget at the same left and top.
        peer.widget->setGeometry(next.left, next.top, std::max(0, next.width), std::max(0, next.height));
    }
}

void Families::Add(std::initializer_list<ws::PeerKind> kinds, std::unique_ptr<PeerFamily> family) {
    // The raw pointers must be taken before the move below empties `family`. Several kinds may
    // share one family, and a kind added again goes to the later one.
    for (ws::PeerKind kind : kinds) byKind_[kind] = family.get();
    owned_.push_back(std::move(family));
}

// A kind that no family was added for throws std::out_of_range.
PeerFamily& Families::For(ws::PeerKind kind) const { return *byKind_.at(kind); }

void SetColours(QWidget* w, std::optional<QPalette::ColorRole> background, QPalette::ColorRole text,
                const PeerState& state) {
    QPalette pal = w->palette();
    // Without a colour group, setColor fills the active, inactive and disabled groups alike, so
    // the background holds in a disabled control too.
    if (background) pal.setColor(*background, ToQColor(state.color));
    const QColor textColour = ToQColor(state.font.color);
    pal.setColor(QPalette::Active, text, textColour);
    pal.setColor(QPalette::Inactive, text, textColour);
    w->setPalette(pal);
}

// The returned handler keeps a reference to `peers`, so the table must outlive the widget it is
// set on. Returning false leaves the move to the widget's own handling.
std::function<bool(QMouseEvent*)> MovesTo(const PeerTable& peers, ws::PeerId id) {
    return [&peers, id](QMouseEvent* event) {
        Peer* p = peers.Find(id);
        if (!p || p->state.window == 0 || !p->state.enabled || !(event->buttons() & Qt::LeftButton)) return false;
        win::WPARAM keys = win::MK_LBUTTON;
        if (event->buttons() & Qt::RightButton) keys |= win::MK_RBUTTON;
        if (event->buttons() & Qt::MiddleButton) keys |= win::MK_MBUTTON;
        if (event->modifiers() & Qt::ShiftModifier) keys |= win::MK_SHIFT;
        if (event->modifiers() & Qt::ControlModifier) keys |= win::MK_CONTROL;
        const QPoint pos = event->position().toPoint();
        win::SendMessageA(p->state.window, win::WM_MOUSEMOVE, keys, win::MakeLParam(pos.x(), pos.y()));
        return true;
    };
}

std::function<bool(QMouseEvent*)> PressesTo(const PeerTable& peers, ws::PeerId id) {
    return [&peers, id](QMouseEvent* event) {
        Peer* p = peers.Find(id);
        // A disabled container (the board, which Qt keeps enabled for its keys) passes presses on.
        if (!p || p->state.window == 0 || !p->state.enabled) return false;
        win::UINT msg = 0;
        switch (event->button()) {
        case Qt::LeftButton: msg = win::WM_LBUTTONDOWN; break;
        case Qt::RightButton: msg = win::WM_RBUTTONDOWN; break;
        case Qt::MiddleButton: msg = win::WM_MBUTTONDOWN; break;
        // Other buttons, such as back and forward, are not taken.
        default: return false;
        }
        win::WPARAM keys = 0;
        // The button that went down is always among the keys: a right press with the left held
        // sends WM_RBUTTONDOWN with MK_LBUTTON and MK_RBUTTON.
        const Qt::MouseButtons buttons = event->buttons() | event->button();
        if (buttons & Qt::LeftButton) keys |= win::MK_LBUTTON;
        if (buttons & Qt::RightButton) keys |= win::MK_RBUTTON;
        if (buttons & Qt::MiddleButton) keys |= win::MK_MBUTTON;
        if (event->modifiers() & Qt::ShiftModifier) keys |= win::MK_SHIFT;
        if (event->modifiers() & Qt::ControlModifier) keys |= win::MK_CONTROL;
        const QPoint pos = event->position().toPoint();
        win::SendMessageA(p->state.window, msg, keys, win::MakeLParam(pos.x(), pos.y()));
        return true;
    };
}

std::function<void(QMouseEvent*)> DoubleClicksTo(const PeerTable& peers, ws::PeerId id) {
    return [&peers, id](QMouseEvent* event) {
        Peer* p = peers.Find(id);
        // ForwardsPresses sends this same event as a press first, so the window gets
        // WM_LBUTTONDOWN before WM_LBUTTONDBLCLK. The peer is looked up and checked again because
        // handling that press may have removed or disabled it.
        if (!p || p->state.window == 0 || !p->state.enabled || event->button() != Qt::LeftButton) return;
        const QPoint pos = event->position().toPoint();
        win::WPARAM keys = win::MK_LBUTTON;
        if (event->modifiers() & Qt::ShiftModifier) keys |= win::MK_SHIFT;
        if (event->modifiers() & Qt::ControlModifier) keys |= win::MK_CONTROL;
        win::SendMessageA(p->state.window, win::WM_LBUTTONDBLCLK, keys, win::MakeLParam(pos.x(), pos.y()));
    };
}

}  // namespace qtws
