#!/usr/bin/env bash
# end_to_end.sh: runs the built program as a process, for what only a whole process shows.
# Usage: end_to_end.sh PROGRAM DATA_DIRECTORY DEFAULT_QUOTES_FILE [CLOCK_PRELOAD [EMULATOR...]]
# The clock is pinned with faketime. CLOCK_PRELOAD, the build of tests/clock_preload.cpp,
# makes it fail and changes the quotes file at its reading, in the cases that need it. A
# program of another architecture runs under EMULATOR (qemu-user and its options), where
# faketime cannot load: the preload pins the clock there for every case.
# Written for bash 3.2 and the BSDs' tools as well as GNU's; a case that needs what this
# system lacks says so and is skipped.
set -u

here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
data=$(cd "$2" && pwd)
default_file=$3
shift 3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorsande-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TZ=UTC

source "$here/end_to_end_helpers.sh"

# at_time TIME COMMAND...: COMMAND with the clock standing at TIME, a time for faketime -f.
# preloaded VARIABLE=VALUE... COMMAND...: COMMAND with the clock preload and those settings.
clock_preload=
if [ $# -gt 0 ]; then
    clock_preload=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    shift
fi
if [ $# -gt 0 ]; then
    # The cases run the program through a script that runs it under the emulator, preloaded.
    {
        echo "#!$BASH"
        printf 'exec'
        printf ' %q' "$@" -E "LD_PRELOAD=$clock_preload" "$program"
        printf ' "$@"\n'
    } >"$scratch/emulated"
    chmod +x "$scratch/emulated"
    program=$scratch/emulated
    at_time() {
        local time=$1
        shift
        VORSANDE_TEST_CLOCK=$time "$@"
    }
    preloaded() {
        env "$@"
    }
else
    at_time() {
        local time=$1
        shift
        faketime -f "$time" "$@"
    }
    preloaded() {
        env LD_PRELOAD="$clock_preload" "$@"
    }
fi

# check NAME STATUS STDOUT STDERR COMMAND...: STDOUT and STDERR are printf formats. A run
# that takes longer than seconds_allowed fails; 30 leaves room for qemu-user.
seconds_allowed=30
check() {
    local name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    within "$seconds_allowed" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
    local got=$?
    printf "$stdout" >"$scratch/want_out"
    printf "$stderr" >"$scratch/want_err"
    compare_outcome "$name" "$status" "$got" "$scratch/want_out" "$scratch/out" \
        "$scratch/want_err" "$scratch/err"
}

three=$data/three.kvt
mkfifo "$scratch/fifo"
mkdir "$scratch/directory"
ln -s "$three" "$scratch/link.kvt"
ln -s "$scratch/directory" "$scratch/link_to_directory"
long_directory=$scratch/$(printf 'a%.0s' {1..80})/$(printf 'b%.0s' {1..80})
mkdir -p "$long_directory"
cp "$three" "$long_directory/quotes.kvt"
long_missing=$long_directory/missing.kvt

# The cases that every build runs, from the data directory.
table_case() {
    local name=$1 clock=$2 status=$3 stdout=$4
    shift 4
    check "$name" "$status" "$stdout" '' at_time "$(clock_at "$clock")" "$program" "$@"
}
cd "$data" || exit 1
source "$here/end_to_end_cases.sh"

# The cases of every build with a calendar clock, from the scratch directory.
dated_case() {
    local name=$1 time=$2 stdout=$3
    shift 3
    check "$name" 0 "$stdout" '' at_time "$time" "$program" "$@"
}
cd "$scratch" || exit 1
cp "$three" three.kvt
write_numbered_quotes 1000 1000.kvt
write_numbered_quotes 40000 40000.kvt
source "$here/end_to_end_dated_cases.sh"

# Where the clock cannot be read (past 2038 on a kernel without 64-bit time, say), the
# process identifier, cut to 16 bits, seeds every count: 66770 is 1234 past 65536, whose
# draws 4068 and 213 choose quote 1 of 3 and (4068 * 32768 + 213) mod 40000 + 1 = 20438 of
# 40000. (A failed reading taken as 0 chose quotes 3 and 12904.)
if [ -n "$clock_preload" ]; then
    check "a clock that cannot be read, 3 quotes" 0 '\nA1\n' '' preloaded \
        VORSANDE_TEST_PROCESS_ID=66770 VORSANDE_TEST_CLOCK=unreadable "$program" three.kvt
    check "a clock that cannot be read, 40000 quotes" 0 '\n20438\n' '' preloaded \
        VORSANDE_TEST_PROCESS_ID=66770 VORSANDE_TEST_CLOCK=unreadable "$program" 40000.kvt
else
    skip "a clock that cannot be read" "no clock preload was given"
fi

# Runs on a file that changes while the program reads it.
# preloaded_check NAME STATUS STDOUT STDERR VARIABLE=VALUE... COMMAND...: check, with the
# preload and those settings; skipped where no preload was given.
preloaded_check() {
    if [ -z "$clock_preload" ]; then
        skip "$1" "no clock preload was given"
        return
    fi
    local name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    check "$name" "$status" "$stdout" "$stderr" preloaded "$@"
}
source "$here/end_to_end_changing_cases.sh"

# one_of FILE FORMAT...: FILE holds what one of the printf formats prints.
one_of() {
    local file=$1 format
    shift
    for format; do
        printf "$format" >"$scratch/want_out"
        cmp -s "$scratch/want_out" "$file" && return 0
    done
    return 1
}
# On the system's own clock any of the quotes will do.
within "$seconds_allowed" "$program" three.kvt >"$scratch/out" 2>&1 </dev/null
tally "the system's clock" one_of "$scratch/out" '\nA1\n' '\nB1\nB2\n' '\nC1\n'

# The last quote of a file past 4 GiB, all of it a hole but for its first and last quotes:
# no offset or count of bytes may stop at 32 bits. Skipped where the file system would
# write the hole out, and where VORSANDE_TEST_SKIP_BIG_FILE gives a reason.
if [ -n "${VORSANDE_TEST_SKIP_BIG_FILE:-}" ]; then
    skip "last quote past 4 GiB" "$VORSANDE_TEST_SKIP_BIG_FILE"
else
    printf 'first\n~\n' >big.kvt
    dd of=big.kvt bs=1048576 seek=4100 count=0 </dev/null 2>/dev/null
    printf '\n~\nlast\n' >>big.kvt
    if [ "$(du -k big.kvt | cut -f 1)" -lt 1024 ]; then
        seconds_allowed=600
        check "last quote past 4 GiB" 0 '\nlast\n' '' at_time "$(clock_at 30.45)" "$program" \
            big.kvt
        seconds_allowed=30
    else
        skip "last quote past 4 GiB" "the file system here does not keep files sparse"
    fi
    rm -f big.kvt
fi

check "symbolic link to a quotes file" 0 '\nA1\n' '' \
    at_time "$(clock_at 02.00)" "$program" "$scratch/link.kvt"
check "long name opened whole" 0 '\nC1\n' '' \
    at_time "$(clock_at 30.45)" "$program" "$long_directory/quotes.kvt"
check "long missing name shown whole" 1 "$(cannot_open "$(upper_case "$long_missing")")" '' \
    "$program" "$long_missing"
for refused in "$scratch/directory" "$scratch/link_to_directory" "$scratch/fifo" \
    /dev/null /dev/zero /dev/tty; do
    check "not a regular file: $refused" 1 "$(cannot_open "$(upper_case "$refused")")" '' \
        "$program" "$refused"
done
if [ -e "$default_file" ]; then
    at_time "$(clock_at 02.00)" "$program" "$default_file" >"$scratch/with_argument"
    at_time "$(clock_at 02.00)" "$program" >"$scratch/without_argument"
    tally "no argument reads the default file" cmp -s "$scratch/with_argument" \
        "$scratch/without_argument"
else
    check "no argument, no default file" 1 "$(cannot_open "$default_file")" '' "$program"
fi

# A reader that stops early ends the run by SIGPIPE, without a message, as it ends cat;
# where this shell was started with SIGPIPE ignored, both report the failed write instead.
awk 'BEGIN { for (line = 1; line <= 100000; line++) print "line " line " of one long quote" }' \
    >"$scratch/long_quote.kvt"
first_line_of() {
    "$@" | head -n 1 >/dev/null
    exit "${PIPESTATUS[0]}"
}
export -f first_line_of
bash -c 'first_line_of cat "$0"' "$scratch/long_quote.kvt" 2>/dev/null
if [ $? -eq 141 ]; then
    check "reader gone: SIGPIPE" 141 '' '' \
        bash -c 'first_line_of "$0" "$1"' "$program" "$scratch/long_quote.kvt"
else
    check "reader gone, SIGPIPE ignored" 255 '' 'vorsande: error writing standard output\n' \
        bash -c 'first_line_of "$0" "$1"' "$program" "$scratch/long_quote.kvt"
fi

# A device that refuses every write (/dev/full) and a file that opens but cannot be read
# (/proc/self/mem) are not on every system.
if [ -c /dev/full ]; then
    check "output that cannot be written" 255 '' 'vorsande: error writing standard output\n' \
        sh -c '"$0" "$1" >/dev/full' "$program" "$three"
    check "message that cannot be written" 1 '' 'vorsande: error writing standard output\n' \
        sh -c '"$0" "$1" >/dev/full' "$program" "$data/no such.kvt"
else
    skip "output and a message that cannot be written" "no /dev/full here"
fi
if [ -r /proc/self/mem ]; then
    check "read error" 255 '\n\n' 'vorsande: error reading the quotes file\n' \
        "$program" /proc/self/mem
else
    skip "read error" "no /proc/self/mem here"
fi

# vorsande f >> f, with the last quote longer than the output buffer, would read what it
# wrote until the disk was full (here, until ulimit -f): it is refused before it reads.
cp "$scratch/long_quote.kvt" "$scratch/own.kvt"
check "standard output that is the quotes file" 1 '' \
    'vorsande: standard output is the quotes file\n' \
    sh -c 'ulimit -f 20000 && exec "$0" "$1" >>"$1"' "$program" "$scratch/own.kvt"
tally "the quotes file that was standard output is unchanged" \
    cmp -s "$scratch/long_quote.kvt" "$scratch/own.kvt"

# A FIFO is refused without being opened: its writer goes on waiting, and what it writes
# reaches the next reader whole.
# The writer says when it is about to wait, and is given a second more to begin.
mkfifo "$scratch/waiting_fifo"
printf 'from the writer\n' >"$scratch/from_the_writer"
(
    : >"$scratch/writer_started"
    exec cat "$scratch/from_the_writer" >"$scratch/waiting_fifo"
) &
fifo_writer=$!
while [ ! -e "$scratch/writer_started" ]; do
    sleep 1
done
sleep 1
check "a FIFO with a writer waiting" 1 "$(cannot_open "$(upper_case "$scratch/waiting_fifo")")" '' \
    "$program" "$scratch/waiting_fifo"
: >"$scratch/waiting_fifo" & # a second writer, so that the read ends either way
cat "$scratch/waiting_fifo" >"$scratch/from_the_fifo"
kill "$fifo_writer" 2>/dev/null # a writer that never began waits for no one now
wait
tally "the FIFO's writer was still waiting" \
    cmp -s "$scratch/from_the_writer" "$scratch/from_the_fifo"

report "end to end"
