// Internal interface of the icon readers behind ExtractIconA. The readers read a file piece by
// piece, only the structures that lead to the icon asked for, and trust none of them: each
// offset, size and count is checked against the real length before it is used or read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"

namespace win::icons {

// A bounds-checked view of bytes. Reads past the end are never made: callers ask Has() first,
// and Sub() of a range that does not fit gives an empty view.
struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool Has(uint64_t offset, uint64_t length) const {
        return offset <= size && length <= size - offset;
    }
    Bytes Sub(uint64_t offset, uint64_t length) const {
        if (!Has(offset, length)) return {};
        return {data + offset, static_cast<size_t>(length)};
    }
    // Little-endian reads; the caller has checked Has(offset, width).
    uint8_t U8(size_t offset) const { return data[offset]; }
    uint16_t U16(size_t offset) const {
        return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
    }
    uint32_t U32(size_t offset) const {
        return static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
               (static_cast<uint32_t>(data[offset + 2]) << 16) |
               (static_cast<uint32_t>(data[offset + 3]) << 24);
    }
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    uint32_t U32BigEndian(size_t offset) const {
        return (static_cast<uint32_t>(data[offset]) << 24) | (static_cast<uint32_t>(data[offset + 1]) << 16) |
               (static_cast<uint32_t>(data[offset + 2]) << 8) | static_cast<uint32_t>(data[offset + 3]);
    }
};

// The largest image that is read: a 1024 x 1024 32-bit bitmap with its mask and header fits
// well inside; an entry that claims more is refused rather than read.
constexpr uint64_t kMaxImageBytes = 8u << 20;

// The work of one call, and its bounds. A real file's icon needs a few kilobytes of structures
// and one image; a file whose counts and sizes claim more is read only up to these budgets, and
// past either one the call ends as for a damaged file (0, or no icon). Bytes are counted as the
// source brings them in (whole 4 KiB blocks), so for a file they are also the memory that its
// block cache holds.
struct Work {
    uint64_t bytesRead = 0;
    uint64_t entriesVisited = 0;  // directory and table entries examined
    uint64_t bytesInflated = 0;   // what the image's decoder was given to inflate: its rows
    bool exhausted = false;       // a budget was reached: the call gives nothing
};
// The largest image, with room to spare for the structures that lead to it.
constexpr uint64_t kReadBudget = kMaxImageBytes + (4u << 20);
// The largest directories of real programs hold a few thousand entries; a reader that looks at
// each entry at most a few times stays far below this, while a directory that claims the most
// that its 16-bit counts allow cannot even be walked once.
constexpr uint64_t kEntryBudget = 32768;
// A PNG decoder inflates the filtered rows of its image and nothing else: at most those of the
// largest image, 1024 x 1024 at 64 bits per pixel, with a filter byte per row of each pass.
constexpr uint64_t kInflateBudget = (8u << 20) + (64u << 10);

// Where a reader's bytes come from: the file, read piece by piece as the structures lead
// there, or bytes already in memory. A view that Read returns stays valid as long as the source.
//
// A piece is read together with the rest of the 4 KiB blocks it touches and kept until the call
// ends: the structures that lead to an icon (directory entries, language directories, data
// entries) are small and often neighbours, and for a file a system call costs far more than
// copying a few kilobytes. Both kinds of source keep the same account of pieces, so the same
// bytes make the same calls run out of budget, whether they are read from a file or memory.
class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t Size() const = 0;
    // The bytes [offset, offset + length), or an empty view when they are not all there or the
    // read budget is spent.
    Bytes Read(uint64_t offset, uint64_t length);
    // Accounts for `count` entries about to be examined; false, and the call spent, when they
    // would pass the entry budget.
    bool Visit(uint64_t count);
    // Accounts for `bytes` about to be inflated; false, and the call spent, when they would pass
    // the inflate budget.
    bool Inflate(uint64_t bytes) {
        if (work_.exhausted || bytes > kInflateBudget - work_.bytesInflated) {
            work_.exhausted = true;
            return false;
        }
        work_.bytesInflated += bytes;
        return true;
    }
    bool Has(uint64_t offset, uint64_t length) const {
        return offset <= Size() && length <= Size() - offset;
    }
    const Work& work() const { return work_; }

