// separator_scan.cpp: which way to scan a run takes. The first scan of the run asks the
// machine, once, and keeps the fastest way that it runs for every later scan.
#include "scan/separator_scan.h"

#include "processor.h"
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

namespace {

// SSE2 is part of x86-64 itself.
scan_path chosen_path() {
    if (separator_scan.path == scan_path::not_chosen) {
        separator_scan.path = processor_runs_avx2() ? scan_path::avx2 : scan_path::sse2;
    }
    return separator_scan.path;
}

} // namespace

bool machine_runs(scan_path path) {
    return path != scan_path::avx2 || processor_runs_avx2();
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
