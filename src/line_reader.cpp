// line_reader.cpp: the text-mode stream over the host's quotes file, and read_line.
#include "line_reader.h"

#include "host.h"

#if defined(__SSE2__) && !defined(LINE_READER_PORTABLE)
#include <emmintrin.h>
#define LINE_READER_SSE2 1
#endif

namespace {

constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char end_of_data_mark = 0x1A; // Ctrl-Z

// A line end is looked for among the next line_window bytes: a line feed at offset 255
// still ends a line of 255 characters when a carriage return stands before it.
constexpr std::size_t line_window = longest_line + 1;
static_assert(line_window == line_buffer_size, "a whole window is copied into line_buffer");

// The bytes not yet delivered are kept together in front of the read area, so that the
// window always lies in one piece and every read lands at the same aligned place. A line
// is copied in whole blocks and may run up to a window past the data read.
alignas(64) unsigned char stream_buffer[line_window + host_read_size + line_window];
constexpr unsigned char* read_area = stream_buffer + line_window;
unsigned char* stream_next = read_area;
unsigned char* stream_end = read_area;
bool stream_at_end = false; // the end of the file, a Ctrl-Z or a read error was met

void restart_line_feed_search();

void reset_stream() {
    stream_next = read_area;
    stream_end = read_area;
    stream_at_end = false;
    restart_line_feed_search();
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

#if LINE_READER_SSE2

// The line feeds ahead are found a batch of bytes at a time and queued by their offsets in
// stream_buffer. A line's end is then the head of the queue: finding it neither depends on
// where the line before ended nor takes a branch on the line's length.
constexpr std::size_t bits_per_word = 64;
constexpr std::size_t batch_size = 1024;
constexpr std::size_t offsets_written_per_word = 4;

std::uint32_t line_feed_offsets[batch_size + offsets_written_per_word];
std::size_t queue_head = 0;
std::size_t queue_end = 0;
const unsigned char* scanned_to = read_area; // the next word to search, 64-byte aligned
std::uint64_t bits_before_start = 0;         // in that word, the bits of bytes already delivered

std::uint64_t line_feeds_in_word(const unsigned char* bytes) {
    const __m128i feeds = _mm_set1_epi8(static_cast<char>(line_feed));
    std::uint64_t found = 0;
    for (std::size_t offset = 0; offset < bits_per_word; offset += 16) {
        __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + offset));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feeds)));
        found |= std::uint64_t{mask} << offset;
    }
    return found;
}

// Without a popcnt instruction in the base x86-64 set, the compiler would call a library.
std::size_t bits_set_in(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::size_t>((bits * 0x0101010101010101ULL) >> 56);
}

// Writes a fixed number of offsets whatever the word holds, then counts only the real
// ones, so that ordinary text takes no branch per line feed.
void queue_line_feeds(std::uint64_t found, std::uint32_t base) {
    constexpr std::uint64_t top_bit = std::uint64_t{1} << 63; // keeps ctz defined at 0
    std::uint32_t* written = line_feed_offsets + queue_end;
    queue_end += bits_set_in(found);
    for (std::size_t slot = 0; slot < offsets_written_per_word; ++slot) {
        written[slot] = base + static_cast<std::uint32_t>(__builtin_ctzll(found | top_bit));
        found &= found - 1;
    }
    for (written += offsets_written_per_word; found != 0; found &= found - 1) {
        *written++ = base + static_cast<std::uint32_t>(__builtin_ctzll(found));
    }
}

// A batch without a line feed is likely a long run without one (a binary or sparse file):
// the library's memory search then skips to the next line feed at full speed.
void skip_to_next_line_feed() {
    const auto* next = static_cast<const unsigned char*>(
        __builtin_memchr(scanned_to, line_feed, static_cast<std::size_t>(stream_end - scanned_to)));
    const unsigned char* word_start = next != nullptr ? next : stream_end;
    scanned_to = stream_buffer + static_cast<std::size_t>(word_start - stream_buffer) /
                                     bits_per_word * bits_per_word;
}

