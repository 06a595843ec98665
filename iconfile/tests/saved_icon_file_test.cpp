// The whole life of a saved icon file: the icon save writes it from an icon handle, the
// correction mends its two header bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "iconfile/correct_icon_file.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"
#include "platform/vcl/icon_file_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace win;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

const std::vector<uint8_t> kCorrectedHeader = {
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x20, 0x20, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x02,
    0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x40, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

uint32_t Argb(COLORREF c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Pixel (x, y) takes standard colour (x + 3y) mod 16; a diagonal band is transparent.
uint8_t ColourIndexAt(int x, int y) { return static_cast<uint8_t>((x + 3 * y) % 16); }
bool TransparentAt(int x, int y) { return x - y >= 5 && x - y < 9; }

IconImage StandardColourIcon() {
    IconImage image;
    image.width = image.height = 32;
    image.pixels.resize(32 * 32);
    image.mask.resize(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            image.pixels[y * 32 + x] = Argb(kStandard16Colours[ColourIndexAt(x, y)]);
            image.mask[y * 32 + x] = TransparentAt(x, y) ? 1 : 0;
        }
    return image;
}

// The icon save and its correction as the save command runs them: the icon written into a save of
// `name`, corrected and put in place there.
void SaveAndCorrect(HICON icon, const std::string& name) {
    rtl::SafeSave file(name);
    vcl::WriteIconFile(icon, file);
    CorrectIconFile(file);
}

class SavedIconFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        icons = LiveIconCount();
        bitmaps = LiveBitmapCount();
    }
    void TearDown() override {
        EXPECT_EQ(LiveBitmapCount(), bitmaps) << "the save releases its bitmap copies";
        EXPECT_EQ(LiveIconCount(), icons);
    }
    morvane_test::ScratchFolder folder{"saved"};
    const std::string dir = folder.path();
    size_t icons = 0, bitmaps = 0;
};

TEST_F(SavedIconFileTest, A32x32IconBecomesTheCorrected766ByteFile) {
    HICON icon = CreateIconFromImage(StandardColourIcon());
    ASSERT_NE(icon, 0u);
    const std::string name = dir + "/ic000.ico";

    vcl::WriteIconFile(icon, name);
    std::vector<uint8_t> saved = ReadAll(name);
    ASSERT_EQ(saved.size(), 766u);
    std::vector<uint8_t> uncorrected = kCorrectedHeader;
    uncorrected[8] = 0x04;
    uncorrected[42] = 0x00;
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 62), uncorrected);

    SaveAndCorrect(icon, name);
    std::vector<uint8_t> file = ReadAll(name);
    ASSERT_EQ(file.size(), 766u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 62), kCorrectedHeader);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 62, file.end()),
              std::vector<uint8_t>(saved.begin() + 62, saved.end()))
        << "the correction changes only the two header bytes";

    // The colour table is the standard 16 colours as blue, green, red, 0.
    for (int i = 0; i < 16; ++i) {
        const COLORREF c = kStandard16Colours[i];
        EXPECT_EQ(file[62 + 4 * i], (c >> 16) & 0xFF) << i;
        EXPECT_EQ(file[62 + 4 * i + 1], (c >> 8) & 0xFF) << i;
        EXPECT_EQ(file[62 + 4 * i + 2], c & 0xFF) << i;
        EXPECT_EQ(file[62 + 4 * i + 3], 0) << i;
    }
    // Colour bits: bottom row first, left pixel in the high nibble; transparent pixels take
    // entry 0. Mask bits: bottom row first, left pixel in the top bit, 1 = transparent.
    int wrongColour = 0, wrongMask = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int row = 31 - y;
            const uint8_t byte = file[126 + row * 16 + x / 2];
            const uint8_t index = (x % 2 == 0) ? byte >> 4 : byte & 0x0F;
            const uint8_t expected = TransparentAt(x, y) ? 0 : ColourIndexAt(x, y);
            wrongColour += index != expected;
            const bool maskBit = (file[638 + row * 4 + x / 8] >> (7 - x % 8)) & 1;
            wrongMask += maskBit != TransparentAt(x, y);
        }
    EXPECT_EQ(wrongColour, 0);
    EXPECT_EQ(wrongMask, 0);

    // Saving the same icon again to the same name leaves the same bytes.
    SaveAndCorrect(icon, name);
    EXPECT_EQ(ReadAll(name), file);
    DestroyIcon(icon);
}

