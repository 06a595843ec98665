// Our own addition: dragging an icon off the board. A drag starts only once the pointer has moved
// the drag distance with the button held; it offers the clipboard's two formats and a file of the
// chosen save kind, written by the save into a private folder of the runtime folder, which keeps
// the file of a drag that was taken until the next drag and removes everything at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "iconfile/stored_icon_file.h"
#include "mainwindow/tests/main_window_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

using namespace vcl;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string kFixture = std::string(MORVANE_FIXTURES_DIR) + "/pe32/icons7.dll";

int32_t SlotX(int k) { return 40 + 48 * (k % 10); }
int32_t SlotY(int k) { return 130 + 48 * (k / 10); }

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class Dragging : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        chmod(runtime.path().c_str(), 0700);
        Create();
        set.QueueFileDialogAnswer(ws::FileDialogResult{true, {kFixture}, 1, false});
        Choose(Form1->Open2);
        set.OnDrag = [this](const ws::DragRequest& drag) {
            // What the target finds while the drag is on.
            for (const std::string& file : drag.files) seen.push_back(ReadBytes(file));
            return answer;
        };
    }
    void Press(int32_t x, int32_t y) {
        win::SendMessageA(Form1->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(x, y));
    }
    void Move(int32_t x, int32_t y, win::WPARAM keys = win::MK_LBUTTON) {
        win::SendMessageA(Form1->Handle(), win::WM_MOUSEMOVE, keys, win::MakeLParam(x, y));
    }
    // A press on slot k and a move past the drag distance.
    void DragSlot(int k) {
        Press(SlotX(k), SlotY(k));
        Move(SlotX(k) + 30, SlotY(k) + 30);
    }
    // The drag folders in the runtime folder.
    std::vector<fs::path> Folders() {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(runtime.path()))
            if (e.path().filename().string().rfind("morvane-drag-", 0) == 0) found.push_back(e.path());
        return found;
    }

    morvane_test::ScratchFolder runtime{"drag-runtime"};
    morvane_test::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    ws::DropEffect answer = ws::DropEffect::Copy;
    std::vector<Bytes> seen;
};

TEST_F(Dragging, ADragStartsOnlyPastTheDragDistanceWithTheButtonHeld) {
    set.SetDragDistance(10);
    Press(SlotX(3), SlotY(3));
    Move(SlotX(3) + 4, SlotY(3) + 5);  // 9: not yet
    Move(SlotX(3) + 9, SlotY(3));
    EXPECT_TRUE(set.Drags().empty());
    Move(SlotX(3) + 6, SlotY(3) - 4);  // 10
    ASSERT_EQ(set.Drags().size(), 1u);
    Move(SlotX(3) + 40, SlotY(3) + 40);
    EXPECT_EQ(set.Drags().size(), 1u) << "one drag a press";

    // A move without the button held (it was released) ends the wait; so does a release.
    Press(SlotX(2), SlotY(2));
    Move(SlotX(2) + 20, SlotY(2), 0);
    Move(SlotX(2) + 40, SlotY(2));
    Press(SlotX(2), SlotY(2));
    win::SendMessageA(Form1->Handle(), win::WM_LBUTTONUP, 0, win::MakeLParam(SlotX(2), SlotY(2)));
    Move(SlotX(2) + 40, SlotY(2));
    // A right press does not drag.
    win::SendMessageA(Form1->Handle(), win::WM_RBUTTONDOWN, win::MK_RBUTTON, win::MakeLParam(SlotX(2), SlotY(2)));
    Move(SlotX(2) + 40, SlotY(2), win::MK_LBUTTON | win::MK_RBUTTON);
    EXPECT_EQ(set.Drags().size(), 1u);
}

