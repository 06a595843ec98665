// The thumbnail: the image of the first icon that suits the size, drawn as RGBA, brought to fit,
// and written as a PNG file.
#include "thumbnailer/thumbnail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#if MORVANE_SIMD && defined(__SSE2__)
#include <emmintrin.h>
#endif
#if MORVANE_HALVE_AVX2
#include "platform/imaging/simd.h"
#include "thumbnailer/halve_avx2.h"
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/shell/image_ranking.h"

namespace thumbnail {

using win::icons::Bytes;
using win::icons::ImageFacts;
using win::icons::StoredIcon;

std::vector<size_t> Preference(const StoredIcon& icon, int size) {
    return win::icons::RankStoredImages(icon, win::icons::ImagePolicy::AtLeastSize, size);
}

namespace {

// A decoded image as a picture; false when it does not hold what its size says.
bool ToPicture(const win::IconImage& icon, Picture* out) {
    const size_t count = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
    if (icon.width <= 0 || icon.height <= 0 || icon.colour.size() != count ||
        (!icon.andMask.empty() && icon.andMask.size() != count)) {
        return false;
    }
    out->width = icon.width;
    out->height = icon.height;
    out->rgba.resize(count * 4);
    static_assert(std::endian::native == std::endian::little);
    // 0xAARRGGBB to the bytes R, G, B, A, without a branch, so that the loop runs on vectors: a
    // transparent pixel is stored black, so that its colour is nobody's business.
    uint8_t* into = out->rgba.data();
    const uint32_t* colour = icon.colour.data();
    const auto rgba = [](uint32_t c, uint32_t alpha) {
        const uint32_t shown = alpha == 0 ? 0u : 0xFFFFFFFFu;
        const uint32_t v = (((c >> 16) & 0xFFu) | (c & 0x0000FF00u) | ((c & 0xFFu) << 16) | (alpha << 24)) & shown;
        return v;
    };
    if (icon.alphaChannel) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = rgba(colour[i], colour[i] >> 24);
            std::memcpy(into + i * 4, &v, 4);  // little-endian: R first
        }
    } else if (icon.andMask.empty()) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = rgba(colour[i], 255);
            std::memcpy(into + i * 4, &v, 4);
        }
    } else {
        const uint8_t* mask = icon.andMask.data();
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = rgba(colour[i], mask[i] != 0 ? 0u : 255u);
            std::memcpy(into + i * 4, &v, 4);
        }
    }
    return true;
}

}  // namespace

bool DecodePicture(Bytes image, win::icons::Source& budget, Picture* out) {
    win::icons::DecodedImage decoded;
    // Once, at its own size, against the call's budgets.
    return win::icons::DecodeImage(image, &decoded, {.width = 0, .height = 0, .budget = &budget, .once = true}) &&
           ToPicture(decoded.image, out);
}

namespace {

// Each pixel repeated as a square of factor x factor.
Picture Enlarge(const Picture& picture, int factor) {
    Picture out;
    out.width = picture.width * factor;
    out.height = picture.height * factor;
    const auto f = static_cast<size_t>(factor), width = static_cast<size_t>(picture.width);
    const size_t rowBytes = static_cast<size_t>(out.width) * 4;
    out.rgba.resize(rowBytes * static_cast<size_t>(out.height));
    // Each new row made once, pixel by pixel as whole words, and copied for the rest of its square.
    for (size_t y = 0; y < static_cast<size_t>(picture.height); ++y) {
        const uint8_t* source = &picture.rgba[y * width * 4];
        uint8_t* row = &out.rgba[y * f * rowBytes];
        for (size_t x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, source + x * 4, 4);
            for (size_t i = 0; i < f; ++i) std::memcpy(row + (x * f + i) * 4, &pixel, 4);
        }
        for (size_t i = 1; i < f; ++i) std::memcpy(row + i * rowBytes, row, rowBytes);
    }
    return out;
}

// The size of the picture that Fit makes of an image of width x height at `size` by shrinking.
Picture ShrunkSize(int width, int height, int size) {
    const int side = std::max(width, height);
    Picture out;
    out.width = std::max(1, static_cast<int>((static_cast<int64_t>(width) * size + side / 2) / side));
    out.height = std::max(1, static_cast<int>((static_cast<int64_t>(height) * size + side / 2) / side));
    return out;
}

