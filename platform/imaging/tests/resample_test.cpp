// The thumbnails' resampling: averaging down against its definition over exact fractions,
// enlarging by whole factors, and the halver's kernels of every instruction set the processor
// runs against the scalar code, as a whole picture and row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/imaging/resample.h"

using imaging::Picture;

namespace {

uint32_t Rgba(const Picture& p, int x, int y) {
    const uint8_t* q = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    return (uint32_t{q[0]} << 24) | (uint32_t{q[1]} << 16) | (uint32_t{q[2]} << 8) | q[3];
}

TEST(Resample, ALargerPictureIsAveragedDownWithItsColoursWeightedByAlpha) {
    // 2 x 2 squares of opaque red beside transparent green: each half-covered new pixel is red
    // at half alpha, not a mix with the transparent green or darkened towards black.
    Picture checker;
    checker.width = 8;
    checker.height = 4;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool red = x % 2 == 0;
            checker.rgba.insert(checker.rgba.end(), {uint8_t(red ? 255 : 0), uint8_t(red ? 0 : 255), 0, uint8_t(red ? 255 : 0)});
        }
    }
    const Picture half = imaging::Fit(checker, 4);
    ASSERT_EQ(half.width, 4);
    ASSERT_EQ(half.height, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Rgba(half, x, y), 0xFF000080u) << x << "," << y;
    }
    // Thirds: 3 pixels into 2, where the middle one is shared; the aspect ratio is kept.
    Picture row;
    row.width = 3;
    row.height = 1;
    row.rgba = {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255};
    const Picture two = imaging::Fit(row, 2);
    ASSERT_EQ(two.width, 2);
    ASSERT_EQ(two.height, 1);
    EXPECT_EQ(Rgba(two, 0, 0), 0x1E1E1EFFu);  // (0 * 2/3 + 90 * 1/3)
    EXPECT_EQ(Rgba(two, 1, 0), 0x969696FFu);  // (90 * 1/3 + 180 * 2/3)
}

