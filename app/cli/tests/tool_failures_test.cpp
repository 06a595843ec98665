// Every icon that --extract does not write as asked is named with its cause and makes the status
// 1, on real file systems: earlier files of another user in a sticky folder (as an ordinary user
// made for the test), and a full disk (a small tmpfs mounted by the test). The files that were
// written are whole and correct, the earlier ones untouched, and nothing else is left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/cli/tests/tool_run.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace cli_test;

const std::vector<std::string> kFormats = {"ico16", "ico", "png"};

// The files `format` writes of kDll into a fresh folder, by name: what every written file must be.
std::map<std::string, Bytes> Expected(const std::string& format) {
    morvane_test::ScratchFolder folder{"cli-expected"};
    const ToolRun run = Tool({"-x", "-f", format, "-o", folder.path(), kDll});
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, Bytes> files;
    for (const std::string& name : Listing(folder.path())) files[name] = ReadBytes(folder / name);
    return files;
}

// An ordinary user made for the test (root only), removed with the object.
class MadeUser {
public:
    MadeUser() {
        name_ = "morvane-cli-" + std::to_string(::getpid());
        if (::geteuid() != 0) return;
        const std::string add = "useradd --system --no-create-home --shell /usr/sbin/nologin " + name_ + " >/dev/null 2>&1";
        if (std::system(add.c_str()) != 0) return;
        const std::string id = "id -u " + name_;
        if (FILE* p = ::popen(id.c_str(), "r")) {
            unsigned long uid = 0;
            if (std::fscanf(p, "%lu", &uid) == 1) uid_ = static_cast<uid_t>(uid);
            ::pclose(p);
        }
    }
    ~MadeUser() {
        if (uid_ != 0) std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str());
    }
    // 0 when no user could be made.
    uid_t uid() const { return uid_; }

private:
    std::string name_;
    uid_t uid_ = 0;
};

// Over earlier files of another user (root's) in a sticky folder, as an ordinary user: one that
// user may not write is refused at once (EACCES), one it may write is refused by the kernel's
// rename (EPERM: in a sticky folder only a file's owner replaces it), after the batch's sync.
// Each is named with its cause, the rest written.
TEST(ToolFailures, EarlierFilesOfAnotherUserInAStickyFolderAreNamedAndKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a user and plant files of another user";
    MadeUser user;
    if (user.uid() == 0) GTEST_SKIP() << "useradd could not make a user to run as";
    for (const std::string& format : kFormats) {
        SCOPED_TRACE(format);
        const std::map<std::string, Bytes> expected = Expected(format);
        ASSERT_EQ(expected.size(), 7u);
        morvane_test::ScratchFolder folder{"cli-sticky"};
        ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
        const std::string extension = format == "png" ? ".png" : ".ico";
        struct Planted {
            std::string name;
            mode_t mode;
            std::string cause;  // the cause the message must give
        };
        std::vector<Planted> planted = {
            {"icon001" + extension, 0644, "Permission denied"},
            {"icon004" + extension, 0666, "Operation not permitted"},  // the batch's rename is refused
        };
        for (const Planted& p : planted) {
            std::ofstream(folder / p.name) << "earlier";
            ASSERT_EQ(::chmod((folder / p.name).c_str(), p.mode), 0);
        }
        ToolRun run;
        const int child = morvane_test::RunInChildAs(user.uid(), [&] {
            run = Tool({"-x", "-f", format, "-o", folder.path(), kDll});
            // The run's words, back to the test through a file of the child's.
            std::ofstream(folder / "run.txt") << run.status << "\n" << run.err;
            return 0;
        });
        ASSERT_EQ(child, 0);
        std::ifstream told(folder / "run.txt");
        told >> run.status;
        told.ignore();
        run.err.assign(std::istreambuf_iterator<char>(told), std::istreambuf_iterator<char>());
        fs::remove(folder / "run.txt");

        EXPECT_EQ(run.status, 1) << run.err;
        const int failed = 2;
        EXPECT_NE(run.err.find("morvane: " + std::to_string(7 - failed) + " written, " + std::to_string(failed) + " failed\n"),
                  std::string::npos)
            << run.err;
        std::set<std::string> names;
        for (const Planted& p : planted) {
            names.insert(p.name);
            EXPECT_EQ(ReadBytes(folder / p.name), Bytes({'e', 'a', 'r', 'l', 'i', 'e', 'r'})) << p.name << " was kept";
            // The icon is named with the file it could not write and a cause.
            const std::string icon = p.name.substr(0, 7) + extension;
            const std::string line = ": icon " + std::to_string(std::stoi(p.name.substr(4, 3))) + ": " + (folder / icon) + ": ";
            const size_t at = run.err.find(line);
            ASSERT_NE(at, std::string::npos) << line << "\n" << run.err;
            const std::string cause = run.err.substr(at + line.size(), run.err.find('\n', at) - at - line.size());
            EXPECT_FALSE(cause.empty());
            if (!p.cause.empty()) {
                EXPECT_EQ(cause, p.cause);
            }
        }
        for (const auto& [name, bytes] : expected) {
            if (names.count(name)) continue;
            EXPECT_EQ(ReadBytes(folder / name), bytes) << name;
            names.insert(name);
        }
        EXPECT_EQ(Listing(folder.path()), names) << "nothing but the names";
    }
}

