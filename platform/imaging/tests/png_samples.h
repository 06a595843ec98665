// PNG streams for the decoder's tests: made by libpng's writer from a pattern, or at random
// with a filter of its own for every row and the image data cut into chunks anywhere; and
// libpng's sequential reader, whose pixels are the ones to match.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace png_samples {

using Bytes = std::vector<uint8_t>;

struct PngFormat {
    int colourType;
    int bitDepth;
    bool transparency;  // a tRNS chunk (for grey, RGB and palette images)
    bool shortPalette = false;  // a palette of fewer colours than the pixels' indices reach
};

// A PNG of the format, interlaced or not, written by libpng, whose samples are a pattern of the
// coordinates (hitting the tRNS key now and then).
Bytes EncodeWithLibpng(const PngFormat& f, uint32_t width, uint32_t height, bool interlaced);
// libpng's sequential reader over the whole stream, expanded to 8-bit RGBA (the high byte of
// 16-bit samples); colours as 0xAARRGGBB, or nothing when libpng refuses the stream.
std::vector<uint32_t> ReadWithLibpng(const Bytes& bytes);

// What libpng's simplified reader makes of a whole stream, as a program that shows the image
// would use it: whether it gave the picture, and what it warned of (its last message, or empty).
// And whether libpng's classic reader, read on to the end chunk (png_read_end), refuses it.
struct LibpngVerdict {
    bool picture = false;
    std::string warning;
    bool refusedAtTheEnd = false;
};
LibpngVerdict JudgeWithLibpng(const Bytes& bytes);

// A valid PNG of random samples: every row of every pass under a filter drawn at random, the
// zlib stream cut into IDAT chunks of random lengths (from one byte on, or one chunk when
// maxChunk is 0), a palette of random length and a random tRNS chunk where the format has them.
struct RandomShape {
    PngFormat format;
    uint32_t width = 1;
    uint32_t height = 1;
    bool interlaced = false;
    uint32_t maxChunk = 0;
};
Bytes RandomPng(const RandomShape& shape, std::mt19937& random);
// Filter bytes used by RandomPng's rows, by filter type, over all calls: to show that every
// filter was drawn.
const uint64_t* FiltersDrawn();

}  // namespace png_samples
