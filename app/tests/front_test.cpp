// The `morvane` command as built (MORVANE_PROGRAM), which loads ISA-L only when it first codes an
// image: the PNG and 16-colour extractions that inflate, check and deflate write, byte for byte,
// what the command line writes in this process, which links ISA-L as a library; and the commands
// that code nothing, as ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "app/cli/tests/tool_run.h"
#include "tests/support/scratch_folder.h"

extern char** environ;

namespace {

using namespace cli_test;

// Runs the built program with `arguments`; its exit status (-1 when it did not exit), and what it
// printed in `out`.
int RunProgram(const std::vector<std::string>& arguments, const std::string& outFile) {
    std::vector<std::string> all{MORVANE_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const fs::path& file) {
    const Bytes bytes = ReadBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Front, ImagesCodedByTheProgramAreTheCommandLinesOwn) {
    // mixed.dll's first icon holds a 256-pixel PNG (inflated with its CRCs and Adler-32 checked,
    // then deflated into the PNG written); dotnet.exe's PNG goes to 16 colours.
    const struct {
        const char* file;
        std::vector<std::string> options;
    } cases[] = {
        {"pe32/mixed.dll", {"-x", "-f", "png"}},
        {"pe32/mixed.dll", {"-x", "-f", "png", "-s", "16"}},
        {"pe32/dotnet.exe", {"-x", "-f", "png"}},
        {"pe32/dotnet.exe", {"-x"}},
        {"pe32/mixed.dll", {"-x"}},
        {"pe32/mixed.dll", {"-x", "-f", "ico"}},
    };
    for (const auto& c : cases) {
        const std::string input = (kFixtures / c.file).string();
        SCOPED_TRACE(input + " " + c.options.back());
        morvane_test::ScratchFolder program{"front-program"}, library{"front-library"};
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-o", program.path(), input});
        ASSERT_EQ(RunProgram(arguments, program / "stdout"), 0);
        arguments = c.options;
        arguments.insert(arguments.end(), {"-o", library.path(), input});
        const ToolRun run = Tool(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        std::set<std::string> written = Listing(program.path());
        written.erase("stdout");
        ASSERT_EQ(written, Listing(library.path()));
        ASSERT_FALSE(written.empty());
        for (const std::string& name : written) EXPECT_EQ(ReadBytes(program / name), ReadBytes(library / name)) << name;
    }
}

TEST(Front, CommandsThatCodeNothingRunAsEver) {
    morvane_test::ScratchFolder folder{"front-plain"};
    EXPECT_EQ(RunProgram({"--version"}, folder / "version"), 0);
    EXPECT_EQ(Text(folder / "version"), Tool({"--version"}).out);
    const std::string dll = (kFixtures / "pe32/mixed.dll").string();
    EXPECT_EQ(RunProgram({"-l", "--json", dll}, folder / "listing"), 0);
    EXPECT_EQ(Text(folder / "listing"), Tool({"-l", "--json", dll}).out);
    EXPECT_EQ(RunProgram({"--no-such-option"}, folder / "usage"), 2);
}

}  // namespace
