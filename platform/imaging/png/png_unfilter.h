// Undoing the five PNG filters on a row of filtered bytes: a scalar reference for each, and the
// kernels of each instruction set, which give the same bytes faster. A filtered row is its
// filter byte, then `length` bytes; the prior row is the previous row of the pass unfiltered
// (zeros before the first); `bpp` is the bytes of a complete pixel, at least 1.
//
// The kernels move whole words: a pixel of 3 bytes as 4, of 6 as 8. So every row they are given
// (in, prior and out) has kRowSlack bytes of room after its length, which they may read and
// write; what they leave there means nothing. Their output is never their input.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/imaging/simd.h"

namespace imaging::png {

// The room after a row that the kernels may read and write.
constexpr size_t kRowSlack = 8;

enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The scalar reference: undoes `filter` on the `length` bytes at `in` into `out`. False for a
// filter that does not exist. `out` may be `in` itself, never `prior`.
bool UnfilterRowReference(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length,
                          size_t bpp);

// The kernels of one instruction set. Each gives exactly the bytes of the reference.
struct UnfilterKernels {
    InstructionSet set;
    // Undoes one row; as the reference.
    bool (*row)(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t length, size_t bpp);
    // How many Paeth rows of 3- or 4-byte pixels `paethRows` undoes together; 0 when it does not.
    int paethRowsTogether;
    // Undoes the Paeth filter of `paethRowsTogether` consecutive rows of `columns` pixels of
    // `bpp` (3 or 4) bytes: in[k] is row k's filtered bytes, `prior` the row above the first,
    // out[k] receives row k. The last output may be `prior` itself: each prior byte is read
    // before it is written.
    void (*paethRows)(const uint8_t* const* in, const uint8_t* prior, uint8_t* const* out, uint32_t columns,
                      size_t bpp);
};

const UnfilterKernels& ScalarUnfilterKernels();
#if MORVANE_SIMD
const UnfilterKernels& Sse2UnfilterKernels();
const UnfilterKernels& Avx2UnfilterKernels();
#endif
// The kernels of `set`, or nullptr when this build does not hold them or the processor cannot
// run them.
const UnfilterKernels* UnfilterKernelsFor(InstructionSet set);
// The kernels of ChosenInstructionSet().
const UnfilterKernels& ChosenUnfilterKernels();

}  // namespace imaging::png
