# end_to_end_helpers.sh: what the end-to-end tests of every build share.

# clock_at SS.HH prints a time for faketime -f (in UTC) at which every build chooses what
# DOS chooses at SS seconds and HH hundredths past a minute. DOS seeds with SS * 256 + HH;
# other systems with the hundredths of a second since 1970, which here are that same number.
# faketime reads the fraction as a binary number that can fall just short of the hundredths
# written; five thousandths more keeps it within them.
clock_at() {
    local seconds=${1%.*} hundredths=${1#*.}
    local total=$((10#$seconds * 256 + 10#$hundredths))
    printf '1970-01-01 00:%02d:%02d.%02d5\n' $((total / 6000)) $((total / 100 % 60)) \
        $((total % 100))
}

# cannot_open NAME prints, as a printf format, the message for a file that does not open.
cannot_open() {
    printf 'VORSANDE: Couldn'"'"'t open "%s" for input.\\n\\n' "$1"
}
