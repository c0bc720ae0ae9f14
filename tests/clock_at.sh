# clock_at.sh: clock_at SS.HH prints a time for faketime -f at which the clock stands at SS
# seconds and HH hundredths, which pins the program's choice. faketime reads the fraction
# as a binary number that can fall just short of the hundredths written; five thousandths
# more keeps it within them.
clock_at() {
    echo "2026-01-01 00:00:${1}5"
}
