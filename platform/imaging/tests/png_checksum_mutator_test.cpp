// The fuzzers' mutator (fuzz/checksum_mutator.cpp) with libFuzzer's own mutation replaced by a
// damage of the test's: whatever it did to a PNG stream's checksums, bare or inside an icon file
// or a program, the decoder and libpng take the stream again afterwards, and a change to the
// pixels reaches the picture; one mutation in 16 is left as it came; and a cross-over of two
// inputs has its checksums right.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/tests/png_samples.h"
#include "platform/shell/tests/crafted_files.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed);
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed);

namespace {

using png_samples::Bytes;

// What LLVMFuzzerMutate does in these tests, to the input's bytes.
std::function<void(Bytes&)> g_damage;

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t) {
    Bytes bytes(data, data + size);
    g_damage(bytes);
    std::memcpy(data, bytes.data(), size);
    return size;
}

namespace {

uint32_t BigEndianAt(const Bytes& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// A 32 x 32 RGBA PNG whose zlib stream is stored (not compressed), in IDAT chunks of 700 bytes:
// any byte of its rows can be changed where it lies.
Bytes StoredPng() {
    const Bytes made = crafted::PngStream({.width = 32, .height = 32});
    const uint64_t rowBytes = crafted::PngRowBytes(32, 32);
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < 32; ++y) {
        rows.push_back(0);
        for (uint32_t x = 0; x < 32; ++x) {
            const uint32_t p = crafted::PngPixel(x, y);
            rows.insert(rows.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
        }
    }
    EXPECT_EQ(rows.size(), rowBytes);
    Bytes stream(compressBound(rows.size()));
    uLongf length = stream.size();
    EXPECT_EQ(compress2(stream.data(), &length, rows.data(), rows.size(), 0), Z_OK);
    stream.resize(length);
    Bytes png(made.begin(), made.begin() + 33);
    for (size_t at = 0; at < stream.size(); at += 700) {
        crafted::PutChunk(png, "IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                             stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + 700))));
    }
    crafted::PutChunk(png, "IEND", {});
    return png;
}

// Every chunk checksum, the Adler-32 and the zlib header's check bits of the PNG at `at` wrong.
void DamageChecksums(Bytes& b, size_t at) {
    bool first = true;
    size_t lastIdat = 0;
    for (size_t c = at + 8; c + 12 <= b.size();) {
        const uint32_t length = BigEndianAt(b, c);
        if (c + 12 + length > b.size()) break;
        if (std::memcmp(&b[c + 4], "IDAT", 4) == 0) {
            if (first) b[c + 9] ^= 0x01;  // the check bits
            first = false;
            lastIdat = c;
        }
        b[c + 8 + length] ^= 0xA5;
        c += 12 + length;
    }
    b[lastIdat + 8 + BigEndianAt(b, lastIdat) - 1] ^= 0x33;  // the Adler-32's last byte
}

size_t PngAt(const Bytes& b) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return static_cast<size_t>(std::search(b.begin(), b.end(), kSignature, kSignature + 8) - b.begin());
}

bool Decodes(const Bytes& b, std::vector<uint32_t>* colour) {
    const size_t at = PngAt(b);
    const Bytes png(b.begin() + static_cast<std::ptrdiff_t>(at), b.end());
    imaging::DecodedImage image;
    if (!imaging::DecodePngImage({png.data(), png.size()}, &image)) return false;
    EXPECT_EQ(image.image.colour, png_samples::ReadWithLibpng(png));
    *colour = image.image.colour;
    return true;
}

TEST(PngChecksumMutator, PutsTheChecksumsRightInABarePngAnIconFileAndAProgram) {
    const Bytes png = StoredPng();
    std::vector<uint32_t> original;
    ASSERT_TRUE(Decodes(png, &original));
    const size_t changedPixel = 5 * 32 + 7;
    for (const Bytes& input : {png, crafted::IconFileOf(png), crafted::PeFileOf(3, png)}) {
        const size_t at = PngAt(input);
        ASSERT_LT(at, input.size());
        // The first IDAT chunk's data: the zlib header, the stored block's header, then the rows.
        const size_t pixelByte = at + 33 + 8 + 2 + 5 + 5 * 129 + 1 + 7 * 4 + 1;
        for (unsigned seed : {1u, 17u, 31u}) {
            Bytes bytes = input;
            g_damage = [&](Bytes& b) {
                DamageChecksums(b, at);
                b[pixelByte] ^= 0x80;  // the green of pixel (7, 5)
            };
            ASSERT_EQ(LLVMFuzzerCustomMutator(bytes.data(), bytes.size(), bytes.size(), seed), bytes.size());
            std::vector<uint32_t> colour;
            ASSERT_TRUE(Decodes(bytes, &colour)) << "seed " << seed;
            EXPECT_TRUE(png_samples::JudgeWithLibpng(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end())).picture);
            std::vector<uint32_t> expected = original;
            expected[changedPixel] ^= 0x8000;
            EXPECT_EQ(colour, expected);
        }
        // One seed in 16 leaves the damage as it came: the refusals are fuzzed too.
        Bytes left = input;
        g_damage = [&](Bytes& b) { DamageChecksums(b, at); };
        LLVMFuzzerCustomMutator(left.data(), left.size(), left.size(), 32);
        std::vector<uint32_t> colour;
        EXPECT_FALSE(Decodes(left, &colour));
    }
}

TEST(PngChecksumMutator, CrossOversHaveTheirChecksumsRight) {
    // An icon file's start joined to a PNG's end, cut at chunk starts or anywhere: every chunk
    // of the result that lies whole has its checksum right.
    const Bytes icon = crafted::IconFileOf(StoredPng());
    const Bytes other = crafted::PngStream({.width = 16, .height = 16, .texts = 2, .textBytes = 100, .idatBytes = 50});
    int whole = 0;
    for (unsigned seed = 0; seed < 200; ++seed) {
        Bytes out(icon.size() + other.size());
        out.resize(LLVMFuzzerCustomCrossOver(icon.data(), icon.size(), other.data(), other.size(), out.data(),
                                             out.size(), seed));
        const size_t at = PngAt(out);
        for (size_t c = at + 8; c + 12 <= out.size();) {
            const uint32_t length = BigEndianAt(out, c);
            if (length > out.size() - c - 12) break;
            const auto crc = static_cast<uint32_t>(crc32(0, &out[c + 4], length + 4));
            ASSERT_EQ(BigEndianAt(out, c + 8 + length), crc) << "seed " << seed << ", chunk at " << c;
            ++whole;
            c += 12 + length;
        }
    }
    EXPECT_GT(whole, 200);
}

}  // namespace
