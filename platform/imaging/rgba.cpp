// The conversion to RGBA: one branch-free pixel rule, run over the colour with the alpha that
// the image has (its channel, its AND mask or none).
#include "platform/imaging/rgba.h"

#include <bit>
#include <cstring>

namespace imaging {

namespace {

static_assert(std::endian::native == std::endian::little);

// 0xAARRGGBB with `alpha` to the bytes R, G, B, A as one little-endian word, without a branch so
// that the loops run on vectors; 0 (transparent black) where the alpha is 0.
inline uint32_t Rgba(uint32_t c, uint32_t alpha) {
    const uint32_t shown = alpha == 0 ? 0u : 0xFFFFFFFFu;
    return (((c >> 16) & 0xFFu) | (c & 0x0000FF00u) | ((c & 0xFFu) << 16) | (alpha << 24)) & shown;
}

}  // namespace

void WordsToRgba(const uint32_t* colour, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = colour[i];
        const uint32_t v = ((c >> 16) & 0xFFu) | (c & 0xFF00FF00u) | ((c & 0xFFu) << 16);
        std::memcpy(out + i * 4, &v, 4);  // little-endian: R first
    }
}

bool ToPicture(const IconImage& image, Picture* out) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.colour.size() != count ||
        (!image.andMask.empty() && image.andMask.size() != count)) {
        return false;
    }
    out->width = image.width;
    out->height = image.height;
    out->rgba.resize(count * 4);
    uint8_t* into = out->rgba.data();
    const uint32_t* colour = image.colour.data();
    if (image.alphaChannel) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = Rgba(colour[i], colour[i] >> 24);
            std::memcpy(into + i * 4, &v, 4);  // little-endian: R first
        }
    } else if (image.andMask.empty()) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = Rgba(colour[i], 255);
            std::memcpy(into + i * 4, &v, 4);
        }
    } else {
        const uint8_t* mask = image.andMask.data();
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = Rgba(colour[i], mask[i] != 0 ? 0u : 255u);
            std::memcpy(into + i * 4, &v, 4);
        }
    }
    return true;
}

}  // namespace imaging
