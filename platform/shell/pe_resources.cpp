// Resources of 32- and 64-bit programs and DLLs (PE32 and PE32+).
//
// The resource data directory gives the RVA of a three-level tree: types, then names, then
// languages, ending in data entries that give each resource's RVA and size. RVAs become file
// offsets through the section table. The tree is walked at exactly those three levels, never
// recursively, and a directory that refers back to one above it is refused, so no loop can form.
#include <array>

#include "platform/shell/icon_reader.h"

namespace win::icons {

namespace {

constexpr uint32_t kRtIcon = 3;
constexpr uint32_t kRtGroupIcon = 14;
constexpr size_t kMaxSections = 96;  // the most a program may have
constexpr uint32_t kHighBit = 0x80000000u;

struct Section {
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
};

class PeImage {
public:
    explicit PeImage(Source& file) : file_(file) {}

    bool Open() {
        Bytes dos = file_.Read(0, 0x40);
        if (dos.size == 0 || dos.U16(0) != 0x5A4D) return false;  // "MZ"
        const uint32_t pe = dos.U32(0x3C);
        Bytes header = file_.Read(pe, 24);
        if (header.size == 0 || header.U32(0) != 0x00004550) return false;  // "PE\0\0"
        const size_t sectionCount = header.U16(6);
        const size_t optionalSize = header.U16(20);
        const uint64_t optionalOffset = uint64_t{pe} + 24;
        Bytes optional = file_.Read(optionalOffset, optionalSize);
        if (optionalSize < 2 || optional.size == 0) return false;
        const uint16_t magic = optional.U16(0);
        size_t directories;  // offset of the data directories in the optional header
        if (magic == 0x10B) {
            directories = 96;
        } else if (magic == 0x20B) {
            directories = 112;
        } else {
            return false;
        }
        constexpr size_t kResourceDirectory = 2;
        if (optionalSize < directories + (kResourceDirectory + 1) * 8) return false;
        const uint32_t directoryCount = optional.U32(directories - 4);
        if (directoryCount <= kResourceDirectory) return true;  // a program without resources
        resourceRva_ = optional.U32(directories + kResourceDirectory * 8);

        if (sectionCount > kMaxSections) return false;
        Bytes table = file_.Read(optionalOffset + optionalSize, sectionCount * 40);
        if (sectionCount != 0 && table.size == 0) return false;
        for (size_t i = 0; i < sectionCount; ++i) {
            Section section;
            section.virtualAddress = table.U32(i * 40 + 12);
            section.rawSize = table.U32(i * 40 + 16);
            section.rawOffset = table.U32(i * 40 + 20);
            sections_[sectionsUsed_++] = section;
        }
        return true;
    }

    // The bytes at an offset within the resource tree, when the whole range lies in one
    // section's data in the file.
    Bytes At(uint64_t resourceOffset, uint64_t length) const {
        uint64_t offset;
        return Locate(resourceOffset, length, &offset) ? file_.Read(offset, length) : Bytes{};
    }

    Bytes AtRva(uint64_t rva, uint64_t length) const {
        uint64_t offset;
        return LocateRva(rva, length, &offset) ? file_.Read(offset, length) : Bytes{};
    }

    // The file offset of a range of the resource tree, checked as At checks it, without reading.
    bool Locate(uint64_t resourceOffset, uint64_t length, uint64_t* offset) const {
        return resourceRva_ != 0 && LocateRva(uint64_t{resourceRva_} + resourceOffset, length, offset);
    }

    // Bytes at a file offset that Locate has given.
    Bytes Read(uint64_t offset, uint64_t length) const { return file_.Read(offset, length); }

private:
    // The first section whose data holds the whole range decides; the range must also lie in
    // the file.
    bool LocateRva(uint64_t rva, uint64_t length, uint64_t* offset) const {
        for (size_t i = 0; i < sectionsUsed_; ++i) {
            const Section& s = sections_[i];
            if (rva < s.virtualAddress) continue;
            const uint64_t inside = rva - s.virtualAddress;
            if (inside >= s.rawSize || length > s.rawSize - inside) continue;
            *offset = uint64_t{s.rawOffset} + inside;
            return length != 0 && file_.Has(*offset, length);
        }
        return false;
    }

