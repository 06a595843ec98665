// Resources of 32- and 64-bit programs and DLLs (PE32 and PE32+).
//
// The resource data directory gives the RVA of a three-level tree: types, then names, then
// languages, ending in data entries that give each resource's RVA and size. RVAs become file
// offsets through the section table. The tree is walked at exactly those three levels, never
// recursively, and a directory that refers back to one above it is refused, so no loop can form.
#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/shell/icon_readers.h"

namespace win::icons {

namespace {

constexpr uint32_t kRtIcon = 3;
constexpr uint32_t kRtGroupIcon = 14;
constexpr uint32_t kHighBit = 0x80000000u;
using Directory = PeDirectory;

// Reads a program's headers into a tree: where the resource tree lies and the section table.
bool OpenHeaders(Source& file, PeTree* tree) {
    Bytes dos = file.Read(0, 0x40);
    if (dos.size == 0 || dos.U16(0) != 0x5A4D) return false;  // "MZ"
    const uint32_t pe = dos.U32(0x3C);
    Bytes header = file.Read(pe, 24);
    if (header.size == 0 || header.U32(0) != 0x00004550) return false;  // "PE\0\0"
    const size_t sectionCount = header.U16(6);
    const size_t optionalSize = header.U16(20);
    const uint64_t optionalOffset = uint64_t{pe} + 24;
    Bytes optional = file.Read(optionalOffset, optionalSize);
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
    tree->wide = magic == 0x20B;
    constexpr size_t kResourceDirectory = 2;
    if (optionalSize < directories + (kResourceDirectory + 1) * 8) return false;
    const uint32_t directoryCount = optional.U32(directories - 4);
    if (directoryCount <= kResourceDirectory) return true;  // a program without resources
    tree->resourceRva = optional.U32(directories + kResourceDirectory * 8);

    if (sectionCount > PeTree::kMaxSections) return false;
    Bytes table = file.Read(optionalOffset + optionalSize, sectionCount * 40);
    if (sectionCount != 0 && table.size == 0) return false;
    for (size_t i = 0; i < sectionCount; ++i) {
        PeSection& section = tree->sections[tree->sectionsUsed++];
        section.virtualAddress = table.U32(i * 40 + 12);
        section.rawSize = table.U32(i * 40 + 16);
        section.rawOffset = table.U32(i * 40 + 20);
    }
    return true;
}

// A program's tree as one call reads it: the tree's locations, and the call's source.
class PeImage {
public:
    PeImage(const PeTree& tree, Source& file) : tree_(tree), file_(file) {}

    // The bytes at an offset within the resource tree, when the whole range lies in one
    // section's data in the file.
    Bytes At(uint64_t resourceOffset, uint64_t length) const {
        uint64_t offset;
        return Locate(resourceOffset, length, &offset) ? file_.Read(offset, length) : Bytes{};
    }

    // Where a range of RVAs lies in the file; size 0 when it does not lie in one section's data.
    Span SpanOfRva(uint64_t rva, uint64_t length) const {
        uint64_t offset;
        return LocateRva(rva, length, &offset) ? Span{offset, length} : Span{};
    }

    // The file offset of a range of the resource tree, checked as At checks it, without reading.
    bool Locate(uint64_t resourceOffset, uint64_t length, uint64_t* offset) const {
        return tree_.resourceRva != 0 && LocateRva(uint64_t{tree_.resourceRva} + resourceOffset, length, offset);
    }

    // Bytes at a file offset that Locate has given.
    Bytes Read(uint64_t offset, uint64_t length) const { return file_.Read(offset, length); }
    Bytes ReadKept(uint64_t offset, uint64_t length, const KeptBlocks& kept) const { return file_.ReadKept(offset, length, kept); }
    void Keep(uint64_t offset, uint64_t length, KeptBlocks* kept) const { file_.Keep(offset, length, kept); }
    // Accounts for `count` entries about to be examined; false past the budget.
    bool Visit(uint64_t count) const { return file_.Visit(count); }

private:
    // The first section whose data holds the whole range decides; the range must also lie in
    // the file.
    bool LocateRva(uint64_t rva, uint64_t length, uint64_t* offset) const {
        for (size_t i = 0; i < tree_.sectionsUsed; ++i) {
            const PeSection& s = tree_.sections[i];
            if (rva < s.virtualAddress) continue;
            const uint64_t inside = rva - s.virtualAddress;
            if (inside >= s.rawSize || length > s.rawSize - inside) continue;
            *offset = uint64_t{s.rawOffset} + inside;
            return length != 0 && file_.Has(*offset, length);
        }
        return false;
    }

