// utf8.h: what makes bytes a well-formed UTF-8 character, as Unicode defines it, and what the
// program asks of such characters: where one begins and ends, where the end of some bytes cuts
// one, which code point it encodes, and the character that encodes a code point.
#pragma once

#include <cstddef>
#include <cstdint>

inline bool is_continuation_byte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The bytes of a well-formed character that begins with a given byte: how many there are, and
// the range of the second (the others are 80 to BF). A byte below 80 is a character of one
// byte. A byte that begins no character has length 0.
struct character_shape {
    std::size_t length;
    unsigned char second_lowest;
    unsigned char second_highest;
};

inline character_shape shape_after(unsigned char first) {
    if (first < 0x80) {
        return {1, 0, 0};
    }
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

// Whether the character of that shape that begins at `first` is well-formed, as far as the
// bytes before `available` tell: cut short where they end before it does.
enum class character_check { well_formed, ill_formed, cut_short };

inline character_check check_character(const unsigned char* first, character_shape shape,
                                       const unsigned char* available) {
    if (shape.length == 0) {
        return character_check::ill_formed;
    }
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

// How many bytes the well-formed character at `first` holds; 0 where the bytes up to `end` are
// not one, or only the start of one.
inline std::size_t well_formed_length(const unsigned char* first, const unsigned char* end) {
    character_shape shape = shape_after(*first);
    return check_character(first, shape, end) == character_check::well_formed ? shape.length : 0;
}

// How many of the last bytes of `count` are the start of a well-formed character that the end
// of the bytes cuts: 0 to 3, since a character holds at most 4.
inline std::size_t cut_character_length(const unsigned char* bytes, std::size_t count) {
    for (std::size_t back = 1; back <= 3 && back <= count; ++back) {
        const unsigned char* first = bytes + count - back;
        if (!is_continuation_byte(*first)) {
            character_shape shape = shape_after(*first);
            bool cut = check_character(first, shape, bytes + count) == character_check::cut_short;
            return cut ? back : 0;
        }
    }
    return 0;
}

inline bool is_well_formed_utf8(const unsigned char* bytes, std::size_t count) {
    for (std::size_t at = 0; at < count;) {
        std::size_t length = well_formed_length(bytes + at, bytes + count);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

// The code point that the well-formed character of `length` bytes at `first` encodes.
inline std::uint32_t code_point_of(const unsigned char* first, std::size_t length) {
    std::uint32_t point = length == 1 ? first[0] : first[0] & (0x7Fu >> length);
    for (std::size_t at = 1; at < length; ++at) {
        point = point << 6 | (first[at] & 0x3Fu);
    }
    return point;
}

// The character that stands for one that could not be read (the UTF-16 of a lone surrogate, say).
constexpr std::uint32_t replacement_character = 0xFFFD;

// The continuation byte that carries the low 6 bits of `bits`.
inline unsigned char continuation_byte(std::uint32_t bits) {
    return static_cast<unsigned char>(0x80 | (bits & 0x3F));
}

// Writes the character that encodes `point`, a code point that is no surrogate and at most
// U+10FFFF, at `into`: 1 to 4 bytes, how many it returns.
inline std::size_t encode_utf8(std::uint32_t point, unsigned char* into) {
    if (point < 0x80) {
        into[0] = static_cast<unsigned char>(point);
        return 1;
    }
    if (point < 0x800) {
        into[0] = static_cast<unsigned char>(0xC0 | point >> 6);
        into[1] = continuation_byte(point);
        return 2;
    }
    if (point < 0x10000) {
        into[0] = static_cast<unsigned char>(0xE0 | point >> 12);
        into[1] = continuation_byte(point >> 6);
        into[2] = continuation_byte(point);
        return 3;
    }
    into[0] = static_cast<unsigned char>(0xF0 | point >> 18);
    into[1] = continuation_byte(point >> 12);
    into[2] = continuation_byte(point >> 6);
    into[3] = continuation_byte(point);
    return 4;
}
