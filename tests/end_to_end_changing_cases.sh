# end_to_end_changing_cases.sh: runs on a quotes file that changes while the program reads it,
# changed by the clock preload (clock_preload.cpp): at the reading of the clock, which the
# program takes once, between the count and the second pass (VORSANDE_TEST_CHANGE); at its
# seeks, the first of which starts the second pass (VORSANDE_TEST_SEEK_CHANGE); and on a file
# system whose clock shows no change (VORSANDE_TEST_FIXED_FILE_TIMES).
# Each script that sources this defines preloaded_check NAME STATUS STDOUT STDERR
# VARIABLE=VALUE... COMMAND...: COMMAND, run with the clock preload and those settings, exits
# with STATUS and prints STDOUT and STDERR, printf formats. `program` is the program to run.
# It runs in a scratch directory, where it writes its files.
#
# A file found changed is counted again, and the draw of the run's one clock reading chooses
# from the new count: what is printed is what a run on the new file at that instant prints.
# The draws were worked out apart from the program, with the generator of random_choice.h.

# changed_run NAME STDOUT OLD_FILE NEW_FILE VARIABLE=VALUE...: a run on a copy of OLD_FILE,
# which becomes NEW_FILE at the clock's reading; the copy's time is set back, so that a change
# in the same tick of the file system's clock still shows.
changed_run() {
    local name=$1 stdout=$2 old_file=$3 new_file=$4
    shift 4
    cp "$old_file" changing.kvt
    touch -t 202001010000 changing.kvt
    preloaded_check "$name" 0 "$stdout" '' VORSANDE_TEST_CHANGE=changing.kvt \
        VORSANDE_TEST_CHANGE_TO="$new_file" "$@" "$program" changing.kvt
}

# seek_changed_run NAME STATUS STDOUT STDERR OLD_FILE NEW_FILES VARIABLE=VALUE...: the same,
# the copy becoming each of NEW_FILES (separated by colons) in turn, one at each seek.
seek_changed_run() {
    local name=$1 status=$2 stdout=$3 stderr=$4 old_file=$5 new_files=$6
    shift 6
    cp "$old_file" changing.kvt
    touch -t 202001010000 changing.kvt
    preloaded_check "$name" "$status" "$stdout" "$stderr" VORSANDE_TEST_SEEK_CHANGE=changing.kvt \
        VORSANDE_TEST_SEEK_CHANGE_TO="$new_files" "$@" "$program" changing.kvt
}

# Quote 3 of 3 is chosen at hundredth 1 (draw 41), and the file becomes one quote: the run
# went past its end and printed an empty quote, with status 0.
printf 'A\n~\nB\n~\nC\n' >three_short.kvt
printf 'X\n' >one_short.kvt
changed_run "a file shortened to one quote after the count" '\nX\n' three_short.kvt \
    one_short.kvt VORSANDE_TEST_CLOCK="$(clock_at 00.01)"

# Hundredth 2897 (28.975 s after 1970) draws 9499: quote 1500 of 2000, 1496 of 2001. The
# same-size edit puts a separator line in front and cuts the last 3 bytes; the other puts a
# quote in front. Either way quote 1496 of the new file is the one numbered 1495.
write_numbered_quotes 2000 2000.kvt
{
    printf '~\r\n'
    dd if=2000.kvt bs="$(($(wc -c <2000.kvt) - 3))" count=1 2>/dev/null
} >moved_separators.kvt
{
    printf '0\r\n~\r\n'
    cat 2000.kvt
} >quote_in_front.kvt
at_2897=VORSANDE_TEST_CLOCK='1970-01-01 00:00:28.975'
changed_run "unchanged between the passes" '\n1500\n' 2000.kvt 2000.kvt "$at_2897"
changed_run "a same-size edit between the passes" '\n1495\n' 2000.kvt moved_separators.kvt \
    "$at_2897"
changed_run "a quote inserted at the front between the passes" '\n1495\n' 2000.kvt \
    quote_in_front.kvt "$at_2897"
seek_changed_run "a same-size edit at the seek to the chosen quote" 0 '\n1495\n' '' 2000.kvt \
    moved_separators.kvt "$at_2897"

# A checkpoint falls at offset 4096, the first separator line; the edit, of the same size,
# leaves a tilde there within a line. Hundredth 7 draws 61: quote 2 of 3, and of 2. A run
# that trusted the checkpoint printed "a tail", the end of the new file's first quote; with
# the file's times fixed, only the byte before the tilde shows the change.
x4094=$(awk 'BEGIN { for (x = 0; x < 4094; x++) printf "x" }')
printf '%s\r\n~\r\nthe second quote\r\n~\r\nthe third quote\r\n' "$x4094" >marked.kvt
printf '%s\r ~ in a line\r\na tail\r\n~\r\nthe third quote\r\n' "$x4094" >unmarked.kvt
at_7=VORSANDE_TEST_CLOCK="$(clock_at 00.07)"
changed_run "a tilde left within a line at a checkpoint" '\nthe third quote\n' marked.kvt \
    unmarked.kvt "$at_7"
