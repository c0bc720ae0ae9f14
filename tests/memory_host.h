// memory_host.h: a host that keeps the quotes file and standard output in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The one file that opens, and how it behaves.
extern std::string memory_file_name;
extern std::string memory_file;
extern std::string memory_file_after_rewind; // when set, the file as a rewind finds it
extern std::size_t memory_read_size;         // the most bytes one read returns; 0: no limit
extern std::size_t memory_read_error_at;     // reading at this offset fails
extern bool memory_rewind_fails;
extern bool memory_close_fails;
extern std::size_t memory_output_limit; // writes beyond this many bytes fail
extern bool memory_names_are_upper_case;
extern char memory_double_byte_lead; // the one byte that opens a character of two; 0: none

extern std::uint32_t memory_clock;
extern std::uint16_t memory_dos_major_version;
extern std::uint16_t memory_dos_process_id;
extern int memory_clock_calls;

// What the run left behind.
extern std::string memory_output;
extern std::string memory_diagnostics;
extern int memory_open_files;
extern std::size_t memory_bytes_read;

// Puts the host and the core's program-wide state back as a new process finds them.
void reset_memory_host();
