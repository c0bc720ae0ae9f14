// utf16.cpp: the decoding of UTF-16 into UTF-8, with the units below 0x80 taken many at a time
// where the machine has SSE2 or AVX2, and the milestones by which a byte of the UTF-8 is
// placed in the UTF-16 that it came from.
#include "text/utf16.h"

#include "processor.h"
#include "text/utf8.h"
#include "types_and_limits.h"

#include <cstdint>
#include <cstring>

#if VECTOR_CODE
#include <immintrin.h>
#endif

namespace {

// A byte of UTF-8 lies as many bytes of UTF-16 after the start of the decoding as twice the
// bytes before it, less 2 for each character of 2 bytes before it and 4 for each of 3 or 4.
// So the decoding notes where it stands, in both (a milestone): at its start, at both ends of
// each run of 1024 units below 0x80 or more, and elsewhere once its UTF-8 has passed the next
// multiple of 512 bytes. A stretch between two milestones in which the two grew as 1 to 2
// holds only characters below 0x80, and a byte in it is placed without looking at the bytes;
// elsewhere the bytes are counted from the milestone on, fewer than 1536 and a character, most
// of them eight at a time, or from the byte placed last where that lies between (the count
// places a checkpoint's first byte and then the next one). The milestones of a read take
// 4 KiB.
constexpr std::size_t milestone_spacing = 512;
// The UTF-8 of a read of UTF-16 is at most half as large again as the read (text_stream.cpp
// makes its read area so large), and its milestones come about one to a spacing of it, besides
// its start: a run of 1024 bytes or more takes two, about as many as the multiples that it
// passes. So a read needs some 1.5 times a read's spacings, fewer than the table holds; one
// that filled it would place its later bytes from the last milestone kept, more slowly but
// still right.
constexpr std::size_t most_milestones = 2 * (host_read_size / milestone_spacing) + 4;

// Where a decoding stands: the bytes of UTF-16 that it has taken, and of UTF-8 written.
struct decoding_place {
    std::size_t taken;
    std::size_t written;
};

// A place as a milestone keeps it: a read is far shorter than 4 GiB.
struct milestone {
    std::uint32_t taken;
    std::uint32_t written;
};

struct utf16_state {
    instruction_set path;         // the one chosen, or not_chosen before the first decoding
    const unsigned char* decoded; // the UTF-8 of the last decoding
    decoding_place end;           // where it ended
    milestone milestones[most_milestones]; // in the order of the decoding
    std::size_t milestone_count;
    std::size_t next_milestone; // where the UTF-8 next passes a multiple of the spacing
    decoding_place last_placed; // the character that the last byte placed lies in, or 0 0
};
utf16_state utf16;

constexpr std::uint32_t first_high_surrogate = 0xD800;
constexpr std::uint32_t first_low_surrogate = 0xDC00;
constexpr std::uint32_t last_surrogate = 0xDFFF;

template <utf16_order order> std::uint32_t unit_at(const unsigned char* bytes) {
    return order == utf16_order::low_byte_first ? bytes[0] | std::uint32_t{bytes[1]} << 8
                                                : std::uint32_t{bytes[0]} << 8 | bytes[1];
}

// Copies the units below 0x80 among the first `most` units at `from`, from the `copied`th on,
// into `into`, one at a time, up to the first unit that is not: how many lead them in all.
template <utf16_order order>
std::size_t copy_ascii_units_one_by_one(const unsigned char* from, std::size_t most,
                                        unsigned char* into, std::size_t copied) {
    for (; copied < most; ++copied) {
        std::uint32_t unit = unit_at<order>(from + 2 * copied);
        if (unit >= 0x80) {
            break;
        }
        into[copied] = static_cast<unsigned char>(unit);
    }
    return copied;
}

#if VECTOR_CODE

// Each unit is below 0x80 where its high byte is 0 and its low one below 0x80, which a mask of
// the 16-bit lanes tells; the low bytes of 16 units pack into 16 bytes. 32 units are looked at
// in a step, 16 in the last ones. They are stored as they pack, and where they are not all
// below 0x80, only as many of their bytes counted as lead them, which is why the decoding keeps
// a gap of 16 bytes.
struct ascii_vectors {
    __m128i above_ascii; // the bits of a lane that a unit below 0x80 has clear
    __m128i zero;
};

template <utf16_order order> ascii_vectors ascii_vectors_for() {
    constexpr bool low_first = order == utf16_order::low_byte_first;
    return {_mm_set1_epi16(static_cast<short>(low_first ? 0xFF80 : 0x80FF)), _mm_setzero_si128()};
}

template <utf16_order order> __m128i low_bytes_of(__m128i first, __m128i second) {
    if (order == utf16_order::low_byte_first) {
        return _mm_packus_epi16(first, second);
    }
    return _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8));
}

