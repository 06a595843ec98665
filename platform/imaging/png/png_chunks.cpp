// The chunk walk before the image data. Only the chunks that the picture needs are read: the
// header, the palette and the transparency chunk, and any other critical chunk or chunk whose
// name is not four letters (which are refused). Every other ancillary chunk (text, compressed
// text, colour profiles, anything unknown) is stepped over by its length: never inflated, kept
// or even checksummed: libpng drops an ancillary chunk whose checksum is wrong, with a warning,
// and these are dropped anyway. The walk ends at the first IDAT chunk's header.
//
// What libpng (1.6) makes of the needed chunks is the rule, and libpng is the tests' oracle:
// - a damaged, misplaced or repeated header, a palette before the header or repeated, a palette
//   image without its palette, an unknown critical chunk, a name not of letters, or the end
//   chunk before the data refuse the image; so does a wrong checksum on a critical chunk;
// - a palette in a grey image, or one of a length not a multiple of 3 (or above 256 entries) in
//   an RGB image, is ignored; a palette of no entries is refused; a palette image's palette
//   longer than its depth allows is cut to the entries it can use;
// - a transparency chunk is ignored where it is misplaced, repeated, of the wrong length for
//   the colour type, in an image with alpha, or has a wrong checksum; a palette after it in a
//   grey or RGB image cancels nothing that the picture reads (the transparent colour stays).
#include "platform/imaging/png/png_chunks.h"

#include "platform/imaging/icon_image.h"
#include "platform/imaging/png/png_crc.h"
#include "platform/imaging/png/png_header.h"

namespace imaging::png {

namespace {

constexpr uint32_t kIhdr = ChunkType("IHDR");
constexpr uint32_t kPlte = ChunkType("PLTE");
constexpr uint32_t kTrns = ChunkType("tRNS");

bool IsLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool OfLetters(uint32_t type) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (!IsLetter((type >> shift) & 0xFF)) return false;
    }
    return true;
}
bool Ancillary(uint32_t type) { return (type & 0x20000000u) != 0; }

// An ancillary chunk (a lower-case first letter) that the picture does not need.
bool Unneeded(uint32_t type) { return OfLetters(type) && Ancillary(type) && type != kTrns; }

// The format from a header's fields where they are ones that libpng takes, within its limits as
// set for icons (sides up to kMaxIconSide) and of the image's size as its header gave it.
bool FromHeader(const Header& h, uint32_t width, uint32_t height, Format* f) {
    const int depth = h.bitDepth, colour = h.colourType;
    const bool depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    const bool depthFits = colour == kGrey ? depthValid
                           : colour == kPalette ? depthValid && depth <= 8
                           : colour == kRgb || colour == kGreyAlpha || colour == kRgbAlpha ? depth == 8 || depth == 16
                                                                                               : false;
    if (h.width != width || h.height != height || width < 1 || height < 1 || width > uint32_t{kMaxIconSide} ||
        height > uint32_t{kMaxIconSide} || !depthFits || h.compression != 0 || h.filter != 0 || h.interlace > 1) {
        return false;
    }
    f->colourType = colour;
    f->bitDepth = depth;
    f->channels = colour == kGreyAlpha ? 2 : colour == kRgb ? 3 : colour == kRgbAlpha ? 4 : 1;
    f->interlaced = h.interlace == 1;
    return true;
}

// What the walk has read so far.
struct Reading {
    bool header = false;
    bool palette = false;      // a palette chunk was seen (kept or ignored)
    int paletteEntries = 0;    // the entries kept, 0 for none
    bool transparency = false; // a transparency chunk was taken
    int alphas = 0;            // a palette image's transparency entries
};

// Takes the palette chunk at `at` of `length` bytes; false where it refuses the image.
bool TakePalette(Bytes image, uint64_t at, uint32_t length, Reading& r, Format* f) {
    if (!r.header || r.palette || !ChecksumRight(image, at)) return false;
    r.palette = true;
    if ((f->colourType & 2) == 0) return true;  // grey: ignored
    if (length > 3 * 256 || length % 3 != 0) return f->colourType != kPalette;
    int count = static_cast<int>(length / 3);
    if (f->colourType == kPalette && count > (1 << f->bitDepth)) count = 1 << f->bitDepth;
    if (count == 0) return false;
    if (f->colourType != kPalette) return true;  // a suggested palette: nothing the picture reads
    // Every index a pixel can hold has a colour: opaque black past the palette's end.
    f->palette.fill(0xFF000000u);
    const uint8_t* c = image.data + at + 8;
    for (int i = 0; i < count; ++i, c += 3) {
        f->palette[static_cast<size_t>(i)] = 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    }
    r.paletteEntries = count;
    return true;
}

