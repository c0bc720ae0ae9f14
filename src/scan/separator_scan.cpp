// separator_scan.cpp: which way to scan a run takes. The first scan of the run asks the
// machine, once, and keeps the fastest way that it runs for every later scan.
#include "scan/separator_scan.h"

#include "scan/scan_implementations.h"

namespace {

struct separator_scan_state {
    instruction_set path; // the one chosen, or not_chosen before the first scan
};
separator_scan_state separator_scan;

} // namespace

void reset_separator_scan() {
    separator_scan = separator_scan_state{};
}

void set_scan_path(instruction_set path) {
    separator_scan.path = path;
}

instruction_set scan_path_taken() {
    return separator_scan.path;
}

#if VECTOR_CODE

namespace {

instruction_set chosen_path() {
    if (separator_scan.path == instruction_set::not_chosen) {
        separator_scan.path = fastest_instruction_set();
    }
    return separator_scan.path;
}

} // namespace

bool scan_separators(separator_search& search, const unsigned char* from, const unsigned char* to) {
    switch (chosen_path()) {
    case instruction_set::avx2:
        return scan_avx2(search, from, to);
    case instruction_set::sse2:
        return scan_sse2(search, from, to);
    default:
        return scan_portable(search, from, to);
    }
}

#else

// The portable scan is the only one here.
bool scan_separators(separator_search& search, const unsigned char* from, const unsigned char* to) {
    separator_scan.path = instruction_set::portable;
    return scan_portable(search, from, to);
}

#endif
