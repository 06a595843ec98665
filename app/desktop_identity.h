// How the desktop knows the program. The desktop entry io.github.morvane.Morvane.desktop names it
// "Morvane File", the application's title, in the application menu and on the task bar; the
// program's windows carry the window class (X11, the entry's StartupWMClass) and the application
// id (Wayland, the entry's file name) that tie them to that entry, so the desktop shows the
// entry's name and icon for them. Their captions stay as the design has them.
#pragma once

namespace app {

// The entry's StartupWMClass, and both parts of the window class (WM_CLASS instance and class) of
// every top-level window of the program: the program's own name.
inline constexpr char kDesktopId[] = "morvane";

// The desktop entry's file name without ".desktop", which is also the component id of the
// program's AppStream metainfo (a reverse domain name, as AppStream asks) and the application id
// of its windows on Wayland.
inline constexpr char kDesktopEntryId[] = "io.github.morvane.Morvane";

// The arguments that the program gives Qt: its own path (Qt takes nothing else from the command
// line), then "-name" kDesktopId, which makes kDesktopId the instance part of the window class
// whatever name the program was started by. Must live as long as the application object.
class QtArguments {
public:
    explicit QtArguments(char* program);
    QtArguments(const QtArguments&) = delete;
    QtArguments& operator=(const QtArguments&) = delete;

    int& argc() { return argc_; }
    char** argv() { return argv_; }

private:
    char name_[sizeof "-name"];
    char id_[sizeof kDesktopId];
    int argc_ = 3;
    char* argv_[4];
};

// Names the application kDesktopId (the class part of the window class) and gives kDesktopEntryId
// as the desktop file name (the application id on Wayland). Call it before any window is made. The
// application's display name stays unset: Qt would add it to every window's caption.
void NameTheProgramForTheDesktop();

}  // namespace app
