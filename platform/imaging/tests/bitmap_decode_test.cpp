// The bitmap decoder at the image's own size against a plain reading of the same bytes: every
// depth, its colour table, bit-field channels widened to 8 bits, the 32-bit alpha, the AND mask
// (and the mask of an image without all of it), and the rows stored bottom-up.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/shell/tests/crafted_files.h"

namespace {

uint32_t U32(const crafted::Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// A channel read through its mask and widened to 8 bits by repeating its bits; a channel of 8
// bits or more keeps its top 8.
uint32_t Channel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    const int low = std::countr_zero(mask), bits = std::bit_width(mask >> low);
    const uint32_t v = (value & mask) >> low;
    if (bits >= 8) return v >> (bits - 8);
    // The channel's bits written again and again from the top of a byte.
    uint32_t out = 0;
    for (int at = 7; at >= 0; --at) out |= ((v >> ((bits - 1) - (7 - at) % bits)) & 1u) << at;
    return out;
}

struct Plain {
    std::vector<uint32_t> colour;
    std::vector<uint8_t> mask;
};

// NoiseBitmap's picture read plainly, rows top-down.
Plain ReadPlainly(const crafted::Bytes& b, uint32_t width, uint32_t height, int bits, bool bitfields) {
    const size_t tableAt = 40 + (bitfields ? 12 : 0), entries = bits <= 8 ? size_t{1} << bits : 0;
    const size_t xorAt = tableAt + entries * 4, xorStride = (size_t{width} * static_cast<size_t>(bits) + 31) / 32 * 4;
    const size_t andAt = xorAt + xorStride * height, andStride = (size_t{width} + 31) / 32 * 4;
    uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
    if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000u;
    if (bitfields) masks[0] = U32(b, 40), masks[1] = U32(b, 44), masks[2] = U32(b, 48), masks[3] = 0;
    Plain p;
    for (uint32_t y = 0; y < height; ++y) {
        const size_t row = xorAt + xorStride * (height - 1 - y), andRow = andAt + andStride * (height - 1 - y);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t c = 0;
            if (bits <= 8) {
                const size_t bit = size_t{x} * static_cast<size_t>(bits);
                const uint32_t index = (b[row + bit / 8] >> (8 - bits - static_cast<int>(bit % 8))) & ((1u << bits) - 1);
                const size_t e = tableAt + index * 4;
                c = 0xFF000000u | uint32_t{b[e + 2]} << 16 | uint32_t{b[e + 1]} << 8 | b[e];
            } else if (bits == 24) {
                c = 0xFF000000u | uint32_t{b[row + x * 3 + 2]} << 16 | uint32_t{b[row + x * 3 + 1]} << 8 | b[row + x * 3];
            } else {
                const uint32_t v = bits == 16 ? uint32_t{b[row + x * 2]} | uint32_t{b[row + x * 2 + 1]} << 8 : U32(b, row + x * 4);
                c = (masks[3] != 0 ? Channel(v, masks[3]) : 0xFF) << 24 | Channel(v, masks[0]) << 16 |
                    Channel(v, masks[1]) << 8 | Channel(v, masks[2]);
            }
            p.colour.push_back(c);
            p.mask.push_back(static_cast<uint8_t>((b[andRow + x / 8] >> (7 - x % 8)) & 1));
        }
    }
    return p;
}

