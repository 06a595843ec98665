// Drags out of the program: the Qt side of platform/vcl/dragsource.cpp.
#pragma once
#include "platform/qt/qt_peer.h"

namespace qtws {

// Runs a drag of the request's data and files from the peer's widget (a form's client area),
// offered for copying only, with the image of its PNG data under the pointer; returns once it
// was dropped or cancelled. Copy when the target took it.
ws::DropEffect RunQtDrag(const PeerTable& peers, const ws::DragRequest& request);

}  // namespace qtws
