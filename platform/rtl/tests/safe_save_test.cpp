// The safe save and the replacement batch on real files: what stands at the name, what a failure
// or a kill leaves, the syncs, descriptors running short and a full disk. Every case both with
// unnamed files and with named temporaries (the way of a file system without unnamed files).
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/tests/planted_entries.h"
#include "tests/support/child_process.h"
#include "tests/support/placed_file.h"

using namespace rtl;
using namespace rtl_test;
namespace fs = std::filesystem;

namespace {

class SafeSaveTest : public PlantedEntries {
protected:
    // The names in the folder that only a file on its way stands under.
    int Temporaries() const {
        int count = 0;
        for (const std::string& name : Listing()) count += name.rfind(".~", 0) == 0;
        return count;
    }
    const std::set<std::string> kTargets = {"precious", "folder"};
};

// A complete file takes the place of whatever has the name (never through it); a folder, a
// read-only file and a path that cannot hold a file are refused, and nothing is left behind.
TEST_P(SafeSaveTest, WhatStandsAtTheNameIsReplacedOrRefused) {
    for (const EntryCase& c : kEntries) {
        SCOPED_TRACE(c.what);
        const std::string name = Path("out.ico");
        Plant(c.entry, name);
        SafeSave save(name);
        ASSERT_TRUE(save.IsOpen());
        EXPECT_TRUE(save.Write(std::string("complete").data(), 8));
        EXPECT_EQ(save.Commit(), PlaceResult::Placed);
        EXPECT_FALSE(save.IsOpen());
        EXPECT_EQ(save.Syncs(), c.entry == Entry::None ? 0u : 1u) << "a replacing file is synced first";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        EXPECT_EQ(ReadAll(name), "complete");
        ExpectTargetsUntouched();
        std::set<std::string> expected = kTargets;
        expected.insert("out.ico");
        EXPECT_EQ(Listing(), expected);
        fs::remove(name);
    }

    WriteAll(Path("plain"), "data");
    WriteAll(Path("readonly"), "kept");
    ASSERT_EQ(chmod(Path("readonly").c_str(), 0444), 0);
    const struct {
        const char* what;
        std::string name;
        bool opens;  // whether the save can make its file beside the name
        int error;
    } refused[] = {
        {"a folder", Path("folder"), true, EISDIR},
        {"a read-only file", Path("readonly"), true, EACCES},
        {"a missing folder", Path("nodir/out.ico"), false, ENOENT},
        {"a path through a file", Path("plain/out.ico"), false, ENOTDIR},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        SafeSave save(c.name);
        EXPECT_EQ(save.IsOpen(), c.opens);
        if (c.opens) {
            EXPECT_TRUE(save.Write("new", 3));
            EXPECT_EQ(save.Commit(), PlaceResult::RenameFailed);
        } else {
            EXPECT_FALSE(save.Write("new", 3)) << "a save that failed stays failed";
            EXPECT_EQ(save.Commit(), PlaceResult::RenameFailed);
        }
        EXPECT_EQ(save.Error(), c.error);
        EXPECT_EQ(Temporaries(), 0) << "nothing left beside the name";
    }
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    EXPECT_TRUE(fs::is_empty(Path("folder")));
    EXPECT_EQ(ReadAll(Path("readonly")), "kept");
    EXPECT_FALSE(fs::exists(Path("nodir")));
}

// The new file is made beside its name, on the folder's file system: without a name while it is
// written where unnamed files are to be had, else under a fresh ".~" name of its own. A save that
// is given up leaves nothing, and the name is untouched until the commit. A committed file has
// the mode of any new file.
TEST_P(SafeSaveTest, TheFileIsMadeBesideTheNameAndGoesWhenTheSaveIsGivenUp) {
    WriteAll(Path("ic000.ico"), "old");
    {
        SafeSave first(Path("ic000.ico")), second(Path("ic000.ico"));
        ASSERT_TRUE(first.IsOpen());
        ASSERT_TRUE(second.IsOpen());
        EXPECT_TRUE(first.Write("new", 3));
        EXPECT_EQ(Temporaries(), Unnamed() ? 0 : 2) << "two distinct fresh names when named";
        EXPECT_EQ(ReadAll(Path("ic000.ico")), "old");
        SafeSave moved = std::move(first);
        EXPECT_FALSE(first.IsOpen());
        EXPECT_TRUE(moved.IsOpen());
        moved.Discard();
        EXPECT_EQ(Temporaries(), Unnamed() ? 0 : 1);
    }
    EXPECT_EQ(Temporaries(), 0) << "the destructor discards what was not committed";
    EXPECT_EQ(ReadAll(Path("ic000.ico")), "old");

    const mode_t old = umask(027);
    SafeSave save(Path("new.ico"));
    umask(old);
    ASSERT_EQ(save.Commit(), PlaceResult::Placed);
    struct stat st {};
    struct stat dir {};
    ASSERT_EQ(stat(Path("new.ico").c_str(), &st), 0);
    ASSERT_EQ(stat(folder.path().c_str(), &dir), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_dev, dir.st_dev);
}

// What the save wrote is read back from its own file, whatever takes the name meanwhile, and the
// commit then replaces that entry without following it.
TEST_P(SafeSaveTest, TheSaveReadsBackItsOwnFileWhateverTakesTheName) {
    for (const EntryCase& c : kEntries) {
        SCOPED_TRACE(c.what);
        const std::string name = Path("out.ico");
        SafeSave save = morvane_test::SaveOf(name, std::string("saved bytes"));
        Plant(c.entry, name);
        char back[32] = {};
        EXPECT_EQ(save.ReadAt(6, back, sizeof back), 5);
        EXPECT_EQ(std::string(back, 5), "bytes");
        EXPECT_EQ(save.ReadAt(0, back, 5), 5);
        EXPECT_EQ(std::string(back, 5), "saved");
        ExpectTargetsUntouched();
        EXPECT_EQ(save.Commit(), PlaceResult::Placed);
        EXPECT_EQ(ReadAll(name), "saved bytes");
        ExpectTargetsUntouched();
        fs::remove(name);
    }
}

// A commit as a new file takes only a name that holds nothing, also when the entry came there
// while the file was written: whatever stands there stays, and nothing is left beside it.
TEST_P(SafeSaveTest, ACommitAsNewLeavesWhatCameToTheNameMeanwhile) {
    for (const EntryCase& c : kEntries) {
        SCOPED_TRACE(c.what);
        const std::string name = Path("out.png");
        SafeSave save = morvane_test::SaveOf(name, std::string("new"));
        Plant(c.entry, name);
        EXPECT_EQ(save.CommitAsNew(), c.entry == Entry::None ? PlaceResult::Placed : PlaceResult::RenameFailed);
        EXPECT_EQ(save.Error(), c.entry == Entry::None ? 0 : EEXIST);
        if (c.entry == Entry::None || c.entry == Entry::File) {
            EXPECT_EQ(ReadAll(name), c.entry == Entry::None ? "new" : "old");
        }
        EXPECT_EQ(Temporaries(), 0);
        ExpectTargetsUntouched();
        fs::remove(name);
    }
}

// A named temporary that is no longer the save's file (removed, or another file put under its
// name) is never moved into place.
TEST_P(SafeSaveTest, ATemporaryNameTakenOverIsNotPutInPlace) {
    if (Unnamed()) GTEST_SKIP() << "an unnamed file has no name to take over";
    WriteAll(Path("out.ico"), "old");
    SafeSave save = morvane_test::SaveOf(Path("out.ico"), std::string("new"));
    std::string temp;
    for (const std::string& name : Listing())
        if (name.rfind(".~", 0) == 0) temp = Path(name);
    ASSERT_FALSE(temp.empty());
    fs::remove(temp);
    WriteAll(temp, "planted");
    EXPECT_EQ(save.Commit(), PlaceResult::RenameFailed);
    EXPECT_EQ(save.Error(), ENOENT);
    EXPECT_EQ(ReadAll(Path("out.ico")), "old");
    EXPECT_EQ(ReadAll(temp), "planted") << "the other file is not ours to remove";
}

// Inside a batch, a file that would replace another waits complete (unnamed, or under its
// temporary name): the name keeps the old file, and a file for a new name waits behind it. The
// waiting files go in place, in order, after one sync: when 256 wait and one more comes, and when
// the batch finishes. Nothing temporary is left. The correction's way is followed: each file is
// read back from its save and replaced there by a second one before the commit.
TEST_P(SafeSaveTest, ABatchHoldsReplacementsForOneSyncAndPutsThemInPlaceInOrder) {
    constexpr int kFiles = 300;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back(Path("ic" + std::to_string(1000 + i) + ".ico"));
        if (i != 5) WriteAll(names.back(), "old");
    }
    {
        ReplacementBatch batch;
        for (int i = 0; i < kFiles; ++i) {
            const std::string saved = "saved " + std::to_string(i);
            SafeSave save = morvane_test::SaveOf(names[i], saved, &batch);
            std::string back(saved.size(), '?');
            ASSERT_EQ(save.ReadAt(0, back.data(), back.size()), static_cast<ssize_t>(back.size()));
            ASSERT_EQ(back, saved);
            save = morvane_test::SaveOf(names[i], "corrected " + std::to_string(i), save.Batch());
            ASSERT_EQ(save.Commit(), PlaceResult::Placed) << i;
            EXPECT_EQ(save.Syncs(), 0u);
            if (i < 6) {
                EXPECT_EQ(fs::exists(names[i]) ? ReadAll(names[i]) : "none", i == 5 ? "none" : "old") << i;
            }
            if (i == 100) {
                EXPECT_EQ(Temporaries(), Unnamed() ? 0 : 101) << "the waiting files have names only when named";
            }
        }
        EXPECT_EQ(batch.Syncs(), 1u) << "the first 256 went in place when the 257th came";
        EXPECT_EQ(batch.Waiting(), size_t{kFiles - 256});
        EXPECT_EQ(ReadAll(names[255]), "corrected 255");
        EXPECT_EQ(ReadAll(names[256]), "old");
        batch.Finish();
        EXPECT_EQ(batch.Syncs(), 2u);
        EXPECT_EQ(batch.Waiting(), 0u);
    }
    std::set<std::string> expected = kTargets;
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(ReadAll(names[i]), "corrected " + std::to_string(i));
        expected.insert(fs::path(names[i]).filename().string());
    }
    EXPECT_EQ(Listing(), expected);

    // A batch that only writes new names holds nothing and syncs nothing.
    ReplacementBatch fresh;
    for (int i = 0; i < 10; ++i) {
        SafeSave save = morvane_test::SaveOf(Path("new" + std::to_string(i)), std::string("x"), &fresh);
        ASSERT_EQ(save.Commit(), PlaceResult::Placed);
        EXPECT_TRUE(fs::exists(Path("new" + std::to_string(i))));
    }
    fresh.Finish();
    EXPECT_EQ(fresh.Syncs(), 0u);

    // A waiting file whose name became a folder is refused at once.
    ReplacementBatch refusing;
    SafeSave first = morvane_test::SaveOf(names[0], std::string("again"), &refusing);
    ASSERT_EQ(first.Commit(), PlaceResult::Placed);
    EXPECT_EQ(refusing.Waiting(), 1u);
    SafeSave second = morvane_test::SaveOf(Path("folder"), std::string("x"), &refusing);
    EXPECT_EQ(second.Commit(), PlaceResult::RenameFailed);
    EXPECT_EQ(second.Error(), EISDIR);
    refusing.Finish();
    EXPECT_EQ(ReadAll(names[0]), "again");
    EXPECT_TRUE(fs::is_empty(Path("folder")));
}

