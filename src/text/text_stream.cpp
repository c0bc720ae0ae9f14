// text_stream.cpp: the stream over the host's quotes file: its buffer, its reads, the
// byte-order mark at its start, and the Ctrl-Z that ends its data.
#include "text/text_stream.h"

#include "change_guards.h"
#include "host.h"
#include "text/utf16.h"

#include <cstring>

namespace {

constexpr file_offset no_limit = ~file_offset{0};

// How the file holds its text, as its first bytes tell: as the bytes that the stream delivers
// (UTF-8, after its byte-order mark or without one, or a code page), or as UTF-16, which it
// decodes.
enum class stored_text : unsigned char { bytes, utf16_low_byte_first, utf16_high_byte_first };

// The byte-order marks, and where the text after each begins.
constexpr unsigned char utf8_byte_order_mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char utf16_low_byte_first_order_mark[] = {0xFF, 0xFE};
constexpr unsigned char utf16_high_byte_first_order_mark[] = {0xFE, 0xFF};
constexpr file_offset utf16_text_start = sizeof utf16_low_byte_first_order_mark;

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

// A read of UTF-16 is as large as any other, so that the file takes no more reads of the host
// than its size asks. It lands at the end of the read area and is decoded into the UTF-8 that
// the stream delivers, from the start of the area on, which can take half as much again, with
// the bytes of a character that the read before cut in front of it; the decoding keeps its gap
// behind the UTF-16 that it reads. So where byte-order marks are read, the read area is large
// enough for that: other reads use its first host_read_size bytes, and the system gives the
// rest of it memory only once a read of UTF-16 first writes there.
constexpr std::size_t utf16_read_size = host_read_size;
constexpr std::size_t most_utf16_cut = 3;
constexpr std::size_t most_utf16_held = utf16_read_size + most_utf16_cut;
constexpr std::size_t larger_of(std::size_t one, std::size_t other) {
    return one > other ? one : other;
}
constexpr std::size_t utf16_area = larger_of(most_utf16_held + utf16_decoding_gap(most_utf16_held),
                                             most_utf8_from_utf16(most_utf16_held));
constexpr std::size_t read_area_size = reads_byte_order_marks
                                           ? (utf16_area + cache_line - 1) / cache_line * cache_line
                                           : host_read_size;

struct text_stream_state {
    alignas(cache_line) unsigned char buffer[room_before_reads + read_area_size + scan_overrun];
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
    bool at_file_start;      // the next read is the file's first: it looks for a byte-order mark
    stored_text stored;
    unsigned char cut_character[most_utf16_cut]; // UTF-16 that the last read ended a character in
    std::size_t cut_count;                       // how many bytes of it
};
text_stream_state stream;

static_assert(!reads_byte_order_marks || most_utf8_from_utf16(most_utf16_held) <= read_area_size,
              "the UTF-8 of a read fits in the read area");
static_assert(!reads_byte_order_marks ||
                  read_area_size - most_utf16_held >= utf16_decoding_gap(most_utf16_held),
              "a read of UTF-16 decodes where it lies");

unsigned char* read_area() {
    return stream.buffer + room_before_reads;
}

void start_at(file_offset offset) {
    stream.next = read_area();
    stream.end = read_area();
    stream.at_end = false;
    stream.read_offset = offset;
    stream.next_offset = offset;
    if (reads_byte_order_marks) {
        stream.at_file_start = offset == 0;
        stream.stored = offset == 0 ? stored_text::bytes : stream.stored;
        stream.cut_count = 0;
    }
}

bool stored_as_utf16() {
    return reads_byte_order_marks && stream.stored != stored_text::bytes;
}

std::size_t undelivered() {
    return static_cast<std::size_t>(stream.end - stream.next);
}

// How many bytes the next read asks for: `most`, or what is left before the limit.
std::size_t wanted_before_limit(std::size_t most) {
    file_offset next = stream.next_offset;
    file_offset left = stream.limit > next ? stream.limit - next : 0;
    return left < most ? static_cast<std::size_t>(left) : most;
}

// Reads up to `most` bytes of the file into `into`: how many came. A read that brings none ends
// the data. The limit is reached like the end of the file, without a read; but at a count's
// bound one byte is asked for, as the read at the end of a file would be, and a byte that
// comes is dropped: the file has grown since the count began.
std::size_t read_from_host(unsigned char* into, std::size_t most) {
    std::size_t wanted = guards_against_changes ? wanted_before_limit(most) : most;
    bool past_bound = guards_against_changes && wanted == 0 && stream.limit_is_bound;
    std::ptrdiff_t count = 0;
    if (wanted > 0 || past_bound) {
        count = host_read_quote_file(into, past_bound ? 1 : wanted);
    }
    if (count > 0 && !past_bound) {
        stream.next_offset += static_cast<file_offset>(count);
        return static_cast<std::size_t>(count);
    }
    stream.read_failed = stream.read_failed || count < 0;
    if (guards_against_changes) {
        bool shrunk = wanted > 0 && count == 0 && stream.limit != no_limit;
        bool grown = past_bound && count > 0;
        stream.end_moved = stream.end_moved || shrunk || grown;
    }
    stream.at_end = true;
    return 0;
}

utf16_order order_of_units() {
    return stream.stored == stored_text::utf16_high_byte_first ? utf16_order::high_byte_first
                                                               : utf16_order::low_byte_first;
}

// Decodes the `count` bytes of UTF-16 at `from` into the read area, and keeps those of a
// character that they end in for the next read.
void decode_read(const unsigned char* from, std::size_t count) {
    utf16_decoding decoded =
        decode_utf16(from, count, order_of_units(), read_area(), stream.at_end);
    stream.cut_count = count - decoded.taken;
    std::memcpy(stream.cut_character, from + decoded.taken, stream.cut_count);
    stream.end = read_area() + decoded.written;
}

// A read of UTF-16, after what the read before left of a character, gathered from as many
// reads of the host as it takes to hold `at_least` bytes, or to the end of the data.
void read_utf16(std::size_t at_least) {
    unsigned char* from = read_area() + read_area_size - utf16_read_size - stream.cut_count;
    std::memcpy(from, stream.cut_character, stream.cut_count);
    stream.read_offset = stream.next_offset - stream.cut_count;
    std::size_t held = stream.cut_count;
    do {
        held += read_from_host(from + held, utf16_read_size + stream.cut_count - held);
    } while (!stream.at_end && held < at_least);
    decode_read(from, held);
}

// After UTF-16's byte-order mark, the rest of the first read is decoded. It is no larger than a
// read of UTF-16, so the next read begins where it ended.
void start_utf16(stored_text stored) {
    static_assert(utf16_read_size >= host_read_size, "the first read is decoded whole");
    stream.stored = stored;
    std::size_t held = undelivered() - utf16_text_start;
    stream.read_offset = utf16_text_start;
    unsigned char* from = read_area() + read_area_size - held;
    std::memmove(from, read_area() + utf16_text_start, held);
    decode_read(from, held);
}

// Whether the `count` bytes agree with the byte-order mark of `length` bytes as far as both go.
bool agree_with(const unsigned char* bytes, std::size_t count, const unsigned char* order_mark,
                std::size_t length) {
    for (std::size_t at = 0; at < count && at < length; ++at) {
        if (bytes[at] != order_mark[at]) {
            return false;
        }
    }
    return true;
}

bool begins_with(const unsigned char* bytes, std::size_t count, const unsigned char* order_mark,
                 std::size_t length) {
    return count >= length && agree_with(bytes, count, order_mark, length);
}

// Whether the bytes begin a byte-order mark that they do not hold whole, so that only more can
// tell.
bool begin_a_byte_order_mark(const unsigned char* bytes, std::size_t count) {
    return (count < sizeof utf8_byte_order_mark &&
            agree_with(bytes, count, utf8_byte_order_mark, sizeof utf8_byte_order_mark)) ||
           (count < utf16_text_start &&
            (agree_with(bytes, count, utf16_low_byte_first_order_mark, utf16_text_start) ||
             agree_with(bytes, count, utf16_high_byte_first_order_mark, utf16_text_start)));
}

// Looks at the file's first bytes for a byte-order mark, reading on where a read ends inside
// one (and no further: not past a Ctrl-Z, say): after UTF-8's byte-order mark the stream
// delivers the bytes as they are, and after one of UTF-16 it decodes them.
void take_byte_order_mark() {
    stream.at_file_start = false;
    while (!stream.at_end && begin_a_byte_order_mark(read_area(), undelivered())) {
        stream.end += read_from_host(read_area() + undelivered(), host_read_size - undelivered());
    }
    const unsigned char* first = read_area();
    std::size_t held = undelivered();
    if (begins_with(first, held, utf8_byte_order_mark, sizeof utf8_byte_order_mark)) {
        stream.next = first + sizeof utf8_byte_order_mark;
    } else if (begins_with(first, held, utf16_low_byte_first_order_mark, utf16_text_start)) {
        start_utf16(stored_text::utf16_low_byte_first);
    } else if (begins_with(first, held, utf16_high_byte_first_order_mark, utf16_text_start)) {
        start_utf16(stored_text::utf16_high_byte_first);
    }
}

// The read area begins where the read does even when it brings nothing, so that the offset of
// `end` is where the data ended.
void read_more() {
    if (stored_as_utf16()) {
        read_utf16(1);
        return;
    }
    stream.read_offset = stream.next_offset;
    std::size_t count = read_from_host(read_area(), host_read_size);
    if (count == 0) {
        return;
    }
    stream.end = read_area() + count;
    if (reads_byte_order_marks && stream.at_file_start) {
        take_byte_order_mark();
    }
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

namespace {

// The next byte delivered is the one at `offset`. A failed seek ends the data.
void seek_stream(file_offset offset) {
    start_at(offset);
    if (!host_seek_quote_file(offset)) {
        stream.read_failed = true;
        stream.at_end = true;
    }
}

} // namespace

void rewind_quote_file() {
    seek_stream(0);
}

namespace {

// In UTF-16 the character before the mark is one unit before it, or two for a surrogate pair:
// the stream starts two units early, where there are two, and one read decodes them and the
// mark's unit, so that it tells where the mark lies and how the character before it ends. A
// pair that the mark's offset now falls inside is a change.
bool seek_utf16_to_separator(file_offset offset, unsigned char byte_before) {
    file_offset after_start = offset - utf16_text_start;
    auto back = static_cast<std::size_t>(after_start < 4 ? after_start : 4);
    seek_stream(offset - back);
    if (stream.at_end) {
        return false;
    }
    read_utf16(back + 2);
    const unsigned char* mark = read_area() + utf8_bytes_before(back);
    if (mark >= stream.end || *mark != separator_mark || (back > 0 && mark[-1] != byte_before)) {
        return false;
    }
    stream.next = mark;
    return true;
}

} // namespace

// The stream starts one byte early, so that the byte before the mark comes in the same read.
// Neither byte can be a Ctrl-Z where the count saw them, so one there is a change too.
bool seek_stream_to_separator(file_offset offset, unsigned char byte_before) {
    if (stored_as_utf16()) {
        return seek_utf16_to_separator(offset, byte_before);
    }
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

// A byte of UTF-16's UTF-8 lies where the unit or pair that gave its character does.
file_offset offset_of(const unsigned char* byte) {
    if (stored_as_utf16()) {
        return stream.read_offset +
               utf16_bytes_behind(static_cast<std::size_t>(byte - read_area()));
    }
    return stream.read_offset + static_cast<file_offset>(byte - read_area());
}

bool stream_read_failed() {
    return stream.read_failed;
}

bool stream_end_moved() {
    return guards_against_changes && stream.end_moved;
}
