# end_to_end_helpers.sh: what the end-to-end tests of every build share.

# clock_at SS.HH prints a time for faketime -f at which the clock stands at SS seconds and
# HH hundredths, which pins the program's choice. faketime reads the fraction as a binary
# number that can fall just short of the hundredths written; five thousandths more keeps it
# within them.
clock_at() {
    echo "2026-01-01 00:00:${1}5"
}

# cannot_open NAME prints, as a printf format, the message for a file that does not open.
cannot_open() {
    printf 'VORSANDE: Couldn'"'"'t open "%s" for input.\\n\\n' "$1"
}
