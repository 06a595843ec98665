// AlphaRow's band taking a row eight pixels a step with AVX2 (the rest four at a time). This file
// is built for AVX2 and holds nothing but its kernel, so that no code built for it is shared.
#include <immintrin.h>

#include "platform/imaging/scaled_image.h"

namespace imaging {

namespace {
size_t AndIntoBand(uint32_t* colour, uint32_t* shown, const uint8_t* bytes, size_t width) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + x * 4));
        auto* c = reinterpret_cast<__m256i*>(colour + x);
        auto* o = reinterpret_cast<__m256i*>(shown + x);
        _mm256_storeu_si256(c, _mm256_and_si256(_mm256_loadu_si256(c), w));
        _mm256_storeu_si256(o, _mm256_or_si256(_mm256_loadu_si256(o), _mm256_cmpeq_epi32(_mm256_and_si256(w, alpha), alpha)));
    }
    const __m128i alpha4 = _mm256_castsi256_si128(alpha);
    for (; x + 4 <= width; x += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + x * 4));
        auto* c = reinterpret_cast<__m128i*>(colour + x);
        auto* o = reinterpret_cast<__m128i*>(shown + x);
        _mm_storeu_si128(c, _mm_and_si128(_mm_loadu_si128(c), w));
        _mm_storeu_si128(o, _mm_or_si128(_mm_loadu_si128(o), _mm_cmpeq_epi32(_mm_and_si128(w, alpha4), alpha4)));
    }
    return x;
}
}  // namespace

const BandKernels& Avx2BandKernels() {
    static const BandKernels kernels{InstructionSet::Avx2, AndIntoBand};
    return kernels;
}

}  // namespace imaging
