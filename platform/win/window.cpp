/*
 * Implements windows as entries in one table and their procedures as entries in another, linked by
 * number. A message looks up the window, takes its current procedure number, finds the function
 * and calls it directly, so the sender gets the reply at once. Procedures may change both tables
 * during that call, so no iterator or table reference is used after it. There is no locking;
 * callers stay on one thread.
 */
#include "platform/win/window.h"

#include <memory>
#include <unordered_map>

#include "platform/win/messages.h"

namespace win {
namespace {

struct WindowEntry {
    WNDPROC proc = 0;
    LONG userData = 0;
};

// Procedures are held through shared pointers so that a procedure which unregisters itself
// (or the one it was called through) while it runs stays alive until it returns.
std::unordered_map<WNDPROC, std::shared_ptr<WindowProcFunction>>& procTable() {
    // Built on first use, so a procedure can be registered even while other static objects are
    // being initialized.
    static std::unordered_map<WNDPROC, std::shared_ptr<WindowProcFunction>> table;
    return table;
}

std::unordered_map<HWND, WindowEntry>& windowTable() {
    static std::unordered_map<HWND, WindowEntry> table;
    return table;
}

// Handle numbers are never reused within a run, so a stale handle can never name a new window.
uint32_t nextProc = 0x00A00000;
uint32_t nextWindow = 0x00010000;

std::shared_ptr<WindowProcFunction> findProc(WNDPROC proc) {
    auto it = procTable().find(proc);
    return it == procTable().end() ? nullptr : it->second;
}

}  // namespace

WNDPROC RegisterWindowProc(WindowProcFunction proc) {
    // Counts up before use, so the first number is 0x00A00001 and 0 stays free to mean none.
    WNDPROC id = ++nextProc;
    procTable().emplace(id, std::make_shared<WindowProcFunction>(std::move(proc)));
    return id;
}

void UnregisterWindowProc(WNDPROC proc) { procTable().erase(proc); }

size_t LiveWindowProcCount() { return procTable().size(); }

HWND CreateWindowHandle(WNDPROC proc) {
    if (!findProc(proc)) return 0;
    HWND wnd = ++nextWindow;
    windowTable().emplace(wnd, WindowEntry{proc, 0});
    return wnd;
}

BOOL DestroyWindow(HWND wnd) {
    if (!IsWindow(wnd)) return FALSE_;
    // The entry is still present here, so the procedure can read the window's values while it
    // handles WM_DESTROY.
    SendMessageA(wnd, WM_DESTROY, 0, 0);
    // Erases by handle, since the procedure may have changed the table during the message.
    windowTable().erase(wnd);
    return TRUE_;
}

BOOL IsWindow(HWND wnd) { return wnd != 0 && windowTable().count(wnd) != 0 ? TRUE_ : FALSE_; }

size_t LiveWindowCount() { return windowTable().size(); }

LONG GetWindowLongA(HWND wnd, int index) {
    auto it = windowTable().find(wnd);
    if (it == windowTable().end()) return 0;
    switch (index) {
        case GWL_WNDPROC: return static_cast<LONG>(it->second.proc);
        case GWL_USERDATA: return it->second.userData;
        default: return 0;
    }
}

LONG SetWindowLongA(HWND wnd, int index, LONG value) {
    auto it = windowTable().find(wnd);
    if (it == windowTable().end()) return 0;
    switch (index) {
        case GWL_WNDPROC: {
            WNDPROC proc = static_cast<WNDPROC>(value);
            // Checked before anything is stored, so a window keeps its working procedure. A
            // successful change returns a nonzero number, which sets it apart from this 0.
            if (!findProc(proc)) return 0;
            LONG previous = static_cast<LONG>(it->second.proc);
            it->second.proc = proc;
            return previous;
        }
        case GWL_USERDATA: {
            LONG previous = it->second.userData;
            // Any value is accepted here, so a returned 0 may simply be the previous value.
            it->second.userData = value;
            return previous;
        }
        default: return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This local share keeps the function alive during the call; a plain reference into the table
    // would dangle once the procedure unregistered itself.
    std::shared_ptr<WindowProcFunction> fn = findProc(proc);
    if (!fn) return 0;
    return (*fn)(wnd, msg, wParam, lParam);
}

LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = windowTable().find(wnd);
    if (it == windowTable().end()) return 0;
    // The number is copied into the call, so the procedure may replace itself or destroy the
    // window; a replacement takes effect from the next message.
    return CallWindowProcA(it->second.proc, wnd, msg, wParam, lParam);
}

HINSTANCE GetModuleInstance() { return 0x00400000; }

}  // namespace win
