// Hostile files whose numbers, not their size, would set the work of a reader that trusted them:
// icon files, 32-bit programs and 16-bit programs whose directories list many images (each
// claiming up to 8 MiB, starting 4 KiB apart, so that their ranges overlap) or name tens of
// thousands of entries, stored out of order; PNG images whose text chunks or trailing data would
// be inflated; images of the largest size at every depth. The tests, the benchmark and the fuzz corpus's
// seeds are made from them. Every image that lies inside a file of many images starts with the
// header of a 32 x 32 4-bit bitmap followed by zeros, so whichever image a reader takes decodes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace crafted {

using Bytes = std::vector<uint8_t>;

// An icon file (type 1), or a cursor file (type 2), of `images` entries that each claim
// `imageBytes` and start `spacing` bytes apart. A cursor file's directory does not describe its
// images, so every one must be judged; in an icon file the first entry is the best by the
// directory's description (32 bits), so only its image is read.
Bytes IconFile(uint16_t type, uint32_t images, uint32_t imageBytes, uint32_t spacing);

// A 32-bit DLL whose `groups` icon groups all share one group resource of `images` images,
// the first the best by its description (32 bits). Its RT_ICON directory
// lists the ids 1 ... `images`, from the highest down when `descending` (out of the order
// that a binary search needs). With `sharedLanguages` above 0, every icon leads to one
// language directory of that many entries (half named, half ids from the highest language
// down, none neutral or US English), whose first entry holds one small image; with 0, each
// icon has its own language directory and its own image that claims `imageBytes`, the images
// starting `spacing` bytes apart.
struct PeShape {
    uint32_t groups = 50;
    uint32_t images = 65535;
    bool descending = true;
    uint32_t sharedLanguages = 131070;
    uint32_t imageBytes = 0;
    uint32_t spacing = 0;
};
Bytes PeFile(const PeShape& shape);

// A 16-bit DLL of `groups` icon groups sharing one group resource of `images` images (the
// first the best by its description). With `manyIcons`, its RT_ICON block fills the rest of a 64 KiB
// resource table with ids from the highest down, all leading to one small image, so most of
// the group's ids are missing; otherwise it lists the ids 1 ... `images`, each image claiming
// `imageBytes` (a multiple of 4 KiB) and starting 4 KiB after the previous one.
struct NeShape {
    uint32_t groups = 50;
    uint32_t images = 65535;
    bool manyIcons = true;
    uint32_t imageBytes = 8u << 20;
};
Bytes NeFile(const NeShape& shape);

// A 32-bit DLL of `groups` icon groups that all name one image, `image`.
Bytes PeFileOf(uint32_t groups, const Bytes& image);
// An icon file of one image, `image`.
Bytes IconFileOf(const Bytes& image);
// An icon file, and a 32-bit DLL of one icon group (through ids 1 ... `entries`, all leading to
// one image), whose `entries` entries all name one image, `image`.
Bytes IconFileNamingOnce(uint32_t entries, const Bytes& image);
Bytes PeGroupNamingOnce(uint32_t entries, const Bytes& image);

// A PNG stream of `width` x `height` 8-bit RGBA pixels (PngPixel), or RGB, grey, 16-bit, whose work lies elsewhere
// than in its picture: before the image data, `texts` compressed text chunks (zTXt and iTXt in
// turn), each inflating to `textBytes`, then a plain text chunk and a chunk of an unknown
// ancillary type; after the rows, the image data's compressed stream goes on with
// `trailingBytes` of zeros, in IDAT chunks of at most `idatBytes`. Without `complete`, the
// stream lacks its end: the last IDAT chunk stops right after the rows' data and no IEND follows.
struct PngShape {
    uint32_t width = 32;
    uint32_t height = 32;
    uint32_t texts = 0;
    uint32_t textBytes = 1u << 20;
    uint64_t trailingBytes = 0;
    uint32_t idatBytes = 64u << 10;
    bool complete = true;
    bool alpha = true;   // 8-bit RGBA; else 8-bit RGB, the picture's alpha dropped
    uint8_t filter = 0;  // the filter type of every row: 0 none, 1 sub, 2 up, 3 average, 4 Paeth
    bool grey = false;         // 8-bit grey (the picture's green), no alpha
    bool sixteenBits = false;  // 16-bit samples: each 8-bit one over a low byte of its own
    bool noise = false;        // opaque samples that do not compress, in place of PngPixel's
};
Bytes PngStream(const PngShape& shape);
// Appends to `png` a chunk of `type` holding `data`, with its checksum.
void PutChunk(Bytes& png, const char* type, const Bytes& data);
// A `side` x `side` PNG (PngStream's) that fails to decode only once its rows have all been
// inflated: its last chunk cut by one byte.
Bytes FailingPng(uint32_t side);
// The pixel (0xAARRGGBB) of PngStream's picture at (x, y).
uint32_t PngPixel(uint32_t x, uint32_t y);
// The bytes of the filtered rows of PngStream's RGBA picture: what a decoder needs to inflate.
uint64_t PngRowBytes(uint32_t width, uint32_t height);

// A bitmap image of `width` x `height` at `bits` per pixel whose pixels, colour table and AND
// mask are all noise: with `bitfields`, masks follow the header (compression 3) that give odd
// channel widths (for 16 and 32 bits; for other depths the header still says compression 3).
// Without `mask`, the image stops after its colour rows.
Bytes NoiseBitmap(uint32_t width, uint32_t height, uint16_t bits, bool bitfields, bool mask = true);

// The shapes that the benchmark and the fuzz corpus use, by name, as the tests make them.
struct Named {
    std::string name;
    Bytes bytes;
};
std::vector<Named> AllShapes();
// Images of `side` x `side` (up to 1024) by name: noise bitmaps of each depth, with and without
// bit fields and mask, and a PNG.
std::vector<Named> LargeImages(uint32_t side);
// The same shapes made smaller, for a fuzzer's inputs of at most `maxBytes` (4 MiB or 256 KiB):
// fewer images that claim less, and groups and directories of fewer entries.
std::vector<Named> SeedShapes(uint32_t maxBytes);

}  // namespace crafted
