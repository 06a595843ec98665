// The unfilter kernels with SSE2 (part of every x86-64 processor): Up and Sub sixteen bytes a
// step (Sub of 6-byte pixels a pixel a step); Average and Paeth a pixel a step, each byte of a
// pixel in its own lane; and Paeth on two rows at once. This file holds nothing but its kernels, so that no code built for SSE2 is shared.
#include <emmintrin.h>

#include <cstring>

#include "platform/imaging/png/png_unfilter.h"

namespace imaging::png {

namespace {

// A pixel moved as a whole word: 3 bytes as 4, 6 as 8, into the row's slack at its end. A
// store's extra bytes land on the next pixel, which is made after it, or in the slack.
constexpr size_t Word(size_t bpp) { return bpp <= 4 ? 4 : 8; }
template <size_t bpp>
__m128i LoadPixel(const uint8_t* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, Word(bpp));
    return _mm_cvtsi64_si128(static_cast<long long>(v));
}
template <size_t bpp>
void StorePixel(uint8_t* p, __m128i v) {
    const auto packed = static_cast<uint64_t>(_mm_cvtsi128_si64(v));
    std::memcpy(p, &packed, Word(bpp));
}

void Up(const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length) {
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(x, b));
    }
    for (; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + prior[i]);
}

// Sub: each pixel adds the one on its left, bytes side by side; a pixel a step (for 6 bytes).
template <size_t bpp>
void Sub(const uint8_t* in, uint8_t* out, size_t length) {
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + bpp <= length; i += bpp) {
        a = _mm_add_epi8(a, LoadPixel<bpp>(in + i));
        StorePixel<bpp>(out + i, a);
    }
}

// Adds each pixel of a vector to the ones after it (a running sum, 2^k pixels at once), for
// pixels of 1, 2, 4 or 8 bytes.
template <int bpp>
__m128i RunningSum(__m128i x) {
    if constexpr (bpp <= 1) x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
    if constexpr (bpp <= 2) x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
    if constexpr (bpp <= 4) x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
    return _mm_add_epi8(x, _mm_slli_si128(x, 8));
}
// The vector's last pixel in every pixel's place.
template <int bpp>
__m128i LastPixelEverywhere(__m128i x) {
    if constexpr (bpp == 8) return _mm_unpackhi_epi64(x, x);
    if constexpr (bpp == 4) return _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
    __m128i c = _mm_srli_si128(x, 16 - bpp);
    if constexpr (bpp == 1) c = _mm_or_si128(c, _mm_slli_si128(c, 1));
    c = _mm_or_si128(c, _mm_slli_si128(c, 2));
    c = _mm_or_si128(c, _mm_slli_si128(c, 4));
    return _mm_or_si128(c, _mm_slli_si128(c, 8));
}

// Sub sixteen bytes a step: the step's pixels summed among themselves, then the last pixel of
// the step before added to all; only that addition waits for the step before.
template <int bpp>
void SubWide(const uint8_t* in, uint8_t* out, size_t length) {
    __m128i carry = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i x = _mm_add_epi8(RunningSum<bpp>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))), carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
        carry = LastPixelEverywhere<bpp>(x);
    }
    for (; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + (i >= bpp ? out[i - bpp] : 0));
}

// Sub of 3-byte pixels, four (12 bytes) a step: each step loads and stores 16 bytes, whose last
// 4 the next step makes again (or that fall in the row's slack).
void SubWide3(const uint8_t* in, uint8_t* out, size_t length) {
    const __m128i lowPixel = _mm_cvtsi32_si128(0x00FFFFFF);
    __m128i carry = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 12 <= length; i += 12) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 3));
        x = _mm_add_epi8(_mm_add_epi8(x, _mm_slli_si128(x, 6)), carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
        __m128i c = _mm_and_si128(_mm_srli_si128(x, 9), lowPixel);
        c = _mm_or_si128(c, _mm_slli_si128(c, 3));
        carry = _mm_or_si128(c, _mm_slli_si128(c, 6));
    }
    for (; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + (i >= 3 ? out[i - 3] : 0));
}

// Average: each pixel adds the mean of the left and upper ones, rounded down: the rounded-up
// mean of _mm_avg_epu8 less the bit that the two disagree in at the bottom.
template <size_t bpp>
void Average(const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + bpp <= length; i += bpp) {
        const __m128i b = LoadPixel<bpp>(prior + i);
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(LoadPixel<bpp>(in + i), mean);
        StorePixel<bpp>(out + i, a);
    }
}

// The Paeth predictor of each 16-bit lane, from the left (a), above (b) and above-left (c)
// samples: the reference's comparisons made without branches.
inline __m128i PaethPredicted(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    const __m128i toA = _mm_sub_epi16(b, c), toB = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(toA), pb = abs16(toB), pc = abs16(_mm_add_epi16(toA, toB));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
    return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
}

