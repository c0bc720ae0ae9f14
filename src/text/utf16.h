// utf16.h: text stored as UTF-16 decoded into the UTF-8 that the rest of the program reads, a
// read at a time, and where in the UTF-16 each byte of the UTF-8 came from.
#pragma once

#include "processor.h"

#include <cstddef>

// The order of the two bytes of each 16-bit unit, as the file's byte-order mark gives it:
// FF FE for the low byte first, FE FF for the high byte first.
enum class utf16_order : unsigned char { low_byte_first, high_byte_first };

// What one decoding did: the bytes of UTF-8 that it wrote, and those of UTF-16 that it took.
struct utf16_decoding {
    std::size_t written;
    std::size_t taken;
};

// A unit takes 2 bytes of UTF-16 and at most 3 of UTF-8, a surrogate pair 4 of each, and an odd
// last byte 1 and 3: so `count` bytes of UTF-16 give at most this many of UTF-8.
constexpr std::size_t most_utf8_from_utf16(std::size_t count) {
    return count / 2 * 3 + 3;
}
// The decoding may write into the buffer that it reads from, ahead of where it reads, as long
// as the UTF-8 begins at least this many bytes before the UTF-16: what it writes then never
// reaches a byte that it has still to read, though it stores up to 128 bytes at a time.
constexpr std::size_t utf16_decoding_gap(std::size_t count) {
    return count / 2 + 128;
}

// The units below 0x80, which most text is made of, are copied in the way of one set of
// instructions (processor.h): one at a time by the portable code, 16 at a time with SSE2, 32 at
// a time with AVX2. The first decoding of a run chooses the fastest that the machine runs and
// keeps it.
void reset_utf16();
// The way that the decodings take from now on, for the tests, which try each in turn;
// not_chosen leaves the choice to the next decoding.
void set_utf16_path(instruction_set path);

// Decodes the `count` bytes of UTF-16 at `from` into UTF-8 at `into`. Each unit below D800 or
// above DFFF is the code point that it holds, and a high surrogate followed by a low one
// (D800-DBFF, then DC00-DFFF) the one that the pair encodes. A surrogate that is not part of
// such a pair, and an odd last byte, are the replacement character U+FFFD. The bytes of a
// character that the end of the bytes may cut (an odd byte, or a high surrogate whose partner
// has not come yet) are left untaken, for the next decoding to take with what follows them,
// unless the data ends with these bytes (`data_ends`).
utf16_decoding decode_utf16(const unsigned char* from, std::size_t count, utf16_order order,
                            unsigned char* into, bool data_ends);

// How many bytes of UTF-16 the first `decoded` bytes of the last decoding's UTF-8 came from. A
// byte inside a character counts as where the character begins.
std::size_t utf16_bytes_behind(std::size_t decoded);
// Where in the last decoding's UTF-8 the character begins that its first `taken` bytes of
// UTF-16 lie before; more than it wrote where no character begins there, inside a surrogate
// pair.
std::size_t utf8_bytes_before(std::size_t taken);
