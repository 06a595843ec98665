// Files dropped on a window. The window system makes a drop handle holding the dropped paths
// and the drop point, sends WM_DROPFILES with it to a window that accepts drops, and the
// receiver reads it with DragQueryFileA / DragQueryPoint and releases it with DragFinish.
#include <unordered_map>
#include <unordered_set>

#include "platform/shell/shell.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace win {
namespace {

struct Drop {
    std::vector<std::string> paths;
    POINT point;
    bool inClientArea = true;
};

std::unordered_map<HDROP, Drop>& drops() {
    static std::unordered_map<HDROP, Drop> table;
    return table;
}

std::unordered_set<HWND>& acceptingWindows() {
    static std::unordered_set<HWND> windows;
    return windows;
}

uint32_t nextDrop = 0x00D00000;

// Length of the longest prefix of `text` of at most `limit` bytes that does not end inside a
// UTF-8 sequence.
size_t WholeCharacterPrefix(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t cut = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the character at `cut`.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace

void DragAcceptFiles(HWND wnd, BOOL accept) {
    if (wnd == 0) return;
    if (accept)
        acceptingWindows().insert(wnd);
    else
        acceptingWindows().erase(wnd);
}

bool WindowAcceptsDrops(HWND wnd) { return acceptingWindows().count(wnd) != 0; }

HDROP CreateDropHandle(const std::vector<std::string>& paths, POINT point, bool inClientArea) {
    HDROP handle = ++nextDrop;
    drops().emplace(handle, Drop{paths, point, inClientArea});
    return handle;
}

void DropFilesOn(HWND wnd, const std::vector<std::string>& paths, POINT point, bool inClientArea) {
    const HDROP drop = CreateDropHandle(paths, point, inClientArea);
    SendMessageA(wnd, WM_DROPFILES, drop, 0);
    DragFinish(drop);
}

size_t LiveDropCount() { return drops().size(); }

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
    auto it = drops().find(drop);
    if (it == drops().end()) return 0;
    const std::vector<std::string>& paths = it->second.paths;
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(paths.size());
    if (index >= paths.size()) return 0;
    const std::string& name = paths[index];
    if (buffer == nullptr) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    size_t length = WholeCharacterPrefix(name, size - 1);
    name.copy(buffer, length);
    buffer[length] = '\0';
    return static_cast<UINT>(length);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    auto it = drops().find(drop);
    if (it == drops().end()) return FALSE_;
    if (point != nullptr) *point = it->second.point;
    return it->second.inClientArea ? TRUE_ : FALSE_;
}

void DragFinish(HDROP drop) { drops().erase(drop); }

}  // namespace win
