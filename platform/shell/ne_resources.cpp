// Resources of 16-bit programs and DLLs (NE), icon libraries included.
//
// The NE header points to a resource table: an alignment shift count, then blocks of one type
// each (type id, resource count, 4 reserved bytes, and 12 bytes per resource: offset and length
// in units of 1 << shift, flags, id), ended by a type id of 0. An id with the top bit set is a
// number; without it, it is the offset of a name within the table. Icon groups are type 0x800E,
// icon images type 0x8003. Resources keep the order in which the table stores them.
#include <algorithm>
#include <utility>
#include <string>
#include <vector>

#include "platform/shell/icon_readers.h"

namespace win::icons {

namespace {

constexpr uint16_t kRtIcon = 0x8003;
constexpr uint16_t kRtGroupIcon = 0x800E;
constexpr uint16_t kIntegerId = 0x8000;
constexpr size_t kTypeHeader = 8;
constexpr size_t kResourceEntry = 12;
constexpr unsigned kMaxShift = 24;
constexpr uint64_t kMaxTableBytes = 0x10000;

// A program's resource table as one call reads it: the table, and the call's source.
class NeResources {
public:
    NeResources(const NeTable& table, Source& file) : table_(table.table), shift_(table.shift), file_(file) {}

    // Calls visit(entry) with the 12 bytes of each resource of `type`, in table order, until it
    // returns false. Every block advances through the table, so the walk ends within it; each
    // block and each resource of `type` counts against the call's budget.
    template <typename Visit>
    void ForEach(uint16_t type, Visit visit) const {
        uint64_t block = 2;
        while (table_.Has(block, 2) && table_.U16(block) != 0) {
            if (!table_.Has(block, kTypeHeader) || !file_.Visit(1)) return;
            const size_t count = table_.U16(block + 2);
            const uint64_t entries = block + kTypeHeader;
            if (!table_.Has(entries, count * kResourceEntry)) return;
            if (table_.U16(block) == type) {
                if (!file_.Visit(count)) return;
                for (size_t i = 0; i < count; ++i) {
                    if (!visit(table_.Sub(entries + i * kResourceEntry, kResourceEntry))) return;
                }
            }
            block = entries + count * kResourceEntry;
        }
    }

    static uint16_t Id(Bytes entry) { return entry.U16(6); }
    // A name in the table: a length byte, then that many bytes; empty when it is not there.
    std::string NameAt(uint16_t offset) const {
        if (!table_.Has(offset, 1) || !table_.Has(offset + 1u, table_.U8(offset))) return {};
        return std::string(reinterpret_cast<const char*>(table_.data) + offset + 1, table_.U8(offset));
    }

    // Where a resource lies. Lengths are rounded up to the alignment, so the last resource may
    // reach past the end of the file: it is cut at the end.
    Span Data(Bytes entry) const {
        const uint64_t offset = uint64_t{entry.U16(0)} << shift_;
        uint64_t length = uint64_t{entry.U16(2)} << shift_;
        if (offset >= file_.Size()) return {};
        if (length > file_.Size() - offset) length = file_.Size() - offset;
        if (length > kMaxImageBytes) return {};
        return {offset, length};
    }

private:
    Bytes table_;  // empty when the program has no resources
    unsigned shift_ = 0;
    Source& file_;
};

}  // namespace

bool ReadNeTable(Source& file, NeTable* out) {
    Bytes dos = file.Read(0, 0x40);
    if (dos.size == 0 || dos.U16(0) != 0x5A4D) return false;  // "MZ"
    const uint32_t ne = dos.U32(0x3C);
    Bytes header = file.Read(ne, 0x40);
    if (header.size == 0 || header.U16(0) != 0x454E) return false;  // "NE"
    const uint16_t tableOffset = header.U16(0x24);
    const uint16_t residentNames = header.U16(0x26);
    if (tableOffset == residentNames) return true;  // no resource table
    // Every table of the header lies within 64 KiB of it (its offsets are 16-bit), so the
    // resource table is read whole, once, from at most that window.
    const uint64_t table = uint64_t{ne} + tableOffset;
    if (table >= file.Size()) return false;
    const uint64_t available = file.Size() - table;
    const Bytes read = file.Read(table, available < kMaxTableBytes ? available : kMaxTableBytes);
    if (read.size < 2 || read.U16(0) > kMaxShift) return false;
    out->table = read;
    out->shift = read.U16(0);
    return true;
}

uint32_t NeGroupCount(const NeTable& table, Source& file) {
    const NeResources ne(table, file);
    uint32_t count = 0;
    ne.ForEach(kRtGroupIcon, [&](Bytes) {
        ++count;
        return true;
    });
    return count;
}

bool NeFindGroup(const NeTable& table, Source& file, GroupRef ref, const GroupUse& use) {
    const NeResources ne(table, file);
    if (ref.byId && ref.value >= kIntegerId) return false;
    Span group;
    uint32_t position = 0;
    ne.ForEach(kRtGroupIcon, [&](Bytes entry) {
        const bool match = ref.byId ? ne.Id(entry) == (kIntegerId | ref.value) : position == ref.value;
        ++position;
        if (!match) return true;
        group = ne.Data(entry);
        return false;
    });
    if (group.size == 0) return false;

    // The icons by id, from one walk of the table the first time an image is looked for; the
    // first resource of an id is the one taken, as a walk in table order finds it.
    std::vector<std::pair<uint16_t, Bytes>> icons;
    bool indexed = false;
    use(group, [&](uint16_t id) -> Span {
        if (id >= kIntegerId) return {};  // cannot be written as an integer id
        if (!indexed) {
            indexed = true;
            ne.ForEach(kRtIcon, [&](Bytes entry) {
                icons.emplace_back(ne.Id(entry), entry);
                return true;
            });
            std::stable_sort(icons.begin(), icons.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        const uint16_t wanted = kIntegerId | id;
        const auto it = std::lower_bound(icons.begin(), icons.end(), wanted,
                                         [](const auto& a, uint16_t v) { return a.first < v; });
        return it != icons.end() && it->first == wanted ? ne.Data(it->second) : Span{};
    });
    return true;
}

ResourceName NeGroupName(const NeTable& table, Source& file, uint32_t index) {
    const NeResources ne(table, file);
    ResourceName name;
    uint32_t position = 0;
    ne.ForEach(kRtGroupIcon, [&](Bytes entry) {
        if (position++ != index) return true;
        const uint16_t id = ne.Id(entry);
        if (id & kIntegerId) {
            name.id = id & ~kIntegerId;
        } else {
            name.text = ne.NameAt(id);
        }
        name.found = true;
        return false;
    });
    return name;
}

}  // namespace win::icons
