// separator_scan_blocks.h: the loop of the vector scans over the blocks of a stretch, which
// the SSE2 and the AVX2 scan each build with their own block operations.
//
// A line begins at the stretch's first byte (when piece_distance is 0) and after every line
// feed. So a block's line starts are where the byte before holds a line feed: the scans load
// each block twice, once one byte earlier, and compare both loads at once. A line start that
// holds the mark begins a separator line, and its bit is counted off `wanted`.
//
// The pieces of a long line begin 255, 510, ... bytes after its start, where no line feed
// stands before them, so the comparison does not see them. They can only lie in a block that
// begins three blocks (192 bytes) or more after the block in which the last line began: even
// a line that begins at that block's first byte has its first piece start 255 bytes on, in
// the block that begins 192 bytes on (255 rounded down to whole blocks). When the
// loop comes to such a block, and no line begins at the block's first byte, it crosses the
// line at hand with memchr instead, looking only at its piece starts, and goes on from the
// block that holds the line's end.
//
// At the end of the stretch, piece_distance says where the next piece begins, so that the
// next stretch goes on where this one stopped. Offsets count from the stretch's start.
#pragma once

#include "separator_scan_paths.h"

#include <cstdint>

#define SCAN_INLINE inline __attribute__((always_inline))

// A block is as many bytes as a mask has bits.
using bits = std::uint64_t;
constexpr std::size_t block_size = 64;
static_assert(block_size == sizeof(bits) * 8, "one bit of a mask for each byte of a block");
static_assert(scan_overrun >= block_size,
              "a block loaded at the stretch's end stays in the buffer");

// How far after the block in which the last line began a piece can first begin.
constexpr auto quiet_for_a_piece =
    static_cast<std::ptrdiff_t>(longest_line / block_size * block_size);
static_assert(quiet_for_a_piece == 192, "a piece starts 255 bytes on, at least three blocks on");
static_assert(longest_line >= block_size, "a block holds at most one piece start of a line");

// A stretch as a vector scan goes through it.
struct vector_stretch {
    const unsigned char* from;
    std::size_t length;
    std::ptrdiff_t start_block; // the last block in which a line began
};

// When a piece begins at piece_distance, not at the stretch's first byte, start_block stands
// three blocks back, so that the first block already crosses the line that runs into it.
SCAN_INLINE vector_stretch stretch_of(const unsigned char* from, const unsigned char* to,
                                      const separator_search& search) {
    std::ptrdiff_t start_block = search.piece_distance == 0 ? 0 : -quiet_for_a_piece;
    return {from, static_cast<std::size_t>(to - from), start_block};
}

// A line that begins at the block's first byte is the block's own, and its first piece is seen
// by the comparison.
SCAN_INLINE bool line_may_run_into_piece(const vector_stretch& stretch, std::size_t at) {
    return static_cast<std::ptrdiff_t>(at) - stretch.start_block >= quiet_for_a_piece &&
           !(at > 0 && stretch.from[at - 1] == line_feed);
}

// Where the next piece begins on the line that runs at `at`. The search back for the line's
// start stops at the stretch's first byte: what lies before it, piece_distance tells.
SCAN_INLINE std::size_t piece_after(const vector_stretch& stretch, std::size_t at,
                                    const separator_search& search) {
    std::size_t line_start = stretch.start_block < 0 ? 0 : at;
    while (line_start > 0 && stretch.from[line_start - 1] != line_feed) {
        --line_start;
    }
    if (line_start > 0) {
        return line_start + longest_line;
    }
    return search.piece_distance == 0 ? longest_line : search.piece_distance;
}

// Crosses the long line that runs at `at`: memchr finds its end, and only its piece starts
// are looked at on the way. Returns the block where the loop goes on, the one that holds the
// line feed; or the end of the stretch, when the line runs past it (piece_distance is then
// set) or when `wanted` has come down to 0.
SCAN_INLINE std::size_t cross_long_line(const vector_stretch& stretch, std::size_t at,
                                        separator_search& search) {
    std::size_t next_piece = piece_after(stretch, at, search);
    const auto* feed = static_cast<const unsigned char*>(
        __builtin_memchr(stretch.from + at, line_feed, stretch.length - at));
    std::size_t line_end =
        feed != nullptr ? static_cast<std::size_t>(feed - stretch.from) : stretch.length;
    if (count_marked_pieces(stretch.from, next_piece, line_end, search)) {
        return stretch.length;
    }
    if (feed == nullptr) {
        search.piece_distance = next_piece - stretch.length;
        return stretch.length;
    }
    return line_end - line_end % block_size;
}

// The block's marked line starts, limited to the stretch. Its first byte is a line start when
// piece_distance is 0, whatever the byte before the stretch holds.
SCAN_INLINE bits marked_within_stretch(bits marked, const vector_stretch& stretch, std::size_t at,
                                       const separator_search& search) {
    if (at == 0) {
        marked &= ~bits{1};
        marked |= search.piece_distance == 0 && stretch.from[0] == separator_mark ? 1 : 0;
    }
    if (at + block_size > stretch.length) {
        marked &= ~bits{0} >> (block_size - (stretch.length - at));
    }
    return marked;
}

SCAN_INLINE std::size_t nth_set_bit(bits set, quote_number n) {
    for (; n > 1; --n) {
        set &= set - 1;
    }
    return static_cast<std::size_t>(__builtin_ctzll(set));
}

// Where the next piece begins, seen from the end of the stretch.
SCAN_INLINE void leave_stretch(const vector_stretch& stretch, separator_search& search) {
    if (stretch.length > 0) {
        search.piece_distance = stretch.from[stretch.length - 1] == line_feed
                                    ? 0
                                    : piece_after(stretch, stretch.length, search) - stretch.length;
    }
}

// The loop over the blocks of the stretch from `from` to `to`. line_starts gives a block's
// marked line starts and whether a line begins in it at all; bit_count counts a mask's bits.
template <bool (*line_starts)(const unsigned char* block, bits& marked),
          std::size_t (*bit_count)(bits set)>
SCAN_INLINE bool scan_blocks(separator_search& search, const unsigned char* from,
                             const unsigned char* to) {
    vector_stretch stretch = stretch_of(from, to, search);
    std::size_t at = 0;
    while (at < stretch.length) {
        if (__builtin_expect(line_may_run_into_piece(stretch, at), 0)) {
            at = cross_long_line(stretch, at, search);
            if (search.wanted == 0 || at == stretch.length) {
                return search.wanted == 0;
            }
            stretch.start_block = static_cast<std::ptrdiff_t>(at);
        }
        bits block_marked = 0;
        bool any_start = line_starts(from + at, block_marked);
        bits marked = marked_within_stretch(block_marked, stretch, at, search);
        stretch.start_block = any_start ? static_cast<std::ptrdiff_t>(at) : stretch.start_block;
        std::size_t count = bit_count(marked);
        if (count >= search.wanted) {
            search.found_at = from + at + nth_set_bit(marked, search.wanted);
            search.wanted = 0;
            return true;
        }
        search.wanted -= count;
        at += block_size;
    }
    leave_stretch(stretch, search);
    return false;
}
