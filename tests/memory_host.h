// memory_host.h: a host that keeps the quotes file and standard output in memory.
#pragma once

#include "scan/separator_scan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t never = static_cast<std::size_t>(-1);

// When a change of the file lands: as the run seeks (the second pass's start, after the
// count, and a recount's rewind), as it reads, or once it has written to standard output
// (after the quote, where it fits in one write).
enum class change_moment { at_seek, at_read, at_write };
constexpr int change_moments = 3;

// What the file becomes, and when: at the first moment of its kind after `passing` more have
// gone by, counted from where the change before it landed (or from the start).
struct file_change {
    std::string bytes;
    change_moment moment = change_moment::at_seek;
    int passing = 0;
    // Whether host_quote_file_unchanged sees it: a same-size edit on a file system whose
    // clock is coarser than the edit shows neither a new size nor a new time.
    bool seen = true;
};

struct memory_host_state {
    // The one file that opens, and how it behaves.
    std::string file_name = "QUOTES.KVT";
    std::string default_file_name = "quotes.kvt"; // read when no argument is given
    std::string file;
    std::vector<file_change> changes;   // the changes that land during the run, in turn
    std::string appended_at_each_read;  // what each read appends to the file before it reads,
    std::size_t appended_until = never; // while the file is shorter than this
    std::size_t read_size = 0;          // the most bytes one read returns; 0: no limit
    std::size_t read_error_at = never;  // every read at this offset fails
    int failing_read = 0;               // this read (1 is the first) fails, once; 0: none
    bool seek_fails = false;
    bool close_fails = false;
    std::size_t output_limit = never; // writes beyond this many bytes fail
    bool output_is_quote_file = false;
    bool output_appends_to_file = false; // as `vorsande f | tee -a f` has it
    bool names_are_upper_case = false;
    char double_byte_lead = 0; // the one byte that opens a character of two; 0: none

    std::uint32_t clock = 0;
    bool has_clock = true;
    std::uint16_t process_id = 0;
    int clock_calls = 0;

    // What the run left behind.
    std::string output;
    std::string diagnostics;
    int open_files = 0;
    std::size_t bytes_read = 0;
    int reads = 0;
    int seeks = 0;
    std::size_t position = 0;
    std::size_t changes_landed = 0;
    int moments_passed[change_moments] = {}; // of each kind, since the last change landed
    int changes_seen = 0;                    // of those landed, the ones that the check can see
    int changes_looked_at = 0;               // changes_seen when the check last looked
    std::size_t size_looked_at = 0;          // the file's size then, or at the opening
    std::size_t last_seek = never;           // where the last seek went
};
extern memory_host_state memory_host;

// Puts the host and the core's program-wide state back as a new process finds them.
void reset_memory_host();

// How the tests name a way to scan in what they print.
const char* name_of(instruction_set path);
