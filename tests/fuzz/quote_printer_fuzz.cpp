// quote_printer_fuzz.cpp: runs the program on arbitrary bytes as the quotes file and checks
// what it prints against a plain restatement of the rules, one byte at a time, on each scan
// of the passes that the machine runs, and on the file changed between the passes; and checks
// the passes on their own.
//
// Input: two bytes of the clock reading (the seed), one byte whose low six bits limit how many
// bytes a read returns (0: no limit) and whose top two put a byte-order mark before the rest
// (none, UTF-8's, or UTF-16's with the low or the high byte first, the rest then its units),
// then the quotes file.
#include "marked_text_reference.h"
#include "memory_host.h"
#include "run/quote_printer.h"
#include "run/separator_passes.h"
#include "scan/separator_scan.h"
#include "text/line_pieces.h"
#include "text/line_reader.h"
#include "text/text_stream.h"
#include "text/utf16.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t longest_piece = 255;

// The data ends at a Ctrl-Z, and a carriage return directly before a line feed is dropped.
std::string text_mode(const std::string& file) {
    std::string data = file.substr(0, file.find('\x1A'));
    std::string text;
    for (std::size_t at = 0; at < data.size(); ++at) {
        bool before_line_feed = at + 1 < data.size() && data[at + 1] == '\n';
        if (!(data[at] == '\r' && before_line_feed)) {
            text += data[at];
        }
    }
    return text;
}

// The code point of the UTF-8 character that begins at `at`, decoded bit by bit, and its length;
// length 0 where the bytes there are not a well-formed character of two bytes or more.
struct decoded {
    std::uint32_t code_point;
    std::size_t length;
};

decoded decode(const std::string& text, std::size_t at) {
    auto first = static_cast<unsigned char>(text[at]);
    std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (length == 0 || first >= 0xF8 || at + length > text.size()) {
        return {0, 0};
    }
    std::uint32_t code_point = first & (0x7F >> length);
    for (std::size_t next = 1; next < length; ++next) {
        auto byte = static_cast<unsigned char>(text[at + next]);
        if ((byte & 0xC0) != 0x80) {
            return {0, 0};
        }
        code_point = code_point << 6 | (byte & 0x3F);
    }
    static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < smallest[length] || surrogate || code_point > 0x10FFFF) {
        return {0, 0};
    }
    return {code_point, length};
}

// Where a piece that would hold the 255 bytes from `start` ends instead, so as not to split a
// well-formed character of UTF-8 that begins among them: at its first byte. The DOS form cuts
// at 255 always.
std::size_t cut_after(const std::string& text, std::size_t start) {
    std::size_t cut = start + longest_piece;
    if (!pieces_end_between_characters) {
        return cut;
    }
    for (std::size_t first = cut - 3; first < cut; ++first) {
        decoded character = decode(text, first);
        if (character.length > 0 && first + character.length > cut) {
            return first;
        }
    }
    return cut;
}

// Characters are taken until a line feed has been taken or a piece's bytes are held; the text
// of a line ends at its first zero byte.
std::vector<std::string> lines_of(const std::string& text) {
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
    return !line.empty() && line[0] == '~';
}

// One draw per 32768 quotes or part of it, the first drawn the most significant.
std::uint64_t chosen_of(std::uint16_t seed, std::uint64_t quote_total) {
    std::uint32_t state = seed;
    unsigned __int128 combined = 0;
    unsigned __int128 reach = 1;
    do {
        state = state * 214013U + 2531011U;
        combined = combined * 32768 + ((state >> 16) & 0x7FFF);
        reach *= 32768;
    } while (reach < quote_total);
    return static_cast<std::uint64_t>(combined % quote_total) + 1;
}

