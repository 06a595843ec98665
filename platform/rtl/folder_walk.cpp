#include "platform/rtl/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <set>
#include <utility>
#include <vector>

namespace rtl {

namespace {

struct Entry {
    std::string key;  // the name, with "/" after a folder's: sorted so, the paths come in byte order
    bool folder = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

// A folder on the way down: its identity, its entries still to go, and its path's length.
struct Frame {
    dev_t dev = 0;
    ino_t ino = 0;
    std::vector<Entry> entries;
    size_t next = 0;
    size_t pathLength = 0;
};

}  // namespace

struct FolderWalk::State {
    std::string path;  // of the folder the walk is in
    int fd = -1;       // of that folder
    std::vector<Frame> frames;
    std::set<std::pair<dev_t, ino_t>> entered;
    std::deque<WalkStep> pending;  // steps found while reading a folder, given out first
    bool started = false;

    ~State() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// Reads the folder open as `fd` into `frame`, its entries sorted; the errors of entries that
// could not be looked at into `pending`. The errno of a folder that could not be listed, else 0.
int ReadFolder(int fd, const std::string& path, Frame* frame, std::deque<WalkStep>* pending, uint64_t* links) {
    const int listing = ::dup(fd);
    if (listing < 0) return errno;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        const int error = errno;
        ::close(listing);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (d == nullptr) {
            error = errno;
            break;
        }
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            pending->push_back({WalkStep::Kind::Unreadable, path + "/" + name, errno});
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            ++*links;
        } else if (S_ISDIR(st.st_mode)) {
            frame->entries.push_back({name + "/", true, st.st_dev, st.st_ino});
        } else if (S_ISREG(st.st_mode)) {
            frame->entries.push_back({name, false, st.st_dev, st.st_ino});
        }
    }
    ::closedir(dir);
    std::sort(frame->entries.begin(), frame->entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return error;
}

}  // namespace

FolderWalk::FolderWalk(std::string folder) : state_(std::make_unique<State>()) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    state_->path = std::move(folder);
}

FolderWalk::~FolderWalk() = default;

bool FolderWalk::Next(WalkStep* step) {
    State& s = *state_;
    if (!s.started) {
        s.started = true;
        s.fd = ::open(s.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (s.fd < 0 || ::fstat(s.fd, &st) != 0) {
            s.pending.push_back({WalkStep::Kind::Unreadable, s.path, errno});
        } else {
            Frame frame;
            frame.dev = st.st_dev;
            frame.ino = st.st_ino;
            frame.pathLength = s.path.size();
            s.entered.insert({st.st_dev, st.st_ino});
            const int error = ReadFolder(s.fd, s.path, &frame, &s.pending, &links_);
            if (error != 0) s.pending.push_back({WalkStep::Kind::Unreadable, s.path, error});
            s.frames.push_back(std::move(frame));
        }
    }
    for (;;) {
        if (!s.pending.empty()) {
            *step = std::move(s.pending.front());
            s.pending.pop_front();
            if (step->kind == WalkStep::Kind::Unreadable) ++unreadable_;
            return true;
        }
        if (s.frames.empty()) return false;
        Frame& frame = s.frames.back();
        s.path.resize(frame.pathLength);
        if (frame.next == frame.entries.size()) {
            // Back up to the folder above, which must be the one the walk came down from.
            s.frames.pop_back();
            if (s.frames.empty()) return false;
            const Frame& above = s.frames.back();
            const int up = ::openat(s.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat st;
            const bool same = up >= 0 && ::fstat(up, &st) == 0 && st.st_dev == above.dev && st.st_ino == above.ino;
            ::close(s.fd);
            s.fd = up;
            if (!same) {
                // The tree was moved under the walk: what is left of it cannot be reached safely.
                s.path.resize(above.pathLength);
                s.pending.push_back({WalkStep::Kind::Unreadable, s.path, up < 0 ? errno : ESTALE});
                s.frames.clear();
            }
            continue;
        }
        Entry& entry = frame.entries[frame.next++];
        s.path += '/';
        s.path.append(entry.key, 0, entry.folder ? entry.key.size() - 1 : entry.key.size());
        if (!entry.folder) {
            ++files_;
            *step = {WalkStep::Kind::File, s.path, 0};
            return true;
        }
        if (!s.entered.insert({entry.dev, entry.ino}).second) continue;
        const std::string name = entry.key.substr(0, entry.key.size() - 1);
        const int down = ::openat(s.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (down < 0 || ::fstat(down, &st) != 0 || st.st_dev != entry.dev || st.st_ino != entry.ino) {
            // Not openable, or no longer the folder that was listed.
            s.pending.push_back({WalkStep::Kind::Unreadable, s.path, down < 0 ? errno : ESTALE});
            if (down >= 0) ::close(down);
            continue;
        }
        Frame below;
        below.dev = st.st_dev;
        below.ino = st.st_ino;
        below.pathLength = s.path.size();
        const int error = ReadFolder(down, s.path, &below, &s.pending, &links_);
        if (error != 0) s.pending.push_back({WalkStep::Kind::Unreadable, s.path, error});
        ::close(s.fd);
        s.fd = down;
        s.frames.push_back(std::move(below));
    }
}

}  // namespace rtl
