// The icon readers behind ExtractIconA. They read a file piece by piece, only the structures that
// lead to the icon asked for, and trust none of them: each offset, size and count is checked
// against the real length before it is used or read. The images they find are decoded by
// platform/imaging.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/imaging/image.h"
#include "platform/shell/byte_source.h"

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

// Which icon group of a program: the n-th in directory order, or the one with a resource id.
struct GroupRef {
    bool byId = false;
    uint32_t value = 0;
};

// --- Icon and cursor files (ico_file.cpp) ---
bool IsIconFile(Source& file);
// The icons of an icon or cursor file: 1 for an icon file; for a cursor file 1 when an entry of
// its directory names an image inside the file, else 0.
uint32_t IconFileCount(Source& file);
// The image of an icon or cursor file to make the icon from, chosen as DirectoryImage does
// among the entries that lie inside the file; an empty view when there is none.
Bytes IconFileImage(Source& file);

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

// The name of a program's icon group as its resources give it: a number, or a text (UTF-8).
struct ResourceName {
    bool found = false;
    uint32_t id = 0;   // when text is empty
    std::string text;
};

// --- 32- and 64-bit programs (pe_resources.cpp) ---
bool IsPeFile(Source& file);
uint32_t PeGroupCount(Source& file);
bool PeFindGroup(Source& file, GroupRef group, const GroupUse& use);
Bytes PeGroupImage(Source& file, GroupRef group);
// The name of the icon group at `index` in directory order.
ResourceName PeGroupName(Source& file, uint32_t index);

// --- 16-bit programs (ne_resources.cpp) ---
bool IsNeFile(Source& file);
uint32_t NeGroupCount(Source& file);
bool NeFindGroup(Source& file, GroupRef group, const GroupUse& use);
Bytes NeGroupImage(Source& file, GroupRef group);
ResourceName NeGroupName(Source& file, uint32_t index);

// --- An icon's images as stored (group_images.cpp) ---
// One image of an icon as its directory lists it: what the directory says of it, and its bytes.
struct StoredImage {
    int width = 0;   // 1 .. 256 (a directory's 0 means 256)
    int height = 0;
    uint8_t colourCount = 0;  // as stored: 0 for 256 colours or more
    uint16_t planes = 0;      // for a cursor file: the hot spot's x
    uint16_t bitCount = 0;    // for a cursor file: the hot spot's y
    uint16_t id = 0;          // a program's RT_ICON id; 0 in an icon or cursor file
    Bytes image;              // what its decoding can use (UsableImage); empty when it is not there
    Bytes stored;             // its bytes exactly as the file stores them; empty when not in the file
};
// The images of one icon in the order of its directory: an icon group of a program, or the one
// icon of an icon or cursor file (group 0 only).
struct StoredIcon {
    bool cursor = false;  // a cursor file's directory: planes and bitCount are its hot spot
    std::vector<StoredImage> images;
};
// The icon `group` of a PE, NE, icon or cursor file with every image of it, each read through
// `file` within the call's budgets. Empty (no images) when the file has no such icon or a budget
// runs out; an entry whose image is not there keeps its place with an empty view. The views
// stay valid as long as `file`.
// With `asStored`, each image's bytes as stored are read too (StoredImage::stored), for writing
// the icon out again; they count against the same budgets.
StoredIcon GroupImages(Source& file, GroupRef group, bool asStored = false);

// --- The whole extraction (extract_icon.cpp) ---
// ExtractIconA on a source: index 0xFFFFFFFF gives the count as a number.
HICON ExtractIconFrom(Source& file, UINT index);
// The same on bytes already in memory (the fuzz target and the tests use it).
HICON ExtractIconFromBytes(Bytes file, UINT index);
// ExtractIconA on the file at `path`; when `work` is set, it receives the work that the call did.
HICON ExtractIconFromPath(const char* path, UINT index, Work* work);

}  // namespace win::icons
