/*
 * Builds a throwaway desktop environment under a temporary folder and asks KIO for previews inside
 * it, turning its asynchronous jobs into blocking calls. The environment must be set before the
 * application object exists, and the preview functions need that object, since each runs a local
 * event loop. Signals fill a local result and the job's end quits the loop. The variables keep
 * pointing into the temporary folder, so it has to outlive the previews.
 */
#include "thumbnailer/kde/tests/preview_session.h"

#include <KFileItem>
#include <KIO/PreviewJob>
#include <KProtocolInfo>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace morvane_kde {

// Stops at the first failure with `why` filled in; variables set by then stay set, as nothing is
// rolled back.
bool SetUpPrivateSession(QTemporaryDir& root, const QString& pluginFolder, const QString& thumbnailer, QString* why) {
    if (!root.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    const QString base = root.path();
    for (const char* name : {"home", "cache", "config", "data/mime/packages", "runtime"}) {
        if (!QDir().mkpath(base + QLatin1Char('/') + QLatin1String(name))) {
            *why = QStringLiteral("cannot make ") + base + QLatin1Char('/') + QLatin1String(name);
            return false;
        }
    }
    // The XDG runtime folder must be open to its owner alone, and Qt checks this.
    QFile::setPermissions(base + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", (base + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (base + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("QT_PLUGIN_PATH", pluginFolder.toLocal8Bit());
    if (thumbnailer.isEmpty()) {
        // Drops a value inherited from the caller's environment, which the workers would otherwise
        // inherit in turn.
        qunsetenv("MORVANE_THUMBNAILER");
    } else {
        qputenv("MORVANE_THUMBNAILER", thumbnailer.toLocal8Bit());
    }
    // Workers are started by this process, with this environment, and no session bus is asked.
    qputenv("KDE_FORK_SLAVES", "1");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Without a bus, Solid and KIO warn of every file that they cannot ask UDisks about its
    // device; nothing here needs it.
    qputenv("QT_LOGGING_RULES", "kf.solid.backends.udisks2=false\nkf.kio.widgets=false");
    // The package's file-name rules, which type DLLs as Windows programs (PCManFM's rules, where
    // installed, call them Linux libraries), compiled into the private data folder.
    const QString mime = base + QStringLiteral("/data/mime");
    if (!QFile::copy(QStringLiteral(MORVANE_MIME_RULES), mime + QStringLiteral("/packages/io.github.morvane.Morvane.xml"))) {
        *why = QStringLiteral("cannot copy " MORVANE_MIME_RULES);
        return false;
    }
    // Runs after the copy because it compiles what lies in the packages folder. A negative result,
    // for a program that could not start or crashed, counts as failure too.
    if (QProcess::execute(QStringLiteral("update-mime-database"), {mime}) != 0) {
        *why = QStringLiteral("update-mime-database (shared-mime-info) did not run");
        return false;
    }
    return true;
}

bool HasThumbnailWorker() { return KProtocolInfo::isKnownProtocol(QStringLiteral("thumbnail")); }

Preview MakePreview(const QString& path, int size, const QStringList& plugins, qreal dpr, bool cached) {
    Preview result;
    const KFileItem item(QUrl::fromLocalFile(path));
    auto* job = KIO::filePreview(KFileItemList{item}, QSize(size, size), &plugins);
    job->setDevicePixelRatio(dpr);
    job->setIgnoreMaximumSize(true);
    // The default, ScaledAndCached, goes through the thumbnail cache; Scaled does not.
    if (!cached) job->setScaleType(KIO::PreviewJob::Scaled);
    QEventLoop loop;
    // A failed file sends no gotPreview, so `made` stays false and the image null.
    QObject::connect(job, &KIO::PreviewJob::gotPreview, [&result](const KFileItem&, const QPixmap& pixmap) {
        result.made = true;
        result.image = pixmap.toImage();
    });
    QObject::connect(job, &KJob::result, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

int MakePreviews(const QStringList& paths, int size, const QStringList& plugins) {
    KFileItemList items;
    for (const QString& path : paths) items.append(KFileItem(QUrl::fromLocalFile(path)));
    auto* job = KIO::filePreview(items, QSize(size, size), &plugins);
    job->setIgnoreMaximumSize(true);
    job->setScaleType(KIO::PreviewJob::Scaled);
    int made = 0;
    QEventLoop loop;
    QObject::connect(job, &KIO::PreviewJob::gotPreview, [&made](const KFileItem&, const QPixmap& pixmap) {
        // A null picture is not counted, nor is a file that failed: 16 paths with one failure give
        // 15.
        made += pixmap.toImage().isNull() ? 0 : 1;
    });
    QObject::connect(job, &KJob::result, &loop, &QEventLoop::quit);
    loop.exec();
    return made;
}

}  // namespace morvane_kde
