// The drawn view of an icon image, formed from its colour and its alpha or AND mask.
#include "platform/imaging/icon_image.h"

namespace imaging {

void FormMaskFromAlpha(IconImage& image) {
    image.mask.resize(image.pixels.size());
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        image.mask[i] = MaskFromAlpha(static_cast<uint8_t>(image.pixels[i] >> 24));
    }
}

void FormDrawnView(IconImage& image) {
    const size_t n = image.colour.size();
    image.pixels.resize(n);
    image.mask.resize(n);
    const uint32_t* colour = image.colour.data();
    const uint8_t* andMask = image.andMask.data();
    uint32_t* pixels = image.pixels.data();
    uint8_t* mask = image.mask.data();
    // Branch-free per pixel: a shown pixel gets alpha 255, a transparent one 0.
    auto draw = [&](size_t i, uint8_t transparent) {
        mask[i] = transparent;
        pixels[i] = (colour[i] & 0x00FFFFFFu) | ((uint32_t{transparent} - 1u) & 0xFF000000u);
    };
    if (image.alphaChannel) {
        for (size_t i = 0; i < n; ++i) draw(i, static_cast<uint8_t>((colour[i] >> 24) < kMaskAlphaThreshold));
    } else {
        for (size_t i = 0; i < n; ++i) draw(i, andMask[i]);
    }
}

}  // namespace imaging
