// Every regular file under a folder, for the command line's --recursive and the window's
// folder scan: in path order (the byte order of the whole paths), one file at a time, so that a
// tree of millions of files never sits in memory (only the entries of the folders on the way
// down to the current one).
//
// No link is followed below the folder given: a link to a folder would bring a loop or a second
// copy of a tree, and a link to a file a file from outside it, so links are passed over and
// counted. The folder given is opened as named, a link to it too. No folder is entered twice
// (its device and inode are remembered), so a tree mounted twice inside itself is read once.
// What cannot be read (a folder that cannot be opened or listed, an entry that cannot be looked
// at) is passed over and reported as a step of its own with its error. Devices, pipes and
// sockets are not files to read and are passed over without a word.
//
// The walk holds one descriptor, of the folder it is in: it goes down with openat() and back up
// through "..", checked against the device and inode it came from, so neither the depth of a
// tree nor the length of its paths (which may exceed PATH_MAX) limits it. A path longer than
// PATH_MAX is still given whole; opening it by name is then the caller's failure to report.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace rtl {

struct WalkStep {
    enum class Kind {
        File,        // a regular file
        Unreadable,  // a folder or entry that could not be read; `error` says why
    } kind = Kind::File;
    std::string path;  // the folder given, "/" and the names down to it
    int error = 0;     // an errno value, for Unreadable
};

class FolderWalk {
public:
    explicit FolderWalk(std::string folder);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // The next step of the walk into *step; false when the walk is over.
    bool Next(WalkStep* step);

    // What the walk has met so far.
    uint64_t Files() const { return files_; }
    uint64_t Unreadable() const { return unreadable_; }
    uint64_t Links() const { return links_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    uint64_t files_ = 0, unreadable_ = 0, links_ = 0;
};

}  // namespace rtl
