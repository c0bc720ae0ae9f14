// line_reader.cpp: the text-mode stream over the host's quotes file, read_line, and the
// passes that count and skip separator lines.
#include "line_reader.h"

#include "checkpoints.h"

line_reader_state line_reader;

void reset_line_reader() {
    line_reader = line_reader_state{};
}

namespace {

constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char end_of_data_mark = 0x1A; // Ctrl-Z

// A line end is looked for among the next line_window bytes: a line feed at offset 255
// still ends a line of 255 characters when a carriage return stands before it.
constexpr std::size_t line_window = longest_line + 1;

// The bytes not yet delivered are kept together in front of the read area, so that a
// window always lies in one piece and every read lands at the same aligned place. The
// scans look past the data read, and at the byte before it, which the kept bytes (fewer
// than a window) never reach back to.
alignas(64) unsigned char stream_buffer[line_window + host_read_size + scan_overrun];
constexpr unsigned char* read_area = stream_buffer + line_window;

constexpr quote_number every_separator = ~quote_number{0}; // more than any file holds

void start_stream(file_offset offset) {
    line_reader.next = read_area;
    line_reader.end = read_area;
    line_reader.at_end = false;
    line_reader.read_offset = offset;
    line_reader.next_offset = offset;
}

file_offset file_offset_of(const unsigned char* byte) {
    return line_reader.read_offset + static_cast<file_offset>(byte - read_area);
}

std::size_t undelivered() {
    return static_cast<std::size_t>(line_reader.end - line_reader.next);
}

// Ctrl-Z ends the data: it and every byte after it are dropped once, here, per read.
void read_more() {
    std::ptrdiff_t count = host_read_quote_file(read_area, host_read_size);
    if (count <= 0) {
        line_reader.read_failed = line_reader.read_failed || count < 0;
        line_reader.at_end = true;
        return;
    }
    if (checkpoint_capacity > 0) { // only checkpoints need to know where the reads are
        line_reader.read_offset = line_reader.next_offset;
        line_reader.next_offset += static_cast<file_offset>(count);
    }
    line_reader.end = read_area + count;
    auto* mark = static_cast<unsigned char*>(
        __builtin_memchr(read_area, end_of_data_mark, static_cast<std::size_t>(count)));
    if (mark != nullptr) {
        line_reader.end = mark;
        line_reader.at_end = true;
    }
}

// Moves the undelivered bytes in front of the read area and reads behind them, until a
// whole window is there or the data has ended.
void fill_window() {
    while (!line_reader.at_end && undelivered() < line_window) {
        std::size_t kept = undelivered();
        unsigned char* kept_start = read_area - kept;
        __builtin_memmove(kept_start, line_reader.next, kept);
        line_reader.next = kept_start;
        line_reader.end = read_area;
        read_more();
    }
}

// The passes read the stream a read at a time, with no window: once the stretch at hand is
// scanned, the next read, or false at the end of the data.
bool next_stretch() {
    line_reader.next = line_reader.end;
    if (line_reader.at_end) {
        return false;
    }
    line_reader.next = read_area;
    line_reader.end = read_area;
    read_more();
    return true;
}

void seek_stream(file_offset offset) {
    start_stream(offset);
    if (!host_seek_quote_file(offset)) {
        line_reader.read_failed = true;
        line_reader.at_end = true;
    }
}

// Counts the separator lines of the stretch from `next` on, up to where the next checkpoint
// falls due, or to the end of the stretch. Once one is due, it counts up to the next
// separator line only, which becomes the checkpoint, and goes on just past its mark, where
// the next piece begins 254 bytes on unless a line feed comes first.
void count_towards_checkpoint(separator_search& search, quote_number& counted) {
    file_offset here = file_offset_of(line_reader.next);
    file_offset due = next_checkpoint_offset();
    const unsigned char* stop = line_reader.end;
    search.wanted = here >= due ? 1 : every_separator;
    if (here < due && due - here < static_cast<file_offset>(stop - line_reader.next)) {
        stop = line_reader.next + (due - here);
    }
    quote_number wanted = search.wanted;
    bool found = scan_separators(search, line_reader.next, stop);
    counted += wanted - search.wanted;
    line_reader.next = found ? search.found_at + 1 : stop;
    if (found) {
        record_checkpoint(counted, file_offset_of(search.found_at));
        search.piece_distance = longest_line - 1;
    }
}

} // namespace

bool open_quote_file(const char* name) {
    start_stream(0);
    line_reader.read_failed = false;
    return host_open_quote_file(name);
}

void rewind_quote_file() {
    seek_stream(0);
}

bool close_quote_file() {
    return host_close_quote_file();
}

// A carriage return directly before a line feed is dropped and the line feed ends the
// line; a line with 255 characters or more gives up its first 255 as a line of its own.
bool read_line() {
    fill_window();
    std::size_t window = undelivered() < line_window ? undelivered() : line_window;
    const unsigned char* next = line_reader.next;
    const auto* feed = static_cast<const unsigned char*>(__builtin_memchr(next, line_feed, window));
    std::size_t length = window < longest_line ? window : longest_line;
    std::size_t consumed = length;
    if (feed != nullptr) {
        auto feed_at = static_cast<std::size_t>(feed - next);
        std::size_t kept = feed_at > 0 && feed[-1] == carriage_return ? feed_at - 1 : feed_at;
        if (kept < longest_line) {
            length = kept;
            consumed = feed_at + 1;
        }
    }
    __builtin_memcpy(line_reader.line_buffer, next, length);
    line_reader.line_buffer[length] = '\0';
    line_reader.next = next + consumed;
    return consumed > 0;
}

quote_number count_separator_lines() {
    if (checkpoint_capacity == 0) {
        return skip_separator_lines(every_separator);
    }
    reset_checkpoints();
    quote_number counted = 0;
    separator_search search{0, 0, nullptr};
    do {
        while (line_reader.next < line_reader.end) {
            count_towards_checkpoint(search, counted);
        }
    } while (next_stretch());
    line_reader.line_buffer[0] = '\0';
    return counted;
}

// The last separator line is found where it begins and then read by read_line, so that one
// piece of code cuts lines. read_line leaves the stream where a piece begins.
quote_number skip_separator_lines(quote_number wanted) {
    separator_search search{wanted, 0, nullptr};
    while (search.wanted > 0) {
        if (scan_separators(search, line_reader.next, line_reader.end)) {
            line_reader.next = search.found_at;
            read_line();
            break;
        }
        if (!next_stretch()) {
            line_reader.line_buffer[0] = '\0';
            break;
        }
    }
    return wanted - search.wanted;
}

// A checkpoint is a separator line's first byte, where a piece begins, as at the file's
// start. A file that has changed since it was counted is read again from its start, so that
// no checkpoint of the old file lands in the middle of a line of the new one.
quote_number rewind_towards(quote_number wanted) {
    const checkpoint* nearest = checkpoint_capacity > 0 ? checkpoint_at_or_before(wanted) : nullptr;
    if (nearest == nullptr || !host_quote_file_unchanged()) {
        rewind_quote_file();
        return 0;
    }
    seek_stream(nearest->offset);
    return nearest->separator - 1;
}
