// PNG icon images, decoded from memory into 8-bit BGRA rows.
//
// The decoding has two parts, and does the work of the picture and no more.
//
// Everything before the image data is read by libpng, which checks it as it always has:
// - Only the chunks that the picture needs go to libpng: the header, the palette and the
//   transparency chunk, and any other critical chunk or chunk whose name is not four letters
//   (which libpng refuses). Every other ancillary chunk (text, compressed text, colour profiles,
//   anything unknown) is stepped over by its length: never inflated, kept or even checksummed.
// - libpng is then given the first IDAT chunk's header, which ends its part: it reports the
//   image's format, palette and transparency, having checked that they agree.
//
// The image data is read here, since it is nearly all the work of a large image:
// - The IDAT chunks' data is one zlib stream, inflated with ISA-L's inflater (about twice as fast
//   as zlib's on image rows) into a buffer of rows, never more than the rows: the output room
//   given to it stops at the last row's last byte, so compressed data that goes on after the
//   rows (more of the stream, more IDAT chunks, a missing end) is not inflated, beyond what the
//   inflater decodes ahead into its own output buffer (65,824 bytes at most) before it stops.
// - The rows' bytes are counted against the call's inflate budget before the first is inflated.
// - Each row is unfiltered against the row before it, expanded to 8-bit BGRA as libpng's
//   expansion does (the high byte of a 16-bit sample, grey scaled up, the palette looked up, the
//   transparency chunk turned into alpha), and handed to the scaling as it comes. An interlaced
//   image, whose rows come in passes, is put together first; any other image is never held
//   whole.
// - A chunk of image data is checksummed when all of it has been taken and the rows are not yet
//   complete. Once the last row is complete nothing after it counts (its chunk's checksum, the
//   stream's end and checksum, what follows them), as long as the chunk that holds it is all
//   there: this is what the platform shows.
//
// The size in the header is checked before anything is allocated, and libpng is told the same
// limits. libpng reports errors by longjmp: every object that lives across the jump is created
// before setjmp, so no destructor is skipped.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <png.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MORVANE_PAETH_AVX2 1
#endif

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <span>

#include "platform/shell/icon_reader.h"

namespace win::icons {

namespace {

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// No chunk that reaches libpng needs more: a palette is 768 bytes, a transparency chunk 256.
constexpr png_alloc_size_t kMaxChunkBytes = 1u << 20;
// A chunk's length field is at most 2^31 - 1.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;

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

// The seven passes of an interlaced image: the first column and row of each, and the steps
// between its columns and rows. A plain image is one pass of every pixel.
struct Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

uint32_t Along(uint32_t size, uint32_t first, uint32_t step) { return size > first ? (size - first + step - 1) / step : 0; }

// The image's format, as libpng read it from the chunks before the image data.
struct Format {
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = 0;
    int bitDepth = 0;
    int channels = 0;
    bool interlaced = false;
    // A palette image's colours, 0xAARRGGBB for every index a pixel can hold: black where the
    // palette is shorter, alpha from the transparency chunk (opaque past its end).
    std::array<uint32_t, 256> palette{};
    // A grey or RGB image's transparent colour, its samples cut to the bit depth as libpng
    // compares them.
    bool key = false;
    uint16_t keyGrey = 0, keyRed = 0, keyGreen = 0, keyBlue = 0;

