// --extract --size PX: with --format png, a PNG of the image nearest PX; with --format ico, that
// same image alone as an icon file of one image. Both are checked against the icon read by the
// container and against what the written files themselves say (the icon file's one entry, the
// PNG's header as libpng reads it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/tests/tool_run.h"
#include "iconfile/stored_icon_file.h"
#include "platform/shell/icon_container.h"
#include "tests/support/png_size.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace cli_test;
namespace icons = win::icons;

uint32_t Le(const Bytes& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

TEST(ToolSizes, IcoOfASizeIsTheOneImageThePngOfThatSizeShows) {
    struct Case {
        const char* fixture;
        uint32_t index;
        int size;
        int width, height, bits;  // of the image nearest `size` by its larger side
        uint32_t type;            // 1 an icon file, 2 a cursor file
    };
    const Case cases[] = {
        // mixed.dll icon 0: 48/32, 16/4, 32/4, 32/32, 32/8 bits and a 256-pixel PNG.
        {"pe32/mixed.dll", 0, 1, 16, 16, 4, 1},
        {"pe32/mixed.dll", 0, 16, 16, 16, 4, 1},
        {"pe32/mixed.dll", 0, 24, 32, 32, 32, 1},  // 16 and 32 equally near: the larger, the most colours
        {"pe32/mixed.dll", 0, 32, 32, 32, 32, 1},
        {"pe32/mixed.dll", 0, 40, 48, 48, 32, 1},
        {"pe32/mixed.dll", 0, 100, 48, 48, 32, 1},
        {"pe32/mixed.dll", 0, 152, 256, 256, 32, 1},  // 48 and 256 equally near
        {"pe32/mixed.dll", 0, 1024, 256, 256, 32, 1},
        {"pe32/mixed.dll", 2, 32, 32, 32, 4, 1},  // 4 bits before 1
        {"ico/multi.ico", 0, 48, 48, 48, 32, 1},
        {"ico/multi.ico", 0, 200, 256, 256, 32, 1},
        {"ico/odd40x24.ico", 0, 24, 40, 24, 32, 1},
        {"ne/named.exe", 0, 16, 32, 32, 4, 1},
        {"pe64/icons7.dll", 3, 256, 32, 32, 4, 1},
        {"ico/arrow.cur", 0, 48, 32, 32, 1, 2},
        // Only images that are there count: count4.ico's 40- and 256-pixel entries point past its end.
        {"damaged/count4.ico", 0, 256, 32, 32, 8, 1},
    };
    morvane_test::ScratchFolder folder{"cli-sizes"};
    for (const Case& c : cases) {
        const std::string path = (kFixtures / c.fixture).string();
        SCOPED_TRACE(std::string(c.fixture) + " icon " + std::to_string(c.index) + " size " + std::to_string(c.size));
        const std::string ico = folder / "ico", png = folder / "png";
        fs::remove_all(ico);
        fs::remove_all(png);
        fs::create_directory(ico);
        fs::create_directory(png);
        const std::string size = std::to_string(c.size), index = std::to_string(c.index);
        const ToolRun one = Tool({"-x", "-f", "ico", "-s", size, "-i", index, "--digits", "1", "-o", ico, path});
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(Tool({"-x", "-f", "png", "--size=" + size, "-i", index, "--digits", "1", "-o", png, path}).status, 0);
        const std::string name = "icon" + index;
        ASSERT_EQ(Listing(ico), std::set<std::string>{name + ".ico"});
        const Bytes written = ReadBytes(fs::path(ico) / (name + ".ico"));
        const Bytes drawn = ReadBytes(fs::path(png) / (name + ".png"));

        // The image the PNG of this size draws, as the icon reads in the container.
        icons::IconContainer container(path.c_str());
        icons::IconCall call(container);
        const icons::StoredIcon icon = call.Images({false, c.index}, true);
        const int chosen = iconfile::PngImageIndex(icon, c.size);
        ASSERT_GE(chosen, 0);
        EXPECT_EQ(written, iconfile::OneImageIconFile(icon, chosen));
        EXPECT_EQ(drawn, iconfile::PngFile(icon, chosen));

        // What the files say of themselves: one entry of the expected size and depth, whose
        // bytes are all that follow it, and a PNG of that size.
        ASSERT_GE(written.size(), 22u);
        EXPECT_EQ(Le(written, 0, 2), 0u);
        EXPECT_EQ(Le(written, 2, 2), c.type);
        EXPECT_EQ(Le(written, 4, 2), 1u);
        EXPECT_EQ(written[6] == 0 ? 256 : written[6], c.width);
        EXPECT_EQ(written[7] == 0 ? 256 : written[7], c.height);
        if (c.type == 1) {
            EXPECT_EQ(Le(written, 12, 2), static_cast<uint32_t>(c.bits));
        }
        EXPECT_EQ(Le(written, 18, 4), 22u);
        EXPECT_EQ(Le(written, 14, 4), written.size() - 22);
        const icons::Bytes stored = icon.images[static_cast<size_t>(chosen)].stored;
        EXPECT_TRUE(std::equal(written.begin() + 22, written.end(), stored.data, stored.data + stored.size));
        EXPECT_EQ(morvane_test::PngSize(fs::path(png) / (name + ".png")), std::make_pair(c.width, c.height));
    }
}

TEST(ToolSizes, IcoOfASizeFailsWhereNoImageIsThere) {
    morvane_test::ScratchFolder folder{"cli-sizes-fail"};
    // entry_only.ico's one entry points at nothing: no icon file of one image can be made.
    const std::string path = (kFixtures / "damaged/entry_only.ico").string();
    const ToolRun run = Tool({"-x", "-f", "ico", "-s", "32", "-o", folder.path(), path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(folder.path() + "/icon000.ico: not a valid icon image"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("1 written"), std::string::npos) << run.err;
    EXPECT_TRUE(Listing(folder.path()).empty());
    // An icon the file does not have, beside one it has: the one is written, the other named.
    const ToolRun some = Tool({"-x", "-f", "ico", "-s", "48", "-i", "0,9", "-o", folder.path(), (kFixtures / "pe32/mixed.dll").string()});
    EXPECT_EQ(some.status, 1);
    EXPECT_NE(some.err.find("icon009.ico: no such icon"), std::string::npos) << some.err;
    EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"icon000.ico"});
}

}  // namespace