changed_run "the same, the file's times fixed" '\nthe third quote\n' marked.kvt unmarked.kvt \
    "$at_7" VORSANDE_TEST_FIXED_FILE_TIMES=1
seek_changed_run "the same at the seek, the file's times fixed" 0 '\nthe third quote\n' '' \
    marked.kvt unmarked.kvt "$at_7" VORSANDE_TEST_FIXED_FILE_TIMES=1

# A file whose size changes at every seek, the second pass's and each recount's rewind, is
# counted four times, and nothing is printed.
write_numbered_quotes 30 30.kvt
write_numbered_quotes 31 31.kvt
seek_changed_run "a file that keeps changing" 255 '' 'vorsande: the quotes file keeps changing\n' \
    30.kvt 31.kvt:30.kvt:31.kvt:30.kvt:31.kvt:30.kvt:31.kvt:30.kvt "$at_7"

# vorsande f | tee -a f, the last quote chosen (hundredth 1 draws 41: quote 2 of 2), longer
# than the program writes at once: the second pass ends where the count ended, and the quote
# is appended once. A run that read what tee appends never ended; ulimit -f stops it at
# 10 MB, should it come back.
{
    printf 'first\n~\n'
    awk 'BEGIN { for (line = 1; line <= 20000; line++) print "line " line " of the last quote" }'
} >appended.kvt
{
    cat appended.kvt
    printf '\n'
    tail -n +3 appended.kvt
} >appended_once.kvt
rm -f appended_status
preloaded_check "vorsande f | tee -a f" 0 '' '' VORSANDE_TEST_CLOCK="$(clock_at 00.01)" \
    sh -c 'ulimit -f 20000 && { "$0" "$1"; echo "$?" >appended_status; } | tee -a "$1" >/dev/null' \
    "$program" appended.kvt
appended_once() {
    cmp -s appended.kvt appended_once.kvt && [ "$(cat appended_status)" = 0 ]
}
if [ -e appended_status ]; then
    tally "vorsande f | tee -a f: the quote appended once, and status 0" appended_once
fi

# A file appended to as fast as it is read, 128 KiB before each of the program's reads of
# 128 KiB (VORSANDE_TEST_APPEND): each count reads no further than the file's size when it
# began, finds it grown, and after the fourth the program gives up, nothing printed. A count
# without that bound read for as long as the file grew: ulimit -f stops it at 16 MiB, should
# it come back, and the file must stay within 40 times its size.
write_numbered_quotes 30000 growing.kvt
growing_size=$(wc -c <growing.kvt)
preloaded_check "a file that grows as fast as it is read" 255 '' \
    'vorsande: the quotes file keeps changing\n' "$at_7" VORSANDE_TEST_APPEND=growing.kvt \
    VORSANDE_TEST_APPEND_AT_READ=131072 sh -c 'ulimit -f 32768 && exec "$0" "$1"' "$program" \
    growing.kvt
grown_within_bounds() {
    [ "$(wc -c <growing.kvt)" -le $((40 * growing_size)) ]
}
if [ -z "$no_preload" ]; then
    tally "a file that grows as fast as it is read: read in bounded counts" grown_within_bounds
fi

# Quote 2 of 3 (hundredth 7), of 202 KiB, printed whole; then, once all of it has been
# written, the file is cut to the quote's end + 1000 bytes, or to its size - 1: either is a
# file that now ends before where it ended when counted, which the run ends as a failed read
# (it gave status 0: printing read no byte past the quote's end).
{
    printf 'first\n~\n'
    awk 'BEGIN { for (line = 1; line <= 8000; line++) printf "line %d of a long quote\n", line }'
} >long_quote_start.kvt
long_quote_end=$(wc -c <long_quote_start.kvt)
{
    cat long_quote_start.kvt
    printf '~\n'
    awk 'BEGIN { for (line = 1; line <= 100; line++) print "line " line " of the last quote" }'
} >cut_after_printing.kvt
long_quote_printed=$(
    printf '\n'
    tail -n +3 long_quote_start.kvt
)
for cut_to in $((long_quote_end + 1000)) $(($(wc -c <cut_after_printing.kvt) - 1)); do
    cp cut_after_printing.kvt being_cut.kvt
    preloaded_check "a file cut to $cut_to bytes once its quote of 202 KiB was printed" 255 \
        "$long_quote_printed\n" 'vorsande: error reading the quotes file\n' "$at_7" \
        VORSANDE_TEST_CUT=being_cut.kvt VORSANDE_TEST_CUT_TO="$cut_to" \
        VORSANDE_TEST_CUT_AFTER_OUTPUT=$((${#long_quote_printed} + 1)) "$program" being_cut.kvt
done
