// The signature, the header chunk's fields and the walk that joins the image data.
#include "platform/imaging/png/png_header.h"

#include <cstring>

namespace imaging::png {

bool HasSignature(Bytes image) { return image.Has(0, 8) && std::memcmp(image.data, kSignature, sizeof kSignature) == 0; }

Header HeaderFields(const uint8_t* data) {
    const Bytes d{data, kHeaderLength};
    Header h;
    h.width = d.U32BigEndian(0);
    h.height = d.U32BigEndian(4);
    h.bitDepth = data[8];
    h.colourType = data[9];
    h.compression = data[10];
    h.filter = data[11];
    h.interlace = data[12];
    return h;
}

bool ReadHeader(Bytes image, Header* header) {
    // The 21 bytes from offset 8 are the chunk's length, its type at 12 and its data from 16; the
    // checksum may be missing.
    if (!HasSignature(image) || !image.Has(8, 8 + kHeaderLength) || image.U32BigEndian(8) != kHeaderLength ||
        std::memcmp(image.data + 12, "IHDR", 4) != 0) {
        return false;
    }
    *header = HeaderFields(image.data + 16);
    return true;
}

bool JoinedImageData(Bytes image, std::vector<uint8_t>* data) {
    data->clear();
    for (uint64_t at = 8; image.Has(at, 12);) {
        const uint64_t length = image.U32BigEndian(at);
        // The data and the 4 checksum bytes must both be there; the sum is made in 64 bits, so a
        // length near 2^32 cannot wrap.
        if (!image.Has(at + 8, length + 4)) return false;
        const uint8_t* type = image.data + at + 4;
        // IDAT chunks of length 0 add nothing, so a stream with only such chunks fails here.
        if (std::memcmp(type, "IEND", 4) == 0) return !data->empty();
        if (std::memcmp(type, "IDAT", 4) == 0) data->insert(data->end(), type + 4, type + 4 + length);
        // Length, type and checksum take 12 bytes: from the 13-byte header chunk at 8 the walk
        // goes to 33.
        at += 12 + length;
    }
    return false;
}

}  // namespace imaging::png
