// memory_host.cpp: the in-memory host used by the unit tests and the fuzzer.
#include "memory_host.h"

#include "checkpoints.h"
#include "host.h"
#include "line_reader.h"
#include "quote_printer.h"
#include "random_choice.h"
#include "separator_scan.h"
#include "text_stream.h"

#include <algorithm>
#include <cstring>

memory_host_state memory_host;

void reset_memory_host() {
    memory_host = memory_host_state{};
    reset_text_stream();
    reset_line_reader();
    reset_separator_scan();
    reset_checkpoints();
    reset_random_choice();
    reset_quote_printer();
}

const char host_line_end[] = "\n";

bool host_opens_double_byte_character(char byte) {
    return memory_host.double_byte_lead != 0 && byte == memory_host.double_byte_lead;
}

bool host_names_are_upper_case() {
    return memory_host.names_are_upper_case;
}

bool host_open_quote_file(const char* name) {
    if (memory_host.file_name != name) {
        return false;
    }
    ++memory_host.open_files;
    memory_host.position = 0;
    return true;
}

std::ptrdiff_t host_read_quote_file(unsigned char* into, std::size_t count) {
    memory_host_state& host = memory_host;
    if (++host.reads == host.failing_read || host.position == host.read_error_at) {
        return -1;
    }
    std::size_t left = host.file.size() - std::min(host.position, host.file.size());
    std::size_t got = std::min(count, left);
    if (host.read_size != 0) {
        got = std::min(got, host.read_size);
    }
    if (host.read_error_at != never && host.read_error_at > host.position) {
        got = std::min(got, host.read_error_at - host.position);
    }
    std::memcpy(into, host.file.data() + host.position, got);
    host.position += got;
    host.bytes_read += got;
    return static_cast<std::ptrdiff_t>(got);
}

namespace {

// The file changes once the count is over, which the second pass learns when it first asks
// whether the file is unchanged or seeks.
void change_after_count() {
    if (!memory_host.file_after_count.empty() && !memory_host.changed) {
        memory_host.file = memory_host.file_after_count;
        memory_host.changed = true;
    }
}

} // namespace

bool host_seek_quote_file(file_offset offset) {
    change_after_count();
    memory_host.position = static_cast<std::size_t>(offset);
    memory_host.last_seek = memory_host.position;
    return !memory_host.seek_fails;
}

bool host_quote_file_unchanged() {
    change_after_count();
    return !memory_host.changed;
}

bool host_close_quote_file() {
    --memory_host.open_files;
    return !memory_host.close_fails;
}

bool host_write_output(const char* bytes, std::size_t count) {
    if (memory_host.output.size() + count > memory_host.output_limit) {
        return false;
    }
    memory_host.output.append(bytes, count);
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
