// The PNG writer: the rows deflated by ISA-L into one IDAT chunk, between a header and an end
// chunk checksummed with the CRC-32 of png_crc.
#include "platform/imaging/png/png_write.h"

#include <isa-l/igzip_lib.h>

#include <cstring>
#include <memory>

#include "platform/imaging/png/png_crc.h"

namespace imaging::png {

namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v)});
}

// Appends a chunk of `type` whose data is already in place at out[at ..]; its length goes
// before it and its checksum (over type and data, the CRC-32 of the PNG standard) after it.
void CloseChunk(std::vector<uint8_t>& out, size_t lengthAt) {
    const size_t dataEnd = out.size();
    const auto length = static_cast<uint32_t>(dataEnd - lengthAt - 8);
    for (int i = 0; i < 4; ++i) out[lengthAt + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    PutBigEndian(out, Crc32(0, out.data() + lengthAt + 4, uint64_t{length} + 4));
}

size_t OpenChunk(std::vector<uint8_t>& out, const char* type) {
    const size_t at = out.size();
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), type, type + 4);
    return at;
}

}  // namespace

void AssemblePng(uint32_t width, uint32_t height, const uint8_t* compressed, size_t size, std::vector<uint8_t>* out) {
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out->clear();
    out->reserve(sizeof kSignature + 25 + 12 + size + 12);
    out->insert(out->end(), kSignature, kSignature + sizeof kSignature);
    size_t chunk = OpenChunk(*out, "IHDR");
    PutBigEndian(*out, width);
    PutBigEndian(*out, height);
    out->insert(out->end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    CloseChunk(*out, chunk);
    chunk = OpenChunk(*out, "IDAT");
    out->insert(out->end(), compressed, compressed + size);
    CloseChunk(*out, chunk);
    chunk = OpenChunk(*out, "IEND");
    CloseChunk(*out, chunk);
}

size_t PngRowBytes(int width, int height) {
    const auto w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    if (width < 1 || height < 1 || h > (uint32_t{0xFFFFFFFF} - 1024) / (w * 4 + 1) / 2) return 0;
    return (w * 4 + 1) * h;
}

bool EncodePngRows(int pictureWidth, int pictureHeight, const uint8_t* rows, std::vector<uint8_t>* out) {
    const auto width = static_cast<size_t>(pictureWidth), height = static_cast<size_t>(pictureHeight);
    const size_t total = PngRowBytes(pictureWidth, pictureHeight);
    if (total == 0) return false;
    // Deflate never grows data by more than its stored blocks' headers (5 bytes each 64 KiB)
    // and the zlib header and checksum. Left as it comes, the room's pages that the deflate
    // does not reach are never touched.
    const size_t room = total + total / 1024 + 256;
    const auto compressed = std::make_unique_for_overwrite<uint8_t[]>(room);
    // Every field set, the checksums' and history's too: a stream set up for stateless calls
    // alone leaves some of them as they were.
    isal_zstream stream;
    isal_deflate_init(&stream);
    // Level 0: in a run of its own, the first deflate at level 1 took 200 us more (its larger
    // state's pages), for a stream of about half the size; a thumbnail is a few kilobytes either way.
    stream.level = 0;
    stream.gzip_flag = IGZIP_ZLIB;
    stream.end_of_stream = 1;
    stream.flush = NO_FLUSH;
    stream.next_in = const_cast<uint8_t*>(rows);
    stream.avail_in = static_cast<uint32_t>(total);
    stream.next_out = compressed.get();
    stream.avail_out = static_cast<uint32_t>(room);
    if (isal_deflate_stateless(&stream) != COMP_OK) return false;
    AssemblePng(static_cast<uint32_t>(width), static_cast<uint32_t>(height), compressed.get(), stream.total_out, out);
    return true;
}

bool EncodePng(const Picture& picture, std::vector<uint8_t>* out) {
    const size_t total = PngRowBytes(picture.width, picture.height);
    if (total == 0) return false;
    const auto width = static_cast<size_t>(picture.width), stride = width * 4 + 1;
    const auto rows = std::make_unique_for_overwrite<uint8_t[]>(total);
    for (size_t y = 0; y < static_cast<size_t>(picture.height); ++y) {
        rows[y * stride] = 0;  // filter type None
        std::memcpy(&rows[y * stride + 1], &picture.rgba[y * width * 4], width * 4);
    }
    return EncodePngRows(picture.width, picture.height, rows.get(), out);
}

}  // namespace imaging::png
