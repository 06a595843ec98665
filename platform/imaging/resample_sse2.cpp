// The halver's kernels with SSE2, which every x86-64 processor has: the sums two new pixels at a
// time from 16 bytes of an old row, and the means four new pixels at a time. This file holds
// nothing but its kernels, so that no code built for it is shared.
//
// Each old pixel goes to 16-bit lanes and is multiplied by its alpha (and its alpha by 1), which
// 255 * 255 fits; a row's pairs are added in 32 bits into the sums of its new row, the second
// row's onto the first's.
#include <emmintrin.h>

#include "platform/imaging/resample_kernels.h"

namespace imaging {

namespace {

// The 4 x 4 transpose of four registers of 32-bit lanes.
void Transpose(__m128i* r) {
    const __m128i a = _mm_unpacklo_epi32(r[0], r[1]), b = _mm_unpacklo_epi32(r[2], r[3]);
    const __m128i c = _mm_unpackhi_epi32(r[0], r[1]), d = _mm_unpackhi_epi32(r[2], r[3]);
    r[0] = _mm_unpacklo_epi64(a, b);
    r[1] = _mm_unpackhi_epi64(a, b);
    r[2] = _mm_unpacklo_epi64(c, d);
    r[3] = _mm_unpackhi_epi64(c, d);
}

// New pixels from the sums, four at a time, each channel in a register of its own: the means of
// Means over an area of 4, floor((2C + A) / 2A) for each colour and floor((A + 2) / 4) for the
// alpha, and transparent black where the alpha comes to 0. The colours' quotients are
// single-precision divisions, which are exact here: numerators and denominators are whole
// numbers below 2^24 (exact floats), a whole quotient comes out as itself, and one that is not
// whole lies at least 1 / 2040 from the whole numbers beside it while a correctly rounded
// quotient below 256 is off by at most 256 * 2^-24.
size_t Means(const uint32_t* sums, size_t width, uint8_t* row) {
    const auto load = [&](size_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i * 4)); };
    size_t i = 0;
    for (; i + 4 <= width; i += 4) {
        // Four pixels' sums turned into one register for each channel, and back.
        __m128i c[4] = {load(i), load(i + 1), load(i + 2), load(i + 3)};
        Transpose(c);
        const __m128i alpha = c[3];
        const __m128 twiceAlpha = _mm_cvtepi32_ps(_mm_add_epi32(alpha, alpha));
        const __m128i meanAlpha = _mm_srli_epi32(_mm_add_epi32(alpha, _mm_set1_epi32(2)), 2);
        const __m128i transparent = _mm_cmpeq_epi32(meanAlpha, _mm_setzero_si128());
        __m128i out[4];
        for (int k = 0; k < 3; ++k) {
            const __m128i numerator = _mm_add_epi32(_mm_add_epi32(c[k], c[k]), alpha);
            out[k] = _mm_andnot_si128(transparent, _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(numerator), twiceAlpha)));
        }
        out[3] = meanAlpha;
        Transpose(out);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(out[0], out[1]), _mm_packs_epi32(out[2], out[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i * 4), bytes);
    }
    return i;
}

}  // namespace

size_t AddHalvedPairsSse2(const uint8_t* row, size_t width, bool first, uint32_t* sums) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alphaLanes = _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0);
    // Two old pixels in 16-bit lanes, each channel times the pixel's alpha, the alpha times 1.
    const auto premultiplied = [&](__m128i two) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(two, 0xFF), 0xFF);
        return _mm_mullo_epi16(two, _mm_or_si128(_mm_and_si128(alpha, colourLanes), alphaLanes));
    };
    // The 32-bit sums of the two pixels in `two`.
    const auto pair = [&](__m128i two) { return _mm_add_epi32(_mm_unpacklo_epi16(two, zero), _mm_unpackhi_epi16(two, zero)); };
    size_t x = 0;
    for (; x + 2 <= width; x += 2) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * 8));
        __m128i left = pair(premultiplied(_mm_unpacklo_epi8(four, zero)));
        __m128i right = pair(premultiplied(_mm_unpackhi_epi8(four, zero)));
        if (!first) {
            left = _mm_add_epi32(left, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&sums[x * 4])));
            right = _mm_add_epi32(right, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&sums[x * 4 + 4])));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums[x * 4]), left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums[x * 4 + 4]), right);
    }
    return x;
}

const HalveKernels& Sse2HalveKernels() {
    static const HalveKernels kernels{InstructionSet::Sse2, AddHalvedPairsSse2, Means};
    return kernels;
}

}  // namespace imaging
