// Source: pieces read in whole blocks and kept for the call, with the call's account of them
// (see byte_source.h).
#include <utility>

#include "platform/shell/byte_source.h"

namespace win::icons {

const Source::Piece* Source::Held(uint64_t offset, uint64_t length) const {
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
        if (offset >= it->offset && offset + length <= it->offset + it->bytes.size) return &*it;
    }
    return earlier_ != nullptr ? earlier_->Held(offset, length) : nullptr;
}

Bytes Source::Read(uint64_t offset, uint64_t length) {
    if (length == 0 || !Has(offset, length) || spent()) return {};
    if (const Piece* held = Held(offset, length)) return held->bytes.Sub(offset - held->offset, length);
    const uint64_t begin = offset & ~(kBlock - 1);
    const uint64_t blocksEnd = (offset + length + kBlock - 1) & ~(kBlock - 1);
    const uint64_t size = (blocksEnd < Size() ? blocksEnd : Size()) - begin;
    if (!MayRead(size)) return {};
    Piece piece{begin, {}, nullptr};
    piece.bytes = Fetch(begin, static_cast<size_t>(size), &piece.owner);
    if (piece.bytes.size != size) return {};
    CountRead(size);
    pieces_.push_back(std::move(piece));
    return pieces_.back().bytes.Sub(offset - begin, length);
}

void Source::Continue(const Source& earlier) {
    earlier_ = &earlier;
    // The earlier account through the budget's own counts: what it read, the entries it
    // examined, what it inflated, and, when it ran out, a count past the entry budget, so that
    // this source has run out as well.
    const Work& done = earlier.work();
    CountRead(done.bytesRead);
    Visit(done.entriesVisited);
    Inflate(done.bytesInflated);
    if (done.exhausted) Visit(kEntryBudget + 1);
}

}  // namespace win::icons
