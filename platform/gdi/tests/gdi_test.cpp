#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

using namespace win;

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

IconImage SolidImage(int32_t width, int32_t height, uint32_t argb) {
    IconImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, argb);
    image.mask.assign(static_cast<size_t>(width) * height, 0);
    return image;
}

uint32_t FromColourRef(COLORREF c) {
    return kOpaque | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

BITMAPINFO HeaderFor(uint16_t bitCount) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biBitCount = bitCount;
    return info;
}

// Live handles must be back where they were at the start of every test.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        icons_ = LiveIconCount();
        bitmaps_ = LiveBitmapCount();
        dc_ = CreateCompatibleDC(0);
        ASSERT_NE(dc_, 0u);
    }
    void TearDown() override {
        EXPECT_EQ(DeleteDC(dc_), TRUE_);
        EXPECT_EQ(LiveIconCount(), icons_);
        EXPECT_EQ(LiveBitmapCount(), bitmaps_);
    }
    // The 4-bit indexes of every pixel of an icon's colour bitmap, top row first.
    std::vector<int> FourBitIndexes(HICON icon, BITMAPINFO* infoOut = nullptr) {
        ICONINFO info;
        EXPECT_EQ(GetIconInfo(icon, &info), TRUE_);
        BITMAP bm;
        EXPECT_EQ(GetObjectA(info.hbmColor, sizeof bm, &bm), static_cast<int>(sizeof bm));
        BITMAPINFO bi = HeaderFor(4);
        const int rowBytes = ((bm.bmWidth * 4 + 31) / 32) * 4;
        std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * bm.bmHeight, 0xEE);
        EXPECT_EQ(GetDIBits(dc_, info.hbmColor, 0, bm.bmHeight, bits.data(), &bi, DIB_RGB_COLORS), bm.bmHeight);
        std::vector<int> out;
        for (int y = 0; y < bm.bmHeight; ++y) {
            const uint8_t* row = bits.data() + static_cast<size_t>(bm.bmHeight - 1 - y) * rowBytes;
            for (int x = 0; x < bm.bmWidth; ++x) out.push_back(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
        }
        EXPECT_EQ(DeleteObject(info.hbmColor), TRUE_);
        EXPECT_EQ(DeleteObject(info.hbmMask), TRUE_);
        if (infoOut) *infoOut = bi;
        return out;
    }

    HDC dc_ = 0;
    size_t icons_ = 0;
    size_t bitmaps_ = 0;
};

TEST_F(GdiTest, IconHandlesAreCountedAndRefuseInconsistentImages) {
    IconImage good = SolidImage(32, 32, 0xFF123456);
    IconImage wrongPixels = good;
    wrongPixels.pixels.pop_back();
    IconImage wrongMask = good;
    wrongMask.mask.push_back(0);
    IconImage badMaskValue = good;
    badMaskValue.mask[5] = 2;
    IconImage empty;
    IconImage tooWide = SolidImage(kMaxIconSide + 1, 1, kOpaque);
    for (const IconImage* bad : {&wrongPixels, &wrongMask, &badMaskValue, &empty, &tooWide}) {
        EXPECT_EQ(CreateIconFromImage(*bad), 0u);
    }
    EXPECT_EQ(LiveIconCount(), icons_);

    HICON a = CreateIconFromImage(good);
    HICON b = CreateIconFromImage(good);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(LiveIconCount(), icons_ + 2);
    ASSERT_NE(GetIconImage(a), nullptr);
    EXPECT_EQ(GetIconImage(a)->pixels[0], 0xFF123456u);
    EXPECT_EQ(DestroyIcon(a), TRUE_);
    EXPECT_EQ(DestroyIcon(a), FALSE_);
    EXPECT_EQ(GetIconImage(a), nullptr);
    EXPECT_EQ(DestroyIcon(0), FALSE_);
    EXPECT_EQ(DestroyIcon(b), TRUE_);
}

