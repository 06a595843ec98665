// Bitmap icon images: a BITMAPINFOHEADER (or a longer header of that family) with the height of
// the colour part and the AND mask together, an optional colour table, the colour (XOR) rows and
// the 1-bit AND mask rows, both bottom-up and padded to 4 bytes, decoded row by row into the
// scaling.
#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/rgba.h"
#include "platform/imaging/scaled_image.h"

namespace imaging {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// A colour channel read through a bit-field mask and widened to 8 bits by repeating its bits
// (5 bits v become (v << 3) | (v >> 2)), so that the channel's maximum is 255; a wider channel
// keeps its top 8 bits. Either way the value is shifted down to at most 8 bits and looked up in
// a table worked out once per image, so that reading a pixel takes no branch.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint8_t table[256] = {};

    explicit Channel(uint32_t m) : mask(m) {
        if (mask == 0) return;
        const int low = std::countr_zero(mask);
        const int bits = std::bit_width(mask >> low);
        if (bits >= 8) {
            shift = low + bits - 8;
            for (uint32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v);
            return;
        }
        shift = low;
        for (uint32_t v = 0; v < (1u << bits); ++v) {
            uint32_t out = 0;
            int filled = 0;
            while (filled < 8) {
                out = (out << bits) | v;
                filled += bits;
            }
            table[v] = static_cast<uint8_t>(out >> (filled - 8));
        }
    }
    uint32_t Read(uint32_t value) const { return table[((value & mask) >> shift) & 0xFF]; }
};

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

}  // namespace

namespace {

bool DecodeBitmap(Bytes image, DecodedImage* out, const DecodeTo& to) {
    ImageFacts facts;
    if (!PeekImage(image, &facts) || facts.png) return false;
    const uint32_t headerSize = image.U32(0);
    const uint32_t compression = image.U32(16);
    const uint32_t coloursUsed = image.U32(32);
    const int bits = facts.bitsPerPixel;
    const int32_t width = facts.width;
    const int32_t height = facts.height;

    // Bit-field masks sit after a 40-byte header, or inside a longer one; either way at bytes 40
    // to 51, which a header of 41 to 51 bytes does not cover in full.
    uint64_t tableOffset = headerSize;
    uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};  // 16 bits: 5-5-5
    if (bits == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
        masks[3] = 0xFF000000;
    }
    if (compression == kBiBitfields) {
        if (bits != 16 && bits != 32) return false;
        if (!image.Has(40, 12)) return false;
        if (headerSize == 40) tableOffset += 12;
        for (int i = 0; i < 3; ++i) masks[i] = image.U32(40 + 4 * i);
        masks[3] = headerSize >= 56 ? image.U32(52) : 0;
    } else if (compression != kBiRgb) {
        return false;
    }

