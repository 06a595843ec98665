// Icon (.ico) and cursor (.cur) files: a 6-byte header and a directory of 16-byte entries,
// each naming the size and offset of one image.
#include "platform/shell/icon_readers.h"

namespace win::icons {

namespace {
constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 16;

// The header as the platform reads it: from the start of the file, with the bytes that a file
// shorter than the header lacks read as 0. So a header cut after the low byte of its count still
// promises that many images, and one cut before it promises none.
IconFileHeader ReadHeader(Source& file) {
    uint8_t bytes[kHeaderSize] = {};
    const uint64_t present = file.Size() < kHeaderSize ? file.Size() : kHeaderSize;
    const Bytes head = file.Read(0, present);
    for (size_t i = 0; i < head.size; ++i) bytes[i] = head.U8(i);
    const Bytes whole{bytes, kHeaderSize};
    return {whole.U16(0), whole.U16(2), whole.U16(4)};
}
}  // namespace

// The platform takes a file for an icon file on its header alone: reserved 0, type 1 and at least
// one image promised. It then counts one icon, whether or not the directory that the header
// promises is there; an icon file whose directory is cut or damaged has that one icon counted,
// and extracting it gives none. Cursor files (type 2) are read the same way, our own addition
// (the platform counts none), but one is counted only when its directory names an image that
// lies inside the file, so that a cut cursor file is not listed for an icon it cannot have.
bool ReadIconFileHeader(Source& file, IconFileHeader* header) {
    *header = ReadHeader(file);
    return header->reserved == 0 && (header->type == 1 || header->type == 2) && header->count >= 1;
}

uint32_t IconFileCount(Source& file, const IconFileHeader& header) {
    if (header.type == 1) return 1;
    // A cursor file: whether an entry inside the file names an image inside it, looked at entry
    // by entry up to the first that does (the first, in a sound file); no image is read.
    const uint64_t fit = file.Size() < kHeaderSize ? 0 : (file.Size() - kHeaderSize) / kEntrySize;
    for (uint64_t i = 0; i < header.count && i < fit; ++i) {
        if (!file.Visit(1)) return 0;
        const Bytes entry = file.Read(kHeaderSize + i * kEntrySize, kEntrySize);
        if (entry.size == 0) return 0;
        const uint32_t length = entry.U32(8), offset = entry.U32(12);
        if (length != 0 && length <= kMaxImageBytes && file.Has(offset, length)) return 1;
    }
    return 0;
}

Bytes IconFileImage(Source& file, const IconFileHeader& header) {
    // A directory may claim more entries than the file holds: only those inside are read.
    const uint64_t claimed = header.count;
    const uint64_t fit = file.Size() < kHeaderSize ? 0 : (file.Size() - kHeaderSize) / kEntrySize;
    const uint64_t count = claimed < fit ? claimed : fit;
    if (count == 0 || !file.Visit(count)) return {};
    const Bytes directory = file.Read(kHeaderSize, count * kEntrySize);
    if (directory.size == 0) return {};
    return DirectoryImage(file, directory, kEntrySize, count, header.type == 1, [&](size_t i) -> Span {
        const uint32_t length = directory.U32(i * kEntrySize + 8);
        const uint32_t offset = directory.U32(i * kEntrySize + 12);
        if (length == 0 || length > kMaxImageBytes || !file.Has(offset, length)) return {};
        return {offset, length};
    });
}

}  // namespace win::icons
