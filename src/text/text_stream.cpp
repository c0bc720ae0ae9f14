// text_stream.cpp: the stream over the host's quotes file: its buffer, its reads and the
// Ctrl-Z that ends its data.
#include "text/text_stream.h"

#include "change_guards.h"
#include "host.h"

#include <cstring>

namespace {

constexpr file_offset no_limit = ~file_offset{0};

// Every read lands at the same place, the read area, which begins a cache line: the system
// copies a read into whole lines fastest, and the vector scans' loads of a block then cross no
// line but the one that looks a byte back. In front of it lies room for a window, rounded up
// to whole lines. For read_line, the bytes not yet delivered, fewer than a window, are moved
// in front of it before the next read, so that a window always lies in one piece; for a pass,
// the last bytes of the read before it are (stretch_history). A scan may look at the bytes
// before the bytes it is given, which never reach back to the buffer's first byte, and up to
// scan_overrun bytes past the read area.
//
// The bytes read and not yet delivered lie from `next` to `end`: read_line takes a piece of
// them at a time, a pass all of them at once, and each moves `next` past what it has taken.
constexpr std::size_t cache_line = 64;
constexpr std::size_t room_before_reads = (line_window + cache_line - 1) / cache_line * cache_line;

struct text_stream_state {
    alignas(cache_line) unsigned char buffer[room_before_reads + host_read_size + scan_overrun];
    const unsigned char* next;
    const unsigned char* end;
    bool at_end;             // the end of the file, a Ctrl-Z or a failure was met: no read follows
    bool read_failed;        // a read or a seek failed, so the data ended there; kept for the run
    file_offset read_offset; // where in the file the read area begins
    file_offset next_offset; // and where the next read begins
    file_offset limit;       // no byte at or past it is read (limit_to_data_end)
    bool ended_short;        // the file ended before the limit: it shrank since it was counted
};
text_stream_state stream;

unsigned char* read_area() {
    return stream.buffer + room_before_reads;
}

void start_at(file_offset offset) {
    stream.next = read_area();
    stream.end = read_area();
    stream.at_end = false;
    if (guards_against_changes) {
        stream.ended_short = false;
    }
    stream.read_offset = offset;
    stream.next_offset = offset;
}

std::size_t undelivered() {
    return static_cast<std::size_t>(stream.end - stream.next);
}

// The read area begins where the read does even when it brings nothing, so that the offset of
// `end` is where the data ended. The limit is reached like the end of the file, without a read.
void read_more() {
    stream.read_offset = stream.next_offset;
    std::size_t wanted = host_read_size;
    if (guards_against_changes) {
        file_offset next = stream.next_offset;
        file_offset left = stream.limit > next ? stream.limit - next : 0;
        wanted = left < wanted ? static_cast<std::size_t>(left) : wanted;
    }
    std::ptrdiff_t count = wanted > 0 ? host_read_quote_file(read_area(), wanted) : 0;
    if (count <= 0) {
        stream.read_failed = stream.read_failed || count < 0;
        if (guards_against_changes) {
            stream.ended_short = wanted > 0 && count == 0 && stream.limit != no_limit;
        }
        stream.at_end = true;
        return;
    }
    stream.next_offset += static_cast<file_offset>(count);
    stream.end = read_area() + count;
}

// Reads until `count` bytes, no more than a window, lie from `next` on, or the data has ended.
void hold(std::size_t count) {
    while (!stream.at_end && undelivered() < count) {
        std::size_t kept = undelivered();
        unsigned char* kept_start = read_area() - kept;
        std::memmove(kept_start, stream.next, kept);
        stream.next = kept_start;
        stream.end = read_area();
        read_more();
    }
}

} // namespace

void reset_text_stream() {
    stream = text_stream_state{};
}

bool open_quote_file(const char* name) {
    start_at(0);
    stream.read_failed = false;
    lift_limit();
    return host_open_quote_file(name);
}

bool close_quote_file() {
    return host_close_quote_file();
}

void seek_stream(file_offset offset) {
    start_at(offset);
    if (!host_seek_quote_file(offset)) {
        stream.read_failed = true;
        stream.at_end = true;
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
    const unsigned char* mark = stream.next + (proof - 1);
    if (undelivered() < proof || *mark != separator_mark ||
        (proof == 2 && mark[-1] != byte_before)) {
        return false;
    }
    stream.next = mark;
    return true;
}

void limit_to_data_end() {
    if (guards_against_changes) {
        stream.limit = offset_of(stream.end);
    }
}

void lift_limit() {
    if (guards_against_changes) {
        stream.limit = no_limit;
    }
}

stream_bytes fill_window() {
    hold(line_window);
    std::size_t count = undelivered() < line_window ? undelivered() : line_window;
    const auto* found = static_cast<const unsigned char*>(std::memchr(stream.next, ctrl_z, count));
    if (found != nullptr) {
        end_data_at(found);
    }
    return {stream.next, found != nullptr ? found : stream.next + count};
}

stream_bytes untaken_stretch() {
    return {stream.next, stream.end};
}

bool next_stretch() {
    stream.next = stream.end;
    if (stream.at_end) {
        return false;
    }
    std::memmove(read_area() - stretch_history, stream.end - stretch_history, stretch_history);
    stream.next = read_area();
    stream.end = read_area();
    read_more();
    return true;
}

void take_bytes_to(const unsigned char* next) {
    stream.next = next;
}

void end_data_at(const unsigned char* found) {
    stream.end = found;
    stream.at_end = true;
}

file_offset offset_of(const unsigned char* byte) {
    return stream.read_offset + static_cast<file_offset>(byte - read_area());
}

bool stream_read_failed() {
    return stream.read_failed;
}

bool stream_ended_short() {
    return guards_against_changes && stream.ended_short;
}
