// morvane_kde_preview PLUGIN_FOLDER FILE SIZE OUTPUT: one preview made through KIO's PreviewJob in a
// private session whose QT_PLUGIN_PATH is PLUGIN_FOLDER, with only Morvane's plugin enabled, and
// the plugin finding morvane-thumbnailer beside it as installed (MORVANE_THUMBNAILER unset). It
// prints the plugin's file as KIO found it and writes the preview as a PNG; it exits 1 when KIO
// finds no plugin there or makes no preview, 77 when KIO's thumbnail worker is missing. The
// package's test runs it on the unpacked package.
#include <KIO/PreviewJob>
#include <KPluginMetaData>
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "thumbnailer/kde/tests/preview_session.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: morvane_kde_preview PLUGIN_FOLDER FILE SIZE OUTPUT\n", stderr);
        return 2;
    }
    QTemporaryDir root;
    QString why;
    if (!morvane_kde::SetUpPrivateSession(root, QString::fromLocal8Bit(argv[1]), QString(), &why)) {
        std::fprintf(stderr, "morvane_kde_preview: %s\n", qPrintable(why));
        return 1;
    }
    QApplication application(argc, argv);
    if (!morvane_kde::HasThumbnailWorker()) {
        std::puts("SKIP: KIO's thumbnail worker is not installed (kio-extras)");
        return 77;
    }
    QString found;
    for (const KPluginMetaData& plugin : KIO::PreviewJob::availableThumbnailerPlugins()) {
        if (plugin.pluginId() == morvane_kde::kOurPlugin) found = plugin.fileName();
    }
    if (found.isEmpty()) {
        std::fprintf(stderr, "morvane_kde_preview: KIO finds no %s plugin\n", qPrintable(morvane_kde::kOurPlugin));
        return 1;
    }
    std::printf("plugin: %s\n", qPrintable(found));
    const morvane_kde::Preview preview =
        morvane_kde::MakePreview(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt(), {morvane_kde::kOurPlugin});
    if (!preview.made || !preview.image.save(QString::fromLocal8Bit(argv[4]), "PNG")) {
        std::fprintf(stderr, "morvane_kde_preview: no preview of %s\n", argv[2]);
        return 1;
    }
    std::printf("preview: %d x %d\n", preview.image.width(), preview.image.height());
    return 0;
}
