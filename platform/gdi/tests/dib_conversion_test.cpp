// GetDIBits on icons of many colours, each pixel against the nearest colour worked out here
// (squared distance, the lower index on a tie), at 4 and 1 bits, on odd widths whose last byte
// and padding hold a part of a pixel group.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gdi/gdi.h"

using namespace win;

namespace {

int Nearest(uint32_t argb, const std::vector<uint32_t>& rgbTable) {
    int best = 0, bestDistance = 1 << 30;
    for (size_t i = 0; i < rgbTable.size(); ++i) {
        int d = 0;
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((argb >> shift) & 0xFF), b = static_cast<int>((rgbTable[i] >> shift) & 0xFF);
            d += (a - b) * (a - b);
        }
        if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
    }
    return best;
}

// The 0xRRGGBB values of the 16 standard colours (kStandard16Colours holds COLORREFs).
std::vector<uint32_t> StandardRgb() {
    std::vector<uint32_t> table;
    for (COLORREF c : kStandard16Colours) table.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    return table;
}

TEST(DibConversion, EveryPixelTakesItsNearestColourAtFourAndOneBits) {
    std::mt19937 random(37);
    const std::vector<uint32_t> sixteen = StandardRgb(), two = {0x000000, 0xFFFFFF};
    // Random colours (far more than any table of answers holds), a few colours in runs, and
    // colours one step from a tie.
    for (const int width : {32, 31, 7, 1}) {
        for (const int palette : {0, 3}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << ", palette " << palette);
            IconImage image;
            image.width = width;
            image.height = 32;
            const std::vector<uint32_t> few = {0xFF808080, 0xFF7F7F7F, 0xFF40C040};
            for (int i = 0; i < width * 32; ++i) {
                image.pixels.push_back(palette ? few[(i / 5) % few.size()] : 0xFF000000u | (random() & 0xFFFFFFu));
                image.mask.push_back(0);
            }
            const HICON icon = CreateIconFromImage(image);
            ASSERT_NE(icon, 0u);
            ICONINFO info;
            ASSERT_EQ(GetIconInfo(icon, &info), TRUE_);
            const HDC dc = CreateCompatibleDC(0);
            for (const int bits : {4, 1}) {
                BITMAPINFO bi{};
                bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
                bi.bmiHeader.biBitCount = static_cast<uint16_t>(bits);
                const uint32_t rowBytes = DibRowBytes(width, bits);
                std::vector<uint8_t> out(rowBytes * 32, 0xEE);
                ASSERT_EQ(GetDIBits(dc, info.hbmColor, 0, 32, out.data(), &bi, DIB_RGB_COLORS), 32);
                for (int y = 0; y < 32; ++y) {
                    const uint8_t* row = out.data() + static_cast<size_t>(31 - y) * rowBytes;
                    for (int x = 0; x < width; ++x) {
                        const uint32_t pixel = image.pixels[static_cast<size_t>(y) * width + x];
                        const int got = bits == 4 ? (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15)
                                                  : (row[x / 8] >> (7 - x % 8)) & 1;
                        ASSERT_EQ(got, Nearest(pixel, bits == 4 ? sixteen : two)) << "pixel " << x << "," << y;
                    }
                    // The bits after the last pixel, to the row's end, are zero.
                    const int used = width * bits;
                    for (int bit = used; bit < static_cast<int>(rowBytes) * 8; ++bit)
                        ASSERT_EQ((row[bit / 8] >> (7 - bit % 8)) & 1, 0) << "padding bit " << bit << " of row " << y;
                }
            }
            DeleteDC(dc);
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            DestroyIcon(icon);
        }
    }
}

}  // namespace
