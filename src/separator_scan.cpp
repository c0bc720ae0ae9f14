// separator_scan.cpp: the portable scan, the SSE2 and AVX2 scans of x86-64, and the choice
// among them.
//
// A piece begins where a line begins, and 255 bytes after the last piece began when no line
// feed comes first. The portable scan finds each line feed with memchr and looks at the piece
// starts of each line. The vector scans go through the stretch a block at a time:
//   1. They load the block, and load it again one byte earlier: the second load holds a line
//      feed wherever a line begins in the first. The line starts that hold the mark are
//      separator lines, and their bits are counted off `wanted`.
//   2. A piece 255 bytes into a line is not seen so. Its block must lie 192 bytes or more
//      after the block in which the last line began (start_block): three blocks on, with no
//      line begun at the block's first byte. Such a long line is crossed with memchr instead,
//      piece start by piece start, and the blocks go on from the one that holds its end.
//   3. At the end of the stretch, piece_distance tells where the next piece begins, so that
//      the next stretch goes on where this one stopped.
// Offsets count from the stretch's start.
#include "separator_scan.h"

separator_scan_state separator_scan;

void reset_separator_scan() {
    separator_scan = separator_scan_state{};
}

namespace {

// Counts the pieces of one line that begin with the mark off `wanted`: pieces begin at
// `piece` and every 255 bytes on, up to the line's end at `line_end` (offsets from `line`).
// Otherwise `piece` is left at the first piece start past the line's end.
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

// The carriage return dropped before a line feed moves no position that counts, since it is
// never the mark.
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

} // namespace

#if defined(__x86_64__)

#include <cpuid.h>
#include <cstdint>
#include <immintrin.h>

#define SCAN_INLINE inline __attribute__((always_inline))

namespace {

constexpr std::size_t block_size = 64;
constexpr auto quiet_for_a_piece = static_cast<std::ptrdiff_t>(3 * block_size);
using bits = std::uint64_t;

// A stretch as a vector scan goes through it.
struct vector_stretch {
    const unsigned char* from;
    std::size_t length;
    std::ptrdiff_t start_block; // the last block in which a line began
};

// When a piece begins at piece_distance, not at the first byte, start_block stands three
// blocks back, so that the first block already looks for it.
SCAN_INLINE vector_stretch stretch_of(const unsigned char* from, const unsigned char* to,
                                      const separator_search& search) {
    std::ptrdiff_t start_block = search.piece_distance == 0 ? 0 : -quiet_for_a_piece;
    return {from, static_cast<std::size_t>(to - from), start_block};
}

// A line that begins at the block's first byte is left to the block.
SCAN_INLINE bool line_may_run_into_piece(const vector_stretch& stretch, std::size_t at) {
    return static_cast<std::ptrdiff_t>(at) - stretch.start_block >= quiet_for_a_piece &&
           !(at > 0 && stretch.from[at - 1] == line_feed);
}

// Where the next piece begins on the line that runs at `at`. The search back for its line
// feed stops at the stretch's first byte: what lies before it is told by piece_distance.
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

// Crosses the long line that runs at `at`: its end is found by memchr, and only its piece
// starts are looked at on the way. Returns the block where the scan goes on, the one that
// holds the line feed, or the end of the stretch when there is none (piece_distance is then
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

// The bits of a block's line starts that hold a mark, limited to the stretch. The first
// byte of the stretch begins a piece when piece_distance is 0.
SCAN_INLINE bits separator_starts(bits starts, const vector_stretch& stretch, std::size_t at,
                                  const separator_search& search) {
    if (at == 0) {
        starts &= ~bits{1};
        starts |= search.piece_distance == 0 && stretch.from[0] == separator_mark ? 1 : 0;
    }
    if (at + block_size > stretch.length) {
        starts &= ~bits{0} >> (block_size - (stretch.length - at));
    }
    return starts;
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

// The two ways to look at a block, one for each set of instructions: the line starts in it
// that hold the mark, and whether a line begins in it at all; and the count of a block's bits.
SCAN_INLINE bool sse2_line_starts(const unsigned char* block, bits& marked) {
    const __m128i feeds = _mm_set1_epi8(static_cast<char>(line_feed));
    const __m128i marks = _mm_set1_epi8(separator_mark);
    __m128i any_start = _mm_setzero_si128();
    marked = 0;
    for (std::size_t offset = 0; offset < block_size; offset += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + offset));
        __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + offset - 1));
        __m128i starts = _mm_cmpeq_epi8(before, feeds);
        any_start = _mm_or_si128(any_start, starts);
        __m128i hits = _mm_and_si128(starts, _mm_cmpeq_epi8(bytes, marks));
        marked |= bits{static_cast<unsigned>(_mm_movemask_epi8(hits))} << offset;
    }
    return _mm_movemask_epi8(any_start) != 0;
}

// Without the popcnt instruction, which x86-64's baseline lacks.
SCAN_INLINE std::size_t sse2_bit_count(bits set) {
    set -= (set >> 1) & 0x5555555555555555;
    set = (set & 0x3333333333333333) + ((set >> 2) & 0x3333333333333333);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<std::size_t>((set * 0x0101010101010101) >> 56);
}