TEST_F(GdiTest, PartlyTransparentPixelsFollowTheHalfAlphaRuleWithoutDarkening) {
    IconImage image = SolidImage(4, 1, 0);
    image.pixels = {0x00FF0000, 0x7F00FF00, 0x800000FF, 0xFFFFFFFF};
    FormMaskFromAlpha(image);
    EXPECT_EQ(image.mask, (std::vector<uint8_t>{1, 1, 0, 0}));

    HICON icon = CreateIconFromImage(image);
    ASSERT_NE(icon, 0u);
    const IconImage* held = GetIconImage(icon);
    // Alpha agrees with the mask; the colour of a half-transparent pixel that shows is its own.
    EXPECT_EQ(held->pixels[2], 0xFF0000FFu);
    EXPECT_EQ(held->pixels[1] >> 24, 0u);
    EXPECT_EQ(held->pixels[3], 0xFFFFFFFFu);
    DestroyIcon(icon);
}

TEST_F(GdiTest, IconInfoHandsOutCopiesWithBlackWhereTransparent) {
    IconImage image = SolidImage(3, 2, 0xFFFF0000);
    image.mask = {0, 1, 0, 1, 0, 0};  // transparent pixels keep a colour in the image itself
    HICON icon = CreateIconFromImage(image);
    ASSERT_NE(icon, 0u);

    ICONINFO info;
    ASSERT_EQ(GetIconInfo(icon, &info), TRUE_);
    EXPECT_EQ(info.fIcon, TRUE_);
    ASSERT_NE(info.hbmColor, 0u);
    ASSERT_NE(info.hbmMask, 0u);
    EXPECT_EQ(LiveBitmapCount(), bitmaps_ + 2);

    BITMAP colour, mask;
    ASSERT_EQ(GetObjectA(info.hbmColor, sizeof colour, &colour), static_cast<int>(sizeof colour));
    ASSERT_EQ(GetObjectA(info.hbmMask, sizeof mask, &mask), static_cast<int>(sizeof mask));
    EXPECT_EQ(GetObjectA(info.hbmMask, sizeof mask - 1, &mask), 0);
    EXPECT_EQ(colour.bmWidth, 3);
    EXPECT_EQ(colour.bmHeight, 2);
    EXPECT_EQ(colour.bmBitsPixel, 32);
    EXPECT_EQ(colour.bmPlanes, 1);
    EXPECT_EQ(mask.bmWidth, 3);
    EXPECT_EQ(mask.bmHeight, 2);
    EXPECT_EQ(mask.bmBitsPixel, 1);

    // 4 bits: red where the pixel shows, entry 0 (black) where the mask says transparent.
    BITMAPINFO bi = HeaderFor(4);
    uint8_t bits[8];
    std::memset(bits, 0xEE, sizeof bits);
    ASSERT_EQ(GetDIBits(dc_, info.hbmColor, 0, 2, bits, &bi, DIB_RGB_COLORS), 2);
    // Bottom row first. Row 1 (bottom) has mask {1,0,0}: indexes 0,9,9. Row 0 (top) has mask {0,1,0}: 9,0,9.
    EXPECT_EQ(bits[0], 0x09);
    EXPECT_EQ(bits[1], 0x90);
    EXPECT_EQ(bits[4], 0x90);
    EXPECT_EQ(bits[5], 0x90);
    EXPECT_EQ(bits[2], 0);  // padding is zero
    EXPECT_EQ(bits[3], 0);

    // The copies are independent of the icon: destroying it leaves them usable.
    DestroyIcon(icon);
    BITMAPINFO mi = HeaderFor(1);
    uint8_t maskBits[8];
    ASSERT_EQ(GetDIBits(dc_, info.hbmMask, 0, 2, maskBits, &mi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(maskBits[0], 0x80);  // bottom row: 1,0,0
    EXPECT_EQ(maskBits[4], 0x40);  // top row: 0,1,0
    EXPECT_EQ(mi.bmiColors[0].rgbRed, 0);
    EXPECT_EQ(mi.bmiColors[1].rgbRed, 255);
    EXPECT_EQ(mi.bmiColors[1].rgbBlue, 255);

    EXPECT_EQ(DeleteObject(info.hbmColor), TRUE_);
    EXPECT_EQ(DeleteObject(info.hbmMask), TRUE_);
    EXPECT_EQ(DeleteObject(info.hbmMask), FALSE_);
    EXPECT_EQ(GetObjectA(info.hbmMask, sizeof mask, &mask), 0);
    EXPECT_EQ(GetIconInfo(icon, &info), FALSE_);
}

TEST_F(GdiTest, IconInfoOfThePlatformsViewKeepsTheColourUnderTheMaskAndMendsAlphaZero) {
    // One row of six pixels, as an image's own colour and AND mask: the colour bitmap holds the
    // image's colour under a mask bit of 1 too; with an alpha channel a pixel of alpha 0 is
    // transparent and black whatever the AND mask says, every other alpha follows the AND mask.
    const struct Case {
        uint32_t colour;
        uint8_t andMask;
        int withoutAlpha;  // entry, mask bit: as the platform gives them
        int withAlpha;     // the same with an alpha channel (the mend)
    } cases[] = {
        {0xFFFF0000, 0, 0x90, 0x90},  // red, shown
        {0xFFFFFF00, 1, 0xB1, 0xB1},  // yellow under mask 1: its own colour
        {0x00C0C0C0, 0, 0x80, 0x01},  // alpha 0, mask 0: silver / mended to transparent black
        {0x00C0C0C0, 1, 0x81, 0x01},  // alpha 0, mask 1: silver / mended to black
        {0x10FFFFFF, 0, 0xF0, 0xF0},  // alpha 16, shown by the AND mask: white
        {0xF0000080, 1, 0x41, 0x41},  // alpha 240, transparent by the AND mask: navy under it
    };
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha channel" : "no alpha channel");
        IconImage image = SolidImage(6, 1, 0);
        for (size_t i = 0; i < std::size(cases); ++i) {
            image.colour.push_back(cases[i].colour);
            image.andMask.push_back(cases[i].andMask);
        }
        image.alphaChannel = alpha;
        FormDrawnView(image);
        HICON icon = CreateIconFromImage(image);
        ASSERT_NE(icon, 0u);
        const std::vector<int> entries = FourBitIndexes(icon);
        ICONINFO info;
        ASSERT_EQ(GetIconInfo(icon, &info), TRUE_);
        BITMAPINFO mi = HeaderFor(1);
        uint8_t maskBits[4] = {};
        ASSERT_EQ(GetDIBits(dc_, info.hbmMask, 0, 1, maskBits, &mi, DIB_RGB_COLORS), 1);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const int want = alpha ? cases[i].withAlpha : cases[i].withoutAlpha;
            EXPECT_EQ(entries[i], want >> 4) << "pixel " << i;
            EXPECT_EQ((maskBits[0] >> (7 - i)) & 1, want & 1) << "pixel " << i;
        }
        // The drawn view: without an alpha channel the AND mask, with one the half-alpha rule.
        const IconImage* drawn = GetIconImage(icon);
        const std::vector<uint8_t> drawnMask = alpha ? std::vector<uint8_t>{0, 0, 1, 1, 1, 0}
                                                     : std::vector<uint8_t>{0, 1, 0, 1, 0, 1};
        EXPECT_EQ(drawn->mask, drawnMask);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST_F(GdiTest, FourBitConversionPicksTheNearestStandardColourTiesToTheLowerEntry) {
    const struct Case {
        uint32_t argb;
        int index;
    } cases[] = {
        {0xFFC80000, 9},   // (200,0,0): nearer red than maroon
        {0xFF646464, 7},   // (100,100,100): grey
        {0xFF400000, 0},   // (64,0,0): as near black as maroon, black is the lower entry
        {0xFFA0A0A0, 7},   // (160,160,160): 32 from grey and from silver; grey is lower
        {0xFFDFDFDF, 8},   // (223,223,223): nearer silver than white
        {0xFF404040, 0},   // (64,64,64): as near black as navy and grey; black is the lowest
        {0xFF00FFFF, 14},  // aqua
        {0xFFF0F0F0, 15},  // near white
        {0xFF008081, 6},   // near teal
    };
    IconImage image = SolidImage(static_cast<int32_t>(std::size(cases)), 1, 0);
    for (size_t i = 0; i < std::size(cases); ++i) image.pixels[i] = cases[i].argb;
    HICON icon = CreateIconFromImage(image);
    ASSERT_NE(icon, 0u);
    std::vector<int> got = FourBitIndexes(icon);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(got[i], cases[i].index) << "case " << i;
    DestroyIcon(icon);
}

TEST_F(GdiTest, StandardColoursComeBackExactlyWithTheirTable) {
    // Every table colour in every position of a 32 x 32 image, with some pixels transparent.
    IconImage image = SolidImage(32, 32, 0);
    for (int i = 0; i < 32 * 32; ++i) {
        image.pixels[i] = FromColourRef(kStandard16Colours[(i * 7 + i / 32) % 16]);
        image.mask[i] = (i % 13 == 0) ? 1 : 0;
    }
    HICON icon = CreateIconFromImage(image);
    ASSERT_NE(icon, 0u);
    BITMAPINFO bi;
    std::vector<int> got = FourBitIndexes(icon, &bi);
    for (int i = 0; i < 32 * 32; ++i) {
        const int want = image.mask[i] ? 0 : (i * 7 + i / 32) % 16;
        ASSERT_EQ(got[i], want) << "pixel " << i;
    }
    EXPECT_EQ(bi.bmiHeader.biWidth, 32);
    EXPECT_EQ(bi.bmiHeader.biHeight, 32);
    EXPECT_EQ(bi.bmiHeader.biSizeImage, 512u);
    for (int i = 0; i < 16; ++i) {
        const RGBQUAD q = bi.bmiColors[i];
        EXPECT_EQ(static_cast<COLORREF>(q.rgbRed | (q.rgbGreen << 8) | (q.rgbBlue << 16)), kStandard16Colours[i]);
        EXPECT_EQ(q.rgbReserved, 0);
    }
    EXPECT_EQ(kStandard16Colours[9], 0x0000FFu);   // red
    EXPECT_EQ(kStandard16Colours[12], 0xFF0000u);  // blue
    DestroyIcon(icon);
}

TEST_F(GdiTest, GetDIBitsHeaderOnlyLineRangesAndRefusals) {
    HICON icon = CreateIconFromImage(SolidImage(9, 3, 0xFFFFFFFF));
    ASSERT_NE(icon, 0u);
    ICONINFO info;
    ASSERT_EQ(GetIconInfo(icon, &info), TRUE_);

    // Without bits: header and table only. 9 pixels at 4 bits = 36 bits -> 8 bytes a row.
    BITMAPINFO bi = HeaderFor(4);
    bi.bmiHeader.biClrUsed = 16;
    EXPECT_NE(GetDIBits(dc_, info.hbmColor, 0, 3, nullptr, &bi, DIB_RGB_COLORS), 0);
    EXPECT_EQ(bi.bmiHeader.biWidth, 9);
    EXPECT_EQ(bi.bmiHeader.biHeight, 3);
    EXPECT_EQ(bi.bmiHeader.biPlanes, 1);
    EXPECT_EQ(bi.bmiHeader.biSizeImage, 24u);
    EXPECT_EQ(bi.bmiHeader.biClrUsed, 16u);
    EXPECT_EQ(bi.bmiColors[15].rgbGreen, 255);
    BITMAPINFO mi = HeaderFor(1);
    EXPECT_NE(GetDIBits(dc_, info.hbmMask, 0, 3, nullptr, &mi, DIB_RGB_COLORS), 0);
    EXPECT_EQ(mi.bmiHeader.biSizeImage, 12u);
    BITMAPINFO native = HeaderFor(0);
    EXPECT_NE(GetDIBits(dc_, info.hbmColor, 0, 3, nullptr, &native, DIB_RGB_COLORS), 0);
    EXPECT_EQ(native.bmiHeader.biBitCount, 32);

    // A range of lines: line 1 only, written at the start of the buffer.
    uint8_t line[8];
    std::memset(line, 0xEE, sizeof line);
    EXPECT_EQ(GetDIBits(dc_, info.hbmColor, 1, 1, line, &bi, DIB_RGB_COLORS), 1);
    EXPECT_EQ(line[0], 0xFF);
    EXPECT_EQ(line[4], 0xF0);  // pixel 8 in the high half, then padding
    EXPECT_EQ(line[5], 0x00);
    uint8_t tail[16];
    EXPECT_EQ(GetDIBits(dc_, info.hbmColor, 2, 5, tail, &bi, DIB_RGB_COLORS), 1);  // clipped to 3 lines
    EXPECT_EQ(GetDIBits(dc_, info.hbmColor, 3, 1, tail, &bi, DIB_RGB_COLORS), 0);

    // Refusals: no context, a dead context, an unknown bitmap, an unsupported depth or header.
    uint8_t buffer[64];
    EXPECT_EQ(GetDIBits(0, info.hbmColor, 0, 3, buffer, &bi, DIB_RGB_COLORS), 0);
    HDC dead = CreateCompatibleDC(0);
    DeleteDC(dead);
    EXPECT_EQ(GetDIBits(dead, info.hbmColor, 0, 3, buffer, &bi, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(dc_, 0, 0, 3, buffer, &bi, DIB_RGB_COLORS), 0);
    BITMAPINFO eight = HeaderFor(8);
    EXPECT_EQ(GetDIBits(dc_, info.hbmColor, 0, 3, buffer, &eight, DIB_RGB_COLORS), 0);
    BITMAPINFO shortHeader = HeaderFor(4);
    shortHeader.bmiHeader.biSize = 12;
    EXPECT_EQ(GetDIBits(dc_, info.hbmColor, 0, 3, buffer, &shortHeader, DIB_RGB_COLORS), 0);

    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

TEST_F(GdiTest, ColourToOneBitAndMaskToFourBit) {
    IconImage image = SolidImage(4, 1, 0);
    image.pixels = {0xFF000000, 0xFFFFFFFF, 0xFF404040, 0xFFC0C0C0};
    image.mask = {0, 0, 0, 1};
    HICON icon = CreateIconFromImage(image);
    ICONINFO info;
    ASSERT_EQ(GetIconInfo(icon, &info), TRUE_);
    BITMAPINFO one = HeaderFor(1);
    uint8_t bits[4] = {};
    ASSERT_EQ(GetDIBits(dc_, info.hbmColor, 0, 1, bits, &one, DIB_RGB_COLORS), 1);
    EXPECT_EQ(bits[0], 0x40);  // black, white, dark grey -> black, transparent -> black
    BITMAPINFO four = HeaderFor(4);
    ASSERT_EQ(GetDIBits(dc_, info.hbmMask, 0, 1, bits, &four, DIB_RGB_COLORS), 1);
    EXPECT_EQ(bits[0], 0x00);
    EXPECT_EQ(bits[1], 0x0F);  // a set mask bit is white, entry 15
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

TEST_F(GdiTest, MonochromeIconHasNoColourBitmapAndADoubleHeightMask) {
    IconImage image = SolidImage(32, 32, 0xFF000000);
    image.monochrome = true;
    for (int i = 0; i < 32 * 32; ++i) {
        image.mask[i] = (i / 32) < 4 ? 1 : 0;               // top four rows transparent
        if (i % 32 < 8) image.pixels[i] = 0xFFFFFFFF;       // left eight columns white
    }
    HICON icon = CreateIconFromImage(image);
    ICONINFO info;
    ASSERT_EQ(GetIconInfo(icon, &info), TRUE_);
    EXPECT_EQ(info.hbmColor, 0u);
    BITMAP mask;
    ASSERT_EQ(GetObjectA(info.hbmMask, sizeof mask, &mask), static_cast<int>(sizeof mask));
    EXPECT_EQ(mask.bmHeight, 64);
    BITMAPINFO one = HeaderFor(1);
    std::vector<uint8_t> bits(64 * 4);
    ASSERT_EQ(GetDIBits(dc_, info.hbmMask, 0, 64, bits.data(), &one, DIB_RGB_COLORS), 64);
    // DIB line 0 is the bottom row: the XOR image lies in lines 0..31, the AND mask in 32..63.
    for (int line = 0; line < 64; ++line) {
        const int row = 63 - line;
        const uint8_t* b = &bits[line * 4];
        if (row < 32) {
            const uint8_t want = row < 4 ? 0xFF : 0x00;
            EXPECT_EQ(b[0], want) << row;
            EXPECT_EQ(b[3], want) << row;
        } else {
            EXPECT_EQ(b[0], 0xFF) << row;
            EXPECT_EQ(b[1], 0x00) << row;
        }
    }
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

}  // namespace
