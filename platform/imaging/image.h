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
// How to decode: at the image's own size (width and height 0) or scaled to width x height as it
// is decoded, and the call whose inflate budget a PNG image's rows count against, if any.
// `once` is for a caller that only reads the colour and the AND mask, once (a thumbnailer): the
// drawn view (pixels and mask) is left empty, a PNG image's AND mask too (its alpha says all),
// and the decode is neither kept for later calls nor taken from them.
// `rows` (with `once`, for a PNG image at its own size; a bitmap is decoded as for once) hands
// each row to rows(rowsContext, y, pixels, rgbaOrder) as it is made, top to bottom, each once,
// and makes no picture: the image has its size and no pixels, and says whether every row came
// whole. A row is width pixels of 4 bytes, with the image's alpha last: B, G, R (the colours
// 0xAARRGGBB as they lie in memory) or, where rgbaOrder, R, G, B (an 8-bit RGBA image's rows as
// they are stored, handed on without being expanded). For a caller that makes its own picture of
// the rows without holding the image, or that only wants to know whether an 8-bit RGBA image
// decodes whole (a sink that does nothing costs nothing but the inflating and unfiltering).
using RowSink = void (*)(void* context, int32_t y, const uint8_t* pixels, bool rgbaOrder);
struct DecodeTo {
    int32_t width = 0;
    int32_t height = 0;
    Budget* budget = nullptr;
    bool once = false;
    RowSink rows = nullptr;
    void* rowsContext = nullptr;
};
// Decodes a bitmap or PNG image; false when it is not a whole, usable image or the budget is
// spent. The same bytes decoded to the same size again are taken from the last few decodes of
// this thread (their rows are still counted against the budget), so a file whose icons share
// one large image inflates it once.
bool DecodeImage(Bytes image, DecodedImage* out, const DecodeTo& to = {});
bool DecodeBitmapImage(Bytes image, DecodedImage* out, const DecodeTo& to = {});
bool DecodePngImage(Bytes image, DecodedImage* out, const DecodeTo& to = {});

}  // namespace imaging
