// The replacement batch: the files that would replace earlier ones wait for one sync for the
// lot, then take their names in the order they were committed; what did not is told.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/rtl/entries.h"
#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/save_steps.h"

namespace rtl {
namespace {

// A batch puts its waiting files in place each time this many wait: a batch killed midway loses
// at most this many files' work, and a sync rarely waits on more than their writing.
constexpr size_t kMostHeld = 256;

}  // namespace

using namespace save_steps;

// Takes over the file of `save` to wait for the sync: an unnamed one keeps its descriptor, now
// the batch's, a named one waits under its temporary name.
PlaceResult ReplacementBatch::Hold(SafeSave& save) {
    if (held_.size() >= kMostHeld && !PutHeldInPlace()) {
        save.Fail(errno);
        return PlaceResult::SyncFailed;
    }
    Held file{save.temp_, -1, save.name_, save.device_, save.inode_};
    if (save.temp_.empty()) {
        // The batch syncs each file system of its files once, so it needs the file's device.
        struct stat st;
        if (::fstat(save.fd_, &st) != 0) {
            save.Fail(errno);
            return PlaceResult::SyncFailed;
        }
        file.device = st.st_dev;
        file.inode = st.st_ino;
        file.fd = std::exchange(save.fd_, -1);
    }
    save.temp_.clear();
    save.Discard();
    held_.push_back(std::move(file));
    return PlaceResult::Placed;
}

namespace {

// Opens `path` with `flags` and syncs through it with `sync` (fsync, or syncfs for its whole file
// system). False, errno set, when either fails.
bool SyncThrough(const std::string& path, int flags, int (*sync)(int)) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = sync(fd) == 0;
    CloseKeepingErrno(fd);
    return synced;
}

}  // namespace

// Puts every waiting file in place: one sync, then the renames in the order the files were
// committed, then a sync of their folders so that the renames themselves are on the disk. A
// rename that fails (the temporary file gone, the folder changed, an entry that may not be
// replaced) discards its file, which is noted among the files not placed. False, errno set, when
// the sync fails: the waiting files are then discarded and noted, and the files they were to
// replace stay as they were.
bool ReplacementBatch::PutHeldInPlace() {
    if (held_.empty()) return true;
    std::vector<Held> files = std::move(held_);
    held_.clear();
    auto drop = [](Held& file) {
        if (file.fd >= 0) {
            CloseKeepingErrno(file.fd);
            file.fd = -1;
        } else if (IsStill(file.temp, file.device, file.inode)) {
            ::unlink(file.temp.c_str());
        }
    };

    // A single file by its own sync, several by one sync of each file system they are on
    // (syncfs), which writes them all in one go.
    bool synced = true;
    if (files.size() == 1) {
        ++syncs_;
        synced = files[0].fd >= 0 ? ::fsync(files[0].fd) == 0
                                  : SyncThrough(files[0].temp, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, ::fsync);
    } else {
        std::vector<dev_t> done;
        for (const Held& file : files) {
            if (std::find(done.begin(), done.end(), file.device) != done.end()) continue;
            done.push_back(file.device);
            ++syncs_;
            synced = file.fd >= 0 ? ::syncfs(file.fd) == 0
                                  : SyncThrough(entries::FolderOf(file.temp), O_RDONLY | O_DIRECTORY, ::syncfs);
            if (!synced) break;
        }
    }
    if (!synced) {
        const int err = errno;
        for (Held& file : files) {
            drop(file);
            notPlaced_.push_back({file.target, PlaceResult::SyncFailed, err});
        }
        errno = err;
        return false;
    }

    std::vector<std::string> folders;
    for (Held& file : files) {
        bool placed;
        int error = 0;
        if (file.fd >= 0) {
            // An unnamed file is linked under a fresh name beside its own only for the rename.
            const std::string temp = LinkUnnamedBeside(file.fd, file.target);
            placed = !temp.empty() && ::rename(temp.c_str(), file.target.c_str()) == 0;
            error = errno;
            if (!placed && !temp.empty()) ::unlink(temp.c_str());
            drop(file);
        } else if (!IsStill(file.temp, file.device, file.inode)) {
            placed = false;
            error = ENOENT;
        } else {
            placed = ::rename(file.temp.c_str(), file.target.c_str()) == 0;
            error = errno;
        }
        if (!placed) {
            if (file.fd < 0) drop(file);
            notPlaced_.push_back({file.target, PlaceResult::RenameFailed, error});
            continue;
        }
        const std::string folder = entries::FolderOf(file.target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

ReplacementBatch::~ReplacementBatch() { PutHeldInPlace(); }

std::vector<NotPlaced> ReplacementBatch::FinishReporting() {
    PutHeldInPlace();
    return std::exchange(notPlaced_, {});
}

void ReplacementBatch::Finish() {
    const std::vector<NotPlaced> failed = FinishReporting();
    if (failed.empty()) return;
    const NotPlaced& first = failed.front();
    if (first.failed == PlaceResult::SyncFailed) throw EInOutError(CloseErrorCode(first.error));
    throw EFCreateError(first.name);
}

}  // namespace rtl
