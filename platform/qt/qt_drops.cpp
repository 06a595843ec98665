#include "platform/qt/qt_drops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <string_view>

#include "platform/qt/qt_forms.h"
#include "platform/qt/uri_list.h"
#include "platform/shell/shell.h"

namespace qtws {

namespace {

// The dropped local files, in the list's order, as the raw bytes of their paths. The list is
// read by our own rules (uri_list.h), not through QUrl, which would turn a name that is not
// UTF-8 into another name and read some URLs that name no local file as local paths.
std::vector<std::string> LocalPaths(const QMimeData* data) {
    static const QString kUriList = QStringLiteral("text/uri-list");
    if (!data || !data->hasFormat(kUriList)) return {};
    const QByteArray list = data->data(kUriList);
    return LocalPathsOfUriList(std::string_view(list.constData(), static_cast<size_t>(list.size())));
}

}  // namespace

bool DropRelay::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (watched->isWidgetType() && onDrag) {
            onDrag(static_cast<QWidget*>(watched), event);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}


DropTarget::DropTarget(PeerTable& peers) : peers_(peers), relay_(std::make_unique<DropRelay>()) {
    relay_->onDrag = [this](QWidget* over, QEvent* event) { DragEvent(over, event); };
}

DropTarget::~DropTarget() = default;

// The form window takes every drag over the form; its controls and their inner widgets (an
// editor's viewport, the up-down's buttons) refuse drops, so that Qt passes the drag up to the
// window, and hand on any drag event that is sent to them all the same.
void DropTarget::Relay(QWidget* widget) {
    widget->installEventFilter(relay_.get());
    if (!widget->isWindow()) widget->setAcceptDrops(false);
    for (QWidget* inner : widget->findChildren<QWidget*>()) {
        if (inner->isWindow()) continue;
        inner->setAcceptDrops(false);
        inner->installEventFilter(relay_.get());
    }
}

// Asked on every pointer move of a drag: whether one local file is among the URLs.
bool DropTarget::Accepts(ws::PeerId form, const QMimeData* data) const {
    Peer* p = peers_.Find(form);
    if (!p || p->state.window == 0 || !win::WindowAcceptsDrops(p->state.window)) return false;
    return !LocalPaths(data).empty();
}

void DropTarget::DragEvent(QWidget* over, QEvent* event) {
    auto* window = dynamic_cast<FormWindow*>(over->window());
    const ws::PeerId form = window ? window->peer : 0;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // A drag out of this program (an icon dragged off the board) is not taken back: it would
        // open the program's own passing copy of the icon as the file list.
        if (drag->source() == nullptr && Accepts(form, drag->mimeData())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        Peer* p = peers_.Find(form);
        if (!p || !p->container || drop->source() != nullptr || !Accepts(form, drop->mimeData())) {
            drop->ignore();
            return;
        }
        // The point in the form's client coordinates: the client area lies below the menu bar,
        // so a drop on the menu bar is outside it.
        const QPoint inWindow = over == window ? drop->position().toPoint()
                                               : over->mapTo(window, drop->position().toPoint());
        const QPoint inClient = p->container->mapFrom(window, inWindow);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Delivered from the event loop once Qt has finished the drop, so that the drag source
        // is released before the handler runs (the handler may open a modal message box).
        QTimer::singleShot(0, window, [this, form, paths = LocalPaths(drop->mimeData()), inClient,
                                       inside = p->container->rect().contains(inClient)] {
            Deliver(form, paths, inClient.x(), inClient.y(), inside);
        });
        return;
    }
    default:
        event->ignore();
        return;
    }
}

void DropTarget::Deliver(ws::PeerId form, const std::vector<std::string>& paths, int x, int y, bool inClient) {
    Peer* p = peers_.Find(form);
    if (!p || p->state.window == 0) return;
    win::DropFilesOn(p->state.window, paths, win::POINT{x, y}, inClient);
}

}  // namespace qtws
