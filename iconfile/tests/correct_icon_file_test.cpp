#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "iconfile/correct_icon_file.h"
#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"
#include "tests/support/child_process.h"
#include "tests/support/placed_file.h"
#include "tests/support/scratch_folder.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A file shaped like the icon save's output: every byte distinct enough to catch a shifted copy.
std::vector<uint8_t> SavedIconBytes(size_t size = 766) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    bytes[8] = 4;
    bytes[42] = 0;
    return bytes;
}

class CorrectIconFileTest : public ::testing::Test {
protected:
    morvane_test::ScratchFolder folder{"correct"};
    const std::string dir = folder.path();
};

TEST_F(CorrectIconFileTest, SetsTheTwoBytesAndLeavesNoCopy) {
    const std::string name = dir + "/ic000.ico";
    std::vector<uint8_t> original = SavedIconBytes();
    rtl::SafeSave save = morvane_test::SaveOf(name, original);
    // A stale copy from an earlier run is replaced and gone afterwards.
    WriteAll(name + "$", std::vector<uint8_t>(2000, 0xEE));
    EXPECT_FALSE(Exists(name)) << "the file gets its name only once corrected";

    CorrectIconFile(save);
    EXPECT_FALSE(save.IsOpen()) << "the corrected file is in place";

    std::vector<uint8_t> corrected = ReadAll(name);
    ASSERT_EQ(corrected.size(), 766u);
    std::vector<uint8_t> expected = original;
    expected[8] = 0x10;
    expected[42] = 0x80;
    EXPECT_EQ(corrected, expected);
    EXPECT_FALSE(Exists(name + "$"));

    // Correcting again changes nothing: the two bytes are set, not added to.
    rtl::SafeSave again = morvane_test::SaveOf(name, ReadAll(name));
    CorrectIconFile(again);
    EXPECT_EQ(ReadAll(name), expected);
}

struct FailureCase {
    const char* what;
    int code;
    const char* message;
};

TEST_F(CorrectIconFileTest, FailuresRaiseTheirCodeAndKeepTheSavedFile) {
    const FailureCase cases[] = {
        {"short", 100, "ファイルの末尾以降を読み込みました"},
        {"missing", 2, "ファイルが見つかりません"},
        {"missing-folder", 3, "不正なファイル名です"},
        {"copy-is-a-folder", 5, "ファイルへのアクセスが拒否されました"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = dir + "/" + c.what + ".ico";
        std::vector<uint8_t> saved = SavedIconBytes(std::string(c.what) == "short" ? 700 : 766);
        if (std::string(c.what) == "missing-folder") name = dir + "/no-such-folder/x.ico";
        rtl::SafeSave save = morvane_test::SaveOf(name, saved);
        if (std::string(c.what) == "missing") {
            // The save no longer holds its file: it was put in place uncorrected.
            ASSERT_EQ(save.Commit(), rtl::PlaceResult::Placed);
        } else if (std::string(c.what) == "copy-is-a-folder") {
            ASSERT_EQ(::mkdir((name + "$").c_str(), 0755), 0);
        }

        try {
            CorrectIconFile(save);
            ADD_FAILURE() << "no error raised";
        } catch (const rtl::EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_EQ(e.Message(), c.message);
        }

        if (save.IsOpen()) {
            std::vector<uint8_t> back(saved.size() + 1);
            EXPECT_EQ(save.ReadAt(0, back.data(), back.size()), static_cast<ssize_t>(saved.size()));
            back.resize(saved.size());
            EXPECT_EQ(back, saved) << "the save keeps what the save wrote";
        }
        if (std::string(c.what) == "missing") {
            EXPECT_EQ(ReadAll(name), saved) << "the file put in place is left as it is";
        } else {
            EXPECT_FALSE(Exists(name)) << "no uncorrected file is put under the name";
        }
        if (std::string(c.what) == "copy-is-a-folder") {
            EXPECT_TRUE(Exists(name + "$")) << "a folder that was there before is not ours to remove";
        } else {
            EXPECT_FALSE(Exists(name + "$")) << "no half-written copy is left";
        }
    }
}

// A real full disk: a one-page tmpfs holds the saved file but not its copy.
TEST_F(CorrectIconFileTest, AFullDiskFailsWithCode101) {
    const std::string mountPoint = dir + "/full";
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=4k") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    const std::string name = mountPoint + "/ic000.ico";
    std::vector<uint8_t> saved = SavedIconBytes();
    {
        rtl::SafeSave save = morvane_test::SaveOf(name, saved);
        ASSERT_TRUE(save.IsOpen());

        try {
            CorrectIconFile(save);
            ADD_FAILURE() << "no error raised";
        } catch (const rtl::EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), 101);
            EXPECT_EQ(e.Message(), "ディスクがいっぱいです");
        }
        std::vector<uint8_t> back(saved.size());
        EXPECT_EQ(save.ReadAt(0, back.data(), back.size()), 766);
        EXPECT_EQ(back, saved) << "the save keeps what the save wrote";
    }
    EXPECT_FALSE(Exists(name)) << "no uncorrected file is put under the name";
    EXPECT_FALSE(Exists(name + "$"));
    EXPECT_TRUE(std::filesystem::is_empty(mountPoint)) << "nothing left of the save or its copy";
    ::umount(mountPoint.c_str());
}

