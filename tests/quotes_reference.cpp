// quotes_reference.cpp: the rules of the quotes file and of a run, restated plainly: each rule
// as it reads in words, however slow, and none of the program's code or headers.
#include "quotes_reference.h"

namespace {

// Facts of the format: the most bytes of a piece, the mark of a separator line, and the byte
// that ends the data.
constexpr std::size_t longest_piece = 255;
constexpr char mark = '~';
constexpr char ctrl_z = '\x1A';

// The data ends at the first Ctrl-Z, and a carriage return directly before a line feed is
// dropped.
std::string text_mode(const std::string& bytes) {
    std::string data = bytes.substr(0, bytes.find(ctrl_z));
    std::string text;
    for (std::size_t at = 0; at < data.size(); ++at) {
        bool before_line_feed = at + 1 < data.size() && data[at + 1] == '\n';
        if (!(data[at] == '\r' && before_line_feed)) {
            text += data[at];
        }
    }
    return text;
}

// The length of the UTF-8 character of two bytes or more that begins at `at`, decoded bit by
// bit into its code point and checked as Unicode defines it: the bytes that its first byte
// announces are there and continue it, and the code point is no overlong form, no surrogate
// and at most U+10FFFF. 0 where it is not such a character.
std::size_t character_length(const std::string& text, std::size_t at) {
    auto first = static_cast<unsigned char>(text[at]);
    std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (length == 0 || first >= 0xF8 || at + length > text.size()) {
        return 0;
    }
    std::uint32_t code_point = first & (0x7F >> length);
    for (std::size_t next = 1; next < length; ++next) {
        auto byte = static_cast<unsigned char>(text[at + next]);
        if ((byte & 0xC0) != 0x80) {
            return 0;
        }
        code_point = code_point << 6 | (byte & 0x3F);
    }
    static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < smallest[length] || surrogate || code_point > 0x10FFFF) {
        return 0;
    }
    return length;
}

// Where a piece that would hold the 255 bytes of text from `start` ends instead, so as not to
// split a well-formed character that begins among them and ends past them: at its first byte.
std::size_t cut_after(const std::string& text, std::size_t start) {
    std::size_t cut = start + longest_piece;
    if (!reference::cuts_between_characters) {
        return cut;
    }
    for (std::size_t first = cut - 3; first < cut; ++first) {
        if (first + character_length(text, first) > cut) {
            return first;
        }
    }
    return cut;
}

// (a + b) mod n for a and b below n, without a sum that could pass 64 bits.
std::uint64_t add_modulo(std::uint64_t a, std::uint64_t b, std::uint64_t n) {
    return a >= n - b ? a - (n - b) : a + b;
}

// The generator's published rule: the state becomes state * 214013 + 2531011, modulo 2^32, and
// the draw is bits 16 to 30 of the new state.
std::uint32_t draw(std::uint32_t& state) {
    state = state * 214013U + 2531011U;
    return (state >> 16) & 0x7FFF;
}

} // namespace

namespace reference {

// Characters are taken until a line feed has been taken or the piece's bytes are held.
std::vector<std::string> lines_of(const std::string& bytes) {
    std::string text = text_mode(bytes);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t start = at;
        std::size_t end =
            text.size() - start > longest_piece ? cut_after(text, start) : text.size();
        std::string line;
        while (at < end) {
            char taken = text[at++];
            if (taken == '\n') {
                break;
            }
            line += taken;
        }
        lines.push_back(line.substr(0, line.find('\0')));
    }
    return lines;
}

bool is_separator(const std::string& line) {
    return !line.empty() && line[0] == mark;
}

std::uint64_t separator_count(const std::vector<std::string>& lines) {
    std::uint64_t count = 0;
    for (const std::string& line : lines) {
        count += is_separator(line) ? 1 : 0;
    }
    return count;
}

std::size_t line_after_separator(const std::vector<std::string>& lines, std::uint64_t separator) {
    std::size_t at = 0;
    for (std::uint64_t passed = 0; passed < separator; ++at) {
        if (at == lines.size()) {
            return at;
        }
        passed += is_separator(lines[at]) ? 1 : 0;
    }
    return at;
}

std::uint32_t seed_of_clock(std::uint32_t clock, std::uint64_t quote_total) {
    return quote_total > 32768 ? clock : clock & 0xFFFF;
}

// The draws r1 ... rk, as few as make 32768^k at least quote_total, give
// (r1 * 32768^(k-1) + ... + rk) mod quote_total + 1: the first drawn is the most significant.
std::uint64_t chosen_quote(std::uint32_t seed, std::uint64_t quote_total) {
    std::uint32_t state = seed;
    std::uint64_t remainder = 0;
    int reach_bits = 0; // the draws so far cover 2^reach_bits quotes
    do {
        for (int doubling = 0; doubling < 15; ++doubling) {
            remainder = add_modulo(remainder, remainder, quote_total);
        }
        remainder = add_modulo(remainder, draw(state) % quote_total, quote_total);
        reach_bits += 15;
    } while (reach_bits < 64 && (std::uint64_t{1} << reach_bits) < quote_total);
    return remainder + 1;
}

// A file of n separator lines holds n + 1 quotes. The first line of the chosen quote is
// printed whatever it is; the quote goes on to the next separator line or the end of the data.
std::string expected_output(const std::string& bytes, std::uint32_t clock) {
    std::vector<std::string> lines = lines_of(bytes);
    std::uint64_t quote_total = separator_count(lines) + 1;
    std::uint64_t chosen = chosen_quote(seed_of_clock(clock, quote_total), quote_total);
    std::size_t at = line_after_separator(lines, chosen - 1);
    std::string output = "\n";
    if (at == lines.size()) {
        return output + "\n";
    }
    output += lines[at++] + "\n";
    for (; at < lines.size() && !is_separator(lines[at]); ++at) {
        output += lines[at] + "\n";
    }
    return output;
}

} // namespace reference
