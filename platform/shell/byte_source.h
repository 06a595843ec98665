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
#include <functional>
#include <unordered_map>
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

// What holds the bytes of a piece a source read, when the source does not keep them itself: a
// share of them, so that bytes read once may stand in several calls' pieces at once.
using PieceOwner = std::shared_ptr<uint8_t[]>;

// The blocks that one call read for a range, copied so that later calls over the same bytes
// may take them without reading them again (see Source::ReadKept).
struct KeptBlocks {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};

class Source : public imaging::Budget {
public:
    virtual ~Source() = default;
    virtual uint64_t Size() const = 0;
    // The bytes [offset, offset + length), or an empty view when they are not all there or the
    // read budget is spent.
    Bytes Read(uint64_t offset, uint64_t length) { return ReadWith(offset, length, nullptr); }
    // Read, where `kept` (which outlives this source) may hold the very blocks that the range
    // needs: then they are taken from it rather than read, and accounted for exactly as Read
    // accounts for them, so that what a container keeps for its calls saves work, never budget.
    Bytes ReadKept(uint64_t offset, uint64_t length, const KeptBlocks& kept) { return ReadWith(offset, length, &kept); }
    // The blocks that hold [offset, offset + length), which Read has given, copied into *kept.
    void Keep(uint64_t offset, uint64_t length, KeptBlocks* kept) const;
    bool Has(uint64_t offset, uint64_t length) const { return offset <= Size() && length <= Size() - offset; }

protected:
    // Takes up the reading of `earlier`, a source of the same bytes that is read no further and
    // outlives this one: its account becomes this source's, and the pieces it read are this
    // source's too, without a new read, so that this source stands exactly where it stood.
    void Continue(const Source& earlier);
    // The bytes [offset, offset + length), which lie in the source; an empty view on failure.
    // A source that copies them hands their holder to *owner, which keeps them as long as the piece.
    virtual Bytes Fetch(uint64_t offset, size_t length, PieceOwner* owner) = 0;

private:
    static constexpr uint64_t kBlock = 4096;
    // Moving a piece keeps its bytes where they are, so views into it stay valid while pieces_ grows.
    struct Piece {
        uint64_t offset;
        Bytes bytes;
        PieceOwner owner;
    };
    // The piece of pieces_, or of those taken up from earlier_, that holds the range; null if none.
    const Piece* Held(uint64_t offset, uint64_t length) const;
    Bytes ReadWith(uint64_t offset, uint64_t length, const KeptBlocks* kept);
    // The whole blocks that a piece holding the range spans, cut at the end of the source.
    void Blocks(uint64_t offset, uint64_t length, uint64_t* begin, uint64_t* size) const;
    std::vector<Piece> pieces_;
    const Source* earlier_ = nullptr;
};

class MemorySource : public Source {
public:
    explicit MemorySource(Bytes bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size; }

protected:
    Bytes Fetch(uint64_t offset, size_t length, PieceOwner*) override {
        return bytes_.Sub(offset, length);
    }

private:
    Bytes bytes_;
};

