// Running the morvane-thumbnailer program as a file manager runs it, for the tests of the
// program: with an empty environment (no HOME, no DISPLAY, no PATH; the sanitizers' options are
// all that the child gets).
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace thumbnailer_test {

inline std::string Fixture(const std::string& name) { return std::string(MORVANE_FIXTURES_DIR) + "/" + name; }

// Starts the program on `args`, its standard error into the file `errorLog` when one is given;
// its pid, or -1 when it could not be started.
inline pid_t StartThumbnailer(const std::vector<std::string>& args, const std::string& errorLog = {}) {
    std::vector<char*> argv;
    std::string program = MORVANE_THUMBNAILER;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* v = getenv(name)) env.push_back(std::string(name) + "=" + v);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorLog.empty()) posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed != 0 ? -1 : pid;
}

// How a run ended: its exit status, or -signal when a signal ended it, or -1000 when it did not
// end within the time allowed (it is then killed).
inline int RunThumbnailer(const std::vector<std::string>& args, int seconds = 120, const std::string& errorLog = {}) {
    const pid_t pid = StartThumbnailer(args, errorLog);
    if (pid < 0) return -2000;
    int status = 0;
    if (!morvane_test::WaitForChildUntil(pid, seconds, &status)) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The names in a folder, sorted.
inline std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace thumbnailer_test
