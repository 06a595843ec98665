// The PNG decoder against libpng's own reader, pixel for pixel: every colour type, depth and
// interlacing; every filter on every row; random valid streams with a filter drawn for each row
// and the image data cut anywhere. And the image data's chunks: every checksum counts, the zlib
// stream's Adler-32 too, as libpng counts them; and the decodes that icons sharing one image share.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/simd.h"
#include "platform/imaging/tests/png_samples.h"
#include "platform/shell/tests/crafted_files.h"

namespace {

using namespace png_samples;

TEST(PngDecode, EveryColourTypeDepthAndInterlacingDecodesAsLibpngReadsIt) {
    const PngFormat formats[] = {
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
    for (const PngFormat& f : formats) {
        for (bool interlaced : {false, true}) {
            for (const auto& [width, height] : sizes) {
                SCOPED_TRACE(testing::Message() << "colour type " << f.colourType << ", " << f.bitDepth << " bits"
                                                << (f.transparency ? ", tRNS" : "") << (interlaced ? ", interlaced" : "")
                                                << ", " << width << " x " << height);
                const Bytes png = EncodeWithLibpng(f, width, height, interlaced);
                const std::vector<uint32_t> expected = ReadWithLibpng(png);
                ASSERT_EQ(expected.size(), size_t{width} * height);
                imaging::DecodedImage decoded;
                ASSERT_TRUE(imaging::DecodePngImage({png.data(), png.size()}, &decoded));
                EXPECT_EQ(decoded.image.colour, expected);
            }
        }
    }
}

TEST(PngDecode, EveryFilterOnEveryRowDecodesAsLibpngReadsIt) {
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
                const std::vector<uint32_t> expected = ReadWithLibpng(png);
                ASSERT_EQ(expected.size(), size_t{width} * height);
                imaging::DecodedImage decoded;
                ASSERT_TRUE(imaging::DecodePngImage({png.data(), png.size()}, &decoded));
                EXPECT_EQ(decoded.image.colour, expected);
            }
        }
    }
}

