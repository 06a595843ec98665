// The one ranking of an icon's images (see image_ranking.h).
#include "platform/shell/image_ranking.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "platform/shell/icon_container.h"

namespace win::icons {

namespace {

using imaging::ImageFacts;

// The colour depth of the screen that the platform's image choice aims at.
constexpr int kScreenBits = 32;

int Side(const ImageFacts& f) { return std::max(f.width, f.height); }
int64_t Pixels(const ImageFacts& f) { return int64_t{f.width} * f.height; }

// Whether `a` ranks before `b` under the policy; a strict weak order, so that a stable sort by
// it keeps the directory order of images that rank alike.
bool Before(const ImageFacts& a, const ImageFacts& b, ImagePolicy policy, int size) {
    switch (policy) {
        case ImagePolicy::PlatformIcon: {
            auto distance = [](const ImageFacts& f) {
                return std::abs(f.width - kStandardIconSize) + std::abs(f.height - kStandardIconSize);
            };
            if (distance(a) != distance(b)) return distance(a) < distance(b);
            return std::abs(a.bitsPerPixel - kScreenBits) < std::abs(b.bitsPerPixel - kScreenBits);
        }
        case ImagePolicy::Largest:
            if (Pixels(a) != Pixels(b)) return Pixels(a) > Pixels(b);
            break;
        case ImagePolicy::NearestSize: {
            const int distance = std::abs(Side(a) - size), otherDistance = std::abs(Side(b) - size);
            if (distance != otherDistance) return distance < otherDistance;
            if (Side(a) != Side(b)) return Side(a) > Side(b);
            break;
        }
        case ImagePolicy::AtLeastSize: {
            const bool aBig = Side(a) >= size, bBig = Side(b) >= size;
            if (aBig != bBig) return aBig;
            if (Side(a) != Side(b)) return aBig ? Side(a) < Side(b) : Side(a) > Side(b);
            if (Pixels(a) != Pixels(b)) return aBig ? Pixels(a) < Pixels(b) : Pixels(a) > Pixels(b);
            break;
        }
    }
    return a.bitsPerPixel > b.bitsPerPixel;
}

}  // namespace

std::vector<size_t> RankImages(size_t count, const ImageFactsOf& factsOf, ImagePolicy policy, int size) {
    std::vector<std::pair<size_t, ImageFacts>> usable;
    usable.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ImageFacts facts;
        if (factsOf(i, &facts)) usable.emplace_back(i, facts);
    }
    std::stable_sort(usable.begin(), usable.end(),
                     [&](const auto& a, const auto& b) { return Before(a.second, b.second, policy, size); });
    std::vector<size_t> order;
    order.reserve(usable.size());
    for (const auto& u : usable) order.push_back(u.first);
    return order;
}

int BestImage(size_t count, const ImageFactsOf& factsOf, ImagePolicy policy, int size) {
    int best = -1;
    ImageFacts bestFacts;
    for (size_t i = 0; i < count; ++i) {
        ImageFacts facts;
        if (!factsOf(i, &facts)) continue;
        if (best < 0 || Before(facts, bestFacts, policy, size)) {
            best = static_cast<int>(i);
            bestFacts = facts;
        }
    }
    return best;
}

ImageFacts EntryFacts(imaging::Bytes entry) {
    ImageFacts facts;
    facts.width = entry.U8(0) == 0 ? 256 : entry.U8(0);
    facts.height = entry.U8(1) == 0 ? 256 : entry.U8(1);
    facts.bitsPerPixel = entry.U16(6);
    return facts;
}

std::vector<size_t> RankStoredImages(const StoredIcon& icon, ImagePolicy policy, int size) {
    return RankImages(
        icon.images.size(), [&](size_t i, ImageFacts* facts) { return imaging::PeekImage(icon.images[i].image, facts); },
        policy, size);
}

}  // namespace win::icons
