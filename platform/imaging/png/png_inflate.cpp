// The inflater's rules, which are libpng's (1.6, by default) for the image data:
// - The zlib header is checked here: deflate, a window of at most 32 KiB that the inflater is
//   then held to, the check bits, no preset dictionary.
// - Every IDAT chunk whose data is inflated must lie whole inside the image with its checksum
//   right, the last one too: IDAT is a critical chunk, and a wrong checksum on a critical chunk
//   refuses the image.
// - The output room given to the inflater stops at the last row's last byte. After it, the
//   inflater takes one step more with a byte of room: where the stream goes on with more data
//   than the rows, the image is taken as it is (libpng warns of "too much image data") and none
//   of that data is inflated; otherwise the stream must end there, in IDAT chunks, with its
//   Adler-32 right. A stream cut short of its end (its checksum missing or cut) or a wrong
//   checksum refuses the image. (libpng refuses a wrong checksum that it reads with the last
//   row's data, as where both lie in one chunk; one that it reads only after the rows, from a
//   later chunk, it merely warns of. The rule here is one: the checksum counts wherever it lies.)
// - IDAT chunks after the stream's end are not read, nor is anything after them.
// - Small chunks are copied together and inflated in one go, since every call of the inflater
//   costs far more than copying a few bytes. Such a run of chunks ends before the first whose
//   checksum is wrong, so that it is refused exactly when its data is needed.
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
// small chunks' data copied together; every chunk of it whole, its checksum right.
struct Stretch {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The IDAT chunks one stretch after another.
class ImageData {
public:
    ImageData(Bytes image, uint64_t at) : image_(image), at_(at) {}

    // The next stretch; false when the next chunk is not an IDAT chunk of a valid length, runs
    // past the image's end or has a wrong checksum.
    bool Next(Stretch* s) {
        uint32_t length = 0;
        if (!WholeIdat(at_, &length) || !ChecksumRight(image_, at_)) return false;
        if (length >= kSmallChunk) {
            *s = {image_.data + at_ + 8, length};
            at_ += 12 + uint64_t{length};
            return true;
        }
        // A run of small chunks, up to one whose checksum is wrong (left for the next stretch).
        run_.clear();
        for (;;) {
            run_.insert(run_.end(), image_.data + at_ + 8, image_.data + at_ + 8 + length);
            at_ += 12 + uint64_t{length};
            if (run_.size() >= kRunBytes || !WholeIdat(at_, &length) || length >= kSmallChunk ||
                !ChecksumRight(image_, at_)) {
                break;
            }
        }
        *s = {run_.data(), run_.size()};
        return true;
    }

private:
    bool WholeIdat(uint64_t at, uint32_t* length) const {
        if (!image_.Has(at, 8)) return false;
        *length = image_.U32BigEndian(at);
        return image_.U32BigEndian(at + 4) == kIdat && *length <= kMaxChunkLength &&
               image_.Has(at, 12 + uint64_t{*length});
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
    // The header is read here (for its window); the inflater checks the Adler-32 after the data.
    state->crc_flag = ISAL_ZLIB_NO_HDR_VER;
    ZlibHeader header;
    const auto room = static_cast<size_t>(
        std::min<uint64_t>(rows.BytesLeft(), std::max<uint64_t>(kInflatedBuffer, kRowsHeld * rows.RowLength())));
    // The rows lie in the buffer as they are unfiltered, with the slack that the kernels may use.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[room + kRowSlack]);
    size_t held = 0;  // inflated bytes in buffer, not yet taken as rows
    uint8_t past = 0;  // the room of the step after the last row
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
            const uint32_t inputBefore = state->avail_in;
            const bool after = rows.BytesLeft() == 0;
            if (after) {
                state->next_out = &past;
                state->avail_out = 1;
            } else {
                // Room in the buffer, and never past the last row: BytesLeft() counts the rows'
                // bytes not yet taken, of which `held` are already here.
                state->next_out = buffer.get() + held;
                state->avail_out = static_cast<uint32_t>(std::min<uint64_t>(room - held, rows.BytesLeft() - held));
            }
            const uint32_t space = state->avail_out;
            const int result = isal_inflate(state.get());
            const size_t made = space - state->avail_out;
            // A damaged stream or a wrong checksum, wherever the inflater finds it.
            if (result < 0) return false;
            if (after) {
                // The stream's end and its checksum right, or more data than the rows.
                if (state->block_state == ISAL_BLOCK_FINISH || made != 0) return true;
            } else {
                held += made;
                size_t used = 0;
                if (!rows.TakeRows(buffer.get(), held, &used)) return false;
                if (rows.BytesLeft() != 0) {
                    rows.DetachPriorRow();
                    std::memmove(buffer.get(), buffer.get() + used, held - used);
                    held -= used;
                    if (state->block_state == ISAL_BLOCK_FINISH) return false;  // ended before the rows
                }
            }
            if (made == 0 && state->avail_in == inputBefore) {
                // Nothing more comes of this stretch: on to the next, unless the inflater is stuck.
                if (state->avail_in != 0) return false;
                break;
            }
        }
    }
}

}  // namespace imaging::png
