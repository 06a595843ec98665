// The options of the command line that needs no display, `morvane --list` and
// `morvane --extract`, read from the whole command line by the programs' one reader
// (options.h) and checked at once: each value is turned into what it stands for (a format into
// its save kind, an index list into numbers) or refused as a usage error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "iconfile/stored_icon_file.h"

namespace cli {

struct ToolOptions {
    bool list = false;  // --list; otherwise --extract
    bool json = false;
    bool jsonLines = false;  // --json-lines: one JSON object a line, no array
    bool recursive = false;  // folders among the inputs are walked
    bool mainOnly = false;   // --main: only icon 0, the one Windows shows for the file
    iconfile::SaveKind kind = iconfile::SaveKind::SixteenColours;
    std::vector<uint32_t> indexes;  // empty: every icon
    int size = 0;
    std::string output = ".";
    std::string prefix = "icon";
    int digits = -1;  // as many as the largest number written needs, and at least 3
    int start = 0;
    std::vector<std::string> files;
    // --files-from: a file of names ("-" for standard input) read after `files`, separated by
    // line breaks, or by NULs with `nullSeparated`.
    bool hasFilesFrom = false;
    std::string filesFrom;
    bool nullSeparated = false;
};

struct ToolArguments {
    enum class Action {
        NotTool,  // neither --list nor --extract: the window's command line
        Help,
        Version,
        Run,    // list or extract, as `options` say
        Usage,  // `problem` says what is wrong
    };
    Action action = Action::NotTool;
    ToolOptions options;
    std::string problem;
};

// Reads the arguments after the program's name. The first of --help and --version among the
// options before any unreadable one decides; otherwise --list or --extract (-l, -x) anywhere
// before `--` makes it the command line's, whose other options are then checked; a command line
// with neither is left to the window (NotTool), whatever else it holds.
ToolArguments ReadToolArguments(const std::vector<std::string>& arguments);

// The options' part of the help text.
extern const char kToolHelp[];

}  // namespace cli
