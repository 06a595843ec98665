// Runs a piece of work in a child process, so that a test can watch for work that blocks for
// good (a pipe opened or read where a file was meant) without hanging itself.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <thread>

namespace morvane_test {

constexpr int kChildTimedOut = -1;

// Runs `work` in a child process and waits up to `seconds` for it. Gives the child's exit
// status (what `work` returned, 0 to 254; 255 when it threw), or kChildTimedOut when it had not
// finished in time and was killed. The child shares nothing with the test but the file system.
template <typename Work>
int RunInChild(Work work, int seconds = 10) {
    const pid_t child = fork();
    if (child < 0) return -2;
    if (child == 0) {
        int status = 255;
        try {
            status = work();
        } catch (...) {
        }
        _exit(status);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return kChildTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

}  // namespace morvane_test
