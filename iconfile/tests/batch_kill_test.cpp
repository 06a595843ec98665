// A batch save killed with SIGKILL at random moments. The save runs in a child process, the
// program's path for every icon (ExtractIconA, TIcon, TPicture::SaveToFile, CorrectIconFile)
// inside one rtl::ReplacementBatch as the save command runs it, into a folder where the first
// icons' names hold nothing and the others hold earlier files, so that the kill falls in the
// files put in place at once, in the files waiting for the batch's sync, or in their renames.
// After each kill every output name holds its earlier file or the complete corrected new one
// (the correction mends the file before it has its name, so no name ever holds the icon save's
// uncorrected file), the new ones in the batch's order, and where the file system has unnamed
// files nothing else is in the folder but, when the kill fell between the two calls that name a
// file and rename it into place, that one file. Where it has none (forced here), the named
// temporaries of the waiting files are what a kill can leave, never more than one sync's worth,
// and the names hold no wrong file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "iconfile/tests/program_save.h"
#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kSource = std::string(MORVANE_FIXTURES_DIR) + "/large/large2000.dll";
constexpr int kIcons = 700;      // more than two syncs' worth of waiting files
constexpr int kNewNames = 100;   // the first names hold nothing before the batch
constexpr int kMostHeld = 256;   // the files a batch lets wait before it syncs them

std::string NameOf(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "ic%04d.ico", index);
    return name;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A saved file as the icon save writes it, before the correction sets its two bytes.
std::string Uncorrected(std::string file) {
    file[8] = 4;
    file[42] = 0;
    return file;
}

std::string EarlierContents(int index) { return "earlier file " + std::to_string(index); }

// Runs the batch in a child process; returns its pid. The child exits 0 when every icon was
// saved, 1 otherwise.
pid_t StartBatch(const std::string& dir, bool unnamed) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int status = 0;
    try {
        rtl::AllowUnnamedFiles(unnamed);
        rtl::ReplacementBatch replacements;
        for (int i = 0; i < kIcons; ++i) {
            const auto save =
                morvane_test::SaveAsProgramDoes(kSource, static_cast<uint32_t>(i), dir + "/" + NameOf(i), &replacements);
            if (save.outcome != morvane_test::ProgramSave::Outcome::Saved) status = 1;
        }
        replacements.Finish();
    } catch (...) {
        status = 1;
    }
    _exit(status);
}

// The folder as the test lays it out before each run.
void PrepareFolder(const std::string& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    for (int i = kNewNames; i < kIcons; ++i) {
        std::ofstream(dir + "/" + NameOf(i), std::ios::binary) << EarlierContents(i);
    }
}

class BatchKill : public ::testing::TestWithParam<bool> {
protected:
    bool Unnamed() const { return GetParam(); }
    morvane_test::ScratchFolder folder{"kill"};
};

TEST_P(BatchKill, AKilledBatchLeavesEveryNameWholeAndNoLitter) {
    const std::string dir = folder.path();
    // The new files, from batches that run to their end, and how long the shortest one took.
    auto whole = Clock::duration::max();
    for (int run = 0; run < 3; ++run) {
        PrepareFolder(dir);
        const auto started = Clock::now();
        ASSERT_EQ(morvane_test::WaitForChild(StartBatch(dir, Unnamed())), 0);
        whole = std::min(whole, Clock::now() - started);
    }
    std::vector<std::string> saved(kIcons);
    std::set<std::string> names;
    for (int i = 0; i < kIcons; ++i) {
        saved[i] = ReadAll(dir + "/" + NameOf(i));
        ASSERT_EQ(saved[i].size(), 766u) << NameOf(i);
        names.insert(NameOf(i));
    }
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(dir)) after.insert(entry.path().filename().string());
    ASSERT_EQ(after, names) << "a batch that ends leaves only its files";

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Delays spread over the whole batch; a batch that ends before its kill shortens the span,
    // since how long a batch takes varies with what the disk still has to write.
    long span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
    constexpr int kRuns = 60;
    int killedMidway = 0, mostLitter = 0, caughtBetween = 0;
    std::map<std::string, int> reached;  // how far the runs got, roughly
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        PrepareFolder(dir);
        const long wait = std::uniform_int_distribution<long>(0, span)(random);
        const pid_t pid = StartBatch(dir, Unnamed());
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
        kill(pid, SIGKILL);
        const int status = morvane_test::WaitForChild(pid);
        ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        if (WIFSIGNALED(status)) {
            ++killedMidway;
        } else {
            span = span * 3 / 4;
        }

        int lastNew = -1, firstEarlier = kIcons, uncorrected = 0;
        for (int i = 0; i < kIcons; ++i) {
            const std::string path = dir + "/" + NameOf(i);
            if (i < kNewNames && !fs::exists(fs::symlink_status(path))) {
                firstEarlier = std::min(firstEarlier, i);  // a new name not reached
                continue;
            }
            const std::string contents = ReadAll(path);
            if (contents == saved[i]) {
                lastNew = i;
            } else if (contents == Uncorrected(saved[i])) {
                ++uncorrected;
                firstEarlier = std::min(firstEarlier, i);
            } else {
                EXPECT_EQ(contents, i < kNewNames ? "(nothing)" : EarlierContents(i))
                    << NameOf(i) << " holds neither its earlier file nor the complete new one";
                firstEarlier = std::min(firstEarlier, i);
            }
        }
        EXPECT_LT(lastNew, firstEarlier) << "the new files went in place in the batch's order";
        EXPECT_EQ(uncorrected, 0) << "no name holds a file that is not corrected";

        // Anything else in the folder. Where files are unnamed, the only thing a kill can leave
        // is the one file caught between the two calls that name it and rename it into place
        // (the system has no call that does both): the complete corrected file of the next name
        // in the batch's order, under a temporary name. Where they are named, the files waiting
        // for the sync and the files on their way.
        int litter = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (names.count(name)) continue;
            ++litter;
            const std::string contents = ReadAll(entry.path());
            if (!Unnamed()) {
                EXPECT_EQ(name.rfind(".~", 0), 0u) << "only a temporary name: " << name;
                continue;
            }
            const bool nextInPlace = name.rfind(".~", 0) == 0 && firstEarlier < kIcons && contents == saved[firstEarlier];
            EXPECT_TRUE(nextInPlace) << "left in the folder: " << name << " after " << wait << " us";
        }
        if (Unnamed()) {
            EXPECT_LE(litter, 1) << "at most the one file between its link and its rename";
            if (litter > 0) ++caughtBetween;
        } else {
            // The waiting files, the file being saved and its corrected copy.
            EXPECT_LE(litter, kMostHeld + 2) << "at most one sync's worth of waiting files";
        }
        mostLitter = std::max(mostLitter, litter);
        reached[lastNew < 0 ? "none" : lastNew < kNewNames ? "new names" : lastNew + 1 < kIcons ? "waiting files" : "all"]++;
        if (HasFailure()) break;
    }
    std::string spread;
    for (const auto& [stage, count] : reached) spread += " " + stage + ": " + std::to_string(count);
    std::printf("%s files: %d runs, %d killed midway, batch %lld us; new files in place:%s; most entries left %d, "
                "runs that left the one file between its link and its rename %d\n",
                Unnamed() ? "unnamed" : "named", kRuns, killedMidway,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(whole).count()),
                spread.c_str(), mostLitter, caughtBetween);
    EXPECT_GE(killedMidway, kRuns / 2) << "most kills fall inside the batch";
}

INSTANTIATE_TEST_SUITE_P(Files, BatchKill, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

}  // namespace
