// The shell's functions: icon extraction and files dropped on a window.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

// index 0xFFFFFFFF (-1): the number of icons in the file (icon groups of a program or DLL,
// 1 for an icon or cursor file, 0 for anything else).
// index 0 .. count-1: a new icon handle for that icon, 0 when there is none.
// Other negative indexes name an icon group by its resource identifier (the absolute value).
HICON ExtractIconA(HINSTANCE instance, const char* path, UINT index);

// Drops. A window that accepts drops is told of each drop by WM_DROPFILES with a drop handle.
void DragAcceptFiles(HWND wnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. Otherwise copies file `index` into buffer (at most
// size - 1 bytes and a NUL, never cutting a multi-byte character) and returns the bytes
// copied; with a null buffer returns the name's length. 0 for a bad handle or index.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);
// The drop point in the client coordinates of the window; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

// For the window system that delivers drops.
bool WindowAcceptsDrops(HWND wnd);
HDROP CreateDropHandle(const std::vector<std::string>& paths, POINT point, bool inClientArea);
// One drop of `paths` on `wnd`: a new handle sent with WM_DROPFILES through the window's current
// procedure, then released. A procedure that does not handle drops leaves the handle alive, and
// finishing a handle that the receiver has finished does nothing (numbers are not reused).
void DropFilesOn(HWND wnd, const std::vector<std::string>& paths, POINT point, bool inClientArea);
size_t LiveDropCount();

}  // namespace win
