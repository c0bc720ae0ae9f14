#!/usr/bin/env bash
# run_windows_tests.sh: runs vorsande.exe under Wine on the end-to-end cases and on what only
# Windows shows, and compares each quote it prints with what the Linux build prints on the
# same file at the same pinned clock.
# Usage: run_windows_tests.sh LINUX_PROGRAM WINDOWS_BUILD_DIRECTORY DATA_DIRECTORY
set -u

here=$(cd "$(dirname "$0")" && pwd)
linux_program=$(realpath "$1")
windows_program=$(realpath "$2/vorsande.exe")
data=$(realpath "$3")
work=$(mktemp -d)

# A prefix of its own, headless and quiet; a UTF-8 locale, so that Wine reads the non-ASCII
# names of the command line as they are written here.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
export TZ=UTC
unset DISPLAY
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
drive_c=$WINEPREFIX/drive_c

# The server is started to stay, and the prefix made, on the real clock: a server started
# under a frozen clock never lets its services end. Each run is then pinned by preloading
# faketime itself, and file times are left alone (faked ones make Wine rebuild the prefix).
mkdir "$WINEPREFIX"
wineserver -p
wineboot -i >"$work/wineboot.log" 2>&1
faketime_library=$(find /usr/lib -path '*/faketime/libfaketime.so.1' -print -quit)

source "$here/../end_to_end_helpers.sh"

# A time for faketime -f at which the cases that only Windows shows run.
pinned_time="2026-01-01 00:00:07.255"

# run TIME ARGUMENT...: vorsande.exe with the clock standing at TIME, a time for faketime -f;
# stdout and stderr in the work directory.
run() {
    local time=$1
    shift
    LD_PRELOAD=$faketime_library FAKETIME=$time NO_FAKE_STAT=1 \
        timeout 20 wine "$windows_program" "$@" >"$work/out" 2>"$work/err" </dev/null
}

# check NAME TIME STATUS STDOUT STDERR GOT: the outcome of the last run, whose status was GOT.
# STDOUT and STDERR are printf formats whose lines end in \n, or STDOUT is "linux ARGUMENT..."
# for what the Linux build prints at the same time on those blank-free arguments; the lines of
# vorsande.exe end in CR LF.
check() {
    local name=$1 time=$2 status=$3 stdout=$4 stderr=$5 got=$6
    if [ "${stdout%% *}" = linux ]; then
        # shellcheck disable=SC2086 # the arguments are words
        faketime -f "$time" "$linux_program" ${stdout#linux}
    else
        printf "$stdout"
    fi | sed 's/$/\r/' >"$work/want_out"
    printf "$stderr" | sed 's/$/\r/' >"$work/want_err"
    compare_outcome "$name" "$status" "$got" "$work/want_out" "$work/out" "$work/want_err" \
        "$work/err"
}

# windows_case NAME STATUS STDOUT STDERR ARGUMENT...: one run at the pinned time, checked.
windows_case() {
    local name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    run "$pinned_time" "$@"
    check "$name" "$pinned_time" "$status" "$stdout" "$stderr" $?
}

table_case() {
    local name=$1 clock=$2 status=$3 stdout=$4
    shift 4
    if [ "$status" -eq 0 ]; then
        stdout="linux $*"
    fi
    local time
    time=$(clock_at "$clock")
    run "$time" "$@"
    check "$name" "$time" "$status" "$stdout" '' $?
}

cp "$data"/*.kvt "$work/"
cd "$work" || exit 1
source "$here/../end_to_end_cases.sh"

# The calendar clock's cases, before 1970 among them, where the hundredths since 1970 are
# negative: the table holds the quote that the rule chooses, which end_to_end.sh checks the
# Linux build against as well.
dated_case() {
    local name=$1 time=$2 stdout=$3
    shift 3
    run "$time" "$@"
    check "$name" "$time" 0 "$stdout" '' $?
}
write_numbered_quotes 1000 1000.kvt
write_numbered_quotes 40000 40000.kvt
source "$here/../end_to_end_dated_cases.sh"

mkdir "a directory"
mkfifo fifo
cp three.kvt "Zitate-äöü-Ελλάδα.kvt"

for device in NUL CON COM1 'C:\windows\nul'; do
    windows_case "the device $device" 1 "$(cannot_open "${device^^}")" '' "$device"
done
# Names in the device namespace, which are refused before they are opened (cannot_open's
# backslashes are those of a printf format), and a file's name in the long form \\?\.
windows_case "a device's full name" 1 "$(cannot_open '\\\\.\\COM1')" '' '\\.\COM1'
windows_case "a pipe's name" 1 "$(cannot_open '\\\\.\\PIPE\\VORSANDE')" '' \
    '\\.\pipe\vorsande'
long_prefix='\\?\'
windows_case "a file's name in the long form" 0 "linux three.kvt" '' \
    "$long_prefix$(winepath -w "$work/three.kvt")"
windows_case "a directory" 1 "$(cannot_open "A DIRECTORY")" '' "a directory"
windows_case "a pipe" 1 "$(cannot_open FIFO)" '' fifo
windows_case "a name with letters of no single code page" 0 "linux three.kvt" '' \
    "Zitate-äöü-Ελλάδα.kvt"
# Without a console the name is shown in the OEM code page, 437 here: ä ö ü are 84 94 81,
# δ α are EB E0, and the letters that it lacks are question marks, not look-alikes.
windows_case "a missing name shown in the OEM code page" 1 \
    "$(cannot_open 'FEHLT-\x84\x94\x81-????\xeb\xe0.KVT')" '' "fehlt-äöü-Ελλάδα.kvt"
windows_case "no wildcard expansion" 1 "$(cannot_open '*.KVT')" '' '*.kvt'
windows_case "a name with a blank" 1 "$(cannot_open 'NO SUCH.KVT')" '' 'no such.kvt'

cp three.kvt "$drive_c/QUOTES.KVT"
windows_case "no argument reads C:\\QUOTES.KVT" 0 "linux three.kvt" ''
rm "$drive_c/QUOTES.KVT"
windows_case "no argument and no C:\\QUOTES.KVT" 1 "$(cannot_open 'C:\QUOTES.KVT')" ''

: >"$work/out"
LD_PRELOAD=$faketime_library FAKETIME=$pinned_time NO_FAKE_STAT=1 \
    timeout 20 wine "$windows_program" three.kvt >/dev/full 2>"$work/err"
check "output that cannot be written" "$pinned_time" 255 '' \
    'vorsande: error writing standard output\n' $?
timeout 20 wine "$windows_program" nosuch.kvt >/dev/full 2>"$work/err"
check "message that cannot be written" "$pinned_time" 1 '' \
    'vorsande: error writing standard output\n' $?
windows_case "read error" 255 '\n\n' 'vorsande: error reading the quotes file\n' /proc/self/mem

# Appended to by its own run, through the command interpreter's redirection (Wine's handles
# for a redirection of its own caller tell no file's identity): refused, the file unchanged.
cp three.kvt own.kvt
timeout 20 wine cmd /c "$(winepath -w "$windows_program") own.kvt >> own.kvt" \
    >"$work/out" 2>"$work/err" </dev/null
check "standard output that is the quotes file" "$pinned_time" 1 '' \
    'vorsande: standard output is the quotes file\n' $?
tally "the quotes file that was standard output is unchanged" cmp -s three.kvt own.kvt

report Windows