    int BitsPerPixel() const { return bitDepth * channels; }
    size_t RowBytes(uint32_t columns) const {
        return static_cast<size_t>((uint64_t{columns} * static_cast<uint64_t>(BitsPerPixel()) + 7) / 8);
    }
    // The bytes of the filtered rows: one filter byte and the packed pixels per row, for each
    // pass that has pixels.
    uint64_t FilteredBytes() const {
        uint64_t total = 0;
        for (const Pass& p : interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWhole, 1)) {
            const uint32_t columns = Along(width, p.x0, p.dx), rows = Along(height, p.y0, p.dy);
            if (columns != 0) total += uint64_t{rows} * (1 + RowBytes(columns));
        }
        return total;
    }
};

// The state of libpng's part, shared with its callback. It lives in the caller's frame, so a
// longjmp out of libpng leaves it intact.
struct Header {
    Source* budget = nullptr;
    Format format;
    bool read = false;  // libpng has read all before the image data, and it was accounted for
};

void OnInfo(png_structp png, png_infop info) {
    auto* h = static_cast<Header*>(png_get_progressive_ptr(png));
    Format& f = h->format;
    if (png_get_image_width(png, info) != f.width || png_get_image_height(png, info) != f.height) {
        png_error(png, "size differs from the header");
    }
    f.colourType = png_get_color_type(png, info);
    f.bitDepth = png_get_bit_depth(png, info);
    f.channels = png_get_channels(png, info);
    f.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const bool valid = (f.colourType == PNG_COLOR_TYPE_GRAY && f.channels == 1) ||
                       (f.colourType == PNG_COLOR_TYPE_GRAY_ALPHA && f.channels == 2) ||
                       (f.colourType == PNG_COLOR_TYPE_RGB && f.channels == 3) ||
                       (f.colourType == PNG_COLOR_TYPE_RGB_ALPHA && f.channels == 4) ||
                       (f.colourType == PNG_COLOR_TYPE_PALETTE && f.channels == 1);
    if (!valid || (f.bitDepth != 1 && f.bitDepth != 2 && f.bitDepth != 4 && f.bitDepth != 8 && f.bitDepth != 16)) {
        png_error(png, "unexpected format");
    }
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p key = nullptr;
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0 &&
                              png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0;
    if (f.colourType == PNG_COLOR_TYPE_PALETTE) {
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
    if (h->budget != nullptr && !h->budget->Inflate(f.FilteredBytes())) png_error(png, "inflate budget spent");
    h->read = true;
}

void OnRow(png_structp, png_bytep, png_uint_32, int) {}
void OnEnd(png_structp, png_infop) {}

// Gives libpng the chunks before the image data that the picture needs, then the first IDAT
// chunk's header; the offset of that chunk, or 0 when libpng refused the image or the stream
// ended first.
uint64_t ReadHeader(Bytes image, Header* h) {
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
#ifdef MORVANE_FUZZ_BUILD
    // A fuzzer's mutations would otherwise end at the first checksum; here the chunks' contents
    // are what is under test.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
    png_set_progressive_read_fn(png, h, OnInfo, OnRow, OnEnd);
    auto feed = [&](uint64_t offset, uint64_t length) {
        png_process_data(png, info, const_cast<png_bytep>(image.data + offset), static_cast<size_t>(length));
    };
    if (image.Has(0, 8)) {
        feed(0, 8);
        for (uint64_t at = 8; image.Has(at, 8);) {
            const uint32_t type = image.U32BigEndian(at + 4);
            const uint64_t end = at + 12 + uint64_t{image.U32BigEndian(at)};
            if (type == kIdat) {
                feed(at, 8);
                if (h->read) idat = at;
                break;
            }
            // A chunk that runs past the end ends the stream: its rows cannot all be there.
            if (end > image.size) break;
            if (!Unneeded(type)) feed(at, end - at);
            at = end;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return idat;
}

// --- The rows ---

// One row of a pass in 8-bit BGRA (0xAARRGGBB) from its unfiltered bytes, as libpng's expansion
// with the high byte of 16-bit samples gives it.
void Expand(const Format& f, const uint8_t* in, uint32_t columns, uint32_t* out) {
    const int depth = f.bitDepth;
    auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; };
    switch (f.colourType) {
    case PNG_COLOR_TYPE_RGB_ALPHA:
        if (depth == 8) {
            for (uint32_t x = 0; x < columns; ++x, in += 4) out[x] = uint32_t{in[3]} << 24 | rgb(in[0], in[1], in[2]);
        } else {
            for (uint32_t x = 0; x < columns; ++x, in += 8) out[x] = uint32_t{in[6]} << 24 | rgb(in[0], in[2], in[4]);
        }
        return;
    case PNG_COLOR_TYPE_RGB:
        for (uint32_t x = 0; x < columns; ++x) {
            if (depth == 8) {
                const bool clear = f.key && in[0] == f.keyRed && in[1] == f.keyGreen && in[2] == f.keyBlue;
                out[x] = (clear ? 0u : 0xFF000000u) | rgb(in[0], in[1], in[2]);
                in += 3;
            } else {
                const auto sample = [&](int i) { return static_cast<uint16_t>(in[i] << 8 | in[i + 1]); };
                const bool clear = f.key && sample(0) == f.keyRed && sample(2) == f.keyGreen && sample(4) == f.keyBlue;
                out[x] = (clear ? 0u : 0xFF000000u) | rgb(in[0], in[2], in[4]);
                in += 6;
            }
        }
        return;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (uint32_t x = 0; x < columns; ++x) {
            const int step = depth == 8 ? 2 : 4;
            out[x] = uint32_t{in[step / 2]} << 24 | rgb(in[0], in[0], in[0]);
            in += step;
        }
        return;
    case PNG_COLOR_TYPE_GRAY:
        if (depth == 16) {
            for (uint32_t x = 0; x < columns; ++x, in += 2) {
                const bool clear = f.key && static_cast<uint16_t>(in[0] << 8 | in[1]) == f.keyGrey;
                out[x] = (clear ? 0u : 0xFF000000u) | rgb(in[0], in[0], in[0]);
            }
            return;
        }
        [[fallthrough]];
    default: {  // grey or palette samples of 1 to 8 bits, packed from the high bit down
        const uint32_t most = (1u << depth) - 1, scale = 255 / most;
        const bool palette = f.colourType == PNG_COLOR_TYPE_PALETTE;
        for (uint32_t x = 0; x < columns; ++x) {
            const size_t bit = size_t{x} * static_cast<size_t>(depth);
            const uint32_t v = (in[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & most;
            if (palette) {
                out[x] = f.palette[v];
            } else {
                const uint32_t g = v * scale;
                out[x] = (f.key && v == f.keyGrey ? 0u : 0xFF000000u) | rgb(g, g, g);
            }
        }
        return;
    }
    }
}

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

#ifdef __SSE2__
// The Paeth predictor of each 16-bit lane, from the left (a), above (b) and above-left (c)
// samples: the same comparisons as Paeth(), made without branches.
inline __m128i PaethPredicted(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    const __m128i toA = _mm_sub_epi16(b, c), toB = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(toA), pb = abs16(toB), pc = abs16(_mm_add_epi16(toA, toB));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
    return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
}

// The Paeth filter undone a pixel at a time, for pixels of 3 to 8 bytes: each byte of a pixel
// in its own 16-bit lane, the choice made by the same comparisons as Paeth() without branches.
// A pixel needs the one before it, so it is the chain of pixels, not of bytes, that sets the pace.
template <size_t bpp>
void PaethPixels(const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length) {
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xFF);
    auto load = [&](const uint8_t* p) {
        uint64_t v = 0;
        std::memcpy(&v, p, bpp);
        return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(v)), zero);
    };
    __m128i a = zero, c = zero;  // the left pixel and the one above it: none for the first
    for (size_t i = 0; i + bpp <= length; i += bpp) {
        const __m128i b = load(prior + i);
        const __m128i predicted = PaethPredicted(a, b, c);
        a = _mm_and_si128(_mm_add_epi16(load(in + i), predicted), low);
        c = b;
        const auto packed = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(a, zero)));
        std::memcpy(out + i, &packed, bpp);
    }
}

