// What the benchmark programs share: running wrestool (icoutils) for the comparison, fresh
// temporary folders, reading the memory high-water mark, and a reporter that keeps each
// benchmark's time for the ratios printed at the end.
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline bool HaveWrestool() { return std::system("command -v wrestool >/dev/null 2>&1") == 0; }

// Runs a program with its output thrown away; the wait status, -1 when it could not start.
inline int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// Where the benchmarks write: the disk that /tmp is on, and a memory file system (/dev/shm when
// it is a tmpfs, "" when this machine has none), which shows the program's own share of a save
// without the disk's file system.
inline const std::string kDiskRoot = "/tmp";
inline std::string MemoryRoot() {
    struct statfs fs {};
    return statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC ? std::string("/dev/shm") : std::string();
}

// False, and the benchmark marked skipped, when `root` is "" (no memory file system here).
inline bool HaveRoot(benchmark::State& state, const std::string& root) {
    if (root.empty()) state.SkipWithError("no memory file system on this machine");
    return !root.empty();
}

// A new empty folder under `root`; "" when it cannot be made.
inline std::string FreshFolder(const char* tag, const std::string& root = kDiskRoot) {
    if (root.empty()) return std::string();
    std::string pattern = root + "/morvane-bench-" + tag + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// The number of regular files in a folder and how many of them have `size` bytes.
struct FolderCount {
    size_t files = 0;
    size_t ofSize = 0;
};
inline FolderCount CountFiles(const std::string& dir, uintmax_t size) {
    FolderCount count;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        ++count.files;
        count.ofSize += entry.file_size() == size;
    }
    return count;
}

// A field of /proc/self/status in KiB (VmHWM, VmRSS); -1 when missing.
inline long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

// wrestool writing every icon group (-t14) of `file` to a new folder per iteration; the folder
// is made under `root` and removed outside the timed part. Checks that `expected` files came out.
inline void WrestoolExtract(benchmark::State& state, const std::string& file, size_t expected,
                            const std::string& root = kDiskRoot) {
    if (!HaveWrestool()) {
        state.SkipWithError("wrestool is not installed");
        return;
    }
    if (!HaveRoot(state, root)) return;
    size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = FreshFolder("wrestool", root);
        state.ResumeTiming();
        const int status = Run({"wrestool", "-x", "-t14", "-o", dir, file});
        state.PauseTiming();
        written = dir.empty() ? 0 : CountFiles(dir, 0).files;
        if (!dir.empty()) std::filesystem::remove_all(dir);
        state.ResumeTiming();
        if (status != 0 || written != expected) {
            state.SkipWithError("wrestool failed or wrote another number of files");
            break;
        }
    }
    state.counters["files"] = static_cast<double>(written);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * written));
}

// Keeps each benchmark's real time per iteration (in its own unit) for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                seconds[run.run_name.function_name] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration, or a negative number when the benchmark did not run.
    double Seconds(const std::string& name) const {
        const auto it = seconds.find(name);
        return it == seconds.end() ? -1.0 : it->second;
    }
    std::map<std::string, double> seconds;
};

// Prints "label: Nx" for theirs / ours, or why there is no ratio.
inline void PrintRatio(const RecordingReporter& reporter, const char* label, const std::string& theirs,
                       const std::string& ours) {
    const double t = reporter.Seconds(theirs), o = reporter.Seconds(ours);
    if (t > 0 && o > 0) {
        std::printf("%s: %.1fx (%.2f ms against %.2f ms)\n", label, t / o, t * 1e3, o * 1e3);
    } else {
        std::printf("%s: no ratio, %s or %s did not run\n", label, theirs.c_str(), ours.c_str());
    }
}

}  // namespace bench
