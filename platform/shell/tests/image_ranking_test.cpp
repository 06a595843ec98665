// The one ranking of an icon's images: each policy on a table of cases, with ties, a directory's
// 0 for 256, a depth of 0, unusable images and directory order.
#include "platform/shell/image_ranking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using win::icons::BestImage;
using win::icons::ImagePolicy;
using win::icons::RankImages;

// An image as a case gives it: width x height at bits, or not usable.
struct Image {
    int width;
    int height;
    int bits;
    bool usable = true;
};

std::vector<size_t> Rank(const std::vector<Image>& images, ImagePolicy policy, int size = 0) {
    return RankImages(
        images.size(),
        [&](size_t i, imaging::ImageFacts* facts) {
            facts->width = images[i].width;
            facts->height = images[i].height;
            facts->bitsPerPixel = images[i].bits;
            return images[i].usable;
        },
        policy, size);
}

struct Case {
    const char* what;
    ImagePolicy policy;
    int size;
    std::vector<Image> images;
    std::vector<size_t> order;  // best first
};

const Image kUnusable{32, 32, 32, false};

const Case kCases[] = {
    // The platform's 32 x 32 icon: nearest in size, then the depth nearest 32 bits.
    {"platform: size before depth", ImagePolicy::PlatformIcon, 0, {{16, 16, 32}, {32, 32, 4}, {48, 48, 32}}, {1, 0, 2}},
    {"platform: the depth nearest 32", ImagePolicy::PlatformIcon, 0, {{32, 32, 8}, {32, 32, 32}, {32, 32, 24}, {32, 32, 1}}, {1, 2, 0, 3}},
    {"platform: width and height both count", ImagePolicy::PlatformIcon, 0, {{32, 64, 32}, {40, 40, 32}, {24, 24, 1}}, {1, 2, 0}},
    {"platform: depth 0 ranks below 1 bit", ImagePolicy::PlatformIcon, 0, {{32, 32, 0}, {32, 32, 1}}, {1, 0}},
    {"platform: a stated depth past 32 by its distance", ImagePolicy::PlatformIcon, 0, {{32, 32, 40}, {32, 32, 16}}, {0, 1}},
    {"platform: ties keep directory order", ImagePolicy::PlatformIcon, 0, {{16, 48, 8}, {48, 16, 8}, {32, 32, 32}, {32, 32, 32}}, {2, 3, 0, 1}},
    {"platform: unusable left out", ImagePolicy::PlatformIcon, 0, {kUnusable, {16, 16, 4}}, {1}},
    // The largest, most bits on a tie.
    {"largest: by pixels", ImagePolicy::Largest, 0, {{32, 32, 32}, {256, 256, 8}, {48, 48, 32}}, {1, 2, 0}},
    {"largest: pixels, not the longer side", ImagePolicy::Largest, 0, {{64, 8, 32}, {32, 32, 4}}, {1, 0}},
    {"largest: most bits on a tie, depth 0 last", ImagePolicy::Largest, 0, {{48, 48, 0}, {48, 48, 8}, {48, 48, 32}}, {2, 1, 0}},
    {"largest: ties keep directory order", ImagePolicy::Largest, 0, {{16, 16, 8}, {32, 16, 8}, {16, 32, 8}}, {1, 2, 0}},
    {"largest: unusable left out", ImagePolicy::Largest, 0, {{16, 16, 8}, {1024, 1024, 32, false}}, {0}},
    // The larger side nearest the size, the larger on a tie, then most bits.
    {"nearest: nearest either way", ImagePolicy::NearestSize, 48, {{16, 16, 32}, {40, 40, 32}, {64, 64, 32}}, {1, 2, 0}},
    {"nearest: the larger on a tie", ImagePolicy::NearestSize, 48, {{32, 32, 32}, {64, 64, 32}}, {1, 0}},
    {"nearest: by the larger side", ImagePolicy::NearestSize, 32, {{16, 40, 32}, {24, 24, 32}}, {0, 1}},
    {"nearest: most bits when the side ties", ImagePolicy::NearestSize, 32, {{32, 32, 4}, {32, 16, 32}, {32, 32, 8}}, {1, 2, 0}},
    {"nearest: ties keep directory order", ImagePolicy::NearestSize, 32, {{32, 16, 8}, {16, 32, 8}}, {0, 1}},
    {"nearest: unusable left out", ImagePolicy::NearestSize, 32, {kUnusable, {256, 256, 32}}, {1}},
    // The smallest at least the size, else the largest.
    {"at least: the smallest big enough", ImagePolicy::AtLeastSize, 48, {{32, 32, 32}, {256, 256, 32}, {64, 64, 32}, {40, 40, 32}}, {2, 1, 3, 0}},
    {"at least: none big enough, the largest", ImagePolicy::AtLeastSize, 300, {{32, 32, 32}, {256, 256, 32}, {48, 48, 32}}, {1, 2, 0}},
    {"at least: exactly the size is big enough", ImagePolicy::AtLeastSize, 32, {{16, 16, 32}, {32, 32, 4}}, {1, 0}},
    {"at least: pixels after the side", ImagePolicy::AtLeastSize, 32, {{32, 32, 32}, {32, 16, 32}}, {1, 0}},
    {"at least: fewer than the size, more pixels first", ImagePolicy::AtLeastSize, 64, {{32, 16, 32}, {32, 32, 32}}, {1, 0}},
    {"at least: most bits on a tie, then directory order", ImagePolicy::AtLeastSize, 32, {{32, 32, 1}, {32, 32, 4}, {32, 32, 4}, {32, 32, 0}}, {1, 2, 0, 3}},
    {"at least: unusable left out", ImagePolicy::AtLeastSize, 32, {kUnusable, kUnusable}, {}},
};

