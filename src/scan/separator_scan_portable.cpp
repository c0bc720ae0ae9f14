// separator_scan_portable.cpp: the scan that every machine runs: the Ctrl-Z and each line feed
// found with memchr, and the piece starts of each line looked at.
#include "scan/scan_implementations.h"

#include "text/line_pieces.h"

#include <cstring>

namespace {

// How far ahead the scan looks for a Ctrl-Z at once: far enough that the search costs little a
// byte, and near enough that a scan that stops after a few lines, as the count does where a
// checkpoint falls due, has not searched the rest of the read for nothing. Where no
// checkpoints are kept (VORSANDE.COM), a scan stops only at the end of its stretch or of the
// data, so it looks for a Ctrl-Z in the whole stretch at once, which takes less code.
constexpr std::size_t ctrl_z_lookahead = 4096;

const unsigned char* first_ctrl_z(const unsigned char* from, const unsigned char* to) {
    return static_cast<const unsigned char*>(
        std::memchr(from, ctrl_z, static_cast<std::size_t>(to - from)));
}

// The carriage return that read_line drops before a line feed moves no piece start: pieces
// start where the rule of text/line_pieces.h puts them from the line's start either way, and a
// piece that starts at that carriage return (after a line of 255 characters, say) does not
// start with the mark. A piece that begins at a line's start is looked at here; a piece that
// began before `from` was looked at before.
bool scan_lines(separator_search& search, const unsigned char* from, const unsigned char* to) {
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
    return false;
}

// Scans from `from` to `to`, ended at the first Ctrl-Z among them.
bool scan_part(separator_search& search, const unsigned char* from, const unsigned char* to) {
    const unsigned char* found_ctrl_z = first_ctrl_z(from, to);
    if (scan_lines(search, from, found_ctrl_z != nullptr ? found_ctrl_z : to)) {
        return true;
    }
    search.ctrl_z = found_ctrl_z;
    return false;
}

} // namespace

// The stretch is scanned a part at a time, each ended at its first Ctrl-Z: a piece that runs
// from one part into the next is carried as from one stretch to the next.
bool scan_portable(separator_search& search, const unsigned char* from, const unsigned char* to) {
    if constexpr (checkpoint_capacity == 0) {
        return scan_part(search, from, to);
    }
    for (const unsigned char* part = from; part < to;) {
        auto left = static_cast<std::size_t>(to - part);
        const unsigned char* part_end = left > ctrl_z_lookahead ? part + ctrl_z_lookahead : to;
        if (scan_part(search, part, part_end)) {
            return true;
        }
        if (search.ctrl_z != nullptr) {
            return false;
        }
        part = part_end;
    }
    return false;
}