// The Paeth filter undone on two rows at once, for pixels of 3 or 4 bytes. A pixel needs the one
// before it, so a row is a chain of dependent steps; two rows side by side share one chain of
// vector steps: at step i, the first row's pixel i in the low half and the second row's pixel
// i - 1, whose pixels above were made by the step before, in the high half.
template <size_t bpp>
void PaethTwoRows(const uint8_t* first, const uint8_t* second, const uint8_t* prior, uint8_t* out1, uint8_t* out2,
                  uint32_t columns) {
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xFF);
    auto bytes = [](const uint8_t* p) {
        uint32_t v = 0;
        std::memcpy(&v, p, bpp);
        return _mm_cvtsi32_si128(static_cast<int>(v));
    };
    auto store = [](uint8_t* p, __m128i v) {
        const auto packed = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
        std::memcpy(p, &packed, bpp);
    };
    __m128i a = zero, c = zero;  // left and above-left of both halves
    // One step: `above` is the bytes of the prior row's pixel i, `in` the two filtered pixels'
    // bytes (the first row's i, then the second row's i - 1); gives both new pixels' bytes.
    auto step = [&](__m128i above, __m128i in) {
        // Above the second row's pixel: the first row's pixel i - 1, the low half of a.
        const __m128i b = _mm_unpacklo_epi64(_mm_unpacklo_epi8(above, zero), a);
        const __m128i predicted = PaethPredicted(a, b, c);
        a = _mm_and_si128(_mm_add_epi16(_mm_unpacklo_epi8(in, zero), predicted), low);
        c = b;
        return _mm_packus_epi16(a, zero);
    };
    // The first row's first pixel alone: the second row has no pixel before its first, so its
    // left pixel stays nothing.
    store(out1, step(bytes(prior), bytes(first)));
    a = _mm_move_epi64(a);
    for (uint32_t i = 1; i < columns; ++i) {
        const __m128i made = step(bytes(prior + i * bpp), _mm_unpacklo_epi32(bytes(first + i * bpp), bytes(second + (i - 1) * bpp)));
        store(out1 + i * bpp, made);
        store(out2 + (i - 1) * bpp, _mm_srli_si128(made, 4));
    }
    // The second row's last pixel alone.
    const __m128i made = step(zero, _mm_unpacklo_epi32(zero, bytes(second + (columns - 1) * bpp)));
    store(out2 + (columns - 1) * bpp, _mm_srli_si128(made, 4));
}
#endif

