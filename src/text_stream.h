// text_stream.h: the quotes file as a stream of bytes under the text-mode rules: read from the
// host a large read at a time, ended at the first Ctrl-Z, and placed in the file by offset.
#pragma once

#include "types_and_limits.h"

#include <cstddef>

// read_line looks for the end of its piece among this many bytes: a line feed at the 256th
// still ends a line of 255 characters when a carriage return stands before it.
constexpr std::size_t line_window = longest_line + 1;

// The bytes read and not yet delivered lie from `next` to `end`. read_line takes a piece of
// them at a time through a window, a pass takes all of them at once: each moves `next` past
// what it has taken.
struct text_stream_state {
    const unsigned char* next;
    const unsigned char* end;
    bool at_end;             // the end of the file, a Ctrl-Z or a failure was met: no read follows
    bool read_failed;        // a read or a seek failed, so the data ended there; kept for the run
    file_offset read_offset; // where in the file the read area begins
    file_offset next_offset; // and where the next read begins
};
extern text_stream_state text_stream;
void reset_text_stream();

bool open_quote_file(const char* name);
bool close_quote_file();
// The next byte delivered is the one at `offset`. A failed seek ends the data.
void seek_stream(file_offset offset);
void rewind_quote_file();

// Reads until a whole window lies from `next` on, or the data has ended; returns the bytes
// there, at most a window.
std::size_t fill_window();
// For the passes, once every byte up to `end` has been looked at: the next read, or false at
// the end of the data.
bool next_stretch();
// Where in the file a byte that the stream holds lies.
file_offset offset_of(const unsigned char* byte);
