# end_to_end_helpers.sh: what the end-to-end tests of every build share: the count of cases
# that passed and failed, and the clock and the message of the cases.

passed=0
failed=0

# tally NAME COMMAND...: the case passed when COMMAND succeeds.
tally() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name"
        return 1
    fi
}

# compare_outcome NAME STATUS GOT WANT_OUT OUT WANT_ERR ERR: the case passed when the run
# ended with status GOT = STATUS, and the files OUT and ERR hold what WANT_OUT and WANT_ERR
# hold (ERR is not looked at when WANT_ERR is empty); otherwise shows what it printed.
compare_outcome() {
    local name=$1 status=$2 got=$3 want_out=$4 out=$5 want_err=$6 err=$7
    if [ "$got" = "$status" ] && cmp -s "$want_out" "$out" &&
        { [ -z "$want_err" ] || cmp -s "$want_err" "$err"; }; then
        passed=$((passed + 1))
        return
    fi
    failed=$((failed + 1))
    echo "FAILED: $name (status $got, expected $status)"
    echo "  printed:  $(od -An -c "$out" 2>/dev/null | head -4)"
    echo "  expected: $(od -An -c "$want_out" | head -4)"
    [ -n "$want_err" ] && echo "  stderr:   $(od -An -c "$err" | head -2)"
    return 1
}

# report SUITE: prints the counts; succeeds when no case failed and some passed.
report() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
}

# write_numbered_quotes COUNT FILE: a DOS text file of COUNT quotes, each its own number.
write_numbered_quotes() {
    awk -v count="$1" 'BEGIN {
        for (number = 1; number <= count; number++)
            printf "%s%d\r\n", (number > 1 ? "~\r\n" : ""), number
    }' >"$2"
}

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
