#!/usr/bin/env bash
# run_dos_tests.sh: runs VORSANDE.COM under DOSBox on the end-to-end cases and on what only
# DOS shows, all in one session, and compares each quote it prints with what the Linux
# build prints on the same file at the same time of day, which the tests' clock preload pins.
# Usage: run_dos_tests.sh LINUX_PROGRAM DOS_BUILD_DIRECTORY DATA_DIRECTORY [CLOCK_PRELOAD]
# CLOCK_PRELOAD is the build of tests/clock_preload.cpp; without it, the runner builds one.
set -u
export TZ=UTC

here=$(cd "$(dirname "$0")" && pwd)
linux_program=$(realpath "$1")
dos_build=$(realpath "$2")
data=$(realpath "$3")
source "$here/../end_to_end_helpers.sh"
work=$(mktemp -d)
remove_at_exit "$work"
if [ $# -ge 4 ]; then
    clock_preload=$(realpath "$4")
else
    clock_preload=$work/clock_preload.so
    build_clock_preload "$clock_preload" || exit 1
fi
drive=$work/c
mkdir "$drive"

# Every file the session needs is laid out before it starts: DOSBox may not see files that
# appear on the host while it runs.
cp "$dos_build/VORSANDE.COM" "$dos_build/SETCLOCK.COM" "$dos_build/PIDSVC.COM" "$data"/*.kvt \
    "$drive/"
cp "$data/three.kvt" "$drive/QUOTES.KVT"
mkdir "$drive/ADIR"
for ((number = 1; number <= 40000; number++)); do
    printf '%d\r\n~\r\n' "$number"
done >"$drive/many.kvt"

batch=$drive/TESTS.BAT
case_count=0
case_names=()
case_statuses=()
# A printf format, or "linux ARGUMENT..." for what the Linux build prints at the same time
# of day, or "linux_at SS.HH ARGUMENT..." for what it prints at that one.
case_outputs=()

# add_run TICKS EXPECTED_STATUS EXPECTED_OUTPUT NAME ARGUMENT...: one run of dos_program in
# the batch file. The exit status is recorded through IF ERRORLEVEL, which holds for that
# number and above.
dos_program=VORSANDE
add_run() {
    local ticks=$1 status=$2 output=$3 name=$4
    shift 4
    case_count=$((case_count + 1))
    local n=$case_count
    case_names[n]=$name
    case_statuses[n]=$status
    case_outputs[n]=$output
    {
        echo "SETCLOCK $ticks > T$n.TXT"
        echo "$dos_program $* > O$n.TXT"
        echo "IF ERRORLEVEL 255 GOTO A$n"
        echo "IF ERRORLEVEL 3 GOTO B$n"
        echo "IF ERRORLEVEL 2 GOTO D$n"
        echo "IF ERRORLEVEL 1 GOTO C$n"
        echo "ECHO 0 > E$n.TXT"
        echo "GOTO Z$n"
        echo ":A$n"
        echo "ECHO 255 > E$n.TXT"
        echo "GOTO Z$n"
        echo ":B$n"
        echo "ECHO OTHER > E$n.TXT"
        echo "GOTO Z$n"
        echo ":D$n"
        echo "ECHO 2 > E$n.TXT"
        echo "GOTO Z$n"
        echo ":C$n"
        echo "ECHO 1 > E$n.TXT"
        echo ":Z$n"
    } >>"$batch"
}

# The BIOS clock runs at 1193180 / 65536 ticks a second.
ticks_for() {
    awk -v clock="$1" 'BEGIN { printf "%d", clock * 1193180 / 65536 + 0.5 }'
}

table_case() {
    local name=$1 clock=$2 status=$3 stdout=$4
    shift 4
    if [ "$status" -eq 0 ]; then
        stdout="linux $*"
    fi
    add_run "$(ticks_for "$clock")" "$status" "$stdout" "$name" "$@"
}
source "$here/../end_to_end_cases.sh"

# The refusal on a processor older than the 386, which DOSBox does not emulate, run in a copy
# whose first instruction jumps to it: nothing on standard output (the word goes to the error
# stream, which the batch file cannot catch), status 2, and no hang.
refusal=$(nm "$dos_build/VORSANDE.elf" | awk '$3 == "needs_386" { print "0x" $1 }')
{
    printf "\\$(printf '%03o' 0xEB)\\$(printf '%03o' $((refusal - 0x102)))"
    tail -c +3 "$dos_build/VORSANDE.COM"
} >"$drive/NEEDS386.COM"
dos_program=NEEDS386
add_run 0 2 '' "a processor older than the 386" three.kvt
dos_program=VORSANDE

long_name='c:\nosuchdr\another1\another2\another3\another4\another5\another6\another7\quotes.kvt'

add_run 0 1 "$(cannot_open NUL)" "the NUL device" NUL
add_run 0 1 "$(cannot_open CON)" "the CON device, which would wait for the keyboard" CON
add_run 0 1 "$(cannot_open ADIR)" "a directory" ADIR
add_run 0 1 "$(cannot_open "${long_name^^}")" "a name longer than 63 characters" "$long_name"
add_run 200 0 "linux many.kvt" "40000 quotes" many.kvt
add_run 1000 0 "linux many.kvt" "40000 quotes, another time" many.kvt
add_run 300 0 "linux three.kvt" "no argument reads C:\\QUOTES.KVT"
echo "VER SET 4 0" >>"$batch"
add_run 400 0 "linux three.kvt" "DOS 4, whose process-identifier service declines" three.kvt
# The service's 1234h, 18 * 256 + 52, chooses quote 2; the time of day would choose 3.
echo "PIDSVC" >>"$batch"
add_run 500 0 "linux_at 18.52 three.kvt" "DOS 4, whose process-identifier service answers" \
    three.kvt
echo "VER SET 5 0" >>"$batch"
add_run 700 0 "linux three.kvt" "DOS 5 asks no process-identifier service" three.kvt
echo "DEL QUOTES.KVT" >>"$batch"
add_run 0 1 "$(cannot_open 'C:\QUOTES.KVT')" "no argument and no C:\\QUOTES.KVT"

# Across the boundaries of DOS's reads and of its 64 KiB segment: a CR LF split between two
# reads, a long line whose separator piece begins in the next read, a separator at a read's
# first byte, a Ctrl-Z in the second read or at its first byte, and quotes that lie past
# 64 KiB in a file of 100 KiB. The read size is VORSANDE.COM's HOST_READ_SIZE.
read_size=32768

# ticks_for_quote N K: a tick count at which the time of day that DOS reports (whole ticks
# of 65536 / 1193182 s) chooses quote K of N quotes, or the nearest that one can.
ticks_for_quote() {
    awk -v n="$1" -v k="$2" 'BEGIN {
        best = 0; best_distance = n
        for (t = 0; t < 1092; t++) {
            h = int(100 * 65536 / 1193182 * t)
            seed = int(h / 100) % 60 * 256 + h % 100
            state = (seed * 214013 + 2531011) % 4294967296
            d = (int(state / 65536) % 32768) % n + 1 - k
            if (d < 0) d = -d
            if (d < best_distance) { best = t; best_distance = d }
        }
        print best
    }'
}

# Lines of 64 bytes, CR LF included, from offset AT until the next is no longer before END.
filler_awk='function fill(end) {
    while (at + 64 <= end) { printf "%-62.62s\r\n", "filler line at " at; at += 64 }
}
function line(text) { printf "%s\r\n", text; at += length(text) + 2 }
function line_to(text, end) { line(sprintf("%-*s", end - at - 2, text)) }'

awk -v r="$read_size" "$filler_awk"'BEGIN {
    at = 0; fill(r - 64)
    line_to("its CR ends the first read, its LF begins the second", r + 1)
    line("~")
    fill(2 * r - 128)
    long = sprintf("%-255s", "a line of 300 characters across the second read")
    line(long sprintf("%-45s", "~ its second piece is a separator"))
    line("third quote")
    fill(3 * r - 64)
    line_to("the next separator begins the fourth read", 3 * r)
    line("~"); line("fourth quote")
}' >"$drive/reads.kvt"
for quote in 1 2 3 4; do
    add_run "$(ticks_for_quote 4 $quote)" 0 "linux reads.kvt" "read boundaries, quote $quote" \
        reads.kvt
done

for mark_at in $((read_size + 100)) "$read_size"; do
    awk -v m="$mark_at" "$filler_awk"'BEGIN {
        at = 0; line("first quote"); line("~"); fill(m / 2); line("~"); fill(m - 64)
        printf "%-*s\032after the mark\r\n~\r\nnever read\r\n", m - at, "cut here:"
    }' >"$drive/z$mark_at.kvt"
    for quote in 2 3; do
        add_run "$(ticks_for_quote 3 $quote)" 0 "linux z$mark_at.kvt" \
            "Ctrl-Z at byte $mark_at, quote $quote" "z$mark_at.kvt"
    done
done

# big.kvt: quotes of one to four lines up to 100 KiB; its quote count and its first quote
# past 64 KiB.
read -r big_total big_past < <(awk -v file="$drive/big.kvt" 'BEGIN {
    for (quote = 1; at < 102400; quote++) {
        if (at > 65536 && past == 0) past = quote
        for (l = 0; l <= quote % 4; l++) {
            text = sprintf("quote %d, line %d%*s", quote, l, (quote * 37 + l * 11) % 90, "end")
            printf "%s\r\n", text >file
            at += length(text) + 2
        }
        printf "~\r\n" >file
        at += 3
    }
    print quote, past
}')
for quote in "$big_past" $(((big_past + big_total) / 2)) $((big_total - 1)) "$big_total"; do
    add_run "$(ticks_for_quote "$big_total" "$quote")" 0 "linux big.kvt" \
        "100 KiB, quote $quote of $big_total" big.kvt
done

sed -i 's/$/\r/' "$batch"
cat >"$work/dosbox.conf" <<CONF
[cpu]
core=auto
cycles=max
[autoexec]
mount c "$drive"
c:
CALL TESTS.BAT
exit
CONF

# DOSBox exits 0 whatever its programs do, and a program that waits for a key never ends.
SDL_VIDEODRIVER=dummy timeout 120 dosbox -conf "$here/quiet.conf" -conf "$work/dosbox.conf" \
    >"$work/dosbox.log" 2>&1
tally "DOSBox finishes within 120 seconds" test $? -ne 124

# What DOS printed, and what it should have: each LF of the Linux build's output is CR LF.
expected_output() {
    local n=$1
    local output=${case_outputs[n]} clock
    case ${output%% *} in
    linux)
        clock=$(tr -d '\r\n' <"$drive/T$n.TXT")
        output=${output#linux }
        ;;
    linux_at)
        output=${output#linux_at }
        clock=${output%% *}
        output=${output#* }
        ;;
    *)
        printf "$output" | sed 's/$/\r/'
        return
        ;;
    esac
    # shellcheck disable=SC2086 # the arguments are words
    (cd "$drive" && timeout 30 env LD_PRELOAD="$clock_preload" \
        VORSANDE_TEST_CLOCK="$(clock_at "$clock")" "$linux_program" $output) | sed 's/$/\r/'
}

for ((n = 1; n <= case_count; n++)); do
    status=$(tr -d ' \r\n' <"$drive/E$n.TXT" 2>/dev/null)
    expected_output "$n" >"$work/want_out"
    compare_outcome "${case_names[n]}" "${case_statuses[n]}" "${status:-none}" \
        "$work/want_out" "$drive/O$n.TXT" '' ''
done

report DOS
