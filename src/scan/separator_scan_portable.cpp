// separator_scan_portable.cpp: the scan that every machine runs: the Ctrl-Z and each line feed
// found with memchr, and the piece starts of each line looked at.
#include "scan/scan_implementations.h"

#include "text/line_pieces.h"

#include <cstring>

namespace {

const unsigned char* first_ctrl_z(const unsigned char* from, const unsigned char* to) {
    return static_cast<const unsigned char*>(
        std::memchr(from, ctrl_z, static_cast<std::size_t>(to - from)));
}

} // namespace

// The carriage return that read_line drops before a line feed moves no piece start: pieces
// start where the rule of text/line_pieces.h puts them from the line's start either way, and a
// piece that starts at that carriage return (after a line of 255 characters, say) does not
// start with the mark. A piece that begins at a line's start is looked at here; a piece that
// began before the stretch was looked at with the stretch before.
bool scan_portable(separator_search& search, const unsigned char* from, const unsigned char* to) {
    const unsigned char* found_ctrl_z = first_ctrl_z(from, to);
    to = found_ctrl_z != nullptr ? found_ctrl_z : to;
    const unsigned char* line = from;
    std::ptrdiff_t piece = search.piece_start; // the current piece, from the line's start
    while (line < to) {
        if (piece == 0 && *line == separator_mark && --search.wanted == 0) {
            search.found_at = line;
            return true;
        }
        auto left = static_cast<std::size_t>(to - line);
        const auto* feed = static_cast<const unsigned char*>(std::memchr(line, line_feed, left));
        auto line_end = static_cast<std::ptrdiff_t>(feed != nullptr ? feed - line : to - line);
        if (count_marked_pieces_after(line, piece, line_end, to, search.wanted)) {
            search.found_at = line + piece;
            return true;
        }
        if (feed == nullptr) {
            piece -= line_end;
            break;
        }
        line = feed + 1;
        piece = 0;
    }
    search.piece_start = piece;
    search.ctrl_z = found_ctrl_z;
    return false;
}