__attribute__((noinline)) void queue_next_batch() {
    queue_head = 0;
    queue_end = 0;
    const unsigned char* batch_end = scanned_to + batch_size;
    for (; scanned_to < batch_end && scanned_to < stream_end; scanned_to += bits_per_word) {
        std::uint64_t found = line_feeds_in_word(scanned_to) & ~bits_before_start;
        bits_before_start = 0;
        queue_line_feeds(found, static_cast<std::uint32_t>(scanned_to - stream_buffer));
    }
    if (queue_end == 0 && scanned_to < stream_end) {
        skip_to_next_line_feed();
    }
}

// After a read the bytes have moved: the search starts again where delivery goes on.
void restart_line_feed_search() {
    auto start = static_cast<std::size_t>(stream_next - stream_buffer);
    scanned_to = stream_buffer + start / bits_per_word * bits_per_word;
    bits_before_start = (std::uint64_t{1} << (start % bits_per_word)) - 1;
    queue_head = 0;
    queue_end = 0;
}

// The next line feed's offset from stream_next, or line_window when the window has none.
std::size_t next_line_feed() {
    while (queue_head == queue_end) {
        if (scanned_to >= stream_end || scanned_to >= stream_next + line_window) {
            return line_window;
        }
        queue_next_batch();
    }
    auto distance =
        static_cast<std::size_t>(stream_buffer + line_feed_offsets[queue_head] - stream_next);
    return distance < line_window ? distance : line_window;
}

void line_feed_delivered() {
    ++queue_head;
}

// Lines of ordinary text fit in the first half of the window, which is copied whole.
std::size_t copy_to_line_feed() {
    constexpr std::size_t half_window = line_window / 2;
    std::size_t line_feed_at = next_line_feed();
    __builtin_memcpy(line_buffer, stream_next, half_window);
    if (line_feed_at >= half_window) {
        __builtin_memcpy(line_buffer + half_window, stream_next + half_window, half_window);
    }
    return line_feed_at;
}

#else

// Word at a time: the flagged bytes below assume a little-endian machine.
using word = std::size_t;
constexpr word low_bits = ~word{0} / 0xFF; // 0x01 in every byte
constexpr word high_bits = low_bits * 0x80;

// Nonzero when one of the word's bytes is a line feed; the lowest flagged byte is the first.
word line_feeds_in(word bytes) {
    word zero_where_line_feed = bytes ^ (low_bits * line_feed);
    return (zero_where_line_feed - low_bits) & ~zero_where_line_feed & high_bits;
}

std::size_t first_flagged_byte(word found) {
    if constexpr (sizeof(word) > sizeof(unsigned)) {
        return static_cast<std::size_t>(__builtin_ctzll(found)) / 8;
    } else {
        return static_cast<std::size_t>(__builtin_ctz(found)) / 8;
    }
}

// Copies the window into line_buffer a word at a time, stopping after the word that holds
// the first line feed; the line feed's offset, or line_window when there is none.
std::size_t copy_to_line_feed() {
    for (std::size_t offset = 0; offset < line_window; offset += sizeof(word)) {
        word bytes;
        __builtin_memcpy(&bytes, stream_next + offset, sizeof bytes);
        __builtin_memcpy(line_buffer + offset, &bytes, sizeof bytes);
        word found = line_feeds_in(bytes);
        if (found != 0) {
            return offset + first_flagged_byte(found);
        }
    }
    return line_window;
}

void restart_line_feed_search() {}
void line_feed_delivered() {}

#endif

// Moves the undelivered bytes in front of the read area and reads behind them, until a
// whole window is there or the data has ended.
__attribute__((noinline)) void fill_window() {
    while (!stream_at_end && undelivered() < line_window) {
        std::size_t kept = undelivered();
        unsigned char* kept_start = read_area - kept;
        __builtin_memmove(kept_start, stream_next, kept);
        stream_next = kept_start;
        stream_end = read_area;
        read_more();
    }
    restart_line_feed_search();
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
    std::size_t line_feed_at = copy_to_line_feed();
    std::size_t length = available < longest_line ? available : longest_line;
    std::size_t consumed = length;
    if (line_feed_at < available) {
        bool after_return = line_feed_at > 0 && stream_next[line_feed_at - 1] == carriage_return;
        std::size_t kept = line_feed_at - (after_return ? 1 : 0);
        if (kept < longest_line) {
            length = kept;
            consumed = line_feed_at + 1;
            line_feed_delivered();
        }
    }
    line_buffer[length] = '\0';
    stream_next += consumed;
    return consumed > 0;
}
