// separator_scan_blocks.h: the loop of the vector scans over the blocks of a stretch, which
// each vector scan builds with block operations of its own set of instructions.
//
// A line begins at the stretch's first byte (when piece_start is 0) and after every line
// feed. So a block's line starts are where the byte before holds a line feed: the scans load
// each block twice, once one byte earlier, and compare both loads at once. A line start that
// holds the mark begins a separator line.
//
// The pieces of a long line begin 252 to 255 bytes after the one before (line_pieces.h), with
// no line feed before them, so the comparison does not see them. Even a line that begins at a
// block's first byte has its first piece start 252 bytes on or more, in the block that begins
// 192 bytes on (252 rounded down to whole blocks) or later. So a piece can only start in a
// block that begins 192 bytes or more after the block in which the last line began. When the
// loop comes to such a block, and no line begins at the block's first byte, it crosses the
// line at hand instead: it searches for the line's end and looks only at its piece starts on
// the way, then goes on from the block that holds the line feed. A line that ends within its
// piece, as most lines do, costs that search alone.
//
// Most of a file is lines that begin every block or two. There the loop counts a run of
// blocks at once (count_runs_of_blocks), two blocks a turn: it adds up their separator lines
// without finding where they lie, as long as a line begins somewhere in each two. That alone
// keeps pieces out of them. A line has a piece past its first only where its line feed lies
// 256 bytes or more after its start (line_pieces.h). Where a line begins in the 128 bytes
// before two blocks and again in the two blocks themselves, no piece starts in them: a line
// that begins in them has its next piece 252 bytes on or more, past their end, and the line
// that runs into them, which began in those 128 bytes, ends before the line that begins in
// them, fewer than 256 bytes on. So a run keeps no track of where lines began, and a turn
// costs one test for a line start. It stops before two blocks in which no line begins, and
// the loop crosses the line that runs through them, as above. It takes blocks one at a time
// where it must find a separator line (the one that brings the count to 0), and at the
// stretch's first and last blocks.
//
// Each block is compared with the Ctrl-Z that ends the data too. Where the loop meets one, the
// stretch ends there: a run that holds one is counted again up to it, block by block.
//
// At the end of the stretch, piece_start says where the piece that runs on into the next
// stretch began, so that the next stretch goes on where this one stopped. Offsets count from
// the stretch's start.
//
// Each set of instructions gives the loop its operations as functions of its own, found by the
// type of their first argument (an empty struct that names the set, or the set's tally):
//   block_masks_of(set, block)          what the comparisons of a block found;
//   bit_count(set, bits)                how many bits of a mask are set;
//   line_feed_or_ctrl_z(set, from, to)  the first line feed or Ctrl-Z from `from` on, before
//                                       `to`, or null;
//   tally_two_blocks(tally, block)      whether a line begins in the two blocks from `block`
//                                       on; if one does, adds their separator lines to the
//                                       run's tally;
//   tally_total(tally)                  what the run's tally found;
// and the tally's type says how many byte lanes it counts in (tally_type::lanes).
#pragma once

#include "scan/scan_implementations.h"
#include "text/line_pieces.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#define SCAN_INLINE inline __attribute__((always_inline))

// What the loop takes for granted, checked as it goes in the builds that ask for it (the debug
// and sanitize presets, and the fuzzer): a failed check stops the program at once.
#ifdef CHECK_INVARIANTS
#define SCAN_INVARIANT(holds) ((holds) ? void(0) : __builtin_trap())
#else
#define SCAN_INVARIANT(holds) void(0)
#endif

// A block is as many bytes as a mask has bits.
using bits = std::uint64_t;
constexpr std::size_t block_size = 64;
static_assert(block_size == sizeof(bits) * 8, "one bit of a mask for each byte of a block");
static_assert(scan_overrun >= block_size,
              "a block loaded at the stretch's end stays in the buffer");

// How far after the block in which the last line began a piece can first start.
constexpr std::size_t shortest_cut_piece = longest_line - piece_lookahead;
constexpr auto quiet_for_a_piece =
    static_cast<std::ptrdiff_t>(shortest_cut_piece / block_size * block_size);
