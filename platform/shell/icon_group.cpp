// Icon group directories (RT_GROUP_ICON): a 6-byte header and 14-byte entries. Each entry
// describes one RT_ICON image (width and height, 0 meaning 256; colour count; planes; bits
// per pixel; size) and ends in its resource id. The same layout serves 32-, 64- and 16-bit
// programs.
#include "platform/shell/icon_reader.h"

namespace win::icons {

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 14;

// What entry i says of its image; false when it does not say enough to rank it.
bool Described(Bytes group, size_t i, ImageFacts* facts) {
    const size_t entry = kHeaderSize + i * kEntrySize;
    const int bits = group.U16(entry + 6);
    if (!ValidDepth(bits)) return false;
    facts->width = group.U8(entry) == 0 ? 256 : group.U8(entry);
    facts->height = group.U8(entry + 1) == 0 ? 256 : group.U8(entry + 1);
    facts->bitsPerPixel = bits;
    return true;
}

bool SameSizeAndDepth(const ImageFacts& a, const ImageFacts& b) {
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel;
}

}  // namespace

Bytes GroupImage(Bytes group, const std::function<Bytes(uint16_t id)>& imageOf) {
    if (!group.Has(0, kHeaderSize)) return {};
    const uint16_t type = group.U16(2);
    if (type != 1 && type != 2) return {};
    const size_t claimed = group.U16(4);
    const size_t fit = (group.size - kHeaderSize) / kEntrySize;
    const size_t count = claimed < fit ? claimed : fit;
    auto id = [&](size_t i) { return group.U16(kHeaderSize + i * kEntrySize + 12); };

    // The best image by the directory's description, taken when its own header says the same.
    // Where every header agrees with the directory, as resource tools write them, this is the
    // image that ChooseImage would pick from all of them, without reading the others. A cursor
    // group describes its images otherwise and is judged by the images themselves.
    size_t best = count;
    ImageFacts bestFacts;
    for (size_t i = 0; i < count && type == 1; ++i) {
        ImageFacts facts;
        if (!Described(group, i, &facts)) {
            best = count;
            break;
        }
        if (best == count || BetterChoice(facts, bestFacts)) {
            best = i;
            bestFacts = facts;
        }
    }
    if (best < count) {
        const Bytes image = imageOf(id(best));
        ImageFacts facts;
        if (PeekImage(image, &facts) && SameSizeAndDepth(facts, bestFacts)) return image;
    }

    ImageList images;
    images.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Bytes image = imageOf(id(i));
        if (image.size != 0) images.push_back(image);
    }
    const int chosen = ChooseImage(images);
    return chosen < 0 ? Bytes{} : images[static_cast<size_t>(chosen)];
}

}  // namespace win::icons
