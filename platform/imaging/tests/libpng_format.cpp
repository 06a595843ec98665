// libpng's reading of the chunks before the image data, the oracle that the chunk reader
// (png/png_chunks.cpp) is held equal to: every needed chunk given to libpng's progressive
// reader, and the format taken from what it makes of them.
//
// libpng reports errors by longjmp: every object that lives across the jump is created before
// setjmp, so no destructor is skipped.
#include "platform/imaging/tests/libpng_format.h"

#include <png.h>

#include <csetjmp>

#include "platform/imaging/icon_image.h"

namespace libpng_format {

using imaging::Budget;
using imaging::Bytes;
using imaging::kMaxIconSide;
using imaging::png::Format;
using imaging::png::kGrey;
using imaging::png::kGreyAlpha;
using imaging::png::kIdat;
using imaging::png::kPalette;
using imaging::png::kRgb;
using imaging::png::kRgbAlpha;
using imaging::png::ChunkType;

namespace {

// No chunk that reaches libpng needs more: a palette is 768 bytes, a transparency chunk 256.
constexpr png_alloc_size_t kMaxChunkBytes = 1u << 20;
constexpr uint32_t kTrns = ChunkType("tRNS");

bool IsLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An ancillary chunk (a lower-case first letter) that the picture does not need.
bool Unneeded(uint32_t type) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (!IsLetter((type >> shift) & 0xFF)) return false;
    }
    return (type & 0x20000000u) != 0 && type != kTrns;
}

// Walks the chunks up to the first IDAT chunk's header, handing each needed chunk whole to
// `needed(at, end)` (false ends the walk with nothing) and then that header to `idat(at)`. The
// offset of the IDAT chunk, or 0 when the walk ended first: a chunk that runs past the end ends
// the stream, as its rows cannot all be there.
template <typename Needed, typename Idat>
uint64_t Walk(Bytes image, Needed needed, Idat idat) {
    for (uint64_t at = 8; image.Has(at, 8);) {
        const uint32_t type = image.U32BigEndian(at + 4);
        const uint64_t end = at + 12 + uint64_t{image.U32BigEndian(at)};
        if (type == kIdat) return idat(at) ? at : 0;
        if (end > image.size) return 0;
        if (!Unneeded(type) && !needed(at, end)) return 0;
        at = end;
    }
    return 0;
}

// What libpng's callback fills in. It lives in the caller's frame, so a longjmp out of libpng
// leaves it intact.
struct Reading {
    Budget* budget = nullptr;
    Format* format = nullptr;
    bool done = false;  // libpng has read all before the image data, and it was accounted for
};

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}
void OnRow(png_structp, png_bytep, png_uint_32, int) {}
void OnEnd(png_structp, png_infop) {}

void OnInfo(png_structp png, png_infop info) {
    auto* r = static_cast<Reading*>(png_get_progressive_ptr(png));
    Format& f = *r->format;
    if (png_get_image_width(png, info) != f.width || png_get_image_height(png, info) != f.height) {
        png_error(png, "size differs from the header");
    }
    f.colourType = png_get_color_type(png, info);
    f.bitDepth = png_get_bit_depth(png, info);
    f.channels = png_get_channels(png, info);
    f.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const bool valid = (f.colourType == kGrey && f.channels == 1) || (f.colourType == kGreyAlpha && f.channels == 2) ||
                       (f.colourType == kRgb && f.channels == 3) || (f.colourType == kRgbAlpha && f.channels == 4) ||
                       (f.colourType == kPalette && f.channels == 1);
    if (!valid || (f.bitDepth != 1 && f.bitDepth != 2 && f.bitDepth != 4 && f.bitDepth != 8 && f.bitDepth != 16)) {
        png_error(png, "unexpected format");
    }
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p key = nullptr;
    const bool transparency =
        png_get_valid(png, info, PNG_INFO_tRNS) != 0 && png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0;
    if (f.colourType == kPalette) {
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count) == 0 || colours == nullptr) png_error(png, "no palette");
        for (int i = 0; i < 256; ++i) {
            const png_color c = i < count ? colours[i] : png_color{0, 0, 0};
            const uint32_t alpha = transparency && alphas != nullptr && i < alphaCount ? alphas[i] : 0xFF;
            f.palette[static_cast<size_t>(i)] = alpha << 24 | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
        }
    } else if (transparency && key != nullptr && (f.colourType & PNG_COLOR_MASK_ALPHA) == 0) {
        const auto cut = static_cast<uint16_t>(f.bitDepth == 16 ? 0xFFFF : (1u << f.bitDepth) - 1);
        f.key = true;
        f.keyGrey = key->gray & cut;
        f.keyRed = key->red & cut;
        f.keyGreen = key->green & cut;
        f.keyBlue = key->blue & cut;
    }
    // Nothing is inflated before the rows are accounted for.
    if (r->budget != nullptr && !r->budget->Inflate(f.FilteredBytes())) png_error(png, "inflate budget spent");
    r->done = true;
}


}  // namespace

uint64_t ReadFormatWithLibpng(Bytes image, uint32_t width, uint32_t height, Budget* budget, Format* format) {
    *format = Format{};
    format->width = width;
    format->height = height;
    if (!image.Has(0, 8)) return 0;
    Reading reading{budget, format};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr) return 0;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 0;
    }
    volatile uint64_t idat = 0;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    png_set_user_limits(png, kMaxIconSide, kMaxIconSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, 1);  // 1: no chunk is kept
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_progressive_read_fn(png, &reading, OnInfo, OnRow, OnEnd);
    auto feed = [&](uint64_t offset, uint64_t length) {
        png_process_data(png, info, const_cast<png_bytep>(image.data + offset), static_cast<size_t>(length));
    };
    feed(0, 8);
    idat = Walk(
        image,
        [&](uint64_t at, uint64_t end) {
            feed(at, end - at);
            return true;
        },
        [&](uint64_t at) {
            feed(at, 8);
            return reading.done;
        });
    png_destroy_read_struct(&png, &info, nullptr);
    return idat;
}


}  // namespace libpng_format
