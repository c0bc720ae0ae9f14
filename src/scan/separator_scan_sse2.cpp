// separator_scan_sse2.cpp: the block loop built with SSE2, which every x86-64 machine has.
#include "scan/scan_implementations.h"

#if VECTOR_CODE

#include "scan/separator_scan_blocks.h"

#include <immintrin.h>

namespace {

struct sse2 {};

// A block as four loads of 16 bytes, each loaded again one byte earlier: the line starts of
// each quarter, those of them that hold the mark, and its Ctrl-Z bytes.
struct sse2_block {
    __m128i starts[4];
    __m128i separators[4];
    __m128i ctrl_z[4];
};

SCAN_INLINE sse2_block compare(const unsigned char* block) {
    const __m128i feeds = _mm_set1_epi8(static_cast<char>(line_feed));
    const __m128i marks = _mm_set1_epi8(separator_mark);
    const __m128i ctrl_zs = _mm_set1_epi8(static_cast<char>(ctrl_z));
    sse2_block compared{};
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        const unsigned char* bytes = block + quarter * 16;
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes - 1));
        compared.starts[quarter] = _mm_cmpeq_epi8(before, feeds);
        compared.separators[quarter] =
            _mm_and_si128(compared.starts[quarter], _mm_cmpeq_epi8(here, marks));
        compared.ctrl_z[quarter] = _mm_cmpeq_epi8(here, ctrl_zs);
    }
    return compared;
}

SCAN_INLINE __m128i either_of_four(const __m128i (&quarters)[4]) {
    return _mm_or_si128(_mm_or_si128(quarters[0], quarters[1]),
                        _mm_or_si128(quarters[2], quarters[3]));
}

SCAN_INLINE bits mask_of(const __m128i (&quarters)[4]) {
    bits mask = 0;
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        auto quarter_bits = static_cast<unsigned>(_mm_movemask_epi8(quarters[quarter]));
        mask |= bits{quarter_bits} << (quarter * 16);
    }
    return mask;
}

SCAN_INLINE block_masks block_masks_of(sse2 /*set*/, const unsigned char* block) {
    sse2_block compared = compare(block);
    bool any_ctrl_z = _mm_movemask_epi8(either_of_four(compared.ctrl_z)) != 0;
    return {mask_of(compared.separators), any_ctrl_z ? mask_of(compared.ctrl_z) : 0,
            mask_of(compared.starts)};
}

// Without the popcnt instruction, which x86-64's baseline lacks.
SCAN_INLINE std::size_t bit_count(sse2 /*set*/, bits set) {
    set -= (set >> 1) & 0x5555555555555555;
    set = (set & 0x3333333333333333) + ((set >> 2) & 0x3333333333333333);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<std::size_t>((set * 0x0101010101010101) >> 56);
}

// A block a turn, both bytes with one comparison (line_feed_or_ctrl_z_bit), and the first one
// found only where some are; a load past `to` stays within the stream's overrun.
SCAN_INLINE const unsigned char* line_feed_or_ctrl_z(sse2 /*set*/, const unsigned char* from,
                                                     const unsigned char* to) {
    const __m128i either_bit = _mm_set1_epi8(static_cast<char>(line_feed_or_ctrl_z_bit));
    const __m128i ctrl_zs = _mm_set1_epi8(static_cast<char>(ctrl_z));
    for (const unsigned char* bytes = from; bytes < to; bytes += block_size) {
        __m128i found[4];
        for (std::size_t quarter = 0; quarter < 4; ++quarter) {
            __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + quarter * 16));
            found[quarter] = _mm_cmpeq_epi8(_mm_or_si128(here, either_bit), ctrl_zs);
        }
        if (_mm_movemask_epi8(either_of_four(found)) != 0) {
            const unsigned char* first = bytes + __builtin_ctzll(mask_of(found));
            return first < to ? first : nullptr;
        }
    }
    return nullptr;
}

// The separator lines of a run, counted in each of 16 byte lanes: a marked line start is
// 0xFF, -1, and subtracting it adds one. The Ctrl-Z bytes of the run are gathered apart.
struct sse2_tally {
    static constexpr std::size_t lanes = 16;
    __m128i per_lane;
    __m128i ctrl_z;
};

SCAN_INLINE bool tally_two_blocks(sse2_tally& tally, const unsigned char* blocks) {
    sse2_block first = compare(blocks);
    sse2_block second = compare(blocks + block_size);
    __m128i starts = _mm_or_si128(either_of_four(first.starts), either_of_four(second.starts));
    if (_mm_movemask_epi8(starts) == 0) {
        return false;
    }
    for (const sse2_block& compared : {first, second}) {
        for (const __m128i& quarter : compared.separators) {
            tally.per_lane = _mm_sub_epi8(tally.per_lane, quarter);
        }
        tally.ctrl_z = _mm_or_si128(tally.ctrl_z, either_of_four(compared.ctrl_z));
    }
    return true;
}

// The lanes summed by eights into two 64-bit sums, and those summed.
SCAN_INLINE run_total tally_total(const sse2_tally& tally) {
    __m128i sums = _mm_sad_epu8(tally.per_lane, _mm_setzero_si128());
    __m128i high = _mm_unpackhi_epi64(sums, sums);
    auto separators = static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_add_epi64(sums, high)));
    return {separators, _mm_movemask_epi8(tally.ctrl_z) != 0};
}

} // namespace

bool scan_sse2(separator_search& search, const unsigned char* from, const unsigned char* to) {
    return scan_blocks<sse2, sse2_tally>(search, from, to);
}

#endif
