// Untyped files and RenameFile on real files: round trips, the error codes provoked for real,
// and the I/O check of every step.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/rtl/tests/planted_entries.h"
#include "tests/support/scratch_folder.h"

using namespace rtl;
using namespace rtl_test;
namespace fs = std::filesystem;

namespace {

// The I/O code that an operation raises, or -1 when it succeeds.
int IoCode(const std::function<void()>& op) {
    try {
        op();
    } catch (const EInOutError& e) {
        return e.ErrorCode();
    }
    return -1;
}

class RtlFiles : public ::testing::Test {
protected:
    void SetUp() override { FileMode = OpenMode::ReadWrite; }
    void TearDown() override { FileMode = OpenMode::ReadWrite; }
    std::string Path(const std::string& name) const { return folder / name; }

    morvane_test::ScratchFolder folder{"rtl"};
};

TEST_F(RtlFiles, RoundTripInBlocks) {
    std::vector<unsigned char> data(766);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
    File out;
    AssignFile(out, Path("ic000.ico"));
    Rewrite(out);
    BlockWrite(out, data.data(), 256);
    BlockWrite(out, data.data() + 256, 256);
    BlockWrite(out, data.data() + 512, 0);
    BlockWrite(out, data.data() + 512, 254);
    CloseFile(out);
    EXPECT_EQ(out.fd, -1);
    EXPECT_EQ(ReadAll(Path("ic000.ico")), std::string(data.begin(), data.end()));

    std::vector<unsigned char> back(766);
    File in;
    AssignFile(in, Path("ic000.ico"));
    Reset(in);
    BlockRead(in, back.data(), 256);
    BlockRead(in, back.data() + 256, 510);
    CloseFile(in);
    EXPECT_EQ(back, data);
}

TEST_F(RtlFiles, ResetKeepsContentRewriteEmpties) {
    WriteAll(Path("a"), "0123456789");
    File f;
    AssignFile(f, Path("a"));
    Reset(f);  // read/write by default: writes go over the start of the file
    BlockWrite(f, "AB", 2);
    CloseFile(f);
    EXPECT_EQ(ReadAll(Path("a")), "AB23456789");

    Rewrite(f);
    CloseFile(f);
    EXPECT_EQ(fs::file_size(Path("a")), 0u);

    // A new file gets 0666 less the process's umask.
    const mode_t old = umask(022);
    AssignFile(f, Path("new"));
    Rewrite(f);
    CloseFile(f);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(Path("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(RtlFiles, FileModeOfReset) {
    WriteAll(Path("a"), "xyz");
    File f;
    AssignFile(f, Path("a"));
    char c[3];

    FileMode = OpenMode::ReadOnly;
    Reset(f);
    BlockRead(f, c, 3);
    EXPECT_EQ(std::string(c, 3), "xyz");
    EXPECT_EQ(IoCode([&] { BlockWrite(f, "q", 1); }), 5);  // not opened for writing
    CloseFile(f);

    FileMode = OpenMode::WriteOnly;
    Reset(f);
    EXPECT_EQ(IoCode([&] { BlockRead(f, c, 1); }), 5);  // not opened for reading
    BlockWrite(f, "Q", 1);
    CloseFile(f);
    EXPECT_EQ(ReadAll(Path("a")), "Qyz");
}

// Every failed opening on the real file system, with the code it must give.
TEST_F(RtlFiles, OpeningErrorCodes) {
    WriteAll(Path("plain"), "data");
    fs::create_directory(Path("sub"));
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    fs::create_symlink(Path("loop"), Path("loop"));
    const std::string longName(300, 'n');

    const struct {
        const char* what;
        std::string name;
        bool rewrite;
        OpenMode mode;
        int code;
    } cases[] = {
        {"missing file", Path("missing.ico"), false, OpenMode::ReadWrite, 2},
        {"missing file, read-only", Path("missing.ico"), false, OpenMode::ReadOnly, 2},
        {"dangling symbolic link", Path("dangling"), false, OpenMode::ReadWrite, 2},
        {"missing directory", Path("nodir/file.ico"), false, OpenMode::ReadWrite, 3},
        {"create in missing directory", Path("nodir/file.ico"), true, OpenMode::ReadWrite, 3},
        {"file used as directory", Path("plain/file.ico"), false, OpenMode::ReadWrite, 3},
        {"create under a file", Path("plain/file.ico"), true, OpenMode::ReadWrite, 3},
        {"empty name", "", false, OpenMode::ReadWrite, 3},
        {"create a directory", Path("sub"), true, OpenMode::ReadWrite, 5},
        {"open a directory read/write", Path("sub"), false, OpenMode::ReadWrite, 5},
        {"open a directory read-only", Path("sub"), false, OpenMode::ReadOnly, 5},
        {"symbolic link loop", Path("loop"), false, OpenMode::ReadWrite, ELOOP},
        {"name too long", Path(longName), true, OpenMode::ReadWrite, ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        FileMode = c.mode;
        File f;
        AssignFile(f, c.name);
        EXPECT_EQ(IoCode([&] { c.rewrite ? Rewrite(f) : Reset(f); }), c.code) << c.what;
        EXPECT_EQ(f.fd, -1) << c.what;
    }
    EXPECT_FALSE(fs::exists(Path("nodir")));

    File f;
    AssignFile(f, Path("missing.ico"));
    try {
        Reset(f);
        ADD_FAILURE() << "opened a missing file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "ファイルが見つかりません");
    }
}

// Access denied on a file. Root passes permission bits, so as root the file is made immutable,
// which refuses writing to every user; as another user a 0444 file does the same.
TEST_F(RtlFiles, AccessDeniedOnAFile) {
    const std::string name = Path("locked.ico");
    WriteAll(name, "data");
    bool immutable = false;
    if (geteuid() == 0) {
        const int fd = open(name.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        int flags = 0;
        immutable = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        close(fd);
        if (!immutable) GTEST_SKIP() << "this file system or container cannot make a file immutable";
    } else {
        ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    }
    File f;
    AssignFile(f, name);
    const int resetCode = IoCode([&] { Reset(f); });
    const int rewriteCode = IoCode([&] { Rewrite(f); });
    FileMode = OpenMode::ReadOnly;
    const int readOnlyCode = IoCode([&] { Reset(f); });  // reading stays allowed
    if (f.fd >= 0) CloseFile(f);

    if (immutable) {
        const int fd = open(name.c_str(), O_RDONLY);
        int flags = 0;
        ioctl(fd, FS_IOC_GETFLAGS, &flags);
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
        close(fd);
    }
    EXPECT_EQ(resetCode, 5);
    EXPECT_EQ(rewriteCode, 5);
    EXPECT_EQ(readOnlyCode, -1);
    EXPECT_EQ(ReadAll(name), "data");
}

TEST_F(RtlFiles, TooManyOpenFiles) {
    WriteAll(Path("a"), "x");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fds;
    for (int fd; (fd = dup(0)) >= 0;) fds.push_back(fd);
    const int dupErrno = errno;

    File f;
    AssignFile(f, Path("a"));
    const int resetCode = IoCode([&] { Reset(f); });
    AssignFile(f, Path("b"));
    const int rewriteCode = IoCode([&] { Rewrite(f); });

    for (int fd : fds) close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(dupErrno, EMFILE);
    EXPECT_EQ(resetCode, 4);
    EXPECT_EQ(rewriteCode, 4);
    EXPECT_FALSE(fs::exists(Path("b")));
}

TEST_F(RtlFiles, ReadPastEnd) {
    WriteAll(Path("short.ico"), std::string(700, 'z'));
    File f;
    AssignFile(f, Path("short.ico"));
    Reset(f);
    char buf[256];
    BlockRead(f, buf, 256);
    BlockRead(f, buf, 256);
    EXPECT_EQ(IoCode([&] { BlockRead(f, buf, 254); }), 100);  // only 188 bytes are left
    EXPECT_EQ(IoCode([&] { BlockRead(f, buf, 1); }), 100);    // and now none
    CloseFile(f);

    WriteAll(Path("empty"), "");
    AssignFile(f, Path("empty"));
    Reset(f);
    BlockRead(f, buf, 0);
    EXPECT_EQ(IoCode([&] { BlockRead(f, buf, 1); }), 100);
    CloseFile(f);
}

// A device that is always full: every write fails with ENOSPC. (Opened directly: Rewrite
// replaces whatever has the name, and /dev/full is not ours to replace.)
TEST_F(RtlFiles, WriteToAFullDevice) {
    File f;
    f.fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(f.fd, 0);
    EXPECT_EQ(IoCode([&] { BlockWrite(f, "abc", 3); }), 101);
    CloseFile(f);
}

// A file that reaches the process's size limit takes part of a block and then refuses the rest
// (EFBIG): the write is short, "disk full".
TEST_F(RtlFiles, WriteBeyondTheFileSizeLimit) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit low = old;
    low.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);

    const std::string block(150, 'w');
    File f;
    AssignFile(f, Path("big"));
    Rewrite(f);
    const int exactCode = IoCode([&] { BlockWrite(f, block.data(), 60); });
    const int overCode = IoCode([&] { BlockWrite(f, block.data(), 60); });
    CloseFile(f);

    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(exactCode, -1);
    EXPECT_EQ(overCode, 101);
    EXPECT_EQ(fs::file_size(Path("big")), 100u);
}

void IgnoreSignal(int) {}

// A pipe delivers a block in pieces, and a signal interrupts the wait in between: the read
// goes on until it has the whole block.
TEST(RtlFilesPipe, ReadGathersPiecesAcrossInterruptions) {
    struct sigaction sa{}, oldSa{};
    sa.sa_handler = IgnoreSignal;  // no SA_RESTART: a blocked read returns EINTR
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &oldSa), 0);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const pthread_t reader = pthread_self();
    std::thread writer([&] {
        const std::string data = "0123456789abcdef";
        for (size_t i = 0; i < data.size(); i += 5) {
            ASSERT_GT(write(p[1], data.data() + i, std::min<size_t>(5, data.size() - i)), 0);
            usleep(20000);
            pthread_kill(reader, SIGUSR1);
            usleep(20000);
        }
        close(p[1]);
    });
    File f;
    f.fd = p[0];
    char buf[17] = {};
    const int code = IoCode([&] { BlockRead(f, buf, 16); });
    const int endCode = IoCode([&] { BlockRead(f, buf + 16, 1); });
    writer.join();
    CloseFile(f);
    sigaction(SIGUSR1, &oldSa, nullptr);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(std::string(buf, 16), "0123456789abcdef");
    EXPECT_EQ(endCode, 100);
}

TEST_F(RtlFiles, OperationsOnAFileNotOpen) {
    File f;
    char c = 0;
    EXPECT_EQ(IoCode([&] { BlockRead(f, &c, 1); }), 103);
    EXPECT_EQ(IoCode([&] { BlockWrite(f, &c, 1); }), 103);
    EXPECT_EQ(IoCode([&] { CloseFile(f); }), 103);
    AssignFile(f, Path("a"));
    Rewrite(f);
    CloseFile(f);
    EXPECT_EQ(IoCode([&] { CloseFile(f); }), 103);
    try {
        BlockWrite(f, &c, 1);
        ADD_FAILURE() << "wrote to a closed file";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "I/O エラー (103)");
    }
}

