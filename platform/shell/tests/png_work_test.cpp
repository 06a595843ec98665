// PNG images cost their picture: what is inflated during a call is measured here, beside the
// decoder, by standing in for both inflaters in this test program (ISA-L's, which inflates the
// image data, and zlib's, which libpng would use for any compressed chunk it read): every call
// to either comes here first and is passed on, so the tests count the bytes that really came
// out of them, whatever the decoder reports. Text chunks are never inflated; compressed data
// after the last row is never inflated; and every kind of PNG still decodes as libpng's own
// reader reads it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <isa-l/igzip_lib.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/shell/icon_reader.h"
#include "platform/shell/tests/crafted_files.h"
#include "platform/shell/tests/icon_builders.h"

namespace {
uint64_t g_inflated = 0;  // bytes that either inflater has put out in this process
uint64_t g_ahead = 0;     // bytes ISA-L's last call inflated into its own buffer, not yet put out
// The most that ISA-L inflates ahead of what it puts out: its own output buffer.
constexpr uint64_t kInflaterAhead = sizeof(inflate_state::tmp_out_buffer);
}

// Every zlib inflate of this process, libpng's included, comes here and is passed on.
extern "C" int inflate(z_streamp stream, int flush) {
    using Inflate = int (*)(z_streamp, int);
    static const auto real = reinterpret_cast<Inflate>(dlsym(RTLD_NEXT, "inflate"));
    const uLong before = stream->total_out;
    const int result = real(stream, flush);
    g_inflated += stream->total_out - before;
    return result;
}

// Every ISA-L inflate of this process comes here and is passed on.
extern "C" int isal_inflate(inflate_state* state) {
    using Inflate = int (*)(inflate_state*);
    static const auto real = reinterpret_cast<Inflate>(dlsym(RTLD_NEXT, "isal_inflate"));
    const uint32_t before = state->total_out;
    const int result = real(state);
    g_inflated += state->total_out - before;
    g_ahead = static_cast<uint64_t>(state->tmp_out_valid - state->tmp_out_processed);
    return result;
}

using namespace win;

namespace {

constexpr UINT kCount = 0xFFFFFFFFu;
constexpr uint64_t kMiB = 1u << 20;

// One call for icon 0 of a file, with its work and what the inflaters inflated meanwhile.
struct Call {
    HICON icon = 0;
    icons::Work work;
    uint64_t inflated = 0;
    explicit Call(const crafted::Bytes& bytes) {
        test_icons::TempFile file(bytes);
        g_inflated = 0;
        g_ahead = 0;
        icon = icons::ExtractIconFromPath(file.path(), 0, &work);
        inflated = g_inflated + g_ahead;
    }
    ~Call() {
        if (icon != 0) DestroyIcon(icon);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
};

class PngWork : public test_icons::NoHandlesLeft {};

// The icon shows PngStream's 32 x 32 picture: colour where it is opaque, nothing where not.
void ExpectPicture(HICON icon) {
    ASSERT_NE(icon, 0u);
    const IconImage* image = GetIconImage(icon);
    ASSERT_EQ(image->width, 32);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const uint32_t p = crafted::PngPixel(x, y);
            const size_t i = y * 32 + x;
            ASSERT_EQ(image->mask[i], p >> 24 == 0 ? 1 : 0) << x << "," << y;
            if (p >> 24 != 0) {
                ASSERT_EQ(image->pixels[i] & 0xFFFFFFu, p & 0xFFFFFFu) << x << "," << y;
            }
        }
    }
}

TEST_F(PngWork, TextAndUnknownChunksAreSteppedOverUninflated) {
    // 40 compressed text chunks (zTXt and iTXt) of about 1 KB, each inflating to 1 MiB, then a
    // plain text chunk and an unknown one: they were inflated and kept, 40 MiB for one call.
    const crafted::Bytes png = crafted::PngStream({.texts = 40, .textBytes = 1 << 20});
    const uint64_t rows = crafted::PngRowBytes(32, 32);
    for (const auto& [what, bytes] : {std::pair{"icon file", crafted::IconFileOf(png)},
                                      std::pair{"DLL", crafted::PeFileOf(50, png)}}) {
        SCOPED_TRACE(what);
        Call call(bytes);
        ExpectPicture(call.icon);
        EXPECT_EQ(call.work.bytesInflated, rows);
        // The rows: the stream ends after them, so the inflater has nothing more to do.
        EXPECT_GE(call.inflated, rows);
        EXPECT_LE(call.inflated, rows + 64);
        EXPECT_LE(call.work.bytesRead, png.size() + 64 * 1024);
    }
}