TEST_F(SavedIconFileTest, AnIconThatCannotBeSavedLeavesAnExistingFileAlone) {
    IconImage mono = StandardColourIcon();
    mono.monochrome = true;
    HICON monochrome = CreateIconFromImage(mono);
    ASSERT_NE(monochrome, 0u);
    HICON destroyed = CreateIconFromImage(StandardColourIcon());
    DestroyIcon(destroyed);

    struct Case {
        const char* what;
        HICON icon;
        const char* message;
    } cases[] = {
        {"no icon", 0, "アイコンイメージが不正です"},
        {"destroyed handle", destroyed, "アイコンイメージが不正です"},
        {"monochrome icon", monochrome, "ビットマップイメージが不正です"},
    };
    const std::string name = dir + "/keep.ico";
    const std::vector<uint8_t> earlier(766, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(name, earlier);
        try {
            vcl::WriteIconFile(c.icon, name);
            ADD_FAILURE() << "no error raised";
        } catch (const rtl::EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(ReadAll(name), earlier);
    }
    DestroyIcon(monochrome);
}

TEST_F(SavedIconFileTest, AFileThatCannotBeCreatedNamesItself) {
    HICON icon = CreateIconFromImage(StandardColourIcon());
    const std::string name = dir + "/missing-folder/a.ico";
    try {
        vcl::WriteIconFile(icon, name);
        ADD_FAILURE() << "no error raised";
    } catch (const rtl::EFCreateError& e) {
        EXPECT_EQ(e.Message(), "ファイル " + name + " を作成できません");
    }
    DestroyIcon(icon);
}

// A full disk fails the write: the icon save says so as the platform's stream does, the saves of
// our own kinds of file (the original icon, the PNG, through WriteFileSafely) that the disk is
// full. Nothing is left behind.
TEST_F(SavedIconFileTest, AFullDiskFailsTheWrite) {
    const std::string mountPoint = dir + "/full";
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=4k") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    WriteAll(mountPoint + "/filler", std::vector<uint8_t>(4096, 1));
    HICON icon = CreateIconFromImage(StandardColourIcon());
    const struct {
        const char* what;
        void (*save)(HICON, const std::string&);
        const char* message;
    } cases[] = {
        {"the icon save", [](HICON i, const std::string& name) { vcl::WriteIconFile(i, name); }, "ストリーム書き込みエラー"},
        {"a file of our own kinds",
         [](HICON, const std::string& name) { vcl::WriteFileSafely(std::vector<uint8_t>(5000, 7), name); },
         "ディスクがいっぱいです"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.save(icon, mountPoint + "/a.ico");
            ADD_FAILURE() << "no error raised";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(Listing(mountPoint), std::set<std::string>{"filler"}) << "no file left behind";
    }
    DestroyIcon(icon);
    ::umount(mountPoint.c_str());
}

// A full disk with a file already at the name: the save fails and the file keeps its contents,
// since the new one is written beside it and only a complete file takes its place.
TEST_F(SavedIconFileTest, AFailedSaveKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
    const std::string mountPoint = dir + "/full";
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    // Two pages: one taken by a filler, one by the earlier icon file.
    const std::string name = mountPoint + "/keep.ico";
    const std::vector<uint8_t> earlier(766, 0x5A);
    WriteAll(mountPoint + "/filler", std::vector<uint8_t>(4096, 1));
    WriteAll(name, earlier);
    HICON icon = CreateIconFromImage(StandardColourIcon());
    std::string error;
    try {
        SaveAndCorrect(icon, name);
    } catch (const rtl::Exception& e) {
        error = e.Message();
    }
    DestroyIcon(icon);
    EXPECT_EQ(error, "ストリーム書き込みエラー");
    EXPECT_EQ(ReadAll(name), earlier);
    EXPECT_EQ(Listing(mountPoint), (std::set<std::string>{"filler", "keep.ico"}));
    ::umount(mountPoint.c_str());
}

// What can have the output name in a folder that others may write: a link planted there, or the
// user's own link, a pipe. The save puts a new file in place of the entry; a link's target (a
// private file, a folder) is untouched, and nothing waits on a pipe. Run in a child process so
// that a save that blocks fails the test instead of hanging it.
TEST_F(SavedIconFileTest, WhateverHasTheOutputNameIsReplacedNotFollowed) {
    namespace fs = std::filesystem;
    const std::string privateFile = dir + "/private", privateFolder = dir + "/folder";
    const std::vector<uint8_t> secret(1000, 0xA5);
    WriteAll(privateFile, secret);
    ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);
    enum Entry { Link, LinkToFolder, Dangling, Fifo, Both };
    const struct {
        const char* what;
        Entry entry;
    } cases[] = {
        {"a link to a file (planted, or the user's own)", Link},
        {"a link to a folder", LinkToFolder},
        {"a dangling link", Dangling},
        {"a named pipe", Fifo},
        {"links at both the name and the copy's name", Both},
    };
    HICON icon = CreateIconFromImage(StandardColourIcon());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = dir + "/ic000.ico";
        switch (c.entry) {
        case Link: fs::create_symlink(privateFile, name); break;
        case LinkToFolder: fs::create_symlink(privateFolder, name); break;
        case Dangling: fs::create_symlink(dir + "/made-through-link", name); break;
        case Fifo: ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); break;
        case Both:
            fs::create_symlink(privateFile, name);
            fs::create_symlink(privateFile, name + "$");
            break;
        }
        const int status = morvane_test::RunInChild([&] {
            SaveAndCorrect(icon, name);
            return 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        const std::vector<uint8_t> file = ReadAll(name);
        ASSERT_EQ(file.size(), 766u);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 62), kCorrectedHeader);
        EXPECT_EQ(ReadAll(privateFile), secret);
        EXPECT_TRUE(fs::is_empty(privateFolder));
        EXPECT_EQ(Listing(dir), (std::set<std::string>{"folder", "ic000.ico", "private"}));
        fs::remove(name);
    }
    DestroyIcon(icon);
}

}  // namespace