TEST_F(RtlFiles, CloseErrorIsReported) {
    // The descriptor is closed behind the file's back, so closing the file fails (EBADF) and
    // the system's number is the code.
    File f;
    AssignFile(f, Path("a"));
    Rewrite(f);
    ASSERT_EQ(close(f.fd), 0);
    EXPECT_EQ(IoCode([&] { CloseFile(f); }), EBADF);
    EXPECT_EQ(f.fd, -1);
}

TEST_F(RtlFiles, ReopeningClosesTheOpenFile) {
    WriteAll(Path("a"), "first");
    WriteAll(Path("b"), "second");
    File f;
    AssignFile(f, Path("a"));
    Reset(f);
    const int firstFd = f.fd;
    Reset(f);  // open again: the old descriptor is released, not leaked
    EXPECT_TRUE(fcntl(firstFd, F_GETFD) == -1 || f.fd == firstFd);
    AssignFile(f, Path("b"));  // naming another file closes the open one
    EXPECT_EQ(f.fd, -1);
    Reset(f);
    char buf[6];
    BlockRead(f, buf, 6);
    EXPECT_EQ(std::string(buf, 6), "second");
    EXPECT_NE(fcntl(f.fd, F_GETFD) & FD_CLOEXEC, 0);
    CloseFile(f);
}

