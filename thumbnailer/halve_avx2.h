// The halving's sums of an old row (thumbnail.cpp's HalverSse2), eight old pixels a step with
// AVX2; called only where the processor has it (imaging::ChosenInstructionSet).
#pragma once
#include <cstddef>
#include <cstdint>

namespace thumbnail {

// Adds the old row's pairs of pixels (4 bytes each, alpha last), premultiplied by their alpha,
// to the 32-bit sums of the new row's first pixels (or sets them, for `first`), four new pixels
// a step: the sums of new pixels 0 .. n - 1 for the n it returns, a multiple of 4 up to `width`.
size_t AddHalvedPairsAvx2(const uint8_t* row, size_t width, bool first, uint32_t* sums);

}  // namespace thumbnail
