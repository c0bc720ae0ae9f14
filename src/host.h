// host.h: what the core needs of the machine it runs on; each host implements all of it and
// starts the program, which runs run_quote_printer (quote_printer.h).
#pragma once

#include "types_and_limits.h"

#include <cstddef>
#include <cstdint>

// The quotes file read when no argument is given: where it is depends on the host (a path
// chosen when building, C:\QUOTES.KVT on DOS, the program's own folder on Windows).
const char* host_default_quotes_file();

// Whether file names are upper case on this host, so that the upper-cased argument is the
// name to open.
bool host_names_are_upper_case();

// Whether the byte opens a character of two bytes in the code page that messages are written
// in: the byte after it belongs to that character, even where it looks like a letter a to z.
bool host_opens_double_byte_character(char byte);

// The quotes file. Only a regular file opens: any other name, a directory or a device among
// them, fails and leaves nothing open.
bool host_open_quote_file(const char* name);
// Reads up to count bytes as they are stored: the number read, 0 at the end of the file, or
// a negative number on a read error.
std::ptrdiff_t host_read_quote_file(unsigned char* into, std::size_t count);
// Moves to `offset` bytes from the file's start, where the next read begins.
bool host_seek_quote_file(file_offset offset);
// Whether the open file is still as it was when the host last looked, at this call's last
// time or else at the opening: the same file, of the same size, changed at the same time.
// The host then looks again, so that the next call compares with the file as it is now. True
// where the host cannot tell: the core then proves what it can of the bytes.
bool host_quote_file_unchanged();
// The size of the open file when the host last looked at it: at the opening, or at
// host_quote_file_unchanged's last call. A count reads no further than the size given as it
// begins, so that a file that grows as fast as it is read is counted to an end; the largest
// file_offset where the host cannot tell.
file_offset host_quote_file_size();
bool host_close_quote_file();

// Writes all of the bytes to standard output, or reports that it could not.
bool host_write_output(const char* bytes, std::size_t count);

// Whether standard output is the open quotes file itself, so that a run would read what it
// writes; false where the host cannot tell.
bool host_output_is_quote_file();

// Writes one line of diagnostics to the error stream, ending it with host_line_end.
void host_write_diagnostic(const char* text);

// The line end that standard output carries: the host's own text convention.
extern const char host_line_end[];

// The seed of this run. A host with a calendar clock gives the whole hundredths of a second
// since 1970-01-01 00:00:00 UTC, modulo 2^32, so that every 16-bit seed and every 32-bit
// state can come up; false where it has none or cannot read it.
bool host_clock(std::uint32_t& hundredths);
// The identifier of the running process, which seeds the run where there is no clock.
std::uint16_t host_process_id();
