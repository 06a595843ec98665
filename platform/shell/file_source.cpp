// OpenFile and FileSource: a regular file read through pread, looked up once and checked before
// it is opened (see byte_source.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/shell/byte_source.h"

namespace win::icons {

namespace {

// The regular file `located` (an O_PATH descriptor of `path`, whose fstat was `checked`)
// opened for reading, or -1.
int OpenChecked(int located, const char* path, const struct stat& checked) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", located);
    int fd = open(self, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
    if (located < 0) return;
    struct stat checked {};
    if (fstat(located, &checked) == 0 && S_ISREG(checked.st_mode) && checked.st_size > 0) {
        fd_ = OpenChecked(located, path, checked);
    }
    close(located);
    if (fd_ >= 0) size_ = static_cast<uint64_t>(checked.st_size);
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) close(fd_);
}

Bytes OpenFile::Fetch(uint64_t offset, size_t length, std::unique_ptr<uint8_t[]>* owner) {
    // The few kept pieces are searched from the newest: a walk asks for the blocks it just read.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if (it->offset == offset && it->length == length) return {it->bytes.get(), length};
    }
    std::unique_ptr<uint8_t[]> copy = std::make_unique_for_overwrite<uint8_t[]>(length);
    uint8_t* out = copy.get();
    for (size_t done = 0; done < length;) {
        const ssize_t got = pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};  // an error, or the file shrank meanwhile
        done += static_cast<size_t>(got);
    }
    if (length <= kKeptPiece && keptTotal_ + length <= kKeptTotal) {
        keptTotal_ += length;
        kept_.push_back({offset, length, std::move(copy)});
    } else {
        *owner = std::move(copy);
    }
    return {out, length};
}

FileSource::FileSource(const char* path) : own_(std::make_unique<OpenFile>(path)), file_(own_.get()) {}

}  // namespace win::icons
