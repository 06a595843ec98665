// The images window's copy and drag on the headless widget set: the chosen image goes to the
// clipboard and out of a drag as a PNG and as an icon file of its own, and a drag's file, named
// after the source, the icon's number and the image's size, lies in the private drag folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Gazou/tests/images_window_fixture.h"
#include "iconfile/stored_icon_file.h"
#include "tests/support/scoped_env.h"

using namespace vcl;
using namespace images_window_test;

namespace {

const std::string kPng = "image/png";
const std::string kIco = "image/vnd.microsoft.icon";

class ImagesCopy : public ImagesWindow {
protected:
    void SetUp() override {
        ImagesWindow::SetUp();
        ::chmod(runtime.path().c_str(), 0700);
        set.OnDrag = [this](const ws::DragRequest& drag) {
            // What a file manager finds while the drag is on.
            for (const std::string& file : drag.files) seen.push_back(Read(file));
            return answer;
        };
    }
    // What the tiles' window sends for Ctrl+C on tile `index`, or a screen reader's Copy on it.
    void CopyTile(int index) { win::SendMessageA(Form3->Tiles1->Handle(), win::WM_COPY, static_cast<win::WPARAM>(index), 0); }
    // A press on the tiles held while the pointer moves 30 pixels, as the window system sends it
    // after the press has chosen its tile.
    void DragTiles() {
        win::SendMessageA(Form3->Tiles1->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(40, 40));
        win::SendMessageA(Form3->Tiles1->Handle(), win::WM_MOUSEMOVE, win::MK_LBUTTON, win::MakeLParam(70, 40));
    }
    // A copy of a PNG and an icon file of its own, image `k` of the icon as a read of its own gives it.
    static std::vector<ws::DataFormat> Both(const win::icons::StoredIcon& icon, int k) {
        return {{kPng, iconfile::PngFile(icon, k)}, {kIco, iconfile::OneImageIconFile(icon, k)}};
    }
    // An icon file of a good 16-pixel bitmap and one whose header gives a width no image has.
    std::string BrokenIcon() {
        Bytes broken = SmallBitmap(16, 9);
        test_icons::PutU32(broken, 4, 0x7FFFFFFF);
        const std::string path = folder / "broken.ico";
        Write(path, test_icons::IconFile({{16, 16, SmallBitmap(16, 12)}, {16, 16, broken}}));
        return path;
    }

    morvane_test::ScratchFolder runtime{"images-drag-runtime"};
    morvane_test::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    ws::DropEffect answer = ws::DropEffect::Copy;
    std::vector<Bytes> seen;
};

TEST_F(ImagesCopy, TheChosenImageGoesToTheClipboardAsPngAndAsAnIconOfItsOwn) {
    if (!fs::exists(kMixed)) GTEST_SKIP() << "the fixture pe32/mixed.dll is missing";
    const FreshRead read(kMixed, 0);
    Form3->ShowIcon(kMixed, 0, 3, clWhite);
    EXPECT_TRUE(Form3->Button4->Enabled());
    EXPECT_EQ(Form3->Button4->AccessibleName(), "コピー");
    struct Case {
        const char* name;
        int image;
        bool button;  // the button, else Ctrl+C on the tiles
    };
    const Case cases[] = {
        {"the 48-pixel 32-bit bitmap, by the button", 0, true},
        {"the 16-pixel 4-bit bitmap, by Ctrl+C", 1, false},
        {"the stored 256-pixel PNG, by the button", 5, true},
    };
    int sets = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(c.image);
        c.button ? Press(Form3->Button4) : CopyTile(c.image);
        ASSERT_EQ(set.ClipboardSets(), ++sets);
        const std::vector<ws::DataFormat> expected = Both(read.icon, c.image);
        ASSERT_FALSE(expected[0].bytes.empty());
        EXPECT_EQ(set.Clipboard(), expected);
        EXPECT_EQ(Bytes(expected[0].bytes.begin(), expected[0].bytes.begin() + 4), (Bytes{0x89, 'P', 'N', 'G'}));
        EXPECT_EQ(test_icons::GetU16(expected[1].bytes, 4), 1) << "an icon file of one image";
    }
    // A screen reader's Copy on another tile copies that one and leaves the choice.
    Choose(2);
    CopyTile(3);
    EXPECT_EQ(set.Clipboard(), Both(read.icon, 3));
    EXPECT_EQ(Form3->ChosenImage(), 2);
    EXPECT_TRUE(set.MessageBoxes().empty());
}

TEST_F(ImagesCopy, AnImageThatDoesNotDecodeIsCopiedAsItsIconFileAloneAndSaysSo) {
    const std::string path = BrokenIcon();
    Form3->ShowIcon(path, 0, 1, clWhite);
    Choose(1);
    Press(Form3->Button4);
    ASSERT_EQ(set.Clipboard().size(), 1u);
    EXPECT_EQ(set.Clipboard()[0].mimeType, kIco);
    EXPECT_EQ(set.Clipboard()[0].bytes, iconfile::OneImageIconFile(Form3->ShownIcon(), 1));
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "この画像は表示できないため、アイコンファイルとしてだけコピーしました");
    // The good one beside it goes as both.
    Choose(0);
    CopyTile(0);
    ASSERT_EQ(set.Clipboard().size(), 2u);
    EXPECT_EQ(set.Clipboard()[0].mimeType, kPng);
    EXPECT_EQ(set.MessageBoxes().size(), 1u);
}

