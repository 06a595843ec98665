// The unfilter kernels with AVX2: Up 32 bytes a step, and Paeth on four rows at once, for pixels
// of 3 or 4 bytes; the other single rows take the SSE2 kernels. (Sub with AVX2 would carry the
// running sum across the register's two halves as well as from step to step, a chain no shorter
// a byte than the SSE2 kernel's.) This file is built for AVX2 and holds nothing but its kernels, so
// that no code built for AVX2 is shared with callers on other processors.
#include <immintrin.h>

#include <cstring>

#include "platform/imaging/png/png_unfilter.h"

namespace imaging::png {

namespace {

inline __m256i Abs16(__m256i v) { return _mm256_max_epi16(v, _mm256_sub_epi16(_mm256_setzero_si256(), v)); }

// One step of the wave. The vector holds, a quarter each, row k's pixel i - k (its bytes in
// 16-bit lanes). The pixel above row k's is row k - 1's of the step before, so `b` is the last
// result moved up a quarter, with the prior row's pixel i (`above`) in the first; above-left is
// the last `b`. in[k] is row k's filtered pixel bytes; gives the four new pixels' bytes.
inline void PaethStep4(__m256i& a, __m256i& c, const int (&in)[4], int above, uint32_t (&pixel)[4]) {
    const __m256i zero = _mm256_setzero_si256(), low = _mm256_set1_epi16(0xFF);
    const __m256i x = _mm256_cvtepu8_epi16(_mm_setr_epi32(in[0], in[1], in[2], in[3]));
    const __m256i first = _mm256_cvtepu8_epi16(_mm_cvtsi32_si128(above));
    const __m256i b = _mm256_blend_epi32(_mm256_permute4x64_epi64(a, _MM_SHUFFLE(2, 1, 0, 0)), first, 0x03);
    const __m256i toA = _mm256_sub_epi16(b, c), toB = _mm256_sub_epi16(a, c);
    const __m256i pa = Abs16(toA), pb = Abs16(toB), pc = Abs16(_mm256_add_epi16(toA, toB));
    const __m256i notA = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
    const __m256i notB = _mm256_cmpgt_epi16(pb, pc);
    const __m256i bOrC = _mm256_blendv_epi8(b, c, notB);
    a = _mm256_and_si256(_mm256_add_epi16(x, _mm256_blendv_epi8(a, bOrC, notA)), low);
    c = b;
    // Per 128-bit half: rows 0 and 1 in the low half's first 8 bytes, rows 2 and 3 in the high
    // half's.
    const __m256i packed = _mm256_packus_epi16(a, zero);
    const __m128i lowHalf = _mm256_castsi256_si128(packed), highHalf = _mm256_extracti128_si256(packed, 1);
    pixel[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(lowHalf));
    pixel[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(lowHalf, 4)));
    pixel[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(highHalf));
    pixel[3] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(highHalf, 4)));
}

template <size_t bpp>
void PaethFourRows(const uint8_t* const* rows, const uint8_t* prior, uint8_t* const* out, uint32_t columns) {
    // Exactly the pixel's bytes, at the wave's ends.
    auto bytes = [](const uint8_t* p) {
        uint32_t v = 0;
        std::memcpy(&v, p, bpp);
        return static_cast<int>(v);
    };
    // A whole word of 4 bytes, into the rows' slack: a store's extra byte lands on the row's next
    // pixel, which a later step makes, or in the slack; of the prior row, only bytes already read.
    auto word = [](const uint8_t* p) {
        uint32_t v = 0;
        std::memcpy(&v, p, 4);
        return static_cast<int>(v);
    };
    __m256i a = _mm256_setzero_si256(), c = _mm256_setzero_si256();
    const int64_t begin = columns < 3 ? int64_t{columns} : 3, end = int64_t{columns} + 3;
    int64_t i = 0;
    // At the wave's ends, a row's pixel may lie outside it: nothing is read or written there.
    // A row that has not begun stays all zeros (its pixels, left, above and above-left are all
    // zeros, by the row above it likewise), so its first pixel has no left or above-left.
    auto edge = [&](int64_t step) {
        int in[4] = {};
        for (int k = 0; k < 4; ++k) {
            if (step - k >= 0 && step - k < columns) in[k] = bytes(rows[k] + static_cast<size_t>(step - k) * bpp);
        }
        uint32_t pixel[4];
        PaethStep4(a, c, in, step < columns ? bytes(prior + static_cast<size_t>(step) * bpp) : 0, pixel);
        for (int k = 0; k < 4; ++k) {
            if (step - k >= 0 && step - k < columns) std::memcpy(out[k] + static_cast<size_t>(step - k) * bpp, &pixel[k], bpp);
        }
    };
    for (; i < begin; ++i) edge(i);
    const uint8_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];
    uint8_t *o0 = out[0], *o1 = out[1], *o2 = out[2], *o3 = out[3];
    for (; i < columns; ++i) {
        const auto at = static_cast<size_t>(i) * bpp;
        const int in[4] = {word(r0 + at), word(r1 + at - bpp), word(r2 + at - 2 * bpp), word(r3 + at - 3 * bpp)};
        uint32_t pixel[4];
        PaethStep4(a, c, in, word(prior + at), pixel);
        std::memcpy(o0 + at, &pixel[0], 4);
        std::memcpy(o1 + at - bpp, &pixel[1], 4);
        std::memcpy(o2 + at - 2 * bpp, &pixel[2], 4);
        std::memcpy(o3 + at - 3 * bpp, &pixel[3], 4);
    }
    for (; i < end; ++i) edge(i);
}

void Up(const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length) {
    size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prior + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi8(x, b));
    }
    for (; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + prior[i]);
}

bool Row(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length, size_t bpp) {
    if (filter == kUp) {
        Up(in, prior, out, length);
        return true;
    }
    return Sse2UnfilterKernels().row(filter, in, prior, out, length, bpp);
}

void PaethRows(const uint8_t* const* in, const uint8_t* prior, uint8_t* const* out, uint32_t columns, size_t bpp) {
    if (bpp == 3) {
        PaethFourRows<3>(in, prior, out, columns);
    } else {
        PaethFourRows<4>(in, prior, out, columns);
    }
}

}  // namespace

const UnfilterKernels& Avx2UnfilterKernels() {
    static const UnfilterKernels kernels{InstructionSet::Avx2, Row, 4, PaethRows};
    return kernels;
}

}  // namespace imaging::png
