// The command line over trees and lists: --recursive on a real tree (nested folders, files
// without icons, a link loop, a link to a folder, files and folders that cannot be read),
// --files-from from a file and from standard input, --json-lines against --json, and --main.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/cli/tests/tool_run.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

using Json = nlohmann::ordered_json;

namespace {

using namespace cli_test;

// A tree of real files: icons three levels down, files without icons, links that must not be
// followed. Its regular files, in path order, in `files`.
struct Tree {
    morvane_test::ScratchFolder root{"cli-tree"};
    std::vector<std::string> files;

    Tree() {
        for (const char* folder : {"games", "games/old", "games/old/deep", "docs", "empty"})
            fs::create_directory(root / folder);
        const std::pair<const char*, const char*> copies[] = {
            {"pe32/icons7.dll", "games/old/deep/seven.dll"}, {"ne/named.exe", "games/old/named.exe"},
            {"ico/multi.ico", "games/multi.ico"},             {"ico/arrow.cur", "arrow.cur"},
            {"pe32/icons0.dll", "docs/none.dll"},
        };
        for (const auto& [from, to] : copies) fs::copy_file(kFixtures / from, root / to);
        std::ofstream(root / "docs/readme.txt") << "no icons here\n";
        fs::create_directory_symlink("..", root / "games/old/up");
        fs::create_directory_symlink(kFixtures / "pe32", root / "fixtures");
        fs::create_symlink(root / "arrow.cur", root / "games/arrow-link.cur");
        for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
            if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
    }
};

// The elements of `--list --json FILE`'s array, as their one-line texts.
std::vector<std::string> JsonElements(const std::string& file) {
    const ToolRun run = Tool({"--list", "--json", file});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> elements;
    for (const Json& element : Json::parse(run.out)) elements.push_back(element.dump());
    return elements;
}

TEST(ToolTrees, RecursiveJsonLinesAreEachFilesJsonInPathOrder) {
    Tree tree;
    ASSERT_EQ(tree.files.size(), 6u);
    std::vector<std::string> expected;
    for (const std::string& file : tree.files) {
        for (std::string& element : JsonElements(file)) expected.push_back(std::move(element));
    }
    ASSERT_GT(expected.size(), 9u);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-r", "--list", "--json-lines", tree.root.path()},
          std::vector<std::string>{"--list", "--json-lines", "--recursive", tree.root.path() + "/"}}) {
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");  // files without icons list nothing, links are passed over
        EXPECT_EQ(Lines(run.out), expected);
        for (const std::string& line : Lines(run.out)) EXPECT_TRUE(Json::parse(line).is_object()) << line;
    }
    // --json over the tree: one array of the same objects.
    const ToolRun json = Tool({"-r", "--list", "--json", tree.root.path()});
    std::vector<std::string> elements;
    for (const Json& element : Json::parse(json.out)) elements.push_back(element.dump());
    EXPECT_EQ(elements, expected);
    // Without --recursive a folder is still a folder.
    const ToolRun plain = Tool({"--list", tree.root.path()});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "morvane: " + tree.root.path() + ": a folder\n");
}

