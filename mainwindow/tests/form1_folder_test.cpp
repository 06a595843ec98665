// フォルダを開く on the main window: a real tree made by each test is scanned through the window's
// own timer on the headless widget set, with the folder chooser's answer scripted, and its files
// with icons become the source file list as the Open dialog's files would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "platform/rtl/rtl.h"
#include "platform/shell/shell.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using morvane_test::ScratchFolder;

struct TForm1TestAccess {
    static void SetSliceFiles(TForm1& form, uint64_t files) { form.folderSliceFiles_ = files; }
};

namespace {

const std::string kFixtures = MORVANE_FIXTURES_DIR;
const std::string kIcons7 = kFixtures + "/pe32/icons7.dll";
const std::string kIcons120 = kFixtures + "/pe32/icons120.dll";
const std::string kMulti = kFixtures + "/ico/multi.ico";
const std::string kArgb = kFixtures + "/ico/argb32.ico";

const char* const kProgress = "フォルダを調べています: ";

void Copy(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}
void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A tree of three levels: icon files among files without icons, a link back up (a loop), a link
// to an icon file, a FIFO, an empty file, and names with a newline and with a byte that is not
// UTF-8. Returns the files with icons in path order.
std::vector<std::string> MakeTree(const std::string& root) {
    Copy(kIcons7, root + "/a.dll");
    Write(root + "/b.txt", "no icons here");
    Copy(kMulti, root + "/bad\xff.ico");
    Copy(kArgb, root + "/new\nline.ico");
    Write(root + "/empty.ico", "");
    Copy(kMulti, root + "/sub1/c.ico");
    Write(root + "/sub1/readme.txt", "MZ but not a program");
    Copy(kIcons120, root + "/sub1/sub2/d.dll");
    Copy(kArgb, root + "/sub1/sub2/sub3/deep.ico");
    Write(root + "/sub1/sub2/sub3/notes.txt", "notes");
    fs::create_directory_symlink("..", root + "/sub1/loop");
    fs::create_symlink(root + "/a.dll", root + "/sub1/link.dll");
    EXPECT_EQ(mkfifo((root + "/sub1/pipe.ico").c_str(), 0644), 0);
    return {root + "/a.dll", root + "/bad\xff.ico", root + "/new\nline.ico", root + "/sub1/c.ico",
            root + "/sub1/sub2/d.dll", root + "/sub1/sub2/sub3/deep.ico"};
}

// What the window shows of each of its controls.
struct Shown {
    std::string text;
    bool visible, enabled;
    std::vector<std::string> items;
    int32_t max, position;
    bool icon;
    bool operator==(const Shown&) const = default;
};

class FolderScanWindow : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        Create();
    }
    void Answer(const std::string& folder) {
        set.QueueFileDialogAnswer(ws::FileDialogResult{true, {folder}, 1, false});
    }
    void OpenFolder(const std::string& folder) {
        Answer(folder);
        Choose(Form1->Folder1);
    }
    void Open(const std::vector<std::string>& files) {
        set.QueueFileDialogAnswer(ws::FileDialogResult{true, files, 1, false});
        Choose(Form1->Open2);
    }
    void Escape() { win::SendMessageA(Form1->Handle(), win::WM_KEYDOWN, win::VK_ESCAPE, 0); }
    void StepSelector() { win::SendMessageA(Form1->UpDown1->Handle(), win::CN_UPDOWN, 1, 0); }
    // One file a slice, so that a test sees the scan file by file.
    void FileBySlice() { TForm1TestAccess::SetSliceFiles(*Form1, 1); }
    std::string Status() { return Form1->StatusBar1->SimpleText(); }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (int i = 0; i < Form1->ListBox1->Items()->Count(); ++i) items.push_back(Form1->ListBox1->Items()->Get(i));
        return items;
    }
    std::string Line(vcl::TMemo* memo) { return memo->Lines()->Count() ? memo->Lines()->Get(0) : ""; }
    std::map<std::string, Shown> Screen() {
        std::map<std::string, Shown> shown;
        for (int i = 0; i < Form1->ComponentCount(); ++i) {
            auto* control = dynamic_cast<vcl::TControl*>(Form1->Components(i));
            if (control == nullptr) continue;
            const ws::PeerState s = control->PeerStateNow();
            shown[control->Name()] = {s.text, s.visible, s.enabled, s.items, s.max, s.position, s.icon != 0};
        }
        return shown;
    }
    // Runs the loop until the scan is over (the headless loop runs timers while nothing else waits).
    void Finish() {
        set.RunMessageLoop();
        EXPECT_EQ(set.RunningTimers(), 0u);
    }
};

