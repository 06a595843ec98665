// The inflater's rules:
// - The zlib header is checked here: deflate, a window of at most 32 KiB that the inflater is
//   then held to, the check bits, no preset dictionary. The stream's own checksum is never
//   reached: the rows end first.
// - The output room given to the inflater stops at the last row's last byte, so compressed data
//   that goes on after the rows (more of the stream, more IDAT chunks, a missing end) is not
//   inflated, beyond what the inflater decodes ahead into its own buffer before it stops.
// - A chunk is checksummed when all of it has been taken and the rows are not yet complete.
//   Once the last row is complete nothing after it counts (its chunk's checksum, the stream's end
//   and checksum, what follows them), as long as the chunk that holds it is all there.
// - Small chunks are copied together and inflated in one go, since every call of the inflater
//   costs far more than copying a few bytes. Such a run of chunks ends at the first whose
//   checksum is wrong, so that it is refused exactly when a chunk given alone would be.
#include "platform/imaging/png/png_inflate.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imaging/png/png_chunks.h"

namespace imaging::png {

namespace {

// How much inflated data is held at a time: at least 16 KiB, and whole rows of a large image, so
// the inflater runs long stretches between rows and the Paeth kernels find their rows together.
// No more: each page of it costs a page fault in a process that decodes one image.
constexpr size_t kInflatedBuffer = 16 * 1024;
constexpr uint64_t kRowsHeld = 8;
// Chunks below this length are copied together, up to kRunBytes at a time.
constexpr uint32_t kSmallChunk = 1024;
constexpr size_t kRunBytes = 32 * 1024;

// A stretch of the zlib stream for the inflater: one chunk's data where it lies, or a run of
// small chunks' data copied together.
struct Stretch {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool whole = false;         // the chunks are all inside the image, checksums included
    uint64_t lastChunk = 0;     // the offset of its last chunk
    bool checksummed = false;   // its chunks' checksums are known to be right
};

// The IDAT chunks one stretch after another.
class ImageData {
public:
    ImageData(Bytes image, uint64_t at) : image_(image), at_(at) {}

    // The next stretch; false when the next chunk is not an IDAT chunk of a valid length.
    bool Next(Stretch* s) {
        uint32_t length = 0;
        if (!IsIdat(at_, &length)) return false;
        const uint64_t end = at_ + 12 + uint64_t{length};
        if (length >= kSmallChunk || end > image_.size) {
            *s = {image_.data + at_ + 8, static_cast<size_t>(std::min<uint64_t>(length, image_.size - (at_ + 8))),
                  end <= image_.size, at_, false};
            at_ = end;
            return true;
        }
        // A run of whole small chunks, up to one whose checksum is wrong.
        run_.clear();
        uint64_t last = at_;
        for (;;) {
            run_.insert(run_.end(), image_.data + at_ + 8, image_.data + at_ + 8 + length);
            last = at_;
            const bool right = ChecksumRight(image_, at_);
            at_ += 12 + uint64_t{length};
            if (!right) {
                *s = {run_.data(), run_.size(), true, last, false};
                return true;
            }
            if (run_.size() >= kRunBytes || !IsIdat(at_, &length) || length >= kSmallChunk ||
                at_ + 12 + uint64_t{length} > image_.size) {
                break;
            }
        }
        *s = {run_.data(), run_.size(), true, last, true};
        return true;
    }
    // Whether the checksums of a stretch whose data was all taken are right.
    bool ChecksumsRight(const Stretch& s) const { return s.checksummed || ChecksumRight(image_, s.lastChunk); }

private:
    bool IsIdat(uint64_t at, uint32_t* length) const {
        if (!image_.Has(at, 8)) return false;
        *length = image_.U32BigEndian(at);
        return image_.U32BigEndian(at + 4) == kIdat && *length <= kMaxChunkLength;
    }

    Bytes image_;
    uint64_t at_;
    std::vector<uint8_t> run_;
};

// The two bytes of the zlib header, which may come in different stretches.
class ZlibHeader {
public:
    bool complete() const { return count_ == 2; }
    // Takes header bytes from the start of [*data, *data + *size); false for a header that is not
    // a deflate stream of at most a 32 KiB window, with its check bits right and no dictionary.
    bool Take(const uint8_t** data, size_t* size, inflate_state* state) {
        while (count_ < 2 && *size > 0) {
            bytes_[count_++] = **data;
            ++*data;
            --*size;
            if (count_ == 2) {
                if ((bytes_[0] & 0x0F) != 8 || (bytes_[0] >> 4) > 7 || (bytes_[0] << 8 | bytes_[1]) % 31 != 0 ||
                    (bytes_[1] & 0x20) != 0) {
                    return false;
                }
                state->hist_bits = (bytes_[0] >> 4) + 8u;  // no distance reaches past the window it declares
            }
        }
        return true;
    }

private:
    uint8_t bytes_[2] = {};
    int count_ = 0;
};

}  // namespace

bool InflateRows(Bytes image, uint64_t at, RowReader& rows) {
    // Neither the state nor the buffer is cleared first: isal_inflate_init sets what the inflater
    // reads, and only inflated bytes are read from the buffer. A small image's buffer is its rows.
    std::unique_ptr<inflate_state> state(new inflate_state);
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_DEFLATE;
    ZlibHeader header;
    const auto room = static_cast<size_t>(
        std::min<uint64_t>(rows.BytesLeft(), std::max<uint64_t>(kInflatedBuffer, kRowsHeld * rows.RowLength())));
    // The rows lie in the buffer as they are unfiltered, with the slack that the kernels may use.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[room + kRowSlack]);
    size_t held = 0;  // inflated bytes in buffer, not yet taken as rows
    ImageData data(image, at);
    Stretch stretch;
    for (;;) {
        if (!data.Next(&stretch)) return false;
        const uint8_t* in = stretch.data;
        size_t n = stretch.size;
        if (!header.Take(&in, &n, state.get())) return false;
        state->next_in = const_cast<uint8_t*>(in);
        state->avail_in = static_cast<uint32_t>(n);
        while (header.complete()) {
            // Room in the buffer, and never past the last row: BytesLeft() counts the rows' bytes
            // not yet taken, of which `held` are already here.
            const uint64_t space = std::min<uint64_t>(room - held, rows.BytesLeft() - held);
            const uint32_t inputBefore = state->avail_in;
            state->next_out = buffer.get() + held;
            state->avail_out = static_cast<uint32_t>(space);
            const int result = isal_inflate(state.get());
            const size_t made = space - state->avail_out;
            held += made;
            size_t used = 0;
            if (!rows.TakeRows(buffer.get(), held, &used)) return false;
            if (rows.BytesLeft() == 0) return stretch.whole;
            rows.DetachPriorRow();
            std::memmove(buffer.get(), buffer.get() + used, held - used);
            held -= used;
            if (result < 0 || state->block_state == ISAL_BLOCK_FINISH) return false;
            if (made == 0 && state->avail_in == inputBefore) {
                // Nothing more comes of this stretch: on to the next, unless the inflater is stuck.
                if (state->avail_in != 0) return false;
                break;
            }
        }
        // All of this stretch was taken and the rows go on: its checksums count.
        if (!stretch.whole || !data.ChecksumsRight(stretch)) return false;
    }
}

}  // namespace imaging::png
