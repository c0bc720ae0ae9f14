// line_reader.h: the quotes file, read through the text-mode rules and cut into lines.
#pragma once

#include <cstddef>

constexpr std::size_t line_buffer_size = 256;
constexpr std::size_t longest_line = line_buffer_size - 1;
constexpr char separator_mark = '~';

// The line last read, without its line end, followed by a zero byte.
extern char line_buffer[line_buffer_size];

// Set once a read or a rewind of the quotes file has failed; the data then ended there.
extern bool read_failed;

bool open_quote_file(const char* name);
bool read_line();
void rewind_quote_file();
bool close_quote_file();

inline bool is_separator_line() {
    return line_buffer[0] == separator_mark;
}
