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
#include "tests/support/placed_file.h"
#include "tests/support/scratch_folder.h"

using namespace rtl;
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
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

// What a name can hold besides a plain file, made in the test folder; `precious` and `folder`
// are what the links point to, and must come through every operation untouched.
enum class Entry { None, File, LinkToFile, LinkToFolder, DanglingLink, Fifo };

struct EntryCase {
    const char* what;
    Entry entry;
};

const EntryCase kEntries[] = {
    {"nothing", Entry::None},
    {"a regular file", Entry::File},
    {"a link to a file", Entry::LinkToFile},
    {"a link to a folder", Entry::LinkToFolder},
    {"a dangling link", Entry::DanglingLink},
    {"a named pipe", Entry::Fifo},
};

// Every case both where new files are made unnamed (the file system allows it here) and where
// they are made under their temporary names, as on a file system without unnamed files.
class RtlEntries : public RtlFiles, public ::testing::WithParamInterface<bool> {
protected:
    bool Unnamed() const { return GetParam(); }
    void TearDown() override {
        AllowUnnamedFiles(true);
        RtlFiles::TearDown();
    }
    void SetUp() override {
        RtlFiles::SetUp();
        AllowUnnamedFiles(Unnamed());
        WriteAll(Path("precious"), "precious contents");
        ASSERT_EQ(chmod(Path("precious").c_str(), 0600), 0);
        fs::create_directory(Path("folder"));
    }
    void Plant(Entry entry, const std::string& name) {
        switch (entry) {
        case Entry::None: break;
        case Entry::File: WriteAll(name, "old"); break;
        case Entry::LinkToFile: fs::create_symlink(Path("precious"), name); break;
        case Entry::LinkToFolder: fs::create_symlink(Path("folder"), name); break;
        case Entry::DanglingLink: fs::create_symlink(Path("made-through-link"), name); break;
        case Entry::Fifo: ASSERT_EQ(mkfifo(name.c_str(), 0644), 0); break;
        }
    }
    void ExpectTargetsUntouched() {
        EXPECT_EQ(ReadAll(Path("precious")), "precious contents");
        EXPECT_TRUE(fs::is_empty(Path("folder")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(Path("made-through-link"))));
    }
};

// Rewrite replaces the entry: a link goes, not what it points to; a pipe is never opened.
// RewriteUnnamed removes the entry the same way; its file gets the name only when put in place
// (at once here), and never has it when unnamed files are to be had.
TEST_P(RtlEntries, RewriteReplacesWhateverHasTheNameAndFollowsNothing) {
    for (const bool unnamedRewrite : {false, true}) {
        for (const EntryCase& c : kEntries) {
            SCOPED_TRACE(std::string(c.what) + (unnamedRewrite ? ", RewriteUnnamed" : ", Rewrite"));
            const std::string name = Path("copy$");
            Plant(c.entry, name);
            File f;
            AssignFile(f, name);
            EXPECT_EQ(IoCode([&] { unnamedRewrite ? RewriteUnnamed(f) : Rewrite(f); }), -1);
            EXPECT_EQ(f.unnamed, unnamedRewrite && Unnamed());
            if (f.fd >= 0) {
                BlockWrite(f, "new", 3);
                if (f.unnamed) {
                    EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << "the old entry went, the file has no name";
                    EXPECT_TRUE(PutInPlace(f, name));
                }
                CloseFile(f);
            }
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
            EXPECT_EQ(ReadAll(name), "new");
            ExpectTargetsUntouched();
            fs::remove(name);
        }
        // A folder and a read-only file are not replaced.
        fs::create_directory(Path("sub"));
        WriteAll(Path("readonly"), "kept");
        ASSERT_EQ(chmod(Path("readonly").c_str(), 0444), 0);
        File f;
        AssignFile(f, Path("sub"));
        EXPECT_EQ(IoCode([&] { unnamedRewrite ? RewriteUnnamed(f) : Rewrite(f); }), 5);
        EXPECT_TRUE(fs::is_directory(Path("sub")));
        AssignFile(f, Path("readonly"));
        EXPECT_EQ(IoCode([&] { unnamedRewrite ? RewriteUnnamed(f) : Rewrite(f); }), 5);
        EXPECT_EQ(ReadAll(Path("readonly")), "kept");
        AssignFile(f, Path("nodir/copy$"));
        EXPECT_EQ(IoCode([&] { unnamedRewrite ? RewriteUnnamed(f) : Rewrite(f); }), 3);
        fs::remove(Path("sub"));
        fs::remove(Path("readonly"));
    }
}

