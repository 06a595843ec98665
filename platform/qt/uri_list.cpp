// Reading a text/uri-list: see uri_list.h.
#include "platform/qt/uri_list.h"

namespace qtws {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path with its escapes decoded to bytes; nothing when an escape is malformed or a byte,
// written or escaped, is NUL (a name cannot hold one, and cutting there opens another file).
std::optional<std::string> DecodePath(std::string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%') {
            if (i + 2 >= path.size()) return std::nullopt;
            const int high = HexValue(path[i + 1]);
            const int low = HexValue(path[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        bytes.push_back(c);
    }
    return bytes;
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A control character written as it is, which no URI holds: a name's own control characters come
// escaped, and one left in a line is a piece of something else (a line end of another convention,
// a list cut or joined wrongly).
bool HasControlCharacter(std::string_view line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> LocalPathOfUri(std::string_view uri) {
    if (HasControlCharacter(uri)) return std::nullopt;
    const size_t colon = uri.find(':');
    if (colon == std::string_view::npos || !EqualsIgnoringCase(uri.substr(0, colon), "file")) {
        return std::nullopt;
    }
    std::string_view path = uri.substr(colon + 1);
    if (path.substr(0, 2) == "//") {
        // An authority: the host must be this machine, named by nothing or by "localhost".
        const size_t end = path.find('/', 2);
        const std::string_view host = path.substr(2, end == std::string_view::npos ? path.npos : end - 2);
        if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) return std::nullopt;
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end);
    }
    // A query or fragment would cut the name short; a relative path would be resolved against
    // whatever folder the program runs in.
    if (path.empty() || path.front() != '/' || path.find_first_of("?#") != std::string_view::npos) {
        return std::nullopt;
    }
    return DecodePath(path);
}

std::vector<std::string> LocalPathsOfUriList(std::string_view list) {
    std::vector<std::string> paths;
    while (!list.empty()) {
        // A line ends at CR LF, LF or CR alone; the empty line between a CR and its LF is skipped
        // with the blank ones.
        const size_t end = list.find_first_of("\r\n");
        const std::string_view line = Trimmed(list.substr(0, end));
        list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (std::optional<std::string> path = LocalPathOfUri(line)) paths.push_back(std::move(*path));
    }
    return paths;
}

std::string UriOfLocalPath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + path.size() * 3);
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~' || b == '/';
        if (plain) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(kHex[b >> 4]);
            uri.push_back(kHex[b & 0x0F]);
        }
    }
    return uri;
}

std::string UriListOfLocalPaths(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) {
        list += UriOfLocalPath(path);
        list += "\r\n";
    }
    return list;
}

}  // namespace qtws