TEST(PngDecode, RandomValidStreamsDecodeAsLibpngReadsThem) {
    std::mt19937 random(20261219);
    const PngFormat formats[] = {
        {0, 1, false}, {0, 2, true}, {0, 4, true}, {0, 8, false}, {0, 8, true}, {0, 16, true},
        {2, 8, false}, {2, 8, true}, {2, 16, false}, {2, 16, true}, {3, 1, false}, {3, 2, true},
        {3, 4, false}, {3, 8, true}, {4, 8, false}, {4, 16, false}, {6, 8, false}, {6, 16, false},
    };
    int decoded = 0;
    for (int round = 0; round < 12; ++round) {
        for (const PngFormat& f : formats) {
            RandomShape shape;
            shape.format = f;
            shape.width = 1 + static_cast<uint32_t>(random() % (round < 6 ? 9 : 70));
            shape.height = 1 + static_cast<uint32_t>(random() % (round < 6 ? 9 : 40));
            shape.interlaced = random() % 2 == 0;
            const uint32_t chunking[] = {0, 1, 7, 300, 5000};
            shape.maxChunk = chunking[random() % 5];
            SCOPED_TRACE(testing::Message() << "round " << round << ", colour type " << f.colourType << ", " << f.bitDepth
                                            << " bits" << (f.transparency ? ", tRNS" : "")
                                            << (shape.interlaced ? ", interlaced" : "") << ", " << shape.width << " x "
                                            << shape.height << ", chunks up to " << shape.maxChunk);
            const Bytes png = RandomPng(shape, random);
            const std::vector<uint32_t> expected = ReadWithLibpng(png);
            ASSERT_EQ(expected.size(), size_t{shape.width} * shape.height);
            imaging::DecodedImage image;
            ASSERT_TRUE(imaging::DecodePngImage({png.data(), png.size()}, &image));
            ASSERT_EQ(image.image.colour, expected);
            EXPECT_EQ(image.image.andMask.size(), expected.size());
            // Decoded to its colour alone: the same colours, and neither the AND mask nor the drawn view.
            imaging::DecodedImage once;
            ASSERT_TRUE(imaging::DecodeImage({png.data(), png.size()}, &once, {.format = imaging::PixelFormat::kColour}));
            EXPECT_EQ(once.image.colour, expected);
            EXPECT_TRUE(once.image.alphaChannel);
            EXPECT_TRUE(once.image.andMask.empty() && once.image.pixels.empty() && once.image.mask.empty());
            // Handed on row by row: every row once, top to bottom, the colours of the picture.
            struct Collected final : imaging::RowSink {
                uint32_t width = 0;
                int32_t next = 0;
                std::vector<uint32_t> colour;
                void Row(int32_t y, const uint8_t* rgba) override {
                    EXPECT_EQ(y, next++);
                    for (uint32_t x = 0; x < width; ++x) {
                        const uint8_t* p = rgba + x * 4;
                        colour.push_back(uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
                    }
                }
            } collected;
            collected.width = shape.width;
            imaging::DecodedImage streamed;
            ASSERT_TRUE(imaging::DecodeImage({png.data(), png.size()}, &streamed,
                                             {.format = imaging::PixelFormat::kRgbaRows, .sink = &collected}));
            EXPECT_EQ(collected.colour, expected);
            EXPECT_EQ(streamed.image.width, static_cast<int32_t>(shape.width));
            EXPECT_EQ(streamed.image.height, static_cast<int32_t>(shape.height));
            EXPECT_TRUE(streamed.image.colour.empty());
            ++decoded;
        }
    }
    EXPECT_EQ(decoded, 12 * 18);
    for (int filter = 0; filter < 5; ++filter) EXPECT_GT(FiltersDrawn()[filter], 500u) << "filter " << filter;
    std::printf("kernels: %s\n", imaging::NameOf(imaging::ChosenInstructionSet()));
}

// The offsets of a PNG's IDAT chunks.
std::vector<size_t> IdatChunks(const Bytes& png) {
    std::vector<size_t> found;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
        if (std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT")) {
            found.push_back(at);
        }
        at += 12 + length;
    }
    return found;
}