TEST(ImageRanking, EachPolicyOrdersItsTableOfCases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Rank(c.images, c.policy, c.size), c.order);
        // The best alone is the first of the order, without ordering the rest.
        const int best = BestImage(
            c.images.size(),
            [&](size_t i, imaging::ImageFacts* facts) {
                *facts = {c.images[i].width, c.images[i].height, c.images[i].bits, false};
                return c.images[i].usable;
            },
            c.policy, c.size);
        EXPECT_EQ(best, c.order.empty() ? -1 : static_cast<int>(c.order.front()));
    }
}

// The two size policies differ: 40 is nearest 48, 64 the smallest at least 48.
TEST(ImageRanking, TheNearestSizeIsNotTheSmallestAtLeastTheSize) {
    const std::vector<Image> images = {{40, 40, 32}, {64, 64, 32}};
    EXPECT_EQ(Rank(images, ImagePolicy::NearestSize, 48), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(Rank(images, ImagePolicy::AtLeastSize, 48), (std::vector<size_t>{1, 0}));
}

// A directory entry's 0 stands for 256, in width and height alike; the depth is the entry's own.
TEST(ImageRanking, AnEntrysZeroIsTwoHundredFiftySix) {
    const struct {
        std::vector<uint8_t> entry;  // width, height, colours, reserved, planes (2), bits (2)
        int width, height, bits;
    } cases[] = {
        {{0, 0, 0, 0, 1, 0, 32, 0}, 256, 256, 32},
        {{0, 16, 16, 0, 1, 0, 4, 0}, 256, 16, 4},
        {{255, 0, 0, 0, 0, 0, 0, 0}, 255, 256, 0},
        {{32, 32, 0, 0, 1, 0, 0x20, 0x01}, 32, 32, 0x120},
    };
    for (const auto& c : cases) {
        const imaging::ImageFacts facts = win::icons::EntryFacts(c.entry.data());
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_EQ(facts.bitsPerPixel, c.bits);
    }
    // Ranked by entries, 256 (stored 0) is the largest and the platform's worst.
    const std::vector<std::vector<uint8_t>> entries = {{0, 0, 0, 0, 1, 0, 32, 0}, {255, 255, 0, 0, 1, 0, 32, 0}, {32, 32, 0, 0, 1, 0, 32, 0}};
    const auto byEntry = [&](size_t i, imaging::ImageFacts* facts) {
        *facts = win::icons::EntryFacts(entries[i].data());
        return true;
    };
    EXPECT_EQ(RankImages(entries.size(), byEntry, ImagePolicy::Largest), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(RankImages(entries.size(), byEntry, ImagePolicy::PlatformIcon), (std::vector<size_t>{2, 1, 0}));
}

}  // namespace
