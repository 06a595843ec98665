// The one PNG writer of the program: 8-bit RGBA streams, made whole in memory before any file is
// touched, for the thumbnails and the PNG save alike. The rows are left unfiltered (an icon is
// flat colours and whole-pixel repeats, which deflate finds by itself) and deflated by ISA-L at
// its fastest level into one zlib stream. Against libpng with zlib at level 3 this took a
// 256 x 256 thumbnail from about a millisecond to a twentieth of one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/rgba.h"

namespace imaging::png {

// The bytes of a PNG image's rows of width x height 8-bit RGBA pixels, each behind its filter
// byte; 0 for no pixels or more than one deflate call and the stream's 32-bit lengths take.
size_t PngRowBytes(int width, int height);

// The PNG stream of `picture`; false when it has no pixels or the deflate fails.
bool EncodePng(const Picture& picture, std::vector<uint8_t>* out);
// The PNG stream of width x height pixels from the rows at `rows` (PngRowBytes of them, each
// behind its filter byte, as the halver lays them out).
bool EncodePngRows(int width, int height, const uint8_t* rows, std::vector<uint8_t>* out);
// An 8-bit RGBA PNG stream of width x height whose one IDAT chunk holds `compressed`: a zlib
// stream of filtered rows made already (an 8-bit RGBA PNG's own image data).
void AssemblePng(uint32_t width, uint32_t height, const uint8_t* compressed, size_t size, std::vector<uint8_t>* out);

}  // namespace imaging::png