std::string expected_output(const std::string& file, std::uint16_t seed) {
    std::vector<std::string> lines = lines_of(text_mode(marked_text::text_of(file)));
    std::uint64_t quote_total = 1;
    for (const std::string& line : lines) {
        quote_total += is_separator(line) ? 1 : 0;
    }
    std::uint64_t chosen = chosen_of(seed, quote_total);
    std::size_t at = 0;
    for (std::uint64_t passed = 1; passed < chosen; ++at) {
        passed += is_separator(lines[at]) ? 1 : 0;
    }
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

// The count, and where going past some separator line, from the nearest checkpoint, leaves the
// reader: every line after it, as the rules have them.
// Each scan is tried with a way to decode UTF-16 of its own, so that every way is tried too.
void take_path(scan_path path) {
    set_scan_path(path);
    set_utf16_path(path == scan_path::avx2   ? utf16_path::avx2
                   : path == scan_path::sse2 ? utf16_path::sse2
                                             : utf16_path::one_by_one);
}

bool passes_agree(const std::string& file, scan_path path, std::size_t read_size,
                  std::size_t some) {
    std::vector<std::string> lines = lines_of(text_mode(marked_text::text_of(file)));
    quote_number separators = 0;
    for (const std::string& line : lines) {
        separators += is_separator(line) ? 1 : 0;
    }
    reset_memory_host();
    take_path(path);
    memory_host.file = file;
    memory_host.read_size = read_size;
    bool agree =
        open_quote_file("QUOTES.KVT") && count_separator_lines() == separators && !read_line();
    quote_number wanted = some % (separators + 2);
    std::size_t at = 0;
    for (quote_number passed = 0; passed < wanted && at < lines.size(); ++at) {
        passed += is_separator(lines[at]) ? 1 : 0;
    }
    agree = agree &&
            (go_past_separator_line(wanted) == pass_outcome::as_counted) == (wanted <= separators);
    for (; agree && at < lines.size(); ++at) {
        agree = read_line() && lines[at] == line_text();
    }
    agree = agree && !read_line() && !stream_read_failed();
    close_quote_file();
    return agree;
}

// A run of the program on `file`, which `changes` change as it goes; its status.
int run_program(const std::string& file, scan_path path, std::size_t read_size, std::uint16_t seed,
                const std::vector<file_change>& changes) {
    reset_memory_host();
    take_path(path);
    memory_host.clock = seed;
    memory_host.read_size = read_size;
    memory_host.file = file;
    memory_host.changes = changes;
    char program[] = "vorsande";
    char name[] = "QUOTES.KVT";
    char* arguments[] = {program, name, nullptr};
    return run_quote_printer(2, arguments);
}

bool ended_printed(int status) {
    return status == exit_printed && memory_host.diagnostics.empty() &&
           memory_host.open_files == 0 && memory_host.output[0] == '\n';
}

bool ended_well(int status, const std::string& expected) {
    return ended_printed(status) && memory_host.output == expected;
}

// The file with its halves swapped, as a same-size edit between the passes leaves it. Where
// the host sees the edit, the run counts again and prints what a run on the new file prints;
// where it cannot (a coarse clock), the run may print a quote of either, and ends as well.
bool changed_runs_agree(const std::string& file, scan_path path, std::size_t read_size,
                        std::uint16_t seed) {
    std::string edited = file.substr(file.size() / 2) + file.substr(0, file.size() / 2);
    int status = run_program(file, path, read_size, seed, {{edited}});
    if (!ended_well(status, expected_output(edited, seed))) {
        return false;
    }
    file_change unseen{edited};
    unseen.seen = false;
    return ended_printed(run_program(file, path, read_size, seed, {unseen}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    auto seed = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    static const char* const marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    std::string file = marks[data[2] >> 6];
    file.append(reinterpret_cast<const char*>(data) + 3, size - 3);
    std::size_t read_size = data[2] & 0x3F;
    for (scan_path path : {scan_path::portable, scan_path::sse2, scan_path::avx2}) {
        if (!machine_runs(path)) {
            continue;
        }
        int status = run_program(file, path, read_size, seed, {});
        if (!ended_well(status, expected_output(file, seed)) ||
            !passes_agree(file, path, read_size, seed) ||
            !changed_runs_agree(file, path, read_size, seed)) {
            std::abort();
        }
    }
    return 0;
}
