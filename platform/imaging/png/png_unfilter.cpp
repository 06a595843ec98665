// The scalar reference of the five filters, and the table of kernels for each instruction set.
#include "platform/imaging/png/png_unfilter.h"

#include <cstdlib>
#include <cstring>

namespace imaging::png {

namespace {
uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c) {
    // Worked in int, since p can run from -255 to 510 and bytes would wrap.
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // Ties go to a, then b, and the order shows: a=6, b=12, c=10 gives p=8 and distances 2, 4, 2,
    // so 6 wins over 10.
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}
}  // namespace

bool UnfilterRowReference(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length,
                          size_t bpp) {
    switch (filter) {
    case kNone:
        if (out != in) std::memmove(out, in, length);
        return true;
    case kSub:
        // The left byte comes from out, already unfiltered, so this also works in place.
        for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + (i >= bpp ? out[i - bpp] : 0));
        return true;
    case kUp:
        for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + prior[i]);
        return true;
    case kAverage:
        for (size_t i = 0; i < length; ++i) {
            // The sum keeps its ninth bit until halved: left 200 and above 101 give 150; adding
            // 200 wraps to 94.
            out[i] = static_cast<uint8_t>(in[i] + (((i >= bpp ? out[i - bpp] : 0) + prior[i]) >> 1));
        }
        return true;
    case kPaeth:
        // In the first pixel, left and above-left count as zero, which reduces the predictor to
        // the byte above.
        for (size_t i = 0; i < length; ++i) {
            out[i] = static_cast<uint8_t>(
                in[i] + (i >= bpp ? PaethPredictor(out[i - bpp], prior[i], prior[i - bpp]) : prior[i]));
        }
        return true;
    default:
        return false;
    }
}

const UnfilterKernels& ScalarUnfilterKernels() {
    // With a count of 0, paethRows is null and must not be called.
    static const UnfilterKernels kernels{InstructionSet::Scalar, UnfilterRowReference, 0, nullptr};
    return kernels;
}

const UnfilterKernels* UnfilterKernelsFor(InstructionSet set) {
    if (!Runs(set)) return nullptr;
    switch (set) {
#if MORVANE_SIMD
    case InstructionSet::Sse2: return &Sse2UnfilterKernels();
    case InstructionSet::Avx2: return &Avx2UnfilterKernels();
#endif
    default: return &ScalarUnfilterKernels();
    }
}

const UnfilterKernels& ChosenUnfilterKernels() {
    // Looked up once, on the first call; the result is dereferenced unchecked, so the chosen set
    // must pass Runs.
    static const UnfilterKernels& chosen = *UnfilterKernelsFor(ChosenInstructionSet());
    return chosen;
}

}  // namespace imaging::png
