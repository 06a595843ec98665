#include "thumbnailer/kde/thumbnail_server.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "thumbnailer/serve.h"

namespace morvane_kde {

namespace {

// The server's end of the socket, in the server.
constexpr int kServerSocket = 3;

// Starts `argv` with `envp`, its standard streams on /dev/null, `socket` at kServerSocket and no
// other descriptor of this process, no file of its own to grow (RLIMIT_FSIZE 0: the kernel ends it,
// SIGXFSZ, at the first write into a file) and no core dump. vfork rather than fork: the worker that
// loads the plugin maps dozens of libraries, whose page tables a fork would copy. -1 when it
// cannot start.
pid_t Spawn(char* const argv[], char* const envp[], int socket) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return -1;
    // No handler of this process may run in the child, which shares its memory until exec.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = vfork();
    if (pid == 0) {
        // Only system calls here: the child runs on this process's memory.
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &byDefault, nullptr);
        const struct rlimit none = {0, 0};
        if (setrlimit(RLIMIT_FSIZE, &none) != 0 || setrlimit(RLIMIT_CORE, &none) != 0) _exit(127);
        // dup2 onto itself would keep close-on-exec set.
        if (socket == kServerSocket ? fcntl(socket, F_SETFD, 0) != 0 : dup2(socket, kServerSocket) < 0) _exit(127);
        if (dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        if (close_range(kServerSocket + 1, ~0U, 0) != 0) _exit(127);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        execve(argv[0], argv, envp);
        _exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(null);
    return pid;
}

// Waits for `socket` to have a message (or its other end to close) until kTimeoutMs after `timer`
// started; false when the time is up or polling fails.
bool WaitForMessage(int socket, const QElapsedTimer& timer) {
    struct pollfd ready = {socket, POLLIN, 0};
    while (true) {
        const qint64 left = kTimeoutMs - timer.elapsed();
        if (left <= 0) return false;
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled > 0) return true;
        if (polled < 0 && errno != EINTR) return false;
    }
}

// One message of at most `length` bytes into `buffer`: its length, or -1 when none came in time,
// the server's end is closed, or the message was longer than `length` (or brought descriptors,
// which the kernel then closes: the plugin takes none).
ssize_t Receive(int socket, void* buffer, size_t length, const QElapsedTimer& timer) {
    if (!WaitForMessage(socket, timer)) return -1;
    iovec part{buffer, length};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    ssize_t got;
    do {
        got = recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got <= 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) return -1;
    return got;
}

// The regular file with bytes at `path`, opened for reading; -1 for anything else. The path is
// looked up once into a descriptor that opens nothing (O_PATH), so that a device or a FIFO under
// a program's name is never opened (a tape would rewind, a FIFO wait for a writer); what it names
// is then opened through that descriptor's /proc/self/fd link, which is that very file. Without
// /proc it is opened by its path, without waiting and without becoming a terminal's, and kept only
// while it is still the file that was looked at.
int OpenRegularFile(const QByteArray& path) {
    const int named = open(path.constData(), O_PATH | O_CLOEXEC);
    if (named < 0) return -1;
    struct stat looked {};
    int file = -1;
    if (fstat(named, &looked) == 0 && S_ISREG(looked.st_mode) && looked.st_size > 0) {
        const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        file = open(("/proc/self/fd/" + QByteArray::number(named)).constData(), flags);
        if (file < 0 && errno == ENOENT) file = open(path.constData(), flags);
        struct stat opened {};
        if (file >= 0 && (fstat(file, &opened) != 0 || opened.st_dev != looked.st_dev || opened.st_ino != looked.st_ino)) {
            close(file);
            file = -1;
        }
    }
    close(named);
    return file;
}

}  // namespace

QString ThumbnailerProgram() {
    const QByteArray given = qgetenv("MORVANE_THUMBNAILER");
    if (!given.isEmpty()) return QString::fromLocal8Bit(given);
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ThumbnailerProgram), &info) == 0 || info.dli_fname == nullptr) return {};
    const QString pluginFolder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir::cleanPath(pluginFolder + QStringLiteral("/" MORVANE_KDE_PROGRAM_FROM_PLUGIN));
}

