// separator_scan_sse2.cpp: the block loop built with SSE2, which every x86-64 machine has.
#if defined(__x86_64__)

#include "separator_scan_blocks.h"

#include <immintrin.h>

namespace {

// Four 16-byte loads cover a block, each loaded again one byte earlier.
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

} // namespace

bool scan_sse2(separator_search& search, const unsigned char* from, const unsigned char* to) {
    return scan_blocks<sse2_line_starts, sse2_bit_count>(search, from, to);
}

#endif
