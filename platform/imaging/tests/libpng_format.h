// The tests' and the fuzzer's oracle for the chunk reader: libpng's own reading of the chunks
// before the image data, linked into them alone (never into the program).
#pragma once
#include <cstdint>

#include "platform/imaging/bytes.h"
#include "platform/imaging/png/png_chunks.h"
#include "platform/imaging/png/png_format.h"

namespace libpng_format {

// What libpng makes of `image`'s chunks up to its first IDAT chunk's header, as ReadFormat
// answers: the offset of that chunk, or 0 where libpng refused the stream, the budget (charged
// for the rows once every chunk was taken) was spent or the stream ended first.
uint64_t ReadFormatWithLibpng(imaging::Bytes image, uint32_t width, uint32_t height, imaging::Budget* budget,
                              imaging::png::Format* format);

}  // namespace libpng_format