static_assert(quiet_for_a_piece == 3 * block_size, "a piece starts three blocks on or later");

// A line feed (0A) and a Ctrl-Z (1A) differ in one bit alone. With that bit set, both bytes
// are 1A and no other byte is, so that a search for either takes one comparison a load.
constexpr unsigned char line_feed_or_ctrl_z_bit = line_feed ^ ctrl_z;
static_assert((line_feed_or_ctrl_z_bit & (line_feed_or_ctrl_z_bit - 1)) == 0 &&
                  (line_feed | line_feed_or_ctrl_z_bit) == ctrl_z,
              "a line feed and a Ctrl-Z differ in one bit, which the Ctrl-Z has");

// Two blocks, the step of a run.
constexpr std::size_t two_blocks = 2 * block_size;

// A tally keeps a byte for each byte of a load, which counts the separator lines at its place
// in each load of a run: one a load at most, and it must not pass 255. So a run counts at most
// as many turns of two blocks as that allows, 63 for loads of 32 bytes and 31 for loads of 16.
// Each separator line takes two bytes ("~" and the line feed before it), so two blocks hold at
// most 64 of them, and a run is counted only while it holds fewer than those still wanted.
template <typename tally_type>
constexpr std::size_t longest_run = 255 / (two_blocks / tally_type::lanes);
constexpr quote_number most_separators_in_two_blocks = two_blocks / 2;

// What the comparisons of one block found, one bit for each of its bytes.
struct block_masks {
    bits separators; // the line starts that hold the mark
    bits ctrl_z;     // the Ctrl-Z bytes
    bits starts;     // the line starts: where the byte before holds a line feed
};

// What the tally of a run found.
struct run_total {
    std::size_t separators;
    bool ctrl_z; // a Ctrl-Z lies in the run, so that its count does not hold
};

// A stretch as a vector scan goes through it. The search's count is kept here, in a local
// that the compiler holds in a register: through the reference to the search, every load of
// a byte might be taken to read it.
struct vector_stretch {
    const unsigned char* from;
    std::size_t length;
    std::ptrdiff_t start_block; // the last block in which a line began
    quote_number wanted;
};

// When the stretch begins inside a piece, start_block stands three blocks back, so that the
// first block already crosses the line that runs into it.
SCAN_INLINE vector_stretch stretch_of(const unsigned char* from, const unsigned char* to,
                                      const separator_search& search) {
    std::ptrdiff_t start_block = search.piece_start == 0 ? 0 : -quiet_for_a_piece;
    return {from, static_cast<std::size_t>(to - from), start_block, search.wanted};
}

// A line that begins at the block's first byte is the block's own, and its first piece is seen
// by the comparison.
SCAN_INLINE bool line_may_run_into_piece(const vector_stretch& stretch, std::size_t at) {
    return static_cast<std::ptrdiff_t>(at) - stretch.start_block >= quiet_for_a_piece &&
           !(at > 0 && stretch.from[at - 1] == line_feed);
}

// Where the piece began that runs at `at`: at the last line start at or before it, whose first
// piece cannot reach so far (see the head of the file), or, where the line began before the
// stretch, where piece_start says. The blocks are searched back from the one that holds `at`:
// the last line began in one a few blocks back at most, but where the stretch began inside a
// piece. A line start at the stretch's first byte is piece_start's to tell.
template <typename instructions>
SCAN_INLINE std::ptrdiff_t current_piece(const vector_stretch& stretch, std::size_t at,
                                         const separator_search& search) {
    if (stretch.start_block < 0) {
        return search.piece_start;
    }
    std::size_t block = at - at % block_size;
    bits up_to_at = ~bits{0} >> (block_size - 1 - at % block_size);
    for (;;) {
        bits starts = block_masks_of(instructions{}, stretch.from + block).starts & up_to_at;
        if (starts != 0) {
            std::size_t line_start = block + block_size - 1 - __builtin_clzll(starts);
            return line_start > 0 ? static_cast<std::ptrdiff_t>(line_start) : search.piece_start;
        }
        if (block == 0) {
            return search.piece_start;
        }
        block -= block_size;
        up_to_at = ~bits{0};
    }
}

