// separator_scan_avx2.cpp: the block loop built with AVX2 and popcnt, for the machines that
// have them.
#include "scan/scan_implementations.h"

#if VECTOR_CODE

#include "scan/separator_scan_blocks.h"

#include <immintrin.h>

// The rest of the program is built for x86-64's baseline, so the block operations here are
// built for AVX2 one by one. gcc inlines a function built for AVX2 only into another that is,
// and the loop of separator_scan_blocks.h is not; so these are plain inline functions, and
// scan_avx2, which is built for AVX2, takes the loop and all of them into itself (flatten).
#define AVX2 __attribute__((target("avx2,popcnt"))) inline

namespace {

struct avx2 {};

// A block as two halves of 32 bytes: its line starts, those of them that hold the mark, and
// its Ctrl-Z bytes.
struct avx2_block {
    __m256i starts[2];
    __m256i separators[2];
    __m256i ctrl_z[2];
};

AVX2 avx2_block compare(const unsigned char* block) {
    const __m256i feeds = _mm256_set1_epi8(static_cast<char>(line_feed));
    const __m256i marks = _mm256_set1_epi8(separator_mark);
    const __m256i ctrl_zs = _mm256_set1_epi8(static_cast<char>(ctrl_z));
    avx2_block compared{};
    for (std::size_t half = 0; half < 2; ++half) {
        const unsigned char* bytes = block + half * 32;
        __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes - 1));
        compared.starts[half] = _mm256_cmpeq_epi8(before, feeds);
        compared.separators[half] =
            _mm256_and_si256(compared.starts[half], _mm256_cmpeq_epi8(here, marks));
        compared.ctrl_z[half] = _mm256_cmpeq_epi8(here, ctrl_zs);
    }
    return compared;
}

AVX2 bits mask_of(const __m256i (&halves)[2]) {
    auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(halves[0]));
    auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(halves[1]));
    return bits{low} | bits{high} << 32;
}

AVX2 block_masks block_masks_of(avx2 /*set*/, const unsigned char* block) {
    avx2_block compared = compare(block);
    return {mask_of(compared.separators), mask_of(compared.ctrl_z), mask_of(compared.starts)};
}

AVX2 std::size_t bit_count(avx2 /*set*/, bits set) {
    return static_cast<std::size_t>(__builtin_popcountll(set));
}

// Two blocks a turn, both bytes with one comparison (line_feed_or_ctrl_z_bit), and the first
// one found only where some are; loads past `to` stay within the stream's overrun.
AVX2 const unsigned char* line_feed_or_ctrl_z(avx2 /*set*/, const unsigned char* from,
                                              const unsigned char* to) {
    const __m256i either_bit = _mm256_set1_epi8(static_cast<char>(line_feed_or_ctrl_z_bit));
    const __m256i ctrl_zs = _mm256_set1_epi8(static_cast<char>(ctrl_z));
    constexpr std::size_t turn = 2 * block_size;
    static_assert(scan_overrun >= turn, "a turn that begins before `to` stays in the buffer");
    for (const unsigned char* bytes = from; bytes < to; bytes += turn) {
        __m256i found[4];
        for (std::size_t quarter = 0; quarter < 4; ++quarter) {
            __m256i here =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + quarter * 32));
            found[quarter] = _mm256_cmpeq_epi8(_mm256_or_si256(here, either_bit), ctrl_zs);
        }
        __m256i any = _mm256_or_si256(_mm256_or_si256(found[0], found[1]),
                                      _mm256_or_si256(found[2], found[3]));
        if (_mm256_testz_si256(any, any) == 0) {
            bits first_block = mask_of({found[0], found[1]});
            const unsigned char* first =
                first_block != 0
                    ? bytes + __builtin_ctzll(first_block)
                    : bytes + block_size + __builtin_ctzll(mask_of({found[2], found[3]}));
            return first < to ? first : nullptr;
        }
    }
    return nullptr;
}

// The separator lines of a run, counted in each of 32 byte lanes: a marked line start is
// 0xFF, -1, and subtracting it adds one. The Ctrl-Z bytes of the run are gathered apart.
struct avx2_tally {
    static constexpr std::size_t lanes = 32;
    __m256i per_lane;
    __m256i ctrl_z;
};

AVX2 bool tally_two_blocks(avx2_tally& tally, const unsigned char* blocks) {
    avx2_block first = compare(blocks);
    avx2_block second = compare(blocks + block_size);
    __m256i starts = _mm256_or_si256(_mm256_or_si256(first.starts[0], first.starts[1]),
                                     _mm256_or_si256(second.starts[0], second.starts[1]));
    if (_mm256_testz_si256(starts, starts) != 0) {
        return false;
    }
    for (const avx2_block& compared : {first, second}) {
        for (std::size_t half = 0; half < 2; ++half) {
            tally.per_lane = _mm256_sub_epi8(tally.per_lane, compared.separators[half]);
            tally.ctrl_z = _mm256_or_si256(tally.ctrl_z, compared.ctrl_z[half]);
        }
    }
    return true;
}

// The lanes summed by eights into four 64-bit sums, and those summed.
AVX2 run_total tally_total(const avx2_tally& tally) {
    __m256i sums = _mm256_sad_epu8(tally.per_lane, _mm256_setzero_si256());
    __m128i pairs = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    auto separators =
        static_cast<std::size_t>(_mm_cvtsi128_si64(pairs) + _mm_extract_epi64(pairs, 1));
    return {separators, _mm256_testz_si256(tally.ctrl_z, tally.ctrl_z) == 0};
}

} // namespace

// flatten inlines the loop here, and then the block operations into it, where all of them are
// built for the same instructions.
__attribute__((target("avx2,popcnt"), flatten)) bool
scan_avx2(separator_search& search, const unsigned char* from, const unsigned char* to) {
    return scan_blocks<avx2, avx2_tally>(search, from, to);
}

#endif