// A full disk: a tmpfs too small for every icon, with earlier files in part of it (so that some
// icons replace files and wait for the batch's sync). Each icon that did not fit is named with
// "the disk is full"; each name holds its earlier file or the complete, corrected new one.
TEST(ToolFailures, AFullDiskIsNamedAsOnePerIconAndLeavesOnlyWholeFiles) {
    morvane_test::ScratchFolder folder{"cli-full"};
    const std::string disk = folder / "disk";
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{disk};
    for (const std::string& format : kFormats) {
        SCOPED_TRACE(format);
        const std::map<std::string, Bytes> expected = Expected(format);
        for (const auto& entry : fs::directory_iterator(disk)) fs::remove(entry.path());
        const std::string extension = format == "png" ? ".png" : ".ico";
        std::ofstream(disk + "/icon000" + extension) << "earlier";
        const ToolRun run = Tool({"-x", "-f", format, "-o", disk, kDll});
        EXPECT_EQ(run.status, 1) << run.err;
        int full = 0;
        for (const std::string& line : Lines(run.err)) {
            if (line.find(": the disk is full") != std::string::npos) ++full;
        }
        EXPECT_GT(full, 0) << run.err;
        int written = 0;
        for (const std::string& name : Listing(disk)) {
            ASSERT_TRUE(expected.count(name)) << "litter: " << name;
            const Bytes bytes = ReadBytes(disk + "/" + name);
            if (bytes == Bytes({'e', 'a', 'r', 'l', 'i', 'e', 'r'})) continue;
            EXPECT_EQ(bytes, expected.at(name)) << name << " is whole and corrected";
            ++written;
        }
        EXPECT_NE(run.err.find("morvane: " + std::to_string(written) + " written, " + std::to_string(7 - written) + " failed\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(full, 7 - written) << run.err;
    }
}

}  // namespace

namespace {

// Every descriptor but one taken, under a low limit of the child's own: the command line's look
// at its input takes that one and gives it back, and the readers need two (the file located, then
// opened through it).
void TakeAllDescriptorsButOne() {
    const rlimit low{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(90);
    int last = -1;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) last = fd;
    if (errno != EMFILE || last < 0) _exit(91);
    close(last);
}

}  // namespace

// A file that the readers could not open for want of descriptors is a failure named by its
// cause, never a file that holds no icons.
TEST(ToolFailures, AnInputTheReadersCannotOpenIsAFailureNotAFileWithoutIcons) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' run-time opens descriptors of its own (a pipe for each look at "
                    "an object's memory), which this test takes away";
#endif
    const std::string icon = (kFixtures / "ico/png32.ico").string();
    morvane_test::ScratchFolder folder{"cli-no-descriptors"};
    const std::vector<std::vector<std::string>> commands = {
        {"--list", icon}, {"--list", "--json", icon}, {"-x", "-f", "ico", "-o", folder.path(), icon}};
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command.front() + " " + command[1]);
        const int status = morvane_test::RunInChild([&] {
            TakeAllDescriptorsButOne();
            const ToolRun run = Tool(command);
            if (run.status != 1) return 10 + run.status;
            return run.err.find(icon + ": Too many open files") == std::string::npos ? 20 : 0;
        });
        EXPECT_EQ(status, 0) << "10 + the status when it was not 1; 20 when the cause was not named";
    }
    EXPECT_TRUE(Listing(folder.path()).empty());
}