TEST_F(Dragging, ThePressPicksFirstAsEveryPressDoes) {
    Choose(Form1->E1);
    DragSlot(4);
    EXPECT_EQ(SelectedIndex, 4);
    EXPECT_TRUE(Form1->Label3->Visible());
    EXPECT_EQ(Form1->Label3->Left(), 16 + 48 * 4);
    // In batch mode the press picks nothing, and the icon is dragged all the same.
    Choose(Form1->A2);
    DragSlot(5);
    EXPECT_EQ(SelectedIndex, NoSelection);
    EXPECT_FALSE(Form1->Label3->Visible());
    EXPECT_EQ(set.Drags().size(), 2u);
}

TEST_F(Dragging, TheDragOffersTheImageTheIconFileAndAFileOfTheSaveKind) {
    struct Case {
        TMenuItem* TForm1::*kind;
        const char* name;
        iconfile::SaveKind stored;
    };
    const Case cases[] = {
        {&TForm1::K2, "icons7-3.ico", iconfile::SaveKind::Original},
        {&TForm1::K3, "icons7-3.png", iconfile::SaveKind::Png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(Form1->*c.kind);
        seen.clear();
        DragSlot(3);
        const ws::DragRequest& drag = set.Drags().back();
        EXPECT_EQ(drag.source, Form1->Peer());
        ASSERT_EQ(drag.formats.size(), 2u);
        EXPECT_EQ(drag.formats[0].mimeType, "image/png");
        EXPECT_EQ(drag.formats[0].bytes, iconfile::StoredIconFileBytes(kFixture, 3, iconfile::SaveKind::Png));
        EXPECT_EQ(drag.formats[1].mimeType, "image/vnd.microsoft.icon");
        EXPECT_EQ(drag.formats[1].bytes, iconfile::StoredIconFileBytes(kFixture, 3, iconfile::SaveKind::Original));
        ASSERT_EQ(drag.files.size(), 1u);
        EXPECT_EQ(fs::path(drag.files[0]).filename(), c.name);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], iconfile::StoredIconFileBytes(kFixture, 3, c.stored));
        // In a folder of its own in the runtime folder, that only the user may enter.
        const fs::path folder = fs::path(drag.files[0]).parent_path();
        EXPECT_EQ(folder.parent_path(), fs::path(runtime.path()));
        struct stat st;
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}

// The 16-colour file of a drag is what the window's save of that icon writes.
TEST_F(Dragging, TheSixteenColourFileIsTheSavesOwnBytes) {
    morvane_test::ScratchFolder saved{"drag-save"};
    Choose(Form1->E1);
    Press(SlotX(6), SlotY(6));
    set.QueueFileDialogAnswer(ws::FileDialogResult{true, {saved / "six.ico"}, 1, false});
    win::SendMessageA(Form1->Button2->Handle(), win::CN_CLICKED, 0, 0);
    ASSERT_TRUE(set.MessageBoxes().empty()) << set.MessageBoxes()[0].text;
    const Bytes save = ReadBytes(saved / "six.ico");
    ASSERT_EQ(save.size(), 766u);
    DragSlot(6);
    ASSERT_EQ(set.Drags().size(), 1u);
    EXPECT_EQ(fs::path(set.Drags()[0].files[0]).filename(), "icons7-6.ico");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], save);
}

TEST_F(Dragging, ACancelledDragLeavesNothingATakenOneItsFileUntilTheNextDragOrTheEnd) {
    answer = ws::DropEffect::None;  // Esc, or no target took it
    DragSlot(1);
    const fs::path cancelled = set.Drags().back().files[0];
    EXPECT_FALSE(fs::exists(cancelled));
    answer = ws::DropEffect::Copy;
    DragSlot(2);
    const fs::path taken = set.Drags().back().files[0];
    EXPECT_TRUE(fs::exists(taken)) << "a file manager may copy it after the drop";
    DragSlot(4);
    EXPECT_FALSE(fs::exists(taken)) << "the next drag removes the last one's file";
    const fs::path last = set.Drags().back().files[0];
    ASSERT_EQ(Folders().size(), 1u);
    EXPECT_EQ(fs::directory_iterator(Folders()[0]) == fs::directory_iterator(), false);
    // The end of the program takes the folder with it.
    vcl::Application->DestroyComponents();
    Form1 = nullptr;
    Form2 = nullptr;
    EXPECT_FALSE(fs::exists(last));
    EXPECT_TRUE(Folders().empty());
}

