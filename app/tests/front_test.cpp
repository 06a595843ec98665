// The `morvane` command as built (MORVANE_PROGRAM), which loads ISA-L only when it first codes an
// image: the PNG and 16-colour extractions that inflate, check and deflate write, byte for byte,
// what the command line writes in this process, which links ISA-L as a library; and the commands
// that code nothing, as ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs the built program with every descriptor but `free` of its limit in use from the start
// (inherited, as from a parent that leaked them); its exit status, and its standard error in
// `errFile`.
int RunWithDescriptorsFree(int free, const std::vector<std::string>& arguments, const std::string& errFile) {
    std::vector<std::string> all{MORVANE_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(err, 2) < 0) _exit(120);
        ::close(err);
        const rlimit limit{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(121);
        std::vector<int> held;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) held.push_back(fd);
        for (int i = 0; i < free && !held.empty(); ++i) {
            ::close(held.back());
            held.pop_back();
        }
        execv(argv[0], argv.data());
        _exit(122);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Front, AProcessShortOfDescriptorsStillLoadsItsCodecs) {
    // png32.ico's one image is a PNG, inflated for the 16-colour file: ISA-L's first call comes
    // with the input open, whatever the process has left. From one descriptor free (the dynamic
    // linker needs one to start at all) to enough for the save, the program never ends for want
    // of the library; what it saves short of descriptors is the readers' and the save's affair,
    // and what it saves is the command line's file.
    const std::string input = (kFixtures / "ico/png32.ico").string();
    morvane_test::ScratchFolder library{"front-fd-library"};
    ASSERT_EQ(Tool({"-x", "-o", library.path(), input}).status, 0);
    for (int free = 1; free <= 6; ++free) {
        SCOPED_TRACE(::testing::Message() << free << " descriptors free");
        morvane_test::ScratchFolder folder{"front-fd"};
        const int status = RunWithDescriptorsFree(free, {"-x", "-o", folder.path(), input}, folder / "stderr");
        const std::string err = Text(folder / "stderr");
        EXPECT_TRUE(status == 0 || status == 1) << status << ": " << err;
        EXPECT_EQ(err.find("cannot load"), std::string::npos) << err;
        const bool written = fs::exists(folder / "icon000.ico");
        if (written) {
            EXPECT_EQ(ReadBytes(folder / "icon000.ico"), ReadBytes(library / "icon000.ico"));
        }
        if (free == 6) {
            EXPECT_EQ(status, 0) << err;
            EXPECT_TRUE(written);
        }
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
