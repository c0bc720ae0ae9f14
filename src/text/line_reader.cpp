// line_reader.cpp: read_line, one piece of the stream at a time, and line_buffer.
#include "text/line_reader.h"

#include "text/line_pieces.h"
#include "text/text_stream.h"

#include <cstring>

namespace {

constexpr unsigned char carriage_return = 0x0D;

struct line_reader_state {
    char line_buffer[line_buffer_size]; // the line last read, without its line end, and a 0
};
line_reader_state line_reader;

} // namespace

void reset_line_reader() {
    line_reader = line_reader_state{};
}

// A piece ends at the first line feed of the window, when fewer than 255 characters stand
// before it: the line feed is taken with the piece, and a carriage return directly before it
// is dropped. Otherwise the line goes on in the next piece, and this one holds what the rule of
// text/line_pieces.h gives: 255 bytes, or 252 to 254 so as not to end inside a character. So a
// line of exactly 255 characters gives them as one piece, and its line end an empty piece after
// it. A window shorter than a piece is the rest of the data.
bool read_line() {
    stream_bytes window = fill_window();
    const unsigned char* next = window.from;
    auto size = static_cast<std::size_t>(window.to - next);
    const auto* feed = static_cast<const unsigned char*>(std::memchr(next, line_feed, size));
    std::size_t length = size;
    if (size > longest_line) {
        std::size_t decided = piece_length(next, window.to);
        length = decided != 0 ? decided : longest_line;
    }
    std::size_t consumed = length;
    if (feed != nullptr) {
        auto feed_at = static_cast<std::size_t>(feed - next);
        std::size_t kept = feed_at > 0 && feed[-1] == carriage_return ? feed_at - 1 : feed_at;
        if (kept < longest_line) {
            length = kept;
            consumed = feed_at + 1;
        }
    }
    std::memcpy(line_reader.line_buffer, next, length);
    line_reader.line_buffer[length] = '\0';
    take_bytes_to(next + consumed);
    return consumed > 0;
}

const char* line_text() {
    return line_reader.line_buffer;
}

bool is_separator_line() {
    return line_reader.line_buffer[0] == separator_mark;
}

void clear_line() {
    line_reader.line_buffer[0] = '\0';
}
