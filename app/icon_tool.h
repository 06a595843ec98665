// The command line that needs no display, our own addition: `morvane --list` and
// `morvane --extract`. No window system is started for it.
//
//   morvane --list [--json] FILE...
//       one line per icon, in the order and count the window shows: the file, the icon's index,
//       its group's resource name or id, and each image's size, bit depth and kind; tab-separated,
//       or JSON with --json.
//   morvane --extract [--format ico16|ico|png] [--index N[,N...]] [--size PX] [--output DIR]
//                     [--prefix NAME] [--digits W] [--start S] FILE...
//       writes the icons of each file: ico16 the 16-colour file of the window's batch save, ico
//       the icon's whole group as stored, png the image nearest --size (default the largest).
//       Names follow the window's serial rule: the prefix, the serial text of W digits from S,
//       the extension; with several files each name starts with its file's name and "-".
//
// Options come before the files; `--` ends them. Exit status: 0 when everything was written or
// listed, 1 when some file or icon failed (each named with its reason on standard error), 2 for
// a usage error.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// Whether `arguments` (after the program's name) ask for the command line: their first is
// --list or --extract.
bool WantsIconTool(const std::vector<std::string>& arguments);
// Runs it; `progress` says whether standard error is a terminal that may show progress.
int RunIconTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool progress);

}  // namespace app
