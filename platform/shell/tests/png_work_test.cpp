// PNG images cost their picture: what is inflated during a call is measured here, beside the
// decoder, by standing in for both inflaters in this test program (ISA-L's, which inflates the
// image data, and zlib's, which libpng would use for any compressed chunk it read): every call
// to either comes here first and is passed on, so the tests count the bytes that really came
// out of them, whatever the decoder reports. Text chunks are never inflated, and compressed data
// after the last row is never inflated. (How every kind of PNG decodes is checked against libpng
// in platform/imaging/tests/png_decode_test.cpp.)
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
#include "platform/shell/icon_readers.h"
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
    // (64 MiB here, a GiB in a 1 MB file); now nothing after the last row is inflated: more data
    // than the rows is taken as it is, as libpng takes it. Where the stream ends after the rows,
    // it must end whole with its checksum and its chunk's checksum right, as libpng has them:
    // otherwise no picture.
    const uint64_t rows = crafted::PngRowBytes(32, 32);
    const struct {
        const char* what;
        crafted::Bytes png;
        bool shown = true;
    } cases[] = {
        {"64 MiB of zeros after the rows, in IDAT chunks of 64 KiB", crafted::PngStream({.trailingBytes = 64 * kMiB})},
        {"the same in IDAT chunks of 1 KiB", crafted::PngStream({.trailingBytes = 64 * kMiB, .idatBytes = 1024})},
        {"the same in one IDAT chunk", crafted::PngStream({.trailingBytes = 64 * kMiB, .idatBytes = 1 << 20})},
        {"the same, the stream without its end and no IEND",
         crafted::PngStream({.trailingBytes = 64 * kMiB, .complete = false})},
        {"nothing after the rows, the stream without its end and no IEND", crafted::PngStream({.complete = false}),
         false},
        {"the stream's checksum wrong", Damaged([](crafted::Bytes& b) { b.at(IendOf(b) - 5) ^= 0xFF; }), false},
        {"the IDAT chunk's checksum wrong", Damaged([](crafted::Bytes& b) { b.at(IendOf(b) - 1) ^= 0xFF; }), false},
        {"no IEND (the platform shows it)", Damaged([](crafted::Bytes& b) { b.resize(IendOf(b)); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Call call(crafted::IconFileOf(c.png));
        if (c.shown) {
            ExpectPicture(call.icon);
        } else {
            EXPECT_EQ(call.icon, 0u);
        }
        EXPECT_EQ(call.work.bytesInflated, rows);
        // The rows, and at most what the inflater decodes ahead into its own buffer (64 KiB and
        // a little) before it stops for want of room to put it.
        if (c.shown) {
            EXPECT_GE(call.inflated, rows);
        }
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

}  // namespace
