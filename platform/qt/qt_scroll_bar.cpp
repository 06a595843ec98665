// Scroll bars: the Qt side of TScrollBar in platform/vcl/stdctrls.cpp. Qt's own accessible
// scroll bar gives screen readers the value, minimum and maximum; the name is the component's.
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <functional>
#include <optional>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"
#include "platform/qt/qt_stdctrls.h"
#include "platform/win/messages.h"

namespace qtws {

namespace {

using ws::PeerState;

// A scroll bar with the platform's keyboard interface: with the focus, the left and up arrows
// step back a line, the right and down arrows forward, Page Up and Page Down a page back and
// forward, Home and End to either end. Each key goes to onKey as its scroll code, as a click on
// the bar would send it; other keys pass on (Tab moves on). While it has the focus the bar
// shows a focus frame.
class ScrollBarWidget : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    std::function<void(win::WPARAM code)> onKey;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        std::optional<win::WPARAM> code;
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            switch (event->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up: code = win::SB_LINELEFT; break;
            case Qt::Key_Right:
            case Qt::Key_Down: code = win::SB_LINERIGHT; break;
            case Qt::Key_PageUp: code = win::SB_PAGELEFT; break;
            case Qt::Key_PageDown: code = win::SB_PAGERIGHT; break;
            case Qt::Key_Home: code = win::SB_LEFT; break;
            case Qt::Key_End: code = win::SB_RIGHT; break;
            default: break;
            }
        }
        if (!code) {
            event->ignore();
            return;
        }
        event->accept();
        if (onKey) onKey(*code);
    }
    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        if (hasFocus()) DrawFocusFrame(this, rect().adjusted(2, 2, -2, -2));
    }
    void focusInEvent(QFocusEvent* event) override {
        QScrollBar::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QScrollBar::focusOutEvent(event);
        update();
    }
};

// Qt's slider actions become CN_HSCROLL with an SB_* code to the bar's window. Qt has already
// moved the slider when it reports an action; the component decides the position, so afterwards
// the bar shows the position of the component's last update.
class ScrollBarPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* bar = new ScrollBarWidget(peer.state.horizontal ? Qt::Horizontal : Qt::Vertical, parent);
        bar->setSingleStep(1);
        const ws::PeerId id = peer.id;
        bar->onKey = [this, id](win::WPARAM code) { Report(id, code, 0, &QScrollBar::setValue); };
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                         [this, id](int action) { Action(id, action); });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, id] {
            QScrollBar* released = Bar(id);
            if (released) Report(id, win::SB_THUMBPOSITION, released->sliderPosition(), &QScrollBar::setValue);
        });
        return bar;
    }

protected:
    void ApplyOwn(Peer& peer, const Change& change) override;

private:
    QScrollBar* Bar(ws::PeerId id) const {
        Peer* p = peers_.Find(id);
        return p ? qobject_cast<QScrollBar*>(p->widget.data()) : nullptr;
    }
    void Action(ws::PeerId id, int action);
    // Sends the code, then puts back the component's position with `restore`.
    void Report(ws::PeerId id, win::WPARAM code, int32_t position, void (QAbstractSlider::*restore)(int));
};

void ScrollBarPeer::ApplyOwn(Peer& peer, const Change& change) {
    auto* bar = static_cast<QScrollBar*>(peer.widget.data());
    const PeerState& next = change.next;
    const QSignalBlocker block(bar);
    if (change(&PeerState::horizontal)) bar->setOrientation(next.horizontal ? Qt::Horizontal : Qt::Vertical);
    if (change(&PeerState::min) || change(&PeerState::max)) bar->setRange(next.min, std::max(next.min, next.max));
    if (change(&PeerState::pageSize)) bar->setPageStep(std::max(1, next.pageSize));
    if (change.initial || bar->value() != next.position || bar->sliderPosition() != next.position) {
        if (!bar->isSliderDown()) bar->setValue(next.position);
    }
}

void ScrollBarPeer::Action(ws::PeerId id, int action) {
    QScrollBar* bar = Bar(id);
    if (!bar) return;
    win::WPARAM code = 0;
    int32_t position = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = win::SB_LINERIGHT; break;
    case QAbstractSlider::SliderSingleStepSub: code = win::SB_LINELEFT; break;
    case QAbstractSlider::SliderPageStepAdd: code = win::SB_PAGERIGHT; break;
    case QAbstractSlider::SliderPageStepSub: code = win::SB_PAGELEFT; break;
    case QAbstractSlider::SliderToMinimum: code = win::SB_LEFT; break;
    case QAbstractSlider::SliderToMaximum: code = win::SB_RIGHT; break;
    case QAbstractSlider::SliderMove:
        code = win::SB_THUMBTRACK;
        position = bar->sliderPosition();
        break;
    default: return;
    }
    Report(id, code, position, &QScrollBar::setSliderPosition);
}

void ScrollBarPeer::Report(ws::PeerId id, win::WPARAM code, int32_t position,
                           void (QAbstractSlider::*restore)(int)) {
    peers_.Send(id, win::CN_HSCROLL, code, position);
    Peer* p = peers_.Find(id);
    if (QScrollBar* bar = Bar(id)) {
        const QSignalBlocker block(bar);
        (bar->*restore)(p->state.position);
    }
}

}  // namespace

std::unique_ptr<PeerFamily> MakeScrollBarFamily(PeerTable& peers) { return std::make_unique<ScrollBarPeer>(peers); }

}  // namespace qtws
