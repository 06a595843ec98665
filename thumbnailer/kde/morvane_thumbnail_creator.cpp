// The thumbnails of Windows programs, DLLs, icon and cursor files in KDE's file manager: a
// KIO thumbnail plugin, loaded by KIO's thumbnail worker, that has morvane-thumbnailer draw each
// one. The worker lives on from file to file with all of the user's rights, so the files are
// parsed in one confined server for the worker's life (thumbnail_server.h), never in the worker.
#include <KIO/ThumbnailCreator>
#include <KPluginFactory>
#include <QImage>

#include "thumbnailer/kde/thumbnail_server.h"

namespace {

class MorvaneThumbnailCreator : public KIO::ThumbnailCreator {
public:
    MorvaneThumbnailCreator(QObject* parent, const QVariantList& args) : KIO::ThumbnailCreator(parent, args) {}

    KIO::ThumbnailResult create(const KIO::ThumbnailRequest& request) override {
        if (!request.url().isLocalFile()) return KIO::ThumbnailResult::fail();
        // KIO's target size is in device pixels already: at a device pixel ratio of 2 a
        // 128-pixel preview asks 256.
        const QSize target = request.targetSize();
        const int size = std::min(target.width(), target.height());
        const QImage image = server_.Thumbnail(request.url().toLocalFile(), size);
        if (image.isNull()) return KIO::ThumbnailResult::fail();
        return KIO::ThumbnailResult::pass(image);
    }

private:
    morvane_kde::ThumbnailServer server_{morvane_kde::ThumbnailerProgram()};
};

}  // namespace

K_PLUGIN_CLASS_WITH_JSON(MorvaneThumbnailCreator, "morvanethumbnail.json")

#include "morvane_thumbnail_creator.moc"
