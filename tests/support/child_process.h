// Runs a piece of work in a child process, so that a test can watch for work that blocks for
// good (a pipe opened or read where a file was meant) without hanging itself.
#pragma once
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

namespace morvane_test {

constexpr int kChildTimedOut = -1;

// Waits for the child `pid` to end, however long it takes; its wait status.
inline int WaitForChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Waits up to `seconds` for the child `pid` to end, putting its wait status in *status; false
// when it had not ended by then, and was killed (and reaped).
inline bool WaitForChildUntil(pid_t pid, int seconds, int* status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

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
    int status = 0;
    if (!WaitForChildUntil(child, seconds, &status)) return kChildTimedOut;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

// The users that a test of file permissions runs its work as: this process's own user and, when
// that is root (as in CI), also an ordinary user (nobody, 65534), for whom permission bits count.
inline std::vector<uid_t> UsersToRunAs() {
    if (geteuid() != 0) return {geteuid()};
    return {0, 65534};
}

// RunInChild, with the child switched to user and group `uid` first when that is not this
// process's user (which needs root). A child that cannot switch exits with 254.
template <typename Work>
int RunInChildAs(uid_t uid, Work work, int seconds = 10) {
    return RunInChild(
        [&]() -> int {
            if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) return 254;
            return work();
        },
        seconds);
}

}  // namespace morvane_test
