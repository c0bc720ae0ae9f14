// random_choice.cpp: a linear congruential generator seeded once per run from the process.
#include "random_choice.h"

#include "host.h"

std::uint32_t random_state = 1;
std::uint16_t remembered_process_id = 0;

namespace {

constexpr int draw_bits = 15;
constexpr int quote_number_bits = sizeof(quote_number) * 8;

// DOS 4 has a process-identifier service that may decline; every other host, and DOS 4
// when it declines, stands in the clock: the time of day on DOS, the hundredths of a second
// since 1970 elsewhere, cut to 16 bits.
std::uint16_t ask_process_id() {
    std::uint16_t identifier = 0;
    if (host_dos_major_version() == 4) {
        identifier = host_dos_process_id_service();
    }
    return identifier != 0 ? identifier : static_cast<std::uint16_t>(host_clock());
}

// A 16-bit seed leads to at most 65536 different quotes. Past one draw's reach, a host with
// a calendar clock seeds the whole state from it instead, so that every quote of up to 2^30
// can come up; DOS knows only the 16-bit time of day.
std::uint32_t seed_for(quote_number quote_total) {
    if (quote_total > one_draw_reach && host_dos_major_version() == 0) {
        return host_clock();
    }
    return process_id();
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

std::uint16_t process_id() {
    if (remembered_process_id == 0) {
        remembered_process_id = ask_process_id();
    }
    return remembered_process_id;
}

void seed_random(std::uint32_t seed) {
    random_state = seed;
}

std::uint16_t next_random() {
    random_state = random_state * 214013U + 2531011U;
    return static_cast<std::uint16_t>((random_state >> 16) & largest_draw);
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
