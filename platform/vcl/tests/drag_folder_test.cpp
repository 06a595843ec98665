// The names of dragged files: the source file's name, the icon's number and what follows it,
// within the length a file name may have.
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/drag_folder.h"

using namespace vcl;

namespace {

TEST(DraggedFileName, IsTheSourcesNameTheIndexAndTheExtensionWithinTheLimit) {
    EXPECT_EQ(DraggedFileName("/x/shell32.dll", 7, ".ico"), "shell32-7.ico");
    EXPECT_EQ(DraggedFileName("/x/a.b.exe", 0, ".png"), "a.b-0.png");
    EXPECT_EQ(DraggedFileName("/x/.ico", 2, ".ico"), ".ico-2.ico");
    EXPECT_EQ(DraggedFileName("/x/noext", 12, ".ico"), "noext-12.ico");
    EXPECT_EQ(DraggedFileName("/x/", 1, ".ico"), "icon-1.ico");
    // 100 three-byte characters: cut to fit 255 bytes, at a character's start.
    std::string longName;
    for (int i = 0; i < 100; ++i) longName += "あ";
    const std::string name = DraggedFileName("/x/" + longName + ".dll", 123, ".ico");
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 8), "-123.ico");
    EXPECT_EQ((name.size() - 8) % 3, 0u);
    EXPECT_EQ(name.substr(0, 3), "あ");
}

TEST(DraggedFileName, CarriesAnImagesSizeBeforeItsExtension) {
    EXPECT_EQ(DraggedFileName("/x/icons99.dll", 7, "-48x48.png"), "icons99-7-48x48.png");
    std::string longName(300, 'a');
    const std::string name = DraggedFileName("/x/" + longName + ".dll", 3, "-256x256.ico");
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 14), "-3-256x256.ico");
}

}  // namespace
