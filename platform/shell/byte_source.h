// Where the icon readers' bytes come from: a file, read piece by piece as the structures lead
// there, or bytes already in memory, with the account of the call's work against its budgets.
// A view that Read returns stays valid as long as the source.
//
// A piece is read together with the rest of the 4 KiB blocks it touches and kept until the call
// ends: the structures that lead to an icon (directory entries, language directories, data
// entries) are small and often neighbours, and for a file a system call costs far more than
// copying a few kilobytes. Both kinds of source keep the same account of pieces, so the same
// bytes make the same calls run out of budget, whether they are read from a file or memory.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/imaging/bytes.h"

namespace win::icons {

using imaging::Bytes;
using imaging::kEntryBudget;
using imaging::kInflateBudget;
using imaging::kMaxImageBytes;
using imaging::kReadBudget;
using imaging::Work;

class Source : public imaging::Budget {
public:
    virtual ~Source() = default;
    virtual uint64_t Size() const = 0;
    // The bytes [offset, offset + length), or an empty view when they are not all there or the
    // read budget is spent.
    Bytes Read(uint64_t offset, uint64_t length);
    bool Has(uint64_t offset, uint64_t length) const { return offset <= Size() && length <= Size() - offset; }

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

}  // namespace win::icons
