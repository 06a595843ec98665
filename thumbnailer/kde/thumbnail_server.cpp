#include "thumbnailer/kde/thumbnailer_child.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace morvane_kde {

namespace {

// The folder that holds the private folders of the runs: the session's own (a tmpfs that only
// this user reaches), else the temporary folder.
QString RunsFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// Starts `argv` with `envp`, its standard streams on /dev/null, no other descriptor of this
// process, and its files bounded to `maxFileBytes` (the kernel ends it, SIGXFSZ, at the first write
// past it, so that no output can fill the runtime folder's memory, whatever the child does). vfork
// rather than fork: the worker that loads the plugin maps dozens of libraries, whose page tables a
// fork would copy for every file. -1 when it cannot start.
pid_t Spawn(char* const argv[], char* const envp[], rlim_t maxFileBytes) {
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
        const struct rlimit files = {maxFileBytes, maxFileBytes};
        const struct rlimit noCore = {0, 0};
        if (setrlimit(RLIMIT_FSIZE, &files) != 0 || setrlimit(RLIMIT_CORE, &noCore) != 0) _exit(127);
        if (dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        if (close_range(3, ~0U, 0) != 0) _exit(127);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        execve(argv[0], argv, envp);
        _exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(null);
    return pid;
}

// Waits up to `timeoutMs` for `pid` to end, killing it then; true when it exited with status 0.
bool WaitForSuccess(pid_t pid, int timeoutMs) {
    int status = 0;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    if (pidfd >= 0) {
        struct pollfd ready = {pidfd, POLLIN, 0};
        QElapsedTimer timer;
        timer.start();
        int left = timeoutMs;
        while (left > 0) {
            const int polled = poll(&ready, 1, left);
            if (polled > 0) {
                ended = true;
                break;
            }
            if (polled < 0 && errno != EINTR) break;
            left = timeoutMs - static_cast<int>(timer.elapsed());
        }
        close(pidfd);
    } else {
        // Kernels before 5.3: the child is looked at every few milliseconds.
        QElapsedTimer timer;
        timer.start();
        for (int pause = 100; timer.elapsed() < timeoutMs; pause = std::min(pause * 2, 10000)) {
            const pid_t got = waitpid(pid, &status, WNOHANG);
            if (got == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (got < 0 && errno != EINTR) return false;
            usleep(pause);
        }
    }
    if (!ended) kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads the regular file at `path`, of at most `maxBytes`, whole. A link is not followed and
// nothing else is opened in a way that could wait (a FIFO the child made there), so that what
// the child leaves can neither hold the worker up nor show another file.
bool ReadOutput(const QString& path, qint64 maxBytes, QByteArray* bytes) {
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= maxBytes;
    if (read) {
        bytes->resize(static_cast<int>(info.st_size));
        qint64 got = 0;
        while (got < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + got, static_cast<size_t>(bytes->size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        read = got == bytes->size();
    }
    close(fd);
    return read;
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

qint64 MaxPngBytes(int size) {
    const qint64 side = size;
    // Each row's filter byte, deflate's stored blocks at their worst (5 bytes a 65535) and the
    // chunks' framing, with room to spare.
    const qint64 raw = side * (side * 4 + 1);
    return raw + raw / 8192 + 64 * 1024;
}

QImage RunThumbnailer(const QString& program, const QString& input, int size) {
    if (program.isEmpty() || size < 1) return {};
    QTemporaryDir folder(RunsFolder() + QStringLiteral("/morvane-thumbnail-XXXXXX"));
    if (!folder.isValid()) return {};
    const QString output = folder.filePath(QStringLiteral("thumbnail.png"));
    const qint64 maxBytes = MaxPngBytes(size);

    // "--" ends the options, so that no input's name is read as one. The program needs nothing
    // from the session's environment; C's locale keeps its messages alike everywhere.
    QByteArray programBytes = QFile::encodeName(program), sizeBytes = QByteArray::number(size), end = "--",
               inputBytes = QFile::encodeName(input), outputBytes = QFile::encodeName(output), option = "-s",
               locale = "LC_ALL=C";
    char* const argv[] = {programBytes.data(), option.data(), sizeBytes.data(), end.data(), inputBytes.data(),
                          outputBytes.data(), nullptr};
    char* const envp[] = {locale.data(), nullptr};
    const pid_t pid = Spawn(argv, envp, static_cast<rlim_t>(maxBytes));
    if (pid < 0 || !WaitForSuccess(pid, kTimeoutMs)) return {};

    QByteArray png;
    if (!ReadOutput(output, maxBytes, &png)) return {};
    // Decoded only when it is a PNG whose header names a size that was asked.
    if (!png.startsWith("\x89PNG\r\n\x1a\n")) return {};
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize drawn = reader.size();
    if (!drawn.isValid() || drawn.width() > size || drawn.height() > size) return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

}  // namespace morvane_kde
