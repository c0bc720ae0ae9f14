# end_to_end_dated_cases.sh: the choice at dates that a calendar clock shows, for the builds
# that read one (not DOS): before 1970, now, and past 2038, where a 32-bit time_t ends.
# Each script that sources this defines dated_case NAME TIME STDOUT ARGUMENT...: with the
# clock standing at TIME (in UTC, written as clock_at writes it), the program exits with 0 and
# prints STDOUT, a printf format whose lines end in \n. It runs where three.kvt and the
# numbered files 1000.kvt and 40000.kvt (write_numbered_quotes) are.
#
# The seed is T, the whole hundredths of a second since 1970 rounded down, modulo 65536 up to
# 32768 quotes, modulo 2^32 past them; quote (r1 * 32768 + r2) mod n + 1 follows from the
# first draws r1, r2 of the generator (random_choice.h), worked out apart from the program.

# 1969-12-31 23:59:59.995 is T = -1: seed 65535, draw 17440; state 2^32 - 1, draws 35, 29739.
dated_case "T = -1, 1000 quotes" "1969-12-31 23:59:59.995" '\n441\n' 1000.kvt
dated_case "T = -1, 40000 quotes" "1969-12-31 23:59:59.995" '\n16620\n' 40000.kvt
# 1900-01-01 00:00:00.005, before a 32-bit time_t begins, is T = -220898880000: seed 38400,
# draw 27132; state 2439419392, draws 19914, 4018.
dated_case "1900, 1000 quotes" "1900-01-01 00:00:00.005" '\n133\n' 1000.kvt
dated_case "1900, 40000 quotes" "1900-01-01 00:00:00.005" '\n25971\n' 40000.kvt
# 2026-12-22 17:05:51.375 is T = 179795915137: seed 61825, draw 5325; state 3702256001,
# draws 27340, 7755.
dated_case "2026, 3 quotes" "2026-12-22 17:05:51.375" '\nA1\n' three.kvt
dated_case "2026, 40000 quotes" "2026-12-22 17:05:51.375" '\n4876\n' 40000.kvt
# 2040-02-29 12:00:00.005, a leap day past 2038, is T = 221412960000: seed 42752, draw 8576;
# state 2369627904, draws 11721, 1322. (A failed reading taken as 0 chose quote 39 of 1000 in
# every year from 2038 on.)
dated_case "2040, 1000 quotes" "2040-02-29 12:00:00.005" '\n577\n' 1000.kvt
dated_case "2040, 40000 quotes" "2040-02-29 12:00:00.005" '\n35051\n' 40000.kvt
# 2100-03-01 00:00:00.005, the day after 28 February in a year that is not a leap year, is
# T = 410754240000: seed 19968, draw 32477; state 2732346880, draws 1609, 8086.
dated_case "2100, 1000 quotes" "2100-03-01 00:00:00.005" '\n478\n' 1000.kvt
dated_case "2100, 40000 quotes" "2100-03-01 00:00:00.005" '\n11799\n' 40000.kvt
