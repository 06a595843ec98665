// Scaling an icon image to another size the way the platform does it when it makes an icon of
// its standard size from an image of another size.
//
// Along each axis a target pixel d of `to` takes source pixels by their centres. Enlarging, it
// takes the one source pixel under its own centre, floor((2d + 1) * from / (2 * to)), so pixels
// repeat. Shrinking, every source pixel s goes to the target pixel under its centre, counted
// with a half-open edge: target ((2s + 1) * to - 1) / (2 * from); a target that several source
// pixels go to takes them all and combines them bit by bit with AND (the platform's default
// stretch mode keeps black over white). The colour bitmap (alpha byte included) and the AND
// mask (where 0, shown, wins) are scaled alike, each pixel of a target rectangle combined.
#include <algorithm>

#include "platform/shell/icon_reader.h"

namespace win::icons {

namespace {

// For each target position along one axis, the first source position and how many it takes.
struct SourceRun {
    int32_t first = 0;
    int32_t count = 0;
};

std::vector<SourceRun> AxisSpans(int32_t from, int32_t to) {
    std::vector<SourceRun> spans(static_cast<size_t>(to));
    const int64_t f = from, t = to;
    if (from <= to) {
        for (int64_t d = 0; d < t; ++d) spans[static_cast<size_t>(d)] = {static_cast<int32_t>((2 * d + 1) * f / (2 * t)), 1};
        return spans;
    }
    for (int64_t s = 0; s < f; ++s) {
        SourceRun& span = spans[static_cast<size_t>(((2 * s + 1) * t - 1) / (2 * f))];
        if (span.count++ == 0) span.first = static_cast<int32_t>(s);
    }
    return spans;
}

}  // namespace

IconImage Resample(const IconImage& source, int32_t width, int32_t height) {
    IconImage result;
    result.width = width;
    result.height = height;
    result.alphaChannel = source.alphaChannel;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    result.colour.assign(count, 0);
    result.andMask.assign(count, 0);
    const std::vector<SourceRun> xs = AxisSpans(source.width, width);
    const std::vector<SourceRun> ys = AxisSpans(source.height, height);
    const auto stride = static_cast<size_t>(source.width);
    for (int32_t y = 0; y < height; ++y) {
        const SourceRun sy = ys[static_cast<size_t>(y)];
        for (int32_t x = 0; x < width; ++x) {
            const SourceRun sx = xs[static_cast<size_t>(x)];
            uint32_t colour = 0xFFFFFFFFu;
            uint8_t mask = 1;
            for (int32_t row = sy.first; row < sy.first + sy.count; ++row) {
                const size_t at = static_cast<size_t>(row) * stride + static_cast<size_t>(sx.first);
                for (int32_t i = 0; i < sx.count; ++i) {
                    colour &= source.colour[at + static_cast<size_t>(i)];
                    mask &= source.andMask[at + static_cast<size_t>(i)];
                }
            }
            const size_t out = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            result.colour[out] = colour;
            result.andMask[out] = mask;
        }
    }
    FormDrawnView(result);
    return result;
}

}  // namespace win::icons