    // The colour table: up to 2^bits entries for indexed images; longer images may carry an
    // optional table of coloursUsed entries, which is skipped.
    uint64_t tableEntries;
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        tableEntries = (coloursUsed == 0 || coloursUsed > full) ? full : coloursUsed;
    } else {
        tableEntries = coloursUsed;
    }
    const uint64_t xorStride = ((uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32) * 4;
    const uint64_t andStride = ((uint64_t{static_cast<uint32_t>(width)} + 31) / 32) * 4;
    const uint64_t xorOffset = tableOffset + tableEntries * 4;
    const uint64_t andOffset = xorOffset + xorStride * static_cast<uint64_t>(height);
    if (!image.Has(tableOffset, tableEntries * 4) || !image.Has(xorOffset, xorStride * height)) {
        return false;
    }
    const bool hasMask = image.Has(andOffset, andStride * height);
    // An AND mask that the image's size leaves out, whole or in part, is not read at all: the
    // platform then takes a 32-bit image's mask from its alpha (a pixel shown only where alpha
    // is 255), as for a PNG image, when the image has alpha, and shows every pixel otherwise.
    // Whether it has alpha is looked at row by row, up to the first row that has some.
    std::optional<Channel> maskAlpha;  // the alpha of a stored pixel, where it makes the mask
    if (bits == 32 && !hasMask) {
        maskAlpha.emplace(masks[3]);
        uint32_t stored = 0;
        for (int32_t y = 0; y < height && maskAlpha->Read(stored) == 0; ++y) {
            for (uint64_t i = 0; i < xorStride; i += 4) stored |= image.U32(xorOffset + xorStride * static_cast<uint64_t>(y) + i);
        }
        if (maskAlpha->Read(stored) == 0) maskAlpha.reset();
    }

    // The platform makes a 1-bit image monochrome (no colour bitmap) when the two 32-bit words at
    // the start of its table read exactly black (0x00000000) then white (0x00FFFFFF), fourth
    // bytes included. It reads both words whatever the header says of the table's length: with 1
    // colour used the second word is already the first of the pixel rows, which start there. Such
    // an image comes out with every bit of its colour rows and its mask inverted.
    const bool blackAndWhite = bits == 1 && image.Has(tableOffset, 8) && image.U32(tableOffset) == 0x00000000u &&
                               image.U32(tableOffset + 4) == 0x00FFFFFFu;
    const bool inverted = blackAndWhite && tableEntries == 1;
    const uint8_t maskFlip = inverted ? 1u : 0u;

    // Indexes beyond the table read as opaque black.
    uint32_t palette[256];
    const size_t paletteUsed = bits <= 8 ? static_cast<size_t>(tableEntries) : 0;
    for (size_t i = 0; i < paletteUsed; ++i) {
        const size_t e = tableOffset + i * 4;
        palette[i] = Argb(0xFF, image.U8(e + 2), image.U8(e + 1), image.U8(e));
    }
    std::fill(palette + paletteUsed, palette + 256, Argb(0xFF, 0, 0, 0));
    if (inverted) {
        palette[0] = Argb(0xFF, 0xFF, 0xFF, 0xFF);
        palette[1] = Argb(0xFF, 0, 0, 0);
    }

    // The rows go to the scaling one at a time, top-down, each decoded through pixel(row, x);
    // the switch on the depth is made once per image. The platform keeps the colour as it is,
    // under the AND mask's transparent pixels too, and the AND mask as the mask whatever the
    // alpha.
    ScaledImage scaled(width, height, to.width > 0 ? to.width : width, to.height > 0 ? to.height : height);
    const auto columns = static_cast<uint32_t>(width);
    std::vector<uint32_t> colourRow(columns);
    std::vector<uint8_t> maskRow(columns, 0);
    uint32_t alphaBits = 0;  // every 32-bit pixel as it goes to the scaling, ORed
    // The alpha of a pixel that went to the scaling: through the channel's table when the pixels
    // go there as stored (bit fields), as it stands otherwise.
    auto alphaOf = [](uint32_t argb) { return argb >> 24; };
    auto decode = [&](auto pixel) {
        for (int32_t y = 0; y < height; ++y) {
            const uint64_t fromBottom = static_cast<uint64_t>(height - 1 - y);
            const uint8_t* row = image.data + xorOffset + xorStride * fromBottom;
            for (uint32_t x = 0; x < columns; ++x) colourRow[x] = pixel(row, x);
            if (bits == 32) {
                for (uint32_t x = 0; x < columns; ++x) alphaBits |= colourRow[x];
            }
            if (hasMask) {
                const uint8_t* mask = image.data + andOffset + andStride * fromBottom;
                for (uint32_t x = 0; x < columns; ++x) {
                    maskRow[x] = ((mask[x >> 3] >> (7u - (x & 7u))) & 1u) ^ maskFlip;
                }
            } else if (maskAlpha && masks[3] == 0xFF000000u) {
                for (uint32_t x = 0; x < columns; ++x) maskRow[x] = colourRow[x] < 0xFF000000u ? 1 : 0;
            } else if (maskAlpha) {
                for (uint32_t x = 0; x < columns; ++x) maskRow[x] = maskAlpha->Read(colourRow[x]) < 0xFF ? 1 : 0;
            }
            scaled.Row(y, colourRow.data(), maskRow.data());
        }
    };
    // The channels' tables are made only for the depths that read through masks. Reading a
    // channel only picks and copies bits of the stored value (its mask, shift and the table's
    // widening to 8 bits), so it gives the same colour whether the values are ANDed (as the
    // scaling does) before or after it: the stored values go to the scaling as they are, and
    // only the target's pixels are read through the tables.
    std::optional<Channel> red, green, blue, alpha;
    auto decodeThroughMasks = [&](auto value, bool withAlpha) {
        red.emplace(masks[0]);
        green.emplace(masks[1]);
        blue.emplace(masks[2]);
        alpha.emplace(withAlpha ? masks[3] : 0);
        decode(value);
        scaled.MapColours([&](uint32_t v) {
            return Argb(withAlpha ? alpha->Read(v) : 0xFF, red->Read(v), green->Read(v), blue->Read(v));
        });
    };
    switch (bits) {
        case 1:
        case 4:
        case 8: {
            // Pixel x starts at bit x * bits of its row, counted from the top bit of each byte.
            const uint32_t indexMask = (1u << bits) - 1u;
            const uint32_t lastShift = 8u - static_cast<uint32_t>(bits);
            decode([&](const uint8_t* row, uint32_t x) {
                const uint32_t bit = x * static_cast<uint32_t>(bits);
                return palette[(row[bit >> 3] >> (lastShift - (bit & 7u))) & indexMask];
            });
            break;
        }
        case 16:
            decodeThroughMasks([](const uint8_t* row, uint32_t x) { return static_cast<uint32_t>(row[x * 2] | (row[x * 2 + 1] << 8)); },
                               false);
            break;
        case 24:
            decode([&](const uint8_t* row, uint32_t x) { return Argb(0xFF, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); });
            break;
        default: {
            auto value = [](const uint8_t* row, uint32_t x) {
                return static_cast<uint32_t>(row[x * 4]) | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16) |
                       (static_cast<uint32_t>(row[x * 4 + 3]) << 24);
            };
            // The usual masks store a pixel exactly as alpha, red, green, blue.
            const bool plain = masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF &&
                               masks[3] == 0xFF000000;
            if (plain && maskAlpha) {
                // Stored B, G, R, A: little-endian words as the platform sees them, whose mask
                // is their alpha's, which is what AlphaRow takes.
                for (int32_t y = 0; y < height; ++y) {
                    scaled.AlphaRow(y, image.data + xorOffset + xorStride * static_cast<uint64_t>(height - 1 - y));
                }
                alphaBits = 0xFF000000u;  // it has alpha: maskAlpha was kept for it
            } else if (plain) {
                decode(value);
            } else {
                decodeThroughMasks(value, true);
            }
            break;
        }
    }

    // A 32-bit image whose alpha is all zero has no alpha channel.
    const bool useAlpha = bits == 32 && (alpha ? alpha->Read(alphaBits) : alphaOf(alphaBits)) != 0;
    out->image = scaled.TakeImage(useAlpha, to.format == PixelFormat::kIcon);
    out->blackAndWhite = blackAndWhite;
    return true;
}

}  // namespace

bool DecodeBitmapImage(Bytes image, DecodedImage* out, const DecodeTo& to) {
    if (to.format != PixelFormat::kRgbaRows) return DecodeBitmap(image, out, to);
    // Rows for a sink: the colour at the image's own size, as RGBA, handed on row by row.
    Picture picture;
    if (to.sink == nullptr || !DecodeBitmap(image, out, {.format = PixelFormat::kColour, .budget = to.budget}) ||
        !ToPicture(out->image, &picture)) {
        return false;
    }
    const size_t stride = static_cast<size_t>(picture.width) * 4;
    for (int32_t y = 0; y < picture.height; ++y) to.sink->Row(y, picture.rgba.data() + static_cast<size_t>(y) * stride);
    const bool alphaChannel = out->image.alphaChannel;
    out->image = {};
    out->image.width = picture.width;
    out->image.height = picture.height;
    out->image.alphaChannel = alphaChannel;
    return true;
}

}  // namespace imaging