#ifdef MORVANE_PAETH_AVX2
// The Paeth filter undone on four rows at once with AVX2, for pixels of 3 or 4 bytes, where the
// processor has it: a wave whose front steps back a pixel a row. At step i the vector holds, a
// quarter each, row k's pixel i - k (its bytes in 16-bit lanes). The pixel above row k's is
// row k - 1's of the step before, so `above` is the last result moved up a quarter, with the
// prior row's pixel i in the first; above-left is the last `above`. One chain of steps gives
// four pixels.
[[gnu::target("avx2")]] inline __m256i Abs16(__m256i v) {
    return _mm256_max_epi16(v, _mm256_sub_epi16(_mm256_setzero_si256(), v));
}

// One step of the wave: in[k] is row k's filtered pixel bytes, `above` the prior row's pixel
// above row 0; a and c are the last result and the last pixels above. Gives the four new
// pixels' bytes.
[[gnu::target("avx2")]] inline void PaethStep4(__m256i& a, __m256i& c, const int (&in)[4], int above,
                                               uint32_t (&pixel)[4]) {
    const __m256i zero = _mm256_setzero_si256(), low = _mm256_set1_epi16(0xFF);
    const __m256i x = _mm256_cvtepu8_epi16(_mm_setr_epi32(in[0], in[1], in[2], in[3]));
    const __m256i first = _mm256_cvtepu8_epi16(_mm_cvtsi32_si128(above));
    const __m256i b = _mm256_blend_epi32(_mm256_permute4x64_epi64(a, _MM_SHUFFLE(2, 1, 0, 0)), first, 0x03);
    const __m256i toA = _mm256_sub_epi16(b, c), toB = _mm256_sub_epi16(a, c);
    const __m256i pa = Abs16(toA), pb = Abs16(toB), pc = Abs16(_mm256_add_epi16(toA, toB));
    const __m256i notA = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
    const __m256i notB = _mm256_cmpgt_epi16(pb, pc);
    const __m256i bOrC = _mm256_blendv_epi8(b, c, notB);
    a = _mm256_and_si256(_mm256_add_epi16(x, _mm256_blendv_epi8(a, bOrC, notA)), low);
    c = b;
    // Per 128-bit half: rows 0 and 1 in the low half's first 8 bytes, rows 2 and 3 in the high
    // half's.
    const __m256i packed = _mm256_packus_epi16(a, zero);
    const __m128i lowHalf = _mm256_castsi256_si128(packed), highHalf = _mm256_extracti128_si256(packed, 1);
    pixel[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(lowHalf));
    pixel[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(lowHalf, 4)));
    pixel[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(highHalf));
    pixel[3] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(highHalf, 4)));
}

