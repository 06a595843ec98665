// The one ranking of an icon's images (see image_ranking.h).
#include "platform/shell/image_ranking.h"

#include "platform/shell/icon_container.h"

namespace win::icons {

std::vector<size_t> RankStoredImages(const StoredIcon& icon, ImagePolicy policy, int size) {
    return RankImages(
        icon.images.size(), [&](size_t i, imaging::ImageFacts* facts) { return imaging::PeekImage(icon.images[i].image, facts); },
        policy, size);
}

}  // namespace win::icons
