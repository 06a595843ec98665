// Untyped files of one-byte records on POSIX file descriptors, RenameFile, and the creation and
// replacement of files that never follow a link.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/entries.h"
#include "platform/rtl/rtl.h"

namespace rtl {

// Opens, transfers, closes and replaces files through the descriptor in a File, where -1 means
// closed. AssignFile sets the name, then Reset opens what exists with the access held in the
// shared FileMode, or Rewrite creates a new entry; transfers and CloseFile need that open
// descriptor. Their failures leave as EInOutError, with errno usually mapped by a table for
// opening, transferring or closing, while RenameFile and CreateNewFile return their result
// instead.
OpenMode FileMode = OpenMode::ReadWrite;

namespace {

constexpr int kFileNotOpen = 103;
constexpr int kReadPastEnd = 100;
constexpr int kDiskFull = 101;

// True when the directory that would hold `name` exists.
bool ParentDirectoryExists(const std::string& name) {
    size_t end = name.size();
    while (end > 1 && name[end - 1] == '/') --end;  // "a/b/" names "a/b"
    // Needs a non-empty name, since end - 1 would wrap. For "a/b/" end is 3, the slash found is at
    // 1 and the folder is "a"; for "/x" the root slash itself is kept.
    const size_t slash = name.rfind('/', end - 1);
    const std::string dir = slash == std::string::npos ? std::string(".") : name.substr(0, slash == 0 ? 1 : slash);
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int OpenErrorCode(int err, const std::string& name) {
    switch (err) {
    // ENOENT alone does not tell which part is missing: 2 means only the last one, 3 that the
    // folder is missing too or the name is empty.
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

int CloseErrorCode(int err) {
    switch (err) {
    // Delayed writes may fail only at close, so a full disk gives the same code here as in a
    // transfer.
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskFull;
    default: return err;
    }
}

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

namespace entries {

int ReadOnlyFileError(const std::string& name, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return 0;
    // Tested before access(), which would let root write a file of mode 0444.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    if (::access(name.c_str(), W_OK) == 0) return 0;
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}

std::string FolderPrefixOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string FolderOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : name.substr(0, slash);
}

}  // namespace entries

namespace {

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
    // Closing first means that a failed open leaves f closed, not on its former file.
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

void RemoveEntry(const std::string& name) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) {
        if (errno == ENOENT) return;  // nothing there, or no folder for the caller's creation to report
        throw EInOutError(OpenErrorCode(errno, name));  // a name too long, a path through a file, ...
    }
    // Must precede the unlink, which asks for write permission on the folder, not on the file. A
    // symbolic link is not a regular file, so it passes.
    if (const int err = entries::ReadOnlyFileError(name, st)) throw EInOutError(OpenErrorCode(err, name));
    if (S_ISDIR(st.st_mode)) throw EInOutError(5);
    ::unlink(name.c_str());  // the entry itself: a link goes, what it points to stays
}

void Rewrite(File& f) {
    CloseQuietly(f);
    int fd = CreateNewFile(f.name);
    // Only an occupied name leads to removal, and creation is retried once; if the name is still
    // or again taken, EEXIST is reported.
    if (fd < 0 && errno == EEXIST) {
        RemoveEntry(f.name);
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
        // With 6 bytes left and a count of 10, the buffer receives those 6 before the error is
        // thrown.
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
        // Without this, a write that makes no progress would loop for ever.
        if (n == 0) throw EInOutError(kDiskFull);
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void CloseFile(File& f) {
    RequireOpen(f);
    const int fd = f.fd;
    f.fd = -1;  // the descriptor is released even when close reports an error
    // EINTR counts as closed: a second close could hit a descriptor number already reused.
    if (::close(fd) != 0 && errno != EINTR) throw EInOutError(CloseErrorCode(errno));
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
    // An existing file at newName is replaced, not refused.
    return std::rename(oldName.c_str(), newName.c_str()) == 0;
}

int CreateNewFile(const std::string& name) {
    // O_EXCL fails with EEXIST on any existing entry, even a dangling link. Callers get -1 and
    // must read errno before another call changes it.
    return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace rtl
