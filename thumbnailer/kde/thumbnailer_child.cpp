#include "thumbnailer/kde/thumbnailer_child.h"

#include <dlfcn.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace morvane_kde {

namespace {

// A child whose files may not grow beyond a limit: the kernel ends it (SIGXFSZ) at the first
// write past it, so no output can fill the disk, whatever the child does.
class BoundedProcess : public QProcess {
public:
    explicit BoundedProcess(qint64 maxFileBytes) : maxFileBytes_(maxFileBytes) {}

protected:
    // Runs in the child between fork and exec: only async-signal-safe calls.
    void setupChildProcess() override {
        const struct rlimit limit = {static_cast<rlim_t>(maxFileBytes_), static_cast<rlim_t>(maxFileBytes_)};
        setrlimit(RLIMIT_FSIZE, &limit);
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    }

private:
    qint64 maxFileBytes_;
};

// The folder that holds the private folders of the runs: the session's own (a tmpfs that only
// this user reaches), else the temporary folder.
QString RunsFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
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

    BoundedProcess child(maxBytes);
    child.setProgram(program);
    // "--" ends the options, so that no input's name is read as one.
    child.setArguments({QStringLiteral("-s"), QString::number(size), QStringLiteral("--"), input, output});
    // The program needs nothing from the session's environment; C's locale keeps its messages
    // alike everywhere. Its standard streams lead nowhere, so that it can fill no buffer here.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    child.setProcessEnvironment(environment);
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QIODevice::NotOpen);
    if (!child.waitForStarted(kTimeoutMs)) return {};
    if (!child.waitForFinished(kTimeoutMs)) {
        child.kill();
        child.waitForFinished(-1);
        return {};
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return {};

    // The PNG is read whole, and decoded only when its header names a size that was asked.
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes) return {};
    QByteArray png = file.read(maxBytes + 1);
    if (png.size() > maxBytes || !png.startsWith("\x89PNG\r\n\x1a\n")) return {};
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
