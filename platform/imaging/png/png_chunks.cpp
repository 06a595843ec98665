// The chunk walk before the image data. Only the chunks that the picture needs are read: the
// header, the palette and the transparency chunk, and any other critical chunk or chunk whose
// name is not four letters (which libpng refuses). Every other ancillary chunk (text, compressed
// text, colour profiles, anything unknown) is stepped over by its length: never inflated, kept
// or even checksummed. The walk ends at the first IDAT chunk's header.
//
// What libpng makes of those chunks is the rule. A stream whose only needed chunk is a plain
// header (its checksum right, its fields those of a grey or RGB image, with or without alpha,
// that libpng takes) is read here without libpng, with libpng's answer; any other stream is
// given to libpng. The tests and the fuzzer hold the two walks equal.
//
// libpng reports errors by longjmp: every object that lives across the jump is created before
// setjmp, so no destructor is skipped.
#include "platform/imaging/png/png_chunks.h"

#include <isa-l/crc.h>

#include <csetjmp>
#include <cstring>
#include <optional>

#include "platform/imaging/icon_image.h"
#include "platform/imaging/png/png_library.h"

namespace imaging::png {

namespace {

// No chunk that reaches libpng needs more: a palette is 768 bytes, a transparency chunk 256.
constexpr png_alloc_size_t kMaxChunkBytes = 1u << 20;
constexpr uint32_t kIhdr = ChunkType("IHDR");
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

void OnError(png_structp png, png_const_charp) { OpenLibpng()->longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}
void OnRow(png_structp, png_bytep, png_uint_32, int) {}
void OnEnd(png_structp, png_infop) {}

void OnInfo(png_structp png, png_infop info) {
    const Libpng& lib = *OpenLibpng();
    auto* r = static_cast<Reading*>(lib.get_progressive_ptr(png));
    Format& f = *r->format;
    if (lib.get_image_width(png, info) != f.width || lib.get_image_height(png, info) != f.height) {
        lib.error(png, "size differs from the header");
    }
    f.colourType = lib.get_color_type(png, info);
    f.bitDepth = lib.get_bit_depth(png, info);
    f.channels = lib.get_channels(png, info);
    f.interlaced = lib.get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const bool valid = (f.colourType == kGrey && f.channels == 1) || (f.colourType == kGreyAlpha && f.channels == 2) ||
                       (f.colourType == kRgb && f.channels == 3) || (f.colourType == kRgbAlpha && f.channels == 4) ||
                       (f.colourType == kPalette && f.channels == 1);
    if (!valid || (f.bitDepth != 1 && f.bitDepth != 2 && f.bitDepth != 4 && f.bitDepth != 8 && f.bitDepth != 16)) {
        lib.error(png, "unexpected format");
    }
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p key = nullptr;
    const bool transparency =
        lib.get_valid(png, info, PNG_INFO_tRNS) != 0 && lib.get_tRNS(png, info, &alphas, &alphaCount, &key) != 0;
    if (f.colourType == kPalette) {
        png_colorp colours = nullptr;
        int count = 0;
        if (lib.get_PLTE(png, info, &colours, &count) == 0 || colours == nullptr) lib.error(png, "no palette");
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
    if (r->budget != nullptr && !r->budget->Inflate(f.FilteredBytes())) lib.error(png, "inflate budget spent");
    r->done = true;
}

// The format from the header chunk at `at` (whole inside the image, 13 bytes long), when it is
// one that libpng takes as it stands: its checksum right, the size of the image's header and
// within libpng's limits as set below, a grey or RGB image, with or without alpha, of 8 or 16
// bits a sample (or grey alone of 1, 2 or 4), compressed and filtered in the standard's one way,
// interlaced or not.
bool PlainHeader(Bytes image, uint64_t at, uint32_t width, uint32_t height, Format* f) {
    if (!ChecksumRight(image, at)) return false;
    const uint8_t* field = image.data + at + 16;  // bit depth, colour type, compression, filter, interlace
    const int depth = field[0], colour = field[1];
    const bool depthFits = depth == 8 || depth == 16 || (colour == kGrey && (depth == 1 || depth == 2 || depth == 4));
    if (image.U32BigEndian(at + 8) != width || image.U32BigEndian(at + 12) != height || width < 1 || height < 1 ||
        width > uint32_t{kMaxIconSide} || height > uint32_t{kMaxIconSide} ||
        (colour != kGrey && colour != kRgb && colour != kGreyAlpha && colour != kRgbAlpha) || !depthFits || field[2] != 0 ||
        field[3] != 0 || field[4] > 1) {
        return false;
    }
    f->colourType = colour;
    f->bitDepth = depth;
    f->channels = colour == kGrey ? 1 : colour == kGreyAlpha ? 2 : colour == kRgb ? 3 : 4;
    f->interlaced = field[4] == 1;
    return true;
}

}  // namespace

bool ChecksumRight(Bytes image, uint64_t at) {
#ifdef MORVANE_FUZZ_BUILD
    // As libpng is told in the fuzz build: a fuzzer's mutations would otherwise end at the
    // first checksum, and here the chunks' contents are what is under test.
    (void)image;
    (void)at;
    return true;
#else
    const uint32_t length = image.U32BigEndian(at);
    return crc32_gzip_refl(0, image.data + at + 4, uint64_t{length} + 4) == image.U32BigEndian(at + 8 + length);
#endif
}

uint64_t ReadFormatWithLibpng(Bytes image, uint32_t width, uint32_t height, Budget* budget, Format* format) {
    *format = Format{};
    format->width = width;
    format->height = height;
    if (!image.Has(0, 8)) return 0;
    const Libpng* lib = OpenLibpng();
    if (lib == nullptr) return 0;
    Reading reading{budget, format};
    png_structp png = lib->create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr) return 0;
    png_infop info = lib->create_info_struct(png);
    if (info == nullptr) {
        lib->destroy_read_struct(&png, nullptr, nullptr);
        return 0;
    }
    volatile uint64_t idat = 0;
    if (setjmp(*lib->set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
        lib->destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    lib->set_user_limits(png, kMaxIconSide, kMaxIconSide);
    lib->set_chunk_malloc_max(png, kMaxChunkBytes);
    lib->set_chunk_cache_max(png, 1);  // 1: no chunk is kept
    lib->set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
#ifdef MORVANE_FUZZ_BUILD
    lib->set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
    lib->set_progressive_read_fn(png, &reading, OnInfo, OnRow, OnEnd);
    auto feed = [&](uint64_t offset, uint64_t length) {
        lib->process_data(png, info, const_cast<png_bytep>(image.data + offset), static_cast<size_t>(length));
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
    lib->destroy_read_struct(&png, &info, nullptr);
    return idat;
}

std::optional<uint64_t> ReadFormatWithoutLibpng(Bytes image, uint32_t width, uint32_t height, Budget* budget,
                                                Format* f) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    *f = Format{};
    f->width = width;
    f->height = height;
    if (!image.Has(0, 8)) return 0;
    if (std::memcmp(image.data, kSignature, sizeof kSignature) != 0) return std::nullopt;
    bool header = false, plain = true;
    const uint64_t idat = Walk(
        image,
        [&](uint64_t at, uint64_t end) {
            plain = !header && image.U32BigEndian(at + 4) == kIhdr && end - at == 25 &&
                    PlainHeader(image, at, f->width, f->height, f);
            header = true;
            return plain;
        },
        [&](uint64_t at) {
            // libpng takes any length that the standard allows in the chunk's header: the data
            // itself is the inflater's to read.
            plain = header && image.U32BigEndian(at) <= kMaxChunkLength;
            // Nothing is inflated before the rows are accounted for.
            return plain && (budget == nullptr || budget->Inflate(f->FilteredBytes()));
        });
    if (!plain) return std::nullopt;
    return idat;
}

uint64_t ReadFormat(Bytes image, uint32_t width, uint32_t height, Budget* budget, Format* format) {
    if (const std::optional<uint64_t> idat = ReadFormatWithoutLibpng(image, width, height, budget, format)) return *idat;
    return ReadFormatWithLibpng(image, width, height, budget, format);
}

}  // namespace imaging::png
