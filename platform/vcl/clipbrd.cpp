#include "platform/vcl/clipbrd.h"

namespace vcl {

void TClipboard::SetFormats(const std::vector<TDataFormat>& Formats) { ws::CurrentWidgetSet().SetClipboard(Formats); }

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}

}  // namespace vcl
