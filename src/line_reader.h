// line_reader.h: the quotes file, read through the text-mode rules and cut into lines.
#pragma once

#include "random_choice.h"
#include "separator_scan.h"

#include <cstddef>

constexpr std::size_t line_buffer_size = 256;
constexpr std::size_t longest_line = line_buffer_size - 1;
constexpr char separator_mark = '~';

// A line of the file is delivered in pieces of 255 characters, and a piece that begins with
// the mark is a separator line. Counts such pieces of one line off `wanted`: pieces begin at
// `piece` and every 255 bytes on, up to the line's end at `line_end` (offsets from `line`).
// The result is whether `wanted` came down to 0, and then found_at is that piece; otherwise
// `piece` is left at the first piece start past the line's end.
inline bool count_marked_pieces(const unsigned char* line, std::size_t& piece, std::size_t line_end,
                                quote_number& wanted, const unsigned char*& found_at) {
    for (; piece < line_end; piece += longest_line) {
        if (line[piece] == separator_mark && --wanted == 0) {
            found_at = line + piece;
            return true;
        }
    }
    return false;
}

// The line last read, without its line end, followed by a zero byte.
extern char line_buffer[line_buffer_size];

// Set once a read or a rewind of the quotes file has failed; the data then ended there.
extern bool read_failed;

// The scan that the passes use: the fastest that the machine runs, chosen when the file is
// first opened. Tests set it to try each one.
extern scan_path separator_scan_path;

bool open_quote_file(const char* name);
bool read_line();
void rewind_quote_file();
bool close_quote_file();

// The passes over the file: they leave the reader, line_buffer's first byte and the count
// exactly as calling read_line and testing is_separator_line would, line by line.
// count_separator_lines reads every line to the end of the data; skip_separator_lines reads
// lines until the wanted number of separator lines has gone by, or the data has ended.
// Both return the number of separator lines that went by.
quote_number skip_separator_lines(quote_number wanted);
inline quote_number count_separator_lines() {
    return skip_separator_lines(~quote_number{0}); // more than any file holds
}

inline bool is_separator_line() {
    return line_buffer[0] == separator_mark;
}
