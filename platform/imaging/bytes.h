// A bounds-checked view of bytes, and the budgets that bound the work of one call.
//
// A view never reads past its end: callers ask Has() first, and Sub() of a range that does not
// fit gives an empty view. A Budget counts what a call has read, examined and inflated; once a
// count would pass its limit the call is spent and gives nothing, as for a damaged file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace imaging {

struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool Has(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
    Bytes Sub(uint64_t offset, uint64_t length) const {
        if (!Has(offset, length)) return {};
        return {data + offset, static_cast<size_t>(length)};
    }
    // Little-endian reads; the caller has checked Has(offset, width).
    uint8_t U8(size_t offset) const { return data[offset]; }
    uint16_t U16(size_t offset) const { return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8)); }
    uint32_t U32(size_t offset) const {
        return static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
               (static_cast<uint32_t>(data[offset + 2]) << 16) | (static_cast<uint32_t>(data[offset + 3]) << 24);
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
// What a call may bring in from its file: the largest image, with room for the structures that
// lead to it.
constexpr uint64_t kReadBudget = kMaxImageBytes + (4u << 20);
// The most that the save of one icon as stored writes: the images that one call may read, and
// the directory of the most entries an icon may have (65,535 of 16 bytes fit in 1 MiB). Entries
// that name different parts of the bytes a call holds could otherwise ask for far more.
constexpr uint64_t kMaxSavedBytes = kReadBudget + (1u << 20);
// The largest directories of real programs hold a few thousand entries; a reader that looks at
// each entry at most a few times stays far below this, while a directory that claims the most
// that its 16-bit counts allow cannot even be walked once.
constexpr uint64_t kEntryBudget = 32768;
// A PNG decoder inflates the filtered rows of its image and nothing else: at most those of the
// largest image, 1024 x 1024 at 64 bits per pixel, with a filter byte per row of each pass.
constexpr uint64_t kInflateBudget = (8u << 20) + (64u << 10);

// The work of one call.
struct Work {
    uint64_t bytesRead = 0;
    uint64_t entriesVisited = 0;  // directory and table entries examined
    uint64_t bytesInflated = 0;   // what the image's decoder was given to inflate: its rows
    bool exhausted = false;       // a budget was reached: the call gives nothing
};

// The account of one call's work against the budgets above.
class Budget {
public:
    // Accounts for `count` entries about to be examined; false, and the call spent, when they
    // would pass the entry budget.
    bool Visit(uint64_t count) {
        if (work_.exhausted || count > kEntryBudget - work_.entriesVisited) return Spend();
        work_.entriesVisited += count;
        return true;
    }
    // Accounts for `bytes` about to be inflated; false, and the call spent, when they would pass
    // the inflate budget.
    bool Inflate(uint64_t bytes) {
        if (work_.exhausted || bytes > kInflateBudget - work_.bytesInflated) return Spend();
        work_.bytesInflated += bytes;
        return true;
    }
    // Whether `bytes` more may be read; false, and the call spent, when they would pass the read
    // budget. CountRead(bytes) counts them once they have come.
    bool MayRead(uint64_t bytes) { return bytes <= kReadBudget - work_.bytesRead || Spend(); }
    void CountRead(uint64_t bytes) { work_.bytesRead += bytes; }
    bool spent() const { return work_.exhausted; }
    const Work& work() const { return work_; }

private:
    bool Spend() {
        work_.exhausted = true;
        return false;
    }
    Work work_;
};

}  // namespace imaging
