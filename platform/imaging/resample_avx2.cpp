// The halver's sums with AVX2: the same lanes as the SSE2 sums, twice as wide. Each 128-bit half
// of a register holds two old pixels in 16-bit lanes, multiplied by their alpha (the alpha by
// 1), and a half's two pixels are added in 32 bits into one new pixel's sums; the pairs left
// over and the means are SSE2's. This file holds nothing but its kernel, so that no code built
// for it is shared.
#include <immintrin.h>

#include "platform/imaging/resample_kernels.h"

namespace imaging {

namespace {

size_t AddPairs(const uint8_t* row, size_t width, bool first, uint32_t* sums) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colourLanes = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i alphaLanes = _mm256_set_epi16(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0);
    const auto premultiplied = [&](__m256i two) {
        const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(two, 0xFF), 0xFF);
        return _mm256_mullo_epi16(two, _mm256_or_si256(_mm256_and_si256(alpha, colourLanes), alphaLanes));
    };
    const auto pair = [&](__m256i two) {
        return _mm256_add_epi32(_mm256_unpacklo_epi16(two, zero), _mm256_unpackhi_epi16(two, zero));
    };
    size_t x = 0;
    for (; x + 4 <= width; x += 4) {
        // Old pixels 0 .. 7: the low byte halves give 0, 1 and 4, 5; the high ones 2, 3 and 6, 7.
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x * 8));
        const __m256i low = pair(premultiplied(_mm256_unpacklo_epi8(eight, zero)));   // new pixels 0, 2
        const __m256i high = pair(premultiplied(_mm256_unpackhi_epi8(eight, zero)));  // new pixels 1, 3
        __m256i firstTwo = _mm256_permute2x128_si256(low, high, 0x20);   // new pixels 0, 1
        __m256i secondTwo = _mm256_permute2x128_si256(low, high, 0x31);  // new pixels 2, 3
        if (!first) {
            firstTwo = _mm256_add_epi32(firstTwo, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&sums[x * 4])));
            secondTwo = _mm256_add_epi32(secondTwo, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&sums[x * 4 + 8])));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&sums[x * 4]), firstTwo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&sums[x * 4 + 8]), secondTwo);
    }
    return x + AddHalvedPairsSse2(row + x * 8, width - x, first, sums + x * 4);
}

}  // namespace

const HalveKernels& Avx2HalveKernels() {
    static const HalveKernels kernels{InstructionSet::Avx2, AddPairs, Sse2HalveKernels().means};
    return kernels;
}

}  // namespace imaging
