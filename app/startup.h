// The program's start-up: the sequence that main() runs once a widget set is installed.
#pragma once
#include "platform/gdi/gdi.h"

namespace app {

// Runs the program: initialises the application (with the program's icon), sets the title
// "Morvane File", creates Form1 (the main window) and then Form2 (the help window), shows
// Form1 and runs the message loop until the main window is closed. Then the windows are
// destroyed as the program ends. Returns the process's exit code, 0.
int RunProgram();

// The program's icon: 32 x 32 pixels in the standard 16 colours, with transparency.
win::IconImage ProgramIconImage();

}  // namespace app
