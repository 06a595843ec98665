// Untyped files of one-byte records on POSIX file descriptors, and RenameFile.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

void Reset(File& f) {
    int flags = O_RDWR;
    if (FileMode == OpenMode::ReadOnly) flags = O_RDONLY;
    if (FileMode == OpenMode::WriteOnly) flags = O_WRONLY;
    Open(f, flags);
}

void Rewrite(File& f) { Open(f, O_RDWR | O_CREAT | O_TRUNC); }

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

bool RenameFile(const std::string& oldName, const std::string& newName) {
    return std::rename(oldName.c_str(), newName.c_str()) == 0;
}

}  // namespace rtl
