// Morvane's KDE plugin beside kio-extras' own thumbnailers for Windows programs
// ("windowsexethumbnail", which runs icoutils' wrestool) and for icon and cursor files
// ("windowsimagethumbnail"), through KIO's PreviewJob as Dolphin asks, on the same files: which
// files each makes a preview of, at what size, and the time of a PreviewJob, the thumbnail made
// anew each time (no cache), the two plugins taking turns, first one then the other, so that a
// loaded machine weighs on both alike; then the same for a folder of copies of each file in one
// job, as Dolphin asks for a folder's previews. Then, for the choice of the plugin's design, the
// part of that time the server takes: a request to morvane-thumbnailer serving, through the
// plugin's own code, beside the thumbnail library drawing the same picture in this process.
//   morvane_kde_preview_bench [ROUNDS]
#include <KIO/PreviewJob>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/shell/icon_readers.h"
#include "thumbnailer/kde/tests/preview_session.h"
#include "thumbnailer/kde/thumbnail_server.h"
#include "thumbnailer/thumbnail.h"

namespace {

const char* const kFiles[] = {"ico/argb32.ico", "ico/png256.ico", "ico/multi.ico", "ico/arrow.cur",
                              "pe32/icons7.dll", "pe32/icons1.exe", "pe32/icons120.dll", "pe64/icons7.dll",
                              "pe64/named.exe", "ne/icons3.dll", "ne/named.exe", "large/system300.dll"};
const int kSizes[] = {128, 256};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString Path(const char* file) { return QStringLiteral(MORVANE_FIXTURES_DIR "/") + QLatin1String(file); }

// What a preview was: "128 x 128", or "none".
QString Made(const morvane_kde::Preview& preview) {
    return preview.made ? QStringLiteral("%1 x %2").arg(preview.image.width()).arg(preview.image.height()) : QStringLiteral("none");
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    QTemporaryDir root;
    QString why;
    if (!morvane_kde::SetUpPrivateSession(root, QStringLiteral(MORVANE_KDE_PLUGIN_FOLDER), QStringLiteral(MORVANE_THUMBNAILER), &why)) {
        std::fprintf(stderr, "kde_preview_bench: %s\n", qPrintable(why));
        return 1;
    }
    QApplication application(argc, argv);
    if (!morvane_kde::HasThumbnailWorker()) {
        std::puts("SKIP: KIO's thumbnail worker is not installed (kio-extras)");
        return 77;
    }
    const QStringList ours = {morvane_kde::kOurPlugin};
    const QStringList theirs = morvane_kde::kKioExtrasPlugins;

    std::printf("PreviewJob, uncached, median of %d turns each (ms); the preview each makes\n\n", rounds);
    std::printf("| file | size | Morvane | kio-extras | Morvane ms | kio-extras ms | ratio |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const char* file : kFiles) {
        for (int size : kSizes) {
            const QString path = Path(file);
            // A first turn each, not timed: the worker started, the plugin loaded, the file cached.
            const morvane_kde::Preview our = morvane_kde::MakePreview(path, size, ours, 1, false);
            const morvane_kde::Preview their = morvane_kde::MakePreview(path, size, theirs, 1, false);
            std::vector<double> ourTimes, theirTimes;
            for (int round = 0; round < rounds; ++round) {
                for (int turn = 0; turn < 2; ++turn) {
                    const bool oursNow = (round + turn) % 2 == 0;
                    QElapsedTimer timer;
                    timer.start();
                    morvane_kde::MakePreview(path, size, oursNow ? ours : theirs, 1, false);
                    (oursNow ? ourTimes : theirTimes).push_back(timer.nsecsElapsed() / 1e6);
                }
            }
            const double a = Median(ourTimes), b = Median(theirTimes);
            std::printf("| %s | %d | %s | %s | %.2f | %.2f | %.1f |\n", file, size, qPrintable(Made(our)),
                        qPrintable(Made(their)), a, b, a > 0 ? b / a : 0.0);
        }
    }

    // A folder of kFolder copies of each file in one job, as Dolphin asks for a folder's previews:
    // the job's shared memory for the pictures then serves them all.
    constexpr int kFolder = 16;
    std::printf("\nA folder of %d copies in one PreviewJob, median of %d turns each (ms a preview)\n\n", kFolder, rounds);
    std::printf("| file | size | Morvane ms | kio-extras ms | ratio |\n|---|---|---|---|---|\n");
    for (const char* file : kFiles) {
        QTemporaryDir folder;
        QStringList copies;
        const QString name = QFileInfo(Path(file)).fileName();
        for (int i = 0; i < kFolder; ++i) {
            copies << folder.filePath(QStringLiteral("%1-%2").arg(i).arg(name));
            QFile::copy(Path(file), copies.back());
        }
        for (int size : kSizes) {
            morvane_kde::MakePreviews(copies, size, ours);
            morvane_kde::MakePreviews(copies, size, theirs);
            std::vector<double> ourTimes, theirTimes;
            for (int round = 0; round < rounds; ++round) {
                for (int turn = 0; turn < 2; ++turn) {
                    const bool oursNow = (round + turn) % 2 == 0;
                    QElapsedTimer timer;
                    timer.start();
                    const int made = morvane_kde::MakePreviews(copies, size, oursNow ? ours : theirs);
                    (oursNow ? ourTimes : theirTimes).push_back(timer.nsecsElapsed() / 1e6 / kFolder);
                    if (made != kFolder) std::fprintf(stderr, "%s at %d: %d previews of %d\n", file, size, made, kFolder);
                }
            }
            const double a = Median(ourTimes), b = Median(theirTimes);
            std::printf("| %s | %d | %.2f | %.2f | %.1f |\n", file, size, a, b, a > 0 ? b / a : 0.0);
        }
    }

    std::printf("\nThe plugin's server beside the library in this process, median of %d (ms)\n\n", rounds);
    std::printf("| file | size | server (morvane-thumbnailer --serve) | in this process (MakeThumbnail) |\n|---|---|---|---|\n");
    morvane_kde::ThumbnailServer server(QStringLiteral(MORVANE_THUMBNAILER));
    for (const char* file : kFiles) {
        for (int size : kSizes) {
            std::vector<double> served, inProcess;
            for (int round = 0; round < rounds; ++round) {
                QElapsedTimer timer;
                timer.start();
                const QImage image = server.Thumbnail(Path(file), size);
                served.push_back(timer.nsecsElapsed() / 1e6);
                timer.restart();
                win::icons::FileSource source(qPrintable(Path(file)));
                thumbnail::Picture picture;
                const bool drawn = thumbnail::MakeThumbnail(source, size, &picture);
                inProcess.push_back(timer.nsecsElapsed() / 1e6);
                if (image.isNull() != !drawn) std::fprintf(stderr, "%s at %d: the server and the library disagree\n", file, size);
            }
            std::printf("| %s | %d | %.2f | %.3f |\n", file, size, Median(served), Median(inProcess));
        }
    }
    return 0;
}
