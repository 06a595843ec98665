// The command line that needs no display, run through the program's own front
// (RunCommandLine): --list against ExtractIconA's counts and the groups' names, --extract
// against the platform's golden files and the window's own saves, the names and the exit
// statuses; the option forms of GNU's conventions; names from files as data in the text and
// the JSON; the English causes; and the real program run with no display at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/tests/tool_run.h"
#include "iconfile/stored_icon_file.h"
#include "platform/shell/tests/crafted_files.h"
#include "platform/shell/shell.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

using Json = nlohmann::json;

namespace {

using namespace cli_test;

TEST(Tool, ListShowsEveryIconTheWindowShowsWithItsGroupAndImages) {
    int files = 0;
    for (const char* folder : {"pe32", "pe64", "ne", "ico"}) {
        for (const auto& entry : fs::directory_iterator(kFixtures / folder)) {
            const std::string path = entry.path().string();
            SCOPED_TRACE(path);
            const ToolRun run = Tool({"--list", path});
            EXPECT_EQ(run.status, 0) << run.err;
            const std::vector<std::string> lines = Lines(run.out);
            const uint32_t count = win::ExtractIconA(0, path.c_str(), 0xFFFFFFFFu);
            ASSERT_EQ(lines.size(), count);
            for (uint32_t i = 0; i < count; ++i) {
                EXPECT_EQ(lines[i].rfind(path + "\t" + std::to_string(i) + "\t", 0), 0u) << lines[i];
            }
            // The JSON: the same icons, parsed back by a strict reader.
            const ToolRun json = Tool({"--list", "--json", path});
            EXPECT_EQ(json.status, 0) << json.err;
            const Json parsed = Json::parse(json.out);
            ASSERT_TRUE(parsed.is_array());
            ASSERT_EQ(parsed.size(), count);
            for (uint32_t i = 0; i < count; ++i) {
                EXPECT_EQ(parsed[i]["file"], path);
                EXPECT_EQ(parsed[i]["index"], i);
                EXPECT_EQ(parsed[i]["images"].size(), static_cast<size_t>(std::count(lines[i].begin(), lines[i].end(), '\t') - 2));
            }
            ++files;
        }
    }
    EXPECT_GT(files, 20);
    // Names and ids as the resources give them, and each image's size, depth and kind.
    EXPECT_EQ(Lines(Tool({"--list", (kFixtures / "pe64/named.exe").string()}).out).at(0),
              (kFixtures / "pe64/named.exe").string() + "\t0\tMAINICON\t32x32 4-bit bitmap");
    EXPECT_EQ(Lines(Tool({"--list", (kFixtures / "ne/named.exe").string()}).out).at(1),
              (kFixtures / "ne/named.exe").string() + "\t1\t1\t32x32 4-bit bitmap");
    EXPECT_EQ(Lines(Tool({"--list", (kFixtures / "pe32/mixed.dll").string()}).out).at(0),
              (kFixtures / "pe32/mixed.dll").string() +
                  "\t0\t1\t48x48 32-bit bitmap\t16x16 4-bit bitmap\t32x32 4-bit bitmap\t32x32 32-bit bitmap"
                  "\t32x32 8-bit bitmap\t256x256 32-bit png");
    const ToolRun json = Tool({"--list", "--json", (kFixtures / "pe64/named.exe").string()});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out.front(), '[');
    EXPECT_EQ(Lines(json.out).size(), 2u + Json::parse(json.out).size()) << "one icon a line:\n" << json.out;
    const Json named = Json::parse(json.out);
    EXPECT_EQ(named[0]["group"], Json({{"name", "MAINICON"}}));
    EXPECT_EQ(named[2]["group"], Json({{"id", 2}}));
    // Each image with what the directory stores for it: the bytes of a 32 x 32 4-bit bitmap
    // with its colour table and mask, and their SHA-256 (checked against sha256sum in
    // hashes_test.cpp).
    EXPECT_EQ(named[2]["images"], Json::parse(R"([{"width": 32, "height": 32, "bits": 4, "kind": "bitmap", "bytes": 744,
        "sha256": "b34a9b576f7c34b2e01ce7541ea33ab16a165966f92cb00d0029477780c2eadc"}])"));
    // An icon file has no group.
    EXPECT_TRUE(Json::parse(Tool({"--list", "--json", (kFixtures / "ico/multi.ico").string()}).out)[0]["group"].is_null());
    EXPECT_EQ(Tool({"--list", "--json", (kFixtures / "pe32/icons0.dll").string()}).out, "[]\n");
}

