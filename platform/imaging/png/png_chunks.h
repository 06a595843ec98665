// The chunks of a PNG stream before its image data: the header, the palette and the
// transparency chunk, read and checked as libpng reads and checks them (the tests and the
// fuzzer hold the two equal, with libpng as their oracle).
#pragma once
#include <cstdint>

#include "platform/imaging/bytes.h"
#include "platform/imaging/png/png_format.h"

namespace imaging::png {

// A chunk's length field is at most 2^31 - 1.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;

constexpr uint32_t ChunkType(const char (&name)[5]) {
    return (uint32_t{static_cast<uint8_t>(name[0])} << 24) | (uint32_t{static_cast<uint8_t>(name[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(name[2])} << 8) | uint32_t{static_cast<uint8_t>(name[3])};
}
constexpr uint32_t kIdat = ChunkType("IDAT");

// Whether the checksum of the chunk at `at`, which lies whole inside `image`, is right. (The
// fuzz build checks it too: its mutator puts the checksums right after each mutation.)
bool ChecksumRight(Bytes image, uint64_t at);

// Reads the format of `image`, whose header gives `width` x `height`, from its chunks up to the
// first IDAT chunk's header, and accounts for the rows' bytes against `budget` (if any) before
// anything is inflated. The offset of the first IDAT chunk, or 0 when the chunks are refused
// (where libpng refuses them), the budget is spent or the stream ended first.
uint64_t ReadFormat(Bytes image, uint32_t width, uint32_t height, Budget* budget, Format* format);

}  // namespace imaging::png
