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
//
// The image is scaled as its decoder hands out its rows, so a large image is never held whole:
// each source row is combined along x into a row of the target's width, which is then combined
// into every target row that takes that source row. Each source pixel costs one AND.
#include <algorithm>

#include "platform/shell/icon_reader.h"

namespace win::icons {

std::vector<ScaledImage::Run> ScaledImage::AxisRuns(int32_t from, int32_t to) {
    std::vector<Run> runs(static_cast<size_t>(to));
    const int64_t f = from, t = to;
    if (from <= to) {
        for (int64_t d = 0; d < t; ++d) runs[static_cast<size_t>(d)] = {static_cast<int32_t>((2 * d + 1) * f / (2 * t)), 1};
        return runs;
    }
    for (int64_t s = 0; s < f; ++s) {
        Run& run = runs[static_cast<size_t>(((2 * s + 1) * t - 1) / (2 * f))];
        if (run.count++ == 0) run.first = static_cast<int32_t>(s);
    }
    return runs;
}

ScaledImage::ScaledImage(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height)
    : same_(sourceWidth == width && sourceHeight == height) {
    image_.width = width;
    image_.height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (same_) {
        // The rows are taken as they come, top-down.
        image_.colour.reserve(count);
        image_.andMask.reserve(count);
        return;
    }
    // Every target pixel starts as all ones, which AND leaves to its sources.
    image_.colour.assign(count, 0xFFFFFFFFu);
    image_.andMask.assign(count, 1);
    columns_ = AxisRuns(sourceWidth, width);
    // The target rows that each source row goes to: a run of them, empty for a row that no
    // target row takes.
    targetRows_.assign(static_cast<size_t>(sourceHeight), Run{0, 0});
    const std::vector<Run> rows = AxisRuns(sourceHeight, height);
    for (int32_t d = 0; d < height; ++d) {
        const Run run = rows[static_cast<size_t>(d)];
        for (int32_t s = run.first; s < run.first + run.count; ++s) {
            Run& target = targetRows_[static_cast<size_t>(s)];
            if (target.count++ == 0) target.first = d;
        }
    }
    colourRow_.resize(static_cast<size_t>(width));
    maskRow_.resize(static_cast<size_t>(width));
}

void ScaledImage::Row(int32_t y, const uint32_t* colour, const uint8_t* andMask) {
    const auto width = static_cast<size_t>(image_.width);
    if (same_) {
        image_.colour.insert(image_.colour.end(), colour, colour + width);
        image_.andMask.insert(image_.andMask.end(), andMask, andMask + width);
        return;
    }
    const Run targets = targetRows_[static_cast<size_t>(y)];
    if (targets.count == 0) return;
    for (size_t x = 0; x < width; ++x) {
        const Run run = columns_[x];
        uint32_t c = 0xFFFFFFFFu;
        uint8_t m = 1;
        for (int32_t i = run.first; i < run.first + run.count; ++i) {
            c &= colour[i];
            m &= andMask[i];
        }
        colourRow_[x] = c;
        maskRow_[x] = m;
    }
    IntoTargetRows(targets);
}

void ScaledImage::IntoTargetRows(Run targets) {
    const auto width = static_cast<size_t>(image_.width);
    for (int32_t d = targets.first; d < targets.first + targets.count; ++d) {
        uint32_t* c = image_.colour.data() + static_cast<size_t>(d) * width;
        uint8_t* m = image_.andMask.data() + static_cast<size_t>(d) * width;
        for (size_t x = 0; x < width; ++x) {
            c[x] &= colourRow_[x];
            m[x] &= maskRow_[x];
        }
    }
}

IconImage ScaledImage::Take(bool alphaChannel) {
    // Rows that never came (none do, from a decoder that succeeds) are black and shown.
    image_.colour.resize(static_cast<size_t>(image_.width) * static_cast<size_t>(image_.height));
    image_.andMask.resize(image_.colour.size());
    image_.alphaChannel = alphaChannel;
    FormDrawnView(image_);
    return std::move(image_);
}

}  // namespace win::icons