// Takes the transparency chunk at `at` of `length` bytes, or ignores it; false where it refuses
// the image.
bool TakeTransparency(Bytes image, uint64_t at, uint32_t length, Reading& r, Format* f) {
    if (!r.header) return false;
    if (r.transparency) return true;
    const uint8_t* d = image.data + at + 8;
    const auto sample = [&](int i) {
        const auto cut = static_cast<uint16_t>(f->bitDepth == 16 ? 0xFFFF : (1u << f->bitDepth) - 1);
        return static_cast<uint16_t>((d[2 * i] << 8 | d[2 * i + 1]) & cut);
    };
    if (f->colourType == kGrey) {
        if (length != 2 || !ChecksumRight(image, at)) return true;
        f->keyGrey = sample(0);
    } else if (f->colourType == kRgb) {
        if (length != 6 || !ChecksumRight(image, at)) return true;
        f->keyRed = sample(0);
        f->keyGreen = sample(1);
        f->keyBlue = sample(2);
    } else if (f->colourType == kPalette) {
        if (!r.palette || length == 0 || length > static_cast<uint32_t>(r.paletteEntries) || !ChecksumRight(image, at)) {
            return true;
        }
        r.alphas = static_cast<int>(length);
        for (int i = 0; i < r.alphas; ++i) {
            uint32_t& c = f->palette[static_cast<size_t>(i)];
            c = (c & 0x00FFFFFFu) | uint32_t{d[i]} << 24;
        }
    } else {
        return true;  // an image with alpha: ignored
    }
    f->key = f->colourType != kPalette;
    r.transparency = true;
    return true;
}

// Takes the needed chunk at `at` (whole inside the image); false where it refuses the image.
bool TakeChunk(Bytes image, uint64_t at, uint32_t type, uint32_t width, uint32_t height, Reading& r, Format* f) {
    const uint32_t length = image.U32BigEndian(at);
    if (!OfLetters(type) || length > kMaxChunkLength) return false;
    switch (type) {
    case kIhdr:
        if (r.header || length != kHeaderLength || !ChecksumRight(image, at) ||
            !FromHeader(HeaderFields(image.data + at + 8), width, height, f)) {
            return false;
        }
        r.header = true;
        return true;
    case kPlte: return TakePalette(image, at, length, r, f);
    case kTrns: return TakeTransparency(image, at, length, r, f);
    default: return false;  // the end chunk before the data, or an unknown critical chunk
    }
}

}  // namespace

bool ChecksumRight(Bytes image, uint64_t at) {
    // Image data chunks, which may be many and tiny, start from their type's CRC.
    const uint32_t length = image.U32BigEndian(at);
    const uint32_t crc = image.U32BigEndian(at + 4) == kIdat ? Crc32(IdatTypeCrc(), image.data + at + 8, length)
                                                             : Crc32(0, image.data + at + 4, uint64_t{length} + 4);
    return crc == image.U32BigEndian(at + 8 + length);
}

uint64_t ReadFormat(Bytes image, uint32_t width, uint32_t height, Budget* budget, Format* f) {
    *f = Format{};
    f->width = width;
    f->height = height;
    if (!HasSignature(image)) return 0;
    Reading r;
    for (uint64_t at = 8; image.Has(at, 8);) {
        const uint32_t type = image.U32BigEndian(at + 4);
        const uint32_t length = image.U32BigEndian(at);
        if (type == kIdat) {
            // Any length that the standard allows in the chunk's header: the data itself is the
            // inflater's to read. Nothing is inflated before the rows are accounted for.
            if (!r.header || length > kMaxChunkLength || (f->colourType == kPalette && r.paletteEntries == 0)) return 0;
            if (budget != nullptr && !budget->Inflate(f->FilteredBytes())) return 0;
            return at;
        }
        const uint64_t end = at + 12 + uint64_t{length};
        // A chunk that runs past the end ends the stream, as its rows cannot all be there.
        if (end > image.size) return 0;
        if (!Unneeded(type) && !TakeChunk(image, at, type, width, height, r, f)) return 0;
        at = end;
    }
    return 0;
}

}  // namespace imaging::png