// What an attacker (or the user) can leave at a name in a shared folder. The links point to a
// private file and a folder that must come through untouched.
enum class Planted { File, LinkToPrivateFile, LinkToFolder, DanglingLink, Fifo };

struct PlantedCase {
    const char* what;
    Planted entry;
};

class PlantedEntries : public CorrectIconFileTest {
protected:
    const std::string privateFile = dir + "/private";
    const std::string privateFolder = dir + "/folder";
    const std::vector<uint8_t> secret = std::vector<uint8_t>(1000, 0xA5);

    void SetUp() override {
        WriteAll(privateFile, secret);
        ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
        ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);
    }
    void Plant(Planted entry, const std::string& name) {
        namespace fs = std::filesystem;
        switch (entry) {
        case Planted::File: WriteAll(name, std::vector<uint8_t>(3000, 0x11)); break;
        case Planted::LinkToPrivateFile: fs::create_symlink(privateFile, name); break;
        case Planted::LinkToFolder: fs::create_symlink(privateFolder, name); break;
        case Planted::DanglingLink: fs::create_symlink(dir + "/made-through-link", name); break;
        case Planted::Fifo: ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); break;
        }
    }
    void ExpectTargetsUntouched() {
        EXPECT_EQ(ReadAll(privateFile), secret);
        struct stat st;
        ASSERT_EQ(::stat(privateFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(std::filesystem::is_empty(privateFolder));
        EXPECT_FALSE(Exists(dir + "/made-through-link"));
    }
    static bool IsRegularFile(const std::string& path) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
};

// The correction, run in a child process so that an open or read that blocks on a pipe fails the
// test instead of hanging it: 0 when it succeeds, the I/O code when it fails, 254 for another error.
int CorrectInChild(rtl::SafeSave& save) {
    return morvane_test::RunInChild([&] {
        try {
            CorrectIconFile(save);
            return 0;
        } catch (const rtl::EInOutError& e) {
            return e.ErrorCode() & 0xFF;
        } catch (...) {
            return 254;
        }
    });
}

// Whatever has the copy's name is replaced by the new copy, and a link there leads nowhere.
TEST_F(PlantedEntries, WhateverHasTheCopysNameIsReplacedNotFollowed) {
    const PlantedCase cases[] = {
        {"a regular file", Planted::File},
        {"a link to a private file", Planted::LinkToPrivateFile},
        {"a link to a folder", Planted::LinkToFolder},
        {"a dangling link", Planted::DanglingLink},
        {"a named pipe", Planted::Fifo},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = dir + "/ic000.ico";
        rtl::SafeSave save = morvane_test::SaveOf(name, SavedIconBytes());
        Plant(c.entry, name + "$");

        EXPECT_EQ(CorrectInChild(save), 0);

        std::vector<uint8_t> expected = SavedIconBytes();
        expected[8] = 0x10;
        expected[42] = 0x80;
        EXPECT_TRUE(IsRegularFile(name));
        EXPECT_EQ(ReadAll(name), expected);
        EXPECT_FALSE(Exists(name + "$"));
        ExpectTargetsUntouched();
        std::filesystem::remove(name);
    }
}

// Between the save and the correction the name is taken by something else: the correction
// works on the saved file alone, never opening or following what stands at the name, and the
// corrected file then replaces that entry.
TEST_F(PlantedEntries, TheCorrectionOpensOnlyTheFileThatWasSaved) {
    const PlantedCase cases[] = {
        {"another regular file", Planted::File},
        {"a link to a private file", Planted::LinkToPrivateFile},
        {"a link to a folder", Planted::LinkToFolder},
        {"a named pipe", Planted::Fifo},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = dir + "/ic000.ico";
        rtl::SafeSave save = morvane_test::SaveOf(name, SavedIconBytes());
        Plant(c.entry, name);

        EXPECT_EQ(CorrectInChild(save), 0);

        std::vector<uint8_t> expected = SavedIconBytes();
        expected[8] = 0x10;
        expected[42] = 0x80;
        EXPECT_TRUE(IsRegularFile(name)) << "the planted entry is replaced, not followed";
        EXPECT_EQ(ReadAll(name), expected);
        EXPECT_FALSE(Exists(name + "$"));
        ExpectTargetsUntouched();
        std::filesystem::remove(name);
    }
}

}  // namespace