uint32_t BigEndianAt(const Bytes& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
// The joined data of a PNG's IDAT chunks: its zlib stream.
Bytes StreamOf(const Bytes& png) {
    Bytes stream;
    for (size_t at : IdatChunks(png)) {
        stream.insert(stream.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      png.begin() + static_cast<std::ptrdiff_t>(at + 8 + BigEndianAt(png, at)));
    }
    return stream;
}
// `png`'s signature and header, then `stream` in IDAT chunks of `chunkBytes` (the last one the
// rest), then `tail` (the end chunk unless told otherwise); every checksum right.
Bytes Rebuilt(const Bytes& png, const Bytes& stream, size_t chunkBytes, const Bytes& tail = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}) {
    Bytes out(png.begin(), png.begin() + 33);
    for (size_t at = 0; at < stream.size(); at += chunkBytes) {
        crafted::PutChunk(out, "IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                             stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + chunkBytes))));
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}
// `png` with the checksum of its chunk at `at` made wrong.
Bytes WrongChecksum(Bytes png, size_t at) {
    png.at(at + 8 + BigEndianAt(png, at)) ^= 0x5A;
    return png;
}
// `png` with `chunk` put in before the chunk at `at`.
Bytes WithChunkAt(Bytes png, size_t at, const Bytes& chunk) {
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return png;
}
Bytes ChunkOf(const char* type, const Bytes& data, bool wrongChecksum) {
    Bytes chunk;
    crafted::PutChunk(chunk, type, data);
    if (wrongChecksum) chunk.back() ^= 0x5A;
    return chunk;
}

TEST(PngDecode, ChunkChecksumsAndTheAdler32CountAsLibpngCountsThem) {
    // Every chunk's checksum and the zlib stream's Adler-32, damaged one at a time and put right
    // everywhere else, in a 64 x 64 RGBA image of noise (16 KiB of rows that do not compress)
    // whose stream lies in three IDAT chunks. The answer is libpng's simplified reader's, the one
    // a program that shows the image uses: a wrong checksum on a critical chunk (the header, any
    // IDAT chunk, the last too) refuses the image, one on an ancillary chunk drops that chunk, and
    // a stream cut short of its Adler-32 or with a wrong one refuses it. Where the picture is
    // given, it is libpng's pixel for pixel, and rows handed on one by one get the same answer.
    const Bytes png = crafted::PngStream({.width = 64, .height = 64, .idatBytes = 6000, .noise = true});
    const std::vector<size_t> chunks = IdatChunks(png);
    ASSERT_EQ(chunks.size(), 3u);
    const Bytes stream = StreamOf(png);
    const size_t iend = png.size() - 12;
    Bytes wrongAdler = stream;
    wrongAdler[wrongAdler.size() - 2] ^= 0x10;
    const Bytes cutAdler(stream.begin(), stream.end() - 4), halfAdler(stream.begin(), stream.end() - 2);
    Bytes extra = stream;
    extra.insert(extra.end(), {0, 0, 0});
    const Bytes trailing = crafted::PngStream({.width = 64, .height = 64, .trailingBytes = 4096, .noise = true});
    // Where libpng does not refuse what the decoder does: how libpng itself shows that the
    // checksum is wrong there.
    enum class Libpng { kSame, kWarnsOfTheAdler32, kRefusesAtTheEnd };
    const struct {
        const char* what;
        Bytes png;
        bool picture;
        Libpng libpng = Libpng::kSame;
    } cases[] = {
        {"every checksum right", png, true},
        {"the same stream in one chunk", Rebuilt(png, stream, stream.size()), true},
        {"the same in one-byte chunks", Rebuilt(png, stream, 1), true},
        {"a wrong checksum on the header", WrongChecksum(png, 8), false},
        {"on the first IDAT chunk", WrongChecksum(png, chunks[0]), false},
        {"on the middle IDAT chunk", WrongChecksum(png, chunks[1]), false},
        {"on the last IDAT chunk", WrongChecksum(png, chunks[2]), false},
        {"on the only IDAT chunk", WrongChecksum(Rebuilt(png, stream, stream.size()), 33), false},
        {"on a text chunk before the image data", WithChunkAt(png, 33, ChunkOf("tEXt", {'a', 0, 'b'}, true)), true},
        {"on an unknown ancillary chunk before it", WithChunkAt(png, 33, ChunkOf("prVt", {1, 2, 3}, true)), true},
        {"on a gamma chunk before it", WithChunkAt(png, 33, ChunkOf("gAMA", {0, 0, 0xB1, 0x8F}, true)), true},
        {"on the end chunk, which neither reads", WrongChecksum(png, iend), true},
        {"on an IDAT chunk after the stream's end", WithChunkAt(png, iend, ChunkOf("IDAT", {1, 2}, true)), true},
        {"a wrong Adler-32", Rebuilt(png, wrongAdler, 6000), false},
        {"a wrong Adler-32, the stream in one chunk", Rebuilt(png, wrongAdler, wrongAdler.size()), false},
        {"the Adler-32 cut off", Rebuilt(png, cutAdler, 6000), false},
        {"half the Adler-32 cut off", Rebuilt(png, halfAdler, 6000), false},
        {"the Adler-32 cut off and no end chunk", Rebuilt(png, cutAdler, 6000, {}), false},
        {"bytes after the stream's end in its chunk", Rebuilt(png, extra, 6000), true},
        {"more data than the rows before the stream's end", trailing, true},
        {"a wrong Adler-32 in an IDAT chunk of its own", Rebuilt(png, wrongAdler, wrongAdler.size() - 4), false,
         Libpng::kWarnsOfTheAdler32},
        {"a wrong Adler-32 split over two chunks", Rebuilt(png, wrongAdler, wrongAdler.size() - 2), false,
         Libpng::kWarnsOfTheAdler32},
        {"one-byte chunks, a wrong checksum on the Adler-32's last",
         [&] {
             const Bytes ones = Rebuilt(png, stream, 1);
             return WrongChecksum(ones, IdatChunks(ones).back());
         }(),
         false, Libpng::kRefusesAtTheEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imaging::DecodedImage image, rows;
        const bool picture = imaging::DecodePngImage({c.png.data(), c.png.size()}, &image);
        EXPECT_EQ(picture, c.picture);
        imaging::DiscardRows nothing;
        EXPECT_EQ(imaging::DecodeImage({c.png.data(), c.png.size()}, &rows,
                                       {.format = imaging::PixelFormat::kRgbaRows, .sink = &nothing}),
                  picture);
        if (picture) EXPECT_EQ(image.image.colour, ReadWithLibpng(c.png));
        const LibpngVerdict libpng = JudgeWithLibpng(c.png);
        switch (c.libpng) {
        case Libpng::kSame: EXPECT_EQ(libpng.picture, picture) << libpng.warning; break;
        case Libpng::kWarnsOfTheAdler32:
            // Read after the last row's step, the checksum is a "benign error": a warning.
            EXPECT_EQ(libpng.warning, "IDAT: incorrect data check");
            break;
        case Libpng::kRefusesAtTheEnd:
            // The simplified reader stops a step after the last row; read on to the end, it refuses.
            EXPECT_TRUE(libpng.refusedAtTheEnd);
            break;
        }
    }
}

TEST(PngDecode, TheSameImageDecodedAgainCostsItsBudgetEveryTime) {
    // 512 x 512 RGBA: 1 MiB of rows. The second decode of the same bytes (in another buffer) is
    // the first's picture, and its rows count against its budget all the same: a budget that
    // cannot pay for them gets nothing, whether the image was decoded before or not.
    const Bytes png = crafted::PngStream({.width = 512, .height = 512, .filter = 4});
    const uint64_t rows = crafted::PngRowBytes(512, 512);
    imaging::DecodedImage first, second, third;
    imaging::Budget a, b, c;
    ASSERT_TRUE(imaging::DecodeImage({png.data(), png.size()}, &first, {.width = 32, .height = 32, .budget = &a}));
    const Bytes copy = png;
    ASSERT_TRUE(imaging::DecodeImage({copy.data(), copy.size()}, &second, {.width = 32, .height = 32, .budget = &b}));
    EXPECT_EQ(a.work().bytesInflated, rows);
    EXPECT_EQ(b.work().bytesInflated, rows);
    EXPECT_EQ(second.image.colour, first.image.colour);
    EXPECT_EQ(second.image.pixels, first.image.pixels);
    ASSERT_TRUE(c.Inflate(imaging::kInflateBudget - rows + 1));
    EXPECT_FALSE(imaging::DecodeImage({copy.data(), copy.size()}, &third, {.width = 32, .height = 32, .budget = &c}));
    EXPECT_TRUE(c.spent());
    // Another size, and other bytes of the same length, are decoded for themselves.
    imaging::DecodedImage other;
    ASSERT_TRUE(imaging::DecodeImage({copy.data(), copy.size()}, &other, {.width = 16, .height = 16}));
    EXPECT_EQ(other.image.width, 16);
    Bytes changed = png;
    const size_t idat = IdatChunks(changed).at(0);
    changed[idat + 8 + 100] ^= 0x01;
    imaging::DecodedImage damaged;
    if (imaging::DecodeImage({changed.data(), changed.size()}, &damaged, {.width = 32, .height = 32})) {
        EXPECT_NE(damaged.image.colour, first.image.colour);
    }
}

}  // namespace
