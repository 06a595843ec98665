// Scaling an icon image to another size the way the platform does when it makes an icon of its
// standard size from an image of another size, as the decoder hands out the image's rows: only
// the target is held, never the whole source.
//
// Along each axis a target pixel d of `to` takes source pixels by their centres. Enlarging, it
// takes the one source pixel under its own centre, floor((2d + 1) * from / (2 * to)), so pixels
// repeat. Shrinking, every source pixel s goes to the target pixel under its centre, counted with
// a half-open edge: target ((2s + 1) * to - 1) / (2 * from); a target that several source pixels
// go to combines them bit by bit with AND (the platform's default stretch mode keeps black over
// white). The colour (alpha byte included) and the AND mask (where 0, shown, wins) are scaled
// alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/icon_image.h"
#include "platform/imaging/simd.h"

namespace imaging {

class ScaledImage {
public:
    // keepMask false (at the same size only) makes an image without its AND mask: the rows'
    // masks are written to one row of scratch and dropped, for a caller that reads the colour's
    // alpha alone.
    ScaledImage(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height, bool keepMask = true);
    // Whether the target has the source's size: rows are then taken as they come.
    bool SameSize() const { return same_; }
    // At the same size: target row y's colours and AND mask, for a decoder that makes the row in
    // place (in place of Row).
    uint32_t* ColourRow(int32_t y) { return image_.colour.data() + static_cast<size_t>(y) * static_cast<size_t>(image_.width); }
    uint8_t* MaskRow(int32_t y) {
        if (image_.andMask.empty()) return maskScratch_.data();
        return image_.andMask.data() + static_cast<size_t>(y) * static_cast<size_t>(image_.width);
    }
    // Source row y (0 at the top) of sourceWidth colours (0xAARRGGBB) and AND-mask values (0 or
    // 1); the rows come in order, each once.
    void Row(int32_t y, const uint32_t* colour, const uint8_t* andMask);
    // The same row given as 32-bit pixels, little-endian from `bytes`, whose top byte is an
    // alpha channel: the AND mask is 1 wherever the alpha is below 255. Shrinking, the rows of a
    // target row are first combined whole, column by column, and then along x once.
    void AlphaRow(int32_t y, const uint8_t* bytes);
    // The same row given by `combine(first, count, &colour, &mask)`, which combines `count`
    // source pixels from `first` on with AND (the colour bit by bit, the mask as 0 or 1; all
    // ones and 1 for none): for a decoder that combines its stored pixels faster than it hands
    // each one out.
    template <class Combine>
    void RowBy(int32_t y, Combine combine) {
        const auto width = static_cast<size_t>(image_.width);
        if (same_) {
            uint32_t* colour = ColourRow(y);
            uint8_t* mask = MaskRow(y);
            for (size_t x = 0; x < width; ++x) combine(static_cast<int32_t>(x), 1, &colour[x], &mask[x]);
            return;
        }
        const Run targets = targetRows_[static_cast<size_t>(y)];
        if (targets.count == 0) return;
        for (size_t x = 0; x < width; ++x) combine(columns_[x].first, columns_[x].count, &colourRow_[x], &maskRow_[x]);
        IntoTargetRows(targets);
    }
    // Rewrites the colour of every target pixel made so far through convert: for rows given as
    // stored values that a bit-picking read (AND-preserving) turns into colours.
    template <class Convert>
    void MapColours(Convert convert) {
        for (uint32_t& c : image_.colour) c = convert(c);
    }
    // The image made of the rows given, with its drawn view formed (FormDrawnView) unless
    // drawnView is false; alphaChannel says whether the colour's top byte is an alpha channel.
    IconImage TakeImage(bool alphaChannel, bool drawnView = true);

private:
    // A run of positions along one axis: the first and how many.
    struct Run {
        int32_t first = 0;
        int32_t count = 0;
    };
    // For each target position along an axis, the source positions it takes.
    static std::vector<Run> AxisRuns(int32_t from, int32_t to);
    // Combines colourRow_ and maskRow_, a source row combined along x, into the target rows.
    void IntoTargetRows(Run targets);
    // Combines the band (bandColour_, bandOpaque_) along x into the target rows `targets`, and
    // empties it.
    void FlushBand(Run targets);

    bool same_;
    int32_t sourceWidth_;
    int32_t sourceHeight_;
    // AlphaRow's source rows of the current target row, combined column by column: the colours
    // ANDed, and all ones where any pixel is opaque.
    std::vector<uint32_t> bandColour_;
    std::vector<uint32_t> bandOpaque_;
    std::vector<Run> columns_;     // by target column: its source columns
    std::vector<Run> targetRows_;  // by source row: the target rows that take it
    std::vector<uint32_t> colourRow_;
    std::vector<uint8_t> maskScratch_;  // the row that a mask not kept is written to
    std::vector<uint8_t> maskRow_;
    IconImage image_;
};

// The kernels that combine a row of 32-bit pixels into AlphaRow's band. Each gives exactly the
// band of the scalar one.
struct BandKernels {
    InstructionSet set;
    // ANDs the pixels' words into colour[x] and sets shown[x] to all ones where a pixel is
    // opaque (alpha 255), for x from 0 on; how many pixels it took (the rest are left to the
    // caller).
    size_t (*andIntoBand)(uint32_t* colour, uint32_t* shown, const uint8_t* bytes, size_t width);
};
const BandKernels& ScalarBandKernels();
#if MORVANE_SIMD
const BandKernels& Sse2BandKernels();
const BandKernels& Avx2BandKernels();
#endif
// The kernels of `set`, or nullptr when this build or processor has none.
const BandKernels* BandKernelsFor(InstructionSet set);

}  // namespace imaging