// A regular file, looked up and opened once, for the reads of several calls: each call reads
// it through a FileSource of its own, with budgets of its own. Nothing is mapped: setting up and
// tearing down a mapping costs more than the few reads an icon needs, and a mapped file that
// shrinks meanwhile would fault.
//
// The path is looked up once, following links, into a descriptor that only names what stands
// there (O_PATH: nothing is opened, so a FIFO or device sees no open). That descriptor's fstat
// says what it is, and only a regular file is then opened for reading, through the descriptor
// itself (its /proc/self/fd link, which names that very file, not the path again). A name
// swapped for something else in between therefore changes nothing: what was checked is what is
// read. Without /proc the file is opened by its path, without blocking, and read only if it is
// still the file that was checked. Anything else (missing, empty, not a regular file) is a file
// of size 0.
//
// The calls over one file read the same directory blocks again and again (every icon group's
// lookup walks the same resource tree), so pieces of one block (the directories' pieces; an
// image mostly spans more) stay here, up to kKeptTotal bytes in all, and a later call takes them
// without a system call. Its own account of what it reads is kept by its Source all the same.
//
// A run over many of a file's icons reads piece after piece of its images too. The first
// kExactReads reads are exactly what was asked (one call's few pieces, as the window and the
// thumbnailer make them); after them a piece smaller than kSpan is read with the bytes after
// it, into one of a few spans of kSpan bytes (the least recently used is read into), and later
// pieces in those bytes are taken from there without a copy: a run over a whole file takes a
// few large reads. A span that a call's pieces still hold is left to them and a new one made in
// its place; one that none holds is read into again, so the memory stays warm. What is read
// beyond what was asked never passes what was asked in all, so a large file whose headers ask
// for little is read little.
// For one thread at a time.
class OpenFile {
public:
    explicit OpenFile(const char* path);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    uint64_t Size() const { return size_; }
    // The system's error number when opening the file failed for a reason of the system (too
    // many open files, no memory, access refused); 0 when it opened, or when it is not a
    // regular file with bytes, which simply holds no icon.
    int OpenError() const { return openError_; }
    // The bytes [offset, offset + length) of the file, read or kept; empty on failure. Bytes
    // that are not kept here for good are held by *owner.
    Bytes Fetch(uint64_t offset, size_t length, PieceOwner* owner);

private:
    static constexpr size_t kKeptPiece = 4096;
    static constexpr size_t kKeptTotal = 1024 * 1024;
    static constexpr size_t kExactReads = 16;
    static constexpr size_t kSpan = 256 * 1024;
    static constexpr size_t kSpans = 4;
    struct Kept {
        size_t length;
        std::unique_ptr<uint8_t[]> bytes;
    };
    struct Span {
        uint64_t offset = 0;
        size_t length = 0;
        uint64_t used = 0;  // when it was last taken from, by reads_
        PieceOwner bytes;
    };
    // Reads [offset, offset + length) and what may follow it into a span; null on failure.
    Span* ReadSpan(uint64_t offset, size_t length);
    int fd_ = -1;
    int openError_ = 0;
    uint64_t size_ = 0;
    size_t keptTotal_ = 0;
    std::unordered_map<uint64_t, Kept> kept_;  // by offset
    Span spans_[kSpans];
    uint64_t reads_ = 0;   // the reads of the file, and the pieces taken from spans
    uint64_t asked_ = 0;   // the bytes asked for, kept or read
    uint64_t beyond_ = 0;  // the bytes read beyond what was asked
};

// A regular file read piece by piece with pread as Source::Read asks: a file of its own opened
// from a path, or an OpenFile shared with other calls (which must outlive this source).
class FileSource : public Source {
public:
    explicit FileSource(const char* path);
    explicit FileSource(OpenFile& file) : file_(&file) {}
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    uint64_t Size() const override { return file_->Size(); }

protected:
    Bytes Fetch(uint64_t offset, size_t length, PieceOwner* owner) override {
        return file_->Fetch(offset, length, owner);
    }

private:
    std::unique_ptr<OpenFile> own_;
    OpenFile* file_;
};

// Views told apart by where they point and how long they are, as keys of a hash set or map.
// Within one call, the entries that name the same range of the file get the same view (Read
// hands out the piece it already holds), so this tells the images that several entries share.
struct SameView {
    size_t operator()(Bytes view) const {
        return std::hash<const uint8_t*>()(view.data) ^ (std::hash<size_t>()(view.size) * 0x9E3779B97F4A7C15ull);
    }
    bool operator()(Bytes a, Bytes b) const { return a.data == b.data && a.size == b.size; }
};

// Where an image or a resource lies in a source: [offset, offset + size); size 0 for none.
struct Span {
    uint64_t offset = 0;
    uint64_t size = 0;
};

}  // namespace win::icons
