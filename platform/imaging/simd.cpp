// The choice of instruction set, made once per process from what the processor reports.
#include "platform/imaging/simd.h"

namespace imaging {

bool Runs(InstructionSet set) {
    switch (set) {
    case InstructionSet::Scalar:
        return true;
#if MORVANE_SIMD
    case InstructionSet::Sse2:
        return true;  // part of x86-64
    case InstructionSet::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    default:
        return false;
#endif
    }
    return false;
}

InstructionSet ChosenInstructionSet() {
    static const InstructionSet chosen = Runs(InstructionSet::Avx2)   ? InstructionSet::Avx2
                                         : Runs(InstructionSet::Sse2) ? InstructionSet::Sse2
                                                                      : InstructionSet::Scalar;
    return chosen;
}

const char* NameOf(InstructionSet set) {
    switch (set) {
    case InstructionSet::Scalar: return "scalar";
    case InstructionSet::Sse2: return "sse2";
    case InstructionSet::Avx2: return "avx2";
    }
    return "?";
}

}  // namespace imaging
