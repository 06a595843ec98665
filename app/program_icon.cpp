// The program's own icon: a small picture of the main window (title bar, the board with a
// grid of coloured icons and the selection marker, the status bar), 32 x 32 in the platform's
// standard 16 colours.
#include "app/startup.h"

#include "platform/gdi/gdi.h"
#include "platform/imaging/scaled_image.h"

namespace app {

namespace {
// One character a pixel: a hexadecimal index into the standard 16 colours, "." transparent.
const char* const kRows[32] = {
    "................................",
    "..0000000000000000000000000000..",
    ".044444444444444444444444444440.",
    ".04fff4444444444444444444889440.",
    ".044444444444444444444444444440.",
    ".066666666666666666666666666660.",
    ".066fffffffffffffffffffffff7660.",
    ".066f77777777777777777777777660.",
    ".066f7fffffffffffffffffffff7660.",
    ".066f7ff99999faaaaafcccccff7660.",
    ".066f7ff99999faaaaafcccccff7660.",
    ".066f7ff99999faaaaafcccccff7660.",
    ".066f7ff99999faaaaafcccccff7660.",
    ".066f7ff99999faaaaafcccccff7660.",
    ".066f7ffffffff99999ffffffff7660.",
    ".066f7ffbbbbbfdddddfeeeeeff7660.",
    ".066f7ffbbbbbfdddddfeeeeeff7660.",
    ".066f7ffbbbbbfdddddfeeeeeff7660.",
    ".066f7ffbbbbbfdddddfeeeeeff7660.",
    ".066f7ffbbbbbfdddddfeeeeeff7660.",
    ".066f7fffffffffffffffffffff7660.",
    ".066f7ff44444f11111f22222ff7660.",
    ".066f7ff44444f11111f22222ff7660.",
    ".066f7ff44444f11111f22222ff7660.",
    ".066f7ff44444f11111f22222ff7660.",
    ".066f7ff44444f11111f22222ff7660.",
    ".066f7fffffffffffffffffffff7660.",
    ".066777777777777777777777777660.",
    ".088888888888888888888888888880.",
    ".088888888888888888888888888880.",
    "..0000000000000000000000000000..",
    "................................",
};
}  // namespace

win::IconImage ProgramIconImage() {
    win::IconImage image;
    image.width = 32;
    image.height = 32;
    image.pixels.resize(32 * 32);
    image.mask.resize(32 * 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            char c = kRows[y][x];
            size_t i = static_cast<size_t>(y * 32 + x);
            if (c == '.') {
                image.pixels[i] = 0;
                image.mask[i] = 1;
                continue;
            }
            int index = c <= '9' ? c - '0' : c - 'a' + 10;
            win::COLORREF bgr = win::kStandard16Colours[index];
            uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
            image.pixels[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
            image.mask[i] = 0;
        }
    }
    return image;
}

win::IconImage ProgramIconImage(int32_t side) {
    win::IconImage image = ProgramIconImage();
    if (side == image.width) return image;
    // The platform scales the bitmaps behind an icon: the colour (black where transparent) and
    // the AND mask, row by row.
    imaging::ScaledImage scaled(image.width, image.height, side, side);
    const auto columns = static_cast<size_t>(image.width);
    std::vector<uint32_t> colour(columns);
    for (int32_t y = 0; y < image.height; ++y) {
        const size_t first = static_cast<size_t>(y) * columns;
        for (size_t x = 0; x < columns; ++x) {
            colour[x] = image.mask[first + x] ? 0u : image.pixels[first + x] & 0x00FFFFFFu;
        }
        scaled.Row(y, colour.data(), image.mask.data() + first);
    }
    return scaled.TakeImage(false);
}

}  // namespace app