// Area averaging against its definition, pixel by pixel over exact fractions: new pixel (x, y)
// covers the old area [x * w / W, (x + 1) * w / W) x [y * h / H, (y + 1) * h / H); its alpha is
// the mean alpha over that area and its colour the alpha-weighted mean colour, each rounded to
// nearest, and a pixel whose alpha rounds to 0 is transparent black. Random pictures of random
// alpha, at whole and broken ratios, up to the largest image an icon may hold.
TEST(Resample, AveragingDownGivesEachNewPixelTheMeansOfTheAreaItCovers) {
    uint64_t seed = 0x9E3779B97F4A7C15u;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    const struct {
        int width, height, size;
        bool opaque = false;  // nearly every pixel opaque, as inside an icon's shape
    } cases[] = {{256, 256, 128}, {256, 256, 128, true}, {50, 50, 25}, {64, 32, 32}, {256, 256, 64}, {256, 256, 48},
                 {256, 256, 100}, {48, 48, 32}, {48, 48, 24, true}, {40, 24, 20}, {7, 3, 2},
                 {1024, 1024, 255}, {1024, 1000, 256}, {300, 5, 1}, {3, 1000, 999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.size << (c.opaque ? ", opaque" : ""));
        Picture picture;
        picture.width = c.width;
        picture.height = c.height;
        picture.rgba.resize(static_cast<size_t>(c.width) * c.height * 4);
        for (size_t i = 0; i < picture.rgba.size(); i += 4) {
            const uint64_t r = next();
            // A quarter of the pixels transparent, a quarter opaque, the rest anything; or one in
            // sixteen transparent, one in sixteen anything, the rest opaque.
            const int kind = c.opaque ? (r & 15) == 0 ? 0 : (r & 15) == 1 ? 2 : 1 : static_cast<int>(r & 3);
            picture.rgba[i] = static_cast<uint8_t>(r >> 8);
            picture.rgba[i + 1] = static_cast<uint8_t>(r >> 16);
            picture.rgba[i + 2] = static_cast<uint8_t>(r >> 24);
            picture.rgba[i + 3] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(r >> 32);
        }
        const Picture got = imaging::Fit(picture, c.size);
        const int side = std::max(c.width, c.height);
        const int W = std::max(1, static_cast<int>((int64_t{c.width} * c.size + side / 2) / side));
        const int H = std::max(1, static_cast<int>((int64_t{c.height} * c.size + side / 2) / side));
        ASSERT_EQ(got.width, W);
        ASSERT_EQ(got.height, H);
        int wrong = 0;
        for (int y = 0; y < H && wrong < 5; ++y) {
            for (int x = 0; x < W && wrong < 5; ++x) {
                // In units of 1 / (W * H) of an old pixel's area: old column s spans [s * W, (s + 1) * W).
                unsigned __int128 sum[4] = {0, 0, 0, 0};
                for (int sy = static_cast<int>(int64_t{y} * c.height / H); sy < c.height && int64_t{sy} * H < int64_t{y + 1} * c.height; ++sy) {
                    const int64_t down = std::min<int64_t>(int64_t{y + 1} * c.height, int64_t{sy + 1} * H) -
                                         std::max<int64_t>(int64_t{y} * c.height, int64_t{sy} * H);
                    for (int sx = static_cast<int>(int64_t{x} * c.width / W); sx < c.width && int64_t{sx} * W < int64_t{x + 1} * c.width; ++sx) {
                        const int64_t across = std::min<int64_t>(int64_t{x + 1} * c.width, int64_t{sx + 1} * W) -
                                               std::max<int64_t>(int64_t{x} * c.width, int64_t{sx} * W);
                        if (down <= 0 || across <= 0) continue;
                        const uint8_t* p = &picture.rgba[(static_cast<size_t>(sy) * c.width + sx) * 4];
                        const unsigned __int128 weight = static_cast<unsigned __int128>(down * across) * p[3];
                        for (int k = 0; k < 3; ++k) sum[k] += weight * p[k];
                        sum[3] += weight;
                    }
                }
                const unsigned __int128 area = static_cast<unsigned __int128>(c.width) * c.height;
                const unsigned alpha = static_cast<unsigned>((2 * sum[3] + area) / (2 * area));
                uint32_t want = 0;
                if (alpha != 0) {
                    for (int k = 0; k < 3; ++k) want = want << 8 | static_cast<unsigned>((2 * sum[k] + sum[3]) / (2 * sum[3]));
                    want = want << 8 | alpha;
                }
                if (Rgba(got, x, y) != want) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << Rgba(got, x, y) << ", not " << want;
                    ++wrong;
                }
            }
        }
    }
}

TEST(Resample, EnlargingRepeatsEachPixelByTheLargestWholeFactor) {
    Picture two;
    two.width = 2;
    two.height = 1;
    two.rgba = {1, 2, 3, 4, 5, 6, 7, 0};
    const Picture big = imaging::Fit(two, 7);  // 3 times: 6 x 3 fits 7
    ASSERT_EQ(big.width, 6);
    ASSERT_EQ(big.height, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Rgba(big, x, y), x < 3 ? 0x01020304u : 0x05060700u) << x << "," << y;
    }
    EXPECT_EQ(imaging::Fit(two, 3).rgba, two.rgba);  // a factor of 1: as it is
}