// Rewrite replaces the entry: a link goes, not what it points to; a pipe is never opened. A
// folder and a read-only file are not replaced, and a missing folder is the path not found.
TEST_P(PlantedEntries, RewriteReplacesWhateverHasTheNameAndFollowsNothing) {
    for (const EntryCase& c : kEntries) {
        SCOPED_TRACE(c.what);
        const std::string name = Path("copy$");
        Plant(c.entry, name);
        File f;
        AssignFile(f, name);
        EXPECT_EQ(IoCode([&] { Rewrite(f); }), -1);
        if (f.fd >= 0) {
            BlockWrite(f, "new", 3);
            CloseFile(f);
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        EXPECT_EQ(ReadAll(name), "new");
        ExpectTargetsUntouched();
        fs::remove(name);
    }
    fs::create_directory(Path("sub"));
    WriteAll(Path("readonly"), "kept");
    ASSERT_EQ(chmod(Path("readonly").c_str(), 0444), 0);
    File f;
    AssignFile(f, Path("sub"));
    EXPECT_EQ(IoCode([&] { Rewrite(f); }), 5);
    EXPECT_TRUE(fs::is_directory(Path("sub")));
    AssignFile(f, Path("readonly"));
    EXPECT_EQ(IoCode([&] { Rewrite(f); }), 5);
    EXPECT_EQ(ReadAll(Path("readonly")), "kept");
    AssignFile(f, Path("nodir/copy$"));
    EXPECT_EQ(IoCode([&] { Rewrite(f); }), 3);
}

// RemoveEntry, the first half of Rewrite: the entry goes, a link without what it points to; a
// name that holds nothing, even in a missing folder, is no error; a folder and a read-only file
// are refused with access denied and stay.
TEST_P(PlantedEntries, RemoveEntryRemovesTheEntryButNotAFolderOrAReadOnlyFile) {
    for (const EntryCase& c : kEntries) {
        SCOPED_TRACE(c.what);
        const std::string name = Path("copy$");
        Plant(c.entry, name);
        EXPECT_EQ(IoCode([&] { RemoveEntry(name); }), -1);
        EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
        ExpectTargetsUntouched();
    }
    EXPECT_EQ(IoCode([&] { RemoveEntry(Path("nodir/copy$")); }), -1);
    WriteAll(Path("plain"), "data");
    EXPECT_EQ(IoCode([&] { RemoveEntry(Path("plain/copy$")); }), 3);
    fs::create_directory(Path("sub"));
    EXPECT_EQ(IoCode([&] { RemoveEntry(Path("sub")); }), 5);
    EXPECT_TRUE(fs::is_directory(Path("sub")));
    WriteAll(Path("readonly"), "kept");
    ASSERT_EQ(chmod(Path("readonly").c_str(), 0444), 0);
    EXPECT_EQ(IoCode([&] { RemoveEntry(Path("readonly")); }), 5);
    EXPECT_EQ(ReadAll(Path("readonly")), "kept");
}

// CreateNewFile opens nothing that already exists.
TEST_P(PlantedEntries, CreatingANewFileRefusesEveryExistingEntry) {
    for (const EntryCase& c : kEntries) {
        if (c.entry == Entry::None) continue;
        SCOPED_TRACE(c.what);
        const std::string name = Path("taken");
        Plant(c.entry, name);
        const int fd = CreateNewFile(name);
        const int err = errno;
        if (fd >= 0) close(fd);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(err, EEXIST);
        ExpectTargetsUntouched();
        if (c.entry == Entry::File) {
            EXPECT_EQ(ReadAll(name), "old");
        }
        fs::remove(name);
    }
}

TEST_F(RtlFiles, RenameFileReplacesTheTarget) {
    WriteAll(Path("ic000.ico$"), "corrected");
    WriteAll(Path("ic000.ico"), "original");
    EXPECT_TRUE(RenameFile(Path("ic000.ico$"), Path("ic000.ico")));
    EXPECT_EQ(ReadAll(Path("ic000.ico")), "corrected");
    EXPECT_FALSE(fs::exists(Path("ic000.ico$")));

    EXPECT_TRUE(RenameFile(Path("ic000.ico"), Path("学校 ホ.ico")));
    EXPECT_EQ(ReadAll(Path("学校 ホ.ico")), "corrected");

    EXPECT_FALSE(RenameFile(Path("missing"), Path("x")));
    EXPECT_FALSE(RenameFile(Path("学校 ホ.ico"), Path("nodir/x")));
    fs::create_directory(Path("sub"));
    EXPECT_FALSE(RenameFile(Path("学校 ホ.ico"), Path("sub")));
    EXPECT_EQ(ReadAll(Path("学校 ホ.ico")), "corrected");
}

INSTANTIATE_TEST_SUITE_P(NewFiles, PlantedEntries, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

}  // namespace
