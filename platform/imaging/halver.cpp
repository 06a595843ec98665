// The halver: each old row's pairs summed into the new row's sums, premultiplied by alpha, and
// the new row's means once its second old row is in; the kernels of the chosen instruction set
// take what they can of a row, the scalar code here the rest.
#include <algorithm>

#include "platform/imaging/resample.h"

namespace imaging {

namespace {

size_t NoPairs(const uint8_t*, size_t, bool, uint32_t*) { return 0; }
size_t NoMeans(const uint32_t*, size_t, uint8_t*) { return 0; }

const HalveKernels& ChosenHalveKernels() {
    static const HalveKernels& chosen = *HalveKernelsFor(ChosenInstructionSet());
    return chosen;
}

}  // namespace

const HalveKernels& ScalarHalveKernels() {
    static const HalveKernels kernels{InstructionSet::Scalar, NoPairs, NoMeans};
    return kernels;
}

const HalveKernels* HalveKernelsFor(InstructionSet set) {
    if (!Runs(set)) return nullptr;
    switch (set) {
#if MORVANE_SIMD
    case InstructionSet::Sse2: return &Sse2HalveKernels();
    case InstructionSet::Avx2: return &Avx2HalveKernels();
#endif
    default: return &ScalarHalveKernels();
    }
}

Halver::Halver(int width, int height, Layout layout)
    : width_(static_cast<size_t>(width)), height_(static_cast<size_t>(height)),
      offset_(layout == Layout::kPngRows ? 1 : 0), stride_(width_ * 4 + offset_), rows_(stride_ * height_),
      sums_(width_ * 4 + 4) {}

void Halver::Row(int32_t y, const uint8_t* rgba) {
    Add(rgba, y % 2 == 0);
    if (y % 2 != 0) Finish(static_cast<size_t>(y / 2));
}

Picture Halver::TakePicture() {
    Picture out;
    out.width = static_cast<int>(width_);
    out.height = static_cast<int>(height_);
    out.rgba = std::move(rows_);
    return out;
}

void Halver::Add(const uint8_t* row, bool first) {
    uint32_t* sums = sums_.data();
    for (size_t x = ChosenHalveKernels().addPairs(row, width_, first, sums); x < width_; ++x) {
        uint32_t* into = &sums[x * 4];
        if (first) std::fill(into, into + 4, 0u);
        for (const uint8_t* p = row + x * 8; p < row + x * 8 + 8; p += 4) {
            for (int c = 0; c < 3; ++c) into[c] += uint32_t{p[c]} * p[3];
            into[3] += p[3];
        }
    }
}

void Halver::Finish(size_t y) {
    const uint32_t* sums = sums_.data();
    uint8_t* row = rows_.data() + y * stride_ + offset_;
    for (size_t i = ChosenHalveKernels().means(sums, width_, row); i < width_; ++i) {
        const uint32_t* t = sums + i * 4;
        const uint64_t wide[4] = {t[0], t[1], t[2], t[3]};
        means_.Pixel(wide, row + i * 4);
    }
}

}  // namespace imaging
