// A PNG row's unfiltered samples expanded to 8-bit BGRA words (0xAARRGGBB), as libpng's expansion
// gives them: the high byte of 16-bit samples, grey scaled up, the palette looked up, the
// transparency chunk turned into alpha.
#pragma once
#include <cstdint>

#include "platform/imaging/png/png_format.h"

namespace imaging::png {

// Expands `columns` pixels of one row of a pass, packed as the format stores them, into `out`.
void ExpandRow(const Format& f, const uint8_t* in, uint32_t columns, uint32_t* out);

}  // namespace imaging::png
