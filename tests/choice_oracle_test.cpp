// choice_oracle_test.cpp: the choice among many quotes, against the rule worked out in plain
// modular arithmetic (quotes_reference.h), at the counts where one more draw is taken and
// where the arithmetic runs out of bits, for the width of quote number that the build has.
#include "memory_host.h"
#include "quotes_reference.h"
#include "run/random_choice.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

std::vector<quote_number> boundary_counts() {
    constexpr quote_number widest = std::numeric_limits<quote_number>::max();
    std::vector<quote_number> counts = {
        2,          32767,          32768,      32769,          (1U << 30) - 1,
        1U << 30,   (1U << 30) + 1, widest / 2, widest / 2 + 1, widest / 2 + 2,
        widest - 1, widest};
    if (std::numeric_limits<quote_number>::digits == 64) {
        for (int bits : {45, 60}) {
            quote_number power = quote_number{1} << bits;
            counts.insert(counts.end(), {power - 1, power, power + 1});
        }
    }
    return counts;
}

TEST(choice_oracle, choice_follows_the_rule_at_every_boundary) {
    for (quote_number quote_total : boundary_counts()) {
        for (std::uint32_t step = 0; step < 3000; ++step) {
            std::uint32_t clock = step * 2654435761U;
            reset_memory_host();
            memory_host.clock = clock;
            ASSERT_EQ(
                choose_quote(quote_total),
                reference::chosen_quote(reference::seed_of_clock(clock, quote_total), quote_total))
                << quote_total << " quotes, clock " << clock;
        }
    }
}

} // namespace
