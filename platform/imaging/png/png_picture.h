// A plain PNG image's picture at its own size, made as its rows come, top to bottom: each row's
// colours (and, for an icon, its AND mask) appended to the picture, so that no byte of it is
// filled first only to be overwritten by its row.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/imaging/icon_image.h"

namespace imaging::png {

class PictureInOrder {
public:
    // keepMask false makes a picture without its AND mask, for a caller that reads the colour's
    // alpha alone.
    PictureInOrder(int32_t width, int32_t height, bool keepMask);
    // The next row's `width` colours (0xAARRGGBB); its mask is 1 wherever the alpha is below 255.
    void Append(const uint32_t* colour);
    // The picture (alphaChannel set), with its drawn view formed unless drawnView is false. Rows
    // that never came are black and shown, as in a picture filled before its rows.
    IconImage Take(bool drawnView);

private:
    IconImage image_;
    bool keepMask_;
    std::vector<uint8_t> mask_;  // a row's mask, before it is appended
};

}  // namespace imaging::png
