// The program's command line: `morvane [FILE...]`, as a file manager's "Open With" starts it,
// and the command line that needs no display (tool.h). The files given become the source file
// list exactly as if they had been dropped on the main window; `--help` and `--version` print
// one short text each; `--` ends the options.
#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace app {

struct CommandLine {
    enum class Action {
        Run,      // start the program, with `files` as the source file list when there are any
        Help,     // print the help text and exit 0
        Version,  // print the version and exit 0
        Usage,    // an unknown option: print it with the usage and exit 2
    };
    Action action = Action::Run;
    // The files in the order given, each made absolute against the current folder (a drop names
    // files by full paths); their bytes are otherwise kept as they are.
    std::vector<std::string> files;
    std::string badOption;  // for Usage: the option that was not understood, as written
};

// Reads the arguments after the program's name by the window's rules, with the programs' one
// reader (cli/options.h): the window knows --help and --version; options may stand anywhere
// before "--", and every other argument ("-" too) is a file. The first option decides: `--help`
// or `--version` wins over files before or after it, and an unknown option stops the reading.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder);

// The program's command-line front: parses `argv`, runs the command line that needs no display
// when --list or --extract is given, prints the help, the version or the usage (the usage to
// `err`), or calls `run` with the files. Returns the process's exit code: 0 for help and
// version, 2 for an unknown option or a usage error, the command line's status, otherwise what
// `run` returns.
int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                   const std::function<int(const std::vector<std::string>& files)>& run);

}  // namespace app
