// The chunks' CRC-32 against zlib's, at every length around the switch from the tables to
// ISA-L's routine and around the tables' eight-byte steps, continued from any CRC, from any
// alignment; and the image data type's CRC.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "platform/imaging/png/png_crc.h"

namespace {

using imaging::png::Crc32;

TEST(PngCrc, EqualsZlibAtEveryLengthFromAnyStart) {
    std::mt19937 random(37);
    std::vector<uint8_t> bytes(600);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    for (size_t length = 0; length <= 300; ++length) {
        for (size_t offset : {0, 1, 3, 7}) {
            const uint32_t before = length % 3 == 0 ? 0 : static_cast<uint32_t>(random());
            const auto expected = static_cast<uint32_t>(crc32(before, bytes.data() + offset, static_cast<uInt>(length)));
            ASSERT_EQ(Crc32(before, bytes.data() + offset, length), expected) << length << " bytes from " << offset;
        }
    }
    // A long run, split anywhere, gives the CRC of the whole.
    const auto whole = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    for (size_t cut : {0, 5, 63, 64, 65, 599}) {
        EXPECT_EQ(Crc32(Crc32(0, bytes.data(), cut), bytes.data() + cut, bytes.size() - cut), whole) << cut;
    }
}

TEST(PngCrc, TheImageDataTypeStartsEveryImageDataChunk) {
    const uint8_t idat[] = {'I', 'D', 'A', 'T', 0x78};
    EXPECT_EQ(imaging::png::IdatTypeCrc(), static_cast<uint32_t>(crc32(0, idat, 4)));
    EXPECT_EQ(Crc32(imaging::png::IdatTypeCrc(), idat + 4, 1), static_cast<uint32_t>(crc32(0, idat, 5)));
}

}  // namespace