template <size_t bpp>
[[gnu::target("avx2")]] void PaethFourRows(const uint8_t* const* rows, const uint8_t* prior, uint8_t* const* out,
                                           uint32_t columns) {
    auto bytes = [](const uint8_t* p) {
        uint32_t v = 0;
        std::memcpy(&v, p, bpp);
        return static_cast<int>(v);
    };
    __m256i a = _mm256_setzero_si256(), c = _mm256_setzero_si256();
    const int64_t begin = std::min<int64_t>(3, columns), end = int64_t{columns} + 3;
    int64_t i = 0;
    // At the wave's ends, a row's pixel may lie outside it: nothing is read or written there.
    // A row that has not begun stays all zeros (its pixels, left, above and above-left are all
    // zeros, by the row above it likewise), so its first pixel has no left or above-left.
    auto edge = [&](int64_t step) {
        int in[4] = {};
        for (int k = 0; k < 4; ++k) {
            if (step - k >= 0 && step - k < columns) in[k] = bytes(rows[k] + static_cast<size_t>(step - k) * bpp);
        }
        uint32_t pixel[4];
        PaethStep4(a, c, in, step < columns ? bytes(prior + static_cast<size_t>(step) * bpp) : 0, pixel);
        for (int k = 0; k < 4; ++k) {
            if (step - k >= 0 && step - k < columns) std::memcpy(out[k] + static_cast<size_t>(step - k) * bpp, &pixel[k], bpp);
        }
    };
    for (; i < begin; ++i) edge(i);
    const uint8_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];
    uint8_t *o0 = out[0], *o1 = out[1], *o2 = out[2], *o3 = out[3];
    for (; i < columns; ++i) {
        const auto at = static_cast<size_t>(i) * bpp;
        const int in[4] = {bytes(r0 + at), bytes(r1 + at - bpp), bytes(r2 + at - 2 * bpp), bytes(r3 + at - 3 * bpp)};
        uint32_t pixel[4];
        PaethStep4(a, c, in, bytes(prior + at), pixel);
        std::memcpy(o0 + at, &pixel[0], bpp);
        std::memcpy(o1 + at - bpp, &pixel[1], bpp);
        std::memcpy(o2 + at - 2 * bpp, &pixel[2], bpp);
        std::memcpy(o3 + at - 3 * bpp, &pixel[3], bpp);
    }
    for (; i < end; ++i) edge(i);
}
#endif

// Undoes a row's filter: `row` holds the filter byte and then `length` bytes, `prior` the
// previous row of the pass unfiltered (zeros for its first), `out` receives this one. False for
// a filter that does not exist.
bool Unfilter(const uint8_t* row, const uint8_t* prior, uint8_t* out, size_t length, size_t bpp) {
    const uint8_t* in = row + 1;
    switch (row[0]) {
    case 0:
        std::memcpy(out, in, length);
        return true;
    case 1:
        for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + (i >= bpp ? out[i - bpp] : 0));
        return true;
    case 2:
        for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + prior[i]);
        return true;
    case 3:
        for (size_t i = 0; i < length; ++i) {
            out[i] = static_cast<uint8_t>(in[i] + (((i >= bpp ? out[i - bpp] : 0) + prior[i]) >> 1));
        }
        return true;
    case 4:
#ifdef __SSE2__
        switch (bpp) {
        case 3: PaethPixels<3>(in, prior, out, length); return true;
        case 4: PaethPixels<4>(in, prior, out, length); return true;
        case 6: PaethPixels<6>(in, prior, out, length); return true;
        case 8: PaethPixels<8>(in, prior, out, length); return true;
        default: break;
        }
#endif
        for (size_t i = 0; i < length; ++i) {
            out[i] = static_cast<uint8_t>(in[i] + (i >= bpp ? Paeth(out[i - bpp], prior[i], prior[i - bpp]) : prior[i]));
        }
        return true;
    default:
        return false;
    }
}