TEST_F(FolderScanWindow, TheFilesWithIconsBecomeTheListAsIfOpenedTogether) {
    ScratchFolder tree("folder-scan");
    const std::vector<std::string> found = MakeTree(tree.path());

    OpenFolder(tree.path());
    ASSERT_EQ(set.FileDialogRequests().size(), 1u);
    const ws::FileDialogRequest& request = set.FileDialogRequests()[0];
    EXPECT_EQ(request.kind, ws::FileDialogKind::Folder);
    EXPECT_EQ(request.title, "アイコンを探すフォルダの選択");
    EXPECT_EQ(Status(), std::string(kProgress) + "0 ファイル中 0 ファイルにアイコン (Escで中止)");
    EXPECT_TRUE(Items().empty()) << "the list waits for the scan's end";
    Finish();

    EXPECT_EQ(Items(), found);
    EXPECT_EQ(FileCount, 6);
    EXPECT_EQ(Line(Form1->Memo5), "1 / 6");
    EXPECT_EQ(SourceFileName, found[0]);
    EXPECT_EQ(Status(), rtl::UpperCase(found[0])) << "the status bar is the Parts' again";
    EXPECT_EQ(Line(Form1->Memo1), "7");
    EXPECT_TRUE(set.MessageBoxes().empty());

    // Opening the same files together shows exactly what the scan showed.
    const std::map<std::string, Shown> scanned = Screen();
    Open(found);
    EXPECT_EQ(Screen(), scanned);

    // The selector steps to the file three levels down.
    for (int i = 0; i < 5; ++i) StepSelector();
    EXPECT_EQ(SourceFileName, tree.path() + "/sub1/sub2/sub3/deep.ico");
    EXPECT_EQ(Line(Form1->Memo5), "6 / 6");
    EXPECT_EQ(Line(Form1->Memo1), "1");
    EXPECT_NE(Form1->Image1->Picture()->Icon()->Handle(), 0u);
}

TEST_F(FolderScanWindow, TheStatusBarCountsFilesAsTheScanGoes) {
    ScratchFolder tree("folder-progress");
    MakeTree(tree.path());
    FileBySlice();
    OpenFolder(tree.path());
    std::vector<std::string> texts;
    while (set.FireTimers() > 0) texts.push_back(Status());
    // Files in path order: a.dll, b.txt, bad.ico, empty.ico, new-line.ico, c.ico, readme.txt,
    // d.dll, deep.ico, notes.txt; the scan's last slice finds the walk over and shows the first.
    const std::vector<std::pair<int, int>> counts{{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3},
                                                  {6, 4}, {7, 4}, {8, 5}, {9, 6}, {10, 6}};
    ASSERT_EQ(texts.size(), counts.size() + 1);
    for (size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(texts[i], std::string(kProgress) + std::to_string(counts[i].first) + " ファイル中 " +
                                std::to_string(counts[i].second) + " ファイルにアイコン (Escで中止)");
    }
    EXPECT_EQ(texts.back(), rtl::UpperCase(tree.path() + "/a.dll"));
    EXPECT_EQ(FileCount, 6);
}

