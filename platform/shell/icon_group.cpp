// Icon group directories (RT_GROUP_ICON): a 6-byte header and 14-byte entries, each ending in
// the resource id of one RT_ICON image. The same layout serves 32-, 64- and 16-bit programs.
#include "platform/shell/icon_reader.h"

namespace win::icons {

bool GroupIconIds(Bytes group, std::vector<uint16_t>* ids) {
    constexpr size_t kHeaderSize = 6;
    constexpr size_t kEntrySize = 14;
    ids->clear();
    if (!group.Has(0, kHeaderSize)) return false;
    const uint16_t type = group.U16(2);
    if (type != 1 && type != 2) return false;
    const size_t claimed = group.U16(4);
    const size_t fit = (group.size - kHeaderSize) / kEntrySize;
    const size_t count = claimed < fit ? claimed : fit;
    ids->reserve(count);
    for (size_t i = 0; i < count; ++i) ids->push_back(group.U16(kHeaderSize + i * kEntrySize + 12));
    return !ids->empty();
}

}  // namespace win::icons
