/*
 * Keeps the process-wide pointer to the installed widget set, and works out the final file name
 * from a dialog's extension rules.
 */
#include "platform/widgetset/widgetset.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace ws {
namespace {
// Not owned: replacing it deletes nothing, so the installer keeps the object alive while in use.
WidgetSet* installed = nullptr;
}

WidgetSet& CurrentWidgetSet() {
    if (installed == nullptr) throw std::logic_error("no widget set installed");
    return *installed;
}

void SetWidgetSet(WidgetSet* widgetSet) { installed = widgetSet; }

namespace {
// Whether `name` ends in "." and `ext`, in any case, after at least one character of its own.
bool EndsInExt(const std::string& name, const std::string& ext) {
    if (ext.empty() || name.size() < ext.size() + 2 || name[name.size() - ext.size() - 1] != '.') return false;
    return std::equal(ext.begin(), ext.end(), name.end() - static_cast<std::ptrdiff_t>(ext.size()), [](char a, char b) {
        // tolower is undefined for negative values, which non-ASCII bytes are where char is
        // signed.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}
}  // namespace

std::string SavedFileName(const FileDialogRequest& request, const std::string& file) {
    const std::string& ext = request.defaultExt;
    const size_t slash = file.find_last_of('/');
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    if (ext.empty()) return file;
    // Searching base ignores dots in folders: with "ico", /a.b/pic becomes /a.b/pic.ico, but v1.2
    // stays.
    if (request.replacedExts.empty()) return base.find('.') == std::string::npos ? file + "." + ext : file;
    if (EndsInExt(base, ext)) return file;
    for (const std::string& other : request.replacedExts) {
        // The dot survives the cut: a.PNG loses three characters, leaving "a.", and becomes a.ico.
        if (EndsInExt(base, other)) return file.substr(0, file.size() - other.size()) + ext;
    }
    return file + "." + ext;
}

}  // namespace ws
