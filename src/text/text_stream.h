// text_stream.h: the quotes file as a stream of bytes under the text-mode rules: read from the
// host a large read at a time, as the text that a byte-order mark says it holds, ended at the
// first Ctrl-Z, and placed in the file by offset.
//
// A file that begins with a byte-order mark is read as the text after it: after EF BB BF
// (UTF-8) as the bytes that follow, and after FF FE or FE FF (UTF-16, the low byte of each unit
// first or the high byte first) as the UTF-8 of the characters that follow (text/utf16.h).
// Every later rule, the Ctrl-Z's and the line's among them, reads that text. A file without a
// byte-order mark is read as its bytes stand; only its first bytes are looked at.
//
// Its bytes are taken in two ways, and each is looked at for a Ctrl-Z by whoever takes it,
// before anything after it is read. read_line takes a piece at a time from a window
// (fill_window), which the stream has ended at the first Ctrl-Z. A pass takes the rest of a
// read at once (untaken_stretch): the scan that the pass runs over it looks for a Ctrl-Z on
// its way, and the pass ends the data where the scan met one (end_data_at).
#pragma once

#include "text/line_pieces.h"
#include "types_and_limits.h"

#include <cstddef>

// VORSANDE.COM reads every file as its bytes stand (NO_BYTE_ORDER_MARKS): DOS text carries no
// byte-order marks, and the code would take it past its budget of bytes.
#ifdef NO_BYTE_ORDER_MARKS
constexpr bool reads_byte_order_marks = false;
#else
constexpr bool reads_byte_order_marks = true;
#endif

// read_line looks for the end of its piece among this many bytes: a line feed at the 256th
// still ends a line of 255 characters when a carriage return stands before it, and the 256th
// to 258th bytes tell whether the 255th ends a character (text/line_pieces.h).
constexpr std::size_t line_window = longest_line + piece_lookahead;
static_assert(line_window > longest_line, "the window holds the byte after a piece");

// How many bytes before a read a scan may look back at: the rule of pieces looks up to four
// bytes back from the cut of a piece that runs into the read.
constexpr std::size_t stretch_history = pieces_end_between_characters ? 8 : 0;

// Bytes that the stream holds, from `from` up to `to`.
struct stream_bytes {
    const unsigned char* from;
    const unsigned char* to;
};

void reset_text_stream();

bool open_quote_file(const char* name);
bool close_quote_file();
// The next byte delivered is the file's first again. A failed seek ends the data.
void rewind_quote_file();
// The next byte delivered is the separator line's mark at `offset`, which the count saw there
// with `byte_before` before it (at offset 0 there is none): whether the file still holds both.
bool seek_stream_to_separator(file_offset offset, unsigned char byte_before);

// For a count: no read goes past `end`, the file's size when the count began (the largest
// offset where the host cannot tell), so that a file that grows as fast as it is read is
// still counted to an end. A file that ends before `end` has shrunk since; at `end` the
// stream asks for one byte more, which it never delivers, and a file that gives it has grown
// since (stream_end_moved).
void limit_reads_to(file_offset end);
// After the count: no later read goes past where its data ended, whatever the file holds
// there by then, so that the passes after the count read no byte that it did not count. A
// file that ends before has shrunk since (stream_end_moved).
void limit_to_data_end();
// The file's size as the host has found it since: one that ends before where the count's
// data ended has shrunk since (stream_end_moved).
void note_file_size(file_offset size);

// For read_line: reads until a whole window lies from the next byte on, or the data has
// ended, and gives the bytes there, at most a window, ended at the first Ctrl-Z.
stream_bytes fill_window();
// For a pass: the bytes of the current read that have not been taken yet. The last bytes
// before them may be looked at, as many as the rule of pieces looks back (stretch_history).
stream_bytes untaken_stretch();
// For a pass that has taken every byte of the current read: the next read, or false at the
// end of the data.
bool next_stretch();
// The next byte delivered is the one at `next`, in the bytes that the stream last gave.
void take_bytes_to(const unsigned char* next);
// Ends the data at `found`, a Ctrl-Z that a pass's scan met.
void end_data_at(const unsigned char* found);
// Where in the file a byte of the current read lies; for UTF-16, where the unit or the pair
// that its character came from begins.
file_offset offset_of(const unsigned char* byte);

// Whether a read or a seek has failed since the file was opened, which ended the data there.
bool stream_read_failed();
// Whether, since the count began, the file has ended before the limit, or gone on past the
// count's bound, or been found shorter than the limit (note_file_size): it is not the file
// that was counted.
bool stream_end_moved();
