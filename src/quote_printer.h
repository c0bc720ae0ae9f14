// quote_printer.h: the program's run, from the command line to the exit status.
#pragma once

#include "random_choice.h"

constexpr int exit_printed = 0;
constexpr int exit_cannot_open = 1;
constexpr int exit_failed = 255;

// The name of the quotes file as it is opened, and whether it came from the command line,
// in which case messages show it upper-cased.
extern const char* file_name;
extern bool file_name_given;

extern quote_number quote_count;
extern quote_number chosen_quote;

// Set once a write to standard output has failed; nothing more is written after it.
extern bool output_failed;

int run_quote_printer(int argument_count, char** arguments);
