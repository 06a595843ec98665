// ScaledImage against the platform's scaling written out plainly, for rows given as colours and
// masks, as stored 32-bit words with alpha, and combined by the decoder; and each instruction
// set's band kernel against the scalar one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "platform/imaging/scaled_image.h"
#include "platform/imaging/tests/scaling_reference.h"

namespace {

using imaging::ScaledImage;

// A source of random colours whose alpha is 0, 255 or between, and a random AND mask.
imaging::IconImage RandomSource(std::mt19937& random, int32_t width, int32_t height) {
    // The colour word carries alpha in its top byte, so the AND over a target's pixels takes in
    // alpha as well as the three colours.
    imaging::IconImage image;
    image.width = width;
    image.height = height;
    // 0xFF stands twice, so about two pixels in five are opaque; 0xFE is the nearest alpha that
    // does not count as opaque.
    const uint32_t alphas[] = {0x00, 0xFF, 0xFF, 0x80, 0xFE};
    for (int64_t i = 0; i < int64_t{width} * height; ++i) {
        // The order of the two random() calls is unspecified, so the pixels may differ between
        // compilers; each test takes its expected result from the same source, so that does not
        // matter.
        image.colour.push_back(alphas[random() % 5] << 24 | (random() & 0xFFFFFF));
        image.andMask.push_back(static_cast<uint8_t>(random() % 2));
    }
    return image;
}

// Sizes that shrink, enlarge, keep, or do one along each axis, with odd ratios.
const std::pair<int32_t, int32_t> kSources[] = {{1, 1}, {32, 32}, {7, 5}, {33, 31}, {100, 37}, {20, 300}, {64, 64}, {255, 3}};
// Examples: 64 x 64 to 32 x 32 halves both axes, 20 x 300 to 48 x 48 enlarges the width and
// shrinks the height, and 7 x 5 to 5 x 40 does the reverse.
const std::pair<int32_t, int32_t> kTargets[] = {{32, 32}, {16, 16}, {48, 48}, {1, 1}, {5, 40}};

TEST(ScaledImage, RowsOfColourAndMaskScaleAsThePlainRule) {
    // One seeded generator runs through all the pairs, so the picture of a pair depends on the
    // pairs before it; leaving one out changes those that follow.
    std::mt19937 random(3);
    for (const auto& [sw, sh] : kSources) {
        for (const auto& [tw, th] : kTargets) {
            SCOPED_TRACE(testing::Message() << sw << " x " << sh << " to " << tw << " x " << th);
            const imaging::IconImage source = RandomSource(random, sw, sh);
            ScaledImage scaled(sw, sh, tw, th);
            EXPECT_EQ(scaled.SameSize(), sw == tw && sh == th);
            for (int32_t y = 0; y < sh; ++y) {
                // Rows lie one after another without padding: row 2 of a source 7 wide starts at
                // index 14.
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(sw);
                scaled.Row(y, source.colour.data() + at, source.andMask.data() + at);
            }
            const imaging::IconImage got = scaled.TakeImage(true);
            // Worked example for a width of 7 to 5: source pixel s goes to ((2s + 1) * 5 - 1) /
            // 14, so the five targets AND the pixels {0}, {1, 2}, {3}, {4, 5} and {6}. For a
            // height of 5 to 40, target rows 0 to 7 repeat source row 0.
            const imaging::IconImage expected = scaling_reference::ScaledPlainly(source, tw, th);
            ASSERT_EQ(got.colour, expected.colour);
            ASSERT_EQ(got.andMask, expected.andMask);
            EXPECT_TRUE(got.alphaChannel);
            EXPECT_EQ(got.pixels.size(), got.colour.size());  // the drawn view is formed
        }
    }
}

TEST(ScaledImage, StoredWordsWithAlphaScaleAsTheirColoursAndAnAlphaMask) {
    // AlphaRow takes R, G, B, A words as stored; the rule sees them as 0xAARRGGBB words whose mask
    // is 1 below alpha 255. The words' bytes are compared as they are (AND commutes with the
    // order of the bytes).
    std::mt19937 random(5);
    for (const auto& [sw, sh] : kSources) {
        for (const auto& [tw, th] : kTargets) {
            SCOPED_TRACE(testing::Message() << sw << " x " << sh << " to " << tw << " x " << th);
            imaging::IconImage source = RandomSource(random, sw, sh);
            // Replaces the random masks, since AlphaRow is given none: alpha 0xFF gives 0, and
            // 0xFE or less gives 1. ANDed over a rectangle, one opaque pixel is enough to make the
            // target's mask 0.
            for (size_t i = 0; i < source.colour.size(); ++i) source.andMask[i] = source.colour[i] >> 24 == 0xFF ? 0 : 1;
            ScaledImage scaled(sw, sh, tw, th);
            for (int32_t y = 0; y < sh; ++y) {
                scaled.AlphaRow(y, reinterpret_cast<const uint8_t*>(source.colour.data() + static_cast<size_t>(y) * static_cast<size_t>(sw)));
            }
            const imaging::IconImage got = scaled.TakeImage(true);
            const imaging::IconImage expected = scaling_reference::ScaledPlainly(source, tw, th);
            ASSERT_EQ(got.colour, expected.colour);
            ASSERT_EQ(got.andMask, expected.andMask);
        }
    }
}

TEST(ScaledImage, RowsCombinedByTheDecoderEqualRowsGivenWhole) {
    std::mt19937 random(9);
    for (const auto& [sw, sh] : kSources) {
        for (const auto& [tw, th] : kTargets) {
            SCOPED_TRACE(testing::Message() << sw << " x " << sh << " to " << tw << " x " << th);
            const imaging::IconImage source = RandomSource(random, sw, sh);
            ScaledImage whole(sw, sh, tw, th), combined(sw, sh, tw, th);
            for (int32_t y = 0; y < sh; ++y) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(sw);
                whole.Row(y, source.colour.data() + at, source.andMask.data() + at);
                // The callback stands in for a decoder: it is handed a run of source pixels and
                // gives back their AND. It starts from all ones, which leave an AND unchanged;
                // first 1 and count 2 combine pixels 1 and 2.
                combined.RowBy(y, [&](int32_t first, int32_t count, uint32_t* colour, uint8_t* mask) {
                    uint32_t c = 0xFFFFFFFFu;
                    uint8_t m = 1;
                    for (int32_t i = first; i < first + count; ++i) {
                        c &= source.colour[at + static_cast<size_t>(i)];
                        m &= source.andMask[at + static_cast<size_t>(i)];
                    }
                    *colour = c;
                    *mask = m;
                });
            }
            // Taken with false here and with true above, so that both values are seen to reach
            // alphaChannel.
            const imaging::IconImage a = whole.TakeImage(false), b = combined.TakeImage(false);
            ASSERT_EQ(a.colour, b.colour);
            ASSERT_EQ(a.andMask, b.andMask);
            EXPECT_FALSE(b.alphaChannel);
        }
    }
}