// Every kernel set of the halver gives the scalar code's rows, for widths that leave every tail
// (odd pixels, pixels not a multiple of four), in both layouts, with the PNG rows' filter bytes 0.
TEST(Resample, EveryHalverKernelGivesTheScalarMeans) {
    uint64_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(seed >> 33);
    };
    for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 128}) {
        const int height = 3;
        std::vector<uint8_t> old(static_cast<size_t>(width) * 2 * height * 2 * 4);
        for (size_t i = 0; i < old.size(); i += 4) {
            const uint32_t r = next();
            for (int c = 0; c < 3; ++c) old[i + static_cast<size_t>(c)] = static_cast<uint8_t>(r >> (8 * c));
            const int kind = static_cast<int>(r >> 24) % 4;
            old[i + 3] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(next());
        }
        Picture picture;
        picture.width = width * 2;
        picture.height = height * 2;
        picture.rgba = old;
        const Picture fitted = imaging::Fit(picture, std::max(width, height));
        ASSERT_EQ(fitted.width, width);
        // The means by their definition, Means(4) over each 2 x 2 block.
        std::vector<uint8_t> expected(static_cast<size_t>(width) * height * 4);
        const imaging::Means means(4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint64_t t[4] = {0, 0, 0, 0};
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        const uint8_t* p = &old[((static_cast<size_t>(y) * 2 + dy) * picture.width + x * 2 + dx) * 4];
                        for (int c = 0; c < 3; ++c) t[c] += uint64_t{p[c]} * p[3];
                        t[3] += p[3];
                    }
                }
                means.Pixel(t, &expected[(static_cast<size_t>(y) * width + x) * 4]);
            }
        }
        SCOPED_TRACE(testing::Message() << "width " << width << ", " << imaging::NameOf(imaging::ChosenInstructionSet()));
        EXPECT_EQ(fitted.rgba, expected);
        imaging::Halver rows(width, height, imaging::Halver::Layout::kPngRows);
        for (int y = 0; y < height * 2; ++y) rows.Row(y, &old[static_cast<size_t>(y) * picture.width * 4]);
        const std::vector<uint8_t> png = rows.TakeRows();
        for (int y = 0; y < height; ++y) {
            const size_t at = static_cast<size_t>(y) * (static_cast<size_t>(width) * 4 + 1);
            EXPECT_EQ(png[at], 0);
            EXPECT_TRUE(std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                   png.begin() + static_cast<std::ptrdiff_t>(at + 1 + static_cast<size_t>(width) * 4),
                                   expected.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * width * 4)));
        }
    }
}

// Each kernel set this processor runs, called directly, agrees with the scalar sums and means.
TEST(Resample, HalverKernelsOfEverySetAgree) {
    std::vector<uint8_t> row(64 * 8);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 + (i % 4 == 3 ? 0 : i / 7));
    for (imaging::InstructionSet set : {imaging::InstructionSet::Sse2, imaging::InstructionSet::Avx2}) {
        const imaging::HalveKernels* kernels = imaging::HalveKernelsFor(set);
        if (kernels == nullptr) continue;
        SCOPED_TRACE(imaging::NameOf(set));
        for (size_t width : {1u, 3u, 5u, 8u, 63u, 64u}) {
            std::vector<uint32_t> sums(width * 4 + 4, 7);
            const size_t done = kernels->addPairs(row.data(), width, true, sums.data());
            ASSERT_LE(done, width);
            for (size_t x = 0; x < done; ++x) {
                for (int c = 0; c < 4; ++c) {
                    uint32_t want = 0;
                    for (int k = 0; k < 2; ++k) {
                        const uint8_t* p = &row[x * 8 + static_cast<size_t>(k) * 4];
                        want += c == 3 ? p[3] : uint32_t{p[c]} * p[3];
                    }
                    EXPECT_EQ(sums[x * 4 + static_cast<size_t>(c)], want) << x << " " << c;
                }
            }
            std::vector<uint8_t> out(width * 4), expected(width * 4);
            const size_t meant = kernels->means(sums.data(), done, out.data());
            const imaging::Means means(4);
            for (size_t x = 0; x < meant; ++x) {
                const uint64_t t[4] = {sums[x * 4], sums[x * 4 + 1], sums[x * 4 + 2], sums[x * 4 + 3]};
                means.Pixel(t, &expected[x * 4]);
            }
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(meant * 4), expected.begin()));
        }
    }
}

}  // namespace