// What each of `to` new pixels takes of `from` old ones along one axis, in whole units: old
// pixel s spans [s * to, (s + 1) * to) and new pixel i spans [i * from, (i + 1) * from), so each
// old pixel weighs the length of its part inside, and the weights of a new pixel sum to `from`.
struct Tap {
    int source;
    uint32_t weight;
};
std::vector<std::vector<Tap>> Coverage(int from, int to) {
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const int64_t begin = int64_t{i} * from, end = begin + from;
        for (int64_t s = begin / to; s < from && s * to < end; ++s) {
            const int64_t inside = std::min(end, (s + 1) * to) - std::max(begin, s * to);
            if (inside > 0) taps[static_cast<size_t>(i)].push_back({static_cast<int>(s), static_cast<uint32_t>(inside)});
        }
    }
    return taps;
}

// The pixel whose area sums (colours times alpha, and alpha, over an area of `area` units) are
// t[0..3]: its alpha the mean alpha, its colour the alpha-weighted mean colour, each rounded to
// nearest, floor((2n + d) / 2d), and transparent black when the alpha rounds to 0.
//
// The quotients go through reciprocals: a 64-bit division per channel took most of the time.
// For pictures of up to 4096 pixels a side the sums stay below 2^53, so they and 2n + d are
// exact doubles; the two roundings (of 1 / 2d and of the product) leave a quotient, below 512,
// off by less than 2^-42. A quotient that is not whole lies at least 1 / 2d (d below 2^33)
// below the next whole number, so adding 2^-36 lifts a whole quotient that came out a little
// low back to itself and no other past one: the floor is exact.
class Means {
public:
    explicit Means(uint64_t area)
        : area_(area), opaque_(255 * area), perArea_(1.0 / (2.0 * static_cast<double>(area))),
          perOpaque_(1.0 / (2.0 * static_cast<double>(opaque_))) {}
    void Pixel(const uint64_t* t, uint8_t* p) const {
        // Through signed integers, whose conversion to double is one instruction: every value
        // here is below 2^53.
        const auto exact = [](uint64_t v) { return static_cast<double>(static_cast<int64_t>(v)); };
        const auto alpha = static_cast<int64_t>(exact(2 * t[3] + area_) * perArea_ + kLift);
        if (alpha == 0) {
            std::memset(p, 0, 4);
            return;
        }
        // An area all opaque, the most common, needs no division of its own.
        const double perAlpha = t[3] == opaque_ ? perOpaque_ : 1.0 / (2.0 * exact(t[3]));
        for (int c = 0; c < 3; ++c) {
            const auto mean = static_cast<int64_t>(exact(2 * t[c] + t[3]) * perAlpha + kLift);
            p[c] = static_cast<uint8_t>(std::min<int64_t>(255, mean));
        }
        p[3] = static_cast<uint8_t>(alpha);
    }

private:
    static constexpr double kLift = 0x1p-36;
    uint64_t area_, opaque_;
    double perArea_, perOpaque_;
};

// Shrinking by a whole factor k both ways (256 to 128 or 64, 48 to 16): each new pixel is the
// k x k block under it, every old pixel weighing the same. Each old row is premultiplied into
// 16-bit lanes (255 * 255 fits), then its blocks are summed into 32 bits (k * k * 255 * 255
// stays below 2^32 up to k = 256), both in loops of plain lanes that the compiler runs on
// vectors. The same means as the general way, in a small part of the time.
Picture ShrinkByBlocks(const Picture& picture, int k, Picture out) {
    const auto width = static_cast<size_t>(out.width), stride = static_cast<size_t>(picture.width) * 4;
    const auto factor = static_cast<size_t>(k);
    const Means means(uint64_t{factor} * factor);
    std::vector<uint16_t> premultiplied(stride);
    std::vector<uint32_t> sums(width * 4);
    out.rgba.resize(width * static_cast<size_t>(out.height) * 4);
    for (int y = 0; y < out.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (size_t dy = 0; dy < factor; ++dy) {
            const uint8_t* row = &picture.rgba[(static_cast<size_t>(y) * factor + dy) * stride];
            uint16_t* pm = premultiplied.data();
            for (size_t i = 0; i < stride; i += 4) {
                const uint16_t a = row[i + 3];
                pm[i] = static_cast<uint16_t>(row[i] * a);
                pm[i + 1] = static_cast<uint16_t>(row[i + 1] * a);
                pm[i + 2] = static_cast<uint16_t>(row[i + 2] * a);
                pm[i + 3] = a;
            }
            uint32_t* into = sums.data();
            for (size_t x = 0; x < width; ++x) {
                const uint16_t* block = pm + x * factor * 4;
                for (size_t j = 0; j < factor * 4; j += 4) {
                    into[x * 4] += block[j];
                    into[x * 4 + 1] += block[j + 1];
                    into[x * 4 + 2] += block[j + 2];
                    into[x * 4 + 3] += block[j + 3];
                }
            }
        }
        uint8_t* pixels = &out.rgba[static_cast<size_t>(y) * width * 4];
        for (size_t x = 0; x < width; ++x) {
            const uint64_t t[4] = {sums[x * 4], sums[x * 4 + 1], sums[x * 4 + 2], sums[x * 4 + 3]};
            means.Pixel(t, pixels + x * 4);
        }
    }
    return out;
}

