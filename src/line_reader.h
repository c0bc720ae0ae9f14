// line_reader.h: read_line, which cuts the stream of the quotes file into the lines that the
// run tests and prints.
#pragma once

#include "types_and_limits.h"

#include <cstddef>

constexpr std::size_t line_buffer_size = longest_line + 1;

struct line_reader_state {
    char line_buffer[line_buffer_size]; // the line last read, without its line end, and a 0
};
extern line_reader_state line_reader;
void reset_line_reader();

// Reads the next piece of the stream into line_buffer: false, and line_buffer empty, at the
// end of the data.
bool read_line();

inline bool is_separator_line() {
    return line_reader.line_buffer[0] == separator_mark;
}