// The data ends at the Ctrl-Z `at` bytes into the stretch, and so does the stretch.
SCAN_INLINE void end_stretch_at(vector_stretch& stretch, std::size_t at, separator_search& search) {
    SCAN_INVARIANT(at <= stretch.length);
    stretch.length = at;
    search.ctrl_z = stretch.from + at;
}

// Where the piece at hand at `at` began at the earliest: in the block in which the last line
// began, or, where the stretch began inside a piece and no line has begun since, where
// piece_start says.
SCAN_INLINE std::ptrdiff_t earliest_piece_start(const vector_stretch& stretch,
                                                const separator_search& search) {
    return stretch.start_block >= 0 ? stretch.start_block : search.piece_start;
}

// Crosses the line that runs at `at`, which may be long: a search finds its end, and only its
// piece starts are looked at on the way. Returns the block where the loop goes on, the one that
// holds the line feed; or the end of the stretch, when the line runs past it (piece_start is then
// set) or when wanted has come down to 0 (found_at is then set). A line that ends within the piece
// at hand, counted from where that began at the earliest, holds no later piece
// (ends_within_its_piece), and is crossed without a look back for where the piece began.
template <typename instructions>
SCAN_INLINE std::size_t cross_line(vector_stretch& stretch, std::size_t at,
                                   separator_search& search) {
    const unsigned char* feed =
        line_feed_or_ctrl_z(instructions{}, stretch.from + at, stretch.from + stretch.length);
    if (feed != nullptr && *feed == ctrl_z) {
        end_stretch_at(stretch, static_cast<std::size_t>(feed - stretch.from), search);
        feed = nullptr;
    }
    std::size_t line_end =
        feed != nullptr ? static_cast<std::size_t>(feed - stretch.from) : stretch.length;
    auto line_end_offset = static_cast<std::ptrdiff_t>(line_end);
    if (feed != nullptr &&
        ends_within_its_piece(earliest_piece_start(stretch, search), line_end_offset)) {
        return line_end - line_end % block_size;
    }
    std::ptrdiff_t piece = current_piece<instructions>(stretch, at, search);
    if (count_marked_pieces_after(stretch.from, piece, line_end_offset,
                                  stretch.from + stretch.length, stretch.wanted)) {
        search.found_at = stretch.from + piece;
        return stretch.length;
    }
    if (feed == nullptr) {
        search.piece_start = piece - static_cast<std::ptrdiff_t>(stretch.length);
        return stretch.length;
    }
    return line_end - line_end % block_size;
}

// How many turns of two blocks from `at` on may be counted at once: none at the stretch's
// first block, whose first byte follows rules of its own, nor in its last blocks if they are
// not whole, nor when so few separator lines are wanted that the run might hold the last of
// them. A run begins only where no piece can start in its first block (line_may_run_into_piece):
// a line began in the two blocks before, or begins at the block's first byte, or begins in the
// block after the long line that was crossed to it. In each case the line that runs into the
// run's first two blocks ends before a piece of it could start there, as with a turn in the
// middle of a run (see the head of the file).
template <typename tally_type>
SCAN_INLINE std::size_t turns_to_count(const vector_stretch& stretch, std::size_t at) {
    if (at == 0) {
        return 0;
    }
    SCAN_INVARIANT(!line_may_run_into_piece(stretch, at));
    std::size_t whole_turns = (stretch.length - at) / two_blocks;
    quote_number fewer_than_wanted = (stretch.wanted - 1) / most_separators_in_two_blocks;
    std::size_t turns =
        whole_turns < longest_run<tally_type> ? whole_turns : longest_run<tally_type>;
    return fewer_than_wanted < turns ? static_cast<std::size_t>(fewer_than_wanted) : turns;
}

