// line_reader.h: read_line, which cuts the stream of the quotes file into the lines that the
// run tests and prints, and the line last read.
#pragma once

#include "types_and_limits.h"

#include <cstddef>

constexpr std::size_t line_buffer_size = longest_line + 1;

void reset_line_reader();

// Reads the next piece of the stream into line_buffer: false, and line_buffer empty, at the
// end of the data.
bool read_line();
// The text of the line last read, without its line end; empty after the end of the data.
const char* line_text();
bool is_separator_line();
// Empties line_buffer, as reaching the end of the data does: for a pass that went through
// the stream without read_line.
void clear_line();
