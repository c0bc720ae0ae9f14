#!/usr/bin/env bash
# end_to_end.sh: runs the built program as a process, for what only a whole process shows.
# Usage: end_to_end.sh PROGRAM DATA_DIRECTORY DEFAULT_QUOTES_FILE CLOCK_PRELOAD [EMULATOR...]
# CLOCK_PRELOAD, the build of tests/clock_preload.cpp, pins the clock in the cases that need
# it, makes it fail, and changes the quotes file at its reading. A program of another
# architecture runs under EMULATOR (qemu-user and its options), which preloads it there.
# Where the dynamic linker takes no LD_PRELOAD, the cases that need the preload say so and
# are skipped. Every run and every wait has a time limit: a case that takes longer fails.
# Written for bash 3.2 and the BSDs' tools as well as GNU's; a case that needs what this
# system lacks says so and is skipped.
set -u

if [ $# -lt 4 ]; then
    echo "usage: $0 PROGRAM DATA_DIRECTORY DEFAULT_QUOTES_FILE CLOCK_PRELOAD [EMULATOR...]" >&2
    exit 2
fi
if [ ! -f "$4" ]; then
    echo "$0: no clock preload at $4" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
data=$(cd "$2" && pwd)
default_file=$3
clock_preload=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
shift 4
source "$here/end_to_end_helpers.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorsande-test.XXXXXX")
remove_at_exit "$scratch"
export TZ=UTC
# No preload of the caller's reaches the program: faketime's, which reprotest loads into every
# program of a build, opens a file as it loads, which takes the lowest free descriptor, and so
# standard output where the program should start with it closed.
unset LD_PRELOAD

