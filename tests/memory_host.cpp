// memory_host.cpp: the in-memory host used by the unit tests and the fuzzer.
#include "memory_host.h"

#include "host.h"
#include "line_reader.h"
#include "quote_printer.h"
#include "random_choice.h"

#include <algorithm>
#include <cstring>

std::string memory_file_name;
std::string memory_file;
std::string memory_file_after_rewind;
std::size_t memory_read_size;
std::size_t memory_read_error_at;
bool memory_rewind_fails;
bool memory_close_fails;
std::size_t memory_output_limit;
bool memory_names_are_upper_case;
char memory_double_byte_lead;
std::uint32_t memory_clock;
std::uint16_t memory_dos_major_version;
std::uint16_t memory_dos_process_id;
int memory_clock_calls;
std::string memory_output;
std::string memory_diagnostics;
int memory_open_files;
std::size_t memory_bytes_read;

namespace {
std::size_t position;
constexpr std::size_t never = static_cast<std::size_t>(-1);
} // namespace

void reset_memory_host() {
    memory_file_name = "QUOTES.KVT";
    memory_file.clear();
    memory_file_after_rewind.clear();
    memory_read_size = 0;
    memory_read_error_at = never;
    memory_rewind_fails = false;
    memory_close_fails = false;
    memory_output_limit = never;
    memory_names_are_upper_case = false;
    memory_double_byte_lead = 0;
    memory_clock = 0;
    memory_dos_major_version = 0;
    memory_dos_process_id = 0;
    memory_clock_calls = 0;
    memory_output.clear();
    memory_diagnostics.clear();
    memory_open_files = 0;
    memory_bytes_read = 0;
    position = 0;
    random_state = 1;
    remembered_process_id = 0;
    std::memset(line_buffer, 0, sizeof line_buffer);
}

const char host_line_end[] = "\n";

bool host_opens_double_byte_character(char byte) {
    return memory_double_byte_lead != 0 && byte == memory_double_byte_lead;
}

bool host_names_are_upper_case() {
    return memory_names_are_upper_case;
}

bool host_open_quote_file(const char* name) {
    if (memory_file_name != name) {
        return false;
    }
    ++memory_open_files;
    position = 0;
    return true;
}

std::ptrdiff_t host_read_quote_file(unsigned char* into, std::size_t count) {
    if (position == memory_read_error_at) {
        return -1;
    }
    std::size_t left = memory_file.size() - std::min(position, memory_file.size());
    std::size_t got = std::min(count, left);
    if (memory_read_size != 0) {
        got = std::min(got, memory_read_size);
    }
    if (memory_read_error_at != never && memory_read_error_at > position) {
        got = std::min(got, memory_read_error_at - position);
    }
    std::memcpy(into, memory_file.data() + position, got);
    position += got;
    memory_bytes_read += got;
    return static_cast<std::ptrdiff_t>(got);
}

bool host_rewind_quote_file() {
    if (!memory_file_after_rewind.empty()) {
        memory_file = memory_file_after_rewind;
    }
    position = 0;
    return !memory_rewind_fails;
}

bool host_close_quote_file() {
    --memory_open_files;
    return !memory_close_fails;
}

bool host_write_output(const char* bytes, std::size_t count) {
    if (memory_output.size() + count > memory_output_limit) {
        return false;
    }
    memory_output.append(bytes, count);
    return true;
}

void host_write_diagnostic(const char* text) {
    memory_diagnostics += text;
    memory_diagnostics += host_line_end;
}

std::uint32_t host_clock() {
    ++memory_clock_calls;
    return memory_clock;
}

std::uint16_t host_dos_major_version() {
    return memory_dos_major_version;
}

std::uint16_t host_dos_process_id_service() {
    return memory_dos_process_id;
}
