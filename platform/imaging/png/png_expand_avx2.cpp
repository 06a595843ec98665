// The expansion kernels with AVX2: red and blue exchanged by one byte shuffle, eight pixels a
// step; the mask 32 pixels a step. This file is built for AVX2 and holds nothing but its
// kernels, so that no code built for AVX2 is shared with callers on other processors.
#include <immintrin.h>

#include "platform/imaging/png/png_expand.h"

namespace imaging::png {

namespace {

size_t RgbaToWords(const uint8_t* in, size_t count, uint32_t* out) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,  //
                                           2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x * 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_shuffle_epi8(p, order));
    }
    return x;
}

size_t MaskOfWords(const uint32_t* colour, size_t count, uint8_t* mask) {
    const __m256i opaque = _mm256_set1_epi32(0xFF), one = _mm256_set1_epi32(1);
    auto eight = [&](size_t at) {
        const __m256i alpha = _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + at)), 24);
        return _mm256_add_epi32(one, _mm256_cmpeq_epi32(alpha, opaque));
    };
    size_t x = 0;
    for (; x + 32 <= count; x += 32) {
        // The packs work within each half; the permutation puts the pixels back in order.
        const __m256i low = _mm256_packs_epi32(eight(x), eight(x + 8)), high = _mm256_packs_epi32(eight(x + 16), eight(x + 24));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mask + x), bytes);
    }
    return x;
}

}  // namespace

const ExpandKernels& Avx2ExpandKernels() {
    static const ExpandKernels kernels{InstructionSet::Avx2, RgbaToWords, MaskOfWords};
    return kernels;
}

}  // namespace imaging::png
