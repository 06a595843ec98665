// Icon (.ico) and cursor (.cur) files: a 6-byte header and a directory of 16-byte entries,
// each naming the size and offset of one image.
#include "platform/shell/icon_reader.h"

namespace win::icons {

namespace {
constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 16;
}  // namespace

bool IsIconFile(Source& file) {
    Bytes head = file.Read(0, kHeaderSize + kEntrySize);
    if (head.size == 0) return false;
    const uint16_t type = head.U16(2);
    return head.U16(0) == 0 && (type == 1 || type == 2) && head.U16(4) >= 1;
}

Bytes IconFileImage(Source& file) {
    if (!IsIconFile(file)) return {};
    const Bytes head = file.Read(0, kHeaderSize);
    // A directory may claim more entries than the file holds: only those inside are read.
    const uint64_t claimed = head.U16(4);
    const uint64_t fit = (file.Size() - kHeaderSize) / kEntrySize;
    const uint64_t count = claimed < fit ? claimed : fit;
    if (!file.Visit(count)) return {};
    const Bytes directory = file.Read(kHeaderSize, count * kEntrySize);
    if (directory.size == 0) return {};
    return DirectoryImage(file, directory, kEntrySize, count, head.U16(2) == 1, [&](size_t i) -> Span {
        const uint32_t length = directory.U32(i * kEntrySize + 8);
        const uint32_t offset = directory.U32(i * kEntrySize + 12);
        if (length == 0 || length > kMaxImageBytes || !file.Has(offset, length)) return {};
        return {offset, length};
    });
}

}  // namespace win::icons
