// random_choice_test.cpp: the generator's numbers, the seed's source and the choice.
#include "memory_host.h"
#include "random_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> first_draws(std::uint16_t seed) {
    seed_random(seed);
    return {next_random(), next_random(), next_random()};
}

TEST(random_choice, generator_gives_the_known_draws) {
    EXPECT_EQ(first_draws(1), (std::vector<int>{41, 18467, 6334}));
    EXPECT_EQ(first_draws(0), (std::vector<int>{38, 7719, 21238}));
    seed_random(7725);
    EXPECT_EQ(next_random(), 25265);
}

TEST(random_choice, draws_stay_within_fifteen_bits) {
    seed_random(0xFFFF);
    for (int draw = 0; draw < 100000; ++draw) {
        ASSERT_LE(next_random(), largest_draw);
    }
}

quote_number choice_at(std::uint16_t time_of_day, quote_number quote_total) {
    reset_memory_host();
    memory_time_of_day = time_of_day;
    return choose_quote(quote_total);
}

TEST(random_choice, choice_is_the_draw_modulo_the_count_plus_one) {
    struct choice_case {
        std::uint16_t time_of_day;
        quote_number quote_total;
        quote_number expected;
    };
    for (auto [time_of_day, quote_total, expected] : std::vector<choice_case>{
             {1, 3, 3},            // draw 41
             {7725, 3, 3},         // 30 s and 45 hundredths: draw 25265
             {7725, 10, 6},        //
             {7725, 1, 1},         //
             {0, 100, 39},         // 0 s and 0 hundredths: draw 38
             {7725, 32768, 25266}, // the most quotes that one draw covers
         }) {
        EXPECT_EQ(choice_at(time_of_day, quote_total), expected)
            << time_of_day << " " << quote_total;
    }
}

TEST(random_choice, one_quote_is_always_chosen) {
    for (std::uint32_t time_of_day = 0; time_of_day <= 0xFFFF; time_of_day += 97) {
        ASSERT_EQ(choice_at(static_cast<std::uint16_t>(time_of_day), 1), 1U);
    }
}

// Past 32768 quotes the draws are combined, the first as the most significant.
TEST(random_choice, larger_counts_combine_draws) {
    seed_random(7725);
    quote_number first = next_random();
    quote_number second = next_random();
    quote_number third = next_random();
    quote_number two_draws = first * 32768 + second;
    quote_number three_draws = two_draws * 32768 + third;
    EXPECT_EQ(choice_at(7725, 32769), two_draws % 32769 + 1);
    EXPECT_EQ(choice_at(7725, 1000003), two_draws % 1000003 + 1);
    EXPECT_EQ(choice_at(7725, quote_number{1} << 30), two_draws + 1);
    EXPECT_EQ(choice_at(7725, (quote_number{1} << 30) + 1), three_draws % ((1ULL << 30) + 1) + 1);
}

TEST(random_choice, every_count_up_to_the_widest_gives_a_quote_within_it) {
    for (quote_number quote_total : {quote_number{2}, quote_number{32767}, quote_number{1} << 45,
                                     ~quote_number{0} - 1, ~quote_number{0}}) {
        for (std::uint16_t time_of_day : {0, 1, 7725, 0x3B63}) {
            quote_number chosen = choice_at(time_of_day, quote_total);
            EXPECT_GE(chosen, 1U);
            EXPECT_LE(chosen, quote_total);
        }
    }
}

TEST(random_choice, process_id_is_the_time_of_day_except_on_dos_4) {
    struct id_case {
        std::uint16_t dos_version;
        std::uint16_t service_answer;
        std::uint16_t expected;
    };
    for (auto [dos_version, service_answer, expected] : std::vector<id_case>{
             {0, 0, 7725},    // not DOS
             {3, 1234, 7725}, // the service is asked on DOS 4 only
             {4, 1234, 1234},
             {4, 0, 7725}, // the service declined
             {5, 1234, 7725},
         }) {
        reset_memory_host();
        memory_time_of_day = 7725;
        memory_dos_major_version = dos_version;
        memory_dos_process_id = service_answer;
        EXPECT_EQ(process_id(), expected) << dos_version << " " << service_answer;
    }
}

TEST(random_choice, process_id_is_remembered_for_the_run) {
    reset_memory_host();
    memory_time_of_day = 7725;
    EXPECT_EQ(process_id(), 7725);
    memory_time_of_day = 1;
    EXPECT_EQ(process_id(), 7725);
    EXPECT_EQ(memory_time_of_day_calls, 1);
}

} // namespace