#if MORVANE_SIMD && defined(__SSE2__)
// Halving both ways, the case of a 256-pixel image at 128 (and of 32 at 16, 96 at 48), on the
// SSE2 that every x86-64 processor has: the blocks' sums exactly as ShrinkByBlocks makes them,
// two new pixels at a time from 16 bytes of an old row. Each old pixel goes to 16-bit lanes and
// is multiplied by its alpha (and its alpha by 1), which 255 * 255 fits; a row's pairs are added
// in 32 bits into the sums of its new row, the second row's onto the first's. Old rows are
// twice the new width of pixels of 4 bytes, alpha last, and come one at a time, in order, as a
// decoder makes them. Where the processor has AVX2 the sums are made eight old pixels a step
// (halve_avx2.cpp). The new rows are laid out as a picture's, or behind a filter byte of 0
// (None) each, as the PNG writer takes them.
class HalverSse2 {
public:
    enum class Layout { kPicture, kPngRows };
    HalverSse2(int width, int height, Layout layout)
        : width_(static_cast<size_t>(width)), height_(static_cast<size_t>(height)),
          offset_(layout == Layout::kPngRows ? 1 : 0), stride_(width_ * 4 + offset_),
          rows_(stride_ * height_), sums_(width_ * 4 + 4) {}
    // Old row y, in order, R, G, B as a picture holds them or B, G, R (`bgra`) as a decoded
    // image's words lie in memory: an even row starts the sums of new row y / 2, the odd one
    // after it ends them.
    void Row(int32_t y, const uint8_t* pixels, bool bgra) {
        bgra_ = bgra;
        Add(pixels, y % 2 == 0);
        if (y % 2 != 0) Finish(static_cast<size_t>(y / 2));
    }
    // The new rows, laid out as asked.
    std::vector<uint8_t> TakeRows() { return std::move(rows_); }
    Picture TakePicture() {
        Picture out;
        out.width = static_cast<int>(width_);
        out.height = static_cast<int>(height_);
        out.rgba = std::move(rows_);
        return out;
    }

private:
    // Adds the row's pairs of pixels, premultiplied, to the sums (or sets them, for `first`).
    void Add(const uint8_t* row, bool first) {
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
        uint32_t* sums = sums_.data();
        const size_t width = width_;
#if MORVANE_HALVE_AVX2
        size_t x = avx2_ ? AddHalvedPairsAvx2(row, width, first, sums) : 0;
#else
        size_t x = 0;
#endif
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
        for (; x < width; ++x) {  // an odd last pixel
            uint32_t* into = &sums[x * 4];
            if (first) std::fill(into, into + 4, 0u);
            for (const uint8_t* p = row + x * 8; p < row + x * 8 + 8; p += 4) {
                for (int c = 0; c < 3; ++c) into[c] += uint32_t{p[c]} * p[3];
                into[3] += p[3];
            }
        }
    }
    // New row y from the sums, four pixels at a time, each channel in a register of its own:
    // the means of Means over an area of 4, floor((2C + A) / 2A) for each colour and
    // floor((A + 2) / 4) for the alpha, and transparent black where the alpha comes to 0. The
    // colours' quotients are single-precision divisions, which are exact here: numerators and
    // denominators are whole numbers below 2^24 (exact floats), a whole quotient comes out as
    // itself, and one that is not whole lies at least 1 / 2040 from the whole numbers beside it
    // while a correctly rounded quotient below 256 is off by at most 256 * 2^-24.
    void Finish(size_t y) {
        const uint32_t* sums = sums_.data();
        uint8_t* row = rows_.data() + y * stride_ + offset_;
        const size_t width = width_;
        // The sums' channels in memory order: R, G, B or (bgra) B, G, R, then A.
        const int red = bgra_ ? 2 : 0, blue = bgra_ ? 0 : 2;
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
                out[k] = _mm_andnot_si128(transparent,
                                          _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(numerator), twiceAlpha)));
            }
            out[3] = meanAlpha;
            if (red != 0) std::swap(out[0], out[2]);
            Transpose(out);
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(out[0], out[1]), _mm_packs_epi32(out[2], out[3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i * 4), bytes);
        }
        for (; i < width; ++i) {  // the last pixels of a row not a multiple of four wide
            const uint32_t* t = sums + i * 4;
            const uint64_t wide[4] = {t[red], t[1], t[blue], t[3]};
            means_.Pixel(wide, row + i * 4);
        }
    }
    // The 4 x 4 transpose of four registers of 32-bit lanes.
    static void Transpose(__m128i* r) {
        const __m128i a = _mm_unpacklo_epi32(r[0], r[1]), b = _mm_unpacklo_epi32(r[2], r[3]);
        const __m128i c = _mm_unpackhi_epi32(r[0], r[1]), d = _mm_unpackhi_epi32(r[2], r[3]);
        r[0] = _mm_unpacklo_epi64(a, b);
        r[1] = _mm_unpackhi_epi64(a, b);
        r[2] = _mm_unpacklo_epi64(c, d);
        r[3] = _mm_unpackhi_epi64(c, d);
    }

    size_t width_, height_, offset_, stride_;
    bool bgra_ = false;
