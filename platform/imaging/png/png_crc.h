// The CRC-32 of PNG chunks, fast at every length: a chunk of a few bytes (image data cut into
// one-byte chunks is 5 bytes of type and data a chunk) goes through tables here, eight bytes a
// step; a long one through ISA-L's folding routine, whose set-up costs more than a short chunk's
// whole CRC.
#pragma once
#include <cstddef>
#include <cstdint>

namespace imaging::png {

// The CRC-32 (as zlib's crc32 and ISA-L's crc32_gzip_refl give it) of `length` bytes at `data`,
// continued from `crc`, the CRC of the bytes before them (0 for none).
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t length);
// The CRC-32 of the bytes "IDAT": where every image data chunk's CRC starts from.
uint32_t IdatTypeCrc();

}  // namespace imaging::png
