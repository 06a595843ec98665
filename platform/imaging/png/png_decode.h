// The PNG decoder's entry: the chunks before the image data read by our own header reader
// (png_chunks), the image data inflated, unfiltered and expanded here, and the rows scaled as
// they come.
#pragma once
#include <cstdint>

#include "platform/imaging/image.h"

namespace imaging::png {

// DecodePngImage, also telling what the rows were charged against the budget: their bytes once
// they were accounted for, 0 when the image was refused before that.
bool Decode(Bytes image, DecodedImage* out, const DecodeTo& to, uint64_t* charged);

}  // namespace imaging::png