// Paeth a pixel at a time, for pixels of 3 to 8 bytes. A pixel needs the one before it, so it is
// the chain of pixels, not of bytes, that sets the pace.
template <size_t bpp>
void Paeth(const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length) {
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xFF);
    auto load = [&](const uint8_t* p) { return _mm_unpacklo_epi8(LoadPixel<bpp>(p), zero); };
    __m128i a = zero, c = zero;  // the left pixel and the one above it: none for the first
    for (size_t i = 0; i + bpp <= length; i += bpp) {
        const __m128i b = load(prior + i);
        a = _mm_and_si128(_mm_add_epi16(load(in + i), PaethPredicted(a, b, c)), low);
        c = b;
        StorePixel<bpp>(out + i, _mm_packus_epi16(a, zero));
    }
}

bool Row(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length, size_t bpp) {
    switch (filter) {
    case kUp:
        Up(in, prior, out, length);
        return true;
    case kSub:
        switch (bpp) {
        case 1: return SubWide<1>(in, out, length), true;
        case 2: return SubWide<2>(in, out, length), true;
        case 3: return SubWide3(in, out, length), true;
        case 4: return SubWide<4>(in, out, length), true;
        case 6: return Sub<6>(in, out, length), true;
        case 8: return SubWide<8>(in, out, length), true;
        default: break;
        }
        break;
    case kAverage:
        if (bpp == 3) return Average<3>(in, prior, out, length), true;
        if (bpp == 4) return Average<4>(in, prior, out, length), true;
        if (bpp == 8) return Average<8>(in, prior, out, length), true;
        break;
    case kPaeth:
        switch (bpp) {
        case 3: return Paeth<3>(in, prior, out, length), true;
        case 4: return Paeth<4>(in, prior, out, length), true;
        case 6: return Paeth<6>(in, prior, out, length), true;
        case 8: return Paeth<8>(in, prior, out, length), true;
        default: break;
        }
        break;
    default:
        break;
    }
    return UnfilterRowReference(filter, in, prior, out, length, bpp);
}

// Paeth on two rows at once, for pixels of 3 or 4 bytes: the two rows share one chain of vector
// steps. At step i the low half holds the first row's pixel i, the high half the second row's
// pixel i - 1, whose pixels above were made by the step before.
template <size_t bpp>
void PaethTwoRows(const uint8_t* first, const uint8_t* second, const uint8_t* prior, uint8_t* out1, uint8_t* out2,
                  uint32_t columns) {
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xFF);
    // Whole words of 4 bytes, into the rows' slack (see LoadPixel).
    auto bytes = [](const uint8_t* p) {
        uint32_t v = 0;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(static_cast<int>(v));
    };
    auto store = [](uint8_t* p, __m128i v) {
        const auto packed = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
        std::memcpy(p, &packed, 4);
    };
    __m128i a = zero, c = zero;  // left and above-left of both halves
    // One step: `above` is the bytes of the prior row's pixel i, `in` the two filtered pixels'
    // bytes (the first row's i, then the second row's i - 1); gives both new pixels' bytes.
    auto step = [&](__m128i above, __m128i in) {
        // Above the second row's pixel: the first row's pixel i - 1, the low half of a.
        const __m128i b = _mm_unpacklo_epi64(_mm_unpacklo_epi8(above, zero), a);
        a = _mm_and_si128(_mm_add_epi16(_mm_unpacklo_epi8(in, zero), PaethPredicted(a, b, c)), low);
        c = b;
        return _mm_packus_epi16(a, zero);
    };
    // The first row's first pixel alone: the second row has no pixel before its first, so its
    // left pixel stays nothing.
    store(out1, step(bytes(prior), bytes(first)));
    a = _mm_move_epi64(a);
    for (uint32_t i = 1; i < columns; ++i) {
        const __m128i made =
            step(bytes(prior + i * bpp), _mm_unpacklo_epi32(bytes(first + i * bpp), bytes(second + (i - 1) * bpp)));
        store(out1 + i * bpp, made);
        store(out2 + (i - 1) * bpp, _mm_srli_si128(made, 4));
    }
    // The second row's last pixel alone.
    const __m128i made = step(zero, _mm_unpacklo_epi32(zero, bytes(second + (columns - 1) * bpp)));
    store(out2 + (columns - 1) * bpp, _mm_srli_si128(made, 4));
}

void PaethRows(const uint8_t* const* in, const uint8_t* prior, uint8_t* const* out, uint32_t columns, size_t bpp) {
    if (bpp == 3) {
        PaethTwoRows<3>(in[0], in[1], prior, out[0], out[1], columns);
    } else {
        PaethTwoRows<4>(in[0], in[1], prior, out[0], out[1], columns);
    }
}

}  // namespace

const UnfilterKernels& Sse2UnfilterKernels() {
    static const UnfilterKernels kernels{InstructionSet::Sse2, Row, 2, PaethRows};
    return kernels;
}

}  // namespace imaging::png