protected:
    // The bytes [offset, offset + length), which lie in the source; an empty view on failure.
    // A source that copies them keeps the copy in *owner.
    virtual Bytes Fetch(uint64_t offset, size_t length, std::unique_ptr<uint8_t[]>* owner) = 0;

private:
    static constexpr uint64_t kBlock = 4096;
    // Moving a piece keeps its bytes where they are, so views into it stay valid while pieces_ grows.
    struct Piece {
        uint64_t offset;
        Bytes bytes;
        std::unique_ptr<uint8_t[]> owner;
    };
    std::vector<Piece> pieces_;
    Work work_;
};

class MemorySource : public Source {
public:
    explicit MemorySource(Bytes bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size; }

protected:
    Bytes Fetch(uint64_t offset, size_t length, std::unique_ptr<uint8_t[]>*) override {
        return bytes_.Sub(offset, length);
    }

private:
    Bytes bytes_;
};

// Where an image or a resource lies in a source: [offset, offset + size); size 0 for none.
struct Span {
    uint64_t offset = 0;
    uint64_t size = 0;
};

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
// The image of an icon or cursor file to make the icon from, chosen as DirectoryImage does
// among the entries that lie inside the file; an empty view when there is none.
Bytes IconFileImage(Source& file);

// --- Icon directories: icon files, and icon groups shared by PE and NE resources (icon_group.cpp) ---
// The image to make the icon from among the `count` entries of `entrySize` bytes in `entries`
// (which the caller has already counted with file.Visit), where `imageAt(i)` locates the image
// of entry i (size 0 when there is none). An icon directory (`icons`) describes each image; the
// platform ranks them by that description alone (BetterChoice), and only the image that it
// names as the best is read, as far as its header says it reaches; when it cannot be read there
// is no image. For cursors every image's header is read and judged (ChooseImage), and only the
// one chosen is read whole.
Bytes DirectoryImage(Source& file, Bytes entries, size_t entrySize, size_t count, bool icons,
                     const std::function<Span(size_t i)>& imageAt);
// The image of the icon group at `group` to make the icon from, chosen by DirectoryImage;
// `imageOf(id)` locates the RT_ICON image with that id (size 0 when there is none).
Bytes GroupImage(Source& file, Span group, const std::function<Span(uint16_t id)>& imageOf);

// --- 32- and 64-bit programs (pe_resources.cpp) ---
bool IsPeFile(Source& file);
uint32_t PeGroupCount(Source& file);
Bytes PeGroupImage(Source& file, GroupRef group);

// --- 16-bit programs (ne_resources.cpp) ---
bool IsNeFile(Source& file);
uint32_t NeGroupCount(Source& file);
Bytes NeGroupImage(Source& file, GroupRef group);

// --- Images (icon_decode.cpp, png_decode.cpp) ---
struct ImageFacts {
    int32_t width = 0;
    int32_t height = 0;
    int bitsPerPixel = 0;  // colour depth: at most 32 from an image's header, as stated from a directory
    bool png = false;
};
// The colour depths an icon image may have: 1, 4, 8, 16, 24 and 32 bits per pixel.
inline bool ValidDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
// Reads the size and depth from an image's header only; false when it is not a usable image.
bool PeekImage(Bytes image, ImageFacts* facts);
// Whether an image described by `a` suits the standard icon size better than one described by
// `b` (the order of ChooseImage, without its last rule).
bool BetterChoice(const ImageFacts& a, const ImageFacts& b);
// Picks the image for the standard icon size as the platform does: the least
// |width - 32| + |height - 32|, then the bits per pixel nearest 32 (the screen's depth), then the
// first in the directory. -1 when no image is usable.
int ChooseImage(const ImageList& images);

