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
        if (resourceRva_ == 0) return {};
        return AtRva(uint64_t{resourceRva_} + resourceOffset, length);
    }

    Bytes AtRva(uint64_t rva, uint64_t length) const {
        for (size_t i = 0; i < sectionsUsed_; ++i) {
            const Section& s = sections_[i];
            if (rva < s.virtualAddress) continue;
            const uint64_t inside = rva - s.virtualAddress;
            if (inside >= s.rawSize || length > s.rawSize - inside) continue;
            return file_.Read(uint64_t{s.rawOffset} + inside, length);
        }
        return {};
    }

private:
    Source& file_;
    uint32_t resourceRva_ = 0;
    std::array<Section, kMaxSections> sections_{};
    size_t sectionsUsed_ = 0;
};

// One directory of the tree: its entries, named ones first, as stored.
struct Directory {
    uint32_t offset = 0;
    Bytes entries;
    size_t namedCount = 0;
    size_t count = 0;

    uint32_t Name(size_t i) const { return entries.U32(i * 8); }
    uint32_t Target(size_t i) const { return entries.U32(i * 8 + 4); }
    bool IsSubdirectory(size_t i) const { return (Target(i) & kHighBit) != 0; }
    bool HasId(size_t i, uint32_t id) const { return (Name(i) & kHighBit) == 0 && Name(i) == id; }
};

bool ReadDirectory(const PeImage& pe, uint32_t offset, Directory* dir) {
    Bytes header = pe.At(offset, 16);
    if (header.size == 0) return false;
    dir->offset = offset;
    dir->namedCount = header.U16(12);
    dir->count = dir->namedCount + header.U16(14);
    dir->entries = pe.At(uint64_t{offset} + 16, uint64_t{dir->count} * 8);
    return dir->count == 0 || dir->entries.size != 0;
}

// The subdirectory that entry i of `parent` leads to; refuses one already on the path.
bool Descend(const PeImage& pe, const Directory& parent, size_t i,
             std::initializer_list<uint32_t> path, Directory* child) {
    if (!parent.IsSubdirectory(i)) return false;
    const uint32_t offset = parent.Target(i) & ~kHighBit;
    for (uint32_t above : path) {
        if (offset == above) return false;
    }
    return ReadDirectory(pe, offset, child);
}

// The data of a resource from its language directory: language neutral if present, then
// US English, then the first one listed. `preferred`, when set, is tried first.
Bytes LanguageData(const PeImage& pe, const Directory& languages, const uint32_t* preferred,
                   uint32_t* chosenLanguage) {
    if (languages.count == 0) return {};
    size_t pick = languages.count;
    const uint32_t wanted[] = {preferred ? *preferred : 0u, 0u, 0x409u};
    for (uint32_t language : wanted) {
        for (size_t i = 0; i < languages.count && pick == languages.count; ++i) {
            if (languages.HasId(i, language)) pick = i;
        }
        if (pick != languages.count) break;
    }
    if (pick == languages.count) pick = 0;
    if (languages.IsSubdirectory(pick)) return {};
    if (chosenLanguage) *chosenLanguage = languages.Name(pick);
    Bytes entry = pe.At(languages.Target(pick), 16);
    if (entry.size == 0 || entry.U32(4) > kMaxImageBytes) return {};
    return pe.AtRva(entry.U32(0), entry.U32(4));
}

bool TypeDirectory(const PeImage& pe, const Directory& root, uint32_t type, Directory* dir) {
    for (size_t i = root.namedCount; i < root.count; ++i) {
        if (root.HasId(i, type)) return Descend(pe, root, i, {root.offset}, dir);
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

bool PeGroupImages(Source& file, GroupRef ref, ImageList* images) {
    images->clear();
    PeImage pe(file);
    Directory root, groups;
    if (!OpenTree(&pe, &root) || !TypeDirectory(pe, root, kRtGroupIcon, &groups)) return false;

    size_t index = groups.count;
    if (ref.byId) {
        for (size_t i = groups.namedCount; i < groups.count && index == groups.count; ++i) {
            if (groups.HasId(i, ref.value)) index = i;
        }
    } else if (ref.value < groups.count) {
        index = ref.value;
    }
    if (index == groups.count) return false;

    Directory groupLanguages;
    if (!Descend(pe, groups, index, {root.offset, groups.offset}, &groupLanguages)) return false;
    uint32_t language = 0;
    Bytes group = LanguageData(pe, groupLanguages, nullptr, &language);
    std::vector<uint16_t> ids;
    if (!GroupIconIds(group, &ids)) return false;

    Directory icons;
    if (!TypeDirectory(pe, root, kRtIcon, &icons)) return false;
    for (uint16_t id : ids) {
        for (size_t i = icons.namedCount; i < icons.count; ++i) {
            if (!icons.HasId(i, id)) continue;
            Directory iconLanguages;
            if (Descend(pe, icons, i, {root.offset, icons.offset}, &iconLanguages)) {
                Bytes image = LanguageData(pe, iconLanguages, &language, nullptr);
                if (image.size != 0) images->push_back(image);
            }
            break;
        }
    }
    return !images->empty();
}

}  // namespace win::icons
