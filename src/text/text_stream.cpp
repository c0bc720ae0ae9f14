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
    file_offset limit;       // no byte at or past it is delivered (limit_reads_to)
    bool limit_is_bound;     // the limit is a count's: a read there asks whether the file goes on
    bool end_moved;          // since the count began, the file ended short of the limit or went on
                             // past its bound: it changed since it was counted
};
text_stream_state stream;

unsigned char* read_area() {
    return stream.buffer + room_before_reads;
}

void start_at(file_offset offset) {
    stream.next = read_area();
    stream.end = read_area();
    stream.at_end = false;
    stream.read_offset = offset;
    stream.next_offset = offset;
}

std::size_t undelivered() {
    return static_cast<std::size_t>(stream.end - stream.next);
}

// How many bytes the next read asks for: a read's worth, or what is left before the limit.
std::size_t wanted_before_limit() {
    file_offset next = stream.next_offset;
    file_offset left = stream.limit > next ? stream.limit - next : 0;
    return left < host_read_size ? static_cast<std::size_t>(left) : host_read_size;
}

// The read area begins where the read does even when it brings nothing, so that the offset of
// `end` is where the data ended. The limit is reached like the end of the file, without a
// read; but at a count's bound one byte is asked for, as the read at the end of a file would
// be, and a byte that comes is dropped: the file has grown since the count began.
void read_more() {
    stream.read_offset = stream.next_offset;
    std::size_t wanted = guards_against_changes ? wanted_before_limit() : host_read_size;
    bool past_bound = guards_against_changes && wanted == 0 && stream.limit_is_bound;
    std::ptrdiff_t count = 0;
    if (wanted > 0 || past_bound) {
        count = host_read_quote_file(read_area(), past_bound ? 1 : wanted);
    }
    if (count > 0 && !past_bound) {
        stream.next_offset += static_cast<file_offset>(count);
        stream.end = read_area() + count;
        return;
    }
    stream.read_failed = stream.read_failed || count < 0;
    if (guards_against_changes) {
        bool shrunk = wanted > 0 && count == 0 && stream.limit != no_limit;
        bool grown = past_bound && count > 0;
        stream.end_moved = stream.end_moved || shrunk || grown;
    }
    stream.at_end = true;
}

// The next read, after the bytes not yet delivered, fewer than a window, which are moved in
// front of the read area.
void read_after_undelivered() {
    std::size_t kept = undelivered();
    unsigned char* kept_start = read_area() - kept;
    std::memmove(kept_start, stream.next, kept);
    stream.next = kept_start;
    stream.end = read_area();
    read_more();
}

// Reads until `count` bytes, no more than a window, lie from `next` on, or the data has ended.
void hold(std::size_t count) {
    while (!stream.at_end && undelivered() < count) {
        read_after_undelivered();
    }
}

std::size_t window_length() {
    return undelivered() < line_window ? undelivered() : line_window;
}

// Ends the data at the first Ctrl-Z of the window, if there is one: whether there was.
bool end_data_at_ctrl_z_in_window() {
    const auto* found =
        static_cast<const unsigned char*>(std::memchr(stream.next, ctrl_z, window_length()));
    if (found != nullptr) {
        end_data_at(found);
    }
    return found != nullptr;
}

} // namespace

void reset_text_stream() {
    stream = text_stream_state{};
}

// Until a count bounds them, reads go to the end of the file.
bool open_quote_file(const char* name) {
    start_at(0);
    stream.read_failed = false;
    limit_reads_to(no_limit);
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

void limit_reads_to(file_offset end) {
    if (guards_against_changes) {
        stream.limit = end;
        stream.limit_is_bound = true;
        stream.end_moved = false;
    }
}

void limit_to_data_end() {
    if (guards_against_changes) {
        stream.limit = offset_of(stream.end);
        stream.limit_is_bound = false;
    }
}

void note_file_size(file_offset size) {
    if (guards_against_changes) {
        stream.end_moved = stream.end_moved || size < stream.limit;
    }
}

// The bytes at hand are looked at for a Ctrl-Z before each read, so that no read is made past
// one: a read there could fail, or bring what the file holds after its data, for nothing.
stream_bytes fill_window() {
    while (!end_data_at_ctrl_z_in_window() && !stream.at_end && undelivered() < line_window) {
        read_after_undelivered();
    }
    return {stream.next, stream.next + window_length()};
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

bool stream_end_moved() {
    return guards_against_changes && stream.end_moved;
}
