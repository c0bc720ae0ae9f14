// separator_scan_avx2.cpp: the block loop built with AVX2 and popcnt, for the machines that
// have them.
#if defined(__x86_64__)

#include "separator_scan_blocks.h"

#include <immintrin.h>

namespace {

// Built for AVX2, which the rest of the program is not: not always_inline, since the loop of
// separator_scan_blocks.h is not built for it either. scan_avx2 inlines both where it is.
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

} // namespace

// flatten inlines the loop here, and then the block operations into it, where all of them are
// built for the same instructions.
__attribute__((target("avx2,popcnt"), flatten)) bool
scan_avx2(separator_search& search, const unsigned char* from, const unsigned char* to) {
    return scan_blocks<avx2_line_starts, avx2_bit_count>(search, from, to);
}

#endif
