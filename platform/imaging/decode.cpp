// The decode entry: what an image's header says, and which decoder takes it.
#include "platform/imaging/image.h"
#include "platform/imaging/png/png_format.h"
#include "platform/imaging/png/png_header.h"

namespace imaging {

namespace {

// Tells PNG images from bitmaps by their signature, reads size and depth from the header, and
// hands the bytes to the matching decoder. Both header readers fill in the facts only after their
// last check, so a refused image leaves the caller's facts unchanged.
bool ValidSide(int64_t side) { return side >= 1 && side <= kMaxIconSide; }

bool PeekPng(Bytes image, ImageFacts* facts) {
    png::Header h;
    if (!png::ReadHeader(image, &h) || !ValidSide(h.width) || !ValidSide(h.height)) return false;
    // Samples per pixel, indexed by PNG colour type; 0 marks types 1 and 5, which PNG does not
    // define.
    const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    if (h.colourType > 6 || channels[h.colourType] == 0) return false;
    const int bits = h.colourType == png::kPalette ? h.bitDepth : h.bitDepth * channels[h.colourType];
    facts->width = static_cast<int32_t>(h.width);
    facts->height = static_cast<int32_t>(h.height);
    // 16-bit RGBA comes to 16 * 4 = 64 bits and is reported as 32.
    facts->bitsPerPixel = bits > 32 ? 32 : bits;
    facts->png = true;
    return true;
}

}  // namespace

bool IsPng(Bytes image) { return png::HasSignature(image); }

bool PeekImage(Bytes image, ImageFacts* facts) {
    if (IsPng(image)) return PeekPng(image, facts);
    if (!image.Has(0, 40)) return false;
    const uint32_t headerSize = image.U32(0);
    const int64_t width = image.I32(4);
    const int64_t doubledHeight = image.I32(8);
    const int bits = image.U16(14);
    if (headerSize < 40 || !image.Has(0, headerSize)) return false;
    if (!ValidSide(width) || !ValidSide(doubledHeight / 2) || !ValidDepth(bits)) return false;
    facts->width = static_cast<int32_t>(width);
    // The stored height counts colour and mask rows together, so 64 means 32 pixels high. An odd
    // 65 also gives 32, and a negative height has already failed ValidSide.
    facts->height = static_cast<int32_t>(doubledHeight / 2);
    facts->bitsPerPixel = bits;
    facts->png = false;
    return true;
}

bool DecodeImage(Bytes image, DecodedImage* out, const DecodeTo& to) {
    return IsPng(image) ? DecodePngImage(image, out, to) : DecodeBitmapImage(image, out, to);
}

}  // namespace imaging
