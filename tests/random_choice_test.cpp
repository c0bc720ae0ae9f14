// random_choice_test.cpp: the generator's numbers, the seed's source and the choice.
#include "memory_host.h"
#include "run/random_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> first_draws(std::uint32_t seed) {
    seed_random(seed);
    return {next_random(), next_random(), next_random()};
}

TEST(random_choice, generator_gives_the_known_draws) {
    EXPECT_EQ(first_draws(1), (std::vector<int>{41, 18467, 6334}));
    EXPECT_EQ(first_draws(0), (std::vector<int>{38, 7719, 21238}));
    EXPECT_EQ(first_draws(0x9ABCDEF0), (std::vector<int>{30711, 11676, 21212}));
    seed_random(7725);
    EXPECT_EQ(next_random(), 25265);
}

TEST(random_choice, draws_stay_within_fifteen_bits) {
    seed_random(0xFFFF);
    for (int draw = 0; draw < 100000; ++draw) {
        ASSERT_LE(next_random(), largest_draw);
    }
}

// A run on a host whose clock reads `clock`.
quote_number choice_at(std::uint32_t clock, quote_number quote_total) {
    reset_memory_host();
    memory_host.clock = clock;
    return choose_quote(quote_total);
}

// A run on a host without a clock (DOS, say) or whose clock cannot be read, whose process
// identifier is `identifier`.
quote_number choice_without_clock(std::uint16_t identifier, quote_number quote_total) {
    reset_memory_host();
    memory_host.has_clock = false;
    memory_host.clock = 0x9ABCDEF0; // not to be read
    memory_host.process_id = identifier;
    return choose_quote(quote_total);
}

TEST(random_choice, choice_is_the_draw_modulo_the_count_plus_one) {
    struct choice_case {
        std::uint32_t clock;
        quote_number quote_total;
        quote_number expected;
    };
    for (auto [clock, quote_total, expected] : std::vector<choice_case>{
             {1, 3, 3},               // draw 41
             {7725, 3, 3},            // draw 25265
             {7725, 10, 6},           //
             {7725, 1, 1},            //
             {0, 100, 39},            // draw 38
             {0x51E2D, 10, 6},        // only the low 16 bits, 7725, seed one draw
             {7725, 32768, 25266},    // the most quotes that one draw covers
             {0x51E2D, 32768, 25266}, //
         }) {
        EXPECT_EQ(choice_at(clock, quote_total), expected) << clock << " " << quote_total;
    }
}

TEST(random_choice, one_quote_is_always_chosen) {
    for (std::uint32_t clock = 0; clock <= 0xFFFF; clock += 97) {
        ASSERT_EQ(choice_at(clock * 40503U, 1), 1U);
    }
}

// Past one draw's reach the whole clock reading is the state, and the draws are combined,
// the first as the most significant. From the state 9ABCDEF0 the generator draws 30711, 11676
// and 21212 (each state * 214013 + 2531011 mod 2^32, bits 16 to 30): two draws make
// 30711 * 32768 + 11676 = 1006349724, and three 1006349724 * 32768 + 21212 = 32976067777244.
TEST(random_choice, larger_counts_combine_draws_from_the_whole_clock) {
    constexpr std::uint32_t clock = 0x9ABCDEF0;
    EXPECT_EQ(choice_at(clock, 32769), 13735U);                      // 1006349724 mod 32769 + 1
    EXPECT_EQ(choice_at(clock, 1000003), 346707U);                   // 1006349724 mod 1000003 + 1
    EXPECT_EQ(choice_at(clock, quote_number{1} << 30), 1006349725U); // two draws cover 2^30
    // 32976067777244 mod (2^30 + 1) + 1
    EXPECT_EQ(choice_at(clock, (quote_number{1} << 30) + 1), 382589670U);
}

// Without a clock reading there is only the 16-bit process identifier, whatever the count:
// never a constant seed. From 7725 the generator draws 25265 and 5046, which make
// 25265 * 32768 + 5046 = 827888566; from 1234, 4068 and 213, which make 133300437.
TEST(random_choice, without_a_clock_the_process_id_seeds_every_count) {
    EXPECT_EQ(choice_without_clock(7725, 3), 3U);         // 25265 mod 3 + 1
    EXPECT_EQ(choice_without_clock(7725, 40000), 8567U);  // 827888566 mod 40000 + 1
    EXPECT_EQ(choice_without_clock(1234, 40000), 20438U); // 133300437 mod 40000 + 1
}