TEST(ToolTrees, RecursiveExtractWritesEveryIconAndPassesOverFilesWithout) {
    Tree tree;
    morvane_test::ScratchFolder out{"cli-tree-out"};
    const ToolRun run = Tool({"-x", "-r", "-f", "ico", "-o", out.path(), tree.root.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    // The same as naming the files with icons on the command line.
    morvane_test::ScratchFolder named{"cli-tree-named"};
    std::vector<std::string> arguments = {"-x", "-f", "ico", "-o", named.path()};
    for (const std::string& file : tree.files) arguments.push_back(file);
    const ToolRun byName = Tool(arguments);
    EXPECT_EQ(byName.status, 0) << byName.err;
    const std::set<std::string> written = Listing(out.path());
    EXPECT_EQ(written, Listing(named.path()));
    EXPECT_EQ(written.count("seven-icon006.ico"), 1u);
    EXPECT_EQ(written.count("none-icon000.ico"), 0u);
    EXPECT_EQ(std::count_if(written.begin(), written.end(), [](const std::string& n) { return n.rfind("readme", 0) == 0; }), 0);
    for (const std::string& name : written) EXPECT_EQ(ReadBytes(out / name), ReadBytes(named / name)) << name;
}

// Files and folders that cannot be read are named with their cause, and the status is 1.
// Root reads everything: the run is then made as `nobody`, in a child, on a tree it owns.
TEST(ToolTrees, WhatCannotBeReadIsNamedAndTheRestIsListed) {
    Tree tree;
    fs::create_directory(tree.root / "locked");
    fs::copy_file(kDll, tree.root / "locked/hidden.dll");
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "running as root and there is no user 'nobody' to read as";
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        ASSERT_EQ(::chown(tree.root.path().c_str(), uid, gid), 0);
        for (const auto& entry : fs::recursive_directory_iterator(tree.root.path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0);
    }
    const std::string seven = tree.root / "games/old/deep/seven.dll";
    ASSERT_EQ(::chmod(seven.c_str(), 0), 0);
    ASSERT_EQ(::chmod((tree.root / "locked").c_str(), 0), 0);
    const int checked = morvane_test::RunInChild([&] {
        if (::geteuid() == 0 && (::setgid(gid) != 0 || ::setuid(uid) != 0)) return 3;
        const ToolRun list = Tool({"-r", "-l", tree.root.path()});
        const std::string says = "morvane: " + seven + ": Permission denied\nmorvane: " + tree.root.path() +
                                 "/locked: Permission denied\n";
        if (list.status != 1 || list.err != says) return 1;
        if (Lines(list.out).size() != 1 + 1 + 2) return 2;  // arrow.cur, named.exe, multi.ico
        return 0;
    });
    EXPECT_EQ(checked, 0);
}

// Writes `names` into a list file, each followed by `end`.
std::string WriteList(const morvane_test::ScratchFolder& folder, const std::vector<std::string>& names, char end) {
    const std::string path = folder / "list";
    std::ofstream list(path, std::ios::binary);
    for (const std::string& name : names) list << name << end;
    return path;
}

TEST(ToolTrees, FilesFromReadsNamesByLineOrByNul) {
    morvane_test::ScratchFolder folder{"cli-files-from"};
    // A name with a line break in it can only be given by NUL.
    const std::string odd = folder / "two\nlines.dll";
    fs::copy_file(kDll, odd);
    const std::string ico = (kFixtures / "ico/multi.ico").string();
    const std::string ne = (kFixtures / "ne/named.exe").string();
    const std::string expected = Tool({"--list", "--json-lines", kDll, ico, ne}).out;
    const std::string withOdd = Tool({"--list", "--json-lines", kDll, odd, ne}).out;
    struct Case {
        std::vector<std::string> names;
        char end;
        std::vector<std::string> options;
        std::vector<std::string> operands;
        std::string out;
    };
    const Case cases[] = {
        {{kDll, ico, ne}, '\n', {}, {}, expected},
        {{kDll, "", ico, "", ne}, '\n', {}, {}, expected},  // blank lines name nothing
        {{ico, ne}, '\n', {}, {kDll}, expected},            // after the FILEs
        {{kDll, odd, ne}, '\0', {"-0"}, {}, withOdd},
        {{kDll, odd, ne}, '\0', {"--null"}, {}, withOdd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.size());
        const std::string list = WriteList(folder, c.names, c.end);
        std::vector<std::string> arguments = {"--list", "--json-lines", "--files-from", list};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), c.operands.begin(), c.operands.end());
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        // And from standard input, as a map step of xargs or parallel is fed.
        arguments[3] = "-";
        const int checked = morvane_test::RunInChild([&] {
            const int fd = ::open(list.c_str(), O_RDONLY);
            if (fd < 0 || ::dup2(fd, 0) < 0) return 3;
            const ToolRun piped = Tool(arguments);
            return piped.status == 0 && piped.out == c.out ? 0 : 1;
        });
        EXPECT_EQ(checked, 0);
    }
    // A list that cannot be opened is named, and so is a missing name in it.
    ToolRun run = Tool({"-l", "--files-from", folder / "none", kDll});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane: " + folder / "none" + ": No such file or directory\n");
    run = Tool({"-l", "--files-from", WriteList(folder, {folder / "gone.dll"}, '\n')});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane: " + folder / "gone.dll" + ": No such file or directory\n");
    // With --recursive, folders in the list are walked.
    const std::string tree = WriteList(folder, {folder.path()}, '\n');
    run = Tool({"-l", "-r", "--json-lines", "--files-from", tree});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Tool({"-l", "--json-lines", folder / "list", odd}).out);
}

TEST(ToolTrees, MainIsIconZeroOnly) {
    morvane_test::ScratchFolder folder{"cli-main"};
    for (const char* fixture : {"pe32/icons7.dll", "ne/named.exe", "ico/multi.ico", "pe32/icons0.dll"}) {
        const std::string path = (kFixtures / fixture).string();
        SCOPED_TRACE(path);
        const std::vector<std::string> all = JsonElements(path);
        const ToolRun main = Tool({"--list", "--json-lines", "--main", path});
        EXPECT_EQ(main.status, 0);
        EXPECT_EQ(Lines(main.out), all.empty() ? std::vector<std::string>{} : std::vector<std::string>{all[0]});
        // --extract --main writes what --index 0 writes, and nothing for a file without icons.
        const std::string a = folder / "a", b = folder / "b";
        fs::create_directory(a);
        fs::create_directory(b);
        EXPECT_EQ(Tool({"-x", "--main", "-f", "png", "-o", a, path}).status, 0);
        const std::set<std::string> written = Listing(a);
        EXPECT_EQ(written.size(), all.empty() ? 0u : 1u);
        if (!all.empty()) {
            EXPECT_EQ(Tool({"-x", "-i", "0", "-f", "png", "-o", b, path}).status, 0);
            EXPECT_EQ(written, Listing(b));
            EXPECT_EQ(ReadBytes(a + "/icon000.png"), ReadBytes(b + "/icon000.png"));
        }
        fs::remove_all(a);
        fs::remove_all(b);
    }
}

}  // namespace