// Counts the separator lines of up to `turns` turns of two blocks from `at` on, and stops
// before two blocks in which no line begins; returns whether it stopped so, for the loop to
// cross the line that runs through them. A run that meets a Ctrl-Z is not counted: the
// stretch ends at the Ctrl-Z instead, and the loop goes on from where the run began. After a
// run, the last line start lies in one of its last two blocks, and the loop is told which.
template <typename instructions, typename tally_type>
SCAN_INLINE bool count_runs_of_blocks(vector_stretch& stretch, std::size_t& at, std::size_t turns,
                                      separator_search& search) {
    tally_type tally{};
    std::size_t run_start = at;
    std::size_t end = at + turns * two_blocks;
    while (at < end && tally_two_blocks(tally, stretch.from + at)) {
        at += two_blocks;
    }
    bool no_line_begins = at < end;
    if (at == run_start) {
        return no_line_begins;
    }
    run_total total = tally_total(tally);
    if (__builtin_expect(total.ctrl_z, 0)) {
        const auto* found = static_cast<const unsigned char*>(
            std::memchr(stretch.from + run_start, ctrl_z, at - run_start));
        end_stretch_at(stretch, static_cast<std::size_t>(found - stretch.from), search);
        at = run_start;
        return false;
    }
    SCAN_INVARIANT(at <= stretch.length && total.separators < stretch.wanted);
    stretch.wanted -= total.separators;
    std::size_t last_block = at - block_size;
    bool began_in_last = block_masks_of(instructions{}, stretch.from + last_block).starts != 0;
    stretch.start_block = static_cast<std::ptrdiff_t>(began_in_last ? last_block : at - two_blocks);
    return no_line_begins;
}

// A block's mask, limited to the bytes of the stretch.
SCAN_INLINE bits within_stretch(bits mask, const vector_stretch& stretch, std::size_t at) {
    return at + block_size > stretch.length
               ? mask & ~bits{0} >> (block_size - (stretch.length - at))
               : mask;
}

// The block's marked line starts. Its first byte is a line start when piece_start is 0,
// whatever the byte before the stretch holds.
SCAN_INLINE bits separators_within_stretch(bits separators, const vector_stretch& stretch,
                                           std::size_t at, const separator_search& search) {
    if (at == 0) {
        separators &= ~bits{1};
        separators |= search.piece_start == 0 && stretch.from[0] == separator_mark ? 1 : 0;
    }
    return within_stretch(separators, stretch, at);
}

SCAN_INLINE std::size_t nth_set_bit(bits set, quote_number n) {
    for (; n > 1; --n) {
        set &= set - 1;
    }
    return static_cast<std::size_t>(__builtin_ctzll(set));
}

// Where the piece began that runs on past the end of the stretch. (A piece after the last line
// start there would have been crossed to.)
template <typename instructions>
SCAN_INLINE void leave_stretch(const vector_stretch& stretch, separator_search& search) {
    search.wanted = stretch.wanted;
    if (stretch.length > 0) {
        auto length = static_cast<std::ptrdiff_t>(stretch.length);
        search.piece_start =
            stretch.from[stretch.length - 1] == line_feed
                ? 0
                : current_piece<instructions>(stretch, stretch.length, search) - length;
        SCAN_INVARIANT(search.piece_start <= 0);
    }
}

// Whether a set of instructions gives the loop each of its operations (see the head of the
// file), with the types that the loop takes them to have: a set that lacks one, or gives it
// another type, fails to build here rather than in the middle of the loop.
//
// Each argument is given as a value that converts to its type and to no other, so that an
// operation that takes another type, to which the loop's would convert (a mask of 32 bits, say),
// does not build; and the tally must be taken by reference, since a copy would add nothing up.
template <typename type> struct exactly {
    template <typename other, std::enable_if_t<std::is_same_v<other, type>, int> = 0>
    operator other() const;
};

template <typename tally_type, typename = void> struct tally_taken_as_a_copy : std::false_type {};
template <typename tally_type>
struct tally_taken_as_a_copy<tally_type,
                             std::void_t<decltype(tally_two_blocks(
                                 std::declval<tally_type>(), exactly<const unsigned char*>{}))>>
    : std::true_type {};

