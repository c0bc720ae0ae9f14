// random_choice.h: a linear congruential generator, its seed, and the choice of a quote.
#pragma once

#include "types_and_limits.h"

#include <cstdint>

constexpr std::uint16_t largest_draw = 0x7FFF;
// The most quotes that one draw covers.
constexpr quote_number one_draw_reach = quote_number{largest_draw} + 1;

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