TEST(ScaledImage, EveryBandKernelGivesTheScalarBand) {
    std::mt19937 random(13);
    int sets = 0;
    for (imaging::InstructionSet set : {imaging::InstructionSet::Sse2, imaging::InstructionSet::Avx2}) {
        const imaging::BandKernels* kernels = imaging::BandKernelsFor(set);
        // A set without kernels here is passed over, not failed; the count guards against passing
        // over both.
        if (kernels == nullptr) continue;
        ++sets;
        // Widths on, just below and just above multiples of 4, 8 and 16, so that whole vectors and
        // leftovers both occur.
        for (size_t width : {1, 3, 4, 7, 8, 9, 15, 16, 17, 64, 1023}) {
            std::vector<uint32_t> colour(width), shown(width), words(width);
            for (size_t x = 0; x < width; ++x) {
                colour[x] = static_cast<uint32_t>(random());
                shown[x] = random() % 2 ? 0xFFFFFFFFu : 0;
                // A third of the words are made opaque on purpose; a random top byte would be 0xFF
                // only once in 256.
                words[x] = (random() % 3 == 0 ? 0xFF000000u : static_cast<uint32_t>(random()) & 0xFF000000u) |
                           (static_cast<uint32_t>(random()) & 0xFFFFFF);
            }
            // The kernel changes both arrays in place, so the expected values need copies from
            // before the call.
            const std::vector<uint32_t> colourBefore = colour, shownBefore = shown;
            const size_t taken = kernels->andIntoBand(colour.data(), shown.data(),
                                                      reinterpret_cast<const uint8_t*>(words.data()), width);
            // Checked before the subtraction below, which is unsigned and would wrap if the kernel
            // claimed more pixels than there are.
            ASSERT_LE(taken, width);
            EXPECT_LT(width - taken, 4u) << imaging::NameOf(set) << ": leaves less than four pixels";
            for (size_t x = 0; x < width; ++x) {
                SCOPED_TRACE(testing::Message() << imaging::NameOf(set) << ", width " << width << ", pixel " << x);
                if (x < taken) {
                    ASSERT_EQ(colour[x], colourBefore[x] & words[x]);
                    // An opaque word sets all bits of shown, and any other leaves it as it was:
                    // 0xFF000000 sets it, 0xFEFFFFFF does not.
                    ASSERT_EQ(shown[x], words[x] >= 0xFF000000u ? 0xFFFFFFFFu : shownBefore[x]);
                } else {
                    // Pixels past the returned count must be untouched, so a kernel that writes
                    // beyond what it reports fails here.
                    ASSERT_EQ(colour[x], colourBefore[x]);
                    ASSERT_EQ(shown[x], shownBefore[x]);
                }
            }
        }
    }
#if MORVANE_SIMD
    // With SIMD built in, at least one set must have been compared; otherwise the loop could skip
    // both and pass without checking anything.
    EXPECT_GT(sets, 0);
#endif
}

}  // namespace
