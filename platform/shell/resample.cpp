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
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MORVANE_BAND_AVX2 1
#endif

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
    : same_(sourceWidth == width && sourceHeight == height), sourceWidth_(sourceWidth), sourceHeight_(sourceHeight) {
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

#ifdef MORVANE_BAND_AVX2
namespace {
// AlphaRow's band taking a row, eight pixels a step, where the processor has AVX2; how many
// pixels it took (a multiple of eight).
[[gnu::target("avx2")]] size_t BandAvx2(uint32_t* colour, uint32_t* shown, const uint8_t* bytes, size_t width) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + x * 4));
        auto* c = reinterpret_cast<__m256i*>(colour + x);
        auto* o = reinterpret_cast<__m256i*>(shown + x);
        _mm256_storeu_si256(c, _mm256_and_si256(_mm256_loadu_si256(c), w));
        _mm256_storeu_si256(o, _mm256_or_si256(_mm256_loadu_si256(o), _mm256_cmpeq_epi32(_mm256_and_si256(w, alpha), alpha)));
    }
    return x;
}
}  // namespace
#endif

void ScaledImage::AlphaRow(int32_t y, const uint8_t* bytes) {
    const auto word = [bytes](size_t i) {
        return uint32_t{bytes[i * 4]} | uint32_t{bytes[i * 4 + 1]} << 8 | uint32_t{bytes[i * 4 + 2]} << 16 |
               uint32_t{bytes[i * 4 + 3]} << 24;
    };
    const auto opaque = [](uint32_t w) { return w >= 0xFF000000u; };
    const Run targets = same_ ? Run{} : targetRows_[static_cast<size_t>(y)];
    if (same_ || targets.count != 1) {
        // Taken as it is, or enlarged: each pixel is its own run.
        RowBy(y, [&](int32_t first, int32_t count, uint32_t* colour, uint8_t* mask) {
            uint32_t c = 0xFFFFFFFFu;
            bool shown = false;
            for (int32_t i = first; i < first + count; ++i) {
                const uint32_t w = word(static_cast<size_t>(i));
                c &= w;
                shown = shown || opaque(w);
            }
            *colour = c;
            *mask = shown ? 0 : 1;
        });
        return;
    }
    // Shrinking: this row goes to one target row, with the rows before and after it that go
    // there too. The band takes it column by column, several pixels a step.
    const auto width = static_cast<size_t>(sourceWidth_);
    if (bandColour_.empty()) {
        bandColour_.assign(width, 0xFFFFFFFFu);
        bandOpaque_.assign(width, 0);
    }
    uint32_t* colour = bandColour_.data();
    uint32_t* shown = bandOpaque_.data();
    size_t x = 0;
#ifdef MORVANE_BAND_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) x = BandAvx2(colour, shown, bytes, width);
#endif
#ifdef __SSE2__
    // Four pixels a step; the loop below does what is left over.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + x * 4));
        auto* c = reinterpret_cast<__m128i*>(colour + x);
        auto* o = reinterpret_cast<__m128i*>(shown + x);
        _mm_storeu_si128(c, _mm_and_si128(_mm_loadu_si128(c), w));
        _mm_storeu_si128(o, _mm_or_si128(_mm_loadu_si128(o), _mm_cmpeq_epi32(_mm_and_si128(w, alpha), alpha)));
    }
#endif
    for (; x < width; ++x) {
        const uint32_t w = word(x);
        colour[x] &= w;
        shown[x] |= 0u - static_cast<uint32_t>(opaque(w));
    }
    const bool lastOfBand = y + 1 == sourceHeight_ || targetRows_[static_cast<size_t>(y) + 1].first != targets.first ||
                            targetRows_[static_cast<size_t>(y) + 1].count == 0;
    if (lastOfBand) FlushBand(targets);
}

void ScaledImage::FlushBand(Run targets) {
    const auto width = static_cast<size_t>(image_.width);
    for (size_t x = 0; x < width; ++x) {
        const Run run = columns_[x];
        uint32_t c = 0xFFFFFFFFu, shown = 0;
        for (int32_t i = run.first; i < run.first + run.count; ++i) {
            c &= bandColour_[static_cast<size_t>(i)];
            shown |= bandOpaque_[static_cast<size_t>(i)];
        }
        colourRow_[x] = c;
        maskRow_[x] = shown != 0 ? 0 : 1;
    }
    IntoTargetRows(targets);
    std::fill(bandColour_.begin(), bandColour_.end(), 0xFFFFFFFFu);
    std::fill(bandOpaque_.begin(), bandOpaque_.end(), 0u);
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
