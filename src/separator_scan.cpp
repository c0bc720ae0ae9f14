// separator_scan.cpp: the SSE2 and AVX2 scans for separator lines, 64 bytes at a time.
#include "separator_scan.h"

#include "line_reader.h"

#if SEPARATOR_SCAN_X86

#include <cstdint>
#include <immintrin.h>

#define SCAN_INLINE inline __attribute__((always_inline))

namespace {

constexpr unsigned char line_feed = 0x0A;
constexpr std::size_t block_size = 64;
constexpr auto quiet_for_a_piece = static_cast<std::ptrdiff_t>(3 * block_size);
using bits = std::uint64_t;

// A piece begins after each line feed, and 255 bytes after the last piece began if no line
// feed comes first. Blocks are scanned for the pieces that begin after a line feed alone,
// by loading each block a second time one byte earlier: its line feeds then stand where
// lines begin. A 255-byte piece can begin in a block only when no line has begun in the
// 192 bytes before the block or at its first byte, and then the line is crossed by
// cross_long_line. Offsets count from the stretch's start; start_block is the last block in
// which a line began, set at the start so that a piece at piece_distance is looked for in
// time.
SCAN_INLINE std::ptrdiff_t first_start_block(std::size_t piece_distance) {
    return piece_distance == 0 ? 0 : -quiet_for_a_piece;
}

// A line that begins at the block's first byte is left to the block.
SCAN_INLINE bool line_may_run_into_piece(const unsigned char* from, std::size_t at,
                                         std::ptrdiff_t start_block) {
    return static_cast<std::ptrdiff_t>(at) - start_block >= quiet_for_a_piece &&
           !(at > 0 && from[at - 1] == line_feed);
}

// Where the next piece begins on the line that runs at `at`. The search back for its line
// feed stops at the stretch's first byte: what lies before it is told by piece_distance.
SCAN_INLINE std::size_t piece_after(const unsigned char* from, std::size_t at,
                                    std::ptrdiff_t start_block, std::size_t piece_distance) {
    std::size_t line_start = start_block < 0 ? 0 : at;
    while (line_start > 0 && from[line_start - 1] != line_feed) {
        --line_start;
    }
    if (line_start > 0) {
        return line_start + longest_line;
    }
    return piece_distance == 0 ? longest_line : piece_distance;
}

// The line at `at` has run on for 192 bytes or more: its end is found by the library's
// search, and only its piece starts are looked at on the way. Returns the block where the
// scan goes on, the one that holds the line feed, or the end of the stretch when there is
// none (piece_distance is then set) or when `wanted` has come down to 0.
SCAN_INLINE std::size_t cross_long_line(const unsigned char* from, std::size_t at,
                                        std::size_t length, std::ptrdiff_t start_block,
                                        quote_number& wanted, std::size_t& piece_distance,
                                        const unsigned char*& found_at) {
    std::size_t next_piece = piece_after(from, at, start_block, piece_distance);
    const auto* feed =
        static_cast<const unsigned char*>(__builtin_memchr(from + at, line_feed, length - at));
    std::size_t line_end = feed != nullptr ? static_cast<std::size_t>(feed - from) : length;
    if (count_marked_pieces(from, next_piece, line_end, wanted, found_at)) {
        return length;
    }
    if (feed == nullptr) {
        piece_distance = next_piece - length;
        return length;
    }
    return line_end - line_end % block_size;
}

// The bits of a block's line starts that hold a mark, limited to the stretch. The first
// byte of the stretch begins a piece when piece_distance is 0.
SCAN_INLINE bits separator_starts(bits starts, const unsigned char* from, std::size_t at,
                                  std::size_t length, std::size_t piece_distance) {
    if (at == 0) {
        starts &= ~bits{1};
        starts |= piece_distance == 0 && from[0] == separator_mark ? 1 : 0;
    }
    if (at + block_size > length) {
        starts &= ~bits{0} >> (block_size - (length - at));
    }
    return starts;
}

SCAN_INLINE std::size_t nth_set_bit(bits set, std::size_t n) {
    for (; n > 1; --n) {
        set &= set - 1;
    }
    return static_cast<std::size_t>(__builtin_ctzll(set));
}

// Without the popcnt instruction, which x86-64's baseline lacks.
SCAN_INLINE std::size_t bit_count(bits set) {
    set -= (set >> 1) & 0x5555555555555555;
    set = (set & 0x3333333333333333) + ((set >> 2) & 0x3333333333333333);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<std::size_t>((set * 0x0101010101010101) >> 56);
}

// The bits of the block's bytes that begin a line and hold a mark; the result is whether
// a line begins in the block at all.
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

__attribute__((target("avx2"))) SCAN_INLINE bool avx2_line_starts(const unsigned char* block,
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

} // namespace

bool machine_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

// The two scans differ only in how a block is looked at and how its bits are counted. They
// stay two copies: the AVX2 helpers can be inlined only into a function built for AVX2, and
// a template shared by both would be built without it.
bool scan_separators_sse2(const unsigned char* from, const unsigned char* to, quote_number& wanted,
                          std::size_t& piece_distance, const unsigned char*& found_at) {
    auto length = static_cast<std::size_t>(to - from);
    std::ptrdiff_t start_block = first_start_block(piece_distance);
    quote_number left = wanted;
    std::size_t at = 0;
    while (at < length) {
        if (__builtin_expect(line_may_run_into_piece(from, at, start_block), 0)) {
            at = cross_long_line(from, at, length, start_block, left, piece_distance, found_at);
            if (left == 0 || at == length) {
                wanted = left;
                return left == 0;
            }
            start_block = static_cast<std::ptrdiff_t>(at);
        }
        bits marked = 0;
        bool any_start = sse2_line_starts(from + at, marked);
        bits starts = separator_starts(marked, from, at, length, piece_distance);
        start_block = any_start ? static_cast<std::ptrdiff_t>(at) : start_block;
        std::size_t count = bit_count(starts);
        if (count >= left) {
            found_at = from + at + nth_set_bit(starts, static_cast<std::size_t>(left));
            wanted = 0;
            return true;
        }
        left -= count;
        at += block_size;
    }
    wanted = left;
    if (length > 0) {
        piece_distance = from[length - 1] == line_feed
                             ? 0
                             : piece_after(from, length, start_block, piece_distance) - length;
    }
    return false;
}

__attribute__((target("avx2,popcnt"))) bool
scan_separators_avx2(const unsigned char* from, const unsigned char* to, quote_number& wanted,
                     std::size_t& piece_distance, const unsigned char*& found_at) {
    auto length = static_cast<std::size_t>(to - from);
    std::ptrdiff_t start_block = first_start_block(piece_distance);
    quote_number left = wanted;
    std::size_t at = 0;
    while (at < length) {
        if (__builtin_expect(line_may_run_into_piece(from, at, start_block), 0)) {
            at = cross_long_line(from, at, length, start_block, left, piece_distance, found_at);
            if (left == 0 || at == length) {
                wanted = left;
                return left == 0;
            }
            start_block = static_cast<std::ptrdiff_t>(at);
        }
        bits marked = 0;
        bool any_start = avx2_line_starts(from + at, marked);
        bits starts = separator_starts(marked, from, at, length, piece_distance);
        start_block = any_start ? static_cast<std::ptrdiff_t>(at) : start_block;
        auto count = static_cast<std::size_t>(__builtin_popcountll(starts));
        if (count >= left) {
            found_at = from + at + nth_set_bit(starts, static_cast<std::size_t>(left));
            wanted = 0;
            return true;
        }
        left -= count;
        at += block_size;
    }
    wanted = left;
    if (length > 0) {
        piece_distance = from[length - 1] == line_feed
                             ? 0
                             : piece_after(from, length, start_block, piece_distance) - length;
    }
    return false;
}

#endif