// Takes the inflated rows, pass by pass, and hands the picture's rows to the scaling.
class Rows {
public:
    Rows(const Format& f, ScaledImage* scaled)
        : f_(f), scaled_(scaled), bpp_(static_cast<size_t>(std::max(1, f.BitsPerPixel() / 8))),
          left_(f.FilteredBytes()), colour_(f.width), mask_(f.width) {
        const size_t widest = f.RowBytes(f.width);
        prior_.resize(widest);
        current_.resize(widest);
#ifdef MORVANE_PAETH_AVX2
        for (std::vector<uint8_t>& row : more_) row.resize(widest);
#endif
        if (f.interlaced) whole_.resize(size_t{f.width} * f.height);
        StartPass();
    }
    // The bytes still to come.
    uint64_t left() const { return left_; }
    // The filtered row being filled, and how long it is with its filter byte.
    size_t RowLength() const { return 1 + f_.RowBytes(columns_); }
    // Takes one whole filtered row of the current pass; false for a damaged one. A row without
    // a filter is used where it lies, and stays the prior row until the next one or Keep().
    bool Take(const uint8_t* row) {
        const size_t length = RowLength() - 1;
        const uint8_t* unfiltered = row + 1;
        if (row[0] != 0) {
            if (!Unfilter(row, priorRow_, current_.data(), length, bpp_)) return false;
            unfiltered = current_.data();
        }
        Use(unfiltered);
        if (unfiltered == current_.data()) {
            std::swap(prior_, current_);
            priorRow_ = prior_.data();
        } else {
            priorRow_ = unfiltered;
        }
        Advance();
        return true;
    }
    // Copies the prior row to the decoder's own room, when it still lies where it came: before
    // the caller reuses that room.
    void Keep() {
        if (priorRow_ != prior_.data()) {
            std::memmove(prior_.data(), priorRow_, f_.RowBytes(columns_));
            priorRow_ = prior_.data();
        }
    }
    // Whether the rows went to the scaling as R, G, B, A words (AlphaRow), whose red and blue
    // are the wrong way round for the platform's 0xAARRGGBB.
    bool SwapsRedAndBlue() const {
        return !f_.interlaced && f_.bitDepth == 8 && f_.colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    }
#ifdef __SSE2__
    // How many of the next rows, whose bytes from `rows` on are `available`, can be undone
    // together: 4 where the processor has AVX2, else 2, rows that are whole, in the same pass
    // and Paeth-filtered, with pixels of 3 or 4 bytes; 0 when not even two are.
    int PaethRun(const uint8_t* rows, size_t available) const {
        if (bpp_ != 3 && bpp_ != 4) return 0;
        const size_t length = RowLength();
        auto paeth = [&](uint32_t count) {
            if (available < count * length || row_ + count > rowCount_) return false;
            for (size_t r = 0; r < count; ++r) {
                if (rows[r * length] != 4) return false;
            }
            return true;
        };
#ifdef MORVANE_PAETH_AVX2
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2 && paeth(4)) return 4;
#endif
        return paeth(2) ? 2 : 0;
    }
    // Takes the `count` rows at `rows` that PaethRun allowed.
    void TakePaeth(const uint8_t* rows, int count) {
#ifdef MORVANE_PAETH_AVX2
        if (count == 4) {
            TakeFour(rows);
            return;
        }
#endif
        TakeTwo(rows);
    }
#endif

private:
#ifdef __SSE2__
#ifdef MORVANE_PAETH_AVX2
    // Takes four Paeth rows at `rows`, undoing their filters together.
    void TakeFour(const uint8_t* rows) {
        const size_t length = RowLength();
        const uint8_t* in[4];
        for (size_t k = 0; k < 4; ++k) in[k] = rows + k * length + 1;
        // The last row goes where the prior row was: each prior byte is read before it.
        uint8_t* out[4] = {current_.data(), more_[0].data(), more_[1].data(), prior_.data()};
        if (bpp_ == 3) {
            PaethFourRows<3>(in, priorRow_, out, columns_);
        } else {
            PaethFourRows<4>(in, priorRow_, out, columns_);
        }
        priorRow_ = prior_.data();
        for (uint8_t* row : out) {
            Use(row);
            Advance();
        }
    }
#endif
    // Takes two Paeth rows at `rows`, undoing their filters together.
    void TakeTwo(const uint8_t* rows) {
        const size_t length = RowLength() - 1;
        // The second row goes where the prior row was: each prior byte is read before it.
        if (bpp_ == 3) {
            PaethTwoRows<3>(rows + 1, rows + length + 2, priorRow_, current_.data(), prior_.data(), columns_);
        } else {
            PaethTwoRows<4>(rows + 1, rows + length + 2, priorRow_, current_.data(), prior_.data(), columns_);
        }
        priorRow_ = prior_.data();
        Use(current_.data());
        Advance();
        Use(prior_.data());
        Advance();
    }
