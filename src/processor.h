// processor.h: the sets of instructions that the scans and the UTF-16 decoding are written
// for, and which of them the processor, and the system that saves its registers, runs, asked
// of the processor itself.
#pragma once

// The vector code is built for x86-64, unless the build leaves it out (PORTABLE_CODE_ONLY), so
// that the portable code can be run there end to end too.
#if defined(__x86_64__) && !defined(PORTABLE_CODE_ONLY)
#define VECTOR_CODE 1
#else
#define VECTOR_CODE 0
#endif

// The portable code, which every machine runs, and on x86-64 SSE2, which every such machine
// has, and AVX2, which many have. A layer that has code for each chooses one for the run.
enum class instruction_set : unsigned char { not_chosen, portable, sse2, avx2 };

#if VECTOR_CODE

#include <cpuid.h>

// Whether the system saves the AVX registers on a task switch, as bits 1 and 2 (SSE and AVX
// state) of XCR0 say. xgetbv exists where cpuid reports OSXSAVE.
inline bool system_saves_avx_state() {
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned sse_and_avx_state = 0x6;
    return (low & sse_and_avx_state) == sse_and_avx_state;
}

// AVX2, and popcnt, which every processor with AVX2 has. Asked of the processor itself, not of
// the compiler's runtime: __builtin_cpu_supports needs a symbol and a constructor that not
// every toolchain's runtime gives (the Windows build runs no C runtime start-up code).
inline bool processor_runs_avx2() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    constexpr unsigned needed_in_leaf_1 = bit_POPCNT | bit_OSXSAVE | bit_AVX;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 ||
        (ecx & needed_in_leaf_1) != needed_in_leaf_1 || !system_saves_avx_state()) {
        return false;
    }
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0;
}

#endif

// Whether this build has code for the set of instructions, and the machine runs it.
inline bool machine_runs(instruction_set set) {
#if VECTOR_CODE
    return set != instruction_set::avx2 || processor_runs_avx2();
#else
    return set == instruction_set::portable;
#endif
}

// The fastest set that this build has code for and the machine runs. SSE2 is part of x86-64
// itself.
inline instruction_set fastest_instruction_set() {
#if VECTOR_CODE
    return processor_runs_avx2() ? instruction_set::avx2 : instruction_set::sse2;
#else
    return instruction_set::portable;
#endif
}
