#include "app/command_line.h"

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
    "  --           treat every later argument as a FILE\n";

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
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.c_str();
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
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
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
    return run(line.files);
}

}  // namespace app
