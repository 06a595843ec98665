// `morvane --extract` killed with SIGKILL at random moments, over a folder where the first
// names hold nothing and the rest hold earlier files: after each kill every name holds its
// earlier file or the complete new one, the new ones in the order of the icons, and nothing else
// is left in the folder but, where the kill fell between the two calls that name a file and
// rename it into place, that one file. The command line runs in a child process, as the program
// runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/tool.h"
#include "iconfile/stored_icon_file.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kSource = std::string(MORVANE_FIXTURES_DIR) + "/large/large2000.dll";
constexpr int kIcons = 600;
constexpr int kNewNames = 100;

std::string NameOf(int index) {
    char name[20];
    std::snprintf(name, sizeof name, "icon%04d.ico", index);
    return name;
}
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
std::string EarlierContents(int index) { return "earlier file " + std::to_string(index); }

pid_t StartExtract(const std::string& dir) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    std::ostringstream out, err;
    const cli::ToolArguments arguments = cli::ReadToolArguments({"--extract", "--format", "ico", "--digits", "4", "--index",
                                         [] {
                                             std::string list = "0";
                                             for (int i = 1; i < kIcons; ++i) list += "," + std::to_string(i);
                                             return list;
                                         }(),
                                         "--output", dir, kSource});
    _exit(arguments.action == cli::ToolArguments::Action::Run ? cli::RunTool(arguments.options, out, err, false) : 2);
}

void PrepareFolder(const std::string& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    for (int i = kNewNames; i < kIcons; ++i) std::ofstream(dir + "/" + NameOf(i), std::ios::binary) << EarlierContents(i);
}

TEST(IconToolKill, AKilledExtractionLeavesEveryNameWholeAndNoLitter) {
    morvane_test::ScratchFolder folder{"cli-kill"};
    const std::string dir = folder.path();
    // The saves' files are unnamed where the file system has them; without, the files waiting
    // for the sync have names of their own, which a kill may leave (the window's batch test
    // covers that fallback).
    const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "the file system of " << dir << " has no unnamed files (O_TMPFILE)";
    ::close(probe);
    std::vector<std::string> expected(kIcons);
    std::set<std::string> names;
    for (int i = 0; i < kIcons; ++i) {
        const std::vector<uint8_t> bytes = iconfile::StoredIconFileBytes(kSource, static_cast<uint32_t>(i), iconfile::SaveKind::Original);
        expected[static_cast<size_t>(i)].assign(bytes.begin(), bytes.end());
        names.insert(NameOf(i));
    }
    auto whole = Clock::duration::max();
    for (int run = 0; run < 3; ++run) {
        PrepareFolder(dir);
        const auto started = Clock::now();
        ASSERT_EQ(morvane_test::WaitForChild(StartExtract(dir)), 0);
        whole = std::min(whole, Clock::now() - started);
    }
    for (int i = 0; i < kIcons; ++i) ASSERT_EQ(ReadAll(dir + "/" + NameOf(i)), expected[static_cast<size_t>(i)]) << NameOf(i);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    long span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
    constexpr int kRuns = 40;
    int killedMidway = 0, leftOne = 0;
    for (int run = 0; run < kRuns && !HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        PrepareFolder(dir);
        const long wait = std::uniform_int_distribution<long>(0, span)(random);
        const pid_t pid = StartExtract(dir);
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
        kill(pid, SIGKILL);
        const int status = morvane_test::WaitForChild(pid);
        if (WIFSIGNALED(status)) {
            ++killedMidway;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            span = span * 3 / 4;
        }
        int lastNew = -1, firstOld = kIcons;
        for (int i = 0; i < kIcons; ++i) {
            const std::string path = dir + "/" + NameOf(i);
            if (i < kNewNames && !fs::exists(fs::symlink_status(path))) {
                firstOld = std::min(firstOld, i);
                continue;
            }
            const std::string contents = ReadAll(path);
            if (contents == expected[static_cast<size_t>(i)]) {
                lastNew = i;
            } else {
                EXPECT_EQ(contents, i < kNewNames ? "(nothing)" : EarlierContents(i)) << NameOf(i);
                firstOld = std::min(firstOld, i);
            }
        }
        EXPECT_LT(lastNew, firstOld) << "the new files went in place in the icons' order";
        int litter = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (names.count(name)) continue;
            ++litter;
            EXPECT_TRUE(name.rfind(".~", 0) == 0 && firstOld < kIcons && ReadAll(entry.path()) == expected[static_cast<size_t>(firstOld)])
                << "left in the folder: " << name;
        }
        EXPECT_LE(litter, 1) << "at most the one file between its link and its rename";
        leftOne += litter;
    }
    std::printf("%d runs, %d killed midway, extraction %lld us, runs that left the one file between its link and "
                "its rename %d\n",
                kRuns, killedMidway, static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(whole).count()),
                leftOne);
    EXPECT_GE(killedMidway, kRuns / 2) << "most kills fall inside the run";
}

}  // namespace
