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

void mark_line_feeds();

void reset_stream() {
    stream_next = read_area;
    stream_end = read_area;
    stream_at_end = false;
    mark_line_feeds();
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

// After each read, one pass over the undelivered bytes marks every line feed in a bitmap, a bit per
// byte of stream_buffer. A line's end is then a bit scan from where the last one was found.
constexpr std::size_t bits_per_word = 64;
constexpr std::size_t window_words = line_window / bits_per_word;
std::uint64_t line_feed_bits[sizeof stream_buffer / bits_per_word + window_words + 1];
std::size_t current_word = 0;   // the word of the bitmap that the search has reached
std::uint64_t pending_bits = 0; // its line feeds not yet delivered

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

std::size_t word_of(const unsigned char* byte) {
    return static_cast<std::size_t>(byte - stream_buffer) / bits_per_word;
}

std::uint64_t bits_from(const unsigned char* byte) {
    return ~std::uint64_t{0} << (static_cast<std::size_t>(byte - stream_buffer) % bits_per_word);
}

// Marks the undelivered bytes, and clears the bits past their end as far as a window
// reaches, so that no search ever sees a line feed that is not in the data.
void mark_line_feeds() {
    std::size_t last = word_of(stream_end);
    for (std::size_t word = word_of(stream_next); word <= last; ++word) {
        line_feed_bits[word] = line_feeds_in_word(stream_buffer + word * bits_per_word);
    }
    line_feed_bits[last] &= ~bits_from(stream_end);
    for (std::size_t word = last + 1; word <= last + window_words; ++word) {
        line_feed_bits[word] = 0;
    }
    current_word = word_of(stream_next);
    pending_bits = line_feed_bits[current_word] & bits_from(stream_next);
}

// The next line feed's offset from stream_next, or line_window when the window has none.
// The line feed of an ordinary line is in the current word or the next: the step to the
// next takes no branch.
std::size_t next_line_feed() {
    std::size_t word = current_word;
    std::uint64_t bits = pending_bits;
    std::uint64_t move_on = bits == 0 ? 1 : 0;
    bits |= line_feed_bits[word + 1] & (0 - move_on); // a mask, which compiles to no jump
    word += move_on;
    std::size_t window_end = word_of(stream_next + line_window - 1);
    while (bits == 0 && word < window_end) {
        bits = line_feed_bits[++word];
    }
    current_word = word;
    pending_bits = bits;
    if (bits == 0) {
        return line_window;
    }
    std::size_t at = word * bits_per_word + static_cast<std::size_t>(__builtin_ctzll(bits));
    std::size_t distance = at - static_cast<std::size_t>(stream_next - stream_buffer);
    return distance < line_window ? distance : line_window;
}

void line_feed_delivered() {
    pending_bits &= pending_bits - 1;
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

void mark_line_feeds() {}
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
    mark_line_feeds();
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