__m128i load_16(const unsigned char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

void store_16(unsigned char* bytes, __m128i stored) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), stored);
}

// Whether the units whose bits are or-ed in `loads` are all below 0x80, where `packed` is their
// low bytes, packed and or-ed. With the low byte first, packing saturates a unit of 0x80 to
// 0x7FFF to a byte of 0x80 or more, and a unit of 0x8000 or more has its top bit set: the top
// bits of both tell, without the mask.
template <utf16_order order>
bool all_ascii(__m128i loads, __m128i packed, const ascii_vectors& vectors) {
    if (order == utf16_order::low_byte_first) {
        return _mm_movemask_epi8(_mm_or_si128(loads, packed)) == 0;
    }
    __m128i above = _mm_and_si128(loads, vectors.above_ascii);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(above, vectors.zero)) == 0xFFFF;
}

// A bit for each of the 16 units at `bytes`, set where the unit is below 0x80.
std::uint32_t ascii_units_at(const unsigned char* bytes, const ascii_vectors& vectors) {
    __m128i first = _mm_and_si128(load_16(bytes), vectors.above_ascii);
    __m128i second = _mm_and_si128(load_16(bytes + 16), vectors.above_ascii);
    __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(first, vectors.zero),
                                    _mm_cmpeq_epi16(second, vectors.zero));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(ascii));
}

// How many units below 0x80 lead the step at `bytes`, which holds one that is not: loaded again
// here, so that the step need not keep its loads.
std::size_t leading_ascii_units(const unsigned char* bytes, const ascii_vectors& vectors) {
    std::uint32_t ascii = ascii_units_at(bytes, vectors);
    if (ascii == 0xFFFF) {
        ascii |= ascii_units_at(bytes + 32, vectors) << 16;
    }
    return static_cast<std::size_t>(__builtin_ctz(~ascii));
}

template <utf16_order order>
std::size_t copy_ascii_units_sse2(const unsigned char* from, std::size_t units,
                                  unsigned char* into) {
    const ascii_vectors vectors = ascii_vectors_for<order>();
    std::size_t copied = 0;
    for (; copied + 32 <= units; copied += 32) {
        const unsigned char* bytes = from + 2 * copied;
        __m128i first = load_16(bytes);
        __m128i second = load_16(bytes + 16);
        __m128i third = load_16(bytes + 32);
        __m128i fourth = load_16(bytes + 48);
        __m128i low_bytes = low_bytes_of<order>(first, second);
        __m128i more_low_bytes = low_bytes_of<order>(third, fourth);
        store_16(into + copied, low_bytes);
        store_16(into + copied + 16, more_low_bytes);
        __m128i loads = _mm_or_si128(_mm_or_si128(first, second), _mm_or_si128(third, fourth));
        if (!all_ascii<order>(loads, _mm_or_si128(low_bytes, more_low_bytes), vectors)) {
            return copied + leading_ascii_units(bytes, vectors);
        }
    }
    for (; copied + 16 <= units; copied += 16) {
        const unsigned char* bytes = from + 2 * copied;
        __m128i first = load_16(bytes);
        __m128i second = load_16(bytes + 16);
        __m128i low_bytes = low_bytes_of<order>(first, second);
        store_16(into + copied, low_bytes);
        if (!all_ascii<order>(_mm_or_si128(first, second), low_bytes, vectors)) {
            return copied + leading_ascii_units(bytes, vectors);
        }
    }
    return copy_ascii_units_one_by_one<order>(from, units, into, copied);
}

// With AVX2, 16 units in a load, 64 or 128 in a step, which test all at once for a bit that no unit
// below 0x80 has; packing works in the halves of 16 bytes, so the quarters of 8 are put back
// in order. A step is stored before it is tested, as with SSE2, which is why the decoding
// keeps a gap of 128 bytes. Where fewer than a step are left, the loop of SSE2 goes on.
#define UTF16_AVX2 __attribute__((target("avx2")))

