// AlphaRow's band taking a row four pixels a step with SSE2. This file holds nothing but its
// kernel, so that no code built for it is shared.
#include <emmintrin.h>

#include "platform/imaging/scaled_image.h"

namespace imaging {

namespace {
size_t AndIntoBand(uint32_t* colour, uint32_t* shown, const uint8_t* bytes, size_t width) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    size_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + x * 4));
        auto* c = reinterpret_cast<__m128i*>(colour + x);
        auto* o = reinterpret_cast<__m128i*>(shown + x);
        _mm_storeu_si128(c, _mm_and_si128(_mm_loadu_si128(c), w));
        _mm_storeu_si128(o, _mm_or_si128(_mm_loadu_si128(o), _mm_cmpeq_epi32(_mm_and_si128(w, alpha), alpha)));
    }
    return x;
}
}  // namespace

const BandKernels& Sse2BandKernels() {
    static const BandKernels kernels{InstructionSet::Sse2, AndIntoBand};
    return kernels;
}

}  // namespace imaging
