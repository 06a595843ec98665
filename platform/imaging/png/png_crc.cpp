// The CRC-32 by tables (slicing by eight) for short lengths, ISA-L's for long ones.
#include "platform/imaging/png/png_crc.h"

#include <isa-l/crc.h>

#include <array>
#include <bit>
#include <cstring>

namespace imaging::png {

namespace {

static_assert(std::endian::native == std::endian::little);

// Below this length the tables are faster than ISA-L's routine (measured with the chunks of the
// one-byte-chunk image and of real icons: ISA-L's set-up is worth it from about 64 bytes on).
constexpr size_t kTableLength = 64;

// table[k][b]: the CRC register of byte b followed by k zero bytes, reflected polynomial.
using Tables = std::array<std::array<uint32_t, 256>, 8>;
constexpr Tables MakeTables() {
    Tables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][b] = c;
    }
    for (size_t k = 1; k < 8; ++k) {
        for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    }
    return t;
}
constexpr Tables kTables = MakeTables();

// The register (not inverted) run over the bytes.
uint32_t TableCrc(uint32_t c, const uint8_t* p, size_t n) {
    for (; n >= 8; n -= 8, p += 8) {
        uint32_t low = 0, high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
        low ^= c;
        c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
            kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
            kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    }
    for (; n > 0; --n, ++p) c = (c >> 8) ^ kTables[0][(c ^ *p) & 0xFF];
    return c;
}

// The CRC of a chunk's type, made when the program is built.
constexpr uint32_t TypeCrc(const char (&type)[5]) {
    uint32_t c = ~0u;
    for (int i = 0; i < 4; ++i) c = (c >> 8) ^ kTables[0][(c ^ static_cast<uint8_t>(type[i])) & 0xFF];
    return ~c;
}
constexpr uint32_t kIdatCrc = TypeCrc("IDAT");

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t length) {
    if (length >= kTableLength) return crc32_gzip_refl(crc, data, length);
    return ~TableCrc(~crc, data, length);
}

uint32_t IdatTypeCrc() { return kIdatCrc; }

}  // namespace imaging::png
