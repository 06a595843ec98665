// The one ranking of an icon's images (see image_ranking.h).
#include "platform/shell/image_ranking.h"

#include <unordered_set>

#include "platform/shell/icon_container.h"

namespace win::icons {

std::vector<size_t> RankStoredImages(const StoredIcon& icon, ImagePolicy policy, int size) {
    // An image that several entries name is ranked once, at its first entry: those who try the
    // images in this order until one decodes then decode it once, however many entries name it
    // (its later entries rank alike and come after it, so they could only fail as it did).
    std::unordered_set<Bytes, SameView, SameView> seen;
    return RankImages(
        icon.images.size(),
        [&](size_t i, imaging::ImageFacts* facts) {
            const Bytes image = icon.images[i].image;
            return imaging::PeekImage(image, facts) && seen.insert(image).second;
        },
        policy, size);
}

}  // namespace win::icons
