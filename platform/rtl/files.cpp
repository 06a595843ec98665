// Untyped files of one-byte records on POSIX file descriptors, RenameFile, and the creation and
// replacement of files that never follow a link nor leave a name without a complete file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A regular file at `name` that is not to be replaced: 0 when there is none, otherwise the reason.
// A file without write permission for anyone (owner, group or others) is read-only, refused
// whoever runs the program, root included: that is what the platform's read-only attribute is
// on this system (Wine, for one, shows exactly those files as read-only). A file that this
// process may not write besides (another user's, an immutable one, one on a read-only file
// system) is refused too, as the platform refuses a file it has no write access to.
int ReadOnlyFileError(const std::string& name, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return 0;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    if (::access(name.c_str(), W_OK) == 0) return 0;
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// The file that PutFileInPlace put in place last, and whether it replaced nothing (then its
// contents may not be on the disk yet, and it may be replaced without a sync). A file held back
// by a ReplacementBatch stands under `heldAs` until the batch puts it in place.
struct PlacedFile {
    std::string name;
    FileIdentity id;
    bool replacedNothing = false;
    bool held = false;
    std::string heldAs;  // the held file's temporary name, empty when it waits unnamed
    int heldFd = -1;     // the held file's descriptor when it waits unnamed (owned by the batch)
};
PlacedFile InPlace(const std::string& name, const FileIdentity& id, bool replacedNothing) {
    return PlacedFile{name, id, replacedNothing, false, {}, -1};
}
PlacedFile lastPlaced;

// The replacements that the open ReplacementBatch holds back, in the order they were made: each
// file complete under its temporary name, waiting for the one sync before the renames.
// A file that waits unnamed (made with O_TMPFILE) has no temporary name but a descriptor of the
// batch's own, and gets a name only just before its rename: a process killed while files wait
// leaves nothing of them behind.
struct HeldFile {
    std::string temp;
    int fd = -1;
    std::string target;
    FileIdentity id;
};
struct Holding {
    int batches = 0;  // ReplacementBatch objects alive
    std::vector<HeldFile> files;
};
Holding holding;
// A batch puts its held files in place each time this many wait: a batch killed midway leaves
// at most this many temporary files, and a sync rarely waits on more than their writing.
constexpr size_t kMostHeld = 256;

uint64_t replacementSyncs = 0;

bool IsStill(const std::string& name, const FileIdentity& id) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0 && IdentityOf(st) == id;
}

std::string FolderOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : name.substr(0, slash);
}

// The folder part of `name` with its slash ("" for a name without one), to which a fresh name is
// joined.
std::string FolderPrefixOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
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

bool unnamedFilesAllowed = true;

