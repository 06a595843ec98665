// The command line run as the program runs it (through RunCommandLine), for the command line's
// tests: its status and what it printed, and the folders and files it wrote.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/command_line.h"

namespace cli_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline const fs::path kFixtures = MORVANE_FIXTURES_DIR;
inline const std::string kDll = (kFixtures / "pe32/icons7.dll").string();

struct ToolRun {
    int status;
    std::string out, err;
    bool window = false;  // the window program was asked for instead
};
inline ToolRun Tool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "morvane");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    ToolRun run{};
    run.status = app::RunCommandLine(static_cast<int>(arguments.size()), argv.data(), out, err,
                                     [&run](const std::vector<std::string>&) {
                                         run.window = true;
                                         return 99;
                                     });
    run.out = out.str();
    run.err = err.str();
    return run;
}

inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace cli_test
