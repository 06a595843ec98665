// A PNG row's unfiltered samples expanded to 8-bit BGRA words (0xAARRGGBB), as libpng's expansion
// gives them: the high byte of 16-bit samples, grey scaled up, the palette looked up, the
// transparency chunk turned into alpha.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/imaging/png/png_format.h"
#include "platform/imaging/simd.h"

namespace imaging::png {

// The kernels of the commonest expansion and of the platform's mask of a PNG image. Each does
// what it can of a row, many pixels a step, and says how many pixels it did; the scalar loops
// do the rest (and all of it where the set has none).
struct ExpandKernels {
    InstructionSet set;
    // 8-bit RGBA pixels to 0xAARRGGBB words.
    size_t (*rgbaToWords)(const uint8_t* in, size_t count, uint32_t* out);
    // The AND mask of the words: 1 where the alpha is below 255, else 0.
    size_t (*maskOfWords)(const uint32_t* colour, size_t count, uint8_t* mask);
};
const ExpandKernels& ScalarExpandKernels();
#if MORVANE_SIMD
const ExpandKernels& Sse2ExpandKernels();
const ExpandKernels& Avx2ExpandKernels();
#endif
// The kernels of `set`, or nullptr when this build or processor has none.
const ExpandKernels* ExpandKernelsFor(InstructionSet set);

// The platform's mask of `count` words of a PNG image: 1 wherever the alpha is below 255.
void MaskOfRow(const uint32_t* colour, uint32_t count, uint8_t* mask);

// Expands `columns` pixels of one row of a pass, packed as the format stores them, into `out`.
void ExpandRow(const Format& f, const uint8_t* in, uint32_t columns, uint32_t* out);

}  // namespace imaging::png
