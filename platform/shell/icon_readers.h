// The icon readers behind ExtractIconA. They read a file piece by piece, only the structures that
// lead to the icon asked for, and trust none of them: each offset, size and count is checked
// against the real length before it is used or read. The images they find are decoded by
// platform/imaging.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/imaging/image.h"
#include "platform/shell/byte_source.h"
#include "platform/shell/icon_container.h"

namespace win::icons {

using imaging::DecodedImage;
using imaging::DecodeImage;
using imaging::DecodeTo;
using imaging::ImageFacts;
using imaging::PeekImage;
using imaging::ValidDepth;

// The images that one icon (an icon file, or an icon group of a program) offers, as the
// bytes of each image: a bitmap with its AND mask, or a PNG stream.
using ImageList = std::vector<Bytes>;

// --- Icon and cursor files (ico_file.cpp) ---
// An icon or cursor file's header: reserved, type (1 icons, 2 cursors) and image count.
struct IconFileHeader {
    uint16_t reserved = 0;
    uint16_t type = 0;
    uint16_t count = 0;
};
// Whether `file` is an icon or cursor file, by its header (read into *header).
bool ReadIconFileHeader(Source& file, IconFileHeader* header);
// The icons of an icon or cursor file: 1 for an icon file; for a cursor file 1 when an entry of
// its directory names an image inside the file, else 0.
uint32_t IconFileCount(Source& file, const IconFileHeader& header);
// The image of an icon or cursor file to make the icon from, chosen as DirectoryImage does
// among the entries that lie inside the file; an empty view when there is none.
Bytes IconFileImage(Source& file, const IconFileHeader& header);

// --- Icon directories: icon files, and icon groups shared by PE and NE resources (icon_group.cpp) ---
// The image to make the icon from among the `count` entries of `entrySize` bytes in `entries`
// (which the caller has already counted with file.Visit), where `imageAt(i)` locates the image
// of entry i (size 0 when there is none). An icon directory (`icons`) describes each image; the
// platform ranks them by that description alone (ImagePolicy::PlatformIcon), and only the image that it
// names as the best is read, as far as its header says it reaches; when it cannot be read there
// is no image. For cursors every image's header is read and judged by the same policy, and only the
// one chosen is read whole.
Bytes DirectoryImage(Source& file, Bytes entries, size_t entrySize, size_t count, bool icons,
                     const std::function<Span(size_t i)>& imageAt);
// The image of the icon group at `group` to make the icon from, chosen by DirectoryImage;
// `imageOf(id)` locates the RT_ICON image with that id (size 0 when there is none).
Bytes GroupImage(Source& file, Span group, const std::function<Span(uint16_t id)>& imageOf);
// The bytes of the image at `where` that its decoding can use, judged by its header (a PNG
// stream to the end of the span, a bitmap as far as its header says it reaches); an empty view
// when it is not a usable image or cannot be read.
Bytes UsableImage(Source& file, Span where);

// How a program's icon group is found: where the group resource lies, and a locator of its
// RT_ICON images by id (size 0 when there is none). PeFindGroup and NeFindGroup call `use`
// once, while the locator is valid, when the group is there, and return whether it was.
using ImageLocator = std::function<Span(uint16_t id)>;
using GroupUse = std::function<void(Span group, const ImageLocator& imageOf)>;

// --- 32- and 64-bit programs (pe_resources.cpp) ---
// A directory of the resource tree. Its entries (named ones first, then integer ids) are
// checked to lie in the file when the directory is opened.
struct PeDirectory {
    uint32_t offset = 0;   // within the resource tree
    uint64_t entries = 0;  // file offset of the entries
    size_t namedCount = 0;
    size_t count = 0;
};
struct PeSection {
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawOffset;
};
// An index of the integer ids of a directory whose ids are out of order, sorted by id: made by
// the first call that needs it and kept by the container (with the blocks of entries it was made
// from), so that its later calls need not sort the directory again. A call that uses it is
// charged what making it costs (every entry examined, the blocks of entries read: see
// Source::ReadKept), so each call may do what it could do alone.
struct PeIdIndex {
    struct Id {
        uint32_t id;
        uint32_t target;
        size_t position;  // of its first entry
    };
    bool made = false;
    KeptBlocks entries;
    std::vector<Id> ids;
};
// What a program's headers say, read once: the section table, where the resource tree lies, and
// its directories of icon groups and of icons; and, once a call has made them, the indexes of
// those directories' ids (for one thread at a time, as the container).
struct PeTree {
    static constexpr size_t kMaxSections = 96;  // the most a program may have
    bool wide = false;                          // PE32+
    uint32_t resourceRva = 0;
    std::array<PeSection, kMaxSections> sections;  // the first sectionsUsed
    size_t sectionsUsed = 0;
    bool hasGroups = false;  // the tree opened and has a directory of icon groups
    PeDirectory root, groups, icons;
    mutable PeIdIndex groupIds, iconIds;
};
// Whether `file` is a PE32 or PE32+ file, read into *tree (a fresh one); a program whose
// resources hold no icon groups is one all the same (tree->hasGroups false).
bool ReadPeTree(Source& file, PeTree* tree);
bool PeFindGroup(const PeTree& tree, Source& file, GroupRef group, const GroupUse& use);
// The name of the icon group at `index` in directory order.
ResourceName PeGroupName(const PeTree& tree, Source& file, uint32_t index);

// --- 16-bit programs (ne_resources.cpp) ---
// Where a 16-bit program's resource table lies, read whole once.
struct NeTable {
    Bytes table;  // empty when the program has no resources
    unsigned shift = 0;
};
// Whether `file` is an NE file, its resource table read into *table (a fresh one).
bool ReadNeTable(Source& file, NeTable* table);
uint32_t NeGroupCount(const NeTable& table, Source& file);
bool NeFindGroup(const NeTable& table, Source& file, GroupRef group, const GroupUse& use);
ResourceName NeGroupName(const NeTable& table, Source& file, uint32_t index);

// --- What the container recognised and located (icon_container.cpp) ---
struct IconLayout {
    IconFormat format = IconFormat::None;
    IconFileHeader header;  // an icon or cursor file
    PeTree pe;              // a PE32 or PE32+ file
    NeTable ne;             // an NE file
};
// Recognises the format of `file` and locates its structures in *layout (a fresh one), reading
// through `file`.
void Recognise(Source& file, IconLayout* layout);

// --- An icon's images as stored (group_images.cpp) ---
// The images of the icon group at `group` of a program, each read through `file`.
StoredIcon ProgramGroupImages(Source& file, Span group, const ImageLocator& imageOf, bool asStored);
// The images of an icon or cursor file.
StoredIcon IconFileImages(Source& file, bool asStored);
// The icon `group` of a PE, NE, icon or cursor file with every image of it, each read through
// `file` within the call's budgets, as IconCall::Images gives it, the format recognised through
// `file` first (a container's call asks IconCall::Images, which has it already). The views stay
// valid as long as `file`.
StoredIcon GroupImages(Source& file, GroupRef group, bool asStored = false);

// --- The whole extraction (extract_icon.cpp) ---
// Makes the icon from the chosen image, scaled to the standard size; 0 when it does not decode.
HICON MakeIcon(Source& file, Bytes chosen);
// ExtractIconA on a source: index 0xFFFFFFFF gives the count as a number.
HICON ExtractIconFrom(Source& file, UINT index);
// The same on bytes already in memory (the fuzz target and the tests use it).
HICON ExtractIconFromBytes(Bytes file, UINT index);
// ExtractIconA on the file at `path`; when `work` is set, it receives the work that the call did.
HICON ExtractIconFromPath(const char* path, UINT index, Work* work);

}  // namespace win::icons
