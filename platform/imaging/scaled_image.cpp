// The scaling's axis runs and its row paths: rows of colours and masks, stored words with alpha
// (through a band of rows, combined column by column by the chosen band kernel), and rows that
// the decoder combines itself.
#include "platform/imaging/scaled_image.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace imaging {

// Rows of 32-bit pixels are read as little-endian words.
static_assert(std::endian::native == std::endian::little);

namespace {
size_t AndIntoBandScalar(uint32_t*, uint32_t*, const uint8_t*, size_t) { return 0; }

const BandKernels& ChosenBandKernels() {
    static const BandKernels& chosen = *BandKernelsFor(ChosenInstructionSet());
    return chosen;
}
}  // namespace

const BandKernels& ScalarBandKernels() {
    static const BandKernels kernels{InstructionSet::Scalar, AndIntoBandScalar};
    return kernels;
}

const BandKernels* BandKernelsFor(InstructionSet set) {
    if (!Runs(set)) return nullptr;
    switch (set) {
#if MORVANE_SIMD
    case InstructionSet::Sse2: return &Sse2BandKernels();
    case InstructionSet::Avx2: return &Avx2BandKernels();
#endif
    default: return &ScalarBandKernels();
    }
}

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

ScaledImage::ScaledImage(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height, bool keepMask)
    : same_(sourceWidth == width && sourceHeight == height), sourceWidth_(sourceWidth), sourceHeight_(sourceHeight) {
    image_.width = width;
    image_.height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (same_) {
        // The rows are taken where they belong; any that never comes stays black and shown.
        image_.colour.assign(count, 0);
        if (keepMask) {
            image_.andMask.assign(count, 0);
        } else {
            maskScratch_.resize(static_cast<size_t>(width));
        }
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
        std::copy(colour, colour + width, ColourRow(y));
        std::copy(andMask, andMask + width, MaskRow(y));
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


void ScaledImage::AlphaRow(int32_t y, const uint8_t* bytes) {
    const auto word = [bytes](size_t i) {
        return uint32_t{bytes[i * 4]} | uint32_t{bytes[i * 4 + 1]} << 8 | uint32_t{bytes[i * 4 + 2]} << 16 |
               uint32_t{bytes[i * 4 + 3]} << 24;
    };
    const auto opaque = [](uint32_t w) { return w >= 0xFF000000u; };
    if (same_) {
        uint32_t* colour = ColourRow(y);
        uint8_t* mask = MaskRow(y);
        const auto width = static_cast<size_t>(image_.width);
        std::memcpy(colour, bytes, width * 4);  // little-endian words, as the platform sees them
        for (size_t x = 0; x < width; ++x) mask[x] = opaque(colour[x]) ? 0 : 1;
        return;
    }
    const Run targets = targetRows_[static_cast<size_t>(y)];
    if (targets.count != 1) {
        // Enlarged: each pixel is its own run.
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
    size_t x = ChosenBandKernels().andIntoBand(colour, shown, bytes, width);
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

IconImage ScaledImage::TakeImage(bool alphaChannel, bool drawnView) {
    image_.alphaChannel = alphaChannel;
    if (drawnView) FormDrawnView(image_);
    return std::move(image_);
}

}  // namespace imaging
