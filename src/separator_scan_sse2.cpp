// separator_scan_sse2.cpp: the block loop built with SSE2, which every x86-64 machine has. The
// stream ends its stretches at a Ctrl-Z before it scans them.
#if defined(__x86_64__)

#include "separator_scan_blocks.h"

#include <cstring>
#include <immintrin.h>

namespace {

struct sse2 {};

// A block as four loads of 16 bytes, each loaded again one byte earlier: the line starts of
// each quarter, and those of them that hold the mark.
struct sse2_block {
    __m128i starts[4];
    __m128i separators[4];
};

SCAN_INLINE sse2_block compare(const unsigned char* block) {
    const __m128i feeds = _mm_set1_epi8(static_cast<char>(line_feed));
    const __m128i marks = _mm_set1_epi8(separator_mark);
    sse2_block compared{};
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        const unsigned char* bytes = block + quarter * 16;
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes - 1));
        compared.starts[quarter] = _mm_cmpeq_epi8(before, feeds);
        compared.separators[quarter] =
            _mm_and_si128(compared.starts[quarter], _mm_cmpeq_epi8(here, marks));
    }
    return compared;
}

SCAN_INLINE bool any_line_starts(const sse2_block& compared) {
    __m128i starts = _mm_or_si128(_mm_or_si128(compared.starts[0], compared.starts[1]),
                                  _mm_or_si128(compared.starts[2], compared.starts[3]));
    return _mm_movemask_epi8(starts) != 0;
}

SCAN_INLINE block_masks block_masks_of(sse2 /*set*/, const unsigned char* block) {
    sse2_block compared = compare(block);
    bits separators = 0;
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        auto quarter_bits = static_cast<unsigned>(_mm_movemask_epi8(compared.separators[quarter]));
        separators |= bits{quarter_bits} << (quarter * 16);
    }
    return {separators, 0, any_line_starts(compared)};
}

// Without the popcnt instruction, which x86-64's baseline lacks.
SCAN_INLINE std::size_t bit_count(sse2 /*set*/, bits set) {
    set -= (set >> 1) & 0x5555555555555555;
    set = (set & 0x3333333333333333) + ((set >> 2) & 0x3333333333333333);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<std::size_t>((set * 0x0101010101010101) >> 56);
}

SCAN_INLINE const unsigned char* line_feed_or_end_mark(sse2 /*set*/, const unsigned char* from,
                                                       const unsigned char* to) {
    return static_cast<const unsigned char*>(
        std::memchr(from, line_feed, static_cast<std::size_t>(to - from)));
}

// The separator lines of a run, counted in each of 16 byte lanes: a marked line start is
// 0xFF, -1, and subtracting it adds one.
struct sse2_tally {
    __m128i per_lane;
};

SCAN_INLINE bool tally_block(sse2_tally& tally, const unsigned char* block) {
    sse2_block compared = compare(block);
    for (const __m128i& quarter : compared.separators) {
        tally.per_lane = _mm_sub_epi8(tally.per_lane, quarter);
    }
    return any_line_starts(compared);
}

// The lanes summed by eights into two 64-bit sums, and those summed.
SCAN_INLINE run_total tally_total(const sse2_tally& tally) {
    __m128i sums = _mm_sad_epu8(tally.per_lane, _mm_setzero_si128());
    __m128i high = _mm_unpackhi_epi64(sums, sums);
    return {static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_add_epi64(sums, high))), false};
}

} // namespace

bool scan_sse2(separator_search& search, const unsigned char* from, const unsigned char* to) {
    return scan_blocks<sse2, sse2_tally>(search, from, to);
}

#endif
