// text_stream.cpp: the stream over the host's quotes file: its buffer, its reads and the
// Ctrl-Z that ends its data.
#include "text_stream.h"

#include "host.h"

#include <cstring>

text_stream_state text_stream;

void reset_text_stream() {
    text_stream = text_stream_state{};
}

namespace {

// Every read lands at the same aligned place, the read area. For read_line, the bytes not yet
// delivered, fewer than a window, are moved in front of it before the next read, so that a
// window always lies in one piece; for a pass, the last bytes of the read before it are
// (stretch_history). A scan may look at the bytes before the bytes it is given, which never
// reach back to the buffer's first byte, and up to scan_overrun bytes past the read area.
alignas(64) unsigned char stream_buffer[line_window + host_read_size + scan_overrun];
constexpr unsigned char* read_area = stream_buffer + line_window;

constexpr file_offset no_limit = ~file_offset{0};

void start_at(file_offset offset) {
    text_stream.next = read_area;
    text_stream.end = read_area;
    text_stream.at_end = false;
    if (guards_against_changes) {
        text_stream.ended_short = false;
    }
    text_stream.read_offset = offset;
    text_stream.next_offset = offset;
}

std::size_t undelivered() {
    return static_cast<std::size_t>(text_stream.end - text_stream.next);
}

// The read area begins where the read does even when it brings nothing, so that the offset of
// `end` is where the data ended. The limit is reached like the end of the file, without a read.
void read_more() {
    text_stream.read_offset = text_stream.next_offset;
    std::size_t wanted = host_read_size;
    if (guards_against_changes) {
        file_offset next = text_stream.next_offset;
        file_offset left = text_stream.limit > next ? text_stream.limit - next : 0;
        wanted = left < wanted ? static_cast<std::size_t>(left) : wanted;
    }
    std::ptrdiff_t count = wanted > 0 ? host_read_quote_file(read_area, wanted) : 0;
    if (count <= 0) {
        text_stream.read_failed = text_stream.read_failed || count < 0;
        if (guards_against_changes) {
            text_stream.ended_short = wanted > 0 && count == 0 && text_stream.limit != no_limit;
        }
        text_stream.at_end = true;
        return;
    }
    text_stream.next_offset += static_cast<file_offset>(count);
    text_stream.end = read_area + count;
}

// Reads until `count` bytes, no more than a window, lie from `next` on, or the data has ended.
void hold(std::size_t count) {
    while (!text_stream.at_end && undelivered() < count) {
        std::size_t kept = undelivered();
        unsigned char* kept_start = read_area - kept;
        std::memmove(kept_start, text_stream.next, kept);
        text_stream.next = kept_start;
        text_stream.end = read_area;
        read_more();
    }
}

// Ends the data at the first Ctrl-Z of the `count` bytes from `next` on; returns how many of
// them are data.
std::size_t end_data_within(std::size_t count) {
    const auto* mark =
        static_cast<const unsigned char*>(std::memchr(text_stream.next, end_of_data_mark, count));
    if (mark == nullptr) {
        return count;
    }
    end_data_at(mark);
    return static_cast<std::size_t>(mark - text_stream.next);
}

} // namespace

bool open_quote_file(const char* name) {
    start_at(0);
    text_stream.read_failed = false;
    lift_limit();
    return host_open_quote_file(name);
}

bool close_quote_file() {
    return host_close_quote_file();
}

void seek_stream(file_offset offset) {
    start_at(offset);
    if (!host_seek_quote_file(offset)) {
        text_stream.read_failed = true;
        text_stream.at_end = true;
    }
}

void rewind_quote_file() {
    seek_stream(0);
}

// The stream starts one byte early, so that the byte before the mark comes in the same read.
// Neither byte can be a Ctrl-Z where the count saw them, so one there is a change too.
bool seek_stream_to_separator(file_offset offset, unsigned char byte_before) {
    std::size_t proof = offset > 0 ? 2 : 1;
    seek_stream(offset - (proof - 1));
    hold(proof);
    const unsigned char* mark = text_stream.next + (proof - 1);
    if (undelivered() < proof || *mark != separator_mark ||
        (proof == 2 && mark[-1] != byte_before)) {
        return false;
    }
    text_stream.next = mark;
    return true;
}

void limit_to_data_end() {
    if (guards_against_changes) {
        text_stream.limit = offset_of(text_stream.end);
    }
}

void lift_limit() {
    if (guards_against_changes) {
        text_stream.limit = no_limit;
    }
}

std::size_t fill_window() {
    hold(line_window);
    return end_data_within(undelivered() < line_window ? undelivered() : line_window);
}

bool next_stretch() {
    text_stream.next = text_stream.end;
    if (text_stream.at_end) {
        return false;
    }
    std::memmove(read_area - stretch_history, text_stream.end - stretch_history, stretch_history);
    text_stream.next = read_area;
    text_stream.end = read_area;
    read_more();
    return true;
}

void end_data_at_first_end_mark() {
    end_data_within(undelivered());
}

void end_data_at(const unsigned char* mark) {
    text_stream.end = mark;
    text_stream.at_end = true;
}

file_offset offset_of(const unsigned char* byte) {
    return text_stream.read_offset + static_cast<file_offset>(byte - read_area);
}
