// What a name can hold besides a plain file, made in a test's folder, for the tests of the
// untyped files and of the safe save. `precious` and `folder` are what the links point to, and
// must come through every operation untouched.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>

#include "platform/rtl/safe_save.h"
#include "tests/support/scratch_folder.h"

namespace rtl_test {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

enum class Entry { None, File, LinkToFile, LinkToFolder, DanglingLink, Fifo };

struct EntryCase {
    const char* what;
    Entry entry;
};

inline const EntryCase kEntries[] = {
    {"nothing", Entry::None},
    {"a regular file", Entry::File},
    {"a link to a file", Entry::LinkToFile},
    {"a link to a folder", Entry::LinkToFolder},
    {"a dangling link", Entry::DanglingLink},
    {"a named pipe", Entry::Fifo},
};

// Every case both where new files are made unnamed (the file system allows it here) and where
// they are made under their temporary names, as on a file system without unnamed files.
class PlantedEntries : public ::testing::TestWithParam<bool> {
protected:
    bool Unnamed() const { return GetParam(); }
    void SetUp() override {
        rtl::AllowUnnamedFiles(Unnamed());
        WriteAll(Path("precious"), "precious contents");
        ASSERT_EQ(::chmod(Path("precious").c_str(), 0600), 0);
        std::filesystem::create_directory(Path("folder"));
    }
    void TearDown() override { rtl::AllowUnnamedFiles(true); }
    std::string Path(const std::string& name) const { return folder / name; }
    void Plant(Entry entry, const std::string& name) {
        namespace fs = std::filesystem;
        switch (entry) {
        case Entry::None: break;
        case Entry::File: WriteAll(name, "old"); break;
        case Entry::LinkToFile: fs::create_symlink(Path("precious"), name); break;
        case Entry::LinkToFolder: fs::create_symlink(Path("folder"), name); break;
        case Entry::DanglingLink: fs::create_symlink(Path("made-through-link"), name); break;
        case Entry::Fifo: ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); break;
        }
    }
    void ExpectTargetsUntouched() {
        namespace fs = std::filesystem;
        EXPECT_EQ(ReadAll(Path("precious")), "precious contents");
        EXPECT_TRUE(fs::is_empty(Path("folder")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(Path("made-through-link"))));
    }
    // The names in the test's folder.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.path())) names.insert(e.path().filename().string());
        return names;
    }

    morvane_test::ScratchFolder folder{"rtl"};
};

}  // namespace rtl_test
