// windows_console.cpp: standard output as a Windows console is given it: the writes, the text
// in them, and the character that a write cuts.
#include "hosts/windows_console.h"

#include "text/utf8.h"
#include "types_and_limits.h"

#include <cstdint>

namespace {

// How many UTF-16 units go to the console at once.
constexpr std::size_t console_units = 4096;

// The bytes of the write at hand, after the start of a character that the write before cut,
// and the characters that go to the console at once.
struct windows_console_state {
    const char* pending; // the bytes given, not yet taken into a write
    std::size_t pending_count;
    unsigned char staged[host_write_size + 3];
    std::size_t held_back; // bytes at the start of staged: a character that the last write cut
    std::size_t whole;     // bytes of staged that the write at hand gives, in whole characters
    std::size_t cut;       // bytes after those: a character that the write cuts
    std::size_t written;   // bytes of the whole that have been given
    bool well_formed;      // the whole is well-formed UTF-8, given as characters
    bool write_at_hand;    // a write has been staged and not yet all given
    wchar_t units[console_units];
};
windows_console_state console;

// The next write: at most host_write_size bytes of what was given, after what the last held
// back. A character that it cuts is held back in turn.
void stage_next_write() {
    std::size_t count =
        console.pending_count < host_write_size ? console.pending_count : host_write_size;
    for (std::size_t index = 0; index < count; ++index) {
        console.staged[console.held_back + index] =
            static_cast<unsigned char>(console.pending[index]);
    }
    console.pending += count;
    console.pending_count -= count;
    std::size_t total = console.held_back + count;
    console.cut = cut_character_length(console.staged, total);
    console.whole = total - console.cut;
    console.written = 0;
    console.well_formed = is_well_formed_utf8(console.staged, console.whole);
    console.write_at_hand = true;
}

// Once a write has all been given, the character that it cut moves to the front.
void finish_write() {
    for (std::size_t index = 0; index < console.cut; ++index) {
        console.staged[index] = console.staged[console.whole + index];
    }
    console.held_back = console.cut;
    console.write_at_hand = false;
}

// The characters from `written` on, as UTF-16, as many as the units hold. The write was found
// well-formed as it was staged, so each character's first byte gives its length.
std::size_t next_units() {
    std::size_t count = 0;
    while (console.written < console.whole && count + 2 <= console_units) {
        const unsigned char* first = console.staged + console.written;
        std::size_t length = shape_after(*first).length;
        std::uint32_t point = code_point_of(first, length);
        console.written += length;
        if (point >= 0x10000) {
            point -= 0x10000;
            console.units[count++] = static_cast<wchar_t>(0xD800 + (point >> 10));
            point = 0xDC00 + (point & 0x3FF);
        }
        console.units[count++] = static_cast<wchar_t>(point);
    }
    return count;
}

} // namespace

void reset_windows_console() {
    console = windows_console_state{};
}

void begin_console_output(const char* bytes, std::size_t count) {
    console.pending = bytes;
    console.pending_count = count;
}

bool next_console_output(console_output& next) {
    for (;;) {
        if (console.write_at_hand && console.written == console.whole) {
            finish_write();
        }
        if (!console.write_at_hand) {
            if (console.pending_count == 0) {
                return false;
            }
            stage_next_write();
            continue;
        }
        if (!console.well_formed) {
            const auto* bytes = reinterpret_cast<const char*>(console.staged);
            next = {nullptr, 0, bytes, console.whole};
            console.written = console.whole;
            return true;
        }
        next = {console.units, 0, nullptr, 0};
        next.unit_count = next_units();
        return true;
    }
}

// A write that failed was not all given: what it cut is still where it stood.
console_output cut_character_left() {
    if (console.write_at_hand) {
        finish_write();
    }
    return {nullptr, 0, reinterpret_cast<const char*>(console.staged), console.held_back};
}