// CreateNewFile and the temporary files beside a name open nothing that already exists.
TEST_P(RtlEntries, CreatingANewFileRefusesEveryExistingEntry) {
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
    std::string first, second;
    const int a = CreateFileBeside(Path("ic000.ico"), first);
    const int b = CreateFileBeside(Path("ic000.ico"), second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    struct stat st, dir;
    ASSERT_EQ(fstat(a, &st), 0);
    ASSERT_EQ(stat(folder.path().c_str(), &dir), 0);
    close(a);
    close(b);
    EXPECT_EQ(st.st_dev, dir.st_dev) << "made on the folder's file system";
    if (Unnamed()) {
        EXPECT_EQ(first, "");
        EXPECT_EQ(second, "");
        EXPECT_EQ(st.st_nlink, 0u) << "an unnamed file";
    } else {
        EXPECT_NE(first, second);
        EXPECT_EQ(fs::path(first).parent_path(), fs::path(Path("ic000.ico")).parent_path());
        EXPECT_EQ(fs::path(first).filename().string().rfind(".~", 0), 0u) << first;
        fs::remove(first);
        fs::remove(second);
    }
}

// A finished file takes the place of whatever had the name; a folder keeps its name and the
// file stays under its own for the caller to remove.
TEST_P(RtlEntries, PuttingAFileInPlaceReplacesTheEntryButNotAFolder) {
    for (const EntryCase& c : kEntries) {
        SCOPED_TRACE(c.what);
        const std::string name = Path("out.ico");
        Plant(c.entry, name);
        morvane_test::PlaceFile(name, std::string("complete"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        EXPECT_EQ(ReadAll(name), "complete");
        ExpectTargetsUntouched();
        fs::remove(name);
    }
    std::string temp;
    File f;
    f.fd = CreateFileBeside(Path("folder"), temp);
    ASSERT_GE(f.fd, 0);
    f.name = temp;
    f.unnamed = temp.empty();
    EXPECT_FALSE(PutInPlace(f, Path("folder")));
    CloseFile(f);
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    std::set<std::string> listing;
    for (const auto& entry : fs::directory_iterator(folder.path())) listing.insert(entry.path().filename().string());
    if (Unnamed()) {
        EXPECT_EQ(listing, (std::set<std::string>{"precious", "folder"})) << "an unnamed file leaves nothing";
    } else {
        EXPECT_TRUE(fs::exists(temp));
    }
}

// ResetPlaced opens the file that was put in place, and nothing that took its name afterwards.
TEST_P(RtlEntries, ResetPlacedOpensOnlyTheFilePutInPlace) {
    const std::string name = Path("out.ico");
    morvane_test::PlaceFile(name, std::string("placed"));
    File f;
    AssignFile(f, name);
    ResetPlaced(f);
    char buf[6];
    BlockRead(f, buf, 6);
    CloseFile(f);
    EXPECT_EQ(std::string(buf, 6), "placed");

    fs::rename(name, Path("moved.ico"));
    const EntryCase swaps[] = {
        {"a link to the placed file itself", Entry::None},
        {"another regular file", Entry::File},
        {"a link to a file", Entry::LinkToFile},
        {"a link to a folder", Entry::LinkToFolder},
        {"a named pipe", Entry::Fifo},
    };
    for (const EntryCase& c : swaps) {
        SCOPED_TRACE(c.what);
        if (c.entry == Entry::None) fs::create_symlink(Path("moved.ico"), name);
        Plant(c.entry, name);
        EXPECT_EQ(IoCode([&] { ResetPlaced(f); }), 2);
        EXPECT_EQ(f.fd, -1);
        ExpectTargetsUntouched();
        fs::remove(name);
    }
    EXPECT_EQ(IoCode([&] { ResetPlaced(f); }), 2) << "the name is empty now";
    AssignFile(f, Path("nodir/out.ico"));
    EXPECT_EQ(IoCode([&] { ResetPlaced(f); }), 3);
}

// Inside a batch, a file that would replace another waits complete under its temporary name: the
// name keeps the old file, the correction reads and replaces the waiting one, and a file for a
// new name waits behind it. The waiting files go in place, in order, after one sync: when 256
// wait and one more comes, and when the batch finishes. Nothing temporary is left.
TEST_P(RtlEntries, ABatchHoldsReplacementsForOneSyncAndPutsThemInPlaceInOrder) {
    constexpr int kFiles = 300;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back(Path("ic" + std::to_string(1000 + i) + ".ico"));
        if (i != 5) WriteAll(names.back(), "old");
    }
    // Writes `contents` beside `name` and puts it in place as the save (or the correction) does.
    auto place = [this](const std::string& name, const std::string& contents, bool correcting) {
        std::string temp;
        File f;
        f.fd = CreateFileBeside(name, temp);
        f.name = temp;
        EXPECT_EQ(temp.empty(), Unnamed());
        BlockWrite(f, contents.data(), static_cast<int32_t>(contents.size()));
        const PlaceResult result = PutFileInPlace(f.fd, temp, name, correcting);
        CloseFile(f);
        return result;
    };
    const uint64_t syncs = ReplacementSyncs();
    {
        ReplacementBatch batch;
        for (int i = 0; i < kFiles; ++i) {
            const std::string saved = "saved " + std::to_string(i);
            ASSERT_EQ(place(names[i], saved, false), PlaceResult::Placed) << i;
            File f;
            AssignFile(f, names[i]);
            ResetPlaced(f);
            std::string back(saved.size(), '?');
            BlockRead(f, back.data(), static_cast<int32_t>(back.size()));
            CloseFile(f);
            ASSERT_EQ(back, saved) << "the correction reads the file that waits";
            ASSERT_EQ(place(names[i], "corrected " + std::to_string(i), true), PlaceResult::Placed) << i;
            if (i < 6) {
                EXPECT_EQ(fs::exists(names[i]) ? ReadAll(names[i]) : "none", i == 5 ? "none" : "old") << i;
            }
            if (i == 100) {
                int temporaries = 0;
                for (const auto& entry : fs::directory_iterator(folder.path())) {
                    temporaries += entry.path().filename().string().rfind(".~", 0) == 0;
                }
                EXPECT_EQ(temporaries, Unnamed() ? 0 : 101) << "the waiting files have names only when named";
            }
        }
        EXPECT_EQ(ReplacementSyncs() - syncs, 1u) << "the first 256 went in place when the 257th came";
        EXPECT_EQ(ReadAll(names[255]), "corrected 255");
        EXPECT_EQ(ReadAll(names[256]), "old");
        batch.Finish();
    }
    EXPECT_EQ(ReplacementSyncs() - syncs, 2u);
    std::set<std::string> expected = {"precious", "folder"};
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(ReadAll(names[i]), "corrected " + std::to_string(i));
        expected.insert(fs::path(names[i]).filename().string());
    }
    std::set<std::string> listing;
    for (const auto& entry : fs::directory_iterator(folder.path())) listing.insert(entry.path().filename().string());
    EXPECT_EQ(listing, expected);

    // Without a batch a replacing file is synced and put in place at once.
    const uint64_t before = ReplacementSyncs();
    ASSERT_EQ(place(names[0], "again", false), PlaceResult::Placed);
    EXPECT_EQ(ReadAll(names[0]), "again");
    EXPECT_EQ(ReplacementSyncs() - before, 1u);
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

INSTANTIATE_TEST_SUITE_P(NewFiles, RtlEntries, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

}  // namespace
