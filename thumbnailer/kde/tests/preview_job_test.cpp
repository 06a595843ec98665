// Morvane's KDE plugin tried through KIO itself: PreviewJob, as Dolphin uses it, in a private
// session whose plugin folder holds only the build's plugin, with KIO's thumbnail worker from
// kio-extras. The thumbnails must be morvane-thumbnailer's own pixels at the size asked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "thumbnailer/kde/tests/preview_session.h"

namespace {

const QString kFixtures = QStringLiteral(MORVANE_FIXTURES_DIR);

// morvane-thumbnailer's thumbnail of `path` at `size`, run as a file manager runs it.
QImage ThumbnailerImage(const QString& path, int size) {
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("t.png"));
    if (QProcess::execute(QStringLiteral(MORVANE_THUMBNAILER), {QStringLiteral("-s"), QString::number(size), path, out}) != 0) return {};
    return QImage(out);
}

// The first pixel where `a` and `b` differ, and how many do, or "" when they are alike.
std::string Difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " against " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    int differing = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q) continue;
            if (differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at (%d, %d): %08x against %08x", x, y, p, q);
                first = text;
            }
        }
    }
    return differing == 0 ? std::string() : std::to_string(differing) + " pixels differ, " + first;
}

bool WorkerMissing() { return !morvane_kde::HasThumbnailWorker(); }
#define SKIP_WITHOUT_WORKER()                                                                                   \
    if (WorkerMissing()) GTEST_SKIP() << "KIO's thumbnail worker is not installed (kio-extras: "                 \
                                         "/usr/lib/x86_64-linux-gnu/qt5/plugins/kf5/kio/thumbnail.so)"

struct Case {
    const char* file;
    int size;
    qreal dpr;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file << " at " << c.size << " x " << c.dpr; }

class PreviewJobTest : public testing::TestWithParam<Case> {};

// The same pixels as the thumbnailer's at the size in device pixels. KIO hands the picture over
// as a pixmap, which holds premultiplied colours, so both sides are compared premultiplied.
TEST_P(PreviewJobTest, MakesTheThumbnailersPixels) {
    SKIP_WITHOUT_WORKER();
    const Case c = GetParam();
    const QString path = kFixtures + QLatin1Char('/') + QLatin1String(c.file);
    const int devicePixels = static_cast<int>(c.size * c.dpr);
    const QImage expected = ThumbnailerImage(path, devicePixels);
    ASSERT_FALSE(expected.isNull()) << "morvane-thumbnailer made nothing of " << c.file;
    // Made anew, not taken from KIO's cache, where an earlier case may have left it.
    const morvane_kde::Preview preview = morvane_kde::MakePreview(path, c.size, {morvane_kde::kOurPlugin}, c.dpr, false);
    ASSERT_TRUE(preview.made) << "PreviewJob made no preview of " << c.file;
    const QImage::Format premultiplied = QImage::Format_ARGB32_Premultiplied;
    EXPECT_EQ(Difference(preview.image.convertToFormat(premultiplied), expected.convertToFormat(premultiplied)), "")
        << c.file << " at " << c.size << " x " << c.dpr;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PreviewJobTest,
                         testing::Values(Case{"ico/argb32.ico", 128, 1}, Case{"ico/argb32.ico", 256, 1},
                                         Case{"ico/png256.ico", 128, 1}, Case{"ico/png256.ico", 256, 1},
                                         Case{"ico/multi.ico", 128, 1}, Case{"ico/odd40x24.ico", 256, 1},
                                         Case{"ico/arrow.cur", 128, 1}, Case{"ico/arrow.cur", 256, 1},
                                         Case{"pe32/icons7.dll", 128, 1}, Case{"pe32/icons7.dll", 256, 1},
                                         Case{"pe32/icons1.exe", 128, 1}, Case{"pe32/icons1.exe", 256, 1},
                                         Case{"pe64/icons7.dll", 128, 1}, Case{"pe64/named.exe", 256, 1},
                                         Case{"ne/icons3.dll", 128, 1}, Case{"ne/icons3.dll", 256, 1},
                                         Case{"ne/named.exe", 128, 1}, Case{"ne/named.exe", 256, 1},
                                         // A 128-pixel preview on a screen of twice the density.
                                         Case{"pe32/icons7.dll", 128, 2}, Case{"ico/png256.ico", 128, 2},
                                         // A 48-pixel icon: 240 pixels (5 x 48) at 256, where
                                         // 512 asked would give 480, brought down by KIO to 256.
                                         Case{"ico/big48.ico", 128, 2}));

// As Dolphin asks: the thumbnail is kept in the thumbnail cache (the private XDG_CACHE_HOME's
// thumbnails/normal at 128), and the next preview, read from there, has the same pixels.
TEST(PreviewJobCache, KeepsTheThumbnailAndGivesItBack) {
    SKIP_WITHOUT_WORKER();
    const QString path = kFixtures + QStringLiteral("/pe64/icons120.dll");
    const QString normal = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")) + QStringLiteral("/thumbnails/normal");
    const QImage expected = ThumbnailerImage(path, 128).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(expected.isNull());
    const auto kept = [&normal] { return QDir(normal).entryList({QStringLiteral("*.png")}, QDir::Files).size(); };
    const int before = kept();
    const morvane_kde::Preview made = morvane_kde::MakePreview(path, 128, {morvane_kde::kOurPlugin});
    ASSERT_TRUE(made.made);
    EXPECT_EQ(kept(), before + 1) << "no thumbnail kept in " << qPrintable(normal);
    const morvane_kde::Preview again = morvane_kde::MakePreview(path, 128, {morvane_kde::kOurPlugin});
    ASSERT_TRUE(again.made);
    EXPECT_EQ(Difference(made.image.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected), "");
    EXPECT_EQ(Difference(again.image.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected), "");
}

// A file of a type the plugin takes that holds no icon gets no preview: PreviewJob reports it
// failed, as with any plugin that makes nothing.
TEST(PreviewJobFailures, AFileWithoutAnIconFails) {
    SKIP_WITHOUT_WORKER();
    for (const char* file : {"damaged/count0.ico", "damaged/offset_beyond.cur"}) {
        const morvane_kde::Preview preview = morvane_kde::MakePreview(kFixtures + QLatin1Char('/') + QLatin1String(file), 128,
                                                                      {morvane_kde::kOurPlugin});
        EXPECT_FALSE(preview.made) << file;
    }
}

// With the plugin not enabled, the same job makes nothing of a 16-bit program: the previews
// above are the plugin's.
TEST(PreviewJobFailures, NothingWithoutThePlugin) {
    SKIP_WITHOUT_WORKER();
    const morvane_kde::Preview preview =
        morvane_kde::MakePreview(kFixtures + QStringLiteral("/ne/icons3.dll"), 128, {QStringLiteral("imagethumbnail")});
    EXPECT_FALSE(preview.made);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir root;
    QString why;
    if (!morvane_kde::SetUpPrivateSession(root, QStringLiteral(MORVANE_KDE_PLUGIN_FOLDER), QStringLiteral(MORVANE_THUMBNAILER), &why)) {
        std::fprintf(stderr, "the private session: %s\n", qPrintable(why));
        return 1;
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