template <typename instructions, typename tally_type> constexpr bool gives_block_operations() {
    using bytes = exactly<const unsigned char*>;
    static_assert(std::is_empty_v<instructions>, "a set of instructions is named by an empty type");
    static_assert(std::is_same_v<decltype(block_masks_of(instructions{}, bytes{})), block_masks>,
                  "block_masks_of(set, block) gives the block's masks");
    static_assert(std::is_same_v<decltype(bit_count(instructions{}, exactly<bits>{})), std::size_t>,
                  "bit_count(set, bits) gives a count");
    static_assert(std::is_same_v<decltype(line_feed_or_ctrl_z(instructions{}, bytes{}, bytes{})),
                                 const unsigned char*>,
                  "line_feed_or_ctrl_z(set, from, to) gives a byte of the stretch, or null");
    static_assert(
        std::is_same_v<decltype(tally_two_blocks(std::declval<tally_type&>(), bytes{})), bool>,
        "tally_two_blocks(tally, block) tells whether a line begins in the two blocks");
    static_assert(!tally_taken_as_a_copy<tally_type>::value,
                  "tally_two_blocks(tally, block) adds to the tally that it is given");
    static_assert(std::is_same_v<decltype(tally_type::lanes), const std::size_t> &&
                      two_blocks % tally_type::lanes == 0 && longest_run<tally_type> > 0,
                  "a tally counts in byte lanes that divide two blocks into whole loads");
    static_assert(
        std::is_same_v<decltype(tally_total(std::declval<const tally_type&>())), run_total>,
        "tally_total(tally) gives the run's total");
    static_assert(std::is_trivially_copyable_v<tally_type> &&
                      std::is_default_constructible_v<tally_type>,
                  "a tally starts empty as tally_type{} and lives in registers");
    return true;
}

// The loop over the blocks of the stretch from `from` to `to`, with the operations of the set
// of instructions that `instructions` names and its tally.
template <typename instructions, typename tally_type>
SCAN_INLINE bool scan_blocks(separator_search& search, const unsigned char* from,
                             const unsigned char* to) {
    static_assert(gives_block_operations<instructions, tally_type>());
    SCAN_INVARIANT(from <= to && search.piece_start <= 0 && search.wanted > 0);
    vector_stretch stretch = stretch_of(from, to, search);
    std::size_t at = 0;
    // Where no line begins in two blocks, the line that runs through them is crossed at once,
    // as at a block in which a piece might start: no piece of it that began before them has
    // gone uncounted, and a line that ends within its piece takes one search for its end.
    bool line_runs_on = false;
    while (at < stretch.length) {
        SCAN_INVARIANT(at % block_size == 0);
        if (__builtin_expect(line_runs_on || line_may_run_into_piece(stretch, at), 0)) {
            at = cross_line<instructions>(stretch, at, search);
            if (stretch.wanted == 0 || at == stretch.length) {
                search.wanted = stretch.wanted;
                return stretch.wanted == 0;
            }
            stretch.start_block = static_cast<std::ptrdiff_t>(at);
        }
        std::size_t run_start = at;
        line_runs_on = count_runs_of_blocks<instructions, tally_type>(
            stretch, at, turns_to_count<tally_type>(stretch, at), search);
        // A run that counted blocks goes on after them; one that met a Ctrl-Z at its first
        // byte has ended the stretch there.
        if (line_runs_on || at != run_start || at == stretch.length) {
            continue;
        }
        block_masks masks = block_masks_of(instructions{}, from + at);
        bits ctrl_z_bytes = within_stretch(masks.ctrl_z, stretch, at);
        if (__builtin_expect(ctrl_z_bytes != 0, 0)) {
            end_stretch_at(stretch, at + static_cast<std::size_t>(__builtin_ctzll(ctrl_z_bytes)),
                           search);
            if (at == stretch.length) {
                break;
            }
        }
        bits separators = separators_within_stretch(masks.separators, stretch, at, search);
        stretch.start_block =
            masks.starts != 0 ? static_cast<std::ptrdiff_t>(at) : stretch.start_block;
        std::size_t count = bit_count(instructions{}, separators);
        if (count >= stretch.wanted) {
            search.found_at = from + at + nth_set_bit(separators, stretch.wanted);
            search.wanted = 0;
            return true;
        }
        stretch.wanted -= count;
        at += block_size;
    }
    leave_stretch<instructions>(stretch, search);
    return false;
}
