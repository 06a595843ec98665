// Decoding one icon image (a bitmap with its AND mask, or a PNG stream) into the platform's view
// of an icon: its colour with the image's own alpha, its AND mask, and the drawn view formed from
// them. An image is decoded at its own size or scaled while it is decoded (ScaledImage), and
// never read past what its header says it holds.
#pragma once
#include <cstdint>

#include "platform/imaging/icon_image.h"
#include "platform/imaging/bytes.h"

namespace imaging {

// What an image's header says of it.
struct ImageFacts {
    int32_t width = 0;
    int32_t height = 0;
    int bitsPerPixel = 0;  // colour depth: at most 32 from an image's header, as stated from a directory
    bool png = false;
};
// The colour depths an icon image may have: 1, 4, 8, 16, 24 and 32 bits per pixel.
inline bool ValidDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
bool IsPng(Bytes image);
// Reads the size and depth from an image's header only; false when it is not a usable image.
bool PeekImage(Bytes image, ImageFacts* facts);

// A decoded image. blackAndWhite marks a 1-bit bitmap that the platform makes monochrome: its
// table is exactly black (0x00000000) then white (0x00FFFFFF).
struct DecodedImage {
    IconImage image;
    bool blackAndWhite = false;
};
// What a decode makes of an image.
enum class PixelFormat {
    // The platform's icon: the colour as 0xAARRGGBB words with the image's own alpha, its AND
    // mask and the drawn view formed from them.
    kIcon,
    // The colour words alone, with the AND mask where the colour's alpha does not say all (a
    // bitmap's; a PNG image's alpha says all): what a conversion to RGBA reads (ToPicture),
    // without the drawn view.
    kColour,
    // At the image's own size, rows of 8-bit RGBA handed to the row sink and nothing kept: the
    // image has its size and no pixels. An 8-bit RGBA PNG image's rows are handed on as they
    // are stored, without being expanded. For a caller that makes its own picture of the rows
    // without holding the image, or that only wants to know whether the image decodes whole (a
    // sink that keeps nothing costs nothing but the inflating and unfiltering).
    kRgbaRows,
};
// Where the rows of a decode to kRgbaRows go: each once, top to bottom.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Row y: the image's width of pixels as R, G, B, A bytes, straight alpha.
    virtual void Row(int32_t y, const uint8_t* rgba) = 0;
};
// A sink that keeps nothing: the decode says whether every row came whole.
class DiscardRows final : public RowSink {
public:
    void Row(int32_t, const uint8_t*) override {}
};
// How to decode: what to make, at the image's own size (width and height 0) or scaled to
// width x height as it is decoded, the call whose inflate budget a PNG image's rows count
// against (if any), and for kRgbaRows where the rows go.
struct DecodeTo {
    PixelFormat format = PixelFormat::kIcon;
    int32_t width = 0;
    int32_t height = 0;
    Budget* budget = nullptr;
    RowSink* sink = nullptr;
};
// Decodes a bitmap or PNG image; false when it is not a whole, usable image or the budget is
// spent. A caller that decodes the same images again keeps a DecodeCache (decode_cache.h).
bool DecodeImage(Bytes image, DecodedImage* out, const DecodeTo& to = {});
bool DecodeBitmapImage(Bytes image, DecodedImage* out, const DecodeTo& to = {});
bool DecodePngImage(Bytes image, DecodedImage* out, const DecodeTo& to = {});

}  // namespace imaging