// --- Scaling (resample.cpp) ---
// Makes an image of width x height from the rows of a source image in the platform's view
// (colour with its own alpha in the top byte, and the AND mask), handed in one at a time: the
// same rows when the sizes agree, or else scaled the platform's way: each target pixel takes the
// source pixels whose centres fall in it (enlarging: the one under its centre) and combines them
// with AND. Only the target is held, never the whole source.
class ScaledImage {
public:
    ScaledImage(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height);
    // Source row y (0 at the top) of sourceWidth colours and AND-mask values (0 or 1); the rows
    // come in order, each once.
    void Row(int32_t y, const uint32_t* colour, const uint8_t* andMask);
    // The same row given as 32-bit pixels, little-endian from `bytes`, whose top byte is an
    // alpha channel: the AND mask is 1 wherever the alpha is below 255. Shrinking, the rows of a
    // target row are first combined whole, column by column, and then along x once.
    void AlphaRow(int32_t y, const uint8_t* bytes);
    // The same row given by `combine(first, count, &colour, &mask)`, which combines `count`
    // source pixels from `first` on with AND (the colour bit by bit, the mask as 0 or 1; all
    // ones and 1 for none): for a decoder that combines its stored pixels faster than it hands
    // each one out.
    template <class Combine>
    void RowBy(int32_t y, Combine combine) {
        const auto width = static_cast<size_t>(image_.width);
        if (same_) {
            for (size_t x = 0; x < width; ++x) {
                uint32_t c = 0;
                uint8_t m = 0;
                combine(static_cast<int32_t>(x), 1, &c, &m);
                image_.colour.push_back(c);
                image_.andMask.push_back(m);
            }
            return;
        }
        const Run targets = targetRows_[static_cast<size_t>(y)];
        if (targets.count == 0) return;
        for (size_t x = 0; x < width; ++x) combine(columns_[x].first, columns_[x].count, &colourRow_[x], &maskRow_[x]);
        IntoTargetRows(targets);
    }
    // Rewrites the colour of every target pixel made so far through convert: for rows given as
    // stored values that a bit-picking read (AND-preserving) turns into colours.
    template <class Convert>
    void MapColours(Convert convert) {
        for (uint32_t& c : image_.colour) c = convert(c);
    }
    // The image made of the rows given, with its drawn view formed (FormDrawnView);
    // alphaChannel says whether the colour's top byte is an alpha channel.
    IconImage Take(bool alphaChannel);

private:
    // A run of positions along one axis: the first and how many.
    struct Run {
        int32_t first = 0;
        int32_t count = 0;
    };
    // For each target position along an axis, the source positions it takes.
    static std::vector<Run> AxisRuns(int32_t from, int32_t to);
    // Combines colourRow_ and maskRow_, a source row combined along x, into the target rows.
    void IntoTargetRows(Run targets);

    // Combines the band (bandColour_, bandOpaque_) along x into the target rows `targets`, and
    // empties it.
    void FlushBand(Run targets);

    bool same_;
    int32_t sourceWidth_;
    int32_t sourceHeight_;
    // AlphaRow's source rows of the current target row, combined column by column: the colours
    // ANDed, and all ones where any pixel is opaque.
    std::vector<uint32_t> bandColour_;
    std::vector<uint32_t> bandOpaque_;
    std::vector<Run> columns_;     // by target column: its source columns
    std::vector<Run> targetRows_;  // by source row: the target rows that take it
    std::vector<uint32_t> colourRow_;
    std::vector<uint8_t> maskRow_;
    IconImage image_;
};

// A decoded image in both views: the platform's (colour as the image holds it, its AND mask,
// whether it has an alpha channel) and the drawn one formed from it (FormDrawnView).
// blackAndWhite marks a 1-bit bitmap that the platform makes monochrome: its table is exactly
// black (0x00000000) then white (0x00FFFFFF).
struct DecodedImage {
    IconImage image;
    bool blackAndWhite = false;
};
// How to decode: at the image's own size (width and height 0) or scaled while it is decoded
// (ScaledImage), and the call whose inflate budget a PNG image's rows count against, if any.
struct DecodeTo {
    int32_t width = 0;
    int32_t height = 0;
    Source* budget = nullptr;
};
bool DecodeImage(Bytes image, DecodedImage* out, const DecodeTo& to = {});
bool DecodeBitmapImage(Bytes image, DecodedImage* out, const DecodeTo& to = {});
bool DecodePngImage(Bytes image, DecodedImage* out, const DecodeTo& to = {});

// --- The whole extraction (extract_icon.cpp) ---
// ExtractIconA on a source: index 0xFFFFFFFF gives the count as a number.
HICON ExtractIconFrom(Source& file, UINT index);
// The same on bytes already in memory (the fuzz target and the tests use it).
HICON ExtractIconFromBytes(Bytes file, UINT index);
// ExtractIconA on the file at `path`; when `work` is set, it receives the work that the call did.
HICON ExtractIconFromPath(const char* path, UINT index, Work* work);

}  // namespace win::icons