ThumbnailServer::ThumbnailServer(QString program, QStringList leading)
    : program_(std::move(program)), leading_(std::move(leading)) {}

// A worker that ends without destroying its plugin closes the socket all the same: the server,
// reading its end, ends then too.
ThumbnailServer::~ThumbnailServer() {
    const std::lock_guard<std::mutex> lock(mutex_);
    Stop();
}

pid_t ThumbnailServer::Pid() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return pid_;
}

bool ThumbnailServer::Start() {
    if (program_.isEmpty()) return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // The program needs nothing from the session's environment; C's locale keeps it alike
    // everywhere.
    std::vector<QByteArray> words = {QFile::encodeName(program_)};
    for (const QString& word : leading_) words.push_back(word.toLocal8Bit());
    words.push_back("--serve");
    words.push_back(QByteArray::number(kServerSocket));
    std::vector<char*> argv;
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    QByteArray locale = "LC_ALL=C";
    char* const envp[] = {locale.data(), nullptr};
    const pid_t pid = Spawn(argv.data(), envp, pair[1]);
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return false;
    }
    pid_ = pid;
    socket_ = pair[0];
    return true;
}

void ThumbnailServer::Stop() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
}

ThumbnailServer::Answer ThumbnailServer::Ask(int file, int size, QImage* image) {
    // Anything the server sent unasked, or its end closed: it is not the server it was.
    struct pollfd idle = {socket_, POLLIN, 0};
    if (poll(&idle, 1, 0) != 0) return Answer::kUndelivered;

    const ssize_t sent = thumbnail::serve::SendRequest(socket_, file, static_cast<uint32_t>(size), MSG_DONTWAIT);
    if (sent != static_cast<ssize_t>(sizeof(thumbnail::serve::Request))) return Answer::kUndelivered;

    QElapsedTimer timer;
    timer.start();
    thumbnail::serve::Reply reply{};
    if (Receive(socket_, &reply, sizeof reply, timer) != static_cast<ssize_t>(sizeof reply)) return Answer::kFailed;
    if (reply.width == 0 && reply.height == 0) return Answer::kNone;
    // No larger than was asked, nor than the server ever draws.
    const uint32_t most = std::min(static_cast<uint32_t>(size), thumbnail::serve::kMaxSide);
    if (reply.width == 0 || reply.height == 0 || reply.width > most || reply.height > most) return Answer::kFailed;
    // The last request's picture is received into again once KIO has let it go: its memory is
    // already the process's, with no page to fault in.
    const QSize drawn(static_cast<int>(reply.width), static_cast<int>(reply.height));
    if (picture_.size() != drawn || !picture_.isDetached()) picture_ = QImage(drawn, QImage::Format_RGBA8888);
    const size_t total = size_t{reply.width} * reply.height * 4;
    if (picture_.isNull() || static_cast<size_t>(picture_.sizeInBytes()) != total) return Answer::kFailed;
    uchar* bits = picture_.bits();
    for (size_t at = 0; at < total;) {
        const ssize_t got = Receive(socket_, bits + at, std::min(thumbnail::serve::kChunk, total - at), timer);
        if (got <= 0) {
            picture_ = QImage();
            return Answer::kFailed;
        }
        at += static_cast<size_t>(got);
    }
    *image = picture_;
    return Answer::kImage;
}

QImage ThumbnailServer::Thumbnail(const QString& path, int size) {
    if (size < 1 || size > static_cast<int>(thumbnail::serve::kMaxAsked)) return {};
    const int file = OpenRegularFile(QFile::encodeName(path));
    if (file < 0) return {};
    QImage image;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A server that ended or misbehaved between two requests never saw this one: a new one
        // is asked once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (pid_ == 0 && !Start()) break;
            const Answer answer = Ask(file, size, &image);
            if (answer == Answer::kImage || answer == Answer::kNone) break;
            Stop();
            if (answer == Answer::kFailed) break;
        }
    }
    close(file);
    return image;
}

}  // namespace morvane_kde
