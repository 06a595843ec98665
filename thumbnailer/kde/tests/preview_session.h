// A private KDE session for making thumbnails through KIO itself, for the plugin's test and its
// benchmark: its own home, cache, configuration, data (with the package's file-name rules) and
// runtime folders, KIO's workers started by this process (never by a session's klauncher), and
// QT_PLUGIN_PATH naming the build's plugin folder, which holds only Morvane's plugin.
#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace morvane_kde {

// Makes the folders and sets the environment, with `pluginFolder` as QT_PLUGIN_PATH and, where
// `thumbnailer` is given, MORVANE_THUMBNAILER (else the plugin finds the program beside it). Call
// before the application object is made, as Qt and KIO read the environment once. False, with
// `why`, when something is missing.
bool SetUpPrivateSession(QTemporaryDir& root, const QString& pluginFolder, const QString& thumbnailer, QString* why);

// Whether KIO knows the "thumbnail" worker (kio-extras' thumbnail.so): PreviewJob makes nothing
// without it.
bool HasThumbnailWorker();

// The plugin ids of Morvane's plugin and of kio-extras' for Windows programs and for Windows
// icon and cursor files.
inline const QString kOurPlugin = QStringLiteral("morvanethumbnail");
inline const QStringList kKioExtrasPlugins = {QStringLiteral("windowsexethumbnail"), QStringLiteral("windowsimagethumbnail")};

struct Preview {
    bool made = false;  // gotPreview, not failed
    QImage image;       // as PreviewJob gives it (its pixmap's image)
};

// The preview of `path` at `size` (and device pixel ratio `dpr`) from a PreviewJob with only
// `plugins` enabled, waited for in a local event loop. `cached` keeps PreviewJob's default, the
// thumbnail cache (as Dolphin uses it); otherwise each call makes the thumbnail anew.
Preview MakePreview(const QString& path, int size, const QStringList& plugins, qreal dpr = 1, bool cached = true);

// The previews of `paths` at `size` from one PreviewJob, as Dolphin asks for a folder's, made anew
// (no cache): how many were made.
int MakePreviews(const QStringList& paths, int size, const QStringList& plugins);

}  // namespace morvane_kde
