// quote_printer_fuzz.cpp: runs the program on arbitrary bytes as the quotes file and checks
// what it prints against the rules restated apart from the program (quotes_reference.h), one
// byte at a time, on each scan of the passes that the machine runs, and on the file changed
// between the passes; and checks the passes on their own.
//
// Input: two bytes of the clock reading (the seed), one byte that limits how many bytes a
// read returns (0: no limit), then the quotes file.
#include "quote_printer_fuzz.h"

#include "memory_host.h"
#include "quotes_reference.h"
#include "run/quote_printer.h"
#include "run/separator_passes.h"
#include "scan/separator_scan.h"
#include "text/line_reader.h"
#include "text/text_stream.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The count, and where going past some separator line, from the nearest checkpoint, leaves the
// reader: every line after it, as the rules have them.
bool passes_agree(const std::string& file, scan_path path, std::size_t read_size,
                  std::size_t some) {
    std::vector<std::string> lines = reference::lines_of(file);
    std::uint64_t separators = reference::separator_count(lines);
    reset_memory_host();
    set_scan_path(path);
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
int run_program(const std::string& file, scan_path path, std::size_t read_size, std::uint16_t seed,
                const std::vector<file_change>& changes) {
    reset_memory_host();
    set_scan_path(path);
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
    if (!ended_well(status, reference::expected_output(edited, seed))) {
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
    std::string file(reinterpret_cast<const char*>(data) + 3, size - 3);
    std::string expected = reference::expected_output(file, seed);
    for (scan_path path : {scan_path::portable, scan_path::sse2, scan_path::avx2}) {
        if (!machine_runs(path)) {
            continue;
        }
        std::string on = std::string(" on the ") + name_of(path) + " scan";
        if (!ended_well(run_program(file, path, data[2], seed, {}), expected)) {
            return "the run" + on;
        }
        if (!passes_agree(file, path, data[2], seed)) {
            return "the passes" + on;
        }
        if (!changed_runs_agree(file, path, data[2], seed)) {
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
