// quote_printer_fuzz.h: the fuzz target's checks of one input, which the fuzzer runs under
// libFuzzer and the corpus replay runs on each input of the corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What disagrees with the rules when the program runs on the input (described in
// quote_printer_fuzz.cpp), and on which scan; empty where nothing does.
std::string disagreement_on(const std::uint8_t* data, std::size_t size);