// With few descriptors left, a batch gives back those of its waiting files by putting them in
// place early, so that every save still finds one; without a batch the save that finds none
// fails with EMFILE and leaves nothing.
TEST_P(SafeSaveTest, DescriptorsRunningShortPutTheWaitingFilesInPlaceEarly) {
    constexpr int kFiles = 60;
    for (int i = 0; i < kFiles; ++i) WriteAll(Path("f" + std::to_string(i)), "old");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    int highest = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) highest = std::max(highest, std::stoi(e.path().filename()));
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, static_cast<rlim_t>(highest) + 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // Every descriptor but 20 taken, so that the batch of 60 runs short.
    std::vector<int> taken;
    for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
    for (int i = 0; i < 20 && !taken.empty(); ++i) {
        close(taken.back());
        taken.pop_back();
    }
    uint64_t syncs = 0;
    int placed = 0;
    {
        ReplacementBatch batch;
        for (int i = 0; i < kFiles; ++i) {
            SafeSave save = morvane_test::SaveOf(Path("f" + std::to_string(i)), "new " + std::to_string(i), &batch);
            placed += save.Commit() == PlaceResult::Placed;
        }
        batch.Finish();
        syncs = batch.Syncs();
    }
    std::vector<int> fds;
    for (int fd; (fd = dup(0)) >= 0;) fds.push_back(fd);
    SafeSave none(Path("f0"));
    for (int fd : fds) close(fd);
    for (int fd : taken) close(fd);
    setrlimit(RLIMIT_NOFILE, &old);

    EXPECT_EQ(placed, kFiles);
    if (Unnamed()) {
        EXPECT_GT(syncs, 1u) << "the waiting files went in place before the batch ended";
    } else {
        EXPECT_EQ(syncs, 1u) << "named waiting files keep no descriptor";
    }
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(ReadAll(Path("f" + std::to_string(i))), "new " + std::to_string(i));
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(none.Error(), EMFILE);
    EXPECT_EQ(Temporaries(), 0);
}

