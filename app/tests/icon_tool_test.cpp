// The command line that needs no display: --list against ExtractIconA's counts and the groups'
// names, --extract against the platform's golden files and the window's own saves, the names
// and the exit statuses; and the real program run with no display at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/icon_tool.h"
#include "iconfile/stored_icon_file.h"
#include "platform/shell/shell.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const fs::path kFixtures = MORVANE_FIXTURES_DIR;

struct ToolRun {
    int status;
    std::string out, err;
};
// Runs the command line inside the test process with string streams in place of the standard ones,
// so status, output and messages can be checked together. The arguments begin after the program's
// name, which the spawned run at the end of the file has to put first itself.
ToolRun Tool(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = app::RunIconTool(arguments, out, err, false);
    return {status, out.str(), err.str()};
}

// A file that cannot be opened reads as empty, just like a file with no bytes, so the extraction
// tests also compare the folder's listing to prove that the files exist.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives bare names, not paths, of whatever lies directly in the folder, subfolders included. A set
// is used because a directory iterator promises no order.
std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The newline that ends the text adds no empty line: "a\nb\n" gives 2 lines and "" gives none. The
// number of lines can therefore be compared directly with the number of icons, even for a file
// that has none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(IconTool, ListShowsEveryIconTheWindowShowsWithItsGroupAndImages) {
    int files = 0;
    for (const char* folder : {"pe32", "pe64", "ne", "ico"}) {
        for (const auto& entry : fs::directory_iterator(kFixtures / folder)) {
            const std::string path = entry.path().string();
            SCOPED_TRACE(path);
            const ToolRun run = Tool({"--list", path});
            EXPECT_EQ(run.status, 0) << run.err;
            const std::vector<std::string> lines = Lines(run.out);
            // The index 0xFFFFFFFF asks ExtractIconA for the number of icons in the file instead
            // of a handle to one, so there is no icon to destroy here.
            const uint32_t count = win::ExtractIconA(0, path.c_str(), 0xFFFFFFFFu);
            // This has to be an ASSERT: the loop below indexes the lines up to the count, which
            // would run past the end if fewer were printed.
            ASSERT_EQ(lines.size(), count);
            for (uint32_t i = 0; i < count; ++i) {
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test. The tab after the index matters: without it, index 1 would also
                // accept a line for index 10.
                EXPECT_EQ(lines[i].rfind(path + "\t" + std::to_string(i) + "\t", 0), 0u) << lines[i];
            }
            ++files;
        }
    }
    // Folders with no files in them would let the loop pass without checking anything; this
    // minimum keeps the test meaningful.
    EXPECT_GT(files, 20);
    // Names and ids as the resources give them, and each image's size, depth and kind.
    EXPECT_EQ(Lines(Tool({"--list", (kFixtures / "pe64/named.exe").string()}).out).at(0),
              (kFixtures / "pe64/named.exe").string() + "\t0\tMAINICON\t32x32 4-bit bitmap");
    // The second line is read here: the first 1 is the icon's index, the second is the id of its
    // group, printed as a number because that group has no name.
    EXPECT_EQ(Lines(Tool({"--list", (kFixtures / "ne/named.exe").string()}).out).at(1),
              (kFixtures / "ne/named.exe").string() + "\t1\t1\t32x32 4-bit bitmap");
    // One icon takes one line however many images its group holds, here six, each in a field of
    // its own. They are not sorted by size: 48x48 comes before 16x16.
    EXPECT_EQ(Lines(Tool({"--list", (kFixtures / "pe32/mixed.dll").string()}).out).at(0),
              (kFixtures / "pe32/mixed.dll").string() +
                  "\t0\t1\t48x48 32-bit bitmap\t16x16 4-bit bitmap\t32x32 4-bit bitmap\t32x32 32-bit bitmap"
                  "\t32x32 8-bit bitmap\t256x256 32-bit png");
    // In JSON a group carries either a "name" string or an "id" number, so a reader can tell a
    // named group from a numbered one.
    const ToolRun json = Tool({"--list", "--json", (kFixtures / "pe64/named.exe").string()});
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"group\": {\"name\": \"MAINICON\"}"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"group\": {\"id\": 2}, \"images\": [{\"width\": 32, \"height\": 32, \"bits\": 4, "
                            "\"kind\": \"bitmap\"}]"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(json.out.front(), '[');
    // A file without icons is no error and still yields a valid, empty array, where the plain
    // listing prints no lines at all.
    EXPECT_EQ(Tool({"--list", "--json", (kFixtures / "pe32/icons0.dll").string()}).out, "[]\n");
}

