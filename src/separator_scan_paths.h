// separator_scan_paths.h: the scans that separator_scan.cpp chooses among, each in a file of
// its own, and the rule of pieces that they share.
#pragma once

#include "separator_scan.h"

#include <cstddef>

bool scan_portable(separator_search& search, const unsigned char* from, const unsigned char* to);
#if defined(__x86_64__)
bool scan_sse2(separator_search& search, const unsigned char* from, const unsigned char* to);
bool scan_avx2(separator_search& search, const unsigned char* from, const unsigned char* to);
#endif

// Counts the pieces of one line that begin with the mark off search.wanted. The pieces begin
// at `piece` and every 255 bytes on, up to the line's end at `line_end`, both counted from
// `line`. Returns true, with found_at set, when wanted comes down to 0; otherwise leaves
// `piece` at the first piece start past the line's end.
inline bool count_marked_pieces(const unsigned char* line, std::size_t& piece, std::size_t line_end,
                                separator_search& search) {
    for (; piece < line_end; piece += longest_line) {
        if (line[piece] == separator_mark && --search.wanted == 0) {
            search.found_at = line + piece;
            return true;
        }
    }
    return false;
}
