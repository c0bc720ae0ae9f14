# end_to_end_helpers.sh: what the end-to-end tests of every build share: the count of cases
# that passed, failed and were skipped, and the clock, the files and the messages of the cases.
# In forms that bash 3.2 and the BSDs' tools take as well as GNU's.

passed=0
failed=0
skipped=0
helpers_directory=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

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

# skip NAME REASON: the case cannot run here, and says why.
skip() {
    skipped=$((skipped + 1))
    echo "SKIPPED: $1: $2"
}

# report SUITE: prints the counts; succeeds when no case failed and some passed.
report() {
    echo "$1: $passed passed, $failed failed, $skipped skipped"
    [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
}

# within SECONDS COMMAND...: COMMAND, killed with all it started if it runs longer than
# SECONDS (status 137), so that a run that hangs fails its case; timeout(1) is not on every
# system. Each of COMMAND and its watchdog runs in a process group of its own (set -m), which
# SIGKILL ends whole: no trap can run, and no sleep or program is left behind.
within() {
    local seconds=$1
    shift
    set -m
    "$@" &
    local command=$!
    (
        sleep "$seconds"
        kill -KILL -- -"$command" 2>/dev/null
    ) &
    local watchdog=$!
    set +m
    wait "$command" 2>/dev/null # no word from the shell when it was killed
    local status=$?
    kill -KILL -- -"$watchdog" 2>/dev/null
    wait "$watchdog" 2>/dev/null
    return "$status"
}

# remove_at_exit DIRECTORY: removes DIRECTORY when this shell exits, and never when one of its
# subshells does. A subshell starts with this shell's traps, and a signal that reaches it
# before it has reset them runs this shell's EXIT trap there, where $$ is still this shell's:
# the trap asks for the process identifier of the shell that runs it (bash 3.2 has no
# BASHPID), the parent of a program that a command substitution's own process becomes.
remove_at_exit() {
    main_shell=$$
    directory_to_remove=$1
    trap 'if [ "$(exec sh -c '\''echo "$PPID"'\'')" = "$main_shell" ]; then
        rm -rf "$directory_to_remove"
    fi' EXIT
}

# build_clock_preload FILE: builds the tests' clock (clock_preload.cpp) into FILE with this
# system's C++ compiler, for a runner that is given no build of it.
build_clock_preload() {
    "${CXX:-c++}" -shared -fPIC -O2 -o "$1" "$helpers_directory/clock_preload.cpp" -ldl
}

# upper_case TEXT: TEXT with its letters a to z upper-cased, as the program shows a name.
upper_case() {
    printf '%s' "$1" | LC_ALL=C tr a-z A-Z
}

# write_numbered_quotes COUNT FILE: a DOS text file of COUNT quotes, each its own number.
write_numbered_quotes() {
    awk -v count="$1" 'BEGIN {
        for (number = 1; number <= count; number++)
            printf "%s%d\r\n", (number > 1 ? "~\r\n" : ""), number
    }' >"$2"
}

# clock_at SS.HH prints a time in UTC, as the clock preload and faketime -f read it, at which
# every build chooses what DOS chooses at SS seconds and HH hundredths past a minute. DOS
# seeds with SS * 256 + HH; other systems with the hundredths of a second since 1970, which
# here are that same number. faketime reads the fraction as a binary number that can fall
# just short of the hundredths written; five thousandths more keeps it within them.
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