#endif

    // Hands on the current row of the pass, unfiltered.
    void Use(const uint8_t* unfiltered) {
        const uint32_t y = pass_.y0 + row_ * pass_.dy;
        if (!f_.interlaced) {
            if (!Combined(y, unfiltered)) {
                Expand(f_, unfiltered, f_.width, colour_.data());
                Hand(y, colour_.data());
            }
        } else {
            Expand(f_, unfiltered, columns_, colour_.data());
            uint32_t* line = whole_.data() + size_t{y} * f_.width;
            for (uint32_t i = 0; i < columns_; ++i) line[pass_.x0 + i * pass_.dx] = colour_[i];
        }
    }
    // Moves past the current row, to the next pass when it was the last of its own; once all
    // are there, an interlaced image goes to the scaling.
    void Advance() {
        left_ -= RowLength();
        if (++row_ == rowCount_) {
            ++passIndex_;
            StartPass();
        }
        if (left_ == 0 && f_.interlaced) {
            for (uint32_t r = 0; r < f_.height; ++r) Hand(r, whole_.data() + size_t{r} * f_.width);
        }
    }

    // Moves to the first pass from passIndex_ on that has pixels, with a prior row of zeros.
    void StartPass() {
        for (const int passes = f_.interlaced ? 7 : 1; passIndex_ < passes; ++passIndex_) {
            pass_ = f_.interlaced ? kAdam7[passIndex_] : kWhole;
            columns_ = Along(f_.width, pass_.x0, pass_.dx);
            rowCount_ = Along(f_.height, pass_.y0, pass_.dy);
            if (columns_ != 0 && rowCount_ != 0) {
                row_ = 0;
                std::fill(prior_.begin(), prior_.end(), uint8_t{0});
                priorRow_ = prior_.data();
                return;
            }
        }
    }
    // Row y of an 8-bit RGBA image, or of an 8-bit RGB one without a transparent colour, to the
    // scaling, its pixels combined straight from the row's bytes: AND works byte by byte, so the
    // bytes' order can be put right once the picture is made, and a combined pixel's mask is 1
    // where none of its pixels is opaque. False for any other image.
    bool Combined(uint32_t y, const uint8_t* row) {
        if (f_.bitDepth != 8 || !(f_.colourType == PNG_COLOR_TYPE_RGB_ALPHA || (f_.colourType == PNG_COLOR_TYPE_RGB && !f_.key))) {
            return false;
        }
        if (f_.colourType == PNG_COLOR_TYPE_RGB) {
            scaled_->RowBy(static_cast<int32_t>(y), [row](int32_t first, int32_t count, uint32_t* colour, uint8_t* mask) {
                uint8_t r = 0xFF, g = 0xFF, b = 0xFF;
                for (const uint8_t *p = row + size_t(first) * 3, *end = p + size_t(count) * 3; p < end; p += 3) {
                    r &= p[0];
                    g &= p[1];
                    b &= p[2];
                }
                *colour = 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
                *mask = count == 0 ? 1 : 0;
            });
            return true;
        }
        // As words whose bytes are R, G, B, A in memory order: red and blue trade places once
        // the picture is whole (SwapsRedAndBlue).
        scaled_->AlphaRow(static_cast<int32_t>(y), row);
        return true;
    }
    // Row y of the picture to the scaling. A PNG image has no AND mask: the platform's mask is 1
    // wherever the alpha is below 255.
    void Hand(uint32_t y, const uint32_t* colour) {
        for (uint32_t x = 0; x < f_.width; ++x) mask_[x] = colour[x] >> 24 == 0xFF ? 0 : 1;
        scaled_->Row(static_cast<int32_t>(y), colour, mask_.data());
    }

    const Format& f_;
    ScaledImage* scaled_;
    size_t bpp_;  // bytes per complete pixel, at least 1: how far back the filters look
    uint64_t left_;
    int passIndex_ = 0;
    Pass pass_ = kWhole;
    uint32_t columns_ = 0, rowCount_ = 0, row_ = 0;
    std::vector<uint8_t> prior_, current_;
#ifdef MORVANE_PAETH_AVX2
    std::vector<uint8_t> more_[2];  // rows undone together with current_ (TakeFour)
#endif
    const uint8_t* priorRow_ = nullptr;  // the previous row of the pass, unfiltered
    std::vector<uint32_t> colour_;
    std::vector<uint8_t> mask_;
    std::vector<uint32_t> whole_;  // an interlaced image, as its passes fill it
};

// How much inflated data is held at a time: whole rows of a large image, so the inflater runs
// long stretches between rows.
constexpr size_t kInflatedBuffer = 64 * 1024;