// Whether a file made with O_TMPFILE can be given a name later: linkat through the process's
// own descriptor folder needs /proc, and without it the file could never be put in place.
bool CanLinkUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// A new unnamed file for reading and writing in the folder of `name`, with 0666 less the umask
// as a named one gets; -1 where the file system has no unnamed files (EOPNOTSUPP, EISDIR on a
// kernel without them) or refuses for any other reason, the named way then being taken, with its
// own errors.
int CreateUnnamedFileFor(const std::string& name) {
    if (!unnamedFilesAllowed || !CanLinkUnnamedFiles()) return -1;
    const std::string prefix = FolderPrefixOf(name);
    return ::open(prefix.empty() ? "." : prefix.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the unnamed file `fd` the name `name`, which must hold nothing (EEXIST otherwise): a link
// is never followed, nothing is replaced.
bool LinkUnnamed(int fd, const std::string& name) {
    return ::linkat(AT_FDCWD, ProcPathOf(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed file `fd` a fresh temporary name beside `name`, for the rename that follows at
// once. Empty, errno set, when it cannot.
std::string LinkUnnamedBeside(int fd, const std::string& name) {
    const std::string prefix = FolderPrefixOf(name);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string candidate = FreshNameIn(prefix);
        if (candidate.empty()) return {};
        if (LinkUnnamed(fd, candidate)) return candidate;
        if (errno != EEXIST) return {};
    }
    return {};  // errno is EEXIST
}

// Opens `path` with `flags` and syncs through it with `sync` (fsync, or syncfs for its whole file
// system), counting the sync. False, errno set, when either fails.
bool SyncThrough(const std::string& path, int flags, int (*sync)(int)) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    ++replacementSyncs;
    const bool synced = sync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return synced;
}

// Brings the held files to the disk: a single one by its own sync, several by one sync of each
// file system they are on (syncfs), which writes them all in one go. False, errno set, when a
// sync fails.
bool SyncHeld(const std::vector<HeldFile>& files) {
    if (files.size() == 1) {
        if (files[0].fd < 0) return SyncThrough(files[0].temp, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, ::fsync);
        ++replacementSyncs;
        return ::fsync(files[0].fd) == 0;
    }
    std::vector<dev_t> done;
    for (const HeldFile& file : files) {
        if (std::find(done.begin(), done.end(), file.id.device) != done.end()) continue;
        done.push_back(file.id.device);
        if (file.fd >= 0) {
            ++replacementSyncs;
            if (::syncfs(file.fd) != 0) return false;
        } else if (!SyncThrough(FolderOf(file.temp), O_RDONLY | O_DIRECTORY, ::syncfs)) {
            return false;
        }
    }
    return true;
}

// Drops a held file that is not to be put in place: an unnamed one goes with its descriptor, a
// named one is removed if its name is still the file.
void DropHeld(HeldFile& file) {
    if (file.fd >= 0) {
        ::close(file.fd);
        file.fd = -1;
    } else if (IsStill(file.temp, file.id)) {
        ::unlink(file.temp.c_str());
    }
}

// Renames a held file over its name; an unnamed one is first linked under a fresh name beside it,
// so that a name of its own stands only for the two calls. A file that cannot go in place is
// dropped.
bool RenameHeld(HeldFile& file) {
    if (file.fd >= 0) {
        const std::string temp = LinkUnnamedBeside(file.fd, file.target);
        const bool placed = !temp.empty() && ::rename(temp.c_str(), file.target.c_str()) == 0;
        if (!placed && !temp.empty()) ::unlink(temp.c_str());
        ::close(file.fd);
        file.fd = -1;
        return placed;
    }
    if (IsStill(file.temp, file.id) && ::rename(file.temp.c_str(), file.target.c_str()) == 0) return true;
    DropHeld(file);
    return false;
}

// Puts every held file in place: one sync, then the renames in the order the files were made,
// then a sync of their folders so that the renames themselves are on the disk. A rename that
// fails (the temporary file gone, the folder changed) removes its file and reports nothing, as
// the correction's rename reports nothing. False, errno set, when the sync fails: the held files
// are then removed, and the files they were to replace stay as they were.
bool FinishHeld() {
    if (holding.files.empty()) return true;
    std::vector<HeldFile> files = std::move(holding.files);
    holding.files.clear();
    const bool lastWasHeld = lastPlaced.held;
    if (lastWasHeld) lastPlaced = PlacedFile{};
    if (!SyncHeld(files)) {
        const int err = errno;
        for (HeldFile& file : files) DropHeld(file);
        errno = err;
        return false;
    }
    std::vector<std::string> folders;
    for (HeldFile& file : files) {
        if (!RenameHeld(file)) continue;
        if (lastWasHeld) lastPlaced = InPlace(file.target, file.id, false);
        const std::string folder = FolderOf(file.target);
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
    // Opened for reading only, whatever FileMode says: the file is only read, and a file saved
    // under a umask that takes away the owner's write bit is read-only. No link is followed
    // (ELOOP), and a pipe put there is not waited on (for a regular file O_NONBLOCK changes
    // nothing). What was opened is checked before anything is read. A file that a
    // ReplacementBatch holds back is read where it waits.
    // An unnamed one is opened afresh through its descriptor.
    const bool held = lastPlaced.held && f.name == lastPlaced.name;
    const std::string where = !held ? f.name : lastPlaced.heldFd >= 0 ? ProcPathOf(lastPlaced.heldFd) : lastPlaced.heldAs;
    const int fd = ::open(where.c_str(), O_RDONLY | (held && lastPlaced.heldFd >= 0 ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw EInOutError(errno == ELOOP || errno == ENXIO ? kNotTheFile : OpenErrorCode(errno, f.name));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || f.name != lastPlaced.name ||
        IdentityOf(st) != lastPlaced.id) {
        ::close(fd);
        throw EInOutError(kNotTheFile);
    }
    f.fd = fd;
}

namespace {

// Removes the entry f.name for a Rewrite: a folder and a read-only file are refused.
void RemoveForRewrite(const File& f) {
    struct stat st;
    if (::lstat(f.name.c_str(), &st) == 0) {
        if (const int err = ReadOnlyFileError(f.name, st)) throw EInOutError(OpenErrorCode(err, f.name));
        if (S_ISDIR(st.st_mode)) throw EInOutError(5);
        ::unlink(f.name.c_str());  // the entry itself: a link goes, what it points to stays
    }
}

}  // namespace

void Rewrite(File& f) {
    CloseQuietly(f);
    f.unnamed = false;
    int fd = CreateNewFile(f.name);
    if (fd < 0 && errno == EEXIST) {
        RemoveForRewrite(f);
        fd = CreateNewFile(f.name);
    }
    if (fd < 0) throw EInOutError(errno == EEXIST ? EEXIST : OpenErrorCode(errno, f.name));
    f.fd = fd;
}

void RewriteUnnamed(File& f) {
    CloseQuietly(f);
    f.unnamed = false;
    struct stat st;
    if (::lstat(f.name.c_str(), &st) == 0) {
        RemoveForRewrite(f);
    } else if (errno != ENOENT) {
        throw EInOutError(OpenErrorCode(errno, f.name));  // a name too long, a path through a file, ...
    }
    const int fd = CreateUnnamedFileFor(f.name);
    if (fd < 0) {
        Rewrite(f);
        return;
    }
    f.fd = fd;
    f.unnamed = true;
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
    const PlaceResult placed = f.unnamed ? PutFileInPlace(f.fd, {}, newName, true, f.name)
                                         : PutFileInPlace(f.fd, f.name, newName, true);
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
    tempName.clear();
    if (const int fd = CreateUnnamedFileFor(name); fd >= 0) return fd;
    const std::string folder = FolderPrefixOf(name);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string candidate = FreshNameIn(folder);
        if (candidate.empty()) return -1;
        const int fd = CreateNewFile(candidate);
        if (fd >= 0) {
            tempName = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;  // errno is EEXIST
}

namespace {

// Makes the held file `into` stand for the unnamed file `fd`: by a descriptor of the batch's own,
// or, when no descriptor is left to the process, under a fresh temporary name beside its name.
bool HoldUnnamed(int fd, HeldFile& into) {
    into.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (into.fd >= 0) return true;
    into.temp = LinkUnnamedBeside(fd, into.target);
    return !into.temp.empty();
}

}  // namespace

PlaceResult PutFileInPlace(int fd, const std::string& fromName, const std::string& toName, bool rewritingLastPlaced,
                           const std::string& linkAs) {
    const PlacedFile previous = lastPlaced;
    lastPlaced = PlacedFile{};
    const bool unnamed = fromName.empty();
    struct stat own, entry;
    if (::fstat(fd, &own) != 0) return PlaceResult::RenameFailed;
    // The name must still stand for this file, or the rename would move another entry into place.
    // An unnamed file has no name that anything could take.
    if (!unnamed) {
        if (::lstat(fromName.c_str(), &entry) != 0) return PlaceResult::RenameFailed;
        if (IdentityOf(entry) != IdentityOf(own)) {
            errno = ENOENT;
            return PlaceResult::RenameFailed;
        }
    }
    const FileIdentity id = IdentityOf(own);

    // A correction rewriting a file that the batch holds back: the new file waits in the held
    // one's place, which is dropped (a named new file takes the held one's temporary name,
    // replacing only that file of ours).
    if (rewritingLastPlaced && previous.held && previous.name == toName) {
        for (auto held = holding.files.rbegin(); held != holding.files.rend(); ++held) {
            const bool same = held->id == previous.id &&
                              (previous.heldFd >= 0 ? held->fd == previous.heldFd
                                                    : held->fd < 0 && held->temp == previous.heldAs);
            if (!same) continue;
            if (held->fd < 0 && !IsStill(held->temp, held->id)) return PlaceResult::RenameFailed;
            if (unnamed) {
                HeldFile replacement{{}, -1, held->target, id};
                if (!HoldUnnamed(fd, replacement)) return PlaceResult::RenameFailed;
                DropHeld(*held);
                *held = replacement;
            } else if (held->fd < 0) {
                if (::rename(fromName.c_str(), held->temp.c_str()) != 0) return PlaceResult::RenameFailed;
                held->id = id;
            } else {
                DropHeld(*held);
                held->temp = fromName;
                held->id = id;
            }
            lastPlaced = PlacedFile{toName, id, false, true, held->temp, held->fd};
            return PlaceResult::Placed;
        }
    }

    // An unnamed file gets a name of its own (`linked`) only just before the rename that puts
    // it in place: a file for a name that holds nothing is linked under that name directly.
    std::string linked;
    const std::string& from = unnamed ? linked : fromName;
    auto linkBeside = [&] {
        if (!linkAs.empty() && LinkUnnamed(fd, linkAs)) return linkAs;
        return LinkUnnamedBeside(fd, toName);
    };
    struct LinkedName {  // removed again when the file does not go in place
        std::string& name;
        ~LinkedName() {
            if (name.empty()) return;
            const int err = errno;
            ::unlink(name.c_str());
            errno = err;
        }
    } linkedName{linked};

    // A correction rewriting the new file that the previous call put under this name replaces it
    // without a sync. Exchanging the names replaces the file as atomically as a rename over it,
    // without ext4's guard for replace-by-rename, which would start writing the new file's
    // blocks at once; the old contents, left under the other name, are removed.
    const bool replacesUnsyncedFile = rewritingLastPlaced && previous.replacedNothing && previous.name == toName &&
                                      ::lstat(toName.c_str(), &entry) == 0 && previous.id == IdentityOf(entry);
    // While a batch holds files back, every later file waits behind them, so that the files go in
    // place in the order they were made.
    const bool behindHeldFiles = holding.batches > 0 && !holding.files.empty();
    if (replacesUnsyncedFile) {
        if (unnamed) {
            linked = linkBeside();
            if (linked.empty()) return PlaceResult::RenameFailed;
        }
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, toName.c_str(), RENAME_EXCHANGE) == 0) {
            ::unlink(from.c_str());
            linked.clear();
            lastPlaced = InPlace(toName, id, false);
            return PlaceResult::Placed;
        }
    } else if (!behindHeldFiles &&
               (unnamed ? LinkUnnamed(fd, toName)
                        : ::renameat2(AT_FDCWD, fromName.c_str(), AT_FDCWD, toName.c_str(), RENAME_NOREPLACE) == 0)) {
        lastPlaced = InPlace(toName, id, true);
        return PlaceResult::Placed;
    } else if (!behindHeldFiles && errno != EEXIST && (unnamed || (errno != EINVAL && errno != ENOSYS))) {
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
    // Inside a batch the file waits, complete, for the batch's one sync: an unnamed one unnamed,
    // a named one under its temporary name.
    if (!replacesUnsyncedFile && holding.batches > 0) {
        if (holding.files.size() >= kMostHeld && !FinishHeld()) return PlaceResult::SyncFailed;
        HeldFile file{fromName, -1, toName, id};
        if (unnamed && !HoldUnnamed(fd, file)) return PlaceResult::RenameFailed;
        holding.files.push_back(file);
        lastPlaced = PlacedFile{toName, id, false, true, file.temp, file.fd};
        return PlaceResult::Placed;
    }
    // Something that may be on the disk is replaced (or the file system cannot tell whether
    // anything is): the new contents reach the disk first.
    if (!replacesUnsyncedFile && (++replacementSyncs, ::fsync(fd) != 0)) return PlaceResult::SyncFailed;
    if (unnamed && linked.empty()) {
        linked = linkBeside();
        if (linked.empty()) return PlaceResult::RenameFailed;
    }
    if (::rename(from.c_str(), toName.c_str()) != 0) return PlaceResult::RenameFailed;
    linked.clear();
    lastPlaced = InPlace(toName, id, false);
    return PlaceResult::Placed;
}

ReplacementBatch::ReplacementBatch() { ++holding.batches; }

void AllowUnnamedFiles(bool allowed) { unnamedFilesAllowed = allowed; }

ReplacementBatch::~ReplacementBatch() {
    if (--holding.batches == 0) FinishHeld();
}

void ReplacementBatch::Finish() {
    if (holding.batches == 1 && !FinishHeld()) throw EInOutError(CloseErrorCode(errno));
}

uint64_t ReplacementSyncs() { return replacementSyncs; }

}  // namespace rtl