TEST(IconTool, ExtractWritesTheWindowsFilesUnderTheSerialNames) {
    morvane_test::ScratchFolder folder{"icon-tool"};
    const fs::path dir = folder.path();
    const std::string dll = (kFixtures / "pe32/icons7.dll").string();
    // ico16: the platform's own saved files (the golden files), by the window's serial rule.
    const fs::path sixteen = dir / "sixteen";
    fs::create_directory(sixteen);
    // No --format is given, so this also fixes the default kind. With --start 5 and two digits,
    // icons 0 to 6 become ic05.ico to ic11.ico.
    ToolRun run = Tool({"--extract", "--output", sixteen.string(), "--prefix", "ic", "--digits", "2", "--start", "5", dll});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "morvane: 7 written, 0 failed\n");
    std::set<std::string> names;
    for (int i = 0; i < 7; ++i) {
        // Builds the expected name by hand, with a zero only below ten: i = 4 gives ic09.ico and i
        // = 5 gives ic10.ico.
        const std::string name = "ic" + std::string(i + 5 < 10 ? "0" : "") + std::to_string(i + 5) + ".ico";
        names.insert(name);
        EXPECT_EQ(ReadBytes(sixteen / name), ReadBytes(kFixtures / "golden/pe32" / ("icons7.dll." + std::to_string(i) + ".ico")))
            << name;
    }
    EXPECT_EQ(Listing(sixteen), names) << "no temporary or \"$\" copy left";
    // ico and png: the files the window's own saves of those kinds write; chosen icons only.
    for (const char* format : {"ico", "png"}) {
        SCOPED_TRACE(format);
        const fs::path out = dir / format;
        fs::create_directory(out);
        // The number in a name follows the icon's index, not its place in the chosen list: icons 1
        // and 4 become 001 and 004, not 000 and 001. Prefix and digits are left at their defaults,
        // "icon" and three.
        run = Tool({"--extract", "--format", format, "--index", "1,4", "--output", out.string(), dll});
        EXPECT_EQ(run.status, 0) << run.err;
        const iconfile::SaveKind kind = std::string(format) == "png" ? iconfile::SaveKind::Png : iconfile::SaveKind::Original;
        const std::string extension = std::string(".") + format;
        EXPECT_EQ(Listing(out), (std::set<std::string>{"icon001" + extension, "icon004" + extension}));
        EXPECT_EQ(ReadBytes(out / ("icon004" + extension)), iconfile::StoredIconFileBytes(dll, 4, kind));
    }
    // Several files: each name starts with its file's name.
    const fs::path several = dir / "several";
    fs::create_directory(several);
    // With --digits 0 the names have no number, so both icons would be called icon.ico; the source
    // file's stem in front keeps them apart.
    run = Tool({"--extract", "--index", "0", "--digits", "0", "--output", several.string(), dll,
                (kFixtures / "pe64/named.exe").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Listing(several), (std::set<std::string>{"icons7-icon.ico", "named-icon.ico"}));
}

TEST(IconTool, FailuresAreNamedAndUsageErrorsExitTwo) {
    morvane_test::ScratchFolder folder{"icon-tool-fail"};
    const std::string dll = (kFixtures / "pe32/icons7.dll").string();
    // A missing file and an icon the file does not have: named, the rest written, status 1.
    ToolRun run = Tool({"--extract", "--index", "6,7", "--output", folder.path(), dll, folder.path() + "/missing.dll"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("icon 7"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("missing.dll: not a readable file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 written, 2 failed"), std::string::npos) << run.err;
    // The stem is in front because two files were named on the command line, even though only one
    // of them could be read.
    EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"icons7-icon006.ico"});
    // A folder that does not exist: each icon fails with the platform's create error.
    run = Tool({"--extract", "--index", "0", "--output", folder.path() + "/none", dll});
    EXPECT_EQ(run.status, 1);
    // Each entry breaks one rule: no file, an unknown format, a bad index, size, digit count or
    // prefix, an option that belongs to the other command, or an option without its value. All
    // must end with status 2, while a failed file or icon gives 1.
    const std::vector<std::vector<std::string>> usage = {
        {"--extract"},
        {"--extract", "--format", "bmp", dll},
        {"--extract", "--index", "1,x", dll},
        {"--extract", "--size", "0", dll},
        {"--extract", "--digits", "12", dll},
        {"--extract", "--prefix", "a/b", dll},
        {"--extract", "--json", dll},
        {"--list", "--format", "ico", dll},
        {"--list"},
        {"--extract", "--output"},
    };
    for (const auto& arguments : usage) {
        run = Tool(arguments);
        EXPECT_EQ(run.status, 2) << arguments.back();
        EXPECT_NE(run.err.find("Try 'morvane --help'"), std::string::npos);
    }
    // After `--` and after the first file every argument is a file.
    run = Tool({"--list", "--", "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--json: not a readable file"), std::string::npos);
}

#ifdef MORVANE_PROGRAM
TEST(IconTool, TheProgramListsAndExtractsWithNoDisplayAndNoEnvironment) {
    // No DISPLAY, no WAYLAND_DISPLAY, no HOME: Qt is never started for the command line.
    morvane_test::ScratchFolder folder{"icon-tool-program"};
    const std::string dll = (kFixtures / "pe32/icons7.dll").string();
    const std::string listing = folder.path() + "/listing";
    std::vector<std::string> args = {MORVANE_PROGRAM, "--extract", "--output", folder.path(), dll};
    // Returns the raw wait status: 0 only for a normal exit with code 0, and -1 when the program
    // could not be started. The argument pointers refer to the strings in `a`, which outlive the
    // call.
    auto spawn = [&](const std::vector<std::string>& a, const std::string& out) {
        std::vector<char*> argv;
        for (const std::string& s : a) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        // Holding only the terminator, this array gives the child an empty environment instead of
        // the test's own.
        char* env[] = {nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        int status = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env) == 0) waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        return status;
    };
    // The extraction has to come before the listing run: that one creates its output file in the
    // same folder, and the count below would then be 8 instead of 7.
    EXPECT_EQ(spawn(args, "/dev/null"), 0);
    EXPECT_EQ(Listing(folder.path()).size(), 7u);
    EXPECT_EQ(spawn({MORVANE_PROGRAM, "--list", dll}, listing), 0);
    const Bytes listed = ReadBytes(listing);
    EXPECT_EQ(Lines(std::string(listed.begin(), listed.end())).size(), 7u);
}
#endif

}  // namespace
