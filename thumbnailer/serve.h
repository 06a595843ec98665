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
#include <cstddef>
#include <cstdint>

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

// Serves the requests that come on `socket` until the other end is closed (0), or the socket
// fails (1). Call it confined.
int Serve(int socket);

}  // namespace thumbnail::serve
