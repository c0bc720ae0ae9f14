// line_reader.cpp: the text-mode stream over the host's quotes file, read_line, and the
// passes that count and skip separator lines.
#include "line_reader.h"

#include "host.h"

namespace {

constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char end_of_data_mark = 0x1A; // Ctrl-Z

// A line end is looked for among the next line_window bytes: a line feed at offset 255
// still ends a line of 255 characters when a carriage return stands before it.
constexpr std::size_t line_window = longest_line + 1;

#if SEPARATOR_SCAN_X86
constexpr std::size_t scan_overrun = 64;
#else
constexpr std::size_t scan_overrun = 0;
#endif

// The bytes not yet delivered are kept together in front of the read area, so that a
// window always lies in one piece and every read lands at the same aligned place. The
// vector scans look a block past the data read, and at the byte before it, which the
// kept bytes (fewer than a window) never reach back to.
alignas(64) unsigned char stream_buffer[line_window + host_read_size + scan_overrun];
constexpr unsigned char* read_area = stream_buffer + line_window;
const unsigned char* stream_next = read_area;
const unsigned char* stream_end = read_area;
bool stream_at_end = false; // the end of the file, a Ctrl-Z or a read error was met

void reset_stream() {
    stream_next = read_area;
    stream_end = read_area;
    stream_at_end = false;
}

std::size_t undelivered() {
    return static_cast<std::size_t>(stream_end - stream_next);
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

// The passes read the stream a read at a time, with no window.
void read_next_stretch() {
    stream_next = read_area;
    stream_end = read_area;
    read_more();
}

// A piece of a separator line begins with the mark at the start of a line of the file, or
// 255 bytes on from where the last piece began, with no line feed in between. The carriage
// return dropped before a line feed moves no position that counts, since it is never the
// mark. Looks at the stretch from `from` to `to`; piece_distance, the scans' result and
// found_at are as in separator_scan.h.
bool scan_separators_portable(const unsigned char* from, const unsigned char* to,
                              quote_number& wanted, std::size_t& piece_distance,
                              const unsigned char*& found_at) {
    const unsigned char* line = from;
    std::size_t piece = piece_distance; // from the line's start
    for (;;) {
        auto left = static_cast<std::size_t>(to - line);
        const auto* feed =
            static_cast<const unsigned char*>(__builtin_memchr(line, line_feed, left));
        std::size_t line_length = feed != nullptr ? static_cast<std::size_t>(feed - line) : left;
        if (count_marked_pieces(line, piece, line_length, wanted, found_at)) {
            return true;
        }
        if (feed == nullptr) {
            piece_distance = piece - line_length;
            return false;
        }
        line = feed + 1;
        piece = 0;
    }
}

bool scan_undelivered(quote_number& wanted, std::size_t& piece_distance,
                      const unsigned char*& found_at) {
#if SEPARATOR_SCAN_X86
    if (separator_scan_path == scan_path::avx2) {
        return scan_separators_avx2(stream_next, stream_end, wanted, piece_distance, found_at);
    }
    if (separator_scan_path == scan_path::sse2) {
        return scan_separators_sse2(stream_next, stream_end, wanted, piece_distance, found_at);
    }
#endif
    return scan_separators_portable(stream_next, stream_end, wanted, piece_distance, found_at);
}

} // namespace

char line_buffer[line_buffer_size];
bool read_failed = false;

// Chosen when the file is opened, not by an initializer: a program that starts without the
// C library's start-up code (on Windows) runs no initializer. Other machines than x86-64
// have only the portable scan.
scan_path separator_scan_path = scan_path::fastest;

bool open_quote_file(const char* name) {
#if SEPARATOR_SCAN_X86
    if (separator_scan_path == scan_path::fastest) {
        separator_scan_path = machine_has_avx2() ? scan_path::avx2 : scan_path::sse2;
    }
#endif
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
    fill_window();
    std::size_t window = undelivered() < line_window ? undelivered() : line_window;
    const auto* feed =
        static_cast<const unsigned char*>(__builtin_memchr(stream_next, line_feed, window));
    std::size_t length = window < longest_line ? window : longest_line;
    std::size_t consumed = length;
    if (feed != nullptr) {
        auto feed_at = static_cast<std::size_t>(feed - stream_next);
        std::size_t kept = feed_at > 0 && feed[-1] == carriage_return ? feed_at - 1 : feed_at;
        if (kept < longest_line) {
            length = kept;
            consumed = feed_at + 1;
        }
    }
    __builtin_memcpy(line_buffer, stream_next, length);
    line_buffer[length] = '\0';
    stream_next += consumed;
    return consumed > 0;
}

// The last separator line is found where it begins and then read by read_line, so that one
// piece of code cuts lines.
quote_number skip_separator_lines(quote_number wanted) {
    quote_number left = wanted;
    std::size_t piece_distance = 0; // read_line leaves the stream where a piece begins
    while (left > 0) {
        const unsigned char* found_at = nullptr;
        if (scan_undelivered(left, piece_distance, found_at)) {
            stream_next = found_at;
            read_line();
            break;
        }
        stream_next = stream_end;
        if (stream_at_end) {
            line_buffer[0] = '\0';
            break;
        }
        read_next_stretch();
    }
    return wanted - left;
}