TEST_F(ImagesCopy, WithNothingChosenNothingIsCopiedOrDragged) {
    Form3->ShowIcon(folder / "gone.ico", 0, 1, clWhite);
    EXPECT_FALSE(Form3->Button4->Enabled());
    Press(Form3->Button4);  // a disabled button's click does nothing
    CopyTile(0);            // no such tile
    DragTiles();
    EXPECT_EQ(set.ClipboardSets(), 0);
    EXPECT_TRUE(set.Drags().empty());
    EXPECT_TRUE(set.MessageBoxes().empty());
    Form3->Button4Click(nullptr);  // even called directly
    EXPECT_EQ(set.ClipboardSets(), 0);
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "コピーする画像がありません");
    EXPECT_TRUE(fs::is_empty(runtime.path())) << "no drag folder is made for nothing";

    // A tile index past the tiles (they changed meanwhile) copies nothing.
    const std::string path = BrokenIcon();
    Form3->ShowIcon(path, 0, 1, clWhite);
    CopyTile(2);
    EXPECT_EQ(set.ClipboardSets(), 0);
}

TEST_F(ImagesCopy, ADragOffersTheFormatsAndAFileNamedAfterTheIconAndTheImagesSize) {
    if (!fs::exists(kMixed)) GTEST_SKIP() << "the fixture pe32/mixed.dll is missing";
    const FreshRead read(kMixed, 1);
    Form3->ShowIcon(kMixed, 1, 3, clWhite);
    const win::icons::StoredIcon& icon = Form3->ShownIcon();
    ASSERT_FALSE(icon.images.empty());
    set.SetDragDistance(10);
    // A press alone, or a move short of the drag distance, drags nothing.
    win::SendMessageA(Form3->Tiles1->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(40, 40));
    win::SendMessageA(Form3->Tiles1->Handle(), win::WM_MOUSEMOVE, win::MK_LBUTTON, win::MakeLParam(45, 44));
    EXPECT_TRUE(set.Drags().empty());
    const int last = static_cast<int>(icon.images.size()) - 1;
    for (int k : {0, last}) {
        SCOPED_TRACE(k);
        Choose(k);
        seen.clear();
        DragTiles();
        ASSERT_FALSE(set.Drags().empty());
        const ws::DragRequest& drag = set.Drags().back();
        EXPECT_EQ(drag.source, Form3->Tiles1->Peer());
        EXPECT_EQ(drag.formats, Both(read.icon, k));
        ASSERT_EQ(drag.files.size(), 1u);
        const int side = read.icon.images[static_cast<size_t>(k)].width;
        const std::string name = "mixed-1-" + std::to_string(side) + "x" + std::to_string(side) + ".png";
        EXPECT_EQ(fs::path(drag.files[0]).filename(), name);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], iconfile::PngFile(read.icon, k));
        const fs::path dragFolder = fs::path(drag.files[0]).parent_path();
        EXPECT_EQ(dragFolder.parent_path(), fs::path(runtime.path()));
        struct stat st;
        ASSERT_EQ(::lstat(dragFolder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    EXPECT_EQ(set.Drags().size(), 2u);
    EXPECT_TRUE(set.MessageBoxes().empty());
}

TEST_F(ImagesCopy, AnImageThatDoesNotDecodeIsDraggedAsItsIconFile) {
    const std::string path = BrokenIcon();
    Form3->ShowIcon(path, 0, 1, clWhite);
    Choose(1);
    DragTiles();
    ASSERT_EQ(set.Drags().size(), 1u);
    const ws::DragRequest& drag = set.Drags()[0];
    const Bytes icon = iconfile::OneImageIconFile(Form3->ShownIcon(), 1);
    EXPECT_EQ(drag.formats, (std::vector<ws::DataFormat>{{kIco, icon}}));
    ASSERT_EQ(drag.files.size(), 1u);
    EXPECT_EQ(fs::path(drag.files[0]).filename(), "broken-0-16x16.ico") << "the size its directory entry gives";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], icon);
    EXPECT_TRUE(set.MessageBoxes().empty()) << "a drag is not interrupted by a message";
}

TEST_F(ImagesCopy, ACancelledDragLeavesNothingATakenOneItsFileUntilTheNextDragOrTheEnd) {
    const std::string path = BrokenIcon();
    Form3->ShowIcon(path, 0, 1, clWhite);
    answer = ws::DropEffect::None;
    DragTiles();
    ASSERT_EQ(set.Drags().size(), 1u);
    EXPECT_FALSE(fs::exists(set.Drags().back().files[0]));
    answer = ws::DropEffect::Copy;
    DragTiles();
    const fs::path taken = set.Drags().back().files[0];
    EXPECT_TRUE(fs::exists(taken)) << "a file manager may copy it after the drop";
    Choose(1);
    DragTiles();
    EXPECT_FALSE(fs::exists(taken)) << "the next drag removes the last one's file";
    const fs::path last = set.Drags().back().files[0];
    EXPECT_TRUE(fs::exists(last));
    // The window takes the folder with it.
    Application->DestroyComponents();
    EXPECT_FALSE(fs::exists(last));
    EXPECT_TRUE(fs::is_empty(runtime.path()));
}

}  // namespace
