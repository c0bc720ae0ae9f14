// separator_scan.cpp: which way to scan a run takes. The first scan of the run asks the
// machine, once, and keeps the fastest way that it runs for every later scan.
#include "scan/separator_scan.h"

#include "scan/scan_implementations.h"

namespace {

struct separator_scan_state {
    scan_path path; // the one chosen, or not_chosen before the first scan
};
separator_scan_state separator_scan;

} // namespace

void reset_separator_scan() {
    separator_scan = separator_scan_state{};
}

void set_scan_path(scan_path path) {
    separator_scan.path = path;
}

scan_path scan_path_taken() {
    return separator_scan.path;
}

#if VECTOR_SCANS

#include <cpuid.h>

namespace {

// Whether the system saves the AVX registers on a task switch, as bits 1 and 2 (SSE and AVX
// state) of XCR0 say. xgetbv exists where cpuid reports OSXSAVE.
bool system_saves_avx_state() {
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned sse_and_avx_state = 0x6;
    return (low & sse_and_avx_state) == sse_and_avx_state;
}

// Asked of the processor itself, not of the compiler's runtime: __builtin_cpu_supports needs
// a symbol and a constructor that not every toolchain's runtime gives (the Windows build runs
// no C runtime start-up code).
bool machine_has_avx2() {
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

// SSE2 is part of x86-64 itself.
scan_path chosen_path() {
    if (separator_scan.path == scan_path::not_chosen) {
        separator_scan.path = machine_has_avx2() ? scan_path::avx2 : scan_path::sse2;
    }
    return separator_scan.path;
}

} // namespace

bool machine_runs(scan_path path) {
    return path != scan_path::avx2 || machine_has_avx2();
}

bool scan_separators(separator_search& search, const unsigned char* from, const unsigned char* to) {
    switch (chosen_path()) {
    case scan_path::avx2:
        return scan_avx2(search, from, to);
    case scan_path::sse2:
        return scan_sse2(search, from, to);
    default:
        return scan_portable(search, from, to);
    }
}

#else

bool machine_runs(scan_path path) {
    return path == scan_path::portable;
}

// The portable scan is the only one here.
bool scan_separators(separator_search& search, const unsigned char* from, const unsigned char* to) {
    separator_scan.path = scan_path::portable;
    return scan_portable(search, from, to);
}

#endif
