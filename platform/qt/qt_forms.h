// The widgets of a form: its top-level window and its client area. The window is also where
// the drops over the form arrive (qt_drops.cpp).
#pragma once
#include <QWidget>
#include <functional>

#include "platform/qt/qt_peer.h"

namespace qtws {

// A form's top-level window, a frame named by its caption to a screen reader. Its close box does not close it: the request goes to onClose,
// and the form is hidden or destroyed when the component library says so. It is the target of
// every drag over the form (see DropRelay).
class FormWindow : public QWidget {
    Q_OBJECT

public:
    FormWindow();
    ws::PeerId peer = 0;
    std::function<void()> onClose;
    std::function<void()> onResize;
    // Esc that no control of the form took (our own addition): it goes to the form's window as
    // WM_KEYDOWN, so that the form can stop work that it runs in slices.
    std::function<void()> onEscape;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A form's client area: the background in the form's colour, and the target of presses that
// reach it, of the moves while they are held, and of the context menus asked for over it
// (onContextMenu, at a point of the client area).
class ClientAreaWidget : public ForwardsPresses<QWidget> {
    Q_OBJECT

public:
    std::function<void()> onResize;
    std::function<void(QPoint at)> onContextMenu;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace qtws
