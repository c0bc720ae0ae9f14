// line_pieces.h: the rule by which a line of more than 255 bytes is cut into pieces, which
// read_line and the scans share.
#pragma once

#include "types_and_limits.h"

#include <cstddef>

// A piece holds the next 255 bytes of its line, unless the 256th byte continues a well-formed
// UTF-8 character that began among them: then the piece ends before that character, and holds
// 252 to 254 bytes. So a line of UTF-8 text is never cut inside a character, and bytes that are
// not well-formed UTF-8 are cut at 255. VORSANDE.COM cuts at 255 always (PIECES_OF_255_BYTES):
// DOS text is in a code page of one byte a character.
//
// For example, a line of 254 letters a, then é (C3 A9), then more: 255 bytes would end between
// C3 and A9, so the first piece is the 254 letters, and the second begins with é.
#ifdef PIECES_OF_255_BYTES
constexpr bool pieces_end_between_characters = false;
#else
constexpr bool pieces_end_between_characters = true;
#endif

// The rule looks at most this many bytes past a piece's 255: to the end of a character of four
// bytes that begins at the 255th.
constexpr std::size_t piece_lookahead = 3;

inline bool is_continuation_byte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The bytes of a well-formed character that begins with a given byte, as Unicode defines it:
// how many there are, and the range of the second (the others are 80 to BF). None for a byte
// that begins no character of two bytes or more.
struct character_shape {
    std::size_t length;
    unsigned char second_lowest;
    unsigned char second_highest;
};

inline character_shape shape_after(unsigned char first) {
    if (first >= 0xC2 && first <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (first == 0xE0) {
        return {3, 0xA0, 0xBF}; // not an overlong form
    }
    if (first == 0xED) {
        return {3, 0x80, 0x9F}; // not a surrogate
    }
    if (first >= 0xE1 && first <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (first == 0xF0) {
        return {4, 0x90, 0xBF}; // not an overlong form
    }
    if (first >= 0xF1 && first <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (first == 0xF4) {
        return {4, 0x80, 0x8F}; // not past U+10FFFF
    }
    return {0, 0, 0};
}

// Whether the character that begins at `first` is well-formed, as far as the bytes before
// `available` tell.
enum class character_check { well_formed, ill_formed, cut_short };

inline character_check check_character(const unsigned char* first, character_shape shape,
                                       const unsigned char* available) {
    for (std::size_t at = 1; at < shape.length; ++at) {
        if (first + at >= available) {
            return character_check::cut_short;
        }
        unsigned char byte = first[at];
        bool fits = at == 1 ? byte >= shape.second_lowest && byte <= shape.second_highest
                            : is_continuation_byte(byte);
        if (!fits) {
            return character_check::ill_formed;
        }
    }
    return character_check::well_formed;
}

// How many bytes the piece that begins at `piece` holds, on a line that goes on past its 255th
// byte. The bytes before `available` may be looked at; 0 where those that decide lie past it,
// so that only more bytes can tell. (Where the data ends there, the piece holds 255.)
inline std::size_t piece_length(const unsigned char* piece, const unsigned char* available) {
    const unsigned char* cut = piece + longest_line;
    if (!pieces_end_between_characters) {
        return longest_line;
    }
    if (cut >= available) {
        return 0;
    }
    if (!is_continuation_byte(*cut)) {
        return longest_line;
    }
    // The character's first byte is at most three before the cut.
    const unsigned char* first = cut - 1;
    while (first > cut - 4 && is_continuation_byte(*first)) {
        --first;
    }
    character_shape shape = shape_after(*first);
    if (shape.length == 0 || first + shape.length <= cut) {
        return longest_line;
    }
    switch (check_character(first, shape, available)) {
    case character_check::well_formed:
        return static_cast<std::size_t>(first - piece);
    case character_check::cut_short:
        return 0;
    default:
        return longest_line;
    }
}
