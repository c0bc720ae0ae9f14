// separator_scan.h: the scans that count the separator lines in the stream's bytes without
// cutting them into lines, and the choice among them.
#pragma once

#include "types_and_limits.h"

#include <cstddef>

// What a pass carries from one stretch to the next.
struct separator_search {
    quote_number wanted;           // the separator lines still to be counted off
    std::ptrdiff_t piece_start;    // where the piece that runs into the stretch began, from the
                                   // stretch's first byte: 0 where a piece (a line, say) begins
                                   // there, less than 0 where it began that far before
    const unsigned char* found_at; // once wanted is 0: where the last one counted begins
    const unsigned char* end_mark; // a Ctrl-Z that the scan met, where the data ends; or null
};

// Counts the separator lines of the stretch from `from` to `to` off search.wanted, and leaves
// search.piece_start as it stands at `to`, for the next stretch. Returns whether wanted came
// down to 0. The scan may look at the 8 bytes before `from` (stretch_history), and up to
// scan_overrun bytes past `to`; only those before `from` that belong to the piece that runs
// into the stretch change a result.
//
// Where scan_meets_end_marks(), the scan also looks for the Ctrl-Z that ends the data: it
// counts only the separator lines before the first one, sets end_mark to it and goes no
// further. Other scans are given stretches that the stream has ended at it.
bool scan_separators(separator_search& search, const unsigned char* from, const unsigned char* to);
bool scan_meets_end_marks();

// The ways to scan, one for each set of instructions: the portable one, which every machine
// runs, and on x86-64 SSE2, which every such machine has, and AVX2, which many have.
enum class scan_path : unsigned char { not_chosen, portable, sse2, avx2 };

// The first scan of a run chooses the fastest path that the machine runs, unless one has been
// set (the tests set each in turn), and keeps it for the rest of the run: the machine is asked
// once.
struct separator_scan_state {
    scan_path path; // the one chosen, or not_chosen before the first scan
};
extern separator_scan_state separator_scan;
void reset_separator_scan();

bool machine_runs(scan_path path);
