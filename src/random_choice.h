// random_choice.h: a linear congruential generator, its seed, and the choice of a quote.
#pragma once

#include <cstdint>

// Quotes are numbered from 1 in file order. The count is wide enough for any file that a
// host can hold, so it never overflows: a DOS file of at most 4 GiB holds at most 2^31 + 1
// quotes, and the DOS build sets QUOTE_NUMBER_32_BITS for its smaller arithmetic.
#ifdef QUOTE_NUMBER_32_BITS
using quote_number = std::uint32_t;
#else
using quote_number = std::uint64_t;
#endif

constexpr std::uint16_t largest_draw = 0x7FFF;
// The most quotes that one draw covers.
constexpr quote_number one_draw_reach = quote_number{largest_draw} + 1;

struct random_choice_state {
    std::uint32_t random_state;          // 1 until it is seeded
    std::uint16_t remembered_process_id; // 0 until the host has been asked
};
extern random_choice_state random_choice;
void reset_random_choice();

// The identifier of the running process, asked of the host once per run.
std::uint16_t process_id();
// A 16-bit seed is zero-extended; a 32-bit one is the generator's whole state.
void seed_random(std::uint32_t seed);
std::uint16_t next_random();
quote_number choose_quote(quote_number quote_total);