// The low bytes of 32 units, packed in each half of 16 bytes, so that the quarters of 8 stand
// in the order of the halves (in_order puts them in the order of the units); packed so, they
// tell as well whether all are below 0x80.
template <utf16_order order> UTF16_AVX2 __m256i packed_low_bytes(__m256i first, __m256i second) {
    if (order == utf16_order::low_byte_first) {
        return _mm256_packus_epi16(first, second);
    }
    return _mm256_packus_epi16(_mm256_srli_epi16(first, 8), _mm256_srli_epi16(second, 8));
}

UTF16_AVX2 __m256i in_order(__m256i packed) {
    return _mm256_permute4x64_epi64(packed, 0xD8);
}

// Whether the units whose bits are or-ed in `loads` are all below 0x80, where `packed` is their
// low bytes, packed and or-ed, as for SSE2.
template <utf16_order order>
UTF16_AVX2 bool all_ascii_32(__m256i loads, __m256i packed, __m256i above_ascii) {
    if (order == utf16_order::low_byte_first) {
        return _mm256_movemask_epi8(_mm256_or_si256(loads, packed)) == 0;
    }
    __m256i above = _mm256_and_si256(loads, above_ascii);
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(above, _mm256_setzero_si256())) == -1;
}

UTF16_AVX2 __m256i load_32(const unsigned char* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

UTF16_AVX2 void store_32(unsigned char* bytes, __m256i stored) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), stored);
}

// A bit for each of the 32 units at `bytes`, set where the unit is below 0x80.
UTF16_AVX2 std::uint32_t ascii_units_at_32(const unsigned char* bytes, __m256i above_ascii) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i first = _mm256_cmpeq_epi16(_mm256_and_si256(load_32(bytes), above_ascii), zero);
    __m256i second = _mm256_cmpeq_epi16(_mm256_and_si256(load_32(bytes + 32), above_ascii), zero);
    __m256i ascii = _mm256_permute4x64_epi64(_mm256_packs_epi16(first, second), 0xD8);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(ascii));
}

// How many units below 0x80 lead the step at `bytes`, which holds one that is not.
UTF16_AVX2 std::size_t leading_ascii_units_of_step(const unsigned char* bytes,
                                                   __m256i above_ascii) {
    std::size_t leading = 0;
    for (;; leading += 32, bytes += 64) {
        std::uint32_t ascii = ascii_units_at_32(bytes, above_ascii);
        if (ascii != 0xFFFFFFFF) {
            return leading + static_cast<std::size_t>(__builtin_ctz(~ascii));
        }
    }
}

// Copies the 32 units of two loads as their low bytes, and or-es their bits and those bytes
// into `loads` and `packed`.
template <utf16_order order>
UTF16_AVX2 void copy_32(const unsigned char* bytes, unsigned char* into, __m256i& loads,
                        __m256i& packed) {
    __m256i first = load_32(bytes);
    __m256i second = load_32(bytes + 32);
    __m256i low_bytes = packed_low_bytes<order>(first, second);
    store_32(into, in_order(low_bytes));
    loads = _mm256_or_si256(loads, _mm256_or_si256(first, second));
    packed = _mm256_or_si256(packed, low_bytes);
}

template <utf16_order order>
UTF16_AVX2 std::size_t copy_ascii_units_avx2(const unsigned char* from, std::size_t units,
                                             unsigned char* into) {
    const __m256i above_ascii = _mm256_set1_epi16(
        static_cast<short>(order == utf16_order::low_byte_first ? 0xFF80 : 0x80FF));
    // The first steps of a run are of 64 units, so that one that a character soon ends, as in
    // text with a quotation mark or a dash now and then, does less for nothing.
    std::size_t copied = 0;
    if (copied + 64 <= units) {
        __m256i loads = _mm256_setzero_si256();
        __m256i packed = _mm256_setzero_si256();
        copy_32<order>(from, into, loads, packed);
        copy_32<order>(from + 64, into + 32, loads, packed);
        if (!all_ascii_32<order>(loads, packed, above_ascii)) {
            return leading_ascii_units_of_step(from, above_ascii);
        }
        copied = 64;
    }
    for (; copied + 128 <= units; copied += 128) {
        const unsigned char* bytes = from + 2 * copied;
        __m256i loads = _mm256_setzero_si256();
        __m256i packed = _mm256_setzero_si256();
        copy_32<order>(bytes, into + copied, loads, packed);
        copy_32<order>(bytes + 64, into + copied + 32, loads, packed);
        copy_32<order>(bytes + 128, into + copied + 64, loads, packed);
        copy_32<order>(bytes + 192, into + copied + 96, loads, packed);
        if (!all_ascii_32<order>(loads, packed, above_ascii)) {
            return copied + leading_ascii_units_of_step(bytes, above_ascii);
        }
    }
    return copied + copy_ascii_units_sse2<order>(from + 2 * copied, units - copied, into + copied);
}

