// types_and_limits.h: the program's words for the quotes file, and the bytes, types and sizes
// that the layers of the core share, each with its reason.
//
// The words, as the code uses them:
//   line            the bytes of the file up to a line feed, or up to the end of the data.
//   piece           what read_line delivers of a line: its first 255 bytes, the next 255, and
//                   so on to the line's end, each cut a little short where it would end inside
//                   a UTF-8 character (text/line_pieces.h). A line of 255 bytes or fewer is one
//                   piece.
//   mark            the tilde, "~", that begins a separator line.
//   separator line  a piece whose first character is the mark.
//   Ctrl-Z          the byte 1A, which ends the data: neither it nor any byte after it is read.
//   byte-order mark the bytes at a file's start that say it holds UTF-8 or UTF-16; always
//                   called so in full, since "mark" alone is the tilde.
//   quote           the pieces after a separator line (or the file's start) up to the next
//                   separator line (or the end of the data). Quotes count from 1.
//   read            the bytes that one read of the host brings, up to the first Ctrl-Z.
//   window          the 258 bytes in which read_line looks for the end of its piece.
//   pass            a run over the file that looks for separator lines alone: the count, over
//                   the whole file, and the skip, up to the chosen quote.
//   stretch         the bytes that one call of a scan looks at: a read, or the rest of one.
//   block           the 64 bytes that a vector scan looks at in one step.
//   checkpoint      where the count saw a separator line begin, kept for the skip to start at.
//   draw            one number of the generator, 0 to 32767.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes that give a quotes file its shape: the line feed ends a line, a piece that begins
// with the mark is a separator line, and a Ctrl-Z ends the data.
constexpr unsigned char line_feed = 0x0A;
constexpr char separator_mark = '~';
constexpr unsigned char ctrl_z = 0x1A;

// Quotes are numbered from 1 in file order. The number is wide enough for any file that a
// host can hold, so that a count never overflows. A DOS file holds at most 4 GiB, and so at
// most 2^31 + 1 quotes: the DOS build sets QUOTE_NUMBER_32_BITS, whose arithmetic is shorter
// in 16-bit code.
#ifdef QUOTE_NUMBER_32_BITS
using quote_number = std::uint32_t;
#else
using quote_number = std::uint64_t;
#endif

// Where a byte lies in the quotes file, counted from its first byte. 64 bits on every host,
// so that a file past 4 GiB reads to its end.
using file_offset = std::uint64_t;

// The most bytes of a line that read_line delivers at once: a longer line of the file comes in
// pieces of at most this many, the last piece ending at the line end.
constexpr std::size_t longest_line = 255;

// How many bytes the core asks of the host in one read, and how many it gathers before one
// write. Large on Linux, where each read or write is a system call; small on DOS, where code,
// data and stack share one 64 KiB segment.
#ifndef HOST_READ_SIZE
#define HOST_READ_SIZE 131072
#endif
#ifndef HOST_WRITE_SIZE
#define HOST_WRITE_SIZE 16384
#endif
constexpr std::size_t host_read_size = HOST_READ_SIZE;
constexpr std::size_t host_write_size = HOST_WRITE_SIZE;
static_assert(host_read_size > longest_line, "a read holds at least one whole piece");

// How far past the end of the bytes it is given a scan may load (the vector scans load whole
// blocks of 64, and up to two at a time), besides the byte before their start. The stream
// keeps room for both; what those bytes hold changes no result.
constexpr std::size_t scan_overrun = 128;

// How many places in the file the counting pass keeps for the second pass to start from:
// 256 entries of 24 bytes take 6 KiB, and split a file of any size into stretches of at most
// about a 128th of it. DOS keeps none: their code would take VORSANDE.COM past its budget of
// bytes, so its second pass starts at the file's start.
#ifndef HOST_CHECKPOINTS
#define HOST_CHECKPOINTS 256
#endif
constexpr std::size_t checkpoint_capacity = HOST_CHECKPOINTS;
// Thinning a table of one would keep that one, so that the spacing would double for nothing.
static_assert(checkpoint_capacity != 1, "a table of checkpoints holds none or two or more");

// The first checkpoints are a page apart. That is close enough for a short file to have some,
// and far compared with the rest of the quote in which a spacing ends, which each thinning
// adds to the gaps. The fuzzer sets it smaller, so that short inputs have checkpoints and
// thin them out.
#ifndef FIRST_CHECKPOINT_SPACING
#define FIRST_CHECKPOINT_SPACING 4096
#endif
constexpr file_offset first_checkpoint_spacing = FIRST_CHECKPOINT_SPACING;
