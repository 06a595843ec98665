// Window handles and window procedures.
//
// A window here is an entry in this layer's table: a handle number and the window procedure
// that currently receives its messages. Procedures are numbers too, issued by a second table,
// so that a procedure can be read with GetWindowLongA, stored, replaced with SetWindowLongA and
// called later with CallWindowProcA, exactly as on the original platform. Everything runs on
// one thread; calls may re-enter (a procedure may send further messages, replace procedures or
// destroy windows while it runs).
#pragma once
#include <cstddef>
#include <functional>

#include "platform/win/types.h"

namespace win {

using WindowProcFunction = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

constexpr int GWL_WNDPROC = -4;
constexpr int GWL_USERDATA = -21;

// Procedure table. A registered procedure stays callable until it is unregistered.
WNDPROC RegisterWindowProc(WindowProcFunction proc);
void UnregisterWindowProc(WNDPROC proc);
size_t LiveWindowProcCount();

// Window table. A new window starts with the given procedure; 0 if proc is not registered.
HWND CreateWindowHandle(WNDPROC proc);
// Sends WM_DESTROY through the current procedure, then removes the window. FALSE for an
// unknown handle.
BOOL DestroyWindow(HWND wnd);
BOOL IsWindow(HWND wnd);
size_t LiveWindowCount();

// GWL_WNDPROC reads or replaces the procedure, GWL_USERDATA a free 32-bit value. SetWindowLongA
// returns the previous value; both return 0 for an unknown window or index. Setting a
// procedure value that is not registered is refused (returns 0, nothing changes).
LONG GetWindowLongA(HWND wnd, int index);
LONG SetWindowLongA(HWND wnd, int index, LONG value);

// Calls a procedure from the table; 0 when proc is not registered.
LRESULT CallWindowProcA(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivers a message through the window's current procedure; 0 for an unknown window.
LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The program's module instance handle (never 0).
HINSTANCE GetModuleInstance();

}  // namespace win
