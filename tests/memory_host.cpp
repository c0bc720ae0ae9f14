// memory_host.cpp: the in-memory host used by the unit tests and the fuzzer.
#include "memory_host.h"

#include "host.h"
#include "run/checkpoints.h"
#include "run/quote_printer.h"
#include "run/random_choice.h"
#include "scan/separator_scan.h"
#include "text/line_reader.h"
#include "text/text_stream.h"
#include "text/utf16.h"

#include <algorithm>
#include <cstring>

// Stands in for the operating system with one global state: a test fills in the file, the clock
// and the failures it wants, runs the core, then reads the output and counters back from the same
// object. Opening, seeking, reading and writing all work on that state, and scheduled file changes
// land inside the seek, read and write calls, so the file can alter between two steps of a run.
// Call reset_memory_host before setting anything, since it discards the whole state.
memory_host_state memory_host;

void reset_memory_host() {
    memory_host = memory_host_state{};
    reset_text_stream();
    reset_utf16();
    reset_line_reader();
    reset_separator_scan();
    reset_checkpoints();
    reset_random_choice();
    reset_quote_printer();
}

const char host_line_end[] = "\n";

const char* host_default_quotes_file() {
    return memory_host.default_file_name.c_str();
}

bool host_opens_double_byte_character(char byte) {
    return memory_host.double_byte_lead != 0 && byte == memory_host.double_byte_lead;
}

bool host_names_are_upper_case() {
    return memory_host.names_are_upper_case;
}

namespace {

void land_change_at(change_moment moment) {
    memory_host_state& host = memory_host;
    if (host.changes_landed == host.changes.size()) {
        return;
    }
    const file_change& next = host.changes[host.changes_landed];
    // The count goes up only when the kind matches, because the first test short-circuits. With
    // passing = 2, the first two moments see 0 and 1 and return; the third sees 2 and lands the
    // change.
    if (next.moment != moment || host.moments_passed[static_cast<int>(moment)]++ < next.passing) {
        return;
    }
    host.file = next.bytes;
    host.changes_seen += next.seen ? 1 : 0;
    ++host.changes_landed;
    // Counts start over so that the next change's passing is measured from here. One call lands at
    // most one change, even if the next has passing 0.
    for (int& passed : host.moments_passed) {
        passed = 0;
    }
}

// A file that grows with each read, as another program appends to it, which the host sees.
void append_before_read() {
    memory_host_state& host = memory_host;
    if (!host.appended_at_each_read.empty() && host.file.size() < host.appended_until) {
        host.file += host.appended_at_each_read;
        ++host.changes_seen;
    }
}

} // namespace

bool host_open_quote_file(const char* name) {
    if (memory_host.file_name != name) {
        return false;
    }
    ++memory_host.open_files;
    memory_host.position = 0;
    memory_host.size_looked_at = memory_host.file.size();
    return true;
}

std::ptrdiff_t host_read_quote_file(unsigned char* into, std::size_t count) {
    memory_host_state& host = memory_host;
    land_change_at(change_moment::at_read);
    append_before_read();
    // The read is counted before either failure is tested, so failing reads show in reads too;
    // neither failure moves the position.
    if (++host.reads == host.failing_read || host.position == host.read_error_at) {
        return -1;
    }
    // A change may have left the file shorter than the position; without the min the unsigned
    // subtraction would wrap. Here it gives 0, which reads as end of file.
    std::size_t left = host.file.size() - std::min(host.position, host.file.size());
    std::size_t got = std::min(count, left);
    if (host.read_size != 0) {
        got = std::min(got, host.read_size);
    }
    // Stops a read short of the failing offset so that a later one starts exactly there: with
    // read_error_at 3, a read from 0 gets at most 3 bytes, and the read at 3 fails.
    if (host.read_error_at != never && host.read_error_at > host.position) {
        got = std::min(got, host.read_error_at - host.position);
    }
    std::memcpy(into, host.file.data() + host.position, got);
    host.position += got;
    host.bytes_read += got;
    return static_cast<std::ptrdiff_t>(got);
}

bool host_seek_quote_file(file_offset offset) {
    land_change_at(change_moment::at_seek);
    ++memory_host.seeks;
    // The position moves even when the seek is reported as failed.
    memory_host.position = static_cast<std::size_t>(offset);
    memory_host.last_seek = memory_host.position;
    return !memory_host.seek_fails;
}

bool host_quote_file_unchanged() {
    bool unchanged = memory_host.changes_seen == memory_host.changes_looked_at;
    // Looking resets the baseline, so a change is reported once and a second call straight after
    // returns true.
    memory_host.changes_looked_at = memory_host.changes_seen;
    memory_host.size_looked_at = memory_host.file.size();
    return unchanged;
}

file_offset host_quote_file_size() {
    return memory_host.size_looked_at;
}

bool host_close_quote_file() {
    --memory_host.open_files;
    return !memory_host.close_fails;
}

bool host_write_output(const char* bytes, std::size_t count) {
    // A write that would pass the limit is refused whole: nothing is appended and no change lands.
    if (memory_host.output.size() + count > memory_host.output_limit) {
        return false;
    }
    memory_host.output.append(bytes, count);
    if (memory_host.output_appends_to_file) {
        memory_host.file.append(bytes, count);
    }
    land_change_at(change_moment::at_write);
    return true;
}

bool host_output_is_quote_file() {
    return memory_host.output_is_quote_file && memory_host.open_files > 0;
}

void host_write_diagnostic(const char* text) {
    memory_host.diagnostics += text;
    memory_host.diagnostics += host_line_end;
}

bool host_clock(std::uint32_t& hundredths) {
    ++memory_host.clock_calls;
    hundredths = memory_host.clock;
    return memory_host.has_clock;
}

std::uint16_t host_process_id() {
    return memory_host.process_id;
}

const char* name_of(instruction_set path) {
    switch (path) {
    case instruction_set::sse2:
        return "sse2";
    case instruction_set::avx2:
        return "avx2";
    default:
        return "portable";
    }
}