# preloaded VARIABLE=VALUE... COMMAND...: COMMAND with the clock preload and those settings.
# at_time TIME COMMAND...: COMMAND with the clock standing at TIME (see clock_preload.cpp).
if [ $# -gt 0 ]; then
    # The cases run the program through a script that runs it under the emulator, preloaded:
    # the emulator itself is a program of this system, which the preload would not fit. The
    # script is sh's, each word in single quotes: bash would warn on standard error, in every
    # case, of a locale that is not installed.
    {
        echo '#!/bin/sh'
        printf 'exec'
        for word in "$@" -E "LD_PRELOAD=$clock_preload" "$program"; do
            printf " '%s'" "$(printf '%s' "$word" | sed "s/'/'\\\\''/g")"
        done
        printf ' "$@"\n'
    } >"$scratch/emulated"
    chmod +x "$scratch/emulated"
    program=$scratch/emulated
    preloaded() {
        env "$@"
    }
else
    preloaded() {
        env LD_PRELOAD="$clock_preload" "$@"
    }
fi
at_time() {
    local time=$1
    shift
    preloaded VORSANDE_TEST_CLOCK="$time" "$@"
}

# check NAME STATUS STDOUT STDERR COMMAND...: STDOUT and STDERR are printf formats. A run
# that takes longer than seconds_allowed fails; 30 leaves room for qemu-user under load.
seconds_allowed=30
check() {
    local name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    within "$seconds_allowed" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
    local got=$?
    if [ "$got" -eq 137 ]; then
        tally "$name: still running after $seconds_allowed seconds, and stopped" false
        return 1
    fi
    printf "$stdout" >"$scratch/want_out"
    printf "$stderr" >"$scratch/want_err"
    compare_outcome "$name" "$status" "$got" "$scratch/want_out" "$scratch/out" \
        "$scratch/want_err" "$scratch/err"
}

# Whether the dynamic linker loads the preload: asked, the preload says so on loading. Where
# LD_PRELOAD means nothing to it (macOS), nothing is said, and the cases that need the
# preload are skipped; a preload that it cannot load is a failure, which it explains.
no_preload=
within "$seconds_allowed" preloaded VORSANDE_TEST_PRELOAD_PROBE=1 "$program" \
    "$scratch/no such file" >/dev/null 2>"$scratch/probe" </dev/null
if ! grep -q -x -F 'clock_preload: loaded' "$scratch/probe"; then
    no_preload="LD_PRELOAD loads nothing into the program here, so its clock cannot be pinned"
    if [ -s "$scratch/probe" ]; then
        tally "the clock preload loads" false
        sed 's/^/  /' "$scratch/probe"
        no_preload="the clock preload did not load"
    fi
fi

# pinned_check NAME TIME STATUS STDOUT STDERR COMMAND...: check, with the clock standing at
# TIME; skipped where the preload does not load.
pinned_check() {
    local name=$1 time=$2
    shift 2
    if [ -n "$no_preload" ]; then
        skip "$name" "$no_preload"
        return
    fi
    local status=$1 stdout=$2 stderr=$3
    shift 3
    check "$name" "$status" "$stdout" "$stderr" at_time "$time" "$@"
}

# preloaded_check NAME STATUS STDOUT STDERR VARIABLE=VALUE... COMMAND...: check, with the
# preload and those settings; skipped where the preload does not load.
preloaded_check() {
    if [ -n "$no_preload" ]; then
        skip "$1" "$no_preload"
        return
    fi
    local name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    check "$name" "$status" "$stdout" "$stderr" preloaded "$@"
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
    pinned_check "$name" "$(clock_at "$clock")" "$status" "$stdout" '' "$program" "$@"
}
cd "$data" || exit 1
source "$here/end_to_end_cases.sh"
source "$here/end_to_end_byte_order_mark_cases.sh"

# A quote of UTF-8 text in Greek and Japanese whose long lines are cut before a character that
# a cut at 255 bytes would split. What it prints was worked out apart from the program, and
# holds no % or \ that printf would read.
pinned_check "long lines of UTF-8 cut between characters" "$(clock_at 01.00)" 0 \
    "$(cat utf8_long_lines.expected)\n" '' "$program" utf8_long_lines.kvt

# The cases of every build with a calendar clock, from the scratch directory.
dated_case() {
    local name=$1 time=$2 stdout=$3
    shift 3
    pinned_check "$name" "$time" 0 "$stdout" '' "$program" "$@"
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
preloaded_check "a clock that cannot be read, 3 quotes" 0 '\nA1\n' '' \
    VORSANDE_TEST_PROCESS_ID=66770 VORSANDE_TEST_CLOCK=unreadable "$program" three.kvt
preloaded_check "a clock that cannot be read, 40000 quotes" 0 '\n20438\n' '' \
    VORSANDE_TEST_PROCESS_ID=66770 VORSANDE_TEST_CLOCK=unreadable "$program" 40000.kvt

# Runs on a file that changes while the program reads it.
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
# no offset or count of bytes may stop at 32 bits. Its two passes read 8 GiB, which takes
# qemu-user up to a minute, so it has a limit of its own. Skipped where the file system would
# write the hole out, and where VORSANDE_TEST_SKIP_BIG_FILE gives a reason.
if [ -n "${VORSANDE_TEST_SKIP_BIG_FILE:-}" ]; then
    skip "last quote past 4 GiB" "$VORSANDE_TEST_SKIP_BIG_FILE"
else
    printf 'first\n~\n' >big.kvt
    dd of=big.kvt bs=1048576 seek=4100 count=0 </dev/null 2>/dev/null
    printf '\n~\nlast\n' >>big.kvt
    if [ "$(du -k big.kvt | cut -f 1)" -lt 1024 ]; then
        seconds_allowed=600
        pinned_check "last quote past 4 GiB" "$(clock_at 30.45)" 0 '\nlast\n' '' "$program" \
            big.kvt
        seconds_allowed=30
    else
        skip "last quote past 4 GiB" "the file system here does not keep files sparse"
    fi
    rm -f big.kvt
fi

pinned_check "symbolic link to a quotes file" "$(clock_at 02.00)" 0 '\nA1\n' '' \
    "$program" "$scratch/link.kvt"
pinned_check "long name opened whole" "$(clock_at 30.45)" 0 '\nC1\n' '' \
    "$program" "$long_directory/quotes.kvt"
check "long missing name shown whole" 1 "$(cannot_open "$(upper_case "$long_missing")")" '' \
    "$program" "$long_missing"
for refused in "$scratch/directory" "$scratch/link_to_directory" "$scratch/fifo" \
    /dev/null /dev/zero /dev/tty; do
    check "not a regular file: $refused" 1 "$(cannot_open "$(upper_case "$refused")")" '' \
        "$program" "$refused"
done
if [ -e "$default_file" ] && [ -n "$no_preload" ]; then
    skip "no argument reads the default file" "$no_preload"
elif [ -e "$default_file" ]; then
    within "$seconds_allowed" at_time "$(clock_at 02.00)" "$program" "$default_file" \
        >"$scratch/with_argument" </dev/null
    within "$seconds_allowed" at_time "$(clock_at 02.00)" "$program" \
        >"$scratch/without_argument" </dev/null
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
within "$seconds_allowed" bash -c 'first_line_of cat "$0"' "$scratch/long_quote.kvt" \
    2>/dev/null </dev/null
# The shell that runs the pipe is started in the C locale: bash warns on standard error of a
# locale that is not installed (LC_ALL=et_EE.UTF-8 on a system without it), which would be
# taken for the program's message.
if [ $? -eq 141 ]; then
    check "reader gone: SIGPIPE" 141 '' '' \
        env LC_ALL=C bash -c 'first_line_of "$0" "$1"' "$program" "$scratch/long_quote.kvt"
else
    check "reader gone, SIGPIPE ignored" 255 '' 'vorsande: error writing standard output\n' \
        env LC_ALL=C bash -c 'first_line_of "$0" "$1"' "$program" "$scratch/long_quote.kvt"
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

# Started with standard output closed, the program has it on /dev/null for reading before it
# opens the quotes file, which is never taken for it: writing fails as to a full disk. With
# standard error closed as well, only the status tells.
check "standard output closed" 255 '' 'vorsande: error writing standard output\n' \
    sh -c 'exec "$0" "$1" >&-' "$program" "$three"
check "standard output closed, message" 1 '' 'vorsande: error writing standard output\n' \
    sh -c 'exec "$0" "$1" >&-' "$program" "$data/no such.kvt"
check "standard output and error closed" 255 '' '' \
    sh -c 'exec "$0" "$1" >&- 2>&-' "$program" "$three"

# vorsande f >> f, with the last quote longer than the output buffer, would read what it
# wrote until the disk was full (here, until ulimit -f): it is refused before it reads.
cp "$scratch/long_quote.kvt" "$scratch/own.kvt"
check "standard output that is the quotes file" 1 '' \
    'vorsande: standard output is the quotes file\n' \
    sh -c 'ulimit -f 20000 && exec "$0" "$1" >>"$1"' "$program" "$scratch/own.kvt"
tally "the quotes file that was standard output is unchanged" \
    cmp -s "$scratch/long_quote.kvt" "$scratch/own.kvt"

# A FIFO is refused without being opened: its writer goes on waiting, and what it writes
# reaches the next reader whole (a writer that the program had let go would be gone, and the
# reader would wait until its time ran out). The writer says when it is about to wait, and is
# given a second more to begin.
mkfifo "$scratch/waiting_fifo"
printf 'from the writer\n' >"$scratch/from_the_writer"
(
    : >"$scratch/writer_started"
    exec cat "$scratch/from_the_writer" >"$scratch/waiting_fifo"
) &
fifo_writer=$!
waited=0
while [ ! -e "$scratch/writer_started" ] && [ "$waited" -lt "$seconds_allowed" ]; do
    sleep 1
    waited=$((waited + 1))
done
if [ -e "$scratch/writer_started" ]; then
    sleep 1
    check "a FIFO with a writer waiting" 1 \
        "$(cannot_open "$(upper_case "$scratch/waiting_fifo")")" '' \
        "$program" "$scratch/waiting_fifo"
    within "$seconds_allowed" cat "$scratch/waiting_fifo" >"$scratch/from_the_fifo" </dev/null
    tally "the FIFO's writer was still waiting" \
        cmp -s "$scratch/from_the_writer" "$scratch/from_the_fifo"
else
    tally "a FIFO with a writer waiting: the writer did not start in $seconds_allowed seconds" \
        false
fi
kill -KILL "$fifo_writer" 2>/dev/null # gone already, but for a writer that never began
wait "$fifo_writer" 2>/dev/null

report "end to end"
