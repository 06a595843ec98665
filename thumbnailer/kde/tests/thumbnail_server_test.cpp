// The plugin's thumbnail server, against the real program and against stand-ins that misbehave as
// a subverted or broken server might: each misbehaviour gives no thumbnail, the stand-in is
// killed and reaped, and the next request, served anew, gives the thumbnail. The stand-ins are
// this test program started as the server (`--stand-in KIND FOLDER --serve 3`): the first one
// started misbehaves and leaves an empty file named by its process id in FOLDER (a server may
// write no file), any later one runs the real server.
#include "thumbnailer/kde/thumbnail_server.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "thumbnailer/serve.h"
#include "thumbnailer/thumbnail.h"

namespace {

const QString kFixtures = QStringLiteral(MORVANE_FIXTURES_DIR);
const QString kProgram = QStringLiteral(MORVANE_THUMBNAILER);
const QString kInput = kFixtures + QStringLiteral("/pe32/icons7.dll");

// The library's own picture of `path` at `size`, as straight RGBA.
QImage LibraryImage(const QString& path, int size) {
    win::icons::FileSource file(QFile::encodeName(path).constData());
    thumbnail::Picture picture;
    if (!thumbnail::MakeThumbnail(file, size, &picture)) return {};
    QImage image(picture.width, picture.height, QImage::Format_RGBA8888);
    std::memcpy(image.bits(), picture.rgba.data(), picture.rgba.size());
    return image;
}

bool Gone(pid_t pid) { return kill(pid, 0) == -1 && errno == ESRCH; }

TEST(ThumbnailServer, ServesTheLibrarysPixelsFromOneProcess) {
    morvane_kde::ThumbnailServer server(kProgram);
    pid_t first = 0;
    for (const char* file : {"pe32/icons7.dll", "ico/argb32.ico", "ico/arrow.cur", "ne/named.exe", "large/system300.dll"}) {
        for (int size : {16, 128, 256, 2048}) {
            const QString path = kFixtures + QLatin1Char('/') + QLatin1String(file);
            const QImage expected = LibraryImage(path, size);
            ASSERT_FALSE(expected.isNull()) << file;
            const QImage image = server.Thumbnail(path, size);
            EXPECT_EQ(image, expected) << file << " at " << size;
            if (first == 0) first = server.Pid();
            EXPECT_EQ(server.Pid(), first) << "one server for every request";
        }
    }
    ASSERT_GT(first, 0);
    // A file without an icon, a folder, a missing file, a FIFO and a device under a program's
    // name give nothing, at once, and the server stays; a link to a program is followed.
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("waits.exe")), device = folder.filePath(QStringLiteral("tty.exe"));
    const QString link = folder.filePath(QStringLiteral("link.dll"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(symlink("/dev/tty", QFile::encodeName(device).constData()), 0);
    ASSERT_EQ(symlink(QFile::encodeName(kInput).constData(), QFile::encodeName(link).constData()), 0);
    for (const QString& nothing : {kFixtures + QStringLiteral("/damaged/count0.ico"), kFixtures,
                                   kFixtures + QStringLiteral("/no-such-file.exe"), fifo, device})
        EXPECT_TRUE(server.Thumbnail(nothing, 128).isNull()) << qPrintable(nothing);
    EXPECT_EQ(server.Pid(), first);
    EXPECT_EQ(server.Thumbnail(link, 128), LibraryImage(kInput, 128));
}

// Every fixture, the damaged ones too, at a small and a large size: the server's picture is the
// library's (nothing where the library draws nothing), and the one server lives through them all,
// as a call outside its filter would end it.
TEST(ThumbnailServer, EveryFixtureFromTheSameServer) {
    morvane_kde::ThumbnailServer server(kProgram);
    ASSERT_FALSE(server.Thumbnail(kInput, 32).isNull());
    const pid_t pid = server.Pid();
    int drawn = 0;
    for (const char* kind : {"damaged", "ico", "large", "ne", "pe32", "pe64"}) {
        QDirIterator files(kFixtures + QLatin1Char('/') + QLatin1String(kind), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            for (int size : {48, 256}) {
                const QImage expected = LibraryImage(path, size);
                EXPECT_EQ(server.Thumbnail(path, size), expected) << qPrintable(path) << " at " << size;
                drawn += expected.isNull() ? 0 : 1;
            }
        }
    }
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(server.Pid(), pid);
}

// What the kernel says of the real server: no_new_privs set and a seccomp filter (mode 2).
TEST(ThumbnailServer, TheServerIsConfined) {
    morvane_kde::ThumbnailServer server(kProgram);
    ASSERT_FALSE(server.Thumbnail(kInput, 64).isNull());
    std::ifstream status("/proc/" + std::to_string(server.Pid()) + "/status");
    const std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("NoNewPrivs:\t1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Seccomp:\t2\n"), std::string::npos) << text;
}

TEST(ThumbnailServer, MisbehavingServersGiveNoThumbnailAndAreReplaced) {
    const QImage expected = LibraryImage(kInput, 128);
    ASSERT_FALSE(expected.isNull());
    for (const char* kind : {"hang", "exit", "crash", "short", "larger", "long-message", "garbage"}) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString marker = folder.path();
        morvane_kde::ThumbnailServer server(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                                            {QStringLiteral("--stand-in"), QLatin1String(kind), marker});
        EXPECT_TRUE(server.Thumbnail(kInput, 128).isNull()) << kind;
        EXPECT_EQ(server.Pid(), 0) << kind << ": the server is let go";
        const QStringList left = QDir(marker).entryList(QDir::Files);
        const pid_t standIn = left.size() == 1 ? left[0].toInt() : 0;
        ASSERT_GT(standIn, 0) << kind << ": the stand-in did not start";
        EXPECT_TRUE(Gone(standIn)) << kind << ": the stand-in " << standIn << " still runs";
        EXPECT_EQ(server.Thumbnail(kInput, 128), expected) << kind << ": the next request";
        EXPECT_NE(server.Pid(), standIn);
    }
}

