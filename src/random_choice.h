// random_choice.h: a linear congruential generator, its seed, and the choice of a quote.
#pragma once

#include "types_and_limits.h"

#include <cstdint>

constexpr std::uint16_t largest_draw = 0x7FFF;
// The most quotes that one draw covers.
constexpr quote_number one_draw_reach = quote_number{largest_draw} + 1;

struct random_choice_state {
    std::uint32_t random_state;          // 1 until it is seeded
    std::uint32_t remembered_clock;      // the clock's reading, once clock_asked and clock_read
    std::uint16_t remembered_process_id; // 0 until the host has been asked
    bool clock_asked;
    bool clock_read;
};
extern random_choice_state random_choice;
void reset_random_choice();

// The identifier of the running process, asked of the host once per run.
std::uint16_t process_id();
// The clock's reading of this run, asked of the host once: a choice made again, for a file
// counted again, is seeded as the first was. False where the host has none or cannot read it.
bool clock_reading(std::uint32_t& hundredths);
// A 16-bit seed is zero-extended; a 32-bit one is the generator's whole state.
void seed_random(std::uint32_t seed);
std::uint16_t next_random();
quote_number choose_quote(quote_number quote_total);
