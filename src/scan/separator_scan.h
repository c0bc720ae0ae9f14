// separator_scan.h: the scan of a stretch of the stream for separator lines, without cutting
// it into lines, by the fastest of the ways to scan that the machine runs: what the passes
// use, and what the tests set.
#pragma once

#include "processor.h"
#include "types_and_limits.h"

#include <cstddef>

// What a pass carries from one stretch to the next, and what a scan reports.
struct separator_search {
    quote_number wanted;           // the separator lines still to be counted off
    std::ptrdiff_t piece_start;    // where the piece that runs into the stretch began, from the
                                   // stretch's first byte: 0 where a piece (a line, say) begins
                                   // there, less than 0 where it began that far before
    const unsigned char* found_at; // once wanted is 0: where the last one counted begins
    const unsigned char* ctrl_z;   // the Ctrl-Z that the scan met, where the data ends; or null
};

// Counts the separator lines of the stretch from `from` to `to` off search.wanted, and leaves
// search.piece_start as it stands at `to`, for the next stretch. Returns whether wanted came
// down to 0. The scan looks for the Ctrl-Z that ends the data on its way: where it meets one
// before wanted comes down to 0, it counts only the separator lines before it, sets ctrl_z to
// it and goes no further. (A scan may also set ctrl_z to a Ctrl-Z that it met after the
// separator line that brought wanted to 0; the data ends there all the same.) The scan may look at
// the 8 bytes before `from` (stretch_history), and up to scan_overrun bytes past `to`; only those
// before `from` that belong to the piece that runs into the stretch change a result.
bool scan_separators(separator_search& search, const unsigned char* from, const unsigned char* to);

// The scans take the way of one set of instructions (processor.h). The first scan of a run
// chooses the fastest that the machine runs and keeps it for the rest of the run: the machine
// is asked once.
void reset_separator_scan();
// The way that the scans take from now on, for the tests, which try each in turn; not_chosen
// leaves the choice to the next scan.
void set_scan_path(instruction_set path);
// The way that the scans take: not_chosen before the first scan of the run.
instruction_set scan_path_taken();
