// line_reader.h: the quotes file, read through the text-mode rules and cut into lines.
#pragma once

#include "random_choice.h"
#include "separator_scan.h"

#include <cstddef>

constexpr std::size_t line_buffer_size = longest_line + 1;

struct line_reader_state {
    char line_buffer[line_buffer_size]; // the line last read, without its line end, and a 0
    bool read_failed; // a read or a rewind of the quotes file failed: the data ended there
    // The stream: the bytes read and not yet delivered, from next to end.
    const unsigned char* next;
    const unsigned char* end;
    bool at_end; // the end of the file, a Ctrl-Z or a failure was met: no read follows
};
extern line_reader_state line_reader;
void reset_line_reader();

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
    return line_reader.line_buffer[0] == separator_mark;
}