// A 32 x 32 PngStream with one IDAT chunk, damaged by `damage`.
crafted::Bytes Damaged(const std::function<void(crafted::Bytes&)>& damage) {
    crafted::Bytes png = crafted::PngStream({});
    damage(png);
    return png;
}
// Where the IEND chunk (12 bytes) begins, and so the IDAT chunk's checksum ends.
size_t IendOf(const crafted::Bytes& png) { return png.size() - 12; }

TEST_F(PngWork, CompressedDataAfterTheLastRowIsNeverInflated) {
    // The picture is its rows. Whatever the stream holds after them was inflated to its end
    // (64 MiB here, a GiB in a 1 MB file); now nothing after the last row counts. The platform
    // shows such a picture when its stream ends well; where the stream lacks its end or its
    // checksum is wrong, it shows none, which only inflating all that follows the rows could
    // find out: here the picture is shown.
    const uint64_t rows = crafted::PngRowBytes(32, 32);
    const struct {
        const char* what;
        crafted::Bytes png;
    } cases[] = {
        {"64 MiB of zeros after the rows, in IDAT chunks of 64 KiB", crafted::PngStream({.trailingBytes = 64 * kMiB})},
        {"the same in IDAT chunks of 1 KiB", crafted::PngStream({.trailingBytes = 64 * kMiB, .idatBytes = 1024})},
        {"the same in one IDAT chunk", crafted::PngStream({.trailingBytes = 64 * kMiB, .idatBytes = 1 << 20})},
        {"the same, the stream without its end and no IEND",
         crafted::PngStream({.trailingBytes = 64 * kMiB, .complete = false})},
        {"nothing after the rows, the stream without its end and no IEND", crafted::PngStream({.complete = false})},
        {"the stream's checksum wrong", Damaged([](crafted::Bytes& b) { b.at(IendOf(b) - 5) ^= 0xFF; })},
        {"the IDAT chunk's checksum wrong (the platform shows it)",
         Damaged([](crafted::Bytes& b) { b.at(IendOf(b) - 1) ^= 0xFF; })},
        {"no IEND (the platform shows it)", Damaged([](crafted::Bytes& b) { b.resize(IendOf(b)); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Call call(crafted::IconFileOf(c.png));
        ExpectPicture(call.icon);
        EXPECT_EQ(call.work.bytesInflated, rows);
        // The rows, and at most what the inflater decodes ahead into its own buffer (64 KiB and
        // a little) before it stops for want of room to put it.
        EXPECT_GE(call.inflated, rows);
        EXPECT_LE(call.inflated, rows + kInflaterAhead);
    }
}

TEST_F(PngWork, ImagesWhoseRowsAreNotAllThereGiveNoIcon) {
    // Cut inside the rows' data: no picture; nor, as on the platform, when the chunk that holds
    // the last row is cut short after it. The rows' bytes were still all the decoder was given
    // to inflate, and zlib put out no more than it had.
    const crafted::Bytes whole = crafted::PngStream({.width = 64, .height = 64});
    const size_t iend = IendOf(whole);
    for (size_t cut : {iend - 4, iend - 200, size_t{8 + 25 + 12 + 10}, size_t{8 + 25}}) {
        SCOPED_TRACE(cut);
        Call call(crafted::IconFileOf(crafted::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))));
        EXPECT_EQ(call.icon, 0u);
        EXPECT_LE(call.inflated, crafted::PngRowBytes(64, 64));
    }
}

// The offsets of a PNG's chunks of type `type`.
std::vector<size_t> ChunksOf(const crafted::Bytes& png, const char* type) {
    std::vector<size_t> found;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
        if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4))) found.push_back(at);
        at += 12 + length;
    }
    return found;
}
// Sets the checksum of the chunk at `at` right for its type and data.
void Recheck(crafted::Bytes& png, size_t at) {
    const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
    const auto crc = static_cast<uint32_t>(crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4)));
    for (int i = 0; i < 4; ++i) png[at + 8 + length + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}
// Rewrites the zlib header at the start of the first IDAT chunk's data (checked again).
crafted::Bytes WithZlibHeader(uint8_t method, uint8_t flags) {
    crafted::Bytes png = crafted::PngStream({});
    const size_t idat = ChunksOf(png, "IDAT").at(0);
    flags = static_cast<uint8_t>((flags & 0xE0) | (31 - (method * 256 + (flags & 0xE0)) % 31) % 31);
    png[idat + 8] = method;
    png[idat + 9] = flags;
    Recheck(png, idat);
    return png;
}

