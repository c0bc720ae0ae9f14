// separator_scan_paths.h: the scans that separator_scan.cpp chooses among, one for each set of
// instructions and each in a file of its own, what they carry from stretch to stretch, and the
// walk along a long line's pieces that they share.
#pragma once

#include "line_pieces.h"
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

// Each scan counts as scan_separators (separator_scan.h) says.
bool scan_portable(separator_search& search, const unsigned char* from, const unsigned char* to);
#if defined(__x86_64__)
bool scan_sse2(separator_search& search, const unsigned char* from, const unsigned char* to);
bool scan_avx2(separator_search& search, const unsigned char* from, const unsigned char* to);
#endif

// Counts the pieces of a line that begin with the mark off search.wanted: those after the one
// that begins at `piece`, up to the line's end at `line_end`, both counted from `line`. The bytes
// before `available` may be looked at. Returns true, with found_at set, when wanted comes down
// to 0; otherwise leaves `piece` at the last piece start before the line's end, or at the one
// whose end only bytes past `available` can tell.
inline bool count_marked_pieces_after(const unsigned char* line, std::ptrdiff_t& piece,
                                      std::ptrdiff_t line_end, const unsigned char* available,
                                      separator_search& search) {
    for (;;) {
        std::size_t length = piece_length(line + piece, available);
        if (length == 0 || piece + static_cast<std::ptrdiff_t>(length) >= line_end) {
            return false;
        }
        piece += static_cast<std::ptrdiff_t>(length);
        if (line[piece] == separator_mark && --search.wanted == 0) {
            search.found_at = line + piece;
            return true;
        }
    }
}
