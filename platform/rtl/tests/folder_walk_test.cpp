// The folder walk on real trees made here: the order of the paths, links passed over (a loop, a
// link to a folder, a link to a file), a folder that cannot be read, a tree deeper than
// PATH_MAX, and a root that is not a folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/folder_walk.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace {

struct Walked {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, int>> unreadable;
    uint64_t links = 0;
};

Walked Walk(const std::string& folder) {
    rtl::FolderWalk walk(folder);
    Walked w;
    rtl::WalkStep step;
    while (walk.Next(&step)) {
        if (step.kind == rtl::WalkStep::Kind::File) {
            w.files.push_back(step.path);
        } else {
            w.unreadable.emplace_back(step.path, step.error);
        }
    }
    EXPECT_EQ(walk.Files(), w.files.size());
    EXPECT_EQ(walk.Unreadable(), w.unreadable.size());
    w.links = walk.Links();
    return w;
}

void MakeFile(const std::string& path) { std::ofstream(path) << "x"; }

// Names whose order as names differs from their paths' byte order: "a.b" sorts after "a" but
// its path before "a/..." ('.' < '/'), and capitals before small letters.
TEST(FolderWalk, GivesEveryRegularFileInTheByteOrderOfThePaths) {
    morvane_test::ScratchFolder root{"walk-order"};
    for (const char* folder : {"a", "a/deep", "a/deep/er", "B", "empty", "a-b"}) ASSERT_EQ(::mkdir((root / folder).c_str(), 0755), 0);
    const std::vector<std::string> names = {"a.b", "a/x", "a/deep/er/y", "a/deep/z", "a/deep.txt", "B/q",
                                            "a-b/r", "c",   "\xff\xfe",   "a0"};
    for (const std::string& name : names) MakeFile(root / name);
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back(root / name);
    std::sort(expected.begin(), expected.end());
    const Walked w = Walk(root.path() + "/");
    EXPECT_EQ(w.files, expected);
    EXPECT_TRUE(w.unreadable.empty());
}

TEST(FolderWalk, FollowsNoLinkAndEntersNoFolderTwice) {
    morvane_test::ScratchFolder root{"walk-links"};
    ASSERT_EQ(::mkdir((root / "in").c_str(), 0755), 0);
    MakeFile(root / "in/f");
    ASSERT_EQ(::symlink("..", (root / "in/loop").c_str()), 0);       // a loop
    ASSERT_EQ(::symlink(root.path().c_str(), (root / "in/self").c_str()), 0);
    ASSERT_EQ(::symlink("/usr/share", (root / "usr").c_str()), 0);   // a folder outside
    ASSERT_EQ(::symlink("in/f", (root / "to-file").c_str()), 0);     // a file inside
    ASSERT_EQ(::symlink("missing", (root / "dangling").c_str()), 0);
    const Walked w = Walk(root.path());
    EXPECT_EQ(w.files, std::vector<std::string>{root / "in/f"});
    EXPECT_EQ(w.links, 5u);
    EXPECT_TRUE(w.unreadable.empty());
    // The folder given is opened as named, a link to it too.
    ASSERT_EQ(::symlink((root / "in").c_str(), (root / "named").c_str()), 0);
    EXPECT_EQ(Walk(root / "named").files, std::vector<std::string>{root / "named/f"});
}

