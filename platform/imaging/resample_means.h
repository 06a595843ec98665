// The rounding of the resampling's area means (resample.cpp and the halver), in one place.
#pragma once
#include <cstdint>
#include <cstring>

namespace imaging {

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
            p[c] = static_cast<uint8_t>(mean < 255 ? mean : 255);
        }
        p[3] = static_cast<uint8_t>(alpha);
    }

private:
    static constexpr double kLift = 0x1p-36;
    uint64_t area_, opaque_;
    double perArea_, perOpaque_;
};

}  // namespace imaging
