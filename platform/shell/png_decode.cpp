// PNG icon images, decoded with libpng from memory into 8-bit BGRA rows.
//
// The decoder does the work of the picture and no more:
// - Before the image data, only the chunks that the picture needs go to libpng: the header, the
//   palette and the transparency chunk, and any other critical chunk or chunk whose name is not
//   four letters (which libpng refuses, as before). Every other ancillary chunk (text, compressed
//   text, colour profiles, anything unknown) is stepped over by its length: never inflated, kept
//   or even checksummed. From the first IDAT on, every chunk goes to libpng, which is told to
//   drop all ancillary chunks but the transparency one unread and to keep none.
// - The image data goes to libpng's progressive reader a piece at a time, and the feeding stops
//   as soon as the last row is complete: compressed data that goes on after the rows (more of
//   the stream, more IDAT chunks, a missing end) is never inflated. Within a piece libpng
//   inflates at most one row past the last before it stops by itself.
// - The rows' bytes are counted against the call's inflate budget before the first is inflated.
// - Each row goes to the scaling as it comes (an interlaced image, whose rows come in passes, is
//   put together first), so a large image is never held whole.
//
// The size in the header is checked before anything is allocated, and libpng is told the same
// limits. libpng reports errors by longjmp: every object that lives across the jump is created
// before setjmp, so no destructor is skipped.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/shell/icon_reader.h"

namespace win::icons {

namespace {

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// No chunk that reaches libpng needs more: a palette is 768 bytes, a transparency chunk 256.
constexpr png_alloc_size_t kMaxChunkBytes = 1u << 20;
// How much of an IDAT chunk goes to libpng at a time: the most that is checksummed, though not
// inflated, after the last row.
constexpr uint64_t kIdatPiece = 16 * 1024;

constexpr uint32_t ChunkType(const char (&name)[5]) {
    return (uint32_t{static_cast<uint8_t>(name[0])} << 24) | (uint32_t{static_cast<uint8_t>(name[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(name[2])} << 8) | uint32_t{static_cast<uint8_t>(name[3])};
}
constexpr uint32_t kIdat = ChunkType("IDAT");
constexpr uint32_t kTrns = ChunkType("tRNS");

bool IsLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An ancillary chunk (a lower-case first letter) that the picture does not need.
bool Unneeded(uint32_t type) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (!IsLetter((type >> shift) & 0xFF)) return false;
    }
    return (type & 0x20000000u) != 0 && type != kTrns;
}

// The bytes of the filtered rows that libpng inflates for an image: one filter byte and the
// packed pixels per row, for each pass of an interlaced image that has pixels.
uint64_t RowBytes(uint32_t width, uint32_t height, int bitsPerPixel, bool interlaced) {
    auto rows = [&](uint32_t columns, uint32_t count) {
        return columns == 0 ? 0 : uint64_t{count} * (1 + (uint64_t{columns} * static_cast<uint64_t>(bitsPerPixel) + 7) / 8);
    };
    if (!interlaced) return rows(width, height);
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) total += rows(PNG_PASS_COLS(width, pass), PNG_PASS_ROWS(height, pass));
    return total;
}

// The state of one decoding, shared with libpng's callbacks. It lives in the caller's frame,
// so a longjmp out of libpng leaves it intact.
struct Decoding {
    uint32_t width = 0;
    uint32_t height = 0;
    Source* budget = nullptr;
    ScaledImage* scaled = nullptr;
    bool started = false;
    bool chunkWhole = true;  // the chunk last given to libpng lies wholly inside the image
    bool interlaced = false;
    uint64_t rowsLeft = 0;        // rows of every pass still to come; 0 once the picture is complete
    std::vector<uint8_t> passes;  // an interlaced image's 8-bit BGRA rows, top-down, as its passes fill them
    std::vector<uint32_t> colour;  // one row in the platform's view
    std::vector<uint8_t> andMask;
};

// Hands row y, in 8-bit BGRA, to the scaling. A PNG image has no AND mask: the platform's mask
// is 1 wherever the alpha is below 255.
void PutRow(Decoding* d, uint32_t y, const uint8_t* bgra) {
    for (uint32_t x = 0; x < d->width; ++x) {
        const uint8_t* p = bgra + static_cast<size_t>(x) * 4;
        d->colour[x] = (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        d->andMask[x] = p[3] == 0xFF ? 0 : 1;
    }
    d->scaled->Row(static_cast<int32_t>(y), d->colour.data(), d->andMask.data());
}

void OnInfo(png_structp png, png_infop info) {
    auto* d = static_cast<Decoding*>(png_get_progressive_ptr(png));
    if (png_get_image_width(png, info) != d->width || png_get_image_height(png, info) != d->height) {
        png_error(png, "size differs from the header");
    }
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int bitsPerPixel = bitDepth * png_get_channels(png, info);
    d->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // Nothing is inflated before the rows are accounted for.
    if (d->budget != nullptr && !d->budget->Inflate(RowBytes(d->width, d->height, bitsPerPixel, d->interlaced))) {
        png_error(png, "inflate budget spent");
    }
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);  // blue, green, red, alpha: a little-endian 0xAARRGGBB
    // An interlaced image comes pass by pass, each row of a pass with only that pass's pixels;
    // OnRow puts them in place.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(d->width) * 4) png_error(png, "not 32 bits per pixel");

    d->rowsLeft = 0;
    for (int pass = 0; pass < (d->interlaced ? 7 : 1); ++pass) {
        const uint32_t columns = d->interlaced ? PNG_PASS_COLS(d->width, pass) : d->width;
        const uint32_t rows = d->interlaced ? PNG_PASS_ROWS(d->height, pass) : d->height;
        if (columns != 0) d->rowsLeft += rows;
    }
    d->colour.resize(d->width);
    d->andMask.resize(d->width);
    if (d->interlaced) d->passes.resize(static_cast<size_t>(d->width) * d->height * 4);
    d->started = true;
}

void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
    auto* d = static_cast<Decoding*>(png_get_progressive_ptr(png));
    if (row == nullptr || d->rowsLeft == 0) return;
    if (!d->interlaced) {
        if (number >= d->height) png_error(png, "row out of range");
        PutRow(d, number, row);
    } else {
        if (pass < 0 || pass > 6 || number >= PNG_PASS_ROWS(d->height, pass)) png_error(png, "row out of range");
        const uint32_t y = PNG_ROW_FROM_PASS_ROW(number, pass);
        const uint32_t columns = PNG_PASS_COLS(d->width, pass);
        uint8_t* line = d->passes.data() + static_cast<size_t>(y) * d->width * 4;
        for (uint32_t i = 0; i < columns; ++i) {
            std::memcpy(line + static_cast<size_t>(PNG_COL_FROM_PASS_COL(i, pass)) * 4, row + static_cast<size_t>(i) * 4, 4);
        }
    }
    if (--d->rowsLeft == 0 && d->interlaced) {
        for (uint32_t y = 0; y < d->height; ++y) PutRow(d, y, d->passes.data() + static_cast<size_t>(y) * d->width * 4);
    }
}