#endif

// Copies the units below 0x80 that the `units` units at `from` begin with into `into`, as the
// bytes that they are; returns how many. Those that the vectors leave are taken one at a time.
template <utf16_order order, instruction_set path>
std::size_t copy_ascii_units(const unsigned char* from, std::size_t units, unsigned char* into) {
#if VECTOR_CODE
    if (path == instruction_set::avx2) {
        return copy_ascii_units_avx2<order>(from, units, into);
    }
    if (path == instruction_set::sse2) {
        return copy_ascii_units_sse2<order>(from, units, into);
    }
#endif
    return copy_ascii_units_one_by_one<order>(from, units, into, 0);
}

// Decodes the character whose UTF-16 begins at place.taken; false where the bytes end before
// it, or may cut it and the data goes on.
template <utf16_order order>
bool decode_character(const unsigned char* from, std::size_t count, unsigned char* into,
                      bool data_ends, decoding_place& place) {
    std::size_t left = count - place.taken;
    if (left < 2) {
        if (left == 0 || !data_ends) {
            return false;
        }
        place.written += encode_utf8(replacement_character, into + place.written);
        place.taken += 1;
        return true;
    }
    std::uint32_t unit = unit_at<order>(from + place.taken);
    std::uint32_t point = unit;
    std::size_t length = 2;
    if (unit >= first_high_surrogate && unit <= last_surrogate) {
        point = replacement_character;
        if (unit < first_low_surrogate) {
            if (left < 4 && !data_ends) {
                return false;
            }
            std::uint32_t low = left >= 4 ? unit_at<order>(from + place.taken + 2) : 0;
            if (low >= first_low_surrogate && low <= last_surrogate) {
                point =
                    0x10000 + ((unit - first_high_surrogate) << 10) + (low - first_low_surrogate);
                length = 4;
            }
        }
    }
    place.written += encode_utf8(point, into + place.written);
    place.taken += length;
    return true;
}

// A table that is full takes no more: a byte is then counted from a milestone further back.
void note_milestone(const decoding_place& place) {
    if (utf16.milestone_count < most_milestones) {
        utf16.milestones[utf16.milestone_count++] = {static_cast<std::uint32_t>(place.taken),
                                                     static_cast<std::uint32_t>(place.written)};
    }
    utf16.next_milestone = (place.written / milestone_spacing + 1) * milestone_spacing;
}

void note_milestone_if_passed(const decoding_place& place) {
    if (place.written >= utf16.next_milestone) {
        note_milestone(place);
    }
}

// Decodes the run of units below 0x80 at place.taken, all of it, and notes the milestones
// that it passes.
template <utf16_order order, instruction_set path>
void decode_ascii_run(const unsigned char* from, std::size_t count, unsigned char* into,
                      decoding_place& place) {
    decoding_place start = place;
    std::size_t copied = copy_ascii_units<order, path>(
        from + place.taken, (count - place.taken) / 2, into + place.written);
    place.taken += 2 * copied;
    place.written += copied;
    if (copied >= 2 * milestone_spacing) {
        if (start.written > utf16.milestones[utf16.milestone_count - 1].written) {
            note_milestone(start);
        }
        note_milestone(place);
    } else {
        note_milestone_if_passed(place);
    }
}

template <utf16_order order, instruction_set path>
decoding_place decode_in_order(const unsigned char* from, std::size_t count, unsigned char* into,
                               bool data_ends) {
    decoding_place place{0, 0};
    utf16.milestone_count = 0;
    note_milestone(place);
    for (;;) {
        decode_ascii_run<order, path>(from, count, into, place);
        // The characters that follow, up to the next unit below 0x80.
        do {
            if (!decode_character<order>(from, count, into, data_ends, place)) {
                return place;
            }
            note_milestone_if_passed(place);
        } while (count - place.taken < 2 || unit_at<order>(from + place.taken) >= 0x80);
    }
}

// The decoding with AVX2 is built for AVX2 whole, and takes every function that it calls into
// itself (flatten): gcc inlines a function built for AVX2 only into another that is.
template <utf16_order order>
#if VECTOR_CODE
UTF16_AVX2 __attribute__((flatten))
#endif
decoding_place
decode_with_avx2(const unsigned char* from, std::size_t count, unsigned char* into,
                 bool data_ends) {
    return decode_in_order<order, instruction_set::avx2>(from, count, into, data_ends);
}

