// The choice of instruction set, made once per process from what the processor reports.
#include "platform/imaging/simd.h"

#if MORVANE_SIMD
#include <cpuid.h>
#endif

namespace imaging {

#if MORVANE_SIMD
namespace {

// AVX2 as the processor reports it (leaf 7) and as the system keeps its registers (leaf 1's
// OSXSAVE and XCR0's SSE and AVX state): a few questions to the processor, asked the first time
// a kernel is chosen. The compiler's __builtin_cpu_supports would link its own start-up routine,
// which asks dozens in every process, each a trip to the hypervisor in a virtual machine: a
// twentieth of the run of a thumbnailer that turns a file away.
bool HasAvx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6) != 6) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
}

}  // namespace
#endif

bool Runs(InstructionSet set) {
    switch (set) {
    case InstructionSet::Scalar:
        return true;
#if MORVANE_SIMD
    case InstructionSet::Sse2:
        return true;  // part of x86-64
    case InstructionSet::Avx2:
        return HasAvx2();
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