void OnEnd(png_structp, png_infop) {}

// Hands `length` bytes at `offset` of the image to libpng.
void Feed(png_structp png, png_infop info, Bytes image, uint64_t offset, uint64_t length) {
    png_process_data(png, info, const_cast<png_bytep>(image.data + offset), static_cast<size_t>(length));
}

// Walks the chunks after the signature and gives libpng what the picture needs, until the last
// row is complete or the stream ends. A chunk that runs past the end goes to libpng as far as it
// reaches.
void FeedChunks(png_structp png, png_infop info, Bytes image, Decoding& d) {
    Feed(png, info, image, 0, 8);
    bool imageData = false;
    for (uint64_t at = 8; at < image.size;) {
        if (!image.Has(at, 8)) {
            d.chunkWhole = false;
            Feed(png, info, image, at, image.size - at);
            return;
        }
        const uint32_t type = image.U32BigEndian(at + 4);
        const uint64_t end = at + 12 + uint64_t{image.U32BigEndian(at)};
        imageData = imageData || type == kIdat;
        if (imageData || !Unneeded(type)) {
            const uint64_t stop = end < image.size ? end : image.size;
            d.chunkWhole = end <= image.size;
            for (uint64_t from = at; from < stop;) {
                const uint64_t piece = type == kIdat && stop - from > kIdatPiece ? kIdatPiece : stop - from;
                Feed(png, info, image, from, piece);
                from += piece;
                if (d.started && d.rowsLeft == 0) return;
            }
        }
        at = end;
    }
}

// Decodes the image's rows into d->scaled; false when they are not all there or damaged. The
// picture is its rows: once the last one is complete nothing after it counts (a damaged checksum
// of its chunk, the stream's own checksum, its end or what follows it), as long as the chunk
// that holds it is all there, as the platform asks.
bool ReadRows(Bytes image, Decoding* d) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return d->started && d->rowsLeft == 0 && d->chunkWhole;
    }
    png_set_user_limits(png, kMaxIconSide, kMaxIconSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, 1);  // 1: no chunk is kept
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // The stream's own checksum follows its last byte, which the decoding stops before; zlib is
    // spared summing what it inflates for it.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#ifdef MORVANE_FUZZ_BUILD
    // A fuzzer's mutations would otherwise end at the first checksum; here the chunks' contents
    // are what is under test.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
    png_set_progressive_read_fn(png, d, OnInfo, OnRow, OnEnd);
    FeedChunks(png, info, image, *d);
    png_destroy_read_struct(&png, &info, nullptr);
    return d->started && d->rowsLeft == 0 && d->chunkWhole;
}

}  // namespace

bool DecodePngImage(Bytes image, DecodedImage* out, const DecodeTo& to) {
    ImageFacts facts;
    if (!PeekImage(image, &facts) || !facts.png) return false;
    ScaledImage scaled(facts.width, facts.height, to.width > 0 ? to.width : facts.width,
                       to.height > 0 ? to.height : facts.height);
    Decoding d;
    d.width = static_cast<uint32_t>(facts.width);
    d.height = static_cast<uint32_t>(facts.height);
    d.budget = to.budget;
    d.scaled = &scaled;
    if (!ReadRows(image, &d)) return false;
    out->image = scaled.Take(true);
    out->blackAndWhite = false;
    return true;
}

}  // namespace win::icons
