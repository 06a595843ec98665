// The inputs of a run, one at a time and in order: the FILEs as given, then the names read from
// --files-from; with --recursive, each of them that is a folder stands for every regular file
// under it (rtl::FolderWalk: path order, no link followed below it). A list of a million names
// or a tree of a million files is read as the run goes, never held whole.
#pragma once
#include <istream>
#include <memory>
#include <string>

#include "app/cli/tool_options.h"
#include "platform/rtl/folder_walk.h"

namespace cli {

struct Input {
    std::string path;
    // Why this input cannot be read, in English, when that is already known here (a folder of a
    // walk that cannot be read, a list that cannot be opened); empty otherwise.
    std::string problem;
    // Found by a walk rather than named: a file of it without icons is passed over silently.
    bool walked = false;
};

class Inputs {
public:
    explicit Inputs(const ToolOptions& o);
    ~Inputs();
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    // The next input into *input; false when there are no more.
    bool Next(Input* input);

private:
    // The next name given, on the command line or in the list; false after the last.
    bool NextName(std::string* name, std::string* problem);

    const ToolOptions& o_;
    size_t operand_ = 0;
    bool listOpened_ = false;
    std::unique_ptr<std::istream> listFile_;
    std::istream* list_ = nullptr;
    std::unique_ptr<rtl::FolderWalk> walk_;
};

}  // namespace cli
