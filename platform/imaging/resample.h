// Resampling RGBA pictures for thumbnails: enlarging by whole factors, exact area means when
// shrinking, and halving as the rows of an image come.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/resample_means.h"
#include "platform/imaging/rgba.h"
#include "platform/imaging/resample_kernels.h"

namespace imaging {

// A picture brought to fit `size`: an image no larger is repeated whole pixel for whole pixel,
// by the largest whole factor that stays within `size` (1 when that is its own size); a larger
// one is made smaller, keeping its aspect, by averaging the area that each new pixel covers with
// the colours weighted by their alpha (premultiplied), so that transparent pixels give their
// colour to no edge.
Picture Fit(const Picture& picture, int size);
// The width and height (and no pixels) of what Fit makes of a larger image of width x height.
Picture ShrunkSize(int width, int height, int size);

// Halving both ways (a 256-pixel image at 128, 32 at 16, 96 at 48) from old rows given one at a
// time, in order, as a decoder makes them (it is a decoder's row sink): the means of Fit,
// without the old picture held. Old rows are twice the new width of RGBA pixels. The new rows
// are laid out as a picture's, or behind a filter byte of 0 (None) each, as the PNG writer
// takes them (png/png_write.h).
class Halver final : public RowSink {
public:
    enum class Layout { kPicture, kPngRows };
    Halver(int width, int height, Layout layout);
    // Old row y: an even row starts the sums of new row y / 2, the odd one after it ends them.
    void Row(int32_t y, const uint8_t* rgba) override;
    std::vector<uint8_t> TakeRows() { return std::move(rows_); }
    Picture TakePicture();

private:
    void Add(const uint8_t* row, bool first);
    void Finish(size_t y);

    size_t width_, height_, offset_, stride_;
    Means means_{4};
    std::vector<uint8_t> rows_;
    std::vector<uint32_t> sums_;
};

}  // namespace imaging
