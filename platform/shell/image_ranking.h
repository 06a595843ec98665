// Which image of an icon: one ranking of an icon's images, by what a directory entry or an
// image's own header says of each, under a named policy.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/imaging/bytes.h"
#include "platform/imaging/image.h"

namespace win::icons {

struct StoredIcon;

enum class ImagePolicy {
    // The platform's choice for its standard 32 x 32 icon: the least |width - 32| +
    // |height - 32|, then the bits per pixel nearest the screen's 32 (a depth of 0, or one that
    // no image has, ranked by that distance as it stands).
    PlatformIcon,
    // The largest (most pixels), then the most bits per pixel (the PNG save without a size).
    Largest,
    // The larger side nearest the size, the larger side on a tie, then the most bits per pixel
    // (the PNG save with a size).
    NearestSize,
    // The smallest whose larger side is at least the size (by side, then pixels), else the
    // largest (by side, then pixels), then the most bits per pixel (the thumbnail).
    AtLeastSize,
};

// What ranks an image under a policy: a key, compared in order, the least ranking first. Each
// policy is a key of what the image's facts say (see ImagePolicy); images with equal keys keep
// their directory order.
using RankKey = std::array<int64_t, 4>;
inline RankKey KeyOf(const imaging::ImageFacts& f, ImagePolicy policy, int size) {
    constexpr int64_t kScreenBits = 32;  // the screen's depth, which the platform's choice aims at
    const int64_t bits = f.bitsPerPixel, side = std::max(f.width, f.height), pixels = int64_t{f.width} * f.height;
    switch (policy) {
        case ImagePolicy::PlatformIcon:
            // The depth nearest the screen's, a depth of 0 (or one that no image has) included.
            return {std::abs(f.width - kStandardIconSize) + std::abs(f.height - kStandardIconSize),
                    std::abs(bits - kScreenBits), 0, 0};
        case ImagePolicy::Largest:
            return {-pixels, -bits, 0, 0};
        case ImagePolicy::NearestSize:
            return {std::abs(side - size), -side, -bits, 0};
        case ImagePolicy::AtLeastSize:
            if (side >= size) return {0, side, pixels, -bits};
            return {1, -side, -pixels, -bits};
    }
    return {};
}

// The images 0 .. count-1 best first under `policy`, where factsOf(i, &facts) tells what ranks
// image i (false when it is not a usable image, which is left out); images that rank alike keep
// their directory order.
template <typename FactsOf>
std::vector<size_t> RankImages(size_t count, const FactsOf& factsOf, ImagePolicy policy, int size = 0) {
    std::vector<std::pair<size_t, RankKey>> usable;
    usable.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        imaging::ImageFacts facts;
        if (factsOf(i, &facts)) usable.emplace_back(i, KeyOf(facts, policy, size));
    }
    std::stable_sort(usable.begin(), usable.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<size_t> order;
    order.reserve(usable.size());
    for (const auto& u : usable) order.push_back(u.first);
    return order;
}

// The first of RankImages, without ordering the rest; -1 when no image is usable.
template <typename FactsOf>
int BestImage(size_t count, const FactsOf& factsOf, ImagePolicy policy, int size = 0) {
    int best = -1;
    RankKey bestKey{};
    for (size_t i = 0; i < count; ++i) {
        imaging::ImageFacts facts;
        if (!factsOf(i, &facts)) continue;
        const RankKey key = KeyOf(facts, policy, size);
        if (best < 0 || key < bestKey) {
            best = static_cast<int>(i);
            bestKey = key;
        }
    }
    return best;
}

// What an icon directory's entry (of an icon file or a program's icon group: the 8 bytes that
// both share, which the caller has checked are there) says of its image: width and height, 0
// meaning 256, and the bits per pixel as the entry states them (its colour count and planes
// play no part).
inline imaging::ImageFacts EntryFacts(const uint8_t* entry) {
    imaging::ImageFacts facts;
    facts.width = entry[0] == 0 ? 256 : entry[0];
    facts.height = entry[1] == 0 ? 256 : entry[1];
    facts.bitsPerPixel = entry[6] | (entry[7] << 8);
    return facts;
}

// The images of a stored icon ranked by their own headers (PeekImage); an image whose bytes are
// not there, or are not a usable image, is left out, and an image that several entries name (the
// same view of the file's bytes) is ranked once, at its first entry. So whoever tries the images
// in this order until one decodes decodes each image once per call, however many entries name it.
std::vector<size_t> RankStoredImages(const StoredIcon& icon, ImagePolicy policy, int size = 0);

}  // namespace win::icons
