// Window procedures bound to objects.
//
// MakeObjectInstance turns a method of an object into a window procedure that the window
// layer can call: it builds the message record from the call (result preset to 0), hands it
// to the method and returns the record's result. FreeObjectInstance releases it.
#pragma once
#include <functional>

#include "platform/win/types.h"

namespace vcl {

struct TMessage {
    win::UINT Msg = 0;
    win::WPARAM WParam = 0;
    win::LPARAM LParam = 0;
    win::LRESULT Result = 0;
};

using TWndMethod = std::function<void(TMessage& Message)>;

win::WNDPROC MakeObjectInstance(TWndMethod Method);
void FreeObjectInstance(win::WNDPROC ObjectInstance);

}  // namespace vcl
