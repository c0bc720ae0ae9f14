// windows_console.h: what the Windows host gives a console of standard output, worked out
// without Win32 so that it is tested on every system: the core's bytes in writes of up to
// 16 KiB, each shown as the characters of its UTF-8 where it is well-formed and as bytes
// otherwise, with a character that the end of a write cuts held back for the next.
#pragma once

#include <cstddef>

// One thing to give the console: characters, as the UTF-16 units that WriteConsoleW takes, or
// bytes as they stand, for WriteFile, which the console shows in its code page.
struct console_output {
    const wchar_t* units; // the characters, or null where the output is bytes
    std::size_t unit_count;
    const char* bytes;
    std::size_t byte_count;
};

void reset_windows_console();

// Gives the console `count` bytes of standard output, after what the last write held back.
// The bytes must stay in place until next_console_output has given all of them.
void begin_console_output(const char* bytes, std::size_t count);
// The next thing to give the console of them; false once all of it has been given, but for a
// character that their end cuts, which waits for the next write.
bool next_console_output(console_output& next);
// What the run's last write left of a character that it cut, as bytes, also where that write
// failed before all of it was given: the core ends what it writes with a line end, so it is
// empty but after a failed write.
console_output cut_character_left();
