// Up-down controls and status bars: the Qt side of platform/vcl/comctrls.cpp.
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <QStatusBar>
#include <algorithm>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"
#include "platform/win/messages.h"

namespace qtws {

namespace {

using ws::PeerState;

// An up-down control: two arrow buttons stacked vertically.
class UpDownWidget : public QWidget {
public:
    UpDownWidget();
    QToolButton* up() const { return up_; }
    QToolButton* down() const { return down_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};

UpDownWidget::UpDownWidget()
    : up_(new PassOnWhenDisabled<QToolButton>(this)), down_(new PassOnWhenDisabled<QToolButton>(this)) {
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(100);
        b->setFocusPolicy(Qt::NoFocus);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
}


void UpDownWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}


// Two arrows; a click (repeated while held) becomes CN_UPDOWN to the control's window, with
// wParam 1 for up and 0 for down.
class UpDownPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* updown = new UpDownWidget();
        updown->setParent(parent);
        const ws::PeerId id = peer.id;
        QObject::connect(updown->up(), &QToolButton::clicked, updown,
                         [this, id] { peers_.Send(id, win::CN_UPDOWN, 1, 0); });
        QObject::connect(updown->down(), &QToolButton::clicked, updown,
                         [this, id] { peers_.Send(id, win::CN_UPDOWN, 0, 0); });
        return updown;
    }

protected:
    // As on the platform, the arrows never take the focus: the control is reached by the mouse.
    bool TakesFocus() const override { return false; }
    void ApplyOwn(Peer& /*peer*/, const Change& /*change*/) override {}
};

// One simple text panel in the platform's font. The status bar keeps to the bottom edge of its
// form's client area, full width; it is the only control that follows a resize.
class StatusBarPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* bar = new QStatusBar(parent);
        auto* text = new QLabel(bar);
        text->setTextFormat(Qt::PlainText);
        bar->addWidget(text, 1);
        bar->setFont(PlatformUiFont());
        peer.statusText = text;
        return bar;
    }
    void ParentResized(Peer& peer) override { Dock(peer.widget, peer.state.height); }

protected:
    bool TakesDesignFont() const override { return false; }
    bool TakesFocus() const override { return false; }
    void Place(Peer& peer, const Change& change) override {
        if (change(&PeerState::height)) Dock(peer.widget, change.next.height);
    }
    void ApplyOwn(Peer& peer, const Change& change) override {
        const PeerState& next = change.next;
        if (change(&PeerState::text) && peer.statusText) peer.statusText->setText(DisplayText(next.text));
        if (change(&PeerState::sizeGrip)) {
            static_cast<QStatusBar*>(peer.widget.data())->setSizeGripEnabled(next.sizeGrip);
        }
    }

private:
    static void Dock(QWidget* bar, int height) {
        QWidget* client = bar ? bar->parentWidget() : nullptr;
        if (!client) return;
        height = std::max(0, height);
        bar->setGeometry(0, client->height() - height, client->width(), height);
    }
};

}  // namespace

void AddComCtrlsFamilies(Families& families, PeerTable& peers) {
    families.Add({ws::PeerKind::UpDown}, std::make_unique<UpDownPeer>(peers));
    families.Add({ws::PeerKind::StatusBar}, std::make_unique<StatusBarPeer>(peers));
}

}  // namespace qtws
