// The chunk reader against libpng, its oracle: it must answer exactly as libpng's walk does (the
// IDAT chunk's offset or 0, the same format, the same budget spent) on every header libpng takes
// or refuses, on streams made around them: each header field out of range, chunks before,
// between and in place of the header, palettes and transparency chunks of every length, place
// and checksum, IDAT lengths up to the largest the standard allows, cut streams, a budget
// nearly spent, and random damage.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/imaging/png/png_chunks.h"
#include "platform/imaging/tests/libpng_format.h"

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

// Both readers over `png` as an image whose header gives width x height, with budgets that have
// already inflated `inflated` bytes: the reader's answer, format and budget must be libpng's.
// Whether libpng took the stream.
bool SameAnswer(const Bytes& png, uint32_t width, uint32_t height, uint64_t inflated = 0) {
    Budget withLibpng, ours;
    withLibpng.Inflate(inflated);
    ours.Inflate(inflated);
    Format expected, got;
    const imaging::Bytes bytes{png.data(), png.size()};
    const uint64_t idat = libpng_format::ReadFormatWithLibpng(bytes, width, height, &withLibpng, &expected);
    const uint64_t answer = imaging::png::ReadFormat(bytes, width, height, &ours, &got);
    EXPECT_EQ(answer, idat);
    if (idat != 0 && answer == idat) {
        EXPECT_TRUE(got == expected);
    }
    EXPECT_EQ(ours.work().bytesInflated, withLibpng.work().bytesInflated);
    EXPECT_EQ(ours.spent(), withLibpng.spent());
    return idat != 0;
}

TEST(PngChunks, EveryHeaderLibpngTakesOrRefusesIsReadAsLibpngReadsIt) {
    // Every depth and colour type that a header can name, valid or not, at the smallest and
    // largest sides and both interlacings: the valid ones are taken (grey of any depth, RGB and
    // alpha at 8 and 16 bits), but for a palette image, refused without its palette.
    struct Size {
        uint32_t width, height;
    };
    const Size sizes[] = {{1, 1}, {3, 2}, {1024, 1}, {1, 1024}, {1024, 1024}};
    int taken = 0;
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
                    const bool expectTaken = valid && colour != 3;
                    EXPECT_EQ(SameAnswer(Plain(h), s.width, s.height), expectTaken);
                    taken += expectTaken;
                }
            }
        }
    }
    EXPECT_GT(taken, 0);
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
        bool taken;  // by libpng and the reader: the IDAT chunk's offset, not 0
        uint32_t width = 16, height = 16;  // as the image's header gives them
    };
    const std::vector<Case> cases = {
        {"plain", Stream({ihdr, idat, iend}), true},
        {"text before the header", Stream({text, ihdr, idat, iend}), true},
        {"ancillary chunks between", Stream({ihdr, text, Chunk("zTXt", {'k', 0, 0, 1}), Chunk("iCCP", {1}), Chunk("prVt", {}), idat}), true},
        {"an ancillary chunk's checksum wrong", Stream({ihdr, Chunk("tEXt", {'a', 0}, true), idat}), true},
        {"an unknown ancillary chunk's checksum wrong", Stream({ihdr, Chunk("prVt", {1, 2}, true), idat}), true},
        {"a gamma chunk's checksum wrong", Stream({ihdr, Chunk("gAMA", {0, 0, 0xB1, 0x8F}, true), idat}), true},
        {"a suggested palette's checksum wrong", Stream({ihdr, Chunk("PLTE", {1, 2, 3}, true), idat}), false},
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
        {"a transparency chunk in an RGBA image, ignored", Stream({ihdr, Chunk("tRNS", {0, 1, 0, 2, 0, 3}), idat}), true},
        {"a palette in an RGBA image, suggested", Stream({ihdr, Chunk("PLTE", {1, 2, 3}), idat}), true},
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
        {"a text chunk running past the end", Stream({ihdr, Chunk("tEXt", {'a'}, false, 1000)}), false},
        {"a signature wrong", [&] { Bytes b = Stream({ihdr, idat}); b[1] = 'Q'; return b; }(), false},
        {"a signature of ASCII line ends", [&] { Bytes b = Stream({ihdr, idat}); b[4] = '\n'; return b; }(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameAnswer(c.png, c.width, c.height), c.taken);
    }

    // Cut anywhere up to the image data's header and a little past it: the stream ends before
    // the data (0), or the data's header is there.
    const Bytes plain = Stream({text, ihdr, text, idat});
    for (size_t size = 0; size <= plain.size() - idat.size() + 12; ++size) {
        SCOPED_TRACE(testing::Message() << "cut to " << size << " bytes");
        const bool whole = size >= plain.size() - idat.size() + 8;
        EXPECT_EQ(SameAnswer(Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size)), 16, 16), whole);
    }

    // A budget with less left than the rows: both refuse the image and spend the budget; with
    // exactly the rows left, both take it.
    for (uint64_t left : {uint64_t{rows} - 1, uint64_t{rows}}) {
        SCOPED_TRACE(testing::Message() << left << " bytes left to inflate");
        EXPECT_EQ(SameAnswer(Stream({ihdr, idat}), 16, 16, imaging::kInflateBudget - left), left == rows);
    }
}

