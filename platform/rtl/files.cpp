// Untyped files of one-byte records on POSIX file descriptors, RenameFile, and the creation and
// replacement of files that never follow a link nor leave a name without a complete file.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/rtl.h"

namespace rtl {

OpenMode FileMode = OpenMode::ReadWrite;

namespace {

constexpr int kFileNotOpen = 103;
constexpr int kReadPastEnd = 100;
constexpr int kDiskFull = 101;

// True when the directory that would hold `name` exists.
bool ParentDirectoryExists(const std::string& name) {
    size_t end = name.size();
    while (end > 1 && name[end - 1] == '/') --end;  // "a/b/" names "a/b"
    const size_t slash = name.rfind('/', end - 1);
    const std::string dir = slash == std::string::npos ? std::string(".") : name.substr(0, slash == 0 ? 1 : slash);
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The platform's code for a failed opening of `name`.
int OpenErrorCode(int err, const std::string& name) {
    switch (err) {
    case ENOENT: return !name.empty() && ParentDirectoryExists(name) ? 2 : 3;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    default: return err;
    }
}

// The platform's code for a failed close, read or write: a full disk or a file grown to its size
// limit is "disk full", anything else keeps the system's number.
int CloseErrorCode(int err) {
    switch (err) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskFull;
    default: return err;
    }
}

// A read or write, in addition: a descriptor opened without read (or write) access refuses that
// transfer with EBADF, which the platform reports as access denied.
int TransferErrorCode(int err) {
    switch (err) {
    case EBADF:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    default: return CloseErrorCode(err);
    }
}

// A regular file at `name` that this process may not write: 0 when there is none, otherwise the
// reason (EACCES, EPERM for an immutable file, EROFS). Such a file is not replaced, as the
// platform refuses to replace a read-only file.
int ReadOnlyFileError(const std::string& name, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || ::access(name.c_str(), W_OK) == 0) return 0;
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// The file that PutFileInPlace put in place last, and whether it replaced nothing (then its
// contents may not be on the disk yet, and it may be replaced without a sync).
struct PlacedFile {
    std::string name;
    FileIdentity id;
    bool replacedNothing = false;
};
PlacedFile lastPlaced;

// The access with which Reset opens a file.
int FileModeFlags() {
    if (FileMode == OpenMode::ReadOnly) return O_RDONLY;
    if (FileMode == OpenMode::WriteOnly) return O_WRONLY;
    return O_RDWR;
}

void RequireOpen(const File& f) {
    if (f.fd < 0) throw EInOutError(kFileNotOpen);
}

void Open(File& f, int flags) {
    CloseQuietly(f);
    const int fd = ::open(f.name.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) throw EInOutError(OpenErrorCode(errno, f.name));
    // A directory opened read-only is no file: refuse it as the platform does.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw EInOutError(5);
    }
    f.fd = fd;
}

}  // namespace

void CloseQuietly(File& f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
}

void AssignFile(File& f, const std::string& name) {
    CloseQuietly(f);
    f.name = name;
}

void Reset(File& f) { Open(f, FileModeFlags()); }

void ResetPlaced(File& f) {
    CloseQuietly(f);
    constexpr int kNotTheFile = 2;  // the file that was put there is gone from the name
    // No link is followed (ELOOP), and a pipe put there is not waited on (opened at once, or
    // ENXIO for writing alone; for a regular file O_NONBLOCK changes nothing). What was opened is
    // checked before anything is read or written.
    const int fd = ::open(f.name.c_str(), FileModeFlags() | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw EInOutError(errno == ELOOP || errno == ENXIO ? kNotTheFile : OpenErrorCode(errno, f.name));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || f.name != lastPlaced.name ||
        IdentityOf(st) != lastPlaced.id) {
        ::close(fd);
        throw EInOutError(kNotTheFile);
    }
    f.fd = fd;
}

void Rewrite(File& f) {
    CloseQuietly(f);
    int fd = CreateNewFile(f.name);
    if (fd < 0 && errno == EEXIST) {
        struct stat st;
        if (::lstat(f.name.c_str(), &st) == 0) {
            if (const int err = ReadOnlyFileError(f.name, st)) throw EInOutError(OpenErrorCode(err, f.name));
            if (S_ISDIR(st.st_mode)) throw EInOutError(5);
            ::unlink(f.name.c_str());  // the entry itself: a link goes, what it points to stays
        }
        fd = CreateNewFile(f.name);
    }
    if (fd < 0) throw EInOutError(errno == EEXIST ? EEXIST : OpenErrorCode(errno, f.name));
    f.fd = fd;
}

