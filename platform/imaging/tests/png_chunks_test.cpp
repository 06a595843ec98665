// The chunk reader's two ways against each other: without libpng it must answer exactly as
// libpng's walk does (the IDAT chunk's offset or 0, the same format, the same budget spent),
// and answer by itself for every plain stream, on streams made around the plain ones: each
// header field out of range, chunks before, between and in place of the header, IDAT lengths
// up to the largest the standard allows, cut streams, a budget nearly spent, and random damage.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/imaging/png/png_chunks.h"

namespace {

using imaging::Budget;
using imaging::png::Format;
using Bytes = std::vector<uint8_t>;

void PutBigEndian(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk of `type` holding `data`, its checksum right unless `badChecksum`; `length` in place
// of the data's length where given (the data is then what there is of it).
Bytes Chunk(const char* type, const Bytes& data, bool badChecksum = false, std::optional<uint32_t> length = {}) {
    Bytes out;
    PutBigEndian(out, length.value_or(static_cast<uint32_t>(data.size())));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(), static_cast<uInt>(data.size()));
    PutBigEndian(out, static_cast<uint32_t>(crc) ^ (badChecksum ? 1u : 0u));
    return out;
}

struct Header {
    uint32_t width = 16, height = 16;
    uint8_t depth = 8, colour = 6, compression = 0, filter = 0, interlace = 0;
};

Bytes HeaderData(const Header& h) {
    Bytes data;
    PutBigEndian(data, h.width);
    PutBigEndian(data, h.height);
    data.insert(data.end(), {h.depth, h.colour, h.compression, h.filter, h.interlace});
    return data;
}

// The bytes of the filtered rows of an image of the header's format.
uint64_t RowBytes(const Header& h) {
    Format f;
    f.width = h.width;
    f.height = h.height;
    f.bitDepth = h.depth;
    f.channels = h.colour == 0 || h.colour == 3 ? 1 : h.colour == 4 ? 2 : h.colour == 2 ? 3 : 4;
    f.interlaced = h.interlace == 1;
    return f.FilteredBytes();
}

// Rows of zeros, deflated.
Bytes Deflated(uint64_t bytes) {
    const Bytes rows(static_cast<size_t>(bytes), 0);
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    Bytes out(size);
    compress(out.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
    out.resize(size);
    return out;
}

Bytes Stream(const std::vector<Bytes>& chunks) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// A plain stream of the header's format: header, image data, end.
Bytes Plain(const Header& h) {
    return Stream({Chunk("IHDR", HeaderData(h)), Chunk("IDAT", Deflated(RowBytes(h))), Chunk("IEND", {})});
}

// Both ways over `png` as an image whose header gives width x height, with budgets that have
// already inflated `inflated` bytes. Whether the way without libpng answered; where it did, its
// answer, format and budget must be libpng's, and where not, its budget untouched.
bool SameAnswer(const Bytes& png, uint32_t width, uint32_t height, uint64_t inflated = 0) {
    Budget withLibpng, without;
    withLibpng.Inflate(inflated);
    without.Inflate(inflated);
    Format expected, got;
    const imaging::Bytes bytes{png.data(), png.size()};
    const uint64_t idat = imaging::png::ReadFormatWithLibpng(bytes, width, height, &withLibpng, &expected);
    const std::optional<uint64_t> answer = imaging::png::ReadFormatWithoutLibpng(bytes, width, height, &without, &got);
    if (!answer) {
        EXPECT_EQ(without.work().bytesInflated, inflated);
        EXPECT_FALSE(without.spent());
        return false;
    }
    EXPECT_EQ(*answer, idat);
    if (idat != 0) {
        EXPECT_TRUE(got == expected);
    }
    EXPECT_EQ(without.work().bytesInflated, withLibpng.work().bytesInflated);
    EXPECT_EQ(without.spent(), withLibpng.spent());
    return true;
}

TEST(PngChunks, EveryHeaderLibpngTakesOrRefusesIsReadAsLibpngReadsIt) {
    // Every depth and colour type that a header can name, valid or not: the plain ones (grey of
    // any depth, RGB and alpha at 8 and 16 bits) are read without libpng, at the smallest and
    // largest sides and both interlacings; a palette image needs its palette read by libpng.
    struct Size {
        uint32_t width, height;
    };
    const Size sizes[] = {{1, 1}, {3, 2}, {1024, 1}, {1, 1024}, {1024, 1024}};
    int plain = 0;
    for (int colour = 0; colour <= 7; ++colour) {
        for (int depth : {0, 1, 2, 3, 4, 5, 8, 9, 15, 16, 17, 32}) {
            for (uint8_t interlace : {0, 1}) {
                for (const Size& s : sizes) {
                    const Header h{s.width, s.height, static_cast<uint8_t>(depth), static_cast<uint8_t>(colour), 0, 0, interlace};
                    const bool valid = depth == 8 || depth == 16 ? colour != 1 && colour != 5 && colour != 7 && !(colour == 3 && depth == 16)
                                                                 : (colour == 0 || colour == 3) && (depth == 1 || depth == 2 || depth == 4);
                    if (s.width * s.height > 6 && !valid) continue;
                    SCOPED_TRACE(testing::Message() << "colour type " << colour << ", " << depth << " bits, "
                                                    << s.width << " x " << s.height << (interlace ? ", interlaced" : ""));
                    const bool expectPlain = valid && colour != 3;
                    EXPECT_EQ(SameAnswer(Plain(h), s.width, s.height), expectPlain);
                    plain += expectPlain;
                }
            }
        }
    }
    EXPECT_GT(plain, 0);
}

TEST(PngChunks, StreamsAroundThePlainOnesAreAnsweredAsLibpngAnswersThem) {
    const Header rgba;  // 16 x 16, 8-bit RGBA
    const Bytes ihdr = Chunk("IHDR", HeaderData(rgba)), idat = Chunk("IDAT", Deflated(RowBytes(rgba))),
                iend = Chunk("IEND", {}), text = Chunk("tEXt", {'a', 0, 'b'});
    const auto with = [](Header h, auto change) {
        change(h);
        return Chunk("IHDR", HeaderData(h));
    };
    const auto idatOf = [&](uint32_t length) { return Chunk("IDAT", Deflated(RowBytes(rgba)), false, length); };
    const uint32_t rows = static_cast<uint32_t>(RowBytes(rgba));
    struct Case {
        std::string name;
        Bytes png;
        bool plain;
        uint32_t width = 16, height = 16;  // as the image's header gives them
    };
    const std::vector<Case> cases = {
        {"plain", Stream({ihdr, idat, iend}), true},
        {"text before the header", Stream({text, ihdr, idat, iend}), true},
        {"ancillary chunks between", Stream({ihdr, text, Chunk("zTXt", {'k', 0, 0, 1}), Chunk("iCCP", {1}), Chunk("prVt", {}), idat}), true},
        {"an ancillary chunk's checksum wrong", Stream({ihdr, Chunk("tEXt", {'a', 0}, true), idat}), true},
        {"header size not the image's", Stream({ihdr, idat}), false, 17, 16},
        {"header height not the image's", Stream({ihdr, idat}), false, 16, 15},
        {"header checksum wrong", Stream({Chunk("IHDR", HeaderData(rgba), true), idat}), false},
        {"header of 12 bytes", Stream({Chunk("IHDR", [&] { Bytes d = HeaderData(rgba); d.pop_back(); return d; }()), idat}), false},
        {"header of 14 bytes", Stream({Chunk("IHDR", [&] { Bytes d = HeaderData(rgba); d.push_back(0); return d; }()), idat}), false},
        {"width 0", Stream({with(rgba, [](Header& h) { h.width = 0; }), idat}), false, 0, 16},
        {"height 0", Stream({with(rgba, [](Header& h) { h.height = 0; }), idat}), false, 16, 0},
        {"width 1025", Stream({with(rgba, [](Header& h) { h.width = 1025; }), idat}), false, 1025, 16},
        {"height 1025", Stream({with(rgba, [](Header& h) { h.height = 1025; }), idat}), false, 16, 1025},
        {"width 2^31", Stream({with(rgba, [](Header& h) { h.width = 0x80000000u; }), idat}), false, 0x80000000u, 16},
        {"compression 1", Stream({with(rgba, [](Header& h) { h.compression = 1; }), idat}), false},
        {"filter method 1", Stream({with(rgba, [](Header& h) { h.filter = 1; }), idat}), false},
        {"filter method 64", Stream({with(rgba, [](Header& h) { h.filter = 64; }), idat}), false},
        {"interlace 2", Stream({with(rgba, [](Header& h) { h.interlace = 2; }), idat}), false},
        {"no header", Stream({idat, iend}), false},
        {"two headers", Stream({ihdr, ihdr, idat}), false},
        {"a transparency chunk", Stream({ihdr, Chunk("tRNS", {0, 1, 0, 2, 0, 3}), idat}), false},
        {"a palette in an RGBA image", Stream({ihdr, Chunk("PLTE", {1, 2, 3}), idat}), false},
        {"an unknown critical chunk", Stream({ihdr, Chunk("ABCD", {}), idat}), false},
        {"a chunk name not of letters", Stream({ihdr, Chunk("a1cd", {}), idat}), false},
        {"the end before the data", Stream({ihdr, iend, idat}), false},
        {"an unknown critical chunk before the header", Stream({Chunk("QQQQ", {}), ihdr, idat}), false},
        {"IDAT of no bytes", Stream({ihdr, idatOf(0)}), true},
        {"IDAT as long as the rows", Stream({ihdr, idatOf(rows)}), true},
        {"IDAT a byte longer than the rows", Stream({ihdr, idatOf(rows + 1)}), true},
        {"IDAT of 2^31 - 1 bytes", Stream({ihdr, idatOf(0x7FFFFFFFu)}), true},
        {"IDAT of 2^31 bytes", Stream({ihdr, idatOf(0x80000000u)}), false},
        {"IDAT of 2^32 - 1 bytes", Stream({ihdr, idatOf(0xFFFFFFFFu)}), false},
        {"a text chunk running past the end", Stream({ihdr, Chunk("tEXt", {'a'}, false, 1000)}), true},
        {"a signature wrong", [&] { Bytes b = Stream({ihdr, idat}); b[1] = 'Q'; return b; }(), false},
        {"a signature of ASCII line ends", [&] { Bytes b = Stream({ihdr, idat}); b[4] = '\n'; return b; }(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameAnswer(c.png, c.width, c.height), c.plain);
    }

    // Cut anywhere up to the image data's header and a little past it, every stream is answered
    // without libpng: the stream ends before the data (0), or the data's header is there.
    const Bytes plain = Stream({text, ihdr, text, idat});
    for (size_t size = 0; size <= plain.size() - idat.size() + 12; ++size) {
        SCOPED_TRACE(testing::Message() << "cut to " << size << " bytes");
        EXPECT_TRUE(SameAnswer(Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size)), 16, 16));
    }

    // A budget with less left than the rows: both refuse the image and spend the budget; with
    // exactly the rows left, both take it.
    for (uint64_t left : {uint64_t{rows} - 1, uint64_t{rows}}) {
        SCOPED_TRACE(testing::Message() << left << " bytes left to inflate");
        EXPECT_TRUE(SameAnswer(Stream({ihdr, idat}), 16, 16, imaging::kInflateBudget - left));
    }
}

TEST(PngChunks, RandomlyDamagedStreamsAreAnsweredAsLibpngAnswersThem) {
    // Plain streams of every plain format, and palette and transparency ones, with one to four
    // bytes before the image data changed; in half of them the header's checksum is made right
    // again, so that damage inside the header's fields is read and not refused for its checksum.
    std::mt19937 random(20261219);
    const Header formats[] = {{5, 3, 8, 6}, {7, 7, 16, 6}, {2, 9, 8, 2}, {4, 4, 16, 2}, {3, 3, 8, 4},
                              {6, 1, 16, 4}, {9, 2, 1, 0}, {8, 8, 4, 0}, {1, 1, 16, 0}, {5, 5, 8, 3}};
    int plain = 0, libpng = 0;
    for (int round = 0; round < 4000; ++round) {
        Header h = formats[static_cast<size_t>(round) % std::size(formats)];
        h.interlace = static_cast<uint8_t>(round / 10 % 2);
        std::vector<Bytes> chunks = {Chunk("IHDR", HeaderData(h))};
        if (h.colour == 3) chunks.push_back(Chunk("PLTE", Bytes(48, 7)));
        if (round % 7 == 0) chunks.push_back(Chunk("tEXt", {'t', 0, 'x'}));
        if (round % 11 == 0) chunks.push_back(Chunk("tRNS", Bytes(h.colour == 3 ? 4 : h.colour == 2 ? 6 : 2, 1)));
        chunks.push_back(Chunk("IDAT", Deflated(RowBytes(h))));
        Bytes png = Stream(chunks);
        const size_t reach = png.size() - chunks.back().size() + 8;  // up to the image data's header
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const size_t at = 8 + random() % (reach - 8);
            png[at] = static_cast<uint8_t>(random() % 4 == 0 ? png[at] ^ (1u << (random() % 8)) : random());
        }
        if (round % 2 == 0 && png.size() >= 33 && std::memcmp(&png[12], "IHDR", 4) == 0) {
            const uLong crc = crc32(0, &png[12], 17);
            for (int i = 0; i < 4; ++i) png[29 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The image's header as it is read from the stream: the first chunk's first two words.
        const auto word = [&](size_t at) {
            return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
        };
        (SameAnswer(png, word(16), word(20)) ? plain : libpng) += 1;
    }
    // Both ways were taken often.
    EXPECT_GT(plain, 400);
    EXPECT_GT(libpng, 400);
}

}  // namespace
