// The program's icon at the sizes of the desktop's icon theme.
#include <gtest/gtest.h>

#include <set>

#include "app/startup.h"

namespace {

// The drawn pixel at (x, y): its colour, or 0 where transparent.
uint32_t At(const win::IconImage& image, int32_t x, int32_t y) {
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
    return image.mask[i] ? 0u : image.pixels[i] & 0x00FFFFFFu;
}

TEST(ProgramIcon, LargerSizesRepeatEachPixelAsAWholeSquare) {
    const win::IconImage source = app::ProgramIconImage();
    for (int32_t factor : {1, 2, 4, 8}) {
        const int32_t side = 32 * factor;
        const win::IconImage image = app::ProgramIconImage(side);
        ASSERT_EQ(image.width, side);
        ASSERT_EQ(image.height, side);
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(side * side));
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                ASSERT_EQ(At(image, x, y), At(source, x / factor, y / factor)) << side << " px at " << x << "," << y;
    }
}

// At 48 pixels each source pixel becomes a block 1 or 2 pixels wide and high: every target
// pixel is one source pixel (no colour mixed) and the blocks keep their order.
TEST(ProgramIcon, At48EachPixelBecomesOneOrTwoPixelsInTurn) {
    const win::IconImage source = app::ProgramIconImage();
    const win::IconImage image = app::ProgramIconImage(48);
    ASSERT_EQ(image.width, 48);
    // Which source column (and row: the same rule) each target column shows.
    std::vector<int32_t> from(48);
    for (int32_t d = 0; d < 48; ++d) from[static_cast<size_t>(d)] = (2 * d + 1) * 32 / 96;
    std::vector<int32_t> widths(32, 0);
    for (int32_t f : from) ++widths[static_cast<size_t>(f)];
    for (int32_t s = 0; s < 32; ++s) EXPECT_EQ(widths[static_cast<size_t>(s)], s % 2 == 0 ? 1 : 2) << "source pixel " << s;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x)
            ASSERT_EQ(At(image, x, y), At(source, from[static_cast<size_t>(x)], from[static_cast<size_t>(y)])) << x << "," << y;
}

// Shrunk, a pixel shows where any of its source pixels shows, in the AND of their colours: at
// 16 the 2 x 2 squares, at 24 squares of 1 or 2 pixels a side.
TEST(ProgramIcon, SmallerSizesCombineTheirSourcePixelsWithAnd) {
    const win::IconImage source = app::ProgramIconImage();
    for (int32_t side : {16, 24}) {
        const win::IconImage image = app::ProgramIconImage(side);
        ASSERT_EQ(image.width, side);
        // The source span of target position d: sources whose centre falls in it.
        auto sources = [side](int32_t d) {
            std::vector<int32_t> s;
            for (int32_t i = 0; i < 32; ++i)
                if (((2 * i + 1) * side - 1) / 64 == d) s.push_back(i);
            return s;
        };
        for (int32_t y = 0; y < side; ++y) {
            for (int32_t x = 0; x < side; ++x) {
                bool shown = false;
                uint32_t colour = 0xFFFFFFu;
                for (int32_t sy : sources(y)) {
                    for (int32_t sx : sources(x)) {
                        const size_t i = static_cast<size_t>(sy * 32 + sx);
                        shown = shown || source.mask[i] == 0;
                        colour &= source.mask[i] ? 0u : source.pixels[i] & 0x00FFFFFFu;
                    }
                }
                ASSERT_EQ(At(image, x, y), shown ? colour : 0u) << side << " px at " << x << "," << y;
                ASSERT_EQ(image.mask[static_cast<size_t>(y * side + x)], shown ? 0 : 1) << side << " px at " << x << "," << y;
            }
        }
    }
    // The 16 px icon keeps the design's picture: the window frame's black corner pixel at (1, 0)
    // and the transparent corner at (0, 0).
    const win::IconImage small = app::ProgramIconImage(16);
    EXPECT_EQ(small.mask[0], 1);
    EXPECT_EQ(small.mask[1], 0);
}

}  // namespace
