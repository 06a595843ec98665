// The platform's scaling of a whole image written out plainly, for tests: each target pixel ANDs
// the source pixels of its rectangle (per axis: enlarging, the one under the target's centre;
// shrinking, those whose centres fall in it).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/imaging/icon_image.h"

namespace scaling_reference {

inline std::vector<int32_t> SourcesOf(int32_t d, int32_t from, int32_t to) {
    std::vector<int32_t> sources;
    if (from <= to) return {static_cast<int32_t>((2 * int64_t{d} + 1) * from / (2 * int64_t{to}))};
    for (int32_t s = 0; s < from; ++s) {
        if (((2 * int64_t{s} + 1) * to - 1) / (2 * int64_t{from}) == d) sources.push_back(s);
    }
    return sources;
}

// The colour and AND mask of `source` scaled to width x height.
inline imaging::IconImage ScaledPlainly(const imaging::IconImage& source, int32_t width, int32_t height) {
    imaging::IconImage out;
    out.width = width;
    out.height = height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t colour = 0xFFFFFFFFu;
            uint8_t mask = 1;
            for (int32_t sy : SourcesOf(y, source.height, height)) {
                for (int32_t sx : SourcesOf(x, source.width, width)) {
                    const size_t i = static_cast<size_t>(sy) * static_cast<size_t>(source.width) + static_cast<size_t>(sx);
                    colour &= source.colour[i];
                    mask &= source.andMask[i];
                }
            }
            out.colour.push_back(colour);
            out.andMask.push_back(mask);
        }
    }
    return out;
}

}  // namespace scaling_reference
