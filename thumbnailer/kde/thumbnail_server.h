// The thumbnails of the plugin drawn by morvane-thumbnailer serving them (thumbnailer/serve.h) as
// a child process of the worker that loads the plugin: started at the first request, on one end
// of a socket pair, and kept for the next ones. The server confines itself before its first
// request so that it can open no file at all and make no system call but those of the exchange;
// the plugin opens each file itself and hands the server its descriptor. A hostile file thus
// never runs code in the worker, which serves every thumbnail of the session with all of the
// user's rights, and a server that a file has taken over holds nothing but the descriptors it is
// handed. The server is bounded: each request is answered within kTimeoutMs or the server is
// killed, a reply is read only as far as a picture of the size asked, and a server that hangs,
// dies, or answers anything else is killed and reaped, the file gets no thumbnail, and the next
// request starts a new server.
#pragma once
#include <sys/types.h>

#include <mutex>

#include <QImage>
#include <QString>
#include <QStringList>

namespace morvane_kde {

// How long a request may take before the server is killed. A thumbnail takes well under a
// millisecond; a loaded machine or a slow disk may take many times that, a hung server never
// answers.
constexpr int kTimeoutMs = 5000;

// The program to run: $MORVANE_THUMBNAILER where set (the tests' build), else morvane-thumbnailer
// in the installation's program folder, found from the plugin's own place in the installation.
QString ThumbnailerProgram();

class ThumbnailServer {
public:
    // Serves with `program leading... --serve 3`, its end of the socket at descriptor 3.
    explicit ThumbnailServer(QString program, QStringList leading = {});
    ~ThumbnailServer();
    ThumbnailServer(const ThumbnailServer&) = delete;
    ThumbnailServer& operator=(const ThumbnailServer&) = delete;

    // The thumbnail of the regular file at `path`, of at most `size` x `size` pixels (straight
    // RGBA); a null image when the file is no regular file, has no thumbnail, or the server
    // failed on it. One request at a time.
    QImage Thumbnail(const QString& path, int size);

    // The process that serves, 0 while none runs.
    pid_t Pid() const;

private:
    enum class Answer { kImage, kNone, kUndelivered, kFailed };
    bool Start();
    void Stop();
    Answer Ask(int file, int size, QImage* image);

    const QString program_;
    const QStringList leading_;
    mutable std::mutex mutex_;
    pid_t pid_ = 0;
    int socket_ = -1;
    QImage picture_;
};

}  // namespace morvane_kde