namespace {

// A folder inside the test's own that every user may write, for work run as another user.
std::string SharedFolder(const std::string& dir, const std::string& name) {
    const std::string folder = dir + "/" + name;
    ::chmod(dir.c_str(), 0711);
    ::mkdir(folder.c_str(), 0777);
    ::chmod(folder.c_str(), 0777);
    return folder;
}

std::string UserName(uid_t uid) { return uid == 0 ? "root" : "user " + std::to_string(uid); }

}  // namespace

// The save and its correction under any umask, by root and by an ordinary user: the file is
// corrected, has the mode that any new file gets (0666 less the umask), and nothing else is left.
// A umask that takes away the owner's write bit makes the saved file read-only, which the
// correction, only reading it, does not mind.
TEST_F(SavedIconFileTest, AnyUmaskGivesTheCorrectedFileWithTheModeOfNewFiles) {
    HICON icon = CreateIconFromImage(StandardColourIcon());
    ASSERT_NE(icon, 0u);
    for (const uid_t user : morvane_test::UsersToRunAs()) {
        for (const mode_t mask : {mode_t{0022}, mode_t{0002}, mode_t{0077}, mode_t{0222}, mode_t{0277}}) {
            SCOPED_TRACE(UserName(user) + ", umask 0" + std::to_string(mask >> 6) + std::to_string((mask >> 3) & 7) +
                         std::to_string(mask & 7));
            const std::string folder = SharedFolder(dir, "u" + std::to_string(user) + "-" + std::to_string(mask));
            const std::string name = folder + "/ic000.ico";
            const int status = morvane_test::RunInChildAs(user, [&] {
                ::umask(mask);
                SaveAndCorrect(icon, name);
                return 0;
            });
            EXPECT_EQ(status, 0);
            const std::vector<uint8_t> file = ReadAll(name);
            ASSERT_EQ(file.size(), 766u);
            EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 62), kCorrectedHeader);
            struct stat st {};
            ASSERT_EQ(::stat(name.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
            EXPECT_EQ(st.st_uid, user);
            EXPECT_EQ(Listing(folder), std::set<std::string>{"ic000.ico"});
        }
    }
    DestroyIcon(icon);
}

