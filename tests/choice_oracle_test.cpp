// choice_oracle_test.cpp: the choice among many quotes, against the rule worked out in plain
// modular arithmetic, at the counts where one more draw is taken and where the arithmetic
// runs out of bits, for the width of quote number that the build has.
#include "memory_host.h"
#include "run/random_choice.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// (a + b) mod n for a and b below n, without a sum that could pass the widest number.
quote_number add_modulo(quote_number a, quote_number b, quote_number n) {
    return a >= n - b ? a - (n - b) : a + b;
}

// The rule: the draws r1 ... rk, as few as make 32768^k at least n, give
// (r1 * 32768^(k-1) + ... + rk) mod n + 1, from a seed of the clock's low 16 bits up to 32768
// quotes and of all of its 32 bits past them.
quote_number chosen_by_the_rule(std::uint32_t clock, quote_number n) {
    std::uint32_t state = n > 32768 ? clock : clock & 0xFFFF;
    quote_number remainder = 0;
    int reach_bits = 0; // the draws so far cover 2^reach_bits quotes
    do {
        state = state * 214013U + 2531011U;
        for (int doubling = 0; doubling < 15; ++doubling) {
            remainder = add_modulo(remainder, remainder, n);
        }
        remainder = add_modulo(remainder, ((state >> 16) & 0x7FFF) % n, n);
        reach_bits += 15;
    } while (reach_bits < std::numeric_limits<quote_number>::digits &&
             (quote_number{1} << reach_bits) < n);
    return remainder + 1;
}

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
            ASSERT_EQ(choose_quote(quote_total), chosen_by_the_rule(clock, quote_total))
                << quote_total << " quotes, clock " << clock;
        }
    }
}

} // namespace
