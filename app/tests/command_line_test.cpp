// The command line: its reading, the texts and exit codes of the options, and files given to the
// program reaching the real main window (on the headless widget set) as a drop of those files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Setumei/form2.h"
#include "app/cli/command_line.h"
#include "app/startup.h"
#include "mainwindow/form1.h"
#include "platform/rtl/rtl.h"
#include "platform/shell/shell.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace {

using Action = app::CommandLine::Action;

// Each row is checked on all three result fields, so a row also fixes what must stay empty: once
// an option decides the action, the files around it are not reported. The first deciding option
// wins, so "--help --bogus" is Help while "--bogus --help" is Usage naming "--bogus".
TEST(CommandLine, ReadsOptionsAndFiles) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::vector<std::string> files;
        std::string badOption;
    };
    const std::string here = "/home/user/icons";
    const Case cases[] = {
        {{}, Action::Run, {}, ""},
        {{"a.dll"}, Action::Run, {here + "/a.dll"}, ""},
        {{"/abs/b.exe", "sub/c.ico", "a.dll"}, Action::Run, {"/abs/b.exe", here + "/sub/c.ico", here + "/a.dll"}, ""},
        // The bytes of a name are kept: no UTF-8 check, no "..", no "//" folded.
        {{"../x//y.dll", "\xff\xfe.ico"}, Action::Run, {here + "/../x//y.dll", here + "/\xff\xfe.ico"}, ""},
        {{"-"}, Action::Run, {here + "/-"}, ""},
        {{"--help"}, Action::Help, {}, ""},
        {{"a.dll", "--version", "b.dll"}, Action::Version, {}, ""},
        {{"--help", "--bogus"}, Action::Help, {}, ""},
        {{"--bogus", "--help"}, Action::Usage, {}, "--bogus"},
        {{"a.dll", "-x"}, Action::Usage, {}, "-x"},
        {{"--helpme"}, Action::Usage, {}, "--helpme"},
        // "--" ends the options: what follows is a file, however it looks.
        {{"--", "--help", "-x.dll", "--"}, Action::Run, {here + "/--help", here + "/-x.dll", here + "/--"}, ""},
        {{"a.dll", "--", "/b.dll"}, Action::Run, {here + "/a.dll", "/b.dll"}, ""},
    };
    for (const Case& c : cases) {
        // The arguments are joined as "[a.dll] [-x] " to label a failure, because the expectations
        // in this loop share the same source lines for each row.
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "] ";
        const app::CommandLine line = app::ParseCommandLine(c.arguments, here);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.files, c.files) << shown;
        EXPECT_EQ(line.badOption, c.badOption) << shown;
    }
    // A current folder that could not be named leaves relative names as they are; a folder
    // given with its closing slash gets no second one.
    EXPECT_EQ(app::ParseCommandLine({"a.dll", "/b.dll"}, "").files, (std::vector<std::string>{"a.dll", "/b.dll"}));
    // The folder "/" already ends in a slash, so the result is "/a.dll" and not "//a.dll".
    EXPECT_EQ(app::ParseCommandLine({"a.dll"}, "/").files, std::vector<std::string>{"/a.dll"});
}

// RunCommandLine with the arguments given: its exit code, what it printed on each stream, and
// the files the program was run with (or that it was not run).
struct Outcome {
    int code = -1;
    std::string out, err;
    bool ran = false;
    std::vector<std::string> files;
};
// The arguments are taken by value because argv needs pointers to writable characters, and those
// point into this copy.
Outcome Invoke(std::vector<std::string> arguments) {
    // The program name must go in before any pointer is taken: inserting at the front moves the
    // strings, which would leave earlier pointers wrong.
    arguments.insert(arguments.begin(), "morvane");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    // As in main(), argv ends with a null pointer that argc does not count, which is why the size
    // passed below is that of arguments and not of argv.
    argv.push_back(nullptr);
    Outcome o;
    std::ostringstream out, err;
    // The callback takes the place of the real start-up, so no widget set is needed here. It
    // records the call in o, and ran stays false if it is never called.
    o.code = app::RunCommandLine(static_cast<int>(arguments.size()), argv.data(), out, err,
                                 [&o](const std::vector<std::string>& files) {
                                     o.ran = true;
                                     o.files = files;
                                     // 7 differs from the 0 and 2 that the options give, so seeing
                                     // it in the exit code proves that the callback's own result
                                     // was passed on.
                                     return 7;
                                 });
    o.out = out.str();
    o.err = err.str();
    return o;
}

