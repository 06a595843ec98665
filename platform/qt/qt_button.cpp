// Push buttons and bitmap buttons (which show only their caption): the Qt side of TButton and
// TBitBtn in platform/vcl/stdctrls.cpp.
#include <QKeyEvent>
#include <QPushButton>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"
#include "platform/qt/qt_stdctrls.h"
#include "platform/win/messages.h"

namespace qtws {

namespace {

using ws::PeerState;

// A push button that Enter presses as well as Space while it has the focus, as the component
// library's buttons answer both.
class ButtonWidget : public PassOnWhenDisabled<QPushButton> {
public:
    using PassOnWhenDisabled::PassOnWhenDisabled;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            if (isEnabled()) click();
            event->accept();
            return;
        }
        PassOnWhenDisabled::keyPressEvent(event);
    }
};

// A push button; a click becomes CN_CLICKED to the button's window.
class ButtonPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* button = new ButtonWidget(parent);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, id = peer.id] { peers_.Send(id, win::CN_CLICKED, 0, 0); });
        return button;
    }

protected:
    void ApplyOwn(Peer& peer, const Change& change) override {
        auto* button = static_cast<QPushButton*>(peer.widget.data());
        if (change(&PeerState::text)) button->setText(DisplayText(change.next.text));
        if (change.Colours()) SetColours(button, std::nullopt, QPalette::ButtonText, change.next);
    }
};

}  // namespace

std::unique_ptr<PeerFamily> MakeButtonFamily(PeerTable& peers) { return std::make_unique<ButtonPeer>(peers); }

}  // namespace qtws