TEST(random_choice, every_count_up_to_the_widest_gives_a_quote_within_it) {
    for (quote_number quote_total : {quote_number{2}, quote_number{32767}, quote_number{1} << 45,
                                     ~quote_number{0} - 1, ~quote_number{0}}) {
        for (std::uint32_t clock : {0U, 1U, 7725U, 0x3B63U, 0xFFFFFFFFU}) {
            quote_number chosen = choice_at(clock, quote_total);
            EXPECT_GE(chosen, 1U);
            EXPECT_LE(chosen, quote_total);
        }
    }
}

// How many different quotes the given clock readings can choose; or, on a host without a
// clock, the given process identifiers.
std::size_t quotes_reached(quote_number quote_total, const std::vector<std::uint32_t>& clocks,
                           bool has_clock = true) {
    std::vector<bool> reached(quote_total + 1);
    std::size_t count = 0;
    for (std::uint32_t clock : clocks) {
        quote_number chosen =
            has_clock ? choice_at(clock, quote_total)
                      : choice_without_clock(static_cast<std::uint16_t>(clock), quote_total);
        count += reached[chosen] ? 0 : 1;
        reached[chosen] = true;
    }
    return count;
}

std::vector<std::uint32_t> every_sixteen_bit_clock() {
    std::vector<std::uint32_t> clocks;
    for (std::uint32_t clock = 0; clock <= 0xFFFF; ++clock) {
        clocks.push_back(0x20000000 + clock);
    }
    return clocks;
}

TEST(random_choice, every_quote_can_come_up_over_the_sixteen_bit_seeds) {
    std::vector<std::uint32_t> clocks = every_sixteen_bit_clock();
    for (quote_number quote_total : {3, 30, 209, 1000, 2000, 32768}) {
        EXPECT_EQ(quotes_reached(quote_total, clocks), quote_total) << quote_total;
    }
}

// A sample of 32-bit clock readings, spread over the whole range.
TEST(random_choice, every_quote_of_a_large_file_can_come_up_over_the_whole_clock) {
    constexpr quote_number quote_total = 100000;
    std::vector<std::uint32_t> clocks;
    for (std::uint32_t step = 0; step < 3000000; ++step) {
        clocks.push_back(step * 2654435761U);
    }
    EXPECT_EQ(quotes_reached(quote_total, clocks), quote_total);
}

// DOS's process identifier, its time of day, takes only 6000 of the 65536 seeds: some quotes
// of many files never come up there.
TEST(random_choice, dos_time_of_day_reaches_fewer_quotes) {
    std::vector<std::uint32_t> times_of_day;
    for (std::uint32_t seconds = 0; seconds < 60; ++seconds) {
        for (std::uint32_t hundredths = 0; hundredths < 100; ++hundredths) {
            times_of_day.push_back(seconds * 256 + hundredths);
        }
    }
    EXPECT_LT(quotes_reached(209, times_of_day, false), 209U);
    EXPECT_LT(quotes_reached(10000, times_of_day, false), 6000U);
}

// A choice made again, for a file counted again, is seeded with the same reading.
TEST(random_choice, clock_and_process_id_are_asked_once_per_run) {
    for (quote_number quote_total : {3, 40000}) {
        quote_number again = choice_at(0x51E2D, quote_total + 1);
        reset_memory_host();
        memory_host.clock = 0x51E2D;
        choose_quote(quote_total);
        memory_host.clock = 1;
        EXPECT_EQ(choose_quote(10), 6U) << quote_total; // as at 7725, not at 1
        EXPECT_EQ(choose_quote(quote_total + 1), again) << quote_total;
        EXPECT_EQ(memory_host.clock_calls, 1) << quote_total;
    }
    reset_memory_host();
    memory_host.process_id = 7725;
    EXPECT_EQ(process_id(), 7725);
    memory_host.process_id = 1;
    EXPECT_EQ(process_id(), 7725);
}

} // namespace