// Inflates the IDAT chunks from `at` on into `rows` until the rows are complete; true when they
// are and the chunk that holds the last one is all there.
bool InflateRows(Bytes image, uint64_t at, Rows& rows) {
    // Neither the state nor the buffer is cleared first: isal_inflate_init sets what the inflater
    // reads, and only inflated bytes are read from the buffer. A small image's buffer is its rows.
    std::unique_ptr<inflate_state> state(new inflate_state);
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_DEFLATE;  // the zlib header is read below; its checksum is never reached
    uint8_t header[2];
    int headerBytes = 0;
    const auto room = static_cast<size_t>(
        std::min<uint64_t>(rows.left(), std::max<uint64_t>(kInflatedBuffer, 2 * rows.RowLength())));
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[room]);
    size_t held = 0;  // inflated bytes in buffer, not yet taken as rows
    for (;;) {
        if (!image.Has(at, 8)) return false;
        const uint32_t length = image.U32BigEndian(at);
        if (image.U32BigEndian(at + 4) != kIdat || length > kMaxChunkLength) return false;
        const uint64_t end = at + 12 + uint64_t{length};
        const bool whole = end <= image.size;
        const uint8_t* data = image.data + at + 8;
        auto n = static_cast<size_t>(std::min<uint64_t>(length, image.size - (at + 8)));
        while (headerBytes < 2 && n > 0) {
            header[headerBytes++] = *data++;
            --n;
            if (headerBytes == 2) {
                // Deflate, a window of at most 32 KiB, the check bits right, no preset dictionary.
                if ((header[0] & 0x0F) != 8 || (header[0] >> 4) > 7 || (header[0] << 8 | header[1]) % 31 != 0 ||
                    (header[1] & 0x20) != 0) {
                    return false;
                }
                state->hist_bits = (header[0] >> 4) + 8u;  // no distance reaches past the window it declares
            }
        }
        state->next_in = const_cast<uint8_t*>(data);
        state->avail_in = static_cast<uint32_t>(n);
        while (headerBytes == 2) {
            // Room in the buffer, and never past the last row: rows.left() counts the rows' bytes
            // not yet taken, of which `held` are already here.
            const uint64_t space = std::min<uint64_t>(room - held, rows.left() - held);
            const uint32_t inputBefore = state->avail_in;
            state->next_out = buffer.get() + held;
            state->avail_out = static_cast<uint32_t>(space);
            const int result = isal_inflate(state.get());
            const size_t made = space - state->avail_out;
            held += made;
            size_t used = 0;
            while (held - used >= rows.RowLength() && rows.left() > 0) {
                const size_t row = rows.RowLength();
#ifdef __SSE2__
                if (const int run = rows.PaethRun(buffer.get() + used, held - used); run != 0) {
                    rows.TakePaeth(buffer.get() + used, run);
                    used += static_cast<size_t>(run) * row;
                    continue;
                }
#endif
                if (!rows.Take(buffer.get() + used)) return false;
                used += row;
            }
            if (rows.left() == 0) return whole;
            rows.Keep();
            std::memmove(buffer.get(), buffer.get() + used, held - used);
            held -= used;
            if (result < 0 || state->block_state == ISAL_BLOCK_FINISH) return false;
            if (made == 0 && state->avail_in == inputBefore) {
                // Nothing more comes of this chunk: on to the next, unless the inflater is stuck.
                if (state->avail_in != 0) return false;
                break;
            }
        }
        if (!whole) return false;
#ifndef MORVANE_FUZZ_BUILD
        // All of this chunk was taken and the rows go on: its checksum counts.
        const uint32_t crc = crc32_gzip_refl(0, image.data + at + 4, uint64_t{length} + 4);
        if (crc != image.U32BigEndian(end - 4)) return false;
#endif
        at = end;
    }
}

}  // namespace

bool DecodePngImage(Bytes image, DecodedImage* out, const DecodeTo& to) {
    ImageFacts facts;
    if (!PeekImage(image, &facts) || !facts.png) return false;
    Header header;
    header.budget = to.budget;
    header.format.width = static_cast<uint32_t>(facts.width);
    header.format.height = static_cast<uint32_t>(facts.height);
    const uint64_t idat = ReadHeader(image, &header);
    if (idat == 0) return false;
    ScaledImage scaled(facts.width, facts.height, to.width > 0 ? to.width : facts.width,
                       to.height > 0 ? to.height : facts.height);
    Rows rows(header.format, &scaled);
    if (rows.left() == 0 || !InflateRows(image, idat, rows)) return false;
    if (rows.SwapsRedAndBlue()) {
        scaled.MapColours([](uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); });
    }
    out->image = scaled.Take(true);
    out->blackAndWhite = false;
    return true;
}

}  // namespace win::icons
