// The one place where the instruction set of the hand-written kernels is chosen: once, from what
// the processor has, among the sets this build holds. A build with MORVANE_SIMD off (or for a
// processor other than x86-64) holds only the scalar kernels.
#pragma once

namespace imaging {

enum class InstructionSet { Scalar, Sse2, Avx2 };

// The set this process uses, chosen at its first call.
InstructionSet ChosenInstructionSet();
// Whether this build holds kernels for `set` and the processor runs them.
bool Runs(InstructionSet set);
const char* NameOf(InstructionSet set);

}  // namespace imaging
