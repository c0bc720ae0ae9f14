// line_pieces.h: the rule by which a line of more than 255 bytes is cut into pieces, and the
// count of the pieces that begin with the mark, which read_line and the scans share.
#pragma once

#include "text/utf8.h"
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
    if (first + shape.length <= cut) {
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

// Whether a line ends within the piece that begins at `piece`, both counted from the line: it
// does where its end lies fewer than 256 bytes after that piece began, since a piece of 252 to
// 254 bytes ends before a character that runs on past the 255th. Such a line holds no later
// piece, and the rule need not look at its bytes.
inline bool ends_within_its_piece(std::ptrdiff_t piece, std::ptrdiff_t line_end) {
    return line_end - piece <= static_cast<std::ptrdiff_t>(longest_line);
}

// Counts the pieces of a line that begin with the mark off `wanted`: those after the one that
// begins at `piece`, up to the line's end at `line_end`, both counted from `line`. The bytes
// before `available` may be looked at. Returns true when wanted comes down to 0, with `piece`
// at the piece that brought it there; otherwise leaves `piece` at the last piece start before
// the line's end, or at the one whose end only bytes past `available` can tell.
inline bool count_marked_pieces_after(const unsigned char* line, std::ptrdiff_t& piece,
                                      std::ptrdiff_t line_end, const unsigned char* available,
                                      quote_number& wanted) {
    // Most lines end within their first piece. (Pieces of 255 bytes always are told so by the
    // test after piece_length alone.)
    if (pieces_end_between_characters && ends_within_its_piece(piece, line_end)) {
        return false;
    }
    for (;;) {
        std::size_t length = piece_length(line + piece, available);
        if (length == 0 || piece + static_cast<std::ptrdiff_t>(length) >= line_end) {
            return false;
        }
        piece += static_cast<std::ptrdiff_t>(length);
        if (line[piece] == separator_mark && --wanted == 0) {
            return true;
        }
    }
}
