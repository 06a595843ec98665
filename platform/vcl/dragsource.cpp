/*
 * Checks that a drag has a source with a peer and something to offer, then returns the widget
 * set's result for it unchanged.
 */
#include "platform/vcl/dragsource.h"

namespace vcl {

TDropEffect DoDragDrop(TControl* Source, const TDragData& Data) {
    if (Source == nullptr || Source->Peer() == 0 || (Data.Formats.empty() && Data.Files.empty())) {
        return TDropEffect::None;
    }
    ws::DragRequest request;
    request.source = Source->Peer();
    request.formats = Data.Formats;
    request.files = Data.Files;
    return ws::CurrentWidgetSet().RunDrag(request);
}

}  // namespace vcl
