// FileSource: a regular file read through pread, looked up once and checked before it is opened
// (see byte_source.h).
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

FileSource::FileSource(const char* path) {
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

FileSource::~FileSource() {
    if (fd_ >= 0) close(fd_);
}

Bytes FileSource::Fetch(uint64_t offset, size_t length, std::unique_ptr<uint8_t[]>* owner) {
    *owner = std::make_unique_for_overwrite<uint8_t[]>(length);
    uint8_t* out = owner->get();
    for (size_t done = 0; done < length;) {
        const ssize_t got = pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};  // an error, or the file shrank meanwhile
        done += static_cast<size_t>(got);
    }
    return {out, length};
}

}  // namespace win::icons
