// Drops of files from file managers.
//
// A form takes drags of local files (text/uri-list) anywhere over its window or its controls,
// but only while its window accepts drops (DragAcceptFiles); otherwise the drag is refused and
// the pointer shows it. A drop becomes a drop handle with the local paths in the list's order
// and the point in the form's client coordinates, sent as WM_DROPFILES to the form's window
// through its current procedure as soon as Qt has finished the drop (so that a message box
// opened by the handler does not hold the drag source). A handle that nobody finished is
// released afterwards.
#pragma once
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/qt_peer.h"

class QEvent;
class QMimeData;

namespace qtws {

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

class DropTarget {
public:
    explicit DropTarget(PeerTable& peers);
    ~DropTarget();

    // Makes a new peer's widget and its inner widgets hand their drags to the form's window.
    void Relay(QWidget* widget);

private:
    void DragEvent(QWidget* over, QEvent* event);
    bool Accepts(ws::PeerId form, const QMimeData* data) const;
    void Deliver(ws::PeerId form, const std::vector<std::string>& paths, int x, int y, bool inClient);

    PeerTable& peers_;
    std::unique_ptr<DropRelay> relay_;
};

}  // namespace qtws
