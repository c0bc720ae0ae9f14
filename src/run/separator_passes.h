// separator_passes.h: the passes over the quotes file that look for separator lines alone:
// the count, which keeps checkpoints on the way, and the way to the chosen quote; and what the
// run learns of the file after printing.
#pragma once

#include "types_and_limits.h"

// Both passes leave the stream, the line last read and their count exactly as reading line by
// line with read_line, and counting the separator lines, would.

// Reads to the end of the data, from the stream's start, but no further than the file's size
// when the host last looked at it, and returns the number of separator lines. On the way it
// keeps a checkpoint wherever one falls due (run/checkpoints.h). The passes after it read no
// further than it did (limit_to_data_end).
quote_number count_separator_lines();

// Before a count that follows one that was found changed: back to the file's start, where the
// host looks at the file again, so that the count is bounded by the file's size as it is now,
// and what changed before it began is the count's own to read.
void rewind_to_count_again();

// How the way to a separator line went: the file was as it was counted; or it was not, since
// it has changed, and is to be counted again from its start; or since a read failed on the
// way, and the run goes on, to end with its message.
enum class pass_outcome { as_counted, changed, read_failed };

// After the count: goes to just past separator line `separator` (1 is the file's first; 0 is
// the file's start), from the nearest place known to lie before it: the last checkpoint at or
// before it, or else the file's start. The file is as it was counted where neither the count
// nor the way met its end elsewhere than the count's bound and data put it (stream_end_moved),
// the checkpoint still holds its separator line, the data holds `separator` separator lines,
// and the host has seen no change since it last looked (host_quote_file_unchanged); where it
// is not, the stream stands anywhere.
pass_outcome go_past_separator_line(quote_number separator);

// Once the quote has been printed, before the file is closed: the host looks at the file once
// more, so that a cut that falls where no read for the quote went, past its end, is seen too.
void look_at_file_after_printing();
// After the quote has been printed: whether every read for it brought what the count read. A
// read that failed did not, nor did a file that ended before where the count saw its data
// end, as it was read or as the host found it after printing: wherever a cut falls, it is
// seen.
bool quote_read_whole();
