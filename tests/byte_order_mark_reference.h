// byte_order_mark_reference.h: the text of a quotes file that may begin with a byte-order mark,
// restated for the tests apart from the program: the bytes that the program must read as the
// text of a file's bytes, and the files that hold a text in each of the forms with a byte-order
// mark. It shares no code with the program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace byte_order_marks {

// Whether the build at hand reads byte-order marks: the DOS form of the core reads every file
// as its bytes stand (NO_BYTE_ORDER_MARKS).
#ifdef NO_BYTE_ORDER_MARKS
constexpr bool marks_are_read = false;
#else
constexpr bool marks_are_read = true;
#endif

// What the program reads as the text of a file of these bytes, before the rules of the quotes
// file (Ctrl-Z, line ends, pieces) are applied to it. After EF BB BF, the bytes that follow.
// After FF FE (the low byte of each 16-bit unit first) or FE FF (the high byte first), the
// UTF-8 of the characters of the UTF-16 that follows: a unit outside D800-DFFF is the code
// point that it holds, a high surrogate (D800-DBFF) directly followed by a low one (DC00-DFFF)
// the code point that they encode together, and any other surrogate, and an odd last byte, is
// U+FFFD. Any other file, and any file in a build that reads no marks, as its bytes stand.
std::string text_of(const std::string& file);

// For each byte of text_of(file), where in the file the bytes lie that gave its character: the
// byte itself, or in UTF-16 the first byte of the unit or the pair (or the odd last byte).
std::vector<std::size_t> places_of(const std::string& file);

// The ways to store a text with a mark.
enum class form { utf8, utf16_low_byte_first, utf16_high_byte_first };

// The file that holds the UTF-8 text `utf8` in `form`, its mark first. The text may also hold
// lone surrogates written as the three bytes ED A0 80 to ED BF BF, which Unicode's UTF-8 does not
// allow: in UTF-16 they are stored as the lone units that they stand for.
std::string file_with_byte_order_mark(form stored, const std::string& utf8);

// The UTF-16 of `utf8` in that order of bytes, without a mark.
std::string utf16_of(const std::string& utf8, form stored);

} // namespace byte_order_marks