TEST(Tool, ExtractWritesTheWindowsFilesUnderTheSerialNames) {
    morvane_test::ScratchFolder folder{"icon-tool"};
    const fs::path dir = folder.path();
    // ico16: the platform's own saved files (the golden files), by the window's serial rule.
    const fs::path sixteen = dir / "sixteen";
    fs::create_directory(sixteen);
    ToolRun run = Tool({"--extract", "--output", sixteen.string(), "--prefix", "ic", "--digits", "2", "--start", "5", kDll});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "morvane: 7 written, 0 failed\n");
    std::set<std::string> names;
    for (int i = 0; i < 7; ++i) {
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
        run = Tool({"--extract", "--format", format, "--index", "1,4", "--output", out.string(), kDll});
        EXPECT_EQ(run.status, 0) << run.err;
        const iconfile::SaveKind kind = std::string(format) == "png" ? iconfile::SaveKind::Png : iconfile::SaveKind::Original;
        const std::string extension = std::string(".") + format;
        EXPECT_EQ(Listing(out), (std::set<std::string>{"icon001" + extension, "icon004" + extension}));
        EXPECT_EQ(ReadBytes(out / ("icon004" + extension)), iconfile::StoredIconFileBytes(kDll, 4, kind));
    }
    // Several files: each name starts with its file's name.
    const fs::path several = dir / "several";
    fs::create_directory(several);
    run = Tool({"--extract", "--index", "0", "--digits", "0", "--output", several.string(), kDll,
                (kFixtures / "pe64/named.exe").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Listing(several), (std::set<std::string>{"icons7-icon.ico", "named-icon.ico"}));
}

// GNU's forms of the same command lines: each case in a fresh folder D, with what it must write
// there (extract) or how many lines it must print (list).
TEST(Tool, OptionsTakeEveryFormOfGnusConventions) {
    const std::string mixed = (kFixtures / "pe32/mixed.dll").string();
    struct Case {
        std::vector<std::string> arguments;  // "D" stands for the folder
        int status;
        std::set<std::string> written;
        size_t lines;
    };
    const std::set<std::string> all = {"icon000.ico", "icon001.ico", "icon002.ico", "icon003.ico",
                                       "icon004.ico", "icon005.ico", "icon006.ico"};
    const Case cases[] = {
        {{"-l", kDll}, 0, {}, 7},
        {{kDll, "--list"}, 0, {}, 7},
        {{"--li", kDll}, 0, {}, 7},  // an unambiguous abbreviation
        {{kDll, "-l", "--", kDll}, 0, {}, 14},
        {{"--extract", "--output=D", kDll}, 0, all, 0},
        {{"--extract", "--output", "D", kDll}, 0, all, 0},
        {{kDll, "-x", "-oD"}, 0, all, 0},
        {{"-xo", "D", kDll}, 0, all, 0},
        {{"-x", "-i", "2", "--index=5", "-o", "D", kDll}, 0, {"icon002.ico", "icon005.ico"}, 0},
        {{"-x", "-f", "png", "-s", "48", "-i", "0", "-o", "D", mixed}, 0, {"icon000.png"}, 0},
        {{"-x", "--format=ico", "-i0", "--prefix=p", "--digits=1", "--start=3", "-o", "D", kDll}, 0, {"p3.ico"}, 0},
        // After "--" an option is a file: here one that does not exist.
        {{"-x", "-o", "D", "--", "--index=1"}, 1, {}, 0},
    };
    for (const Case& c : cases) {
        morvane_test::ScratchFolder folder{"cli-forms"};
        std::vector<std::string> arguments = c.arguments;
        std::string shown;
        for (std::string& a : arguments) {
            if (a == "D") a = folder.path();
            if (a == "--output=D") a = "--output=" + folder.path();
            if (a == "-oD") a = "-o" + folder.path();
            shown += "[" + a + "] ";
        }
        SCOPED_TRACE(shown);
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_FALSE(run.window);
        EXPECT_EQ(Listing(folder.path()), c.written);
        EXPECT_EQ(Lines(run.out).size(), c.lines);
    }
    // The PNG of -s 48 is mixed.dll's 48 x 48 image.
    morvane_test::ScratchFolder folder{"cli-png"};
    ASSERT_EQ(Tool({"-x", "-f", "png", "-s", "48", "-i", "0", "-o", folder.path(), mixed}).status, 0);
    EXPECT_EQ(ReadBytes(folder.path() + "/icon000.png"), iconfile::StoredIconFileBytes(mixed, 0, iconfile::SaveKind::Png, 48));
}