void BlockRead(File& f, void* buffer, int32_t count) {
    RequireOpen(f);
    if (count < 0) throw EInOutError(EINVAL);
    auto* p = static_cast<char*>(buffer);
    size_t left = static_cast<size_t>(count);
    while (left > 0) {
        const ssize_t n = ::read(f.fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(TransferErrorCode(errno));
        }
        if (n == 0) throw EInOutError(kReadPastEnd);
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void BlockWrite(File& f, const void* buffer, int32_t count) {
    RequireOpen(f);
    if (count < 0) throw EInOutError(EINVAL);
    const auto* p = static_cast<const char*>(buffer);
    size_t left = static_cast<size_t>(count);
    while (left > 0) {
        const ssize_t n = ::write(f.fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(TransferErrorCode(errno));
        }
        if (n == 0) throw EInOutError(kDiskFull);
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void CloseFile(File& f) {
    RequireOpen(f);
    const int fd = f.fd;
    f.fd = -1;  // the descriptor is released even when close reports an error
    if (::close(fd) != 0 && errno != EINTR) throw EInOutError(CloseErrorCode(errno));
}

bool PutInPlace(File& f, const std::string& newName) {
    RequireOpen(f);
    const PlaceResult placed = PutFileInPlace(f.fd, f.name, newName, true);
    if (placed == PlaceResult::SyncFailed) throw EInOutError(CloseErrorCode(errno));
    return placed == PlaceResult::Placed;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
    return std::rename(oldName.c_str(), newName.c_str()) == 0;
}

int CreateNewFile(const std::string& name) {
    return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int CreateFileBeside(const std::string& name, std::string& tempName) {
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char random[8];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        static const char kHex[] = "0123456789abcdef";
        std::string candidate = folder + ".~";
        for (unsigned char byte : random) {
            candidate += kHex[byte >> 4];
            candidate += kHex[byte & 15];
        }
        const int fd = CreateNewFile(candidate);
        if (fd >= 0) {
            tempName = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;  // errno is EEXIST
}

PlaceResult PutFileInPlace(int fd, const std::string& fromName, const std::string& toName, bool rewritingLastPlaced) {
    const PlacedFile previous = lastPlaced;
    lastPlaced = PlacedFile{};
    struct stat own, entry;
    if (::fstat(fd, &own) != 0) return PlaceResult::RenameFailed;
    // The name must still stand for this file, or the rename would move another entry into place.
    if (::lstat(fromName.c_str(), &entry) != 0) return PlaceResult::RenameFailed;
    if (IdentityOf(entry) != IdentityOf(own)) {
        errno = ENOENT;
        return PlaceResult::RenameFailed;
    }
    const FileIdentity id = IdentityOf(own);

    // A correction rewriting the new file that the previous call put under this name replaces it
    // without a sync. Exchanging the names replaces the file as atomically as a rename over it,
    // without ext4's guard for replace-by-rename, which would start writing the new file's
    // blocks at once; the old contents, left under fromName, are removed.
    const bool replacesUnsyncedFile = rewritingLastPlaced && previous.replacedNothing && previous.name == toName &&
                                      ::lstat(toName.c_str(), &entry) == 0 && previous.id == IdentityOf(entry);
    if (replacesUnsyncedFile) {
        if (::renameat2(AT_FDCWD, fromName.c_str(), AT_FDCWD, toName.c_str(), RENAME_EXCHANGE) == 0) {
            ::unlink(fromName.c_str());
            lastPlaced = PlacedFile{toName, id, false};
            return PlaceResult::Placed;
        }
    } else if (::renameat2(AT_FDCWD, fromName.c_str(), AT_FDCWD, toName.c_str(), RENAME_NOREPLACE) == 0) {
        lastPlaced = PlacedFile{toName, id, true};
        return PlaceResult::Placed;
    } else if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) {
        return PlaceResult::RenameFailed;  // no folder, no access, a name too long, ...
    } else if (::lstat(toName.c_str(), &entry) == 0) {
        if (S_ISDIR(entry.st_mode)) {
            errno = EISDIR;
            return PlaceResult::RenameFailed;
        }
        if (const int err = ReadOnlyFileError(toName, entry)) {
            errno = err;
            return PlaceResult::RenameFailed;
        }
    }
    // Something that may be on the disk is replaced (or the file system cannot tell whether
    // anything is): the new contents reach the disk first.
    if (!replacesUnsyncedFile && ::fsync(fd) != 0) return PlaceResult::SyncFailed;
    if (::rename(fromName.c_str(), toName.c_str()) != 0) return PlaceResult::RenameFailed;
    lastPlaced = PlacedFile{toName, id, false};
    return PlaceResult::Placed;
}

}  // namespace rtl