#if MORVANE_HALVE_AVX2
    const bool avx2_ = imaging::ChosenInstructionSet() == imaging::InstructionSet::Avx2;
#endif
    Means means_{4};
    std::vector<uint8_t> rows_;
    std::vector<uint32_t> sums_;
};

Picture HalveSse2(const Picture& picture, const Picture& size) {
    const size_t stride = static_cast<size_t>(picture.width) * 4, rows = static_cast<size_t>(size.height) * 2;
    HalverSse2 halver(size.width, size.height, HalverSse2::Layout::kPicture);
    for (size_t y = 0; y < rows; ++y) halver.Row(static_cast<int32_t>(y), &picture.rgba[y * stride], false);
    return halver.TakePicture();
}
#endif

// A larger picture made to fit `size` by area averaging, premultiplied by alpha, in exact
// integers (see Means). Made a new row at a time from its old rows, each summed across once, so
// that nothing the size of the old picture is made.
Picture Shrink(const Picture& picture, int size) {
    Picture out = ShrunkSize(picture.width, picture.height, size);
    const int k = picture.width / out.width;
    if (k <= 256 && picture.width == out.width * k && picture.height == out.height * k) {
#if MORVANE_SIMD && defined(__SSE2__)
        if (k == 2) return HalveSse2(picture, out);
#endif
        return ShrinkByBlocks(picture, k, std::move(out));
    }
    const auto across = Coverage(picture.width, out.width);
    const auto down = Coverage(picture.height, out.height);
    // A new pixel's area in the units of the weights.
    const Means means(static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height));
    const auto width = static_cast<size_t>(out.width);
    std::vector<uint64_t> summed(width * 4), total(width * 4);
    int summedRow = -1;
    out.rgba.resize(width * static_cast<size_t>(out.height) * 4);
    for (int y = 0; y < out.height; ++y) {
        std::fill(total.begin(), total.end(), 0);
        for (const Tap& row : down[static_cast<size_t>(y)]) {
            if (row.source != summedRow) {
                // One old row summed across: each channel times alpha times weight, and alpha.
                const uint8_t* pixels = &picture.rgba[static_cast<size_t>(row.source) * static_cast<size_t>(picture.width) * 4];
                for (size_t x = 0; x < width; ++x) {
                    uint64_t r = 0, g = 0, b = 0, a = 0;
                    for (const Tap& tap : across[x]) {
                        const uint8_t* p = pixels + static_cast<size_t>(tap.source) * 4;
                        const uint64_t weighted = uint64_t{p[3]} * tap.weight;
                        r += p[0] * weighted;
                        g += p[1] * weighted;
                        b += p[2] * weighted;
                        a += weighted;
                    }
                    uint64_t* into = &summed[x * 4];
                    into[0] = r;
                    into[1] = g;
                    into[2] = b;
                    into[3] = a;
                }
                summedRow = row.source;
            }
            for (size_t i = 0; i < width * 4; ++i) total[i] += summed[i] * row.weight;
        }
        uint8_t* pixels = &out.rgba[static_cast<size_t>(y) * width * 4];
        for (size_t x = 0; x < width; ++x) means.Pixel(&total[x * 4], pixels + x * 4);
    }
    return out;
}

}  // namespace

