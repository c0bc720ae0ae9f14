// text_stream.h: the quotes file as a stream of bytes under the text-mode rules: read from the
// host a large read at a time, ended at the first Ctrl-Z, and placed in the file by offset.
//
// A Ctrl-Z ends the data: neither it nor any byte after it is delivered. Each byte is looked
// at for it once, by whoever looks at the byte first: the stream, in each window that it gives
// read_line, and in each read that it gives a pass, unless the pass's scan looks for the mark
// itself on its way through the read; a pass that meets one ends the data there
// (end_data_at).
#pragma once

#include "line_pieces.h"
#include "types_and_limits.h"

#include <cstddef>

// read_line looks for the end of its piece among this many bytes: a line feed at the 256th
// still ends a line of 255 characters when a carriage return stands before it, and the 256th
// to 258th bytes tell whether the 255th ends a character (line_pieces.h).
constexpr std::size_t line_window = longest_line + piece_lookahead;
static_assert(line_window > longest_line, "the window holds the byte after a piece");

// How many bytes before a read a scan may look back at: the rule of pieces looks up to four
// bytes back from the cut of a piece that runs into the read.
constexpr std::size_t stretch_history = pieces_end_between_characters ? 8 : 0;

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
    file_offset limit;       // no byte at or past it is read (limit_to_data_end)
    bool ended_short;        // the file ended before the limit: it shrank since it was counted
};
extern text_stream_state text_stream;
void reset_text_stream();

bool open_quote_file(const char* name);
bool close_quote_file();
// The next byte delivered is the one at `offset`. A failed seek ends the data.
void seek_stream(file_offset offset);
void rewind_quote_file();
// The next byte delivered is the separator line's mark at `offset`, which the count saw there
// with `byte_before` before it (at offset 0 there is none): whether the file still holds both.
// The bytes from the mark to `end`, the rest of the read that brought it, have not been
// looked at for a Ctrl-Z.
bool seek_stream_to_separator(file_offset offset, unsigned char byte_before);

// Once the data has ended, no later read goes past where it ended, whatever the file holds
// there by then: the passes after the count read no byte that it did not count. A file that
// ends before the limit has shrunk since (ended_short).
void limit_to_data_end();
// Reads go on to the end of the file again, for a count from the start.
void lift_limit();

// Reads until a whole window lies from `next` on, or the data has ended; returns the bytes
// there, at most a window.
std::size_t fill_window();
// For the passes, once every byte up to `end` has been looked at: the next read, or false at
// the end of the data. Its bytes have not been looked at for a Ctrl-Z. The last bytes of the
// read before lie in front of it, as many as the rule of pieces may look back at.
bool next_stretch();
// Ends the data at the first Ctrl-Z from `next` to `end`, if there is one.
void end_data_at_first_end_mark();
// Ends the data at `mark`, a Ctrl-Z that a pass met.
void end_data_at(const unsigned char* mark);
// Where in the file a byte that the stream holds lies.
file_offset offset_of(const unsigned char* byte);