TEST_F(Dragging, NothingIsDraggedFromAnEmptyCellOrBetweenTheIcons) {
    DragSlot(8);                                   // no icon in slot 8 of seven
    Press(SlotX(0) + 20, SlotY(0));                // between slots 0 and 1
    Move(SlotX(0) + 60, SlotY(0));
    Press(10, 10);                                 // the window's background
    Move(60, 60);
    EXPECT_TRUE(set.Drags().empty());
    EXPECT_TRUE(Folders().empty()) << "no folder is made for nothing";
}

// A runtime folder that is not the user's private one is not used: the folder goes to TMPDIR.
TEST_F(Dragging, WithoutAPrivateRuntimeFolderTheFolderGoesToTmpdir) {
    morvane_test::ScratchFolder tmp{"drag-tmp"};
    morvane_test::ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    for (const char* runtimeDir : {static_cast<const char*>(nullptr), "relative/run", "/nonexistent-run"}) {
        morvane_test::ScopedEnv unset("XDG_RUNTIME_DIR", runtimeDir);
        EXPECT_EQ(TDragFolder::Parent(), tmp.path());
    }
    chmod(runtime.path().c_str(), 0755);
    EXPECT_EQ(TDragFolder::Parent(), tmp.path()) << "others may enter it";
    const std::string link = tmp / "link";
    chmod(runtime.path().c_str(), 0700);
    fs::create_directory_symlink(runtime.path(), link);
    {
        morvane_test::ScopedEnv linked("XDG_RUNTIME_DIR", link.c_str());
        EXPECT_EQ(TDragFolder::Parent(), tmp.path()) << "a link is not followed";
    }
    chmod(runtime.path().c_str(), 0755);
    DragSlot(2);
    ASSERT_EQ(set.Drags().size(), 1u);
    EXPECT_EQ(fs::path(set.Drags()[0].files[0]).parent_path().parent_path(), fs::path(tmp.path()));
    EXPECT_TRUE(Folders().empty());
    vcl::Application->DestroyComponents();
    Form1 = nullptr;
    Form2 = nullptr;
}

// A killed program leaves its folder; the next one that drags removes it, but not the folder
// of a program that still runs (which holds its lock).
TEST_F(Dragging, FoldersOfEndedProgramsGoThoseOfRunningOnesStay) {
    const std::string ended = runtime / "morvane-drag-ended";
    const std::string running = runtime / "morvane-drag-runnin";
    for (const std::string& folder : {ended, running}) {
        fs::create_directory(folder);
        chmod(folder.c_str(), 0700);
        std::ofstream(folder + "/shell32-7.ico") << "left";
    }
    const int lock = open(running.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    DragSlot(0);
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(running + "/shell32-7.ico"));
    close(lock);
    // Not ours to remove: a folder of that name that others may enter, or a link.
    const std::string open = runtime / "morvane-drag-opened";
    fs::create_directory(open);
    chmod(open.c_str(), 0755);
    DragSlot(1);
    EXPECT_TRUE(fs::exists(open));
}

// A runtime folder too full for the file: the save's error is shown and nothing is dragged.
TEST_F(Dragging, AFileThatCannotBeWrittenIsReportedAndNothingIsDragged) {
    struct sigaction ignore {}, was {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &was);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 100;  // fewer bytes than any icon file
    setrlimit(RLIMIT_FSIZE, &small);
    Choose(Form1->K2);
    DragSlot(3);
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &was, nullptr);
    EXPECT_TRUE(set.Drags().empty());
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].icon, ws::MessageBoxIcon::Stop);
    ASSERT_EQ(Folders().size(), 1u);
    EXPECT_TRUE(fs::directory_iterator(Folders()[0]) == fs::directory_iterator()) << "no file is left";
}

}  // namespace
