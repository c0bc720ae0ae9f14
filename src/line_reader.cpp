// line_reader.cpp: the text-mode stream over the host's quotes file, and read_line.
#include "line_reader.h"

#include "host.h"

namespace {

constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char end_of_data_mark = 0x1A; // Ctrl-Z

// A line end is looked for among the next line_window bytes: a line feed at offset 255
// still ends a line of 255 characters when a carriage return stands before it.
constexpr std::size_t line_window = longest_line + 1;

// The bytes not yet delivered are kept together in front of the read area, so that the
// window always lies in one piece and every read lands at the same aligned place.
alignas(64) unsigned char stream_buffer[line_window + host_read_size];
constexpr unsigned char* read_area = stream_buffer + line_window;
unsigned char* stream_next = read_area;
unsigned char* stream_end = read_area;
bool stream_at_end = false; // the end of the file, a Ctrl-Z or a read error was met

void reset_stream() {
    stream_next = read_area;
    stream_end = read_area;
    stream_at_end = false;
}

// Ctrl-Z ends the data: it and every byte after it are dropped once, here, per read.
void read_more() {
    std::ptrdiff_t count = host_read_quote_file(read_area, host_read_size);
    if (count <= 0) {
        read_failed = read_failed || count < 0;
        stream_at_end = true;
        return;
    }
    stream_end = read_area + count;
    auto* mark = static_cast<unsigned char*>(
        __builtin_memchr(read_area, end_of_data_mark, static_cast<std::size_t>(count)));
    if (mark != nullptr) {
        stream_end = mark;
        stream_at_end = true;
    }
}

std::size_t undelivered() {
    return static_cast<std::size_t>(stream_end - stream_next);
}

// Moves the undelivered bytes in front of the read area and reads behind them, until a
// whole window is there or the data has ended.
void fill_window() {
    while (!stream_at_end && undelivered() < line_window) {
        std::size_t kept = undelivered();
        unsigned char* kept_start = read_area - kept;
        __builtin_memmove(kept_start, stream_next, kept);
        stream_next = kept_start;
        stream_end = read_area;
        read_more();
    }
}

} // namespace

char line_buffer[line_buffer_size];
bool read_failed = false;

bool open_quote_file(const char* name) {
    reset_stream();
    read_failed = false;
    return host_open_quote_file(name);
}

void rewind_quote_file() {
    reset_stream();
    if (!host_rewind_quote_file()) {
        read_failed = true;
        stream_at_end = true;
    }
}

bool close_quote_file() {
    return host_close_quote_file();
}

// A carriage return directly before a line feed is dropped and the line feed ends the
// line; a line with 255 characters or more gives up its first 255 as a line of its own.
bool read_line() {
    if (undelivered() < line_window) {
        fill_window();
    }
    std::size_t available = undelivered();
    std::size_t length = available < longest_line ? available : longest_line;
    std::size_t consumed = length;
    auto* end = static_cast<const unsigned char*>(
        __builtin_memchr(stream_next, line_feed, available < line_window ? available : line_window));
    if (end != nullptr) {
        std::size_t text = static_cast<std::size_t>(end - stream_next);
        std::size_t kept = text > 0 && end[-1] == carriage_return ? text - 1 : text;
        if (kept < longest_line) {
            length = kept;
            consumed = text + 1;
        }
    }
    __builtin_memcpy(line_buffer, stream_next, length);
    line_buffer[length] = '\0';
    stream_next += consumed;
    return consumed > 0;
}