TEST_F(PngWork, ImageDataInAnyChunkingDecodesAndDamagedDataGivesNoIcon) {
    // One byte per IDAT chunk, the zlib header split across two: the picture as ever.
    {
        Call call(crafted::IconFileOf(crafted::PngStream({.idatBytes = 1})));
        ExpectPicture(call.icon);
        EXPECT_EQ(call.inflated, crafted::PngRowBytes(32, 32));
    }
    const crafted::Bytes split = crafted::PngStream({.idatBytes = 512});
    const size_t second = ChunksOf(split, "IDAT").at(1);
    const struct {
        const char* what;
        crafted::Bytes png;
    } cases[] = {
        {"a filter type that does not exist", crafted::PngStream({.filter = 5})},
        {"a zlib method other than deflate", WithZlibHeader(0x77, 0xDA)},
        {"a zlib window over 32 KiB", WithZlibHeader(0x88, 0xDA)},
        {"a preset dictionary", WithZlibHeader(0x78, 0xDA | 0x20)},
        {"a zlib header whose check bits are wrong",
         [] {
             crafted::Bytes png = crafted::PngStream({});
             const size_t idat = ChunksOf(png, "IDAT").at(0);
             png[idat + 9] ^= 0x01;
             Recheck(png, idat);
             return png;
         }()},
        {"a chunk between the IDAT chunks before the last row",
         [&] {
             crafted::Bytes png = split;
             const uint8_t text[] = {0, 0, 0, 1, 't', 'E', 'X', 't', 'a', 0, 0, 0, 0};
             png.insert(png.begin() + static_cast<std::ptrdiff_t>(second), std::begin(text), std::end(text));
             Recheck(png, second);
             return png;
         }()},
        {"an IDAT chunk before the last row with its checksum wrong",
         [&] {
             crafted::Bytes png = split;
             png[second - 1] ^= 0xFF;
             return png;
         }()},
        {"an IDAT chunk whose length is over 2^31 - 1",
         [&] {
             crafted::Bytes png = split;
             png[second] = 0x80;
             return png;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Call call(crafted::IconFileOf(c.png));
        EXPECT_EQ(call.icon, 0u);
        EXPECT_LE(call.inflated, crafted::PngRowBytes(32, 32));
    }
}

// --- Every kind of PNG decodes as libpng's sequential reader reads it ---

struct Format {
    int colourType;
    int bitDepth;
    bool transparency;  // a tRNS chunk (for grey, RGB and palette images)
    bool shortPalette = false;  // a palette of fewer colours than the pixels' indices reach
};

// A PNG of the format, interlaced or not, whose samples are a pattern of the coordinates.
crafted::Bytes Encode(const Format& f, uint32_t width, uint32_t height, bool interlaced) {
    crafted::Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "png write failed";
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* o = static_cast<crafted::Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        [](png_structp) {});
    png_set_check_for_invalid_index(png, 0);  // a short palette's indices are written as they are
    png_set_IHDR(png, info, width, height, f.bitDepth, f.colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int entries = (1 << (f.bitDepth < 8 ? f.bitDepth : 8)) / (f.shortPalette ? 3 : 1);
    std::vector<png_color> palette(static_cast<size_t>(entries));
    if (f.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < entries; ++i) {
            palette[static_cast<size_t>(i)] = {static_cast<png_byte>(i * 53), static_cast<png_byte>(255 - i * 7),
                                               static_cast<png_byte>(i * i)};
        }
        png_set_PLTE(png, info, palette.data(), entries);
    }
    std::vector<png_byte> alphas(static_cast<size_t>(entries) / 2 + 1);
    for (size_t i = 0; i < alphas.size(); ++i) alphas[i] = static_cast<png_byte>(i * 97);
    png_color_16 key{};
    key.gray = 1;
    key.red = 3;
    key.green = 5;
    key.blue = 7;
    if (f.transparency) {
        png_set_tRNS(png, info, alphas.data(), f.colourType == PNG_COLOR_TYPE_PALETTE ? static_cast<int>(alphas.size()) : 0,
                     &key);
    }
    png_write_info(png, info);
    if (f.bitDepth == 16) png_set_swap(png);  // rows below are little-endian samples
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(rowBytes, 0));
    const uint32_t maxSample = (1u << f.bitDepth) - 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Samples that hit the tRNS key now and then: (1, 3, 5, 7) at x + y = 3.
                uint32_t v = (x * 7 + y * 13 + static_cast<uint32_t>(c) * 29 + x * y) & maxSample;
                if (x + y == 3) v = std::min<uint32_t>(static_cast<uint32_t>(c == 0 && channels < 3 ? 1 : 3 + 2 * c), maxSample);
                const size_t sample = static_cast<size_t>(x) * static_cast<size_t>(channels) + static_cast<size_t>(c);
                if (f.bitDepth == 16) {
                    rows[y][sample * 2] = static_cast<png_byte>(v);
                    rows[y][sample * 2 + 1] = static_cast<png_byte>(v >> 8);
                } else if (f.bitDepth == 8) {
                    rows[y][sample] = static_cast<png_byte>(v);
                } else {
                    const size_t bit = sample * static_cast<size_t>(f.bitDepth);
                    rows[y][bit / 8] |= static_cast<png_byte>(v << (8 - f.bitDepth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> pointers(height);
    for (uint32_t y = 0; y < height; ++y) pointers[y] = rows[y].data();
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libpng's sequential reader over the whole stream, with the same expansion to 8-bit RGBA;
// colours as 0xAARRGGBB.
std::vector<uint32_t> ReadSequentially(const crafted::Bytes& bytes) {
    struct Reader {
        const crafted::Bytes* bytes;
        size_t at = 0;
    } reader{&bytes};
    std::vector<uint32_t> argb;
    std::vector<png_byte> rgba;
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t length) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        if (r->at + length > r->bytes->size()) png_error(p, "past the end");
        std::copy_n(r->bytes->data() + r->at, length, out);
        r->at += length;
    });
    png_set_check_for_invalid_index(png, 0);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    rgba.resize(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) rows.push_back(rgba.data() + size_t{y} * width * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        argb.push_back(uint32_t{rgba[i + 3]} << 24 | uint32_t{rgba[i]} << 16 | uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
    }
    return argb;
}

TEST_F(PngWork, EveryColourTypeDepthAndInterlacingDecodesAsLibpngReadsIt) {
    const Format formats[] = {
        {PNG_COLOR_TYPE_GRAY, 1, false},        {PNG_COLOR_TYPE_GRAY, 2, true},
        {PNG_COLOR_TYPE_GRAY, 4, false},        {PNG_COLOR_TYPE_GRAY, 8, true},
        {PNG_COLOR_TYPE_GRAY, 16, true},        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false}, {PNG_COLOR_TYPE_RGB, 8, false},
        {PNG_COLOR_TYPE_RGB, 8, true},          {PNG_COLOR_TYPE_RGB, 16, true},
        {PNG_COLOR_TYPE_RGB_ALPHA, 8, false},   {PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
        {PNG_COLOR_TYPE_PALETTE, 1, false},     {PNG_COLOR_TYPE_PALETTE, 2, true},
        {PNG_COLOR_TYPE_PALETTE, 4, true},      {PNG_COLOR_TYPE_PALETTE, 8, false},
        {PNG_COLOR_TYPE_PALETTE, 8, true},
        {PNG_COLOR_TYPE_PALETTE, 2, true, true},  {PNG_COLOR_TYPE_PALETTE, 8, false, true},
    };
    // Sizes with empty passes (1 x 1, 2 x 1, 1 x 5), odd ones, and the standard size.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {2, 1}, {1, 5}, {3, 2}, {7, 9}, {13, 17}, {32, 32}};
    for (const Format& f : formats) {
        for (bool interlaced : {false, true}) {
            for (const auto& [width, height] : sizes) {
                SCOPED_TRACE(testing::Message() << "colour type " << f.colourType << ", " << f.bitDepth << " bits"
                                                << (f.transparency ? ", tRNS" : "") << (interlaced ? ", interlaced" : "")
                                                << ", " << width << " x " << height);
                const crafted::Bytes png = Encode(f, width, height, interlaced);
                const std::vector<uint32_t> expected = ReadSequentially(png);
                ASSERT_EQ(expected.size(), size_t{width} * height);
                icons::DecodedImage decoded;
                ASSERT_TRUE(icons::DecodePngImage({png.data(), png.size()}, &decoded));
                EXPECT_EQ(decoded.image.colour, expected);
            }
        }
    }
}

TEST_F(PngWork, EveryFilterOnEveryRowDecodesAsLibpngReadsIt) {
    // Every row under one filter (so each runs many rows in a row of the same kind), RGBA and
    // RGB, at sizes from one pixel on: against libpng's reader, pixel for pixel.
    // 300 x 40 rows fill the inflated buffer unevenly, so runs of rows end anywhere.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {1, 4}, {2, 3}, {5, 4}, {33, 17}, {64, 65}, {300, 40}};
    for (uint8_t filter = 0; filter <= 4; ++filter) {
        for (bool alpha : {true, false}) {
            for (const auto& [width, height] : sizes) {
                SCOPED_TRACE(testing::Message() << "filter " << int{filter} << (alpha ? ", RGBA " : ", RGB ") << width
                                                << " x " << height);
                const crafted::Bytes png =
                    crafted::PngStream({.width = width, .height = height, .alpha = alpha, .filter = filter});
                const std::vector<uint32_t> expected = ReadSequentially(png);
                ASSERT_EQ(expected.size(), size_t{width} * height);
                icons::DecodedImage decoded;
                ASSERT_TRUE(icons::DecodePngImage({png.data(), png.size()}, &decoded));
                EXPECT_EQ(decoded.image.colour, expected);
            }
        }
    }
}

}  // namespace
