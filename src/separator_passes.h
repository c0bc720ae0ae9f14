// separator_passes.h: the passes over the quotes file that look for separator lines alone:
// the count, which keeps checkpoints on the way, and the way to the chosen quote.
#pragma once

#include "types_and_limits.h"

// Both leave the stream, line_buffer's first byte and their count exactly as reading line by
// line with read_line, and counting the separator lines, would.

// Reads to the end of the data, from the stream's start, and returns the number of separator
// lines. On the way it keeps a checkpoint wherever one falls due (checkpoints.h). The passes
// after it read no further than it did (limit_to_data_end).
quote_number count_separator_lines();

// After the count: goes to just past separator line `separator` (1 is the file's first; 0 is
// the file's start), from the nearest place known to lie before it: the last checkpoint at or
// before it, or else the file's start. Returns whether it found the file as it was counted:
// the checkpoint still holds its separator line, the data holds `separator` separator lines,
// and the host has seen no change since it last looked (host_quote_file_unchanged). Where it
// did not, the stream stands anywhere: the file is to be counted again from its start.
bool go_past_separator_line(quote_number separator);
