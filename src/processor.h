// processor.h: whether the processor, and the system that saves its registers, runs AVX2, asked
// of the processor itself, for the layers that choose their vector code by it.
#pragma once

#if defined(__x86_64__)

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
