// separator_scan_avx2.cpp: the block loop built with AVX2 and popcnt, for the machines that
// have them.
#if defined(__x86_64__)

#include "separator_scan_blocks.h"

#include <immintrin.h>

namespace {

// A block's line starts, and those of them that hold the mark, as two halves of 32 bytes.
struct avx2_block {
    __m256i low_starts;
    __m256i high_starts;
    __m256i low_marked;
    __m256i high_marked;
};

// Built for AVX2, which the rest of the program is not, so not always_inline: the loop of
// separator_scan_blocks.h is not built for it either. scan_avx2 inlines everything where it is.
__attribute__((target("avx2"))) inline avx2_block avx2_compare(const unsigned char* block) {
    const __m256i feeds = _mm256_set1_epi8(static_cast<char>(line_feed));
    const __m256i marks = _mm256_set1_epi8(separator_mark);
    const auto* low = reinterpret_cast<const __m256i*>(block);
    const auto* high = reinterpret_cast<const __m256i*>(block + 32);
    const auto* low_before = reinterpret_cast<const __m256i*>(block - 1);
    const auto* high_before = reinterpret_cast<const __m256i*>(block + 31);
    avx2_block compared{};
    compared.low_starts = _mm256_cmpeq_epi8(_mm256_loadu_si256(low_before), feeds);
    compared.high_starts = _mm256_cmpeq_epi8(_mm256_loadu_si256(high_before), feeds);
    compared.low_marked =
        _mm256_and_si256(compared.low_starts, _mm256_cmpeq_epi8(_mm256_loadu_si256(low), marks));
    compared.high_marked =
        _mm256_and_si256(compared.high_starts, _mm256_cmpeq_epi8(_mm256_loadu_si256(high), marks));
    return compared;
}

__attribute__((target("avx2"))) inline bool any_line_starts(const avx2_block& compared) {
    __m256i starts = _mm256_or_si256(compared.low_starts, compared.high_starts);
    return _mm256_testz_si256(starts, starts) == 0;
}

__attribute__((target("avx2"))) inline bool avx2_line_starts(const unsigned char* block,
                                                             bits& marked) {
    avx2_block compared = avx2_compare(block);
    auto low_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(compared.low_marked));
    auto high_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(compared.high_marked));
    marked = bits{low_bits} | bits{high_bits} << 32;
    return any_line_starts(compared);
}

__attribute__((target("popcnt"))) inline std::size_t avx2_bit_count(bits set) {
    return static_cast<std::size_t>(__builtin_popcountll(set));
}

// The separator lines of a run, counted in each of 32 byte lanes: a marked line start is
// 0xFF, -1, and subtracting it adds one.
struct avx2_tally {
    __m256i per_lane;
};

__attribute__((target("avx2"))) inline bool avx2_tally_block(avx2_tally& tally,
                                                             const unsigned char* block) {
    avx2_block compared = avx2_compare(block);
    tally.per_lane = _mm256_sub_epi8(tally.per_lane, compared.low_marked);
    tally.per_lane = _mm256_sub_epi8(tally.per_lane, compared.high_marked);
    return any_line_starts(compared);
}

// The lanes summed by eights into four 64-bit sums, and those summed.
__attribute__((target("avx2"))) inline std::size_t avx2_tally_total(const avx2_tally& tally) {
    __m256i sums = _mm256_sad_epu8(tally.per_lane, _mm256_setzero_si256());
    __m128i pairs = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::size_t>(_mm_cvtsi128_si64(pairs) + _mm_extract_epi64(pairs, 1));
}

} // namespace

// flatten inlines the loop here, and then the block operations into it, where all of them are
// built for the same instructions.
__attribute__((target("avx2,popcnt"), flatten)) bool
scan_avx2(separator_search& search, const unsigned char* from, const unsigned char* to) {
    return scan_blocks<avx2_line_starts, avx2_bit_count, avx2_tally, avx2_tally_block,
                       avx2_tally_total>(search, from, to);
}

#endif
