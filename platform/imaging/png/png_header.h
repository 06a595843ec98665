// A PNG stream's signature and its header chunk (IHDR), read one way for every reader of the
// program: the decoder's format (png_chunks.cpp), what an image's header says (PeekImage), and
// the thumbnailer's check for an image whose rows it can keep as they are.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/imaging/bytes.h"

namespace imaging::png {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The header chunk's data is 13 bytes.
constexpr uint32_t kHeaderLength = 13;

// The fields of a header chunk, as they stand (not checked).
struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int compression = 0;
    int filter = 0;
    int interlace = 0;
};

// Whether `image` starts with the PNG signature.
bool HasSignature(Bytes image);
// The fields from a header chunk's 13 bytes of data.
Header HeaderFields(const uint8_t* data);
// The signature, then a header chunk of 13 bytes as the first chunk (its checksum not read):
// its fields; false for anything else.
bool ReadHeader(Bytes image, Header* header);
// The joined data of the image data (IDAT) chunks; false when a chunk does not lie whole inside
// the stream before its end chunk (IEND), or there is no image data.
bool JoinedImageData(Bytes image, std::vector<uint8_t>* data);

}  // namespace imaging::png
