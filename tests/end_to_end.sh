#!/usr/bin/env bash
# end_to_end.sh: runs the built program as a process, for what only a whole process shows.
# Usage: end_to_end.sh PROGRAM DATA_DIRECTORY DEFAULT_QUOTES_FILE
set -u

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
data=$(cd "$2" && pwd)
default_file=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TZ=UTC

source "$here/end_to_end_helpers.sh"

# check NAME STATUS STDOUT STDERR COMMAND...: STDOUT and STDERR are printf formats.
check() {
    local name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    timeout 10 "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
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
    check "$name" "$status" "$stdout" '' faketime -f "$(clock_at "$clock")" "$program" "$@"
}
cd "$data"
source "$here/end_to_end_cases.sh"

# A date as a user's clock shows it, 2026-12-22 17:05:51.37 UTC: 179795915137 hundredths
# since 1970. Up to 32768 quotes the seed is that modulo 65536, 61825, whose first draw, 5325,
# chooses quote 1 of 3. Past them the whole state is that modulo 2^32, 3702256001, whose two
# draws, 27340 and 7755, choose (27340 * 32768 + 7755) mod 40000 + 1 = 4876.
for ((number = 1; number <= 40000; number++)); do
    printf '%d\r\n~\r\n' "$number"
done | head -c -5 >"$scratch/many.kvt"
check "absolute time, 3 quotes" 0 '\nA1\n' '' \
    faketime -f '2026-12-22 17:05:51.375' "$program" "$three"
check "absolute time, 40000 quotes" 0 '\n4876\n' '' \
    faketime -f '2026-12-22 17:05:51.375' "$program" "$scratch/many.kvt"

check "symbolic link to a quotes file" 0 '\nA1\n' '' \
    faketime -f "$(clock_at 02.00)" "$program" "$scratch/link.kvt"
check "long name opened whole" 0 '\nC1\n' '' \
    faketime -f "$(clock_at 30.45)" "$program" "$long_directory/quotes.kvt"
check "long missing name shown whole" 1 "$(cannot_open "${long_missing^^}")" '' \
    "$program" "$long_missing"
for refused in "$scratch/directory" "$scratch/link_to_directory" "$scratch/fifo" \
    /dev/null /dev/zero /dev/tty; do
    check "not a regular file: $refused" 1 "$(cannot_open "${refused^^}")" '' "$program" "$refused"
done
if [ -e "$default_file" ]; then
    faketime -f "$(clock_at 02.00)" "$program" "$default_file" >"$scratch/with_argument"
    faketime -f "$(clock_at 02.00)" "$program" >"$scratch/without_argument"
    tally "no argument reads the default file" cmp -s "$scratch/with_argument" \
        "$scratch/without_argument"
else
    check "no argument, no default file" 1 "$(cannot_open "$default_file")" '' "$program"
fi

check "output that cannot be written" 255 '' 'vorsande: error writing standard output\n' \
    sh -c '"$0" "$1" >/dev/full' "$program" "$three"
# A reader that stops early ends the run by SIGPIPE, without a message, as it ends cat;
# where this shell was started with SIGPIPE ignored, both report the failed write instead.
seq -f 'line %g of one long quote' 100000 >"$scratch/long_quote.kvt"
first_byte_of() {
    "$@" | head -c 1 >/dev/null
    exit "${PIPESTATUS[0]}"
}
export -f first_byte_of
bash -c 'first_byte_of cat "$0"' "$scratch/long_quote.kvt" 2>/dev/null
if [ $? -eq 141 ]; then
    check "reader gone: SIGPIPE" 141 '' '' \
        bash -c 'first_byte_of "$0" "$1"' "$program" "$scratch/long_quote.kvt"
else
    check "reader gone, SIGPIPE ignored" 255 '' 'vorsande: error writing standard output\n' \
        bash -c 'first_byte_of "$0" "$1"' "$program" "$scratch/long_quote.kvt"
fi
check "message that cannot be written" 1 '' 'vorsande: error writing standard output\n' \
    sh -c '"$0" "$1" >/dev/full' "$program" "$data/no such.kvt"
check "read error" 255 '\n\n' 'vorsande: error reading the quotes file\n' \
    "$program" /proc/self/mem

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
mkfifo "$scratch/waiting_fifo"
printf 'from the writer\n' >"$scratch/from_the_writer"
cat "$scratch/from_the_writer" >"$scratch/waiting_fifo" &
sleep 1
waiting_fifo=$(printf '%s' "$scratch/waiting_fifo" | tr '[:lower:]' '[:upper:]')
check "a FIFO with a writer waiting" 1 "$(cannot_open "$waiting_fifo")" '' \
    "$program" "$scratch/waiting_fifo"
: >"$scratch/waiting_fifo" & # a second writer, so that the read ends either way
cat "$scratch/waiting_fifo" >"$scratch/from_the_fifo"
wait
tally "the FIFO's writer was still waiting" \
    cmp -s "$scratch/from_the_writer" "$scratch/from_the_fifo"

report "end to end"
