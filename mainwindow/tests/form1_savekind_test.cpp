// Our own addition: the kind of file that a save writes (the 16-colour icon of the Parts, the
// original icon, a PNG) and the name it writes it under. In individual mode a name of the
// original icon or the PNG always carries the kind's extension, and a save after a change of kind
// never writes into the last save's name with the other kind's extension. The 16-colour file
// keeps the Parts' rule (form1_save_test.cpp pins it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "iconfile/stored_icon_file.h"
#include "mainwindow/tests/main_window_fixture.h"
#include "tests/support/scratch_folder.h"

using namespace vcl;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string kFixture = std::string(MORVANE_FIXTURES_DIR) + "/pe32/icons7.dll";

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

class SaveKind : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        Create();
        set.QueueFileDialogAnswer(ws::FileDialogResult{true, {kFixture}, 1, false});
        Choose(Form1->Open2);
        Choose(Form1->E1);
        // The board's third icon.
        win::SendMessageA(Form1->Handle(), win::WM_LBUTTONDOWN, 0, win::MakeLParam(147, 163));
        ASSERT_EQ(SelectedIndex, 2);
    }
    // The save button, the Save dialog answered with `typed`; the request the dialog was given.
    ws::FileDialogRequest Save(const std::string& typed) {
        set.QueueFileDialogAnswer(ws::FileDialogResult{true, {typed}, 1, false});
        win::SendMessageA(Form1->Button2->Handle(), win::CN_CLICKED, 0, 0);
        EXPECT_TRUE(set.MessageBoxes().empty()) << set.MessageBoxes().front().text;
        return set.FileDialogRequests().back();
    }
    Bytes Stored(iconfile::SaveKind kind) { return iconfile::StoredIconFileBytes(kFixture, 2, kind); }

    morvane_test::ScratchFolder folder{"savekind"};
    const std::string dir = folder.path();
};

// A typed name gets the kind's extension, in place of another kind's; an extension of its own
// stays, with the kind's after it. The 16-colour file adds ".ico" only to a name without one.
TEST_F(SaveKind, ANameTypedInTheDialogCarriesTheKindsExtension) {
    struct Case {
        TMenuItem* TForm1::*kind;
        iconfile::SaveKind writes;
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {&TForm1::K3, iconfile::SaveKind::Png, "a", "a.png"},
        {&TForm1::K3, iconfile::SaveKind::Png, "b.ico", "b.png"},
        {&TForm1::K3, iconfile::SaveKind::Png, "c.ICO", "c.png"},
        {&TForm1::K3, iconfile::SaveKind::Png, "d.png", "d.png"},
        {&TForm1::K3, iconfile::SaveKind::Png, "e.PNG", "e.PNG"},
        {&TForm1::K3, iconfile::SaveKind::Png, "f.txt", "f.txt.png"},
        {&TForm1::K3, iconfile::SaveKind::Png, "my.icons", "my.icons.png"},
        {&TForm1::K2, iconfile::SaveKind::Original, "g.png", "g.ico"},
        {&TForm1::K2, iconfile::SaveKind::Original, "h", "h.ico"},
        {&TForm1::K2, iconfile::SaveKind::Original, "i.ico", "i.ico"},
        {&TForm1::K2, iconfile::SaveKind::Original, "j.bmp", "j.bmp.ico"},
    };
    std::set<std::string> written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Choose(Form1->*c.kind);
        const ws::FileDialogRequest request = Save(dir + "/" + c.typed);
        EXPECT_EQ(request.defaultExt, std::string(iconfile::ExtensionOf(c.writes) + 1));
        written.insert(c.written);
        EXPECT_EQ(Listing(dir), written) << "the file is written under its name, and nothing else";
        EXPECT_EQ(ReadBytes(dir + "/" + c.written), Stored(c.writes));
    }
    // The Parts' 16-colour file: its request is as it was, and another extension stays.
    Choose(Form1->K1);
    const ws::FileDialogRequest request = Save(dir + "/k.png");
    EXPECT_EQ(request.defaultExt, "ico");
    EXPECT_TRUE(request.replacedExts.empty());
    EXPECT_EQ(ReadBytes(dir + "/k.png").size(), 766u);
}

// The fault this mends: a 16-colour test16.ico saved, then the PNG chosen and the dialog's name
// taken as it stood. The PNG went into test16.ico, replacing the icon. Now the dialog opens with
// test16.png and a name left at test16.ico becomes test16.png; back to the icon kinds, the name
// is an ".ico" again.
TEST_F(SaveKind, AChangeOfKindAfterASaveKeepsNoOtherKindsExtension) {
    const std::string icon = dir + "/test16.ico", png = dir + "/test16.png";
    Save(icon);
    const Bytes sixteen = ReadBytes(icon);
    ASSERT_EQ(sixteen.size(), 766u);

    Choose(Form1->K3);
    EXPECT_EQ(Form1->SaveDialog1->FileName(), png);
    ws::FileDialogRequest request = Save(icon);
    EXPECT_EQ(request.fileName, png) << "the dialog opens with the kind's extension";
    EXPECT_EQ(ReadBytes(png), Stored(iconfile::SaveKind::Png));
    EXPECT_EQ(ReadBytes(icon), sixteen) << "the icon is not replaced";

    Choose(Form1->K2);
    request = Save(png);
    EXPECT_EQ(request.fileName, icon);
    EXPECT_EQ(ReadBytes(icon), Stored(iconfile::SaveKind::Original));
    EXPECT_EQ(ReadBytes(png), Stored(iconfile::SaveKind::Png)) << "the PNG is not replaced";

    Choose(Form1->K3);
    Choose(Form1->K1);
    request = Save(dir + "/test16");
    EXPECT_EQ(request.fileName, icon) << "the 16-colour kind's name is an .ico again";
    EXPECT_EQ(ReadBytes(icon), sixteen);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"test16.ico", "test16.png"}));
}

}  // namespace
