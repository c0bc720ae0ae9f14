// random_choice.cpp: the generator, seeded once per run from the clock or the process.
#include "run/random_choice.h"

#include "change_guards.h"
#include "host.h"

namespace {

struct random_choice_state {
    std::uint32_t random_state;          // 1 until it is seeded
    std::uint32_t remembered_clock;      // the clock's reading, once clock_asked and clock_read
    std::uint16_t remembered_process_id; // 0 until the host has been asked
    bool clock_asked;
    bool clock_read;
};
constexpr random_choice_state unseeded = {1, 0, 0, false, false};
random_choice_state random_choice = unseeded;

constexpr int draw_bits = 15;
constexpr int quote_number_bits = sizeof(quote_number) * 8;

// A host's clock seeds the run where it has one: its low 16 bits, as a process identifier
// would, up to one draw's reach; past it the whole reading, so that every quote of up to
// 2^30 can come up. Without a clock the process identifier seeds it, for every count. A run
// that guards against a changing file may choose again, from the same reading; one that does
// not chooses once, and its host's clock is asked then.
std::uint32_t seed_for(quote_number quote_total) {
    std::uint32_t hundredths = 0;
    bool read = guards_against_changes ? clock_reading(hundredths) : host_clock(hundredths);
    if (!read) {
        return process_id();
    }
    return quote_total > one_draw_reach ? hundredths : static_cast<std::uint16_t>(hundredths);
}

// Appends a draw's 15 bits to a number kept modulo quote_total, one bit at a time, so that
// any count can be reduced without dividing wide numbers.
quote_number append_draw(quote_number remainder, std::uint16_t draw, quote_number quote_total) {
    for (int bit = draw_bits - 1; bit >= 0; --bit) {
        bool overflows = (remainder >> (quote_number_bits - 1)) != 0;
        remainder = (remainder << 1) | ((draw >> bit) & 1U);
        if (overflows || remainder >= quote_total) {
            remainder -= quote_total;
        }
    }
    return remainder;
}

// One draw more multiplies the reach of the combined draws by 32768, up to the widest
// quote number.
quote_number widen_reach(quote_number reach) {
    constexpr int headroom = quote_number_bits - draw_bits;
    return (reach >> headroom) != 0 ? ~quote_number{0} : reach << draw_bits;
}

} // namespace

void reset_random_choice() {
    random_choice = unseeded;
}

std::uint16_t process_id() {
    if (random_choice.remembered_process_id == 0) {
        random_choice.remembered_process_id = host_process_id();
    }
    return random_choice.remembered_process_id;
}

bool clock_reading(std::uint32_t& hundredths) {
    if (!random_choice.clock_asked) {
        random_choice.clock_asked = true;
        random_choice.clock_read = host_clock(random_choice.remembered_clock);
    }
    hundredths = random_choice.remembered_clock;
    return random_choice.clock_read;
}

void seed_random(std::uint32_t seed) {
    random_choice.random_state = seed;
}

std::uint16_t next_random() {
    random_choice.random_state = random_choice.random_state * 214013U + 2531011U;
    return static_cast<std::uint16_t>((random_choice.random_state >> 16) & largest_draw);
}

// Up to 32768 quotes, one draw r chooses r mod quote_total + 1. More quotes take as many
// draws as cover them, the first drawn as the most significant.
quote_number choose_quote(quote_number quote_total) {
    seed_random(seed_for(quote_total));
    quote_number remainder = 0;
    quote_number reach = 1;
    do {
        remainder = append_draw(remainder, next_random(), quote_total);
        reach = widen_reach(reach);
    } while (reach < quote_total);
    return remainder + 1;
}