    const PeTree& tree_;
    Source& file_;
};

// A directory's entries are read one at a time, or all at once where a directory is looked
// through; every entry examined counts against the call's budget.
// A run of directory entries in memory.
struct Entries {
    Bytes bytes;
    uint32_t Name(size_t i) const { return bytes.U32(i * 8); }
    uint32_t Target(size_t i) const { return bytes.U32(i * 8 + 4); }
    bool HasId(size_t i, uint32_t id) const { return (Name(i) & kHighBit) == 0 && Name(i) == id; }
};

Entries AllEntries(const PeImage& pe, const Directory& dir) {
    if (dir.count == 0 || !pe.Visit(dir.count)) return {};
    return {pe.Read(dir.entries, uint64_t{dir.count} * 8)};
}

// Entry i alone; false when it cannot be read.
bool ReadEntry(const PeImage& pe, const Directory& dir, size_t i, uint32_t* name, uint32_t* target) {
    if (!pe.Visit(1)) return false;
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

// Finds entries of a directory by integer id. The integer ids of a directory are stored in
// ascending order, so a binary search finds one, reading a few entries; ids mostly follow one
// another without gaps, so the search looks first where the id stands then. A directory whose
// ids are out of order may hide an entry from the search: the first time the search finds
// nothing, the directory is read once, whole, into an index of its ids, which answers that
// look-up and every later one that the search cannot. The index is kept in `kept` (the
// container's, when there is one) for later calls, which are charged for it as its maker was.
class IdFinder {
public:
    IdFinder(const PeImage& pe, const Directory& dir, PeIdIndex* kept) : pe_(pe), dir_(dir), kept_(kept) {}

    // The first entry with integer id `id` and its target, or dir.count when there is none.
    size_t Find(uint32_t id, uint32_t* target) {
        const size_t found = Search(id, target);
        if (found != dir_.count) return found;
        if (!indexed_) Index();
        if (index_ == nullptr) return dir_.count;
        const auto it = std::lower_bound(index_->begin(), index_->end(), id,
                                         [](const PeIdIndex::Id& a, uint32_t wanted) { return a.id < wanted; });
        if (it == index_->end() || it->id != id) return dir_.count;
        *target = it->target;
        return it->position;
    }

private:
    size_t Search(uint32_t id, uint32_t* target) const {
        size_t low = dir_.namedCount, high = dir_.count;  // the first entry not below id is in [low, high]
        bool readable = true;
        size_t read = dir_.count;  // the entry that name and *target hold
        uint32_t name = 0;
        // Narrows the range by entry i, when it lies inside it.
        auto probe = [&](size_t i) {
            if (i < low || i >= high || !readable) return;
            readable = ReadEntry(pe_, dir_, i, &name, target);
            read = i;
            if (readable && name < id) {
                low = i + 1;
            } else {
                high = i;
            }
        };
        probe(low);
        if (readable && name < id) {
            const size_t guess = dir_.namedCount + (id - name);
            probe(guess - 1);
            probe(guess);
        }
        while (readable && low < high) probe(low + (high - low) / 2);
        if (!readable || low >= dir_.count) return dir_.count;
        if (read != low && !ReadEntry(pe_, dir_, low, &name, target)) return dir_.count;
        return name == id ? low : dir_.count;
    }

    // The integer ids with their targets and the position of their first entry, sorted by id:
    // the kept index, for what making it costs (all the entries examined and read), or one made
    // now, and kept.
    void Index() {
        indexed_ = true;
        const uint64_t length = uint64_t{dir_.count} * 8;
        if (kept_ != nullptr && kept_->made) {
            if (dir_.count != 0 && pe_.Visit(dir_.count) && pe_.ReadKept(dir_.entries, length, kept_->entries).size != 0) {
                index_ = &kept_->ids;
            }
            return;
        }
        const Entries all = AllEntries(pe_, dir_);
        if (all.bytes.size == 0) return;
        PeIdIndex& index = kept_ != nullptr ? *kept_ : own_;
        index.ids.reserve(dir_.count - dir_.namedCount);
        for (size_t i = dir_.namedCount; i < dir_.count; ++i) {
            if ((all.Name(i) & kHighBit) == 0) index.ids.push_back({all.Name(i), all.Target(i), i});
        }
        std::stable_sort(index.ids.begin(), index.ids.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        if (kept_ != nullptr) pe_.Keep(dir_.entries, length, &kept_->entries);
        index.made = true;
        index_ = &index.ids;
    }

    const PeImage& pe_;
    Directory dir_;
    PeIdIndex* kept_;
    PeIdIndex own_;
    bool indexed_ = false;
    const std::vector<PeIdIndex::Id>* index_ = nullptr;
};

// The language entry that a resource's language directory offers: language neutral if present,
// then US English, then the first one listed; `preferred`, when set, is tried first. Found in
// one pass over the directory.
bool ChooseLanguage(const PeImage& pe, const Directory& dir, const uint32_t* preferred, uint32_t* language,
                    uint32_t* target) {
    const Entries languages = AllEntries(pe, dir);
    if (languages.bytes.size == 0) return false;
    const uint32_t wanted[] = {preferred ? *preferred : 0u, 0u, 0x409u};
    size_t found[3] = {dir.count, dir.count, dir.count};
    for (size_t i = dir.count; i-- > 0;) {
        for (size_t w = 0; w < 3; ++w) {
            if (languages.HasId(i, wanted[w])) found[w] = i;
        }
    }
    size_t pick = 0;
    for (size_t f : found) {
        if (f != dir.count) {
            pick = f;
            break;
        }
    }
    *language = languages.Name(pick);
    *target = languages.Target(pick);
    return true;
}

// The resource that a language directory's chosen entry describes.
Span LanguageData(const PeImage& pe, uint32_t target) {
    if ((target & kHighBit) != 0) return {};
    Bytes entry = pe.At(target, 16);
    if (entry.size == 0 || entry.U32(4) > kMaxImageBytes) return {};
    return pe.SpanOfRva(entry.U32(0), entry.U32(4));
}

// The directories of icon groups and of icons, from one pass over the root.
bool TypeDirectories(const PeImage& pe, const Directory& root, Directory* groups, Directory* icons) {
    const Entries types = AllEntries(pe, root);
    if (types.bytes.size == 0) return false;
    bool haveGroups = false;
    for (size_t i = root.namedCount; i < root.count; ++i) {
        if (!haveGroups && types.HasId(i, kRtGroupIcon)) {
            if (!Descend(pe, types.Target(i), {root.offset}, groups)) return false;
            haveGroups = true;
        } else if (icons->offset == 0 && types.HasId(i, kRtIcon)) {
            if (!Descend(pe, types.Target(i), {root.offset}, icons)) icons->count = 0;
            if (icons->count == 0) icons->offset = 1;  // looked at: no usable icon directory
        }
    }
    return haveGroups;
}

}  // namespace

bool ReadPeTree(Source& file, PeTree* tree) {
    if (!OpenHeaders(file, tree)) return false;
    // The directories of icon groups and of icons, as every question of the file needs them.
    const PeImage pe(*tree, file);
    tree->hasGroups = ReadDirectory(pe, 0, &tree->root) && TypeDirectories(pe, tree->root, &tree->groups, &tree->icons);
    return true;
}

bool PeFindGroup(const PeTree& tree, Source& file, GroupRef ref, const GroupUse& use) {
    if (!tree.hasGroups) return false;
    const PeImage pe(tree, file);
    const Directory &root = tree.root, &groups = tree.groups, &icons = tree.icons;

    uint32_t name, target;
    const size_t index = ref.byId ? IdFinder(pe, groups, &tree.groupIds).Find(ref.value, &target) : ref.value;
    Directory groupLanguages;
    if (index >= groups.count || (!ref.byId && !ReadEntry(pe, groups, index, &name, &target)) ||
        !Descend(pe, target, {root.offset, groups.offset}, &groupLanguages)) {
        return false;
    }
    uint32_t language = 0, chosen = 0;
    if (!ChooseLanguage(pe, groupLanguages, nullptr, &language, &chosen)) return false;
    const Span group = LanguageData(pe, chosen);
    if (group.size == 0 || icons.count == 0) return false;

    // Each icon's language is chosen once per language directory: the icons of a group may
    // share one.
    IdFinder iconIds(pe, icons, &tree.iconIds);
    std::unordered_map<uint32_t, uint32_t> chosenIn;  // language directory offset -> its entry's target
    use(group, [&](uint16_t id) -> Span {
        Directory iconLanguages;
        if (iconIds.Find(id, &target) == icons.count ||
            !Descend(pe, target, {root.offset, icons.offset}, &iconLanguages)) {
            return {};
        }
        auto known = chosenIn.find(iconLanguages.offset);
        if (known == chosenIn.end()) {
            uint32_t unused, entry;
            if (!ChooseLanguage(pe, iconLanguages, &language, &unused, &entry)) return {};
            known = chosenIn.emplace(iconLanguages.offset, entry).first;
        }
        return LanguageData(pe, known->second);
    });
    return true;
}

ResourceName PeGroupName(const PeTree& tree, Source& file, uint32_t index) {
    ResourceName result;
    const PeImage pe(tree, file);
    uint32_t name = 0, target = 0;
    if (!tree.hasGroups || index >= tree.groups.count || !ReadEntry(pe, tree.groups, index, &name, &target)) {
        return result;
    }
    result.found = true;
    if ((name & kHighBit) == 0) {
        result.id = name & 0xFFFF;
        return result;
    }
    // A counted string of UTF-16 units, written out as UTF-8.
    const Bytes length = pe.At(name & ~kHighBit, 2);
    if (length.size == 0) return result;
    const size_t units = length.U16(0);
    const Bytes text = pe.At((name & ~kHighBit) + 2u, units * 2);
    if (text.size == 0) return result;
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = text.U16(i * 2);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && text.U16(i * 2 + 2) >= 0xDC00 && text.U16(i * 2 + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text.U16(i * 2 + 2) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        std::string& out = result.text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

}  // namespace win::icons
