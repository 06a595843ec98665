// OpenFile and FileSource: a regular file read through pread, looked up once and checked before
// it is opened (see byte_source.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/shell/byte_source.h"

namespace win::icons {

namespace {

// The regular file `located` (an O_PATH descriptor of `path`, whose fstat was `checked`)
// opened for reading, or -1 with *error the system's reason where opening it failed.
int OpenChecked(int located, const char* path, const struct stat& checked, int* error) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", located);
    int fd = open(self, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno != ENOENT) *error = errno;  // gone meanwhile: a file without icons
    struct stat now {};
    if (fd >= 0 && (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != checked.st_dev ||
                    now.st_ino != checked.st_ino)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

}  // namespace

OpenFile::OpenFile(const char* path) {
    if (path == nullptr) return;
    const int located = open(path, O_PATH | O_CLOEXEC);
    if (located < 0) {
        if (errno != ENOENT && errno != ENOTDIR) openError_ = errno;
        return;
    }
    struct stat checked {};
    if (fstat(located, &checked) == 0 && S_ISREG(checked.st_mode) && checked.st_size > 0) {
        fd_ = OpenChecked(located, path, checked, &openError_);
    }
    close(located);
    if (fd_ >= 0) size_ = static_cast<uint64_t>(checked.st_size);
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) close(fd_);
}

namespace {

// Reads [offset, offset + length) of `fd` into `out`, as much as is there: what it read.
size_t ReadAt(int fd, uint64_t offset, size_t length, uint8_t* out) {
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // an error, or the file shrank meanwhile
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace

OpenFile::Span* OpenFile::ReadSpan(uint64_t offset, size_t length) {
    Span* span = &spans_[0];
    for (Span& s : spans_) {
        if (s.used < span->used) span = &s;
    }
    // After the piece, as much as has been asked for beyond what was read beyond it, up to the
    // span's end (on a block bound) or the file's.
    const uint64_t allowed = asked_ > beyond_ ? asked_ - beyond_ : 0;
    uint64_t end = offset + std::min<uint64_t>(kSpan, length + allowed);
    if (end < size_) end &= ~uint64_t{4095};
    end = std::max(std::min(end, size_), offset + length);
    if (span->bytes == nullptr || span->bytes.use_count() > 1) span->bytes = std::make_shared_for_overwrite<uint8_t[]>(kSpan);
    const size_t got = ReadAt(fd_, offset, static_cast<size_t>(end - offset), span->bytes.get());
    span->offset = offset;
    span->length = got;
    span->used = ++reads_;
    if (got < length) {
        span->length = 0;
        return nullptr;
    }
    beyond_ += got - length;
    return span;
}

Bytes OpenFile::Fetch(uint64_t offset, size_t length, PieceOwner* owner) {
    asked_ += length;
    if (const auto kept = kept_.find(offset); kept != kept_.end() && kept->second.length == length)
        return {kept->second.bytes.get(), length};
    Span* from = nullptr;
    for (Span& span : spans_) {
        if (span.length != 0 && offset >= span.offset && offset + length <= span.offset + span.length) {
            span.used = ++reads_;
            from = &span;
            break;
        }
    }
    if (from == nullptr && reads_ >= kExactReads && length < kSpan) from = ReadSpan(offset, length);
    if (from != nullptr) {
        *owner = from->bytes;
        return {from->bytes.get() + (offset - from->offset), length};
    }
    // Read alone: kept for good when it is a small piece and there is room, else the piece's.
    ++reads_;
    std::unique_ptr<uint8_t[]> copy = std::make_unique_for_overwrite<uint8_t[]>(length);
    uint8_t* out = copy.get();
    if (ReadAt(fd_, offset, length, out) != length) return {};
    if (length <= kKeptPiece && keptTotal_ + length <= kKeptTotal && kept_.find(offset) == kept_.end()) {
        keptTotal_ += length;
        kept_.emplace(offset, Kept{length, std::move(copy)});
    } else {
        *owner = std::move(copy);
    }
    return {out, length};
}

FileSource::FileSource(const char* path) : own_(std::make_unique<OpenFile>(path)), file_(own_.get()) {}

}  // namespace win::icons
