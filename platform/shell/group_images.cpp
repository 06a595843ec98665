// An icon's images as its file stores them: every entry of a program's icon group, or of an icon
// or cursor file's directory, in directory order, with what the directory says of each image
// and the bytes of the image. The thumbnailer takes the image that suits its size from them;
// saving a whole icon writes them out again.
//
// The group is found as ExtractIconA finds it (through the container) and every entry and
// image is read through the same source, so the call's budgets bound this work too: a
// directory of more entries than the entry budget allows, or images that together pass the
// read budget, give no icon rather than part of one.
#include "platform/shell/icon_readers.h"

namespace win::icons {

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kGroupEntrySize = 14;
constexpr size_t kFileEntrySize = 16;

// The first eight bytes of an entry, which icon files and icon groups share.
StoredImage Described(Bytes entry) {
    StoredImage image;
    image.width = entry.U8(0) == 0 ? 256 : entry.U8(0);
    image.height = entry.U8(1) == 0 ? 256 : entry.U8(1);
    image.colourCount = entry.U8(2);
    image.planes = entry.U16(4);
    image.bitCount = entry.U16(6);
    return image;
}

}  // namespace

StoredIcon ProgramGroupImages(Source& file, Span group, const ImageLocator& imageOf, bool asStored) {
    StoredIcon icon;
    if (group.size < kHeaderSize) return icon;
    // A program's group holds icon entries whatever its header's type says, and its reserved
    // word is not looked at, as GroupImage reads it.
    const Bytes header = file.Read(group.offset, kHeaderSize);
    if (header.size == 0) return icon;
    const uint16_t type = header.U16(2);
    if (type != 1 && type != 2) return icon;
    const uint64_t claimed = header.U16(4);
    const uint64_t fit = (group.size - kHeaderSize) / kGroupEntrySize;
    const size_t count = static_cast<size_t>(claimed < fit ? claimed : fit);
    if (count == 0 || !file.Visit(count)) return icon;
    const Bytes entries = file.Read(group.offset + kHeaderSize, count * kGroupEntrySize);
    if (entries.size == 0) return icon;
    icon.images.reserve(count);
    for (size_t i = 0; i < count && !file.spent(); ++i) {
        const Bytes entry = entries.Sub(i * kGroupEntrySize, kGroupEntrySize);
        StoredImage image = Described(entry);
        image.id = entry.U16(12);
        const Span where = imageOf(image.id);
        image.image = UsableImage(file, where);
        // The group's entry gives the image's own size; a 16-bit program's resource may be longer,
        // rounded up to its alignment.
        const uint32_t declared = entry.U32(8);
        const uint64_t size = declared != 0 && declared < where.size ? declared : where.size;
        if (asStored && size != 0 && size <= kMaxImageBytes) image.stored = file.Read(where.offset, size);
        icon.images.push_back(image);
    }
    return icon;
}

StoredIcon IconFileImages(Source& file, bool asStored) {
    StoredIcon icon;
    // The container has checked the header; a directory that claims more entries than the file
    // holds is read as far as it fits.
    const Bytes header = file.Read(0, kHeaderSize);
    if (header.size == 0) return icon;
    const uint64_t claimed = header.U16(4);
    const uint64_t fit = (file.Size() - kHeaderSize) / kFileEntrySize;
    const size_t count = static_cast<size_t>(claimed < fit ? claimed : fit);
    if (count == 0 || !file.Visit(count)) return icon;
    const Bytes entries = file.Read(kHeaderSize, count * kFileEntrySize);
    if (entries.size == 0) return icon;
    icon.cursor = header.U16(2) == 2;
    icon.images.reserve(count);
    bool inside = false;
    for (size_t i = 0; i < count && !file.spent(); ++i) {
        const Bytes entry = entries.Sub(i * kFileEntrySize, kFileEntrySize);
        StoredImage image = Described(entry);
        const uint32_t length = entry.U32(8), offset = entry.U32(12);
        if (length != 0 && length <= kMaxImageBytes && file.Has(offset, length)) {
            image.image = UsableImage(file, {offset, length});
            if (asStored) image.stored = file.Read(offset, length);
            inside = true;
        }
        icon.images.push_back(image);
    }
    // A cursor file counts an icon only when an entry names an image inside it (IconFileCount).
    if (icon.cursor && !inside) return {};
    return icon;
}

}  // namespace win::icons