Picture Fit(const Picture& picture, int size) {
    const int side = std::max(picture.width, picture.height);
    if (side > size) return Shrink(picture, size);
    const int factor = size / side;
    return factor == 1 ? picture : Enlarge(picture, factor);
}

namespace {

// Whether an image is a PNG that Fit halves, which can then be halved as its rows are decoded.
bool HalvedAsDecoded(const ImageFacts& facts, int size) {
#if MORVANE_SIMD && defined(__SSE2__)
    const Picture half = ShrunkSize(facts.width, facts.height, size);
    return facts.png && std::max(facts.width, facts.height) > size && facts.width == 2 * half.width &&
           facts.height == 2 * half.height;
#else
    return false;
#endif
}

// A PNG image halved as its rows are decoded (HalvedAsDecoded), without the image held whole,
// into rows laid out for the PNG writer (EncodePngRows); false when it does not decode whole.
bool DecodeHalved(Bytes image, const ImageFacts& facts, int size, win::icons::Source& budget, Picture* half,
                  std::vector<uint8_t>* rows) {
#if MORVANE_SIMD && defined(__SSE2__)
    *half = ShrunkSize(facts.width, facts.height, size);
    HalverSse2 halver(half->width, half->height, HalverSse2::Layout::kPngRows);
    const auto row = [](void* context, int32_t y, const uint8_t* pixels, bool rgbaOrder) {
        static_cast<HalverSse2*>(context)->Row(y, pixels, !rgbaOrder);
    };
    win::icons::DecodedImage decoded;
    if (!win::icons::DecodeImage(image, &decoded, {.budget = &budget, .once = true, .rows = row, .rowsContext = &halver}) ||
        decoded.image.width != facts.width || decoded.image.height != facts.height) {
        return false;
    }
    *rows = halver.TakeRows();
    return true;
#else
    return false;
#endif
}

}  // namespace

bool MakeThumbnail(win::icons::Source& file, int size, Picture* out) {
    if (size < 1 || size > kMaxSize) return false;
    const StoredIcon icon = win::icons::GroupImages(file, {false, 0});
    if (file.spent()) return false;
    // The best image that decodes: one that its header calls usable but that is damaged
    // further in gives way to the next.
    for (size_t index : Preference(icon, size)) {
        Picture picture;
        if (DecodePicture(icon.images[index].image, file, &picture)) {
            *out = Fit(picture, size);
            return true;
        }
        if (file.spent()) return false;
    }
    return false;
}

namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v)});
}

// Appends a chunk of `type` whose data is already in place at out[at ..]; its length goes
// before it and its checksum (over type and data, the CRC-32 of the PNG standard) after it.
void CloseChunk(std::vector<uint8_t>& out, size_t lengthAt) {
    const size_t dataEnd = out.size();
    const auto length = static_cast<uint32_t>(dataEnd - lengthAt - 8);
    for (int i = 0; i < 4; ++i) out[lengthAt + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    PutBigEndian(out, crc32_gzip_refl(0, out.data() + lengthAt + 4, uint64_t{length} + 4));
}

size_t OpenChunk(std::vector<uint8_t>& out, const char* type) {
    const size_t at = out.size();
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), type, type + 4);
    return at;
}

