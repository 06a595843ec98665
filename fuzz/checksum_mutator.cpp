// libFuzzer's mutator for the fuzzers that take PNG or icon bytes: libFuzzer's own mutations,
// then every PNG stream in the input (a bare one, or one inside an icon file or a program's
// resources: wherever its signature stands) has its checksums put right: the zlib header's check
// bits and the Adler-32 of the IDAT chunks' stream, then the CRC of every chunk that lies whole
// in the input. The decoder checks them as libpng does, so without this almost every mutation
// would end at the first checksum. One mutation in 16 is left as it came, so that the wrong
// checksums' refusals are fuzzed too.
//
// The cross-over joins the start of one input to the end of another, cut where chunks begin
// when both hold PNG streams (a palette, a transparency chunk or image data from one image into
// another, a PNG's tail into an icon file), elsewhere anywhere; then the checksums are put right.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;
// No more than this is inflated to find a stream's end: more than the rows of a 1024 x 1024
// 16-bit RGBA image, the largest an icon can hold.
constexpr uint64_t kMaxInflated = 16u << 20;

uint32_t BigEndian(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
void PutBigEndian(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

struct Chunk {
    size_t at;       // its length field
    uint32_t length;
    bool idat;
};

// The chunks of the PNG stream whose signature is at `at`, up to the first that does not lie
// whole in the input.
std::vector<Chunk> ChunksOf(const uint8_t* data, size_t size, size_t at) {
    std::vector<Chunk> chunks;
    for (at += 8; at + 12 <= size;) {
        const uint32_t length = BigEndian(data + at);
        if (length > kMaxChunkLength || length > size - at - 12) break;
        chunks.push_back({at, length, std::memcmp(data + at + 4, "IDAT", 4) == 0});
        at += 12 + size_t{length};
    }
    return chunks;
}

std::vector<size_t> Signatures(const uint8_t* data, size_t size) {
    std::vector<size_t> found;
    for (size_t at = 0; size >= 8 && at <= size - 8; ++at) {
        if (data[at] == kSignature[0] && std::memcmp(data + at, kSignature, 8) == 0) found.push_back(at);
    }
    return found;
}

// Puts right the zlib header's check bits and the Adler-32 of the stream in the first run of
// IDAT chunks among `chunks`, where the stream ends inside them.
void RepairStream(uint8_t* data, const std::vector<Chunk>& chunks) {
    // Where each byte of the joined stream lies in the input.
    std::vector<size_t> where;
    std::vector<uint8_t> stream;
    for (const Chunk& c : chunks) {
        if (!c.idat) {
            if (!stream.empty()) break;
            continue;
        }
        for (uint32_t i = 0; i < c.length; ++i) {
            where.push_back(c.at + 8 + i);
            stream.push_back(data[c.at + 8 + i]);
        }
    }
    if (stream.size() < 2 + 4 || (stream[0] & 0x0F) != 8 || (stream[0] >> 4) > 7 || (stream[1] & 0x20) != 0) return;
    const auto flags = static_cast<uint8_t>((stream[1] & 0xE0) | (31 - (stream[0] * 256 + (stream[1] & 0xE0)) % 31) % 31);
    data[where[1]] = stream[1] = flags;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return;
    uint8_t out[16384];
    uLong adler = adler32(0, nullptr, 0);
    uint64_t inflated = 0;
    z.next_in = stream.data() + 2;
    z.avail_in = static_cast<uInt>(stream.size() - 2);
    int result = Z_OK;
    while (result == Z_OK && inflated <= kMaxInflated) {
        z.next_out = out;
        z.avail_out = sizeof out;
        result = inflate(&z, Z_NO_FLUSH);
        const size_t made = sizeof out - z.avail_out;
        adler = adler32(adler, out, static_cast<uInt>(made));
        inflated += made;
        if (result == Z_OK && made == 0) break;
    }
    const size_t end = stream.size() - z.avail_in;
    inflateEnd(&z);
    if (result != Z_STREAM_END || end + 4 > stream.size()) return;
    for (int i = 0; i < 4; ++i) data[where[end + static_cast<size_t>(i)]] = static_cast<uint8_t>(adler >> (24 - 8 * i));
}

void RepairChecksums(uint8_t* data, size_t size) {
    for (size_t at : Signatures(data, size)) {
        const std::vector<Chunk> chunks = ChunksOf(data, size, at);
        RepairStream(data, chunks);
        for (const Chunk& c : chunks) {
            PutBigEndian(data + c.at + 8 + c.length,
                         static_cast<uint32_t>(crc32(0, data + c.at + 4, static_cast<uInt>(c.length) + 4)));
        }
    }
}

// The offsets where the chunks of the input's PNG streams begin.
std::vector<size_t> ChunkStarts(const uint8_t* data, size_t size) {
    std::vector<size_t> starts;
    for (size_t at : Signatures(data, size)) {
        for (const Chunk& c : ChunksOf(data, size, at)) starts.push_back(c.at);
    }
    return starts;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 16 != 0) RepairChecksums(data, size);
    return size;
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed) {
    std::minstd_rand random(seed);
    const auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(random() % n); };
    const std::vector<size_t> starts1 = ChunkStarts(data1, size1), starts2 = ChunkStarts(data2, size2);
    size_t cut1 = pick(size1 + 1), cut2 = pick(size2 + 1);
    if (!starts1.empty() && !starts2.empty() && random() % 4 != 0) {
        cut1 = starts1[pick(starts1.size())];
        cut2 = starts2[pick(starts2.size())];
    }
    const size_t head = std::min(cut1, maxOutSize), tail = std::min(size2 - cut2, maxOutSize - head);
    std::memcpy(out, data1, head);
    std::memcpy(out + head, data2 + cut2, tail);
    RepairChecksums(out, head + tail);
    return head + tail;
}
