/*
 * Turns clicks and keys on two stacked arrows into step requests for the control's window. Mouse,
 * keyboard and screen reader all end in onStep, which Create fills with a function that sends
 * CN_UPDOWN. A step leaves the widget's position alone; ApplyOwn copies position and range from
 * the next state, and the accessible interface reads those same fields.
 */
#include "platform/qt/qt_updown.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>

#include "platform/qt/qt_access.h"
#include "platform/win/messages.h"

namespace qtws {

namespace {

// An arrow of the control: passes presses on while disabled, and shows the control's focus.
class ArrowButton : public PassOnWhenDisabled<QToolButton> {
public:
    using PassOnWhenDisabled::PassOnWhenDisabled;

protected:
    // The frame follows the parent's focus, because the arrows refuse focus themselves.
    void paintEvent(QPaintEvent* event) override {
        PassOnWhenDisabled::paintEvent(event);
        if (parentWidget() && parentWidget()->hasFocus()) DrawFocusFrame(this, rect().adjusted(2, 2, -2, -2));
    }
};

// Steps far enough to reach either end from anywhere in the 16-bit range.
constexpr int kToTheEnd = 0xFFFF;
constexpr int kPageSteps = 10;

}  // namespace

UpDownWidget::UpDownWidget() : up_(new ArrowButton(this)), down_(new ArrowButton(this)) {
    // A held button emits clicked on each repeat, so the handlers below run again after 400 ms and
    // then every 100 ms.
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
    QObject::connect(up_, &QToolButton::clicked, this, [this] {
        if (onStep) onStep(true, 1);
    });
    QObject::connect(down_, &QToolButton::clicked, this, [this] {
        if (onStep) onStep(false, 1);
    });
}

// With an odd height the lower arrow takes the spare pixel: 25 gives 12 above and 13 below.
void UpDownWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

// The keypad flag is masked out so that the keypad's arrows work too; with Shift, Ctrl or Alt
// held, steps stays 0 and the key goes to the base class, which lets the parent have it.
void UpDownWidget::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    bool upward = true;
    int steps = 0;
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up: steps = 1; break;
        case Qt::Key_Down: upward = false, steps = 1; break;
        case Qt::Key_PageUp: steps = kPageSteps; break;
        case Qt::Key_PageDown: upward = false, steps = kPageSteps; break;
        // Home steps downward and End upward. A 16-bit range has 65536 values, so 65535 steps
        // cross all of it.
        case Qt::Key_Home: upward = false, steps = kToTheEnd; break;
        case Qt::Key_End: steps = kToTheEnd; break;
        default: break;
        }
    }
    if (steps == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (onStep) onStep(upward, steps);
}

// The frame is painted by the child arrows, so they must be asked to repaint when this widget's
// focus changes.
void UpDownWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    up_->update();
    down_->update();
}

void UpDownWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    up_->update();
    down_->update();
}

namespace {

// Presents the control as one spin box without children, so the two arrows don't appear as buttons
// of their own.
class UpDownInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit UpDownInterface(UpDownWidget* updown) : QAccessibleWidget(updown, QAccessible::SpinBox) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(UpDown()->position);
        return QAccessibleWidget::text(t);
    }
    // The value interface is the second base class; the static_cast gives the pointer to that part
    // of the object, which a bare this would not.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return UpDown()->position; }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return UpDown()->maximum; }
    QVariant minimumValue() const override { return UpDown()->minimum; }
    QVariant minimumStepSize() const override { return 1; }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    // An action bypasses the buttons, so the enabled state is tested here. Names other than the
    // two listed do nothing.
    void doAction(const QString& name) override {
        if (!UpDown()->onStep || !UpDown()->isEnabled()) return;
        if (name == increaseAction()) UpDown()->onStep(true, 1);
        if (name == decreaseAction()) UpDown()->onStep(false, 1);
    }

private:
    UpDownWidget* UpDown() const { return static_cast<UpDownWidget*>(widget()); }
};

QAccessibleInterface* UpDownAccessible(const QString& /*className*/, QObject* object) {
    auto* updown = qobject_cast<UpDownWidget*>(object);
    return updown ? new UpDownInterface(updown) : nullptr;
}

using ws::PeerState;

// Two arrows; a step (a click, repeated while held, or a key) becomes CN_UPDOWN to the
// control's window, with wParam 1 for up and 0 for down and lParam the steps of a key.
class UpDownPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    // The function keeps the peer's id, not a reference to the peer, and uses this family's table,
    // so the family must outlive the widget. A single step sends lParam 0: Page Up gives wParam 1
    // and lParam 10, a click on the upper arrow 1 and 0.
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* updown = new UpDownWidget();
        updown->setParent(parent);
        updown->onStep = [this, id = peer.id](bool up, int steps) {
            peers_.Send(id, win::CN_UPDOWN, up ? 1 : 0, steps > 1 ? steps : 0);
        };
        return updown;
    }

protected:
    // As on the platform, the arrows never take the focus: a click leaves it where it was. Tab
    // reaches the control where the component makes it a tab stop (our own addition).
    bool TakesClickFocus() const override { return false; }
    // The old position is compared before it is overwritten. Screen readers hear of a real move
    // only, not of the first state or a changed range.
    void ApplyOwn(Peer& peer, const Change& change) override {
        auto* updown = static_cast<UpDownWidget*>(peer.widget.data());
        const PeerState& next = change.next;
        const bool moved = !change.initial && updown->position != next.position;
        updown->minimum = next.min;
        updown->maximum = next.max;
        updown->position = next.position;
        if (moved && QAccessible::isActive()) {
            QAccessibleValueChangeEvent event(updown, next.position);
            QAccessible::updateAccessibility(&event);
        }
    }
};

}  // namespace

std::unique_ptr<PeerFamily> MakeUpDownFamily(PeerTable& peers) {
    InstallFactory(UpDownAccessible);
    return std::make_unique<UpDownPeer>(peers);
}

}  // namespace qtws