TEST(CommandLine, HelpAndVersionPrintOneTextAndExitZeroWithoutStartingTheProgram) {
    const Outcome help = Invoke({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_FALSE(help.ran);
    // rfind with position 0 can match only at the very start, so this checks that the text begins
    // with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: morvane [OPTION]... [FILE]...\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Outcome version = Invoke({"x.dll", "--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_FALSE(version.ran);
    EXPECT_EQ(version.out, "morvane " MORVANE_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

// The option stands between two files, so this also shows that valid files on either side do not
// get the program started.
TEST(CommandLine, AnUnknownOptionPrintsTheUsageAndExitsTwo) {
    for (const char* option : {"-h", "--bogus", "-platform"}) {
        const Outcome o = Invoke({"a.dll", option, "b.dll"});
        EXPECT_EQ(o.code, 2) << option;
        EXPECT_FALSE(o.ran) << option;
        EXPECT_EQ(o.out, "") << option;
        EXPECT_NE(o.err.find(std::string("unknown option '") + option + "'"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("Usage: morvane"), std::string::npos) << o.err;
    }
}

TEST(CommandLine, FilesStartTheProgramWithAbsolutePathsAndItsExitCode) {
    const Outcome o = Invoke({"/tmp/a.dll", "--", "-b.ico"});
    EXPECT_EQ(o.code, 7);
    ASSERT_TRUE(o.ran);
    ASSERT_EQ(o.files.size(), 2u);
    EXPECT_EQ(o.files[0], "/tmp/a.dll");
    // The relative name is completed with the test process's own current folder, which varies, so
    // only the leading slash and the last 7 characters, "/-b.ico", are compared.
    EXPECT_EQ(o.files[1].front(), '/');
    EXPECT_EQ(o.files[1].substr(o.files[1].size() - 7), "/-b.ico");
    const Outcome none = Invoke({});
    EXPECT_TRUE(none.ran);
    EXPECT_TRUE(none.files.empty());
}

// The program started with files, on the headless widget set: what the main window shows once
// its message loop runs.
class StartedWithFiles : public ::testing::Test {
protected:
    // The widget set must be installed before RunProgram creates any window. The drop count is
    // taken as a baseline, so that TearDown compares against it and does not assume zero.
    void SetUp() override {
        ws::SetWidgetSet(&set);
        drops = win::LiveDropCount();
    }
    void TearDown() override {
        EXPECT_EQ(win::LiveDropCount(), drops) << "the drop handle is released";
        EXPECT_EQ(set.LivePeerCount(), 0u);
        // The installed pointer refers to this fixture's member, so it is cleared before the
        // fixture is destroyed.
        ws::SetWidgetSet(nullptr);
    }

    // A copy of the window's state, needed because RunProgram destroys the forms and sets Form1 to
    // null before it returns. The counts start at -1, which no real count equals, so a snapshot
    // that was never taken fails the tests.
    struct Shown {
        bool visible = false;
        std::vector<std::string> list;
        int32_t fileCount = -1, iconCount = -1;
        std::string counter, status, source;
        bool upDownEnabled = false;
        int32_t upDownMax = -1;
        std::vector<ws::MessageBoxRequest> boxes;
    };
    Shown RunWith(const std::vector<std::string>& files) {
        Shown shown;
        // The action is queued before RunProgram starts and runs from the message loop, after the
        // drop has been sent. Capturing by reference is sound because shown outlives the
        // RunProgram call below.
        set.PostAction([&] {
            const ws::PeerState* f1 = set.FindPeer("Form1", "Form1");
            shown.visible = f1 != nullptr && f1->visible;
            for (int i = 0; i < Form1->ListBox1->Items()->Count(); ++i)
                shown.list.push_back(Form1->ListBox1->Items()->Strings(i));
            shown.fileCount = FileCount;
            shown.iconCount = IconCount;
            shown.counter = Form1->Memo5->Lines()->Text();
            shown.status = Form1->StatusBar1->SimpleText();
            shown.source = SourceFileName;
            shown.upDownEnabled = Form1->UpDown1->Enabled();
            shown.upDownMax = Form1->UpDown1->Max();
            shown.boxes = set.MessageBoxes();
            // Closing the main window ends the message loop; without this RunProgram would not
            // return and the test would hang. It comes last, once everything has been read.
            win::SendMessageA(Form1->Handle(), win::WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(app::RunProgram(files), 0);
        return shown;
    }

    ws::HeadlessWidgetSet set;
    size_t drops = 0;
};

const std::string kFixtures = MORVANE_FIXTURES_DIR;

TEST_F(StartedWithFiles, OneFileIsAdoptedAndShown) {
    const std::string dll = kFixtures + "/pe32/icons7.dll";
    const Shown s = RunWith({dll});
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.list, std::vector<std::string>{dll});
    EXPECT_EQ(s.fileCount, 1);
    EXPECT_EQ(s.counter, "1 / 1");
    EXPECT_FALSE(s.upDownEnabled);
    EXPECT_EQ(s.source, dll);
    EXPECT_EQ(s.iconCount, 7);
    EXPECT_EQ(s.status, rtl::UpperCase(dll));
    EXPECT_TRUE(s.boxes.empty());
}

TEST_F(StartedWithFiles, SeveralFilesBecomeTheListInTheirOrderWithTheFirstShown) {
    // icons50.dll appears first and third, so a list that dropped duplicates would have three
    // entries instead of four.
    const std::vector<std::string> files = {kFixtures + "/pe32/icons50.dll", kFixtures + "/ico/multi.ico",
                                            kFixtures + "/pe32/icons50.dll", kFixtures + "/ne/icons3.dll"};
    const Shown s = RunWith(files);
    EXPECT_EQ(s.list, files) << "in the order given, duplicates kept";
    EXPECT_EQ(s.fileCount, 4);
    EXPECT_EQ(s.counter, "1 / 4");
    EXPECT_TRUE(s.upDownEnabled);
    EXPECT_EQ(s.upDownMax, 4);
    EXPECT_EQ(s.source, files[0]);
    // 50 is the count of the first file alone, not a total over the list.
    EXPECT_EQ(s.iconCount, 50);
}

TEST_F(StartedWithFiles, AFileThatDoesNotExistIsListedAndShowsNoIcons) {
    // The missing file comes first and a good one second, so an icon count of 0 shows that the
    // window stays on the first entry and does not skip ahead to the 7 icons of the next.
    const std::string missing = kFixtures + "/no such file.dll";
    const Shown s = RunWith({missing, kFixtures + "/pe32/icons7.dll"});
    EXPECT_EQ(s.fileCount, 2);
    EXPECT_EQ(s.counter, "1 / 2");
    EXPECT_EQ(s.source, missing);
    EXPECT_EQ(s.iconCount, 0);
    EXPECT_EQ(s.status, rtl::UpperCase(missing));
    EXPECT_TRUE(s.boxes.empty()) << "no message: a file without icons is not refused";
}

// The names go through the drop component, which reads each at its full length: a real file
// whose path is longer than 255 bytes (deep folders with Japanese names) is found and shown.
TEST_F(StartedWithFiles, ALongPathArrivesWholeAsADroppedOneDoes) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folders.
    const std::filesystem::path top = std::filesystem::temp_directory_path() /
                                      ("morvane-cli-" + std::to_string(::getpid()));
    // The length counted is in bytes: each round adds a slash and ten characters of three UTF-8
    // bytes, 31 in all. From "/tmp/morvane-cli-1234", 21 bytes, nine rounds give exactly 300. Each
    // folder name is 30 bytes, within the usual 255-byte limit for a single name, while the whole
    // path exceeds it.
    std::string folder = top.string();
    while (folder.size() < 300) folder += "/深い階層のフォルダー";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/取り出し.dll";
    std::filesystem::copy_file(kFixtures + "/pe32/icons7.dll", path);
    const Shown s = RunWith({path});
    // The folder goes before the checks, which need only the copied state, so a failed check
    // leaves nothing behind.
    std::filesystem::remove_all(top);
    EXPECT_GT(path.size(), 300u);
    EXPECT_EQ(s.list, std::vector<std::string>{path});
    EXPECT_EQ(s.source, path);
    EXPECT_EQ(s.iconCount, 7);
}

TEST_F(StartedWithFiles, NoFilesMakeNoDrop) {
    const Shown s = RunWith({});
    EXPECT_TRUE(s.visible);
    EXPECT_TRUE(s.list.empty());
    EXPECT_EQ(s.fileCount, 0);
    // With no files the counter is blank, not "0 / 0".
    EXPECT_EQ(s.counter, "");
    EXPECT_TRUE(s.boxes.empty()) << "an empty drop would have shown the message for no files";
}

}  // namespace
