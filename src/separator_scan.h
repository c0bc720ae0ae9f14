// separator_scan.h: the scan of the stream's bytes for separator lines, without cutting them
// into lines, by whichever of the scans of separator_scan_paths.h the machine runs fastest.
#pragma once

#include "separator_scan_paths.h"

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
