// separator_scan_portable.cpp: the scan that every machine runs: each line feed found with
// memchr, and the piece starts of each line looked at.
#include "separator_scan_paths.h"

// The carriage return that read_line drops before a line feed moves no piece start: pieces
// start every 255 bytes from the line's start either way, and a piece that starts at that
// carriage return (after a line of 255 characters, say) does not start with the mark.
bool scan_portable(separator_search& search, const unsigned char* from, const unsigned char* to) {
    const unsigned char* line = from;
    std::size_t piece = search.piece_distance; // from the line's start
    for (;;) {
        auto left = static_cast<std::size_t>(to - line);
        const auto* feed =
            static_cast<const unsigned char*>(__builtin_memchr(line, line_feed, left));
        std::size_t line_length = feed != nullptr ? static_cast<std::size_t>(feed - line) : left;
        if (count_marked_pieces(line, piece, line_length, search)) {
            return true;
        }
        if (feed == nullptr) {
            search.piece_distance = piece - line_length;
            return false;
        }
        line = feed + 1;
        piece = 0;
    }
}
