// The halver's kernels (resample.h), one set per instruction set, each in a file of its own
// built for that set. This header holds nothing that a kernel's file could build for its own
// set and share by mistake.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/imaging/simd.h"

namespace imaging {

// The halver's kernels. Each does a part of a row from its start and says how far it came;
// the scalar code does the rest, with the same sums and means.
struct HalveKernels {
    InstructionSet set;
    // Adds the old row's pairs of pixels, premultiplied by their alpha (the alpha by 1), to the
    // 32-bit sums of new pixels 0 .. n - 1 (or sets them, for `first`); returns n.
    size_t (*addPairs)(const uint8_t* row, size_t width, bool first, uint32_t* sums);
    // The means over an area of 4 of new pixels 0 .. n - 1 from their sums, as Means(4) makes
    // them; returns n.
    size_t (*means)(const uint32_t* sums, size_t width, uint8_t* out);
};
const HalveKernels& ScalarHalveKernels();
#if MORVANE_SIMD
const HalveKernels& Sse2HalveKernels();
const HalveKernels& Avx2HalveKernels();
size_t AddHalvedPairsSse2(const uint8_t* row, size_t width, bool first, uint32_t* sums);
#endif
// The kernels of `set`, or nullptr when this build or processor has none.
const HalveKernels* HalveKernelsFor(InstructionSet set);

}  // namespace imaging
