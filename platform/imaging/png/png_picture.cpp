// The picture appended row by row (png_picture.h).
#include "platform/imaging/png/png_picture.h"

#include "platform/imaging/png/png_expand.h"

namespace imaging::png {

PictureInOrder::PictureInOrder(int32_t width, int32_t height, bool keepMask) : keepMask_(keepMask) {
    image_.width = width;
    image_.height = height;
    // Only room is set aside: the vectors stay empty, and Append's inserts need not reallocate
    // while at most `height` rows come.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    image_.colour.reserve(count);
    if (keepMask) {
        image_.andMask.reserve(count);
        mask_.resize(static_cast<size_t>(width));
    }
}

void PictureInOrder::Append(const uint32_t* colour) {
    const auto width = static_cast<uint32_t>(image_.width);
    image_.colour.insert(image_.colour.end(), colour, colour + width);
    if (!keepMask_) return;
    MaskOfRow(colour, width, mask_.data());
    image_.andMask.insert(image_.andMask.end(), mask_.begin(), mask_.end());
}

IconImage PictureInOrder::Take(bool drawnView) {
    const size_t count = static_cast<size_t>(image_.width) * static_cast<size_t>(image_.height);
    // With 3 rows of a 4 by 4 picture appended, 12 colours grow to 16, the last 4 of them 0; rows
    // beyond the height would be cut off.
    image_.colour.resize(count, 0);
    if (keepMask_) image_.andMask.resize(count, 0);
    image_.alphaChannel = true;
    if (drawnView) FormDrawnView(image_);
    // The picture is moved out, so Take comes once, after the last Append.
    return std::move(image_);
}

}  // namespace imaging::png