// A server that cannot start gives nothing, and holds nothing.
TEST(ThumbnailServer, NoProgramNoThumbnail) {
    QTemporaryDir folder;
    morvane_kde::ThumbnailServer server(folder.filePath(QStringLiteral("no-such-program")));
    EXPECT_TRUE(server.Thumbnail(kInput, 128).isNull());
    EXPECT_EQ(server.Pid(), 0);
}

// The stand-in's misbehaviour on the first request.
[[noreturn]] void Misbehave(const std::string& kind, int socket) {
    if (kind == "hang") pause();  // never even reads the request
    thumbnail::serve::Request request{};
    if (recv(socket, &request, sizeof request, 0) <= 0) _exit(3);
    const uint32_t side = request.size;
    const auto send_ = [socket](const void* data, size_t length) { send(socket, data, length, MSG_NOSIGNAL); };
    std::vector<uint8_t> pixels(size_t{side} * side * 4, 0x80);
    if (kind == "crash") raise(SIGSEGV);
    if (kind == "short") {
        // Half of the picture, then the end.
        const thumbnail::serve::Reply reply{side, side};
        send_(&reply, sizeof reply);
        send_(pixels.data(), thumbnail::serve::kChunk / 2);
    }
    if (kind == "larger") {
        // Twice the size asked, every byte of it.
        const thumbnail::serve::Reply reply{side * 2, side * 2};
        send_(&reply, sizeof reply);
        pixels.resize(pixels.size() * 4);
        for (size_t at = 0; at < pixels.size(); at += thumbnail::serve::kChunk)
            send_(pixels.data() + at, std::min(thumbnail::serve::kChunk, pixels.size() - at));
        pause();
    }
    if (kind == "long-message") {
        // The whole picture in one message, longer than the plugin reads at once.
        const thumbnail::serve::Reply reply{side, side};
        send_(&reply, sizeof reply);
        send_(pixels.data(), thumbnail::serve::kChunk + 1);
        pause();
    }
    if (kind == "garbage") {
        send_("garbage", 7);
        pause();
    }
    _exit(0);  // "exit" and the ends of the others
}

}  // namespace

int main(int argc, char** argv) {
    // As a stand-in: --stand-in KIND FOLDER --serve 3.
    if (argc == 6 && std::strcmp(argv[1], "--stand-in") == 0) {
        const std::string marker = std::string(argv[3]) + "/" + std::to_string(getpid());
        if (!QDir(QFile::decodeName(argv[3])).isEmpty()) {
            char program[] = MORVANE_THUMBNAILER;
            char* real[] = {program, argv[4], argv[5], nullptr};
            execv(program, real);
            _exit(127);
        }
        const int made = open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made < 0) _exit(4);
        close(made);
        Misbehave(argv[2], 3);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
