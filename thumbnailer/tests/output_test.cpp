// What the morvane-thumbnailer program does at OUTPUT, run as a file manager runs it: which
// entries it writes (a new name, the host's empty file) and which it refuses and leaves as they
// are, what a kill at any moment leaves, and a full disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/png_size.h"
#include "tests/support/scratch_folder.h"
#include "thumbnailer/tests/run_thumbnailer.h"

namespace {

namespace fs = std::filesystem;
using namespace thumbnailer_test;

// What can stand at OUTPUT when the program starts, made by the test.
enum class At {
    Nothing, HostsEmptyFile, EmptyWithAnotherName, FileWithBytes, LinkToEmptyFile, DanglingLink, Folder,
    Fifo, Socket, Device, OthersEmptyFile
};

struct OutputCase {
    const char* what;
    At at;
    bool written;  // the thumbnail goes there (exit 0); otherwise refused (exit 1), nothing changed
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes `at` at `out` in `dir`; false, with the cause in *why, where it cannot be made here.
bool Make(At at, const std::string& dir, const std::string& out, std::string* why) {
    switch (at) {
    case At::Nothing: return true;
    case At::HostsEmptyFile: std::ofstream(out).flush(); return true;
    case At::EmptyWithAnotherName:
        std::ofstream(dir + "/other-name").flush();
        return link((dir + "/other-name").c_str(), out.c_str()) == 0;
    case At::FileWithBytes: std::ofstream(out) << "the user's own bytes"; return true;
    case At::LinkToEmptyFile:
        std::ofstream(dir + "/target").flush();
        return symlink((dir + "/target").c_str(), out.c_str()) == 0;
    case At::DanglingLink: return symlink((dir + "/made-through-link").c_str(), out.c_str()) == 0;
    case At::Folder: return mkdir(out.c_str(), 0755) == 0;
    case At::Fifo: return mkfifo(out.c_str(), 0644) == 0;
    case At::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, out.c_str(), sizeof address.sun_path - 1);
        const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return bound;
    }
    case At::Device:
        // A node of the null device's numbers, made here: the real /dev/null is never touched.
        if (mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return true;
        *why = "making a device node needs root (mknod: " + std::string(std::strerror(errno)) + ")";
        return false;
    case At::OthersEmptyFile:
        std::ofstream(out).flush();
        if (geteuid() == 0 && chown(out.c_str(), 65534, 65534) == 0) return true;
        *why = "giving a file to another user needs root";
        return false;
    }
    return false;
}

// What a name holds, to compare before and after a refused run: its type, inode, links, size
// and bytes (a regular file's), and the device numbers.
std::string Entry(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "(nothing)";
    std::string entry = std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " " +
                        std::to_string(st.st_nlink) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_rdev);
    if (S_ISREG(st.st_mode)) entry += " " + ReadAll(path);
    return entry;
}

// Every kind of entry at OUTPUT through the real program: a name that holds nothing gets a new
// file, and an empty regular file of the user's with no other name (the host's, as tumbler makes
// it) is written in place; anything else is refused with status 1 and left exactly as it was,
// nothing written through it or beside it, nothing waited on. The program writes only a regular
// file of its own.
TEST(ThumbnailerProgram, OnlyANewNameOrTheHostsEmptyFileIsWrittenAtOutput) {
    const OutputCase cases[] = {
        {"nothing", At::Nothing, true},
        {"the host's empty file", At::HostsEmptyFile, true},
        {"an empty file with another name (a hard link)", At::EmptyWithAnotherName, false},
        {"a file with bytes in it", At::FileWithBytes, false},
        {"a link to an empty file", At::LinkToEmptyFile, false},
        {"a dangling link", At::DanglingLink, false},
        {"a folder", At::Folder, false},
        {"a named pipe without a reader", At::Fifo, false},
        {"a socket", At::Socket, false},
        {"a device (the null device's numbers)", At::Device, false},
        {"another user's empty file", At::OthersEmptyFile, false},
    };
    // The thumbnail that every written case must hold: the first icon, 32 x 32, not enlarged.
    morvane_test::ScratchFolder reference("thumbnailer-out");
    ASSERT_EQ(RunThumbnailer({"-s", "48", Fixture("pe32/icons7.dll"), reference / "out.png"}), 0);
    ASSERT_EQ(morvane_test::PngSize(reference / "out.png"), (std::pair<int, int>{32, 32}));
    const std::string thumbnail = ReadAll(reference / "out.png");
    std::vector<std::string> notMade;
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.what);
        morvane_test::ScratchFolder out("thumbnailer-out");
        const std::string png = out.path() + "/out.png";
        std::string why;
        if (!Make(c.at, out.path(), png, &why)) {
            notMade.push_back(std::string(c.what) + ": " + why);
            continue;
        }
        const std::vector<std::string> namesBefore = Names(out.path());
        const std::string before = Entry(png), targetBefore = Entry(out.path() + "/target");
        struct stat made {};
        lstat(png.c_str(), &made);
        EXPECT_EQ(RunThumbnailer({"-s", "48", Fixture("pe32/icons7.dll"), png}, 20), c.written ? 0 : 1);
        if (c.written) {
            std::vector<std::string> expected = namesBefore;
            if (c.at == At::Nothing) expected = {"out.png"};
            EXPECT_EQ(Names(out.path()), expected) << "nothing beside the PNG";
            struct stat st {};
            ASSERT_EQ(lstat(png.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_nlink, 1u);
            EXPECT_EQ(ReadAll(png), thumbnail) << "the whole thumbnail";
            if (c.at == At::HostsEmptyFile) {
                EXPECT_EQ(st.st_ino, made.st_ino) << "written into the host's file, not replaced";
            }
        } else {
            EXPECT_EQ(Entry(png), before) << "the entry is left exactly as it was";
            EXPECT_EQ(Entry(out.path() + "/target"), targetBefore) << "nothing written through a link";
            EXPECT_EQ(Names(out.path()), namesBefore) << "nothing made beside it";
        }
    }
    if (!notMade.empty()) {
        std::string list;
        for (const std::string& n : notMade) list += "\n  " + n;
        GTEST_SKIP() << "the other kinds passed; not made here:" << list;
    }
}

