// The `morvane` command: the command line, which needs no display, runs here (help, version,
// usage, --list, --extract), and the window program is started in this same process, with the
// same arguments, only when the window is asked for. So the command line never loads the window
// system's libraries, whose loading costs a start of the window program some 13 ms.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "app/cli/command_line.h"

#ifndef MORVANE_WINDOW_PROGRAM
#error "MORVANE_WINDOW_PROGRAM names the window program beside this one, relative to its folder (set by the build)"
#endif

namespace {

// The folder of this program's own file, as the system names it.
std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/'));
}

}  // namespace

int main(int argc, char* argv[]) {
    return app::RunCommandLine(argc, argv, std::cout, std::cerr, [argv](const std::vector<std::string>&) {
        // The window program beside this one in a build, or where the package installs it.
        const std::string folder = OwnFolder();
        for (const std::string& candidate : {folder + "/morvane-window", folder + "/" + MORVANE_WINDOW_PROGRAM}) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                std::cout.flush();
                ::execv(candidate.c_str(), argv);
                std::cerr << "morvane: cannot start " << candidate << ": " << std::strerror(errno) << "\n";
                return 1;
            }
        }
        std::cerr << "morvane: the window program morvane-window is not installed beside " << folder << "\n";
        return 1;
    });
}