TEST(Tool, UsageErrorsExitTwoBeforeReadingAnything) {
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
    };
    const Case cases[] = {
        {{"--extract"}, "no FILE given"},
        {{"--list"}, "no FILE given"},
        {{"--extract", "--format", "bmp", kDll}, "--format takes ico16, ico or png"},
        {{"-x", "-f", "ICO", kDll}, "--format takes ico16, ico or png"},
        {{"--extract", "--index", "1,x", kDll}, "--index takes numbers"},
        {{"--extract", "--index=1,", kDll}, "--index takes numbers"},
        {{"--extract", "--size", "0", kDll}, "--size takes 1 to 1024"},
        {{"-x", "-s", "1025", kDll}, "--size takes 1 to 1024"},
        {{"-x", "-s", "32", kDll}, "--size goes with --format ico or png"},
        {{"-x", "-s", "32", "-f", "png", "-f", "ico16", kDll}, "--size goes with --format ico or png"},
        {{"-l", "-s", "32", kDll}, "--list takes no option but"},
        {{"--extract", "--digits", "12", kDll}, "--digits takes 0 to 9"},
        {{"--extract", "--prefix", "a/b", kDll}, "--prefix takes a name without '/'"},
        {{"--extract", "--output=", kDll}, "--output takes a folder"},
        {{"--extract", "--json", kDll}, "--json goes with --list"},
        {{"--list", "--format", "ico", kDll}, "--list takes no option but --json, --json-lines, --main, --recursive, --files-from and --null"},
        {{"--list", "--extract", kDll}, "--list and --extract go one at a time"},
        {{"-l", "--json", "--json-lines", kDll}, "--json and --json-lines go one at a time"},
        {{"-x", "--json-lines", kDll}, "--json-lines goes with --list"},
        {{"-x", "--main", "-i", "1", kDll}, "--main and --index go one at a time"},
        {{"-l", "-0", kDll}, "--null goes with --files-from"},
        {{"-l", "--files-from=a", "--files-from", "b"}, "--files-from is given once"},
        {{"-x", "--files-from="}, "--files-from takes a file"},
        {{"-l", "-r"}, "no FILE given"},
        {{"--extract", "--output"}, "option '--output' needs a value"},
        {{"-x", kDll, "-o"}, "option '-o' needs a value"},
        {{"-x", "--bogus", kDll}, "unknown option '--bogus'"},
        {{kDll, "-l", "-q"}, "unknown option '-q'"},
        {{"-l", "--json=yes", kDll}, "option '--json' takes no value"},
        {{"-x", "--s", "3", kDll}, "ambiguous option '--s'"},  // --size or --start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const ToolRun run = Tool(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(run.window);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("morvane: " + c.says, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Try 'morvane --help'"), std::string::npos);
    }
    // --help and --version win over the command line's options, before or after them, and
    // over their values.
    EXPECT_EQ(Tool({"-x", "-f", "bmp", "--help"}).status, 0);
    const ToolRun help = Tool({"-x", kDll, "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* listed : {"-l, --list", "-x, --extract", "-f, --format", "-o, --output", "-s, --size", "-i, --index", "--json",
                               "--prefix", "--digits", "--start", "--version"})
        EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
    EXPECT_EQ(Tool({"--list", "--version"}).out.rfind("morvane ", 0), 0u);
}

