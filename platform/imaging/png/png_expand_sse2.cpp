// The expansion kernels with SSE2: red and blue exchanged by shifts, four pixels a step; the
// mask sixteen pixels a step. This file holds nothing but its kernels, so that no code built for
// SSE2 is shared.
#include <emmintrin.h>

#include "platform/imaging/png/png_expand.h"

namespace imaging::png {

namespace {

size_t RgbaToWords(const uint8_t* in, size_t count, uint32_t* out) {
    const __m128i greenAlpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    size_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * 4));
        const __m128i red = _mm_slli_epi32(_mm_and_si128(p, low), 16);
        const __m128i blue = _mm_and_si128(_mm_srli_epi32(p, 16), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_and_si128(p, greenAlpha), _mm_or_si128(red, blue)));
    }
    return x;
}

size_t MaskOfWords(const uint32_t* colour, size_t count, uint8_t* mask) {
    const __m128i opaque = _mm_set1_epi32(0xFF), one = _mm_set1_epi32(1);
    // 1 below alpha 255: one plus the comparison's all ones (-1) where the alpha is 255.
    auto four = [&](size_t at) {
        const __m128i alpha = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + at)), 24);
        return _mm_add_epi32(one, _mm_cmpeq_epi32(alpha, opaque));
    };
    size_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i low = _mm_packs_epi32(four(x), four(x + 4)), high = _mm_packs_epi32(four(x + 8), four(x + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), _mm_packus_epi16(low, high));
    }
    return x;
}

}  // namespace

const ExpandKernels& Sse2ExpandKernels() {
    static const ExpandKernels kernels{InstructionSet::Sse2, RgbaToWords, MaskOfWords};
    return kernels;
}

}  // namespace imaging::png
