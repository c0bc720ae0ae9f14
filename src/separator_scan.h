// separator_scan.h: the scans that count separator lines in the stream without cutting it
// into lines, and the rules of lines and pieces that they share with the line reader.
//
// The program's words for the quotes file and for reading it:
//   line            the bytes up to a line feed, or up to the end of the data.
//   piece           what read_line delivers of a line: its first 255 characters, the next
//                   255, and so on to the line's end. A shorter line is one piece.
//   separator line  a piece whose first character is the mark, a tilde.
//   quote           the pieces after a separator line (or the file's start) up to the next
//                   separator line (or the end of the data); quotes count from 1.
//   read            the bytes that one read of the host brings, up to the first Ctrl-Z.
//   window          the 256 bytes in which read_line looks for the end of its piece.
//   pass            a scan of the stream for separator lines: the count, over the whole
//                   file, and the skip, up to the chosen quote.
//   stretch         the bytes that one call of a scan looks at: a read, or its rest.
//   block           the 64 bytes that a vector scan looks at in one step.
//   draw            one number of the generator, 0 to 32767 (random_choice.h).
#pragma once

#include "random_choice.h"

#include <cstddef>

constexpr unsigned char line_feed = 0x0A;
constexpr char separator_mark = '~';
// The most characters of a piece.
constexpr std::size_t longest_line = 255;

// How far a scan may look past the end of its stretch (the vector scans load whole blocks),
// besides the byte before its start; what those bytes hold changes no result.
constexpr std::size_t scan_overrun = 64;

// The ways to scan: the portable one, and on x86-64 those with SSE2, which every such machine
// has, and with AVX2, where the machine has it. The first scan chooses the fastest that the
// machine runs, unless one has been chosen; machines other than x86-64 have the portable one.
enum class scan_path : unsigned char { not_chosen, portable, sse2, avx2 };

struct separator_scan_state {
    scan_path path;
};
extern separator_scan_state separator_scan;
void reset_separator_scan();

bool machine_runs(scan_path path);

// What a pass carries from one stretch to the next.
struct separator_search {
    quote_number wanted;           // the separator lines still to be counted off
    std::size_t piece_distance;    // how far into the stretch the next piece begins (0: at its
                                   // first byte, as at the start of a line)
    const unsigned char* found_at; // once wanted is 0: where the last one counted begins
};

// Counts the separator lines of the stretch from `from` to `to` off search.wanted and leaves
// search.piece_distance as it stands at `to`. Returns whether wanted came down to 0.
bool scan_separators(separator_search& search, const unsigned char* from, const unsigned char* to);
