// Resampling an icon image to another size by area averaging (a box filter).
//
// Each target pixel covers a rectangle of the source; it takes the average of the source pixels
// under it, each weighted by the area it shares with the rectangle. All weights are positive, so
// a result never lies outside the range of its inputs: no ringing, no halo. Colours are averaged
// weighted by alpha as well, so a transparent pixel's colour does not bleed into its opaque
// neighbours. Enlarging by a whole factor repeats each pixel; other factors blend the two
// source pixels at a seam.
#include <algorithm>
#include <cmath>

#include "platform/shell/icon_reader.h"

namespace win::icons {

namespace {

struct Tap {
    int32_t source;
    double weight;
};

// For each of `to` target positions along one axis, the source positions under it.
std::vector<std::vector<Tap>> AxisTaps(int32_t from, int32_t to) {
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
    const double scale = static_cast<double>(from) / to;
    for (int32_t d = 0; d < to; ++d) {
        const double begin = d * scale;
        const double end = (d + 1) * scale;
        for (auto s = static_cast<int32_t>(std::floor(begin)); s < end && s < from; ++s) {
            const double overlap = std::min<double>(s + 1, end) - std::max<double>(s, begin);
            if (overlap > 1e-9) taps[static_cast<size_t>(d)].push_back({s, overlap});
        }
    }
    return taps;
}

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

}  // namespace

IconImage Resample(const IconImage& source, int32_t width, int32_t height) {
    IconImage result;
    result.width = width;
    result.height = height;
    result.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const auto xTaps = AxisTaps(source.width, width);
    const auto yTaps = AxisTaps(source.height, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            double area = 0, alpha = 0, red = 0, green = 0, blue = 0;
            for (const Tap& ty : yTaps[static_cast<size_t>(y)]) {
                const uint32_t* row = source.pixels.data() + static_cast<size_t>(ty.source) * source.width;
                for (const Tap& tx : xTaps[static_cast<size_t>(x)]) {
                    const double w = ty.weight * tx.weight;
                    const uint32_t p = row[tx.source];
                    const double a = Channel(p, 24) * w;
                    area += w;
                    alpha += a;
                    red += Channel(p, 16) * a;
                    green += Channel(p, 8) * a;
                    blue += Channel(p, 0) * a;
                }
            }
            uint32_t out = 0;
            if (alpha > 0) {
                auto round = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
                out = (round(alpha / area) << 24) | (round(red / alpha) << 16) | (round(green / alpha) << 8) |
                      round(blue / alpha);
            }
            result.pixels[static_cast<size_t>(y) * width + x] = out;
        }
    }
    FormMaskFromAlpha(result);
    return result;
}

}  // namespace win::icons
