// Status bars, and the up-down control from qt_updown.cpp: the Qt side of
// platform/vcl/comctrls.cpp.
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <QSizeGrip>
#include <QStatusBar>
#include <algorithm>

#include "platform/qt/qt_access.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"
#include "platform/qt/qt_updown.h"
#include "platform/win/messages.h"

namespace qtws {

// The status bar: to a screen reader, its text and nothing of its size grip.
class StatusBarWidget : public QStatusBar {
    Q_OBJECT

public:
    using QStatusBar::QStatusBar;
};

namespace {

using ws::PeerState;

class StatusBarInterface : public ShownChildrenAccessible {
public:
    explicit StatusBarInterface(QStatusBar* bar) : ShownChildrenAccessible(bar, QAccessible::StatusBar) {}

protected:
    bool Offers(const QWidget* child) const override { return !qobject_cast<const QSizeGrip*>(child); }
};

QAccessibleInterface* StatusBarAccessible(const QString& /*className*/, QObject* object) {
    auto* bar = qobject_cast<StatusBarWidget*>(object);
    return bar ? new StatusBarInterface(bar) : nullptr;
}

// One simple text panel in the platform's font. The status bar keeps to the bottom edge of its
// form's client area, full width; it is the only control that follows a resize.
class StatusBarPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* bar = new StatusBarWidget(parent);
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
    families.Add({ws::PeerKind::UpDown}, MakeUpDownFamily(peers));
    InstallFactory(StatusBarAccessible);
    families.Add({ws::PeerKind::StatusBar}, std::make_unique<StatusBarPeer>(peers));
}

}  // namespace qtws

#include "qt_comctrls.moc"
