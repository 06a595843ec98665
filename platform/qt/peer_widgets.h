// The Qt widgets behind the peers that stock Qt widgets do not cover. They know nothing of the
// component library: what they report goes to callbacks that the widget set installs.
#pragma once
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QTextEdit>
#include <QImage>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "platform/widgetset/widgetset.h"

class QMouseEvent;

namespace qtws {

// A form's top-level window. Its close box does not close it: the request goes to onClose,
// and the form is hidden or destroyed when the component library says so. It is the target of
// every drag over the form (see DropRelay).
class FormWindow : public QWidget {
public:
    FormWindow();
    ws::PeerId peer = 0;
    std::function<void()> onClose;
    std::function<void()> onResize;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Hands every drag-and-drop event that reaches a form or one of its controls to onDrag, with
// the widget it arrived at, and keeps it from that widget: an editor would insert the dropped
// text, and a disabled control would drop the event. Installed on the form window and on every
// control's widgets, all of which refuse drops themselves, so that Qt chooses the form window
// as the target wherever the pointer is.
class DropRelay : public QObject {
public:
    std::function<void(QWidget* over, QEvent* event)> onDrag;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A widget that offers each press to onPress first; a press onPress does not take goes on as
// the widget would handle it.
template <typename Base>
class ForwardsPresses : public Base {
public:
    using Base::Base;
    std::function<bool(QMouseEvent*)> onPress;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (onPress && onPress(event)) {
            event->accept();
        } else {
            Base::mousePressEvent(event);
        }
    }
};

// A form's client area: the background in the form's colour, and the target of presses that
// reach it.
class ClientAreaWidget : public ForwardsPresses<QWidget> {
public:
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// A panel: filled with its colour, with an outer and an inner bevel and a centred caption.
class PanelWidget : public ForwardsPresses<QWidget> {
public:
    QColor color;
    QColor textColor;
    QString caption;
    ws::BevelKind outer = ws::BevelKind::None;
    ws::BevelKind inner = ws::BevelKind::None;
    int bevelWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A group box that offers presses on it to its form, like a panel.
class GroupBoxWidget : public ForwardsPresses<QGroupBox> {};

// An image: draws its icon with its transparency over whatever its parent painted, at the
// top-left corner or centred. Takes no presses: they pass on to the parent.
class ImageWidget : public QWidget {
public:
    ImageWidget();
    void SetImage(const QImage& image, bool center);
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    bool center_ = false;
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

// A memo: plain text that shows only whole lines, as the platform's edit control does. Its
// text area is cut to the largest number of whole lines that fit (at least one), so a line
// that would only partly fit at the bottom is not drawn at all; the strip below is filled with
// the memo's own background.
class MemoWidget : public QTextEdit {
public:
    explicit MemoWidget(QWidget* parent);
    // Cuts the text area again after a change of font, frame or text.
    void FitWholeLines();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
};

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

}  // namespace qtws
