// separator_scan.cpp: the SSE2 and AVX2 scans for separator lines, 64 bytes at a time.
#include "separator_scan.h"

#if SEPARATOR_SCAN_X86

#include <cstdint>
#include <immintrin.h>

#define SCAN_INLINE inline __attribute__((always_inline))

namespace {

constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char separator_byte = '~';
constexpr std::size_t block_size = 64;
constexpr std::size_t piece_size = 255;
using bits = std::uint64_t;

// Where a scan stands in the raw lines is two values, offsets counted from the stretch's
// start. A piece begins after each line feed, and 255 bytes after the last piece began if no
// line feed comes first. The pieces after the line feeds inside a block are found by shifting
// the block's line feeds; carry is 1 when the block before ended with a line feed, and
// next_piece is where the next piece begins that no line feed begins.
SCAN_INLINE void start_place(std::size_t piece_distance, bits& carry, std::size_t& next_piece) {
    carry = piece_distance == 0 ? 1 : 0;
    next_piece = piece_distance == 0 ? piece_size : piece_distance;
}

// The pieces that begin in the block at `at` with a separator mark, as bits, from the bits
// of the block's line feeds and marks. A 255-byte piece begins in a block only on a line
// that has run on for 192 bytes or more, and then only if no line feed comes before it.
SCAN_INLINE bits separator_starts(bits feeds, bits marks, std::size_t at, std::size_t valid,
                                  bits& carry, std::size_t& next_piece) {
    bits starts = feeds << 1 | carry;
    std::size_t offset = next_piece - at;
    if (offset < valid) {
        bits piece = bits{1} << offset;
        if ((feeds & (piece - 1)) == 0) {
            starts |= piece;
            next_piece += piece_size;
        }
    }
    if (feeds != 0) {
        std::size_t last_feed =
            at + block_size - 1 - static_cast<std::size_t>(__builtin_clzll(feeds));
        next_piece = last_feed + 1 + piece_size;
    }
    carry = feeds >> (block_size - 1);
    return starts & marks;
}

SCAN_INLINE bits first_bytes(std::size_t valid) {
    return ~bits{0} >> (block_size - valid);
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

// A line that has run on past a whole piece is likely long: its end is found by the library's
// search, and only its piece starts are looked at on the way. Returns the block where the
// scan goes on, the one that holds the line feed, or the end of the stretch.
SCAN_INLINE std::size_t cross_long_line(const unsigned char* from, std::size_t at,
                                        std::size_t length, std::uint64_t& wanted, bits& carry,
                                        std::size_t& next_piece, const unsigned char*& found_at) {
    const auto* feed =
        static_cast<const unsigned char*>(__builtin_memchr(from + at, line_feed, length - at));
    std::size_t line_end = feed != nullptr ? static_cast<std::size_t>(feed - from) : length;
    for (; next_piece < line_end; next_piece += piece_size) {
        if (from[next_piece] == separator_byte && --wanted == 0) {
            found_at = from + next_piece;
            return length;
        }
    }
    carry = 0;
    return feed != nullptr ? line_end - line_end % block_size : length;
}

SCAN_INLINE std::size_t distance_after(const unsigned char* from, std::size_t length,
                                       std::size_t piece_distance, std::size_t next_piece) {
    if (length == 0) {
        return piece_distance;
    }
    return from[length - 1] == line_feed ? 0 : next_piece - length;
}

SCAN_INLINE bits sse2_bits_of(const unsigned char* bytes, unsigned char wanted_byte) {
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(wanted_byte));
    bits found = 0;
    for (std::size_t offset = 0; offset < block_size; offset += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
        found |= bits{mask} << offset;
    }
    return found;
}

__attribute__((target("avx2"))) SCAN_INLINE bits avx2_bits_of(__m256i low, __m256i high,
                                                              unsigned char wanted_byte) {
    const __m256i pattern = _mm256_set1_epi8(static_cast<char>(wanted_byte));
    auto low_mask =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, pattern)));
    auto high_mask =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, pattern)));
    return bits{low_mask} | bits{high_mask} << 32;
}

} // namespace

bool machine_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

bool scan_separators_sse2(const unsigned char* from, const unsigned char* to, std::uint64_t& wanted,
                          std::size_t& piece_distance, const unsigned char*& found_at) {
    auto length = static_cast<std::size_t>(to - from);
    bits carry = 0;
    std::size_t next_piece = 0;
    start_place(piece_distance, carry, next_piece);
    for (std::size_t at = 0; at < length;) {
        std::size_t valid = length - at < block_size ? length - at : block_size;
        bits feeds = sse2_bits_of(from + at, line_feed) & first_bytes(valid);
        bits marks = sse2_bits_of(from + at, separator_byte) & first_bytes(valid);
        bool piece_due = next_piece - at < valid;
        bits starts = separator_starts(feeds, marks, at, valid, carry, next_piece);
        std::size_t count = bit_count(starts);
        if (count >= wanted) {
            found_at = from + at + nth_set_bit(starts, static_cast<std::size_t>(wanted));
            wanted = 0;
            return true;
        }
        wanted -= count;
        at += block_size;
        if (piece_due && feeds == 0 && at < length) {
            at = cross_long_line(from, at, length, wanted, carry, next_piece, found_at);
            if (wanted == 0) {
                return true;
            }
        }
    }
    piece_distance = distance_after(from, length, piece_distance, next_piece);
    return false;
}

__attribute__((target("avx2,popcnt"))) bool
scan_separators_avx2(const unsigned char* from, const unsigned char* to, std::uint64_t& wanted,
                     std::size_t& piece_distance, const unsigned char*& found_at) {
    auto length = static_cast<std::size_t>(to - from);
    bits carry = 0;
    std::size_t next_piece = 0;
    start_place(piece_distance, carry, next_piece);
    for (std::size_t at = 0; at < length;) {
        std::size_t valid = length - at < block_size ? length - at : block_size;
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at + 32));
        bits feeds = avx2_bits_of(low, high, line_feed) & first_bytes(valid);
        bits marks = avx2_bits_of(low, high, separator_byte) & first_bytes(valid);
        bool piece_due = next_piece - at < valid;
        bits starts = separator_starts(feeds, marks, at, valid, carry, next_piece);
        auto count = static_cast<std::size_t>(__builtin_popcountll(starts));
        if (count >= wanted) {
            found_at = from + at + nth_set_bit(starts, static_cast<std::size_t>(wanted));
            wanted = 0;
            return true;
        }
        wanted -= count;
        at += block_size;
        if (piece_due && feeds == 0 && at < length) {
            at = cross_long_line(from, at, length, wanted, carry, next_piece, found_at);
            if (wanted == 0) {
                return true;
            }
        }
    }
    piece_distance = distance_after(from, length, piece_distance, next_piece);
    return false;
}

#endif