template <utf16_order order>
decoding_place decode_in_order_by_path(const unsigned char* from, std::size_t count,
                                       unsigned char* into, bool data_ends) {
    switch (utf16.path) {
    case instruction_set::avx2:
        return decode_with_avx2<order>(from, count, into, data_ends);
    case instruction_set::sse2:
        return decode_in_order<order, instruction_set::sse2>(from, count, into, data_ends);
    default:
        return decode_in_order<order, instruction_set::portable>(from, count, into, data_ends);
    }
}

// The bytes of UTF-16 behind the UTF-8 from `start`, where a character begins, to `end`, or to
// the start of the character that holds it, counted eight bytes at a time where those are all
// below 0x80. A character of 4 bytes came from a surrogate pair, one of fewer from a unit; the
// odd last byte of the data, which gives a character of 3, is never counted, since nothing
// comes after it.
std::size_t bytes_behind_between(std::size_t start, std::size_t end) {
    const unsigned char* bytes = utf16.decoded;
    std::size_t behind = 0;
    std::size_t at = start;
    while (at < end) {
        std::uint64_t eight = 0;
        if (end - at >= 8) {
            std::memcpy(&eight, bytes + at, 8);
        }
        if (end - at >= 8 && (eight & 0x8080808080808080U) == 0) {
            at += 8;
            behind += 16;
            continue;
        }
        std::size_t length = shape_after(bytes[at]).length;
        if (length == 0 || at + length > end) {
            break;
        }
        at += length;
        behind += length == 4 ? 4 : 2;
    }
    return behind;
}

// Where the character that holds the byte `at` of the UTF-8 begins.
std::size_t character_start_before(std::size_t at) {
    while (at > 0 && is_continuation_byte(utf16.decoded[at])) {
        --at;
    }
    return at;
}

} // namespace

void reset_utf16() {
    utf16 = utf16_state{};
}

void set_utf16_path(instruction_set path) {
    utf16.path = path;
}

// The machine is asked once a run.
utf16_decoding decode_utf16(const unsigned char* from, std::size_t count, utf16_order order,
                            unsigned char* into, bool data_ends) {
    if (utf16.path == instruction_set::not_chosen) {
        utf16.path = fastest_instruction_set();
    }
    utf16.decoded = into;
    utf16.last_placed = {0, 0};
    utf16.end =
        order == utf16_order::low_byte_first
            ? decode_in_order_by_path<utf16_order::low_byte_first>(from, count, into, data_ends)
            : decode_in_order_by_path<utf16_order::high_byte_first>(from, count, into, data_ends);
    return {utf16.end.written, utf16.end.taken};
}

std::size_t utf16_bytes_behind(std::size_t decoded) {
    if (decoded >= utf16.end.written) {
        return utf16.end.taken;
    }
    // The last milestone at or before the byte, and the place after it. The first is at 0.
    std::size_t low = 0;
    std::size_t high = utf16.milestone_count;
    while (high - low > 1) {
        std::size_t middle = low + (high - low) / 2;
        if (utf16.milestones[middle].written <= decoded) {
            low = middle;
        } else {
            high = middle;
        }
    }
    std::size_t index = low;
    milestone before = utf16.milestones[index];
    decoding_place after = utf16.end;
    if (index + 1 < utf16.milestone_count) {
        after = {utf16.milestones[index + 1].taken, utf16.milestones[index + 1].written};
    }
    if (after.taken - before.taken == 2 * (after.written - before.written)) {
        return before.taken + 2 * (decoded - before.written);
    }
    decoding_place from{before.taken, before.written};
    if (utf16.last_placed.written >= from.written && utf16.last_placed.written <= decoded) {
        from = utf16.last_placed;
    }
    std::size_t behind = from.taken + bytes_behind_between(from.written, decoded);
    utf16.last_placed = {behind, character_start_before(decoded)};
    return behind;
}

std::size_t utf8_bytes_before(std::size_t taken) {
    std::size_t at = 0;
    std::size_t behind = 0;
    while (behind < taken && at < utf16.end.written) {
        std::size_t length = shape_after(utf16.decoded[at]).length;
        at += length != 0 ? length : 1;
        behind += length == 4 ? 4 : 2;
    }
    return behind == taken ? at : utf16.end.written + 1;
}
