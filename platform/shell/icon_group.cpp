// Icon directories: the directory of an icon or cursor file (16-byte entries naming each image's
// size and offset) and the RT_GROUP_ICON directory of a program (14-byte entries ending in the
// RT_ICON id). Both begin with a 6-byte header, and each entry begins with the same eight bytes
// describing its image: width and height (0 meaning 256), colour count, a reserved byte, planes
// and bits per pixel. The same group layout serves 32-, 64- and 16-bit programs.
#include "platform/shell/icon_reader.h"

namespace win::icons {

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kGroupEntrySize = 14;

// What entry i says of its image, as the platform ranks it: the size, and the bits per pixel of
// the entry as it stands, 0 and depths that no image has included (its colour count and planes
// play no part).
ImageFacts Described(Bytes entries, size_t entrySize, size_t i) {
    const size_t entry = i * entrySize;
    const int bits = entries.U16(entry + 6);
    ImageFacts facts;
    facts.width = entries.U8(entry) == 0 ? 256 : entries.U8(entry);
    facts.height = entries.U8(entry + 1) == 0 ? 256 : entries.U8(entry + 1);
    facts.bitsPerPixel = bits;
    return facts;
}

}  // namespace

Bytes DirectoryImage(Bytes entries, size_t entrySize, size_t count, bool icons,
                     const std::function<Bytes(size_t i)>& imageAt) {
    // The platform chooses by the directory's description alone and takes that image whatever
    // its own header says (it is then decoded, and scaled, by its header). Only when that image
    // cannot be read at all, and for a cursor directory, which describes its images otherwise,
    // are the images judged by themselves.
    size_t best = count;
    ImageFacts bestFacts;
    for (size_t i = 0; i < count && icons; ++i) {
        const ImageFacts facts = Described(entries, entrySize, i);
        if (best == count || BetterChoice(facts, bestFacts)) {
            best = i;
            bestFacts = facts;
        }
    }
    if (best < count) {
        const Bytes image = imageAt(best);
        ImageFacts facts;
        if (PeekImage(image, &facts)) return image;
    }

    ImageList images;
    images.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Bytes image = imageAt(i);
        if (image.size != 0) images.push_back(image);
    }
    const int chosen = ChooseImage(images);
    return chosen < 0 ? Bytes{} : images[static_cast<size_t>(chosen)];
}

Bytes GroupImage(Bytes group, const std::function<Bytes(uint16_t id)>& imageOf) {
    if (!group.Has(0, kHeaderSize)) return {};
    const uint16_t type = group.U16(2);
    if (type != 1 && type != 2) return {};
    const size_t claimed = group.U16(4);
    const size_t fit = (group.size - kHeaderSize) / kGroupEntrySize;
    const size_t count = claimed < fit ? claimed : fit;
    const Bytes entries = group.Sub(kHeaderSize, count * kGroupEntrySize);
    return DirectoryImage(entries, kGroupEntrySize, count, type == 1,
                          [&](size_t i) { return imageOf(entries.U16(i * kGroupEntrySize + 12)); });
}

}  // namespace win::icons