TEST(FolderWalk, NamesAFolderItCannotReadAndGoesOn) {
    morvane_test::ScratchFolder root{"walk-locked"};
    for (const char* folder : {"locked", "locked/below", "open"}) ASSERT_EQ(::mkdir((root / folder).c_str(), 0755), 0);
    for (const char* file : {"locked/hidden", "locked/below/hidden", "open/seen", "z"}) MakeFile(root / file);
    // Root reads every folder: the walk then runs as `nobody`, in a child, on a tree it owns.
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "running as root and there is no user 'nobody' to read as";
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        for (const char* entry : {"", "/locked", "/locked/below", "/open", "/locked/hidden", "/locked/below/hidden",
                                  "/open/seen", "/z"})
            ASSERT_EQ(::chown((root.path() + entry).c_str(), uid, gid), 0);
    }
    ASSERT_EQ(::chmod((root / "locked").c_str(), 0), 0);
    const int checked = morvane_test::RunInChild([&] {
        if (::geteuid() == 0 && (::setgid(gid) != 0 || ::setuid(uid) != 0)) return 3;
        const Walked w = Walk(root.path());
        const bool ok = w.files == std::vector<std::string>{root / "open/seen", root / "z"} &&
                        w.unreadable == std::vector<std::pair<std::string, int>>{{root / "locked", EACCES}};
        return ok ? 0 : 1;
    });
    EXPECT_EQ(checked, 0);
}

// A folder mounted inside itself (a bind mount) is one folder by its device and inode, though
// no link leads to it: it is read once.
TEST(FolderWalk, AFolderMountedInsideItselfIsReadOnce) {
    morvane_test::ScratchFolder root{"walk-mounted"};
    ASSERT_EQ(::mkdir((root / "tree").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root / "tree/again").c_str(), 0755), 0);
    MakeFile(root / "tree/f");
    if (::mount((root / "tree").c_str(), (root / "tree/again").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here (needs root, outside a container that forbids it): " << std::strerror(errno);
    // Unmounted before the scratch folder goes, so that its removal never reaches through.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{root / "tree/again"};
    const Walked w = Walk(root / "tree");
    EXPECT_EQ(w.files, std::vector<std::string>{root / "tree/f"});
    EXPECT_TRUE(w.unreadable.empty());
}

// Makes `levels` folders of `name`, one in the other, under the folder `fd` (closed), by
// descriptors: their paths are longer than any call by name would take.
void MakeDeep(int fd, const std::string& name, int levels) {
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int down = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(down, 0);
        fd = down;
    }
    const int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);
}

// Removes what MakeDeep made, from the bottom up.
void RemoveDeep(const std::string& top, const std::string& name, int levels) {
    std::vector<int> fds{::open(top.c_str(), O_RDONLY | O_DIRECTORY)};
    for (int i = 0; i < levels && fds.back() >= 0; ++i) fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    if (fds.back() >= 0) ::unlinkat(fds.back(), "bottom", 0);
    for (size_t i = fds.size() - 1; i > 0; --i) {
        ::close(fds[i]);
        ::unlinkat(fds[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    ::close(fds[0]);
}

TEST(FolderWalk, WalksATreeDeeperThanPathMax) {
    morvane_test::ScratchFolder root{"walk-deep"};
    const std::string name(200, 'd');
    const int levels = PATH_MAX / 200 * 3;  // three times PATH_MAX
    MakeDeep(::open(root.path().c_str(), O_RDONLY | O_DIRECTORY), name, levels);
    MakeFile(root / "after");
    const Walked w = Walk(root.path());
    ASSERT_EQ(w.files.size(), 2u);
    std::string bottom = root.path();
    for (int i = 0; i < levels; ++i) bottom += "/" + name;
    EXPECT_GT(bottom.size(), static_cast<size_t>(PATH_MAX));
    EXPECT_EQ(w.files[0], root / "after");
    EXPECT_EQ(w.files[1], bottom + "/bottom");
    EXPECT_TRUE(w.unreadable.empty());
    RemoveDeep(root.path(), name, levels);
}

TEST(FolderWalk, ARootThatCannotBeWalkedIsOneUnreadableStep) {
    morvane_test::ScratchFolder root{"walk-root"};
    MakeFile(root / "file");
    const struct {
        std::string path;
        int error;
    } cases[] = {{root / "missing", ENOENT}, {root / "file", ENOTDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Walked w = Walk(c.path);
        EXPECT_TRUE(w.files.empty());
        EXPECT_EQ(w.unreadable, (std::vector<std::pair<std::string, int>>{{c.path, c.error}}));
    }
}

}  // namespace