TEST(BitmapDecode, EveryDepthDecodesAsItsBytesReadPlainly) {
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {3, 2}, {32, 32}, {33, 7}, {100, 37}};
    const struct {
        int bits;
        bool bitfields;
    } kinds[] = {{1, false}, {4, false}, {8, false}, {16, false}, {16, true}, {24, false}, {32, false}, {32, true}};
    for (const auto& [width, height] : sizes) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(testing::Message() << kind.bits << " bits" << (kind.bitfields ? ", bit fields, " : ", ")
                                            << width << " x " << height);
            const crafted::Bytes image =
                crafted::NoiseBitmap(width, height, static_cast<uint16_t>(kind.bits), kind.bitfields);
            imaging::DecodedImage decoded;
            ASSERT_TRUE(imaging::DecodeBitmapImage({image.data(), image.size()}, &decoded));
            const Plain expected = ReadPlainly(image, width, height, kind.bits, kind.bitfields);
            ASSERT_EQ(decoded.image.width, static_cast<int32_t>(width));
            ASSERT_EQ(decoded.image.height, static_cast<int32_t>(height));
            // 32 bits with the usual masks keep their alpha; bit fields without an alpha mask
            // and the other depths are opaque.
            if (kind.bits == 32 && !kind.bitfields) {
                EXPECT_TRUE(decoded.image.alphaChannel);
                EXPECT_EQ(decoded.image.colour, expected.colour);
            } else {
                EXPECT_FALSE(decoded.image.alphaChannel);
                std::vector<uint32_t> rgb;
                for (uint32_t c : decoded.image.colour) rgb.push_back(c & 0xFFFFFF);
                std::vector<uint32_t> expectedRgb;
                for (uint32_t c : expected.colour) expectedRgb.push_back(c & 0xFFFFFF);
                EXPECT_EQ(rgb, expectedRgb);
            }
            EXPECT_EQ(decoded.image.andMask, expected.mask);
            EXPECT_FALSE(decoded.blackAndWhite);

            // Without all of its AND mask (none of it, or all but one byte) the image reads none
            // of it: a 32-bit image with alpha takes its mask from alpha (1 below 255), any other
            // image shows every pixel. The colour stays as it was.
            bool hasAlpha = false;
            for (uint32_t c : expected.colour) hasAlpha = hasAlpha || (kind.bits == 32 && !kind.bitfields && c >> 24 != 0);
            std::vector<uint8_t> maskWithout;
            for (uint32_t c : expected.colour) maskWithout.push_back(hasAlpha && c >> 24 < 255 ? 1 : 0);
            const size_t maskBytes = (size_t{width} + 31) / 32 * 4 * height;
            for (const size_t cut : {maskBytes, size_t{1}}) {
                SCOPED_TRACE(testing::Message() << cut << " bytes of the mask cut off");
                const crafted::Bytes cutShort(image.begin(), image.end() - static_cast<std::ptrdiff_t>(cut));
                imaging::DecodedImage without;
                ASSERT_TRUE(imaging::DecodeBitmapImage({cutShort.data(), cutShort.size()}, &without));
                EXPECT_EQ(without.image.andMask, maskWithout);
                EXPECT_EQ(without.image.colour, decoded.image.colour);
                EXPECT_EQ(without.image.alphaChannel, decoded.image.alphaChannel);
            }
        }
    }
}

TEST(BitmapDecode, ImagesThatAreNotWholeOrNotBitmapsAreRefused) {
    const crafted::Bytes image = crafted::NoiseBitmap(32, 32, 8, false);
    const size_t colourEnd = 40 + 256 * 4 + 32 * 32;
    const struct {
        const char* what;
        crafted::Bytes bytes;
    } cases[] = {
        {"colour rows cut short", crafted::Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(colourEnd - 1))},
        {"a colour table cut short", crafted::Bytes(image.begin(), image.begin() + 40 + 100)},
        {"a header cut short", crafted::Bytes(image.begin(), image.begin() + 39)},
        {"bit fields at 8 bits", crafted::NoiseBitmap(32, 32, 8, true)},
    };
    for (const auto& c : cases) {
        imaging::DecodedImage decoded;
        EXPECT_FALSE(imaging::DecodeBitmapImage({c.bytes.data(), c.bytes.size()}, &decoded)) << c.what;
    }
    imaging::DecodedImage decoded;
    EXPECT_TRUE(imaging::DecodeBitmapImage({image.data(), image.size()}, &decoded));
}

}  // namespace