TEST(PngChunks, PalettesAndTransparencyAreTakenIgnoredOrRefusedAsLibpngDoes) {
    // Each colour type with palettes and transparency chunks of every length that matters, in
    // and out of place, repeated, and with their checksums wrong.
    const auto palette = [](size_t entries) {
        Bytes d;
        for (size_t i = 0; i < entries; ++i) d.insert(d.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)});
        return Chunk("PLTE", d);
    };
    const auto alphas = [](size_t n) {
        Bytes d;
        for (size_t i = 0; i < n; ++i) d.push_back(static_cast<uint8_t>(i * 17));
        return Chunk("tRNS", d);
    };
    const Bytes badPalette = Chunk("PLTE", Bytes(12, 9), true), badAlphas = Chunk("tRNS", Bytes(2, 9), true);
    const Bytes oddPalette = Chunk("PLTE", Bytes(7, 1)), longPalette = Chunk("PLTE", Bytes(3 * 257, 1));
    const Bytes key2 = Chunk("tRNS", {0x12, 0x34}), key6 = Chunk("tRNS", {0x12, 0x34, 0xAB, 0xCD, 0x00, 0x7F});
    int taken = 0, cases = 0;
    for (const Header base : {Header{4, 4, 8, 3}, Header{4, 4, 2, 3}, Header{4, 4, 1, 3}, Header{4, 4, 8, 2},
                              Header{4, 4, 16, 2}, Header{4, 4, 8, 0}, Header{4, 4, 4, 0}, Header{4, 4, 16, 0},
                              Header{4, 4, 8, 6}, Header{4, 4, 8, 4}}) {
        const Bytes ihdr = Chunk("IHDR", HeaderData(base)), idat = Chunk("IDAT", Deflated(RowBytes(base)));
        const std::vector<std::pair<std::string, std::vector<Bytes>>> streams = {
            {"no palette", {}},
            {"a palette of 1", {palette(1)}},
            {"a palette of 4", {palette(4)}},
            {"a palette of 16", {palette(16)}},
            {"a palette of 256", {palette(256)}},
            {"a palette of none", {palette(0)}},
            {"a palette of 7 bytes", {oddPalette}},
            {"a palette of 257 entries", {longPalette}},
            {"a palette's checksum wrong", {badPalette}},
            {"two palettes", {palette(4), palette(4)}},
            {"a palette before the header", {}},
            {"alphas after the palette", {palette(4), alphas(3)}},
            {"as many alphas as entries", {palette(4), alphas(4)}},
            {"more alphas than entries", {palette(4), alphas(5)}},
            {"alphas of none", {palette(4), alphas(0)}},
            {"alphas before the palette", {alphas(2), palette(4)}},
            {"alphas twice", {palette(4), alphas(2), alphas(3)}},
            {"alphas with a wrong checksum, then right", {palette(4), badAlphas, alphas(3)}},
            {"a grey key", {key2}},
            {"an RGB key", {key6}},
            {"an RGB key, then a palette", {key6, palette(4)}},
            {"a grey key, then a palette", {key2, palette(4)}},
            {"a key with its checksum wrong", {badAlphas}},
            {"a key twice", {key2, Chunk("tRNS", {0, 1})}},
            {"a key of 3 bytes", {Chunk("tRNS", {0, 1, 2})}},
            {"a transparency chunk before the header", {}},
        };
        for (const auto& [what, chunks] : streams) {
            std::vector<Bytes> all;
            if (what == "a palette before the header") all.push_back(palette(4));
            if (what == "a transparency chunk before the header") all.push_back(key2);
            all.push_back(ihdr);
            all.insert(all.end(), chunks.begin(), chunks.end());
            all.push_back(idat);
            SCOPED_TRACE(testing::Message() << what << ", colour type " << int{base.colour} << ", " << int{base.depth} << " bits");
            taken += SameAnswer(Stream(all), base.width, base.height);
            ++cases;
        }
    }
    EXPECT_GT(taken, cases / 4);
    EXPECT_LT(taken, cases);
}

TEST(PngChunks, RandomlyDamagedStreamsAreAnsweredAsLibpngAnswersThem) {
    // Plain streams of every plain format, and palette and transparency ones, with one to four
    // bytes before the image data changed; in half of them the header's checksum is made right
    // again, so that damage inside the header's fields is read and not refused for its checksum.
    std::mt19937 random(20261219);
    const Header formats[] = {{5, 3, 8, 6}, {7, 7, 16, 6}, {2, 9, 8, 2}, {4, 4, 16, 2}, {3, 3, 8, 4},
                              {6, 1, 16, 4}, {9, 2, 1, 0}, {8, 8, 4, 0}, {1, 1, 16, 0}, {5, 5, 8, 3}};
    int taken = 0, refused = 0;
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
        (SameAnswer(png, word(16), word(20)) ? taken : refused) += 1;
    }
    // Both answers were given often.
    EXPECT_GT(taken, 200);
    EXPECT_GT(refused, 200);
}

}  // namespace
