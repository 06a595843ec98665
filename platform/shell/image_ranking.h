// Which image of an icon: one ranking of an icon's images, by what a directory entry or an
// image's own header says of each, under a named policy.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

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

// Tells what ranks image i: true with its facts, false when it is not a usable image.
using ImageFactsOf = std::function<bool(size_t i, imaging::ImageFacts* facts)>;

// The images 0 .. count-1 best first under `policy` (`size` for the two size policies), leaving
// out those that are not usable; images that rank alike keep their directory order.
std::vector<size_t> RankImages(size_t count, const ImageFactsOf& factsOf, ImagePolicy policy, int size = 0);
// The first of RankImages, without ordering the rest; -1 when no image is usable.
int BestImage(size_t count, const ImageFactsOf& factsOf, ImagePolicy policy, int size = 0);

// What an icon directory's entry (of an icon file or a program's icon group: the 8 bytes that
// both share) says of its image: width and height, 0 meaning 256, and the bits per pixel as the
// entry states them (its colour count and planes play no part).
imaging::ImageFacts EntryFacts(imaging::Bytes entry);

// The images of a stored icon ranked by their own headers (PeekImage); an image whose bytes are
// not there, or are not a usable image, is left out.
std::vector<size_t> RankStoredImages(const StoredIcon& icon, ImagePolicy policy, int size = 0);

}  // namespace win::icons
