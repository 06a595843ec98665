// The plugin's child run, against the real program and against stand-ins that misbehave as a
// subverted or broken child might: each misbehaviour gives no thumbnail, and leaves nothing.
#include "thumbnailer/kde/thumbnailer_child.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kFixtures = QStringLiteral(MORVANE_FIXTURES_DIR);
const QString kProgram = QStringLiteral(MORVANE_THUMBNAILER);

class ThumbnailerChildTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A stand-in program: a shell script run as `script -s SIZE -- INPUT OUTPUT`, with $real for
    // morvane-thumbnailer.
    QString StandIn(const QString& body) {
        const QString path = scripts_.filePath(QStringLiteral("stand-in-%1").arg(++made_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\nreal='" + kProgram + "'\n" + body + "\n").toLocal8Bit());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The private folders the runs leave in the runtime folder.
    QStringList LeftBehind() const { return QDir(runtime_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    QTemporaryDir runtime_;
    QTemporaryDir scripts_;
    int made_ = 0;
};

TEST_F(ThumbnailerChildTest, TheProgramsThumbnailAtTheSizeAsked) {
    for (int size : {16, 128, 256}) {
        const QImage image = morvane_kde::RunThumbnailer(kProgram, kFixtures + QStringLiteral("/pe32/icons7.dll"), size);
        ASSERT_FALSE(image.isNull()) << size;
        EXPECT_EQ(image.size(), QSize(size, size));
    }
    EXPECT_EQ(LeftBehind(), QStringList());
}

TEST_F(ThumbnailerChildTest, NoThumbnailFromAChildThatMisbehaves) {
    const QString input = kFixtures + QStringLiteral("/pe32/icons7.dll");
    const qint64 limit = morvane_kde::MaxPngBytes(128);
    const struct {
        const char* what;
        QString body;
    } cases[] = {
        {"a file without an icon", QStringLiteral("exec \"$real\" \"$@\"")},
        {"a failure after a thumbnail", QStringLiteral("\"$real\" \"$@\"; exit 1")},
        {"a thumbnail larger than asked", QStringLiteral("exec \"$real\" -s 512 -- \"$4\" \"$5\"")},
        {"something that is no PNG", QStringLiteral("echo 'not a picture' > \"$5\"")},
        {"no output at all", QStringLiteral("exit 0")},
        {"an output past the limit",
         QStringLiteral("exec head -c %1 /dev/zero > \"$5\"").arg(limit + 4096)},
        {"a death by a signal after a thumbnail", QStringLiteral("\"$real\" \"$@\"; kill -KILL $$")},
        // Left at the output's name: a FIFO (whose opening would wait for a writer forever), and
        // a link to a thumbnail elsewhere, which is not the child's to show.
        {"a FIFO", QStringLiteral("mkfifo \"$5\"")},
        {"a link to another PNG",
         QStringLiteral("\"$real\" -s 128 -- \"$4\" \"$5.elsewhere\" && ln -s \"$5.elsewhere\" \"$5\"")},
    };
    for (const auto& c : cases) {
        // The first case is the real program's answer to a file without an icon.
        const QString file = QLatin1String(c.what) == QLatin1String("a file without an icon")
                                 ? kFixtures + QStringLiteral("/damaged/count0.ico")
                                 : input;
        EXPECT_TRUE(morvane_kde::RunThumbnailer(StandIn(c.body), file, 128).isNull()) << c.what;
    }
    EXPECT_TRUE(morvane_kde::RunThumbnailer(scripts_.filePath(QStringLiteral("no-such-program")), input, 128).isNull());
    EXPECT_EQ(LeftBehind(), QStringList());
}

// A child that never ends is killed once its time is up, and reaped: its process is gone.
TEST_F(ThumbnailerChildTest, AHungChildIsKilled) {
    const QString pidFile = scripts_.filePath(QStringLiteral("pid"));
    const QString hung = StandIn(QStringLiteral("echo $$ > '%1'; exec sleep 600").arg(pidFile));
    EXPECT_TRUE(morvane_kde::RunThumbnailer(hung, kFixtures + QStringLiteral("/pe32/icons7.dll"), 128).isNull());
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), -1) << "the child " << pid << " still runs";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(LeftBehind(), QStringList());
}

}  // namespace