TEST(Tool, FailuresAreNamedOnceEachWithTheirCauseInEnglish) {
    morvane_test::ScratchFolder folder{"icon-tool-fail"};
    // A missing file and an icon the file does not have: named, the rest written, status 1.
    ToolRun run = Tool({"--extract", "--index", "6,7", "--output", folder.path(), kDll, folder.path() + "/missing.dll"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("icon 7: " + folder.path() + "/icons7-icon007.ico: no such icon"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("missing.dll: No such file or directory\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 written, 2 failed"), std::string::npos) << run.err;
    EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"icons7-icon006.ico"});

    // A folder is a folder, for --list and --extract alike; after "--" every argument is a file.
    run = Tool({"--list", folder.path(), "--", "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane: " + folder.path() + ": a folder\nmorvane: --json: No such file or directory\n");
    run = Tool({"-x", "-o", folder.path(), folder.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane: " + folder.path() + ": a folder\nmorvane: 0 written, 1 failed\n");

    // An output folder that does not exist is named once, whatever the number of icons, and
    // nothing is read or written.
    run = Tool({"--extract", "--output", folder.path() + "/none", kDll, kDll});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane: " + folder.path() + "/none: no such folder; nothing written\n");
    std::ofstream(folder.path() + "/plain") << "x";
    run = Tool({"--extract", "--output", folder.path() + "/plain", kDll});
    EXPECT_EQ(run.err, "morvane: " + folder.path() + "/plain: not a folder; nothing written\n");

    // Every message in English: no byte of the platform layer's Japanese messages.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"-x", "-o", folder.path() + "/none", kDll}, {"-x", "-o", folder.path(), "-i", "9", kDll}, {"-l", folder.path()}}) {
        run = Tool(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(std::all_of(run.err.begin(), run.err.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            << run.err;
    }
}

TEST(Tool, AnIconTooLargeToSaveIsNamedWithItsLimit) {
    // Two entries naming different parts of one 8 MiB image, which the call reads once: the icon
    // file would hold 16 MiB. The save refuses it before allocating, and the command line says
    // why in the save's own words rather than a bare "failed".
    constexpr uint32_t kImage = 8u << 20;
    crafted::Bytes ico = crafted::IconFileNamingOnce(2, crafted::Bytes(kImage, 0));
    const uint32_t second = 6 + 16 + 12;  // the second entry's offset, and its size before it
    const uint32_t offset = ico[second] | ico[second + 1] << 8 | ico[second + 2] << 16 | ico[second + 3] << 24;
    for (int k = 0; k < 4; ++k) {
        ico[second + k] = static_cast<uint8_t>((offset + 4096) >> (8 * k));
        ico[second - 4 + k] = static_cast<uint8_t>((kImage - 4096) >> (8 * k));
    }
    morvane_test::ScratchFolder folder{"icon-tool-large"};
    const std::string input = folder.path() + "/overlap.ico";
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    const std::string out = folder.path() + "/out";
    fs::create_directory(out);
    const ToolRun run = Tool({"-x", "-f", "ico", "-o", out, input});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": icon 0: " + out + "/icon000.ico: the icon is too large to save (over 13 MiB)\n"), std::string::npos)
        << run.err;
    EXPECT_TRUE(Listing(out).empty());
}

// A file of mode 0000, read by an ordinary user (nobody, when the test runs as root): named with
// the system's cause, status 1, for --list and --extract alike.
TEST(Tool, AnUnreadableInputIsNamedWithItsCause) {
    morvane_test::ScratchFolder folder{"cli-unreadable"};
    ::chmod(folder.path().c_str(), 0777);
    const std::string locked = folder.path() + "/locked.dll";
    fs::copy_file(kDll, locked);
    ::chmod(locked.c_str(), 0);
    const uid_t user = morvane_test::UsersToRunAs().back();
    if (user == 0) GTEST_SKIP() << "no ordinary user to run as";
    const int checked = morvane_test::RunInChildAs(user, [&] {
        const ToolRun list = Tool({"-l", locked});
        const ToolRun extract = Tool({"-x", "-o", folder.path(), locked});
        const bool ok = list.status == 1 && list.err == "morvane: " + locked + ": Permission denied\n" && list.out.empty() &&
                        extract.status == 1 &&
                        extract.err == "morvane: " + locked + ": Permission denied\nmorvane: 0 written, 1 failed\n";
        if (!ok) std::fprintf(stderr, "list: %d %s\nextract: %d %s\n", list.status, list.err.c_str(), extract.status, extract.err.c_str());
        return ok ? 0 : 1;
    });
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"locked.dll"});
}

TEST(Tool, OtherCommandLinesGoToTheWindow) {
    EXPECT_TRUE(Tool({kDll}).window);
    EXPECT_TRUE(Tool({"--", "-l"}).window);
    const ToolRun json = Tool({"--json", kDll});
    EXPECT_FALSE(json.window);
    EXPECT_EQ(json.status, 2);
    EXPECT_NE(json.err.find("unknown option '--json'"), std::string::npos) << json.err;
}

#ifdef MORVANE_PROGRAM
TEST(Tool, TheProgramListsAndExtractsWithNoDisplayAndNoEnvironment) {
    // No DISPLAY, no WAYLAND_DISPLAY, no HOME: Qt is never started for the command line.
    morvane_test::ScratchFolder folder{"icon-tool-program"};
    const std::string listing = folder.path() + "/listing";
    auto spawn = [&](const std::vector<std::string>& a, const std::string& out) {
        std::vector<char*> argv;
        for (const std::string& s : a) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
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
    EXPECT_EQ(spawn({MORVANE_PROGRAM, kDll, "-x", "--output=" + folder.path()}, "/dev/null"), 0);
    EXPECT_EQ(Listing(folder.path()).size(), 7u);
    EXPECT_EQ(spawn({MORVANE_PROGRAM, "-l", kDll}, listing), 0);
    const Bytes listed = ReadBytes(listing);
    EXPECT_EQ(Lines(std::string(listed.begin(), listed.end())).size(), 7u);
}
#endif

}  // namespace