// A read-only file (no write permission for anyone) at the output name is not replaced: the save
// fails with the create error. At the copy's name it is not replaced either: the correction fails
// with access denied (5), leaving the saved file uncorrected. Both for root too, and for the
// owner of the file. A file that others may write is not read-only; an ordinary user who may not
// write it is refused all the same.
TEST_F(SavedIconFileTest, ReadOnlyFilesAreRefusedWhoeverSaves) {
    HICON icon = CreateIconFromImage(StandardColourIcon());
    ASSERT_NE(icon, 0u);
    enum Outcome { Saved = 0, CreateError = 10, IoError = 20, Other = 99 };
    const struct Case {
        const char* what;
        bool atCopysName;
        mode_t mode;
        int outcome;        // Outcome, plus the I/O error's code
        int outcomeAsUser;  // the same for an ordinary user, where permission bits count
    } cases[] = {
        {"0444 at the name", false, 0444, CreateError, CreateError},
        {"0400 at the name", false, 0400, CreateError, CreateError},
        {"0000 at the name", false, 0000, CreateError, CreateError},
        {"0040 at the name", false, 0040, CreateError, CreateError},
        {"0444 at the copy's name", true, 0444, IoError + 5, IoError + 5},
        {"0000 at the copy's name", true, 0000, IoError + 5, IoError + 5},
        {"0644 at the name", false, 0644, Saved, Saved},
        {"0644 at the copy's name", true, 0644, Saved, Saved},
        // Not read-only, as others may write it; but its owner may not, which only root passes.
        {"0466 at the name", false, 0466, Saved, CreateError},
    };
    const std::vector<uint8_t> earlier(766, 0x5A);
    int folderNumber = 0;
    for (const uid_t user : morvane_test::UsersToRunAs()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(UserName(user) + ": " + c.what);
            const std::string folder = SharedFolder(dir, "ro" + std::to_string(folderNumber++));
            const std::string name = folder + "/ic000.ico", planted = c.atCopysName ? name + "$" : name;
            const int status = morvane_test::RunInChildAs(user, [&] {
                WriteAll(planted, earlier);
                if (::chmod(planted.c_str(), c.mode) != 0) return int{Other};
                try {
                    SaveAndCorrect(icon, name);
                } catch (const rtl::EFCreateError&) {
                    return int{CreateError};
                } catch (const rtl::EInOutError& e) {
                    return IoError + e.ErrorCode();
                }
                return int{Saved};
            });
            const int outcome = user == 0 ? c.outcome : c.outcomeAsUser;
            EXPECT_EQ(status, outcome);
            ::chmod(planted.c_str(), 0644);
            const std::vector<uint8_t> file = ReadAll(name);
            if (outcome == Saved) {
                ASSERT_EQ(file.size(), 766u);
                EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 62), kCorrectedHeader);
                EXPECT_EQ(Listing(folder), std::set<std::string>{"ic000.ico"});
            } else if (c.atCopysName) {
                EXPECT_EQ(ReadAll(planted), earlier) << "the read-only copy's name is left as it was";
                EXPECT_TRUE(file.empty()) << "no uncorrected file is put under the name";
                EXPECT_EQ(Listing(folder), std::set<std::string>{"ic000.ico$"});
            } else {
                EXPECT_EQ(file, earlier) << "the read-only file is left as it was";
                EXPECT_EQ(Listing(folder), std::set<std::string>{"ic000.ico"});
            }
        }
    }
    DestroyIcon(icon);
}
