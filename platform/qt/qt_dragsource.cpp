#include "platform/qt/qt_dragsource.h"

#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QPixmap>

#include "platform/qt/qt_clipbrd.h"

namespace qtws {

namespace {

// What the pointer carries: the PNG among the formats, at most 64 pixels a side.
QPixmap DragImage(const std::vector<ws::DataFormat>& formats) {
    for (const ws::DataFormat& format : formats) {
        if (format.mimeType != "image/png") continue;
        QImage image;
        if (!image.loadFromData(format.bytes.data(), static_cast<int>(format.bytes.size()), "PNG")) break;
        if (image.width() > 64 || image.height() > 64) image = image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return QPixmap::fromImage(image);
    }
    return QPixmap();
}

}  // namespace

ws::DropEffect RunQtDrag(const PeerTable& peers, const ws::DragRequest& request) {
    Peer* p = peers.Find(request.source);
    QWidget* from = p ? (p->container ? p->container.data() : p->widget.data()) : nullptr;
    if (!from) return ws::DropEffect::None;
    auto* drag = new QDrag(from);
    drag->setMimeData(MimeDataOf(request.formats, request.files));
    const QPixmap image = DragImage(request.formats);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    }
    const Qt::DropAction done = drag->exec(Qt::CopyAction, Qt::CopyAction);
    // Qt deletes the drag (and its data) itself once it is over.
    return done == Qt::CopyAction ? ws::DropEffect::Copy : ws::DropEffect::None;
}

}  // namespace qtws