TEST_F(FolderScanWindow, EscStopsTheScanAndKeepsWhatItFound) {
    ScratchFolder tree("folder-esc");
    const std::vector<std::string> found = MakeTree(tree.path());
    FileBySlice();
    OpenFolder(tree.path());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(set.FireTimers(), 1);
    Escape();
    EXPECT_EQ(set.RunningTimers(), 0u);
    EXPECT_EQ(Items(), std::vector<std::string>(found.begin(), found.begin() + 3));
    EXPECT_EQ(Line(Form1->Memo5), "1 / 3");
    EXPECT_EQ(Status(), rtl::UpperCase(found[0]));
    set.RunMessageLoop();
    EXPECT_EQ(FileCount, 3) << "nothing of the scan goes on after Esc";
    // Esc without a scan changes nothing.
    Escape();
    EXPECT_EQ(FileCount, 3);
    EXPECT_EQ(Status(), rtl::UpperCase(found[0]));
}

TEST_F(FolderScanWindow, AFolderWithoutIconsLeavesTheListAndSaysSo) {
    ScratchFolder tree("folder-none");
    Write(tree / "a.txt", "a");
    Write(tree / "deeper/b.txt", "b");
    Write(tree / "deeper/c.ico", "");
    Open({kIcons7});
    const std::map<std::string, Shown> before = Screen();

    OpenFolder(tree.path());
    Finish();
    EXPECT_EQ(Status(), "アイコンのあるファイルはありません (3 ファイルを調べました)");
    std::map<std::string, Shown> after = Screen();
    after["StatusBar1"].text = before.at("StatusBar1").text;
    EXPECT_EQ(after, before) << "only the status bar changed";
    EXPECT_EQ(Items(), std::vector<std::string>{kIcons7});
    EXPECT_TRUE(set.MessageBoxes().empty());

    // Stopped before it found anything.
    FileBySlice();
    OpenFolder(tree.path());
    ASSERT_EQ(set.FireTimers(), 1);
    Escape();
    EXPECT_EQ(Status(), "中止しました: アイコンのあるファイルはありません (1 ファイルを調べました)");
    EXPECT_EQ(Items(), std::vector<std::string>{kIcons7});

    // A folder that is not there: one thing that could not be read.
    OpenFolder(tree / "gone");
    Finish();
    EXPECT_EQ(Status(), "アイコンのあるファイルはありません (0 ファイルを調べました、読めないもの 1)");
}

