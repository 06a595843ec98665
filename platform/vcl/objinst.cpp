/*
 * Registers a closure holding the method as a window procedure and returns its handle, which the
 * caller later passes to FreeObjectInstance; 0 is accepted there and does nothing.
 */
#include "platform/vcl/objinst.h"

#include "platform/win/window.h"

namespace vcl {

win::WNDPROC MakeObjectInstance(TWndMethod Method) {
    return win::RegisterWindowProc(
        [method = std::move(Method)](win::HWND, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
            TMessage message{msg, wParam, lParam, 0};
            method(message);
            return message.Result;
        });
}

void FreeObjectInstance(win::WNDPROC ObjectInstance) {
    if (ObjectInstance != 0) win::UnregisterWindowProc(ObjectInstance);
}

}  // namespace vcl
