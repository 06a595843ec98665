// The clipboard and the data of drags: the Qt side of platform/vcl/clipbrd.cpp.
#pragma once
#include <string>
#include <vector>

#include "platform/widgetset/widgetset.h"

class QMimeData;

namespace qtws {

// The data in each format under its MIME type, and the files, when there are any, as a
// text/uri-list of file URIs (uri_list.h), for the caller to own.
QMimeData* MimeDataOf(const std::vector<ws::DataFormat>& formats, const std::vector<std::string>& files = {});

// Puts the formats on the desktop's clipboard (not the selection). Qt answers other programs'
// requests from then on and, on X11, hands the data to a clipboard manager when the program
// ends, where one runs, so that it outlives the program.
void SetQtClipboard(const std::vector<ws::DataFormat>& formats);

}  // namespace qtws
