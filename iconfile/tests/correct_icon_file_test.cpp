#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "iconfile/correct_icon_file.h"
#include "platform/rtl/rtl.h"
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
    WriteAll(name, original);
    // A stale copy from an earlier run is replaced and gone afterwards.
    WriteAll(name + "$", std::vector<uint8_t>(2000, 0xEE));

    CorrectIconFile(name);

    std::vector<uint8_t> corrected = ReadAll(name);
    ASSERT_EQ(corrected.size(), 766u);
    std::vector<uint8_t> expected = original;
    expected[8] = 0x10;
    expected[42] = 0x80;
    EXPECT_EQ(corrected, expected);
    EXPECT_FALSE(Exists(name + "$"));

    // Correcting again changes nothing: the two bytes are set, not added to.
    CorrectIconFile(name);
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
        std::vector<uint8_t> saved;
        if (std::string(c.what) == "short") {
            saved = SavedIconBytes(700);
            WriteAll(name, saved);
        } else if (std::string(c.what) == "missing-folder") {
            name = dir + "/no-such-folder/x.ico";
        } else if (std::string(c.what) == "copy-is-a-folder") {
            saved = SavedIconBytes();
            WriteAll(name, saved);
            ASSERT_EQ(::mkdir((name + "$").c_str(), 0755), 0);
        }

        try {
            CorrectIconFile(name);
            ADD_FAILURE() << "no error raised";
        } catch (const rtl::EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_EQ(e.Message(), c.message);
        }

        if (!saved.empty()) {
            EXPECT_EQ(ReadAll(name), saved) << "the saved file keeps what the save wrote";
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
    WriteAll(name, saved);
    ASSERT_EQ(ReadAll(name).size(), 766u);

    try {
        CorrectIconFile(name);
        ADD_FAILURE() << "no error raised";
    } catch (const rtl::EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 101);
        EXPECT_EQ(e.Message(), "ディスクがいっぱいです");
    }
    EXPECT_EQ(ReadAll(name), saved);
    EXPECT_FALSE(Exists(name + "$"));
    ::umount(mountPoint.c_str());
}

}  // namespace
