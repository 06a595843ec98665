// What a replacement batch tells of the files it did not put in place, and saves over another
// user's entries in a sticky folder, with a real second user made by the test: no failure is
// dropped without a word, and every other file is saved all the same.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/tests/planted_entries.h"
#include "platform/rtl/tests/throwaway_user.h"
#include "tests/support/child_process.h"
#include "tests/support/placed_file.h"

using namespace rtl;
using namespace rtl_test;
namespace fs = std::filesystem;

namespace {

std::string Describe(const std::vector<NotPlaced>& list) {
    std::string text;
    for (const NotPlaced& n : list) {
        text += fs::path(n.name).filename().string() + (n.failed == PlaceResult::SyncFailed ? " sync " : " rename ") +
                std::strerror(n.error) + "; ";
    }
    return text;
}

class BatchFailures : public PlantedEntries {};

// Files that wait in a batch, then lose their way before the batch puts them in place: a name
// that became a folder holding a file (the rename is refused), and, where the files wait under
// their temporary names, a temporary removed. The batch names each, in the order committed, with
// the system's error, including one that failed when the first 256 went in place early; every
// other file is in place. Finish raises the create error of the first, as a save of its own would.
TEST_P(BatchFailures, EveryFileThatDidNotTakeItsNameIsNamedWithItsCause) {
    constexpr int kFiles = 300;
    auto name = [&](int i) { return Path("ic" + std::to_string(1000 + i) + ".ico"); };
    for (int i = 0; i < kFiles; ++i) WriteAll(name(i), "old");
    auto intoFolder = [&](int i) {
        fs::remove(name(i));
        fs::create_directory(name(i));
        WriteAll(name(i) + "/inside", "x");
    };
    ReplacementBatch batch;
    for (int i = 0; i < kFiles; ++i) {
        SafeSave save = morvane_test::SaveOf(name(i), "new " + std::to_string(i), &batch);
        ASSERT_EQ(save.Commit(), PlaceResult::Placed) << i;
        if (i == 255) intoFolder(3);  // before the 257th puts the first 256 in place
    }
    ASSERT_EQ(batch.Waiting(), size_t{kFiles - 256});
    intoFolder(260);
    intoFolder(290);
    int lost = -1;
    if (!Unnamed()) {
        // A waiting file's temporary taken away: the one that holds another file than 260 or 290.
        for (const std::string& entry : Listing()) {
            if (entry.rfind(".~", 0) != 0) continue;
            const int i = std::stoi(ReadAll(Path(entry)).substr(4));
            if (i == 260 || i == 290) continue;
            fs::remove(Path(entry));
            lost = i;
            break;
        }
        ASSERT_GE(lost, 256);
    }
    const std::vector<NotPlaced> failed = batch.FinishReporting();
    EXPECT_EQ(batch.Waiting(), 0u);
    std::vector<std::string> expected = {name(3), name(260), name(290)};
    if (lost >= 0) expected.insert(lost < 260 ? expected.begin() + 1 : lost < 290 ? expected.begin() + 2 : expected.end(), name(lost));
    std::vector<std::string> got;
    for (const NotPlaced& n : failed) {
        EXPECT_EQ(n.failed, PlaceResult::RenameFailed) << n.name;
        EXPECT_EQ(n.error, n.name == name(lost) ? ENOENT : EISDIR) << n.name;
        got.push_back(n.name);
    }
    EXPECT_EQ(got, expected) << Describe(failed);
    for (int i = 0; i < kFiles; ++i) {
        if (i == 3 || i == 260 || i == 290) {
            EXPECT_TRUE(fs::is_directory(name(i)));
        } else if (i == lost) {
            EXPECT_EQ(ReadAll(name(i)), "old");
        } else {
            EXPECT_EQ(ReadAll(name(i)), "new " + std::to_string(i)) << i;
        }
    }
    EXPECT_TRUE(batch.FinishReporting().empty()) << "each failure is told once";

    // Finish raises for the first; the files before and after it are in place.
    ReplacementBatch raising;
    for (int i : {10, 12, 11}) {
        SafeSave save = morvane_test::SaveOf(name(i), std::string("again"), &raising);
        ASSERT_EQ(save.Commit(), PlaceResult::Placed);
    }
    intoFolder(12);
    try {
        raising.Finish();
        ADD_FAILURE() << "no error raised";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "ファイル " + name(12) + " を作成できません");
    }
    EXPECT_EQ(ReadAll(name(10)), "again");
    EXPECT_EQ(ReadAll(name(11)), "again");
}

INSTANTIATE_TEST_SUITE_P(NewFiles, BatchFailures, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

// In a sticky folder (mode 1777, as /tmp), a user may not replace another user's entries: a file
// that all may write (the rename is refused, EPERM), a link, and a file only its owner may write
// (refused at once, EACCES). The entries belong to a user made by the test; the saves run as
// another (nobody) in a child process. A save on its own says RenameFailed with the error kept; a
// batch takes the first two at their commit and names both at its end, with EPERM, and puts the
// file for a new name in place. Nothing of the other user's changes and nothing is left beside.
TEST_P(BatchFailures, AnotherUsersEntriesInAStickyFolderAreRefusedAndSaid) {
    ThrowawayUser owner;
    if (!owner.Made()) GTEST_SKIP() << "needs a second user: " << owner.Why();
    const uid_t saver = 65534;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string sticky = Path("sticky");
    ASSERT_EQ(::mkdir(sticky.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    const std::string writable = sticky + "/writable.ico", theirs = sticky + "/theirs.ico", link = sticky + "/link.ico";
    WriteAll(writable, "theirs, all may write");
    WriteAll(theirs, "theirs alone");
    ASSERT_EQ(::symlink((sticky + "/elsewhere").c_str(), link.c_str()), 0);
    ASSERT_EQ(::chmod(writable.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);
    for (const std::string& entry : {writable, theirs, link})
        ASSERT_EQ(::lchown(entry.c_str(), owner.Uid(), owner.Gid()), 0) << entry;

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const int status = morvane_test::RunInChildAs(saver, [&] {
        ::close(report[0]);
        AllowUnnamedFiles(Unnamed());
        std::string text;
        for (const std::string& name : {writable, link, theirs}) {
            SafeSave save = morvane_test::SaveOf(name, std::string("mine"));
            const PlaceResult result = save.Commit();
            text += fs::path(name).filename().string() + (result == PlaceResult::RenameFailed ? " refused " : " placed ") +
                    std::strerror(save.Error()) + "; ";
        }
        text += "| ";
        ReplacementBatch batch;
        for (const std::string& name : {writable, link, sticky + "/new.ico"}) {
            SafeSave save = morvane_test::SaveOf(name, std::string("mine"), &batch);
            if (save.Commit() != PlaceResult::Placed) text += "not held " + name + "; ";
        }
        text += Describe(batch.FinishReporting());
        return ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
    });
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(report[0]);
    ASSERT_EQ(status, 0) << "the child as user " << saver << " (254: it could not become that user)";
    const std::string eperm = std::strerror(EPERM), eacces = std::strerror(EACCES);
    EXPECT_EQ(text, "writable.ico refused " + eperm + "; link.ico refused " + eperm + "; theirs.ico refused " + eacces +
                        "; | writable.ico rename " + eperm + "; link.ico rename " + eperm + "; ");

    EXPECT_EQ(ReadAll(writable), "theirs, all may write");
    EXPECT_EQ(ReadAll(theirs), "theirs alone");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(sticky + "/new.ico"), "mine");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(sticky)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"link.ico", "new.ico", "theirs.ico", "writable.ico"}));
}

}  // namespace
