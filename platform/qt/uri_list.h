// The local files named by a dropped text/uri-list, as the raw bytes of their paths.
//
// Kept free of Qt so that the rules can be read and tested on their own: Qt's own URL parsing
// maps a name that is not UTF-8 to another name, reads file://server/p as /server/p and
// resolves file:real.ico against the working folder, and every one of those would open a file
// that was never dropped.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qtws {

// The local path that one URI names, or nothing when it names no local file: only `file` URIs
// (the scheme in any case) whose host is empty or "localhost" and whose path is absolute are
// taken, with no query or fragment. The percent-encoded path is decoded to the name's raw bytes,
// which need not be UTF-8; an encoded NUL, a malformed escape or a control character written
// unescaped (a byte below 0x20, or 0x7F) refuses the URI. Other escaped control characters are
// bytes of the name like any other.
std::optional<std::string> LocalPathOfUri(std::string_view uri);

// The local paths of a text/uri-list in the list's order: one URI a line (ended by CR LF, LF or
// CR alone), comment lines (starting with '#') and blank lines skipped, surrounding spaces and
// tabs trimmed, URIs that name no local file left out.
std::vector<std::string> LocalPathsOfUriList(std::string_view list);

// The other way (our own drags): the file URI of an absolute path, "file://" and the path with
// every byte but the unreserved ones (letters, digits, "-._~") and "/" percent-encoded, so that
// any name, UTF-8 or not, goes through whole; and a text/uri-list of such URIs, each line ended
// by CR LF.
std::string UriOfLocalPath(std::string_view path);
std::string UriListOfLocalPaths(const std::vector<std::string>& paths);

}  // namespace qtws
