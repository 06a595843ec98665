// Icon directories: the directory of an icon or cursor file (16-byte entries naming each image's
// size and offset) and the RT_GROUP_ICON directory of a program (14-byte entries ending in the
// RT_ICON id). Both begin with a 6-byte header, and each entry begins with the same eight bytes
// describing its image: width and height (0 meaning 256), colour count, a reserved byte, planes
// and bits per pixel. The same group layout serves 32-, 64- and 16-bit programs.
#include <algorithm>
#include <vector>

#include "platform/shell/icon_readers.h"
#include "platform/shell/image_ranking.h"

namespace win::icons {

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kGroupEntrySize = 14;

// The first `length` bytes of an image (all of it when shorter), which PeekImage judges as it
// would judge the whole image when they hold a PNG's signature and header chunk or a bitmap
// header of up to 124 bytes, the longest the format defines. A bitmap header that says it is
// longer still, and fits in the image, is read whole, since PeekImage asks for all of it.
Bytes Completed(Source& file, Span image, Bytes head) {
    ImageFacts facts;
    if (head.size < image.size && head.Has(0, 4) && !PeekImage(head, &facts)) {
        const uint32_t headerSize = head.U32(0);
        if (headerSize > head.size && headerSize <= image.size) return file.Read(image.offset, headerSize);
    }
    return head;
}
uint64_t HeadLength(Span image, uint64_t length) { return image.size < length ? image.size : length; }
Bytes Head(Source& file, Span image, uint64_t length) {
    return Completed(file, image, file.Read(image.offset, HeadLength(image, length)));
}
// Enough for any header. The image that a directory names as the best is looked at through its
// first 16 KiB, which hold all of a small image (48 x 48 at 32 bits fits), so that taking it
// after costs no second read.
constexpr uint64_t kHeaderBytes = 128;
constexpr uint64_t kSmallImageBytes = 16 * 1024;

// The heads of many images, read in runs: images whose heads lie within kRunGap of one another
// are read together, up to kRunBytes at a time, so that judging a directory's images costs a
// few reads rather than one for each image.
constexpr uint64_t kRunGap = 16 * 1024;
constexpr uint64_t kRunBytes = 1024 * 1024;
ImageList Heads(Source& file, const std::vector<Span>& images) {
    std::vector<size_t> order(images.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return images[a].offset < images[b].offset; });
    ImageList heads(images.size());
    for (size_t first = 0; first < order.size();) {
        const uint64_t begin = images[order[first]].offset;
        uint64_t end = begin + HeadLength(images[order[first]], kHeaderBytes);
        size_t last = first + 1;
        for (; last < order.size(); ++last) {
            const Span next = images[order[last]];
            const uint64_t nextEnd = next.offset + HeadLength(next, kHeaderBytes);
            if (next.offset > end + kRunGap || (nextEnd > end ? nextEnd : end) - begin > kRunBytes) break;
            if (nextEnd > end) end = nextEnd;
        }
        const Bytes run = file.Read(begin, end - begin);
        for (size_t k = first; k < last; ++k) {
            const Span image = images[order[k]];
            heads[order[k]] = Completed(file, image, run.Sub(image.offset - begin, HeadLength(image, kHeaderBytes)));
        }
        first = last;
    }
    return heads;
}

// How much of an image its decoding can use: a PNG stream to the end of the entry, a bitmap to
// the end of what its header says it holds (the header, bit-field masks, a colour table of at
// most 256 entries, or of coloursUsed entries beyond 8 bits, the colour rows and the mask rows).
// An entry that claims megabytes for a small picture costs only the picture.
uint64_t Extent(Bytes head, const ImageFacts& facts, uint64_t size) {
    if (facts.png) return size;
    const uint64_t width = static_cast<uint32_t>(facts.width), height = static_cast<uint32_t>(facts.height);
    const uint64_t bits = static_cast<uint32_t>(facts.bitsPerPixel);
    const uint64_t tableEntries = bits <= 8 ? uint64_t{1} << bits : head.U32(32);
    const uint64_t colourRows = (width * bits + 31) / 32 * 4 * height;
    const uint64_t maskRows = (width + 31) / 32 * 4 * height;
    const uint64_t end = uint64_t{head.U32(0)} + 12 + tableEntries * 4 + colourRows + maskRows;
    return end < size ? end : size;
}

// The bytes of the image at `where` that its decoding can use, judged by its head.
Bytes ReadImage(Source& file, Span where, Bytes head, const ImageFacts& facts) {
    return file.Read(where.offset, Extent(head, facts, where.size));
}

}  // namespace

Bytes UsableImage(Source& file, Span where) {
    if (where.size == 0) return {};
    const Bytes head = Head(file, where, kSmallImageBytes);
    ImageFacts facts;
    return PeekImage(head, &facts) ? ReadImage(file, where, head, facts) : Bytes{};
}

Bytes DirectoryImage(Source& file, Bytes entries, size_t entrySize, size_t count, bool icons,
                     const std::function<Span(size_t i)>& imageAt) {
    // The platform chooses by the directory's description alone and takes that image whatever
    // its own header says (it is then decoded, and scaled, by its header), so only that image is
    // looked at; when it cannot be read, the icon is not there (the platform gives no icon, and
    // judging the other images instead would let a damaged directory cost a read of each).
    if (icons) {
        const int best = BestImage(
            count,
            [&](size_t i, ImageFacts* facts) {
                *facts = EntryFacts(entries.data + i * entrySize);
                return true;
            },
            ImagePolicy::PlatformIcon);
        if (best < 0) return {};
        return UsableImage(file, imageAt(static_cast<size_t>(best)));
    }

    // A cursor file describes its images otherwise (hot spots in place of planes and depth):
    // every image is judged by its header, ranked as the platform ranks them, and only the
    // one chosen is then read whole. A second look at each entry counts against the budget.
    if (!file.Visit(count)) return {};
    std::vector<Span> where;
    where.reserve(count);
    for (size_t i = 0; i < count && !file.work().exhausted; ++i) {
        const Span image = imageAt(i);
        if (image.size != 0) where.push_back(image);
    }
    const ImageList heads = Heads(file, where);
    const int chosen = BestImage(
        heads.size(), [&](size_t i, ImageFacts* facts) { return PeekImage(heads[i], facts); }, ImagePolicy::PlatformIcon);
    ImageFacts facts;
    if (chosen < 0 || !PeekImage(heads[static_cast<size_t>(chosen)], &facts)) return {};
    return ReadImage(file, where[static_cast<size_t>(chosen)], heads[static_cast<size_t>(chosen)], facts);
}

Bytes GroupImage(Source& file, Span group, const std::function<Span(uint16_t id)>& imageOf) {
    const Bytes header = file.Read(group.offset, group.size < kHeaderSize ? 0 : kHeaderSize);
    if (header.size == 0) return {};
    const uint16_t type = header.U16(2);
    if (type != 1 && type != 2) return {};
    // A program's group holds icon entries whatever its header's type says: the platform ranks
    // a group marked as of cursors by the same description.
    const size_t claimed = header.U16(4);
    const size_t fit = (group.size - kHeaderSize) / kGroupEntrySize;
    const size_t count = claimed < fit ? claimed : fit;
    if (count == 0 || !file.Visit(count)) return {};
    const Bytes entries = file.Read(group.offset + kHeaderSize, count * kGroupEntrySize);
    if (entries.size == 0) return {};
    return DirectoryImage(file, entries, kGroupEntrySize, count, true,
                          [&](size_t i) { return imageOf(entries.U16(i * kGroupEntrySize + 12)); });
}

}  // namespace win::icons
