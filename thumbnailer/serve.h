// Thumbnails served over a socket, for a process that asks for many and must not parse the files
// itself (the KDE plugin, loaded by KIO's long-lived thumbnail worker): the server is started once,
// holding one end of a socket pair (AF_UNIX, SOCK_SEQPACKET), confines itself before its first
// request (confine.h, ConfineServer: no file may be opened at all), and from then on draws the
// thumbnails of the files whose descriptors it is handed, one request at a time.
//
// A request is one message: a Request, with the file's descriptor (SCM_RIGHTS), opened for
// reading by the asker. The reply is a Reply message, then the picture's width * height * 4 RGBA
// bytes (straight alpha, rows top-down) in messages of at most kChunk bytes each; a Reply of
// 0 x 0 says the file has no thumbnail. The server ends when the asker closes its end.
//
// This header holds the exchange only, without the thumbnail library's headers, so that the
// plugin (built on Qt 5, apart from the rest) shares it as it is.
#pragma once
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace thumbnail::serve {

struct Request {
    uint32_t size;  // the largest side asked for, 1 .. kMaxSize
};

struct Reply {
    uint32_t width;
    uint32_t height;
};

// The largest message of pixels: a socket pair's buffer holds a few hundred kilobytes, and a
// message must fit in it whole.
constexpr size_t kChunk = 64 * 1024;

// The largest side of a picture in a reply, and the largest size a request may ask for (as
// thumbnail.h's kMaxDrawn and kMaxSize).
constexpr uint32_t kMaxSide = 1024;
constexpr uint32_t kMaxAsked = 4096;

// Sends the request for a thumbnail of at most `size` of the file open as `file` on `socket`,
// with `flags` for sendmsg (and MSG_NOSIGNAL, whatever they are); what sendmsg gave, a call cut
// short by a signal made again.
inline ssize_t SendRequest(int socket, int file, uint32_t size, int flags) {
    Request request{size};
    iovec part{&request, sizeof request};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &file, sizeof file);
    ssize_t sent;
    do {
        sent = sendmsg(socket, &message, flags | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

// Serves the requests that come on `socket` until the other end is closed (0), or the socket
// fails (1). Call it confined.
int Serve(int socket);

}  // namespace thumbnail::serve
