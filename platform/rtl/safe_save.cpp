// The safe save: new files made beside their names, unnamed where the file system can, and put
// in place whole by one link or one rename.
#include "platform/rtl/safe_save.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/rtl/entries.h"
#include "platform/rtl/rtl.h"
#include "platform/rtl/save_steps.h"

namespace rtl {
namespace {

bool unnamedFilesAllowed = true;

// Whether a file made with O_TMPFILE can be given a name later: linkat through the process's
// own descriptor folder needs /proc, and without it the file could never be put in place.
bool CanLinkUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// A fresh name in the folder `prefix` that nobody can predict: ".~" and 16 random hexadecimal
// digits. Empty when no random bytes could be had.
std::string FreshNameIn(const std::string& prefix) {
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string candidate = prefix + ".~";
    for (unsigned char byte : random) {
        candidate += kHex[byte >> 4];
        candidate += kHex[byte & 15];
    }
    return candidate;
}

// A new file for reading and writing in the folder of `name`, with 0666 less the umask: unnamed
// where the file system has unnamed files (`temp` left empty), else under a fresh name (set in
// `temp`). -1, errno set, when neither can be made.
int CreateBeside(const std::string& name, std::string& temp) {
    const std::string prefix = entries::FolderPrefixOf(name);
    if (unnamedFilesAllowed && CanLinkUnnamedFiles()) {
        // -1 where the file system has no unnamed files (EOPNOTSUPP, EISDIR on a kernel without
        // them) or refuses for any other reason; the named way then gives its own error.
        const int fd = ::open(prefix.empty() ? "." : prefix.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string candidate = FreshNameIn(prefix);
        if (candidate.empty()) return -1;
        const int fd = CreateNewFile(candidate);
        if (fd >= 0) {
            temp = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;  // errno is EEXIST
}

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the unnamed file `fd` the name `name`, which must hold nothing (EEXIST otherwise): a link
// is never followed, nothing is replaced.
bool LinkUnnamed(int fd, const std::string& name) {
    return ::linkat(AT_FDCWD, ProcPathOf(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

namespace save_steps {

// Gives the unnamed file `fd` a fresh temporary name beside `name`, for the rename that follows at
// once. Empty, errno set, when it cannot.
std::string LinkUnnamedBeside(int fd, const std::string& name) {
    const std::string prefix = entries::FolderPrefixOf(name);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string candidate = FreshNameIn(prefix);
        if (candidate.empty()) return {};
        if (LinkUnnamed(fd, candidate)) return candidate;
        if (errno != EEXIST) return {};
    }
    return {};  // errno is EEXIST
}

bool IsStill(const std::string& name, dev_t device, ino_t inode) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

// Closes `fd`, keeping errno for the caller's report.
void CloseKeepingErrno(int fd) {
    const int err = errno;
    ::close(fd);
    errno = err;
}

}  // namespace save_steps

using namespace save_steps;

void AllowUnnamedFiles(bool allowed) { unnamedFilesAllowed = allowed; }

SafeSave::SafeSave(std::string name, ReplacementBatch* batch) : name_(std::move(name)), batch_(batch) {
    fd_ = CreateBeside(name_, temp_);
    // Where the descriptors ran short, the files that the batch keeps open go in place early,
    // which frees theirs.
    if (fd_ < 0 && OutOfDescriptors(errno) && batch_ != nullptr && batch_->Waiting() > 0) {
        if (!batch_->PutHeldInPlace()) {
            error_ = errno;
            return;
        }
        fd_ = CreateBeside(name_, temp_);
    }
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // A named temporary is known by its device and inode, so that it is never mistaken for what
    // may come to have its name; an unnamed file is looked at only if a batch holds it.
    if (!temp_.empty()) {
        struct stat st;
        if (::fstat(fd_, &st) != 0) {
            Fail(errno);
            return;
        }
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
}

SafeSave::~SafeSave() { Discard(); }

SafeSave::SafeSave(SafeSave&& other) noexcept
    : name_(std::move(other.name_)), batch_(other.batch_), fd_(std::exchange(other.fd_, -1)),
      temp_(std::exchange(other.temp_, {})), device_(other.device_), inode_(other.inode_), error_(other.error_),
      syncs_(other.syncs_) {}

SafeSave& SafeSave::operator=(SafeSave&& other) noexcept {
    if (this == &other) return *this;
    Discard();
    name_ = std::move(other.name_);
    batch_ = other.batch_;
    fd_ = std::exchange(other.fd_, -1);
    temp_ = std::exchange(other.temp_, {});
    device_ = other.device_;
    inode_ = other.inode_;
    error_ = other.error_;
    syncs_ = other.syncs_;
    return *this;
}

void SafeSave::Discard() {
    if (fd_ >= 0) CloseKeepingErrno(fd_);
    fd_ = -1;
    // A named temporary goes only while its name is still this file.
    if (!temp_.empty() && IsStill(temp_, device_, inode_)) {
        const int err = errno;
        ::unlink(temp_.c_str());
        errno = err;
    }
    temp_.clear();
}

bool SafeSave::Fail(int error) {
    error_ = error;
    Discard();
    return false;
}

PlaceResult SafeSave::Refuse(int error) {
    Fail(error);
    return PlaceResult::RenameFailed;
}

bool SafeSave::Write(const void* data, size_t size) {
    if (fd_ < 0) {
        if (error_ == 0) error_ = EBADF;
        return false;
    }
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

ssize_t SafeSave::ReadAt(uint64_t offset, void* buffer, size_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

PlaceResult SafeSave::Commit() {
    if (fd_ < 0) {
        if (error_ == 0) error_ = EBADF;
        return PlaceResult::RenameFailed;
    }
    // A named temporary must still be this file, or the rename would move another entry into place.
    if (!temp_.empty() && !IsStill(temp_, device_, inode_)) return Refuse(ENOENT);

    // A name that holds nothing takes the file at once, without a sync: no earlier contents can be
    // lost. While a batch holds files back, every later file waits behind them, so that the files
    // go in place in the order they were committed.
    if (batch_ == nullptr || batch_->Waiting() == 0) {
        const bool placed = temp_.empty()
                                ? LinkUnnamed(fd_, name_)
                                : ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name_.c_str(), RENAME_NOREPLACE) == 0;
        if (placed) {
            temp_.clear();
            Discard();
            return PlaceResult::Placed;
        }
        // Something has the name, or the file system cannot tell (no RENAME_NOREPLACE); anything
        // else (no folder, no access, a name too long) ends the save.
        if (errno != EEXIST && (temp_.empty() || (errno != EINVAL && errno != ENOSYS))) return Refuse(errno);
    }
    struct stat entry;
    if (::lstat(name_.c_str(), &entry) == 0) {
        if (S_ISDIR(entry.st_mode)) return Refuse(EISDIR);
        if (const int err = entries::ReadOnlyFileError(name_, entry)) return Refuse(err);
    }
    if (batch_ != nullptr) return batch_->Hold(*this);

    // Something that may be on the disk is replaced: the new contents reach the disk first.
    ++syncs_;
    if (::fsync(fd_) != 0) {
        Fail(errno);
        return PlaceResult::SyncFailed;
    }
    // An unnamed file gets a name of its own only for the rename that follows.
    if (temp_.empty()) {
        // Known by its device and inode from here on, so that a failed rename removes this name
        // only while it is still this file.
        struct stat st;
        if (::fstat(fd_, &st) != 0) return Refuse(errno);
        device_ = st.st_dev;
        inode_ = st.st_ino;
        temp_ = LinkUnnamedBeside(fd_, name_);
        if (temp_.empty()) return Refuse(errno);
    }
    if (::rename(temp_.c_str(), name_.c_str()) != 0) return Refuse(errno);
    temp_.clear();
    Discard();
    return PlaceResult::Placed;
}

PlaceResult SafeSave::CommitAsNew() {
    if (fd_ < 0) {
        if (error_ == 0) error_ = EBADF;
        return PlaceResult::RenameFailed;
    }
    if (!temp_.empty() && !IsStill(temp_, device_, inode_)) return Refuse(ENOENT);
    bool placed = temp_.empty() ? LinkUnnamed(fd_, name_)
                                : ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name_.c_str(), RENAME_NOREPLACE) == 0;
    // Where the file system cannot rename without replacing, a hard link to the temporary does
    // the same: it fails where the name holds anything.
    if (!placed && !temp_.empty() && (errno == EINVAL || errno == ENOSYS)) {
        placed = ::link(temp_.c_str(), name_.c_str()) == 0;
        if (!placed) return Refuse(errno);
        // The name holds the file now; the temporary name goes with Discard below.
        Discard();
        return PlaceResult::Placed;
    }
    if (!placed) return Refuse(errno);
    temp_.clear();
    Discard();
    return PlaceResult::Placed;
}

}  // namespace rtl