// A tmpfs of `options` mounted for one test at a folder of its own, unmounted when it goes.
class TmpfsMount {
public:
    TmpfsMount(const std::string& path, const char* options) : path_(path) {
        mkdir(path_.c_str(), 0755);
        mounted_ = geteuid() == 0 && mount("tmpfs", path_.c_str(), "tmpfs", 0, options) == 0;
        error_ = geteuid() != 0 ? "mounting a tmpfs needs root" : mounted_ ? "" : std::strerror(errno);
    }
    ~TmpfsMount() {
        if (mounted_ && umount(path_.c_str()) != 0) umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }

private:
    std::string path_;
    bool mounted_ = false;
    std::string error_;
};

// The program killed with SIGKILL at random moments of its run, writing a thumbnail of 78 KB (many
// pages, so that a kill can fall inside the writing) on a tmpfs, whose unnamed files (O_TMPFILE)
// the save uses: at a new name, the folder then holds nothing or the complete PNG, never a
// temporary or a part; the host's empty file stays the one file in the folder, empty or the
// complete PNG, or, only when the kill fell inside the one write into it, a first part of the PNG
// (the host sees the kill in the status and throws it away). On a file system without unnamed
// files the save's temporary (".~" and 16 hexadecimal digits) is made under a name of its own,
// and a kill between its creation and its rename leaves that one file, no more.
TEST(ThumbnailerProgram, AKilledRunLeavesNoLitter) {
    morvane_test::ScratchFolder scratch("thumbnailer-kill");
    const std::string dir = scratch.path() + "/tmpfs";
    TmpfsMount disk(dir, "size=16m");
    if (!disk.Mounted()) GTEST_SKIP() << "needs a tmpfs mounted by the test: " << disk.Error();
    const std::string input = Fixture("pe32/mixed.dll"), png = dir + "/out.png";
    const std::vector<std::string> args = {"-s", "1024", input, png};

    // The complete PNG, and how long the shortest of three whole runs takes.
    long span = 0;
    for (int run = 0; run < 3; ++run) {
        fs::remove(png);
        const auto began = std::chrono::steady_clock::now();
        ASSERT_EQ(RunThumbnailer(args), 0);
        const long took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
        span = run == 0 ? took : std::min(span, took);
    }
    const std::string complete = ReadAll(png);
    ASSERT_GT(complete.size(), 16384u);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const bool host : {false, true}) {
        SCOPED_TRACE(host ? "into the host's empty file" : "at a new name");
        int whole = 0, none = 0, parts = 0;
        for (int run = 0; run < 100; ++run) {
            for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
            if (host) std::ofstream(png).flush();
            const pid_t pid = StartThumbnailer(args);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, span)(random)));
            kill(pid, SIGKILL);
            morvane_test::WaitForChild(pid);
            const std::vector<std::string> names = Names(dir);
            if (names.empty()) {
                EXPECT_FALSE(host) << "the host's file is never removed";
                ++none;
                continue;
            }
            ASSERT_EQ(names, std::vector<std::string>{"out.png"}) << "run " << run << ": nothing but the output";
            const std::string now = ReadAll(png);
            if (now == complete) {
                ++whole;
            } else if (host && (now.empty() || complete.compare(0, now.size(), now) == 0)) {
                now.empty() ? ++none : ++parts;
            } else {
                ADD_FAILURE() << "run " << run << ": " << now.size() << " bytes that are not the PNG";
            }
        }
        std::printf("%s: %d runs left the complete PNG, %d nothing or the empty file, %d a first part\n",
                    host ? "host's file" : "new name", whole, none, parts);
        EXPECT_EQ(whole + none + parts, 100);
    }
}

// A full disk: a tmpfs of one page, taken by a filler. The message says so, the status is 1, and
// nothing is left: no file at a new name, the host's file empty.
TEST(ThumbnailerProgram, AFullDiskIsCalledAFullDisk) {
    morvane_test::ScratchFolder scratch("thumbnailer-full");
    const std::string dir = scratch.path() + "/tmpfs";
    TmpfsMount disk(dir, "size=4k");
    if (!disk.Mounted()) GTEST_SKIP() << "needs a small tmpfs mounted by the test: " << disk.Error();
    std::ofstream(dir + "/filler") << std::string(4096, 'f');
    std::ofstream(dir + "/host.png").flush();
    for (const char* name : {"/new.png", "/host.png"}) {
        SCOPED_TRACE(name);
        const std::string png = dir + name, log = scratch.path() + "/stderr";
        EXPECT_EQ(RunThumbnailer({"-s", "256", Fixture("pe32/mixed.dll"), png}, 60, log), 1);
        EXPECT_NE(ReadAll(log).find("No space left on device"), std::string::npos) << ReadAll(log);
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"filler", "host.png"}));
        EXPECT_EQ(fs::file_size(dir + "/host.png"), 0u);
    }
}

}  // namespace
