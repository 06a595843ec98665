// An icon image as the decoders make it and the platform keeps it: the colour with the image's
// own alpha, the AND mask, and the drawn view formed from them. The graphics layer above hands
// these out behind icon handles.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

// Pixels as 0xAARRGGBB, straight (not premultiplied) alpha, rows top-down.
struct IconImage {
    int32_t width = 0;
    int32_t height = 0;
    // What is drawn: a pixel shows, with its colour, where its mask is 0.
    std::vector<uint32_t> pixels;  // width * height
    std::vector<uint8_t> mask;     // width * height, 1 = transparent, 0 = the pixel shows
    bool monochrome = false;       // an icon without a colour bitmap
    // The icon as the platform keeps it: the colour bitmap's pixels (with the image's own alpha
    // in the top byte) and the image's AND mask. Empty when the icon was made from the drawn view
    // alone; the bitmaps then follow pixels and mask.
    std::vector<uint32_t> colour;   // width * height, or empty
    std::vector<uint8_t> andMask;   // width * height, or empty
    // The colour's top byte is a real alpha channel (a 32-bit image with some alpha, or a PNG).
    bool alphaChannel = false;
};

// The standard icon size of the platform.
constexpr int32_t kStandardIconSize = 32;
// The largest side an icon image may have; larger images are refused.
constexpr int32_t kMaxIconSide = 1024;

// How an image with an alpha channel is drawn. A pixel shows or does not: a pixel whose alpha is
// below kMaskAlphaThreshold is not drawn; every other pixel shows with its own colour, not
// darkened by its alpha, so the soft fringe of an anti-aliased edge turns into a clean edge.
// This is the drawn view only; the saved icon takes the AND mask (see GetIconInfo).
constexpr uint8_t kMaskAlphaThreshold = 128;
inline uint8_t MaskFromAlpha(uint8_t alpha) { return alpha < kMaskAlphaThreshold ? 1 : 0; }
// Forms the drawn mask of an image from its alpha channel by the rule above.
void FormMaskFromAlpha(IconImage& image);
// An icon image from the platform's view (colour, andMask, alphaChannel set; pixels and mask
// ignored): fills the drawn view. With an alpha channel the drawn mask follows the alpha by the
// rule above; without one it is the AND mask.
void FormDrawnView(IconImage& image);

}  // namespace imaging
