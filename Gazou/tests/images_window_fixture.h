// The images window on the headless widget set, for its tests: the window made and checked
// for what it leaves behind, and the fixture files and icons the tests read.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Gazou/form3.h"
#include "platform/shell/tests/icon_builders.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "tests/support/scratch_folder.h"

namespace images_window_test {

using namespace vcl;
namespace fs = std::filesystem;
using test_icons::Bytes;

inline const fs::path kFixtures = MORVANE_FIXTURES_DIR;
inline const std::string kMixed = (kFixtures / "pe32/mixed.dll").string();

inline Bytes Read(const std::string& path) { return test_icons::ReadFile(path); }

inline void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 16 x 16 4-bit bitmap of one colour of the standard table.
inline Bytes SmallBitmap(int side, uint32_t entry) {
    test_icons::BitmapLayout layout;
    layout.width = side;
    layout.height = side;
    layout.bitsPerPixel = 4;
    layout.palette.assign(test_icons::kStd16Rgb, test_icons::kStd16Rgb + 16);
    layout.value = [entry](int, int) { return entry; };
    return BitmapImage(layout);
}

// The icon as a read of the file of its own gives it, for the expected bytes.
struct FreshRead {
    FreshRead(const std::string& path, uint32_t index) : icons(path.c_str()), call(icons), icon(call.Images({false, index}, true)) {}
    win::icons::IconContainer icons;
    win::icons::IconCall call;
    win::icons::StoredIcon icon;
};

class ImagesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        windows = win::LiveWindowCount();
        icons = win::LiveIconCount();
        Application->Initialize();
        Application->SetTitle("Morvane File");
        Application->CreateForm(Form3);
    }
    void TearDown() override {
        Application->DestroyComponents();
        EXPECT_EQ(Form3, nullptr) << "the window forgets itself as it goes";
        EXPECT_EQ(win::LiveWindowCount(), windows);
        EXPECT_EQ(win::LiveIconCount(), icons) << "every tile's picture is gone with the window";
        EXPECT_EQ(set.LivePeerCount(), 0u);
        EXPECT_EQ(set.BadPeerCalls(), 0);
        ws::SetWidgetSet(nullptr);
    }
    const ws::PeerState* Tiles() { return set.FindPeer("Form3", "Tiles1"); }
    void Choose(int index) { win::SendMessageA(Form3->Tiles1->Handle(), win::CN_TILECHOSEN, static_cast<win::WPARAM>(index), 0); }
    void Press(TButton* button) { win::SendMessageA(button->Handle(), win::CN_CLICKED, 0, 0); }
    void Answer(const std::string& file) {
        ws::FileDialogResult answer;
        answer.accepted = true;
        answer.files = {file};
        set.QueueFileDialogAnswer(answer);
    }
    ws::HeadlessWidgetSet set;
    size_t windows = 0, icons = 0;
    morvane_test::ScratchFolder folder{"images-window"};
};

}  // namespace images_window_test
