// Our own addition: the files under a folder that hold at least one icon, found a slice at a
// time so that the window answers its user between the slices (form1_folder.cpp).
//
// Every regular file under the folder is looked at, in the order of rtl::FolderWalk (the byte
// order of the paths; no link followed, no folder entered twice), and kept when the icon
// container counts an icon in it, as ExtractIconA would. Only the paths are kept, at most
// kMaxFiles of them: the file selector counts files in 16 bits, so a longer list could not be
// stepped through. What cannot be read is passed over and counted: a folder or entry that the
// walk could not read, and a file that could not be opened (no permission, gone meanwhile).
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/folder_walk.h"

class FolderScan {
public:
    static constexpr size_t kMaxFiles = 32767;

    explicit FolderScan(std::string folder);

    // Looks at files until `slice` has passed or `files` more files have been looked at,
    // whichever comes first (at least one step of the walk is taken). False once the scan is
    // over: the walk has ended, or kMaxFiles files with icons have been found.
    bool Step(std::chrono::nanoseconds slice, uint64_t files);

    uint64_t LookedAt() const { return lookedAt_; }
    uint64_t Unreadable() const { return walk_.Unreadable() + unopened_; }
    const std::vector<std::string>& Found() const { return found_; }
    bool Full() const { return found_.size() >= kMaxFiles; }

private:
    // Whether the regular file at `path` holds an icon; counts it when it cannot be opened.
    bool HoldsIcons(const std::string& path);

    rtl::FolderWalk walk_;
    bool over_ = false;
    uint64_t lookedAt_ = 0;
    uint64_t unopened_ = 0;
    std::vector<std::string> found_;
};
