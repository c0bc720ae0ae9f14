// line_reader.h: the quotes file, read through the text-mode rules and cut into lines.
#pragma once

#include "host.h"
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
    bool at_end;             // the end of the file, a Ctrl-Z or a failure was met: no read follows
    file_offset read_offset; // where in the file the last read began
    file_offset next_offset; // and where the next one begins
};
extern line_reader_state line_reader;
void reset_line_reader();

bool open_quote_file(const char* name);
bool read_line();
void rewind_quote_file();
bool close_quote_file();

// The passes over the file: they leave the reader, line_buffer's first byte and the count
// exactly as calling read_line and testing is_separator_line would, line by line.
// count_separator_lines reads every line to the end of the data, and keeps checkpoints on
// the way; skip_separator_lines reads lines until the wanted number of separator lines has
// gone by, or the data has ended. Both return the number of separator lines that went by.
quote_number count_separator_lines();
quote_number skip_separator_lines(quote_number wanted);

// Goes back, after the count, for a skip of `wanted` separator lines: to the last checkpoint
// at or before the wanted one, where the file is still the one that was counted, or else to
// the file's start. Returns the number of separator lines that lie behind.
quote_number rewind_towards(quote_number wanted);

inline bool is_separator_line() {
    return line_reader.line_buffer[0] == separator_mark;
}
