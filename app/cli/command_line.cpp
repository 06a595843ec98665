/*
 * Turns the program's arguments into one outcome: help, version, a usage error, a run of the tool
 * that needs no display, or a call of the caller's `run` with the files. RunCommandLine asks the
 * tool's reader first, and only arguments that it leaves alone reach ParseCommandLine. That one
 * makes file names absolute against the folder CurrentFolder reports. Both routes share the same
 * help and version printers, and both answer a usage error on `err` with status 2.
 */
#include "app/cli/command_line.h"

#include "app/cli/options.h"
#include "app/cli/tool.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>

#ifndef MORVANE_VERSION
#error "MORVANE_VERSION names the program's version (set by the build)"
#endif

namespace app {

namespace {

const char kUsage[] = "Usage: morvane [OPTION]... [FILE]...\n";

const char kHelpText[] =
    "Takes the icons out of Windows programs, DLLs, icon and cursor files and saves them as\n"
    "icon files. The FILEs given become the list of files to browse, as if they had been\n"
    "dropped on the window, and the first is shown.\n"
    "\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "  --           treat every later argument as a FILE\n"
    "\n";

// Joins text only: "." and ".." stay in the path and the disk is not consulted. With "/home/u",
// "a.ico" becomes "/home/u/a.ico"; an empty path stays empty instead of turning into the folder.
std::string Absolute(const std::string& path, const std::string& currentFolder) {
    if (path.empty() || path.front() == '/' || currentFolder.empty()) return path;
    // The root folder already ends in a slash: "/" and "a.ico" give "/a.ico", not "//a.ico".
    if (currentFolder.back() == '/') return currentFolder + path;
    return currentFolder + "/" + path;
}

// The current folder as the bytes the system gives, or empty when it cannot be named (it has
// been removed, say); the files then keep their relative names.
std::string CurrentFolder() {
    std::string buffer(256, '\0');
    for (;;) {
        // Going through c_str() cuts the result at the NUL; the buffer itself would carry its
        // unused tail into every joined path.
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.c_str();
        // Only ERANGE, a buffer too small, is worth another try. Doubling from 256 bytes ends
        // after a try with 2 MiB, so the loop is bounded.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

enum WindowOption { kHelp, kVersion };

const char kTry[] = "Try 'morvane --help' for more information.\n";

int PrintHelp(std::ostream& out) {
    out << kUsage << kHelpText << cli::kToolHelp;
    return 0;
}

int PrintVersion(std::ostream& out) {
    out << "morvane " << MORVANE_VERSION << "\n";
    return 0;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder) {
    const cli::ParsedArguments parsed =
        cli::ParseArguments(arguments, {{kHelp, "help", 0, false}, {kVersion, "version", 0, false}});
    CommandLine line;
    // Options are looked at before the error, so a known option read ahead of an unknown one wins:
    // "--help --bogus" prints the help.
    if (!parsed.options.empty()) {
        line.action = parsed.options.front().id == kHelp ? CommandLine::Action::Help : CommandLine::Action::Version;
    } else if (!parsed.error.empty()) {
        line.action = CommandLine::Action::Usage;
        line.badOption = parsed.errorWord;
    } else {
        for (const std::string& file : parsed.operands) line.files.push_back(Absolute(file, currentFolder));
    }
    return line;
}

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                   const std::function<int(const std::vector<std::string>& files)>& run) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    // Our own addition: the command line that needs no display, whose options the help lists too.
    const cli::ToolArguments tool = cli::ReadToolArguments(arguments);
    switch (tool.action) {
    case cli::ToolArguments::Action::Help: return PrintHelp(out);
    case cli::ToolArguments::Action::Version: return PrintVersion(out);
    case cli::ToolArguments::Action::Usage:
        err << "morvane: " << tool.problem << "\n" << kUsage << kTry;
        return 2;
    case cli::ToolArguments::Action::Run: return cli::RunTool(tool.options, out, err, ::isatty(2) != 0);
    case cli::ToolArguments::Action::NotTool: break;
    }
    const CommandLine line = ParseCommandLine(arguments, CurrentFolder());
    switch (line.action) {
    case CommandLine::Action::Help: return PrintHelp(out);
    case CommandLine::Action::Version: return PrintVersion(out);
    case CommandLine::Action::Usage:
        err << "morvane: unknown option '" << line.badOption << "'\n" << kUsage << kTry;
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    return run(line.files);
}

}  // namespace app
