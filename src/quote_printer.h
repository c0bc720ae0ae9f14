// quote_printer.h: the program's run, from the command line to the exit status.
#pragma once

#include "types_and_limits.h"

#include <cstddef>

constexpr int exit_printed = 0;
constexpr int exit_cannot_open = 1; // nor read: not a file, or standard output itself
constexpr int exit_failed = 255;    // reading, writing or closing failed, or the file kept changing

struct quote_printer_state {
    const char* file_name; // the name of the quotes file as it is opened
    bool file_name_given;  // it came from the command line: messages show it upper-cased
    quote_number quote_count;
    quote_number chosen_quote;
    std::size_t output_length; // the bytes gathered for the next write
    bool output_failed;        // a write to standard output failed: nothing more is written
};
extern quote_printer_state quote_printer;
void reset_quote_printer();

int run_quote_printer(int argument_count, char** arguments);
