// Pixels as straight 8-bit RGBA bytes, and the one conversion of a decoded image into them: the
// rule for alpha and masks that every RGBA output of the program (the PNG save, the thumbnails)
// follows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/icon_image.h"

namespace imaging {

// Pixels as straight (not premultiplied) RGBA bytes, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
};

// A decoded image's colour as RGBA: its alpha where it has an alpha channel, else its AND mask
// as transparency (a pixel whose mask is set is transparent, whatever its colour), else opaque
// (no mask). A transparent pixel (alpha 0) is stored black: its colour is nobody's business.
// False when the image does not hold what its size says.
bool ToPicture(const IconImage& image, Picture* out);

// `count` colours 0xAARRGGBB, alpha and all, as the RGBA bytes at `out`, every byte kept (a
// transparent pixel's colour too): a decoder's rows in the order that an 8-bit RGBA PNG stores.
void WordsToRgba(const uint32_t* colour, size_t count, uint8_t* out);

}  // namespace imaging
