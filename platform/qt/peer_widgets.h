// The Qt widgets behind the peers that stock Qt widgets do not cover. They know nothing of the
// component library: what they report goes to callbacks that the widget set installs.
#pragma once
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QImage>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "platform/widgetset/widgetset.h"

class QMouseEvent;

namespace qtws {

// A form's top-level window. Its close box does not close it: the request goes to onClose,
// and the form is hidden or destroyed when the component library says so.
class FormWindow : public QWidget {
public:
    FormWindow();
    std::function<void()> onClose;
    std::function<void()> onResize;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// A form's client area: the background in the form's colour, and the target of presses that
// reach it.
class ClientAreaWidget : public QWidget {
public:
    std::function<bool(QMouseEvent*)> onPress;
    std::function<void()> onResize;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// A panel: filled with its colour, with an outer and an inner bevel and a centred caption.
class PanelWidget : public QWidget {
public:
    std::function<bool(QMouseEvent*)> onPress;
    QColor color;
    QColor textColor;
    QString caption;
    ws::BevelKind outer = ws::BevelKind::None;
    ws::BevelKind inner = ws::BevelKind::None;
    int bevelWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class GroupBoxWidget : public QGroupBox {
public:
    std::function<bool(QMouseEvent*)> onPress;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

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
