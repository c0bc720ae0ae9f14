// quotes_reference.h: the rules of the quotes file and of a run, restated for the tests apart
// from the program: the lines that a file's bytes give, the quote that a clock reading
// chooses, and what a run prints. It shares no code with the program, so that a fault in one
// of the program's rules shows as a difference from it; the unit tests and the fuzzer check the
// program against it, and the tables of the line reader's tests check it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace reference {

// Whether a long line is cut between UTF-8 characters, or at 255 bytes always, as the DOS form
// of the core cuts it (PIECES_OF_255_BYTES), which the build of the tests at hand says.
#ifdef PIECES_OF_255_BYTES
constexpr bool cuts_between_characters = false;
#else
constexpr bool cuts_between_characters = true;
#endif

// The lines that read_line gives of a file of these bytes, in order, each as its text stands:
// without its line end, up to its first zero byte. The bytes are what the program reads as
// the file's text, before the text-mode rules (Ctrl-Z, CR LF) are applied to them.
std::vector<std::string> lines_of(const std::string& bytes);

bool is_separator(const std::string& line);
std::uint64_t separator_count(const std::vector<std::string>& lines);
// Where the line after separator line `separator` stands among `lines` (0: the first line);
// lines.size() where they hold fewer separator lines than that.
std::size_t line_after_separator(const std::vector<std::string>& lines, std::uint64_t separator);

// The generator's state that a clock reading gives a run of `quote_total` quotes: its low
// 16 bits, as a process identifier would, up to what one draw covers; past that, all 32.
std::uint32_t seed_of_clock(std::uint32_t clock, std::uint64_t quote_total);
// The quote, from 1, that the draws from the generator's state `seed` choose of `quote_total`.
std::uint64_t chosen_quote(std::uint32_t seed, std::uint64_t quote_total);

// What a run at the clock reading `clock` prints of a file of these bytes, as lines_of takes
// them: a blank line, then the chosen quote's lines, each followed by a line feed.
std::string expected_output(const std::string& bytes, std::uint32_t clock);

} // namespace reference
