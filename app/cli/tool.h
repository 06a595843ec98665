// The command line that needs no display, our own addition: `morvane --list` and
// `morvane --extract` (tool_options.h reads their options). No window system is started for it,
// and none is linked: this library links the shell, imaging, iconfile and the run-time library.
//
//   morvane --list [--json] FILE...
//       one line per icon, in the order and count the window shows: the file, the icon's index,
//       its group's resource name or id, and each image's size, bit depth and kind; tab-separated,
//       or JSON with --json (listing.h).
//   morvane --extract [-f ico16|ico|png] [-i N[,N...]] [-s PX] [-o DIR] [--prefix NAME]
//                     [--digits W] [--start S] FILE...
//       writes the icons of each file: ico16 the 16-colour file of the window's batch save, ico
//       the icon's whole group as stored, png the image nearest --size (default the largest).
//       Names follow the window's serial rule: the prefix, the serial text of W digits from S,
//       the extension; with several files each name starts with its file's name and "-".
//
// Exit status: 0 when everything was written or listed, 1 when some file or icon was not (each
// named with its cause on standard error), 2 for a usage error.
#pragma once
#include <iosfwd>

#include "app/cli/tool_options.h"

namespace cli {

// Runs what `options` ask; `progress` says whether standard error is a terminal that may show
// progress.
int RunTool(const ToolOptions& options, std::ostream& out, std::ostream& err, bool progress);

}  // namespace cli
