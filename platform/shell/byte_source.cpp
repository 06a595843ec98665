// Source: pieces read in whole blocks and kept for the call, with the call's account of them
// (see byte_source.h).
#include <utility>

#include "platform/shell/byte_source.h"

namespace win::icons {

void Source::Blocks(uint64_t offset, uint64_t length, uint64_t* begin, uint64_t* size) const {
    *begin = offset & ~(kBlock - 1);
    const uint64_t blocksEnd = (offset + length + kBlock - 1) & ~(kBlock - 1);
    *size = (blocksEnd < Size() ? blocksEnd : Size()) - *begin;
}

const Source::Piece* Source::Held(uint64_t offset, uint64_t length) const {
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
        if (offset >= it->offset && offset + length <= it->offset + it->bytes.size) return &*it;
    }
    return earlier_ != nullptr ? earlier_->Held(offset, length) : nullptr;
}

Bytes Source::ReadWith(uint64_t offset, uint64_t length, const KeptBlocks* kept) {
    if (length == 0 || !Has(offset, length) || spent()) return {};
    if (const Piece* held = Held(offset, length)) return held->bytes.Sub(offset - held->offset, length);
    uint64_t begin, size;
    Blocks(offset, length, &begin, &size);
    if (!MayRead(size)) return {};
    Piece piece{begin, {}, nullptr};
    if (kept != nullptr && kept->offset == begin && kept->bytes.size() == size) {
        piece.bytes = {kept->bytes.data(), kept->bytes.size()};
    } else {
        piece.bytes = Fetch(begin, static_cast<size_t>(size), &piece.owner);
    }
    if (piece.bytes.size != size) return {};
    CountRead(size);
    pieces_.push_back(std::move(piece));
    return pieces_.back().bytes.Sub(offset - begin, length);
}

void Source::Keep(uint64_t offset, uint64_t length, KeptBlocks* kept) const {
    // Exactly the blocks that Read takes for the range: the piece that holds it starts and ends
    // on their bounds (or at the end of the source), so it holds them all.
    kept->bytes.clear();
    const Piece* held = Held(offset, length);
    if (held == nullptr) return;
    uint64_t begin, size;
    Blocks(offset, length, &begin, &size);
    const Bytes blocks = held->bytes.Sub(begin - held->offset, size);
    kept->offset = begin;
    kept->bytes.assign(blocks.data, blocks.data + blocks.size);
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
