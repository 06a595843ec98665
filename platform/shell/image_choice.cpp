// Which image of an icon the platform makes the icon of its standard size from.
#include <cstdlib>

#include "platform/shell/icon_readers.h"

namespace win::icons {

namespace {
// The colour depth of the screen that the platform's image choice aims at.
constexpr int kScreenBits = 32;
}  // namespace

bool BetterChoice(const ImageFacts& a, const ImageFacts& b) {
    auto distance = [](const ImageFacts& f) {
        return std::abs(f.width - kStandardIconSize) + std::abs(f.height - kStandardIconSize);
    };
    if (distance(a) != distance(b)) return distance(a) < distance(b);
    // The depth nearest the screen's 32 bits: the most colours among real depths, and a depth
    // of 0 (or one that no image has) as the platform ranks it.
    return std::abs(a.bitsPerPixel - kScreenBits) < std::abs(b.bitsPerPixel - kScreenBits);
}

int ChooseImage(const ImageList& images) {
    int best = -1;
    ImageFacts bestFacts;
    for (size_t i = 0; i < images.size(); ++i) {
        ImageFacts facts;
        if (!PeekImage(images[i], &facts)) continue;
        if (best < 0 || BetterChoice(facts, bestFacts)) {
            best = static_cast<int>(i);
            bestFacts = facts;
        }
    }
    return best;
}

}  // namespace win::icons
