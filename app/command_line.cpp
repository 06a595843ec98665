/*
 * Turns the process's arguments into one of three outcomes: a text printed with an exit code, a
 * run of the icon tool, or a call of the caller's run function with the files. RunCommandLine
 * offers the arguments to the icon tool first, and only what the tool does not claim reaches
 * ParseCommandLine. Parsing has no output of its own; it returns a CommandLine whose action the
 * switch then carries out.
 */
#include "app/command_line.h"

#include "app/icon_tool.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>

#ifndef MORVANE_VERSION
#error "MORVANE_VERSION names the program's version (set by the build)"
#endif

namespace app {

namespace {

const char kUsage[] = "Usage: morvane [OPTION]... [FILE]...\n";

const char kHelp[] =
    "Takes the icons out of Windows programs, DLLs, icon and cursor files and saves them as\n"
    "icon files. The FILEs given become the list of files to browse, as if they had been\n"
    "dropped on the window, and the first is shown.\n"
    "\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "  --           treat every later argument as a FILE\n"
    "\n"
    "Without a display (no window is opened):\n"
    "  morvane --list [--json] FILE...\n"
    "      one line per icon: the file, the icon's index, its group's name or id, and each\n"
    "      image's size, bit depth and kind (bitmap or png), tab-separated or as JSON\n"
    "  morvane --extract [OPTION]... FILE...\n"
    "      writes the icons of each FILE; names are PREFIX, a serial number and the extension,\n"
    "      and start with the file's name and '-' when several FILEs are given\n"
    "      --format ico16|ico|png  the 16-colour icon file (default), the icon's whole group as\n"
    "                              stored, or a PNG of one of its images\n"
    "      --index N[,N...]        only these icons (counted from 0)\n"
    "      --size PX               for png: the image whose side is nearest PX (default: the largest)\n"
    "      --output DIR            the folder to write into (default: the current one)\n"
    "      --prefix NAME           the names' first part (default: icon)\n"
    "      --digits W, --start S   the serial number: W digits (default 3) from S (default 0)\n"
    "  Exit status: 0 when all was done, 1 when a file or icon failed, 2 for a usage error.\n";

// Joins by text alone and does not look at the disk: "a.ico" in "/home/u" becomes "/home/u/a.ico",
// and in "/" it becomes "/a.ico" without a doubled slash. "." and ".." stay in the path. An empty
// path stays empty instead of turning into the folder itself.
std::string Absolute(const std::string& path, const std::string& currentFolder) {
    if (path.empty() || path.front() == '/' || currentFolder.empty()) return path;
    if (currentFolder.back() == '/') return currentFolder + path;
    return currentFolder + "/" + path;
}

// The current folder as the bytes the system gives, or empty when it cannot be named (it has
// been removed, say); the files then keep their relative names.
std::string CurrentFolder() {
    std::string buffer(256, '\0');
    for (;;) {
        // The c_str() cuts the result at the terminator, so the unused rest of the buffer does not
        // end up in the path.
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.c_str();
        // ERANGE means that the buffer was too small, and any other error gives up at once. The
        // size doubles from 256; 1 MiB does not yet exceed the limit, so 2 MiB is the last size
        // tried.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder) {
    CommandLine line;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            if (argument == "--help") {
                line.action = CommandLine::Action::Help;
            } else if (argument == "--version") {
                line.action = CommandLine::Action::Version;
            } else {
                line.action = CommandLine::Action::Usage;
                line.badOption = argument;
            }
            // Files read before the option are dropped, so only the Run action ever carries files.
            line.files.clear();
            return line;
        } else {
            line.files.push_back(Absolute(argument, currentFolder));
        }
    }
    return line;
}

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                   const std::function<int(const std::vector<std::string>& files)>& run) {
    std::vector<std::string> arguments;
    // Starts at 1 because argv[0] is the program itself. The icon tool looks at the first argument
    // only, so "--list" after a file name is not claimed and ends below as an unknown option.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    // Our own addition: the command line that needs no display.
    if (WantsIconTool(arguments)) return RunIconTool(arguments, out, err, ::isatty(2) != 0);
    const CommandLine line = ParseCommandLine(arguments, CurrentFolder());
    switch (line.action) {
    case CommandLine::Action::Help:
        out << kUsage << kHelp;
        return 0;
    case CommandLine::Action::Version:
        out << "morvane " << MORVANE_VERSION << "\n";
        return 0;
    case CommandLine::Action::Usage:
        err << "morvane: unknown option '" << line.badOption << "'\n"
            << kUsage << "Try 'morvane --help' for more information.\n";
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    // Reached for Run alone, since the other actions have returned; the list may be empty.
    return run(line.files);
}

}  // namespace app