// Built for AVX2 and popcnt, which only this scan's machines have: not always_inline, since
// the loop is not built for them; scan_avx2 inlines them where it is.
__attribute__((target("avx2"))) inline bool avx2_line_starts(const unsigned char* block,
                                                             bits& marked) {
    const __m256i feeds = _mm256_set1_epi8(static_cast<char>(line_feed));
    const __m256i marks = _mm256_set1_epi8(separator_mark);
    const auto* low = reinterpret_cast<const __m256i*>(block);
    const auto* high = reinterpret_cast<const __m256i*>(block + 32);
    const auto* low_before = reinterpret_cast<const __m256i*>(block - 1);
    const auto* high_before = reinterpret_cast<const __m256i*>(block + 31);
    __m256i low_starts = _mm256_cmpeq_epi8(_mm256_loadu_si256(low_before), feeds);
    __m256i high_starts = _mm256_cmpeq_epi8(_mm256_loadu_si256(high_before), feeds);
    __m256i low_hits =
        _mm256_and_si256(low_starts, _mm256_cmpeq_epi8(_mm256_loadu_si256(low), marks));
    __m256i high_hits =
        _mm256_and_si256(high_starts, _mm256_cmpeq_epi8(_mm256_loadu_si256(high), marks));
    auto low_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low_hits));
    auto high_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(high_hits));
    marked = bits{low_bits} | bits{high_bits} << 32;
    __m256i any_start = _mm256_or_si256(low_starts, high_starts);
    return _mm256_testz_si256(any_start, any_start) == 0;
}

__attribute__((target("popcnt"))) inline std::size_t avx2_bit_count(bits set) {
    return static_cast<std::size_t>(__builtin_popcountll(set));
}

// The loop of both vector scans, over the blocks of the stretch from `from` to `to`, with
// the block operations of `path`.
template <scan_path path>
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
        bits marked = 0;
        bool any_start = false;
        if constexpr (path == scan_path::avx2) {
            any_start = avx2_line_starts(from + at, marked);
        } else {
            any_start = sse2_line_starts(from + at, marked);
        }
        bits starts = separator_starts(marked, stretch, at, search);
        stretch.start_block = any_start ? static_cast<std::ptrdiff_t>(at) : stretch.start_block;
        std::size_t count = 0;
        if constexpr (path == scan_path::avx2) {
            count = avx2_bit_count(starts);
        } else {
            count = sse2_bit_count(starts);
        }
        if (count >= search.wanted) {
            search.found_at = from + at + nth_set_bit(starts, search.wanted);
            search.wanted = 0;
            return true;
        }
        search.wanted -= count;
        at += block_size;
    }
    leave_stretch(stretch, search);
    return false;
}

bool scan_sse2(separator_search& search, const unsigned char* from, const unsigned char* to) {
    return scan_blocks<scan_path::sse2>(search, from, to);
}

// flatten inlines the loop, and then the block operations into it, here, where they are built
// for the same instructions.
__attribute__((target("avx2,popcnt"), flatten)) bool
scan_avx2(separator_search& search, const unsigned char* from, const unsigned char* to) {
    return scan_blocks<scan_path::avx2>(search, from, to);
}

// Whether the system saves the AVX registers on a task switch, as bits 1 and 2 (SSE and AVX
// state) of XCR0 tell. xgetbv exists where cpuid reports OSXSAVE.
bool system_saves_avx_state() {
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned sse_and_avx_state = 0x6;
    return (low & sse_and_avx_state) == sse_and_avx_state;
}

// Asked of the processor itself, not of the compiler's runtime: __builtin_cpu_supports needs
// a symbol that not every toolchain's runtime has.
bool machine_has_avx2() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    constexpr unsigned needed_in_leaf_1 = bit_POPCNT | bit_OSXSAVE | bit_AVX;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 ||
        (ecx & needed_in_leaf_1) != needed_in_leaf_1 || !system_saves_avx_state()) {
        return false;
    }
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0;
}

void choose_fastest_path() {
    separator_scan.path = machine_has_avx2() ? scan_path::avx2 : scan_path::sse2;
}

} // namespace

bool machine_runs(scan_path path) {
    return path != scan_path::avx2 || machine_has_avx2();
}

bool scan_separators(separator_search& search, const unsigned char* from, const unsigned char* to) {
    if (separator_scan.path == scan_path::not_chosen) {
        choose_fastest_path();
    }
    if (separator_scan.path == scan_path::avx2) {
        return scan_avx2(search, from, to);
    }
    if (separator_scan.path == scan_path::sse2) {
        return scan_sse2(search, from, to);
    }
    return scan_portable(search, from, to);
}

#else

bool machine_runs(scan_path path) {
    return path == scan_path::portable;
}

bool scan_separators(separator_search& search, const unsigned char* from, const unsigned char* to) {
    return scan_portable(search, from, to);
}

#endif