// A real full disk: a tmpfs of two pages, one taken by a filler and one by the earlier file. The
// new file cannot be written whole; the earlier one stays and nothing is left beside it.
TEST_P(SafeSaveTest, AFullDiskFailsTheWriteAndKeepsTheEarlierFile) {
    const std::string mountPoint = Path("full");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    WriteAll(mountPoint + "/filler", std::string(4096, 'f'));
    WriteAll(mountPoint + "/keep", "earlier");
    {
        SafeSave save(mountPoint + "/keep");
        ASSERT_TRUE(save.IsOpen());
        EXPECT_FALSE(save.Write(std::string(5000, 'n').data(), 5000));
        EXPECT_EQ(save.Error(), ENOSPC);
        EXPECT_EQ(save.Commit(), PlaceResult::RenameFailed);
    }
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(mountPoint)) names.insert(e.path().filename().string());
    EXPECT_EQ(ReadAll(mountPoint + "/keep"), "earlier");
    EXPECT_EQ(names, (std::set<std::string>{"filler", "keep"}));
    ::umount(mountPoint.c_str());
}

// A batch of saves killed with SIGKILL at random moments, over new names and earlier files: every
// name holds its earlier file or the complete new one, the new ones in the batch's order; with
// unnamed files nothing else is left but, when the kill fell between the two calls that name a
// waiting file and rename it, that one file; with named ones at most a sync's worth of waiting
// files.
TEST_P(SafeSaveTest, AKilledBatchLeavesEveryNameWholeAndNoLitter) {
    constexpr int kSaves = 600, kNewNames = 100;
    auto name = [&](int i) { return Path("s" + std::to_string(1000 + i)); };
    auto contents = [](int i) { return std::string(3000, char('a' + i % 26)) + std::to_string(i); };
    auto prepare = [&] {
        for (const std::string& entry : Listing())
            if (!kTargets.count(entry)) fs::remove(Path(entry));
        for (int i = kNewNames; i < kSaves; ++i) WriteAll(name(i), "earlier");
    };
    auto start = [&] {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        ReplacementBatch batch;
        for (int i = 0; i < kSaves; ++i) {
            SafeSave save = morvane_test::SaveOf(name(i), contents(i), &batch);
            if (save.Commit() != PlaceResult::Placed) _exit(1);
        }
        batch.Finish();
        _exit(0);
    };
    prepare();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(morvane_test::WaitForChild(start()), 0);
    const long span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        prepare();
        const pid_t pid = start();
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, span)(random)));
        kill(pid, SIGKILL);
        morvane_test::WaitForChild(pid);
        int lastNew = -1, firstOld = kSaves;
        for (int i = 0; i < kSaves; ++i) {
            const bool there = fs::exists(fs::symlink_status(name(i)));
            const std::string now = there ? ReadAll(name(i)) : "";
            if (there && now == contents(i)) {
                lastNew = i;
            } else {
                EXPECT_EQ(there ? now : "(nothing)", i < kNewNames ? "(nothing)" : "earlier") << name(i);
                firstOld = std::min(firstOld, i);
            }
        }
        EXPECT_LT(lastNew, firstOld) << "the new files went in place in the batch's order";
        int litter = 0;
        for (const std::string& entry : Listing()) {
            if (kTargets.count(entry) || entry[0] == 's') continue;
            ++litter;
            EXPECT_EQ(entry.rfind(".~", 0), 0u) << entry;
            if (Unnamed()) {
                EXPECT_EQ(ReadAll(Path(entry)), contents(firstOld)) << "only the next file on its way";
            }
        }
        EXPECT_LE(litter, Unnamed() ? 1 : 257);
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(NewFiles, SafeSaveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

}  // namespace
