// The program's start-up: the sequence that main() runs once a widget set is installed.
#pragma once
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace app {

// Runs the program: initialises the application (with the program's icon), sets the title
// "Morvane File", creates Form1 (the main window) and then Form2 (the help window), shows
// Form1 and runs the message loop until the main window is closed. Then the windows are
// destroyed as the program ends. Returns the process's exit code, 0.
//
// Files given (from the command line) reach the shown main window as one drop of those paths, in
// their order, before the message loop starts: a drop handle sent as WM_DROPFILES through Form1's
// current window procedure, so the file-drop component reads them and the window adopts them as
// its source file list, exactly as it does with files dropped on it. No files: no drop.
int RunProgram(const std::vector<std::string>& files = {});

// The program's icon: 32 x 32 pixels in the standard 16 colours, with transparency.
win::IconImage ProgramIconImage();

// The program's icon at `side` x `side` pixels, for the desktop's icon theme: the 32 x 32 icon
// scaled by the platform's own rule for icon images (the shell's ScaledImage). Enlarging, each pixel
// takes the source pixel under its centre, so at 64, 128 and 256 every source pixel becomes a
// square of 2, 4 or 8 pixels, and at 48 (one and a half) the source pixels become 1 and 2 pixels
// wide and high in turn: every edge stays hard and no colour is mixed. Shrinking, each pixel
// combines the source pixels whose centres fall in it, colours and masks alike, with AND.
win::IconImage ProgramIconImage(int32_t side);

}  // namespace app