// An 8-bit RGBA PNG stream of width x height whose one IDAT chunk holds `compressed`.
void AssemblePng(uint32_t width, uint32_t height, const uint8_t* compressed, size_t size, std::vector<uint8_t>* out) {
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out->clear();
    out->reserve(sizeof kSignature + 25 + 12 + size + 12);
    out->insert(out->end(), kSignature, kSignature + sizeof kSignature);
    size_t chunk = OpenChunk(*out, "IHDR");
    PutBigEndian(*out, width);
    PutBigEndian(*out, height);
    out->insert(out->end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    CloseChunk(*out, chunk);
    chunk = OpenChunk(*out, "IDAT");
    out->insert(out->end(), compressed, compressed + size);
    CloseChunk(*out, chunk);
    chunk = OpenChunk(*out, "IEND");
    CloseChunk(*out, chunk);
}

// The bytes of a PNG image's rows of width x height 8-bit RGBA pixels, each behind its filter
// byte; 0 for no pixels or more than one deflate call and the stream's 32-bit lengths take.
size_t PngRowBytes(int width, int height) {
    const auto w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    if (width < 1 || height < 1 || h > (uint32_t{0xFFFFFFFF} - 1024) / (w * 4 + 1) / 2) return 0;
    return (w * 4 + 1) * h;
}

// The PNG stream (8-bit RGBA, one IDAT chunk) of the rows at `rows` (PngRowBytes of them, each
// behind its filter byte), or of `picture`, made whole in memory before any file is touched;
// false when the deflate fails. Thumbnails are read back at once by the host,
// which stores its own copy: the rows are left unfiltered (an icon is flat colours and
// whole-pixel repeats, which deflate finds by itself) and deflated by ISA-L at its fastest level
// into a zlib stream. Against libpng with zlib at level 3 this took a 256 x 256 thumbnail from
// about a millisecond to a twentieth of one.
bool EncodePngRows(int pictureWidth, int pictureHeight, const uint8_t* rows, std::vector<uint8_t>* out) {
    const auto width = static_cast<size_t>(pictureWidth), height = static_cast<size_t>(pictureHeight);
    const size_t total = PngRowBytes(pictureWidth, pictureHeight);
    if (total == 0) return false;
    // Deflate never grows data by more than its stored blocks' headers (5 bytes each 64 KiB)
    // and the zlib header and checksum. Left as it comes, the room's pages that the deflate
    // does not reach are never touched.
    const size_t room = total + total / 1024 + 256;
    const auto compressed = std::make_unique_for_overwrite<uint8_t[]>(room);
    isal_zstream stream;
    isal_deflate_stateless_init(&stream);
    // Level 0: in a run of its own, the first deflate at level 1 took 200 us more (its larger
    // state's pages), for a stream of about half the size; a thumbnail is a few kilobytes either way.
    stream.level = 0;
    stream.gzip_flag = IGZIP_ZLIB;
    stream.end_of_stream = 1;
    stream.flush = NO_FLUSH;
    stream.next_in = const_cast<uint8_t*>(rows);
    stream.avail_in = static_cast<uint32_t>(total);
    stream.next_out = compressed.get();
    stream.avail_out = static_cast<uint32_t>(room);
    if (isal_deflate_stateless(&stream) != COMP_OK) return false;
    AssemblePng(static_cast<uint32_t>(width), static_cast<uint32_t>(height), compressed.get(), stream.total_out, out);
    return true;
}

bool EncodePng(const Picture& picture, std::vector<uint8_t>* out) {
    const size_t total = PngRowBytes(picture.width, picture.height);
    if (total == 0) return false;
    const auto width = static_cast<size_t>(picture.width), stride = width * 4 + 1;
    const auto rows = std::make_unique_for_overwrite<uint8_t[]>(total);
    for (size_t y = 0; y < static_cast<size_t>(picture.height); ++y) {
        rows[y * stride] = 0;  // filter type None
        std::memcpy(&rows[y * stride + 1], &picture.rgba[y * width * 4], width * 4);
    }
    return EncodePngRows(picture.width, picture.height, rows.get(), out);
}

// The joined IDAT data of a PNG stream of 8-bit RGBA pixels without interlacing, and its size;
// false for any other kind of PNG or a stream whose chunks do not lie whole inside it before
// its IEND.
bool RgbaPngData(Bytes image, uint32_t* width, uint32_t* height, std::vector<uint8_t>* data) {
    if (!imaging::IsPng(image) || !image.Has(8, 25) || image.U32BigEndian(8) != 13 ||
        std::memcmp(image.data + 12, "IHDR", 4) != 0) {
        return false;
    }
    *width = image.U32BigEndian(16);
    *height = image.U32BigEndian(20);
    const uint8_t* kind = image.data + 24;  // depth, colour type, compression, filter, interlace
    if (kind[0] != 8 || kind[1] != 6 || kind[2] != 0 || kind[3] != 0 || kind[4] != 0) return false;
    data->clear();
    for (uint64_t at = 8; image.Has(at, 12);) {
        const uint64_t length = image.U32BigEndian(at);
        if (!image.Has(at + 8, length + 4)) return false;
        const uint8_t* type = image.data + at + 4;
        if (std::memcmp(type, "IEND", 4) == 0) return !data->empty();
        if (std::memcmp(type, "IDAT", 4) == 0) data->insert(data->end(), type + 4, type + 4 + length);
        at += 12 + length;
    }
    return false;
}

}  // namespace