    Source& file_;
    uint32_t resourceRva_ = 0;
    std::array<Section, kMaxSections> sections_{};
    size_t sectionsUsed_ = 0;
};

// One directory of the tree. Its entries (named ones first, then integer ids) are checked to
// lie in the file when the directory is opened, and then read one at a time, or all at once
// where a directory is searched entry by entry.
struct Directory {
    uint32_t offset = 0;   // within the resource tree
    uint64_t entries = 0;  // file offset of the entries
    size_t namedCount = 0;
    size_t count = 0;
};

// A run of directory entries in memory.
struct Entries {
    Bytes bytes;
    uint32_t Name(size_t i) const { return bytes.U32(i * 8); }
    uint32_t Target(size_t i) const { return bytes.U32(i * 8 + 4); }
    bool HasId(size_t i, uint32_t id) const { return (Name(i) & kHighBit) == 0 && Name(i) == id; }
};

Entries AllEntries(const PeImage& pe, const Directory& dir) {
    return {dir.count == 0 ? Bytes{} : pe.Read(dir.entries, uint64_t{dir.count} * 8)};
}

// Entry i alone; false when it cannot be read.
bool ReadEntry(const PeImage& pe, const Directory& dir, size_t i, uint32_t* name, uint32_t* target) {
    const Bytes entry = pe.Read(dir.entries + uint64_t{i} * 8, 8);
    if (entry.size == 0) return false;
    *name = entry.U32(0);
    *target = entry.U32(4);
    return true;
}

bool ReadDirectory(const PeImage& pe, uint32_t offset, Directory* dir) {
    Bytes header = pe.At(offset, 16);
    if (header.size == 0) return false;
    dir->offset = offset;
    dir->namedCount = header.U16(12);
    dir->count = dir->namedCount + header.U16(14);
    return dir->count == 0 || pe.Locate(uint64_t{offset} + 16, uint64_t{dir->count} * 8, &dir->entries);
}

// The subdirectory that an entry's target leads to; refuses one already on the path.
bool Descend(const PeImage& pe, uint32_t target, std::initializer_list<uint32_t> path, Directory* child) {
    if ((target & kHighBit) == 0) return false;
    const uint32_t offset = target & ~kHighBit;
    for (uint32_t above : path) {
        if (offset == above) return false;
    }
    return ReadDirectory(pe, offset, child);
}

// The first entry with integer id `id`, or dir.count when there is none. The integer ids of a
// directory are stored in ascending order, so a binary search finds it, reading a few entries.
// Ids mostly follow one another without gaps, so the search looks first where `id` stands then.
// A directory whose ids are out of order may hide an entry from the search: when the search
// finds nothing, the entries are looked through one by one.
size_t FindId(const PeImage& pe, const Directory& dir, uint32_t id) {
    size_t low = dir.namedCount, high = dir.count;  // the first entry not below id is in [low, high]
    bool readable = true;
    uint32_t name = 0, target;
    // Narrows the range by entry i, when it lies inside it.
    auto probe = [&](size_t i) {
        if (i < low || i >= high || !readable) return;
        readable = ReadEntry(pe, dir, i, &name, &target);
        if (readable && name < id) {
            low = i + 1;
        } else {
            high = i;
        }
    };
    probe(low);
    if (readable && name < id) {
        const size_t guess = dir.namedCount + (id - name);
        probe(guess - 1);
        probe(guess);
    }
    while (readable && low < high) probe(low + (high - low) / 2);
    if (readable && low < dir.count && ReadEntry(pe, dir, low, &name, &target) && name == id) return low;

    const Entries all = AllEntries(pe, dir);
    if (all.bytes.size == 0) return dir.count;
    for (size_t i = dir.namedCount; i < dir.count; ++i) {
        if (all.HasId(i, id)) return i;
    }
    return dir.count;
}

// The data of a resource from its language directory: language neutral if present, then
// US English, then the first one listed. `preferred`, when set, is tried first.
Bytes LanguageData(const PeImage& pe, const Directory& dir, const uint32_t* preferred, uint32_t* chosenLanguage) {
    const Entries languages = AllEntries(pe, dir);
    if (languages.bytes.size == 0) return {};
    size_t pick = dir.count;
    const uint32_t wanted[] = {preferred ? *preferred : 0u, 0u, 0x409u};
    for (uint32_t language : wanted) {
        for (size_t i = 0; i < dir.count && pick == dir.count; ++i) {
            if (languages.HasId(i, language)) pick = i;
        }
        if (pick != dir.count) break;
    }
    if (pick == dir.count) pick = 0;
    if ((languages.Target(pick) & kHighBit) != 0) return {};
    if (chosenLanguage) *chosenLanguage = languages.Name(pick);
    Bytes entry = pe.At(languages.Target(pick), 16);
    if (entry.size == 0 || entry.U32(4) > kMaxImageBytes) return {};
    return pe.AtRva(entry.U32(0), entry.U32(4));
}

bool TypeDirectory(const PeImage& pe, const Directory& root, uint32_t type, Directory* dir) {
    const Entries types = AllEntries(pe, root);
    if (types.bytes.size == 0) return false;
    for (size_t i = root.namedCount; i < root.count; ++i) {
        if (types.HasId(i, type)) return Descend(pe, types.Target(i), {root.offset}, dir);
    }
    return false;
}

bool OpenTree(PeImage* pe, Directory* root) { return pe->Open() && ReadDirectory(*pe, 0, root); }

}  // namespace

bool IsPeFile(Source& file) {
    PeImage pe(file);
    return pe.Open();
}

uint32_t PeGroupCount(Source& file) {
    PeImage pe(file);
    Directory root, groups;
    if (!OpenTree(&pe, &root) || !TypeDirectory(pe, root, kRtGroupIcon, &groups)) return 0;
    return static_cast<uint32_t>(groups.count);
}

Bytes PeGroupImage(Source& file, GroupRef ref) {
    PeImage pe(file);
    Directory root, groups;
    if (!OpenTree(&pe, &root) || !TypeDirectory(pe, root, kRtGroupIcon, &groups)) return {};

    const size_t index = ref.byId ? FindId(pe, groups, ref.value) : ref.value;
    uint32_t name, target;
    Directory groupLanguages;
    if (index >= groups.count || !ReadEntry(pe, groups, index, &name, &target) ||
        !Descend(pe, target, {root.offset, groups.offset}, &groupLanguages)) {
        return {};
    }
    uint32_t language = 0;
    const Bytes group = LanguageData(pe, groupLanguages, nullptr, &language);
    if (group.size == 0) return {};

    Directory icons;
    if (!TypeDirectory(pe, root, kRtIcon, &icons)) return {};
    return GroupImage(group, [&](uint16_t id) -> Bytes {
        const size_t i = FindId(pe, icons, id);
        Directory iconLanguages;
        if (i == icons.count || !ReadEntry(pe, icons, i, &name, &target) ||
            !Descend(pe, target, {root.offset, icons.offset}, &iconLanguages)) {
            return {};
        }
        return LanguageData(pe, iconLanguages, &language, nullptr);
    });
}

}  // namespace win::icons
