// quote_printer.h: the program's run, from the command line to the exit status.
#pragma once

#include "types_and_limits.h"

constexpr int exit_printed = 0;
constexpr int exit_cannot_open = 1; // nor read: not a file, or standard output itself
constexpr int exit_failed = 255;    // reading, writing or closing failed, or the file kept changing

void reset_quote_printer();

int run_quote_printer(int argument_count, char** arguments);

// The quote that the last run chose, for the tests: 0 where it chose none.
quote_number last_chosen_quote();
