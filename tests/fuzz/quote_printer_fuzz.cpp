// quote_printer_fuzz.cpp: runs the program on arbitrary bytes as the quotes file and checks
// what it prints against the rules restated apart from the program (quotes_reference.h), one
// byte at a time, on each scan of the passes that the machine runs, and on the file changed
// between the passes; and checks the passes on their own.
//
// Input: two bytes of the clock reading (the seed), one byte whose low six bits limit how many
// bytes a read returns (0: no limit) and whose top two put a byte-order mark before the rest
// (none, UTF-8's, or UTF-16's with the low or the high byte first, the rest then its units),
// then the quotes file. What the program must read of a file with a byte-order mark is restated
// apart from the program too (byte_order_mark_reference.h).
#include "quote_printer_fuzz.h"

#include "byte_order_mark_reference.h"
#include "memory_host.h"
#include "quotes_reference.h"
#include "run/quote_printer.h"
#include "run/separator_passes.h"
#include "scan/separator_scan.h"
#include "text/line_reader.h"
#include "text/text_stream.h"
#include "text/utf16.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Each scan is tried with the decoding of UTF-16 of the same set of instructions, so that every
// way to decode is tried too.
void take_path(instruction_set path) {
    set_scan_path(path);
    set_utf16_path(path);
}

// What a run at this clock prints of the file, as the text that it holds.
std::string expected_output(const std::string& file, std::uint16_t seed) {
    return reference::expected_output(byte_order_marks::text_of(file), seed);
}

// The count, and where going past some separator line, from the nearest checkpoint, leaves the
// reader: every line after it, as the rules have them.
bool passes_agree(const std::string& file, instruction_set path, std::size_t read_size,
                  std::size_t some) {
    std::vector<std::string> lines = reference::lines_of(byte_order_marks::text_of(file));
    std::uint64_t separators = reference::separator_count(lines);
    reset_memory_host();
    take_path(path);
    memory_host.file = file;
    memory_host.read_size = read_size;
    bool agree =
        open_quote_file("QUOTES.KVT") && count_separator_lines() == separators && !read_line();
    auto wanted = static_cast<quote_number>(some % (separators + 2));
    agree = agree &&
            (go_past_separator_line(wanted) == pass_outcome::as_counted) == (wanted <= separators);
    for (std::size_t at = reference::line_after_separator(lines, wanted);
         agree && at < lines.size(); ++at) {
        agree = read_line() && lines[at] == line_text();
    }
    agree = agree && !read_line() && !stream_read_failed();
    close_quote_file();
    return agree;
}

// A run of the program on `file`, which `changes` change as it goes; its status.
int run_program(const std::string& file, instruction_set path, std::size_t read_size,
                std::uint16_t seed, const std::vector<file_change>& changes) {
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
bool changed_runs_agree(const std::string& file, instruction_set path, std::size_t read_size,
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

std::string disagreement_on(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return "";
    }
    auto seed = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    static const char* const marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    std::string file = marks[data[2] >> 6];
    file.append(reinterpret_cast<const char*>(data) + 3, size - 3);
    std::size_t read_size = data[2] & 0x3F;
    std::string expected = expected_output(file, seed);
    for (instruction_set path :
         {instruction_set::portable, instruction_set::sse2, instruction_set::avx2}) {
        if (!machine_runs(path)) {
            continue;
        }
        std::string on = std::string(" on the ") + name_of(path) + " scan";
        if (!ended_well(run_program(file, path, read_size, seed, {}), expected)) {
            return "the run" + on;
        }
        if (!passes_agree(file, path, read_size, seed)) {
            return "the passes" + on;
        }
        if (!changed_runs_agree(file, path, read_size, seed)) {
            return "the run on the file changed after the count" + on;
        }
    }
    return "";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string disagreement = disagreement_on(data, size);
    if (!disagreement.empty()) {
        std::fprintf(stderr, "disagrees with the rules: %s\n", disagreement.c_str());
        std::abort();
    }
    return 0;
}
