// Fit: enlarging by whole factors and shrinking by exact area means, in plain loops that the
// compiler runs on vectors; halving goes to the halver (halver.cpp) and its kernels.
#include "platform/imaging/resample.h"

#include <algorithm>
#include <cstring>

namespace imaging {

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

// Halving a whole picture, row by row, through the halver.
Picture Halve(const Picture& picture, const Picture& size) {
    const size_t stride = static_cast<size_t>(picture.width) * 4, rows = static_cast<size_t>(size.height) * 2;
    Halver halver(size.width, size.height, Halver::Layout::kPicture);
    for (size_t y = 0; y < rows; ++y) halver.Row(static_cast<int32_t>(y), &picture.rgba[y * stride]);
    return halver.TakePicture();
}

// A larger picture made to fit `size` by area averaging, premultiplied by alpha, in exact
// integers (see Means). Made a new row at a time from its old rows, each summed across once, so
// that nothing the size of the old picture is made.
Picture Shrink(const Picture& picture, int size) {
    Picture out = ShrunkSize(picture.width, picture.height, size);
    const int k = picture.width / out.width;
    if (k <= 256 && picture.width == out.width * k && picture.height == out.height * k) {
        if (k == 2) return Halve(picture, out);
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

Picture ShrunkSize(int width, int height, int size) {
    const int side = std::max(width, height);
    Picture out;
    out.width = std::max(1, static_cast<int>((static_cast<int64_t>(width) * size + side / 2) / side));
    out.height = std::max(1, static_cast<int>((static_cast<int64_t>(height) * size + side / 2) / side));
    return out;
}

Picture Fit(const Picture& picture, int size) {
    const int side = std::max(picture.width, picture.height);
    if (side > size) return Shrink(picture, size);
    const int factor = size / side;
    return factor == 1 ? picture : Enlarge(picture, factor);
}

}  // namespace imaging
