// The thumbnail server's loop (serve.h): a request received with its descriptor, the file read
// through that descriptor, the thumbnail drawn by the library and sent back.
#include "thumbnailer/serve.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "thumbnailer/thumbnail.h"

namespace thumbnail::serve {
namespace {

static_assert(kMaxSide == static_cast<uint32_t>(kMaxDrawn) && kMaxAsked == static_cast<uint32_t>(kMaxSize));

// A regular file read piece by piece with pread through a descriptor received: nothing is looked
// up or opened (the process may open nothing), and a file that shrinks meanwhile reads short,
// which the readers take as the end of its bytes.
class DescriptorSource : public win::icons::Source {
public:
    DescriptorSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t Size() const override { return size_; }

protected:
    win::icons::Bytes Fetch(uint64_t offset, size_t length, win::icons::PieceOwner* owner) override {
        std::shared_ptr<uint8_t[]> bytes = std::make_shared_for_overwrite<uint8_t[]>(length);
        size_t done = 0;
        while (done < length) {
            const ssize_t got = pread(fd_, bytes.get() + done, length - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return {};
            done += static_cast<size_t>(got);
        }
        *owner = std::move(bytes);
        return {owner->get(), length};
    }

private:
    int fd_;
    uint64_t size_;
};

// One message (sendmsg, the one call of the filter's that sends).
bool SendMessage(int socket, const void* data, size_t length) {
    iovec part{const_cast<void*>(data), length};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    while (true) {
        const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        return sent == static_cast<ssize_t>(length);
    }
}

bool SendPicture(int socket, const Picture& picture) {
    const Reply reply{static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height)};
    if (!SendMessage(socket, &reply, sizeof reply)) return false;
    for (size_t at = 0; at < picture.rgba.size(); at += kChunk) {
        const size_t length = std::min(kChunk, picture.rgba.size() - at);
        if (!SendMessage(socket, picture.rgba.data() + at, length)) return false;
    }
    return true;
}

// The one descriptor that a message brought, any others closed; -1 when it brought none.
int TakeDescriptor(msghdr* message) {
    int taken = -1;
    for (cmsghdr* part = CMSG_FIRSTHDR(message); part != nullptr; part = CMSG_NXTHDR(message, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS) continue;
        const size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(part) + i * sizeof(int), sizeof fd);
            if (taken < 0) taken = fd;
            else close(fd);
        }
    }
    return taken;
}

}  // namespace

int Serve(int socket) {
    while (true) {
        Request request{};
        iovec part{&request, sizeof request};
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        const int fd = TakeDescriptor(&message);
        Picture picture;
        struct stat file {};
        if (fd >= 0 && got == sizeof request && (message.msg_flags & MSG_TRUNC) == 0 && request.size >= 1 &&
            request.size <= kMaxAsked && fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_size > 0) {
            DescriptorSource source(fd, static_cast<uint64_t>(file.st_size));
            if (!MakeThumbnail(source, static_cast<int>(request.size), &picture)) picture = {};
        }
        if (fd >= 0) close(fd);
        if (!SendPicture(socket, picture)) return 1;
    }
}

}  // namespace thumbnail::serve