TEST_F(FolderScanWindow, ANewerChoiceReplacesTheScan) {
    ScratchFolder first("folder-first"), second("folder-second");
    MakeTree(first.path());
    Copy(kIcons120, second / "x/only.dll");
    FileBySlice();
    struct Case {
        const char* what;
        std::function<void()> choose;
        std::vector<std::string> list;
    };
    const Case cases[] = {
        {"files opened", [&] { Open({kIcons7, kMulti}); }, {kIcons7, kMulti}},
        {"another folder", [&] { OpenFolder(second.path()); }, {second / "x/only.dll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenFolder(first.path());
        ASSERT_EQ(set.FireTimers(), 1);
        ASSERT_EQ(set.FireTimers(), 1);
        c.choose();
        Finish();
        EXPECT_EQ(Items(), c.list);
        EXPECT_EQ(SourceFileName, c.list[0]);
        EXPECT_EQ(Status(), rtl::UpperCase(c.list[0]));
    }

    // A drop of no files: the Parts' message, the scan gone, and the status bar as before it.
    const std::string shownBefore = Status();
    OpenFolder(first.path());
    ASSERT_EQ(set.FireTimers(), 1);
    win::HDROP drop = win::CreateDropHandle({}, {10, 10}, true);
    win::SendMessageA(Form1->Handle(), win::WM_DROPFILES, drop, 0);
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "選択ファイルが不明です。");
    EXPECT_EQ(set.RunningTimers(), 0u);
    EXPECT_EQ(Status(), shownBefore);

    // A cancelled chooser leaves a running scan alone.
    OpenFolder(second.path());
    Choose(Form1->Folder1);  // no answer queued: cancelled
    Finish();
    EXPECT_EQ(Items(), std::vector<std::string>{second / "x/only.dll"});
}

TEST_F(FolderScanWindow, ATreeDeletedMidScanEndsWithWhatWasFound) {
    ScratchFolder tree("folder-deleted");
    const std::vector<std::string> found = MakeTree(tree.path());
    FileBySlice();
    OpenFolder(tree.path());
    for (int i = 0; i < 3; ++i) ASSERT_EQ(set.FireTimers(), 1);
    fs::remove_all(tree.path() + "/sub1");
    fs::remove(tree.path() + "/new\nline.ico");
    Finish();
    EXPECT_EQ(Items(), std::vector<std::string>(found.begin(), found.begin() + 2));
    EXPECT_EQ(SourceFileName, found[0]);
}

TEST_F(FolderScanWindow, ClosingTheWindowMidScanEndsIt) {
    ScratchFolder tree("folder-close");
    MakeTree(tree.path());
    FileBySlice();
    OpenFolder(tree.path());
    ASSERT_EQ(set.FireTimers(), 1);
    Choose(Form1->Exit1);
    EXPECT_TRUE(vcl::Application->Terminated());
    set.RunMessageLoop();  // asked to quit: runs nothing
    EXPECT_TRUE(Items().empty());
    vcl::Application->DestroyComponents();
    Form1 = nullptr;
    Form2 = nullptr;
    EXPECT_EQ(set.RunningTimers(), 0u) << "the scan's timer went with the window";
}

// What cannot be read is passed over and counted. Made unreadable for the user who scans: as
// root, the scan runs in a child process as the user nobody.
TEST_F(FolderScanWindow, WhatCannotBeReadIsPassedOverAndCounted) {
    ScratchFolder tree("folder-unreadable");
    ASSERT_EQ(chmod(tree.path().c_str(), 0755), 0);
    Write(tree / "0locked/in.txt", "x");
    Copy(kIcons7, tree / "0locked/hidden.dll");
    Copy(kMulti, tree / "1secret.ico");
    Write(tree / "2notes.txt", "notes");
    Copy(kArgb, tree / "3open.ico");
    ASSERT_EQ(chmod((tree / "0locked").c_str(), 0700), 0);
    ASSERT_EQ(chmod((tree / "1secret.ico").c_str(), 0600), 0);

    // The scan file by file; what the status bar showed, then the list, one line each.
    auto scan = [&] {
        FileBySlice();
        OpenFolder(tree.path());
        std::string shown;
        while (set.FireTimers() > 0) shown += Status() + "\n";
        for (const std::string& item : Items()) shown += "list " + item + "\n";
        return shown;
    };
    std::string shown;
    if (geteuid() != 0) {
        ASSERT_EQ(chmod((tree / "0locked").c_str(), 0), 0);
        ASSERT_EQ(chmod((tree / "1secret.ico").c_str(), 0), 0);
        shown = scan();
    } else {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(out[0]);
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            const std::string text = scan();
            const bool written = write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            _exit(written ? 0 : 4);
        }
        close(out[1]);
        char buffer[4096];
        for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(got));
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child as nobody: status " << status;
    }
    // 0locked cannot be listed; 1secret.ico cannot be opened.
    const std::string p = kProgress;
    EXPECT_EQ(shown, p + "1 ファイル中 0 ファイルにアイコン、読めないもの 2 (Escで中止)\n" +
                         p + "2 ファイル中 0 ファイルにアイコン、読めないもの 2 (Escで中止)\n" +
                         p + "3 ファイル中 1 ファイルにアイコン、読めないもの 2 (Escで中止)\n" +
                         rtl::UpperCase(tree / "3open.ico") + "\n" + "list " + (tree / "3open.ico") + "\n");
}

}  // namespace