bool MakeThumbnailPng(win::icons::Source& file, int size, std::vector<uint8_t>* png) {
    if (size < 1 || size > kMaxSize) return false;
    const StoredIcon icon = win::icons::GroupImages(file, {false, 0});
    if (file.spent()) return false;
    for (size_t index : Preference(icon, size)) {
        const Bytes image = icon.images[index].image;
        ImageFacts facts;
        win::icons::PeekImage(image, &facts);
        const int side = std::max(facts.width, facts.height);
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> data;
        if (side <= size && size < 2 * side && RgbaPngData(image, &width, &height, &data)) {
            // A PNG of the pixels that the thumbnail shows as they are: its compressed rows are
            // the thumbnail's, once they have decoded whole (handed to a sink that keeps
            // nothing), in a stream of their own.
            const imaging::RowSink nothing = [](void*, int32_t, const uint8_t*, bool) {};
            win::icons::DecodedImage decoded;
            if (win::icons::DecodeImage(image, &decoded, {.budget = &file, .once = true, .rows = nothing}) &&
                static_cast<uint32_t>(decoded.image.width) == width && static_cast<uint32_t>(decoded.image.height) == height) {
                AssemblePng(width, height, data.data(), data.size(), png);
                return true;
            }
        } else if (HalvedAsDecoded(facts, size)) {
            Picture half;
            std::vector<uint8_t> rows;
            if (DecodeHalved(image, facts, size, file, &half, &rows)) return EncodePngRows(half.width, half.height, rows.data(), png);
        } else {
            Picture picture;
            if (DecodePicture(image, file, &picture)) return EncodePng(Fit(picture, size), png);
        }
        if (file.spent()) return false;
    }
    return false;
}

namespace {

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Failed(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Writes into the empty regular file at `path` that the caller made for the thumbnail, when that
// is what stands there: opened without following a link and checked to be that very file, still
// empty. Some hosts (tumbler) make that file and read the thumbnail through their own open
// descriptor of it, which a file renamed over it would never reach. *handled is false when
// `path` is something else, which is then replaced as any other name.
std::string WriteIntoHostsFile(const std::string& path, const std::vector<uint8_t>& png, bool* handled) {
    *handled = false;
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_size != 0) return {};
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino || opened.st_size != 0) {
        close(fd);
        return {};
    }
    *handled = true;
    const bool written = WriteAll(fd, png);
    const int error = errno;
    // A thumbnail written in part is taken back: the host finds the empty file it made.
    if (!written) {
        if (ftruncate(fd, 0) != 0) {
            // Nothing more can be done: the host checks the PNG as it reads it.
        }
        close(fd);
        return Failed("cannot write the PNG file", error);
    }
    return close(fd) == 0 ? std::string() : Failed("cannot write the PNG file", errno);
}

}  // namespace

std::string WritePng(const std::string& path, const Picture& picture) {
    std::vector<uint8_t> png;
    if (!EncodePng(picture, &png)) return "cannot make the PNG stream";
    return WritePngStream(path, png);
}

std::string WritePngStream(const std::string& path, const std::vector<uint8_t>& png) {
    if (path.empty() || path.back() == '/') return "no file name";
    bool handled = false;
    const std::string intoHosts = WriteIntoHostsFile(path, png, &handled);
    if (handled) return intoHosts;

    std::string temporary = Folder(path) + "/.morvane-thumbnail-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Failed(("cannot create a file in " + Folder(path)).c_str(), errno);
    const mode_t mask = umask(0);
    umask(mask);
    const bool written = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, png);
    const int error = errno;
    if (close(fd) != 0 || !written) {
        unlink(temporary.c_str());
        return Failed("cannot write the PNG file", written ? errno : error);
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        return Failed("cannot rename the PNG file into place", renameError);
    }
    return {};
}

}  // namespace thumbnail
