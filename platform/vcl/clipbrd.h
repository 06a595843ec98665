// The system's clipboard (our own addition; the platform's unit Clipbrd). The clipboard holds one
// piece of data in any number of formats at once, each named by its MIME type, so that every
// program takes the one it reads best.
#pragma once
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/widgetset/widgetset.h"

namespace vcl {

using TDataFormat = ws::DataFormat;

class TClipboard : public TPersistent {
public:
    // Puts the data on the clipboard in every one of Formats at once, in place of what it held
    // (also when another program put it there). The window system keeps the data from then on.
    void SetFormats(const std::vector<TDataFormat>& Formats);
};

// The one clipboard object of the program.
TClipboard* Clipboard();

}  // namespace vcl
