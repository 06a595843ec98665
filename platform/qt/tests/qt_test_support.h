// Shared by the Qt tests: one QApplication for the test program, window procedures that record
// what the widgets send, and waiting for a modal window that a timer then drives.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QDropEvent>
#include <QMimeData>
#include <QWindow>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace qtws::testing {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "morvane_qt_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A fixture's first member, so that the application exists before the widget set that needs it.
struct AppFirst {
    AppFirst() { App(); }
};

struct Message {
    win::HWND window;
    win::UINT msg;
    win::WPARAM wParam;
    win::LPARAM lParam;
    bool operator==(const Message&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Message& m) {
    return os << "{wnd " << m.window << ", msg 0x" << std::hex << m.msg << std::dec << ", w " << m.wParam
              << ", x " << win::LoWordSigned(m.lParam) << ", y " << win::HiWordSigned(m.lParam) << "}";
}

// A window procedure that keeps every message it receives (except WM_DESTROY) and may react.
class Recorder {
public:
    Recorder() {
        proc_ = win::RegisterWindowProc([this](win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
            if (m == win::WM_DESTROY) return 0;
            Message message{w, m, wp, lp};
            log.push_back(message);
            if (onMessage) onMessage(message);
            return 0;
        });
    }
    ~Recorder() {
        for (win::HWND w : windows_) win::DestroyWindow(w);
        win::UnregisterWindowProc(proc_);
    }
    win::HWND NewWindow() {
        win::HWND w = win::CreateWindowHandle(proc_);
        windows_.push_back(w);
        return w;
    }
    std::vector<Message> log;
    std::function<void(const Message&)> onMessage;

private:
    win::WNDPROC proc_ = 0;
    std::vector<win::HWND> windows_;
};

// Runs `step` every 20 ms from the event loop of whatever modal window is open, until it
// returns true or five seconds have passed. Start it before the call that opens the window.
// A step that makes the window open another modal one must do it queued (the timer does not
// fire again while a step runs).
class ModalDriver {
public:
    explicit ModalDriver(std::function<bool()> step) : step_(std::move(step)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (done_) return;
            if (step_()) {
                done_ = true;
                timer_.stop();
            } else if (clock_.elapsed() > 5000) {
                timedOut = true;
                timer_.stop();
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            }
        });
        clock_.start();
        timer_.start();
    }
    bool timedOut = false;

private:
    std::function<bool()> step_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool done_ = false;
};

// The names that a file dialog's list shows as usable, sorted. The list fills in the background.
inline QStringList ListedFiles(QFileDialog* dialog) {
    QStringList names;
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model()) return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        if (index.flags() & Qt::ItemIsEnabled) names << index.data().toString();
    }
    names.sort();
    return names;
}

// The program's message box that is open, as the user sees it: its window, title, text, whether
// it shows an icon, and its buttons; nullptr window when none is open.
struct MessageBoxShown {
    QDialog* box = nullptr;
    QString title, text;
    bool icon = false;
    QList<QPushButton*> buttons;
    QWidget* textWidget = nullptr;
};
inline MessageBoxShown ActiveMessageBox() {
    MessageBoxShown shown;
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->objectName() != QLatin1String("messageBox")) return shown;
    shown.box = box;
    shown.title = box->windowTitle();
    shown.textWidget = box->findChild<QWidget*>(QStringLiteral("messageText"));
    if (shown.textWidget) shown.text = shown.textWidget->accessibleName();
    shown.icon = box->findChild<QWidget*>(QStringLiteral("messageIcon")) != nullptr;
    shown.buttons = box->findChildren<QPushButton*>();
    return shown;
}

// How a drag reaches a widget: through its top-level window, where Qt picks the widget under
// the point as it does for a drag from another program, or sent straight to the widget.
enum class DragRoute { Window, Widget };

// Drags `data` onto `widget` at `pos` (in the widget's coordinates) and drops it there if the
// drag was taken; then runs the events that the drop posted. Returns whether the drag was
// taken (and, when it was, whether the drop was).
inline bool DragAndDrop(QWidget* widget, QPoint pos, const QMimeData& data, DragRoute route) {
    QObject* receiver = widget;
    QPoint at = pos;
    if (route == DragRoute::Window) {
        QWidget* top = widget->window();
        receiver = top->windowHandle();
        at = widget->mapTo(top, pos);
    }
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &enter);
    bool taken = enter.isAccepted();
    if (taken) {
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &drop);
        taken = drop.isAccepted();
    } else {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(receiver, &leave);
    }
    QCoreApplication::processEvents();
    return taken;
}

// text/uri-list data of these URLs.
inline std::unique_ptr<QMimeData> UriList(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

}  // namespace qtws::testing
