// Dragging data out of a control to another program (our own addition): a file manager takes
// the files, an image editor or a document one of the data formats. Started from a control's
// OnDragDetect, so that a drag begins only once the pointer has moved far enough with the
// button held.
#pragma once
#include <string>
#include <vector>

#include "platform/vcl/clipbrd.h"
#include "platform/vcl/controls.h"

namespace vcl {

using TDropEffect = ws::DropEffect;

struct TDragData {
    std::vector<TDataFormat> Formats;
    std::vector<std::string> Files;  // absolute paths of local files, offered to be copied
};

// Drags Data out of Source and waits until it is dropped or the drag is cancelled (Esc, or a
// target that refuses it): deCopy when a target took a copy, deNone otherwise. Nothing is
// dragged, deNone, while Source has no peer or there is nothing to drag.
TDropEffect DoDragDrop(TControl* Source, const TDragData& Data);

}  // namespace vcl
