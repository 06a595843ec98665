// The making of the program's QApplication, which needs a window system to talk to.
#pragma once
#include <QApplication>
#include <memory>

namespace qtws {

// The application for `argc` and `argv` (which must outlive it). Where Qt finds no platform it
// can start (no display: DISPLAY and WAYLAND_DISPLAY unset, or naming a server that is not there),
// Qt would print its plugin's messages and abort; instead the program says so in one line on
// standard error, "<program>: cannot open a window: ...", and exits with status 1. Qt's messages
// about its platform while the application is made are held back until it is made, and dropped
// when it cannot be.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv, const char* program);

}  // namespace qtws
