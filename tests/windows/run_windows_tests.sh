#!/usr/bin/env bash
# run_windows_tests.sh: runs vorsande.exe under Wine on the end-to-end cases and on what only
# Windows shows, and compares each quote it prints with what the Linux build prints on the
# same file at the same pinned clock; and runs the host's guard against a changing file
# through host_windows_test.exe, which the Windows build makes beside it.
# Usage: run_windows_tests.sh LINUX_PROGRAM WINDOWS_BUILD_DIRECTORY DATA_DIRECTORY \
#            CLOCK_PRELOAD [CLOCK_PRELOAD_32]
# The clock of every run is pinned by the tests' own preload (tests/clock_preload.cpp):
# CLOCK_PRELOAD, its build for this machine, for the Linux build and for 64-bit Wine;
# CLOCK_PRELOAD_32, a build of it for 32-bit x86 Linux (tests/cross/run_cross_tests.sh i386
# makes one in build-cross/i386/tests), for 32-bit Wine, which runs a 32-bit vorsande.exe and,
# where it is installed, starts every program that Wine runs.
set -u

here=$(cd "$(dirname "$0")" && pwd)
linux_program=$(realpath "$1")
windows_program=$(realpath "$2/vorsande.exe")
host_test=$(realpath "$2/host_windows_test.exe")
data=$(realpath "$3")
clock_preload=$(realpath "$4")
clock_preload_32=${5:+$(realpath "$5")}
work=$(mktemp -d)

# A prefix of its own, headless and quiet; a UTF-8 locale, so that Wine reads the non-ASCII
# names of the command line as they are written here.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
export TZ=UTC
unset DISPLAY VORSANDE_TEST_PROCESS_ID VORSANDE_TEST_CHANGE VORSANDE_TEST_CHANGE_TO \
    VORSANDE_TEST_APPEND VORSANDE_TEST_CUT
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
drive_c=$WINEPREFIX/drive_c

# The dynamic linker reads $LIB in LD_PRELOAD as the library directory of the program that it
# loads, so that one setting gives 64-bit and 32-bit Wine each the preload of its own word
# size (lib/x86_64-linux-gnu and lib/i386-linux-gnu on Debian, lib64 and lib elsewhere).
# shellcheck disable=SC2016 # $LIB is the dynamic linker's, not the shell's
wine_preload=$work/preload/'$LIB'/clock_preload.so
link_preload() {
    local library=$1 directory
    shift
    for directory in "$@"; do
        mkdir -p "$work/preload/$directory"
        ln -s "$library" "$work/preload/$directory/clock_preload.so"
    done
}
link_preload "$clock_preload" lib/x86_64-linux-gnu lib64
if [ -n "$clock_preload_32" ]; then
    link_preload "$clock_preload_32" lib/i386-linux-gnu lib
fi

# The server is started to stay, and the prefix made, on the real clock: a server started
# under a frozen clock never lets its services end. Each run then preloads the clock, which
# stands still at the time that VORSANDE_TEST_CLOCK gives and leaves the other clocks and
# the file times alone.
mkdir "$WINEPREFIX"
wineserver -p
wineboot -i >"$work/wineboot.log" 2>&1
if LD_PRELOAD=$wine_preload wine --version 2>&1 >/dev/null | grep -q 'ld\.so'; then
    echo "$0: Wine starts a 32-bit program here, whose clock needs CLOCK_PRELOAD_32" >&2
    exit 1
fi

source "$here/../end_to_end_helpers.sh"

# A time, as faketime -f would read it, at which the cases that only Windows shows run.
pinned_time="2026-01-01 00:00:07.255"

# wine_at TIME ARGUMENT...: wine ARGUMENT... with the clock standing at TIME, a time as
# faketime -f reads it, and no standard input; ended if it hangs.
wine_at() {
    local time=$1
    shift
    LD_PRELOAD=$wine_preload VORSANDE_TEST_CLOCK=$time timeout 20 wine "$@" </dev/null
}

# linux_at TIME ARGUMENT...: the Linux build with the clock standing at TIME.
linux_at() {
    local time=$1
    shift
    LD_PRELOAD=$clock_preload VORSANDE_TEST_CLOCK=$time "$linux_program" "$@"
}

# run TIME ARGUMENT...: vorsande.exe at TIME; stdout and stderr in the work directory.
run() {
    local time=$1
    shift
    wine_at "$time" "$windows_program" "$@" >"$work/out" 2>"$work/err"
}

# on_console TIME PROGRAM ARGUMENT...: PROGRAM under Wine at TIME, whose standard streams are
# a pseudo-terminal (script): Wine writes what the console shows to it as UTF-8, which is
# left in $work/out. The terminal is wide enough that Wine breaks no line, keeps the CR LF
# that is written, and the sequences with which Wine hides and shows the cursor are taken
# out.
on_console() {
    local time=$1 command status
    shift
    command="stty -onlcr cols 1000 rows 100; LD_PRELOAD=$(printf %q "$wine_preload")"
    command="$command VORSANDE_TEST_CLOCK=$(printf %q "$time") exec wine$(printf ' %q' "$@")"
    timeout 30 script -q -e -c "$command" /dev/null >"$work/terminal" </dev/null
    status=$?
    LC_ALL=C sed $'s/\e\\[?25[lh]//g' "$work/terminal" >"$work/out"
    return "$status"
}

# expected TIME STDOUT: what STDOUT stands for, with the CR LF line ends of vorsande.exe:
# STDOUT is a printf format whose lines end in \n, or "linux ARGUMENT..." for what the Linux
# build prints at TIME on those blank-free arguments.
expected() {
    local time=$1 stdout=$2
    if [ "${stdout%% *}" = linux ]; then
        # shellcheck disable=SC2086 # the arguments are words
        linux_at "$time" ${stdout#linux}
    else
        printf "$stdout"
    fi | sed 's/$/\r/'
}

# check NAME TIME STATUS STDOUT STDERR GOT: the outcome of the last run, whose status was GOT,
# with STDOUT as expected has it and STDERR a printf format.
check() {
    local name=$1 time=$2 status=$3 stdout=$4 stderr=$5 got=$6
    expected "$time" "$stdout" >"$work/want_out"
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

# console_case_at TIME NAME STATUS STDOUT PROGRAM ARGUMENT...: one run of PROGRAM on a
# console at TIME, with STDOUT as expected has it, as the terminal shows it. Wine's console
# shows a character past U+FFFF as two replacement characters, one for each half of its UTF-16
# pair, as it does for its own cmd's echo (checked below): so it is expected.
console_case_at() {
    local time=$1 name=$2 status=$3 stdout=$4 got
    shift 4
    on_console "$time" "$@"
    got=$?
    expected "$time" "$stdout" | LC_ALL=C sed \
        's/[\xf0-\xf4][\x80-\xbf][\x80-\xbf][\x80-\xbf]/\xef\xbf\xbd\xef\xbf\xbd/g' >"$work/want_out"
    compare_outcome "$name" "$status" "$got" "$work/want_out" "$work/out" '' ''
}

# console_case NAME STATUS STDOUT PROGRAM ARGUMENT...: console_case_at the pinned time.
console_case() {
    console_case_at "$pinned_time" "$@"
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

cp "$data"/*.kvt "$data"/*.expected "$work/"
cd "$work" || exit 1
source "$here/../end_to_end_cases.sh"
source "$here/../end_to_end_byte_order_mark_cases.sh"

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
# A file's name in the device namespace \\.\ opens as the long form does; a drive alone there
# is its volume, a device, refused in both forms.
device_prefix='\\.\'
windows_case "a file's name in the device namespace" 0 "linux three.kvt" '' \
    "$device_prefix$(winepath -w "$work/three.kvt")"
windows_case "a drive's volume in the device namespace" 1 "$(cannot_open '\\\\.\\Z:')" '' \
    '\\.\Z:'
windows_case "a drive's volume in the long form" 1 "$(cannot_open '\\\\?\\Z:')" '' '\\?\Z:'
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

# The host's guard against a quotes file that changes under the run, through the host itself
# (host_windows_test.cpp): it must see each change made through another handle, and none
# where nothing changed, and give the file's size as it is; and it refuses what the program
# refuses.
guard_checks=
for each in "nothing changed since the opening" "an append" "nothing changed since" \
    "a rewrite of the same size with a new time" "a truncation" "nothing changed at last"; do
    guard_checks="${guard_checks}passed: $each\\n"
done
cp three.kvt guarded.kvt
wine_at "$pinned_time" "$host_test" guarded.kvt >"$work/out" 2>"$work/err"
check "the host's guard sees each change, and none where there is none" "$pinned_time" 0 \
    "$guard_checks" '' $?
for refused in NUL '\\.\pipe\vorsande' "a directory"; do
    wine_at "$pinned_time" "$host_test" "$refused" >"$work/out" 2>"$work/err"
    check "the host's guard: $refused refused" "$pinned_time" 1 'refused\n' '' $?
done

# windows_path PATH: the Windows name of PATH as a printf format, in which each backslash is
# doubled.
windows_path() {
    local name
    name=$(winepath -w "$1")
    printf '%s' "${name//\\/\\\\}"
}

# The default quotes file is QUOTES.KVT in the folder of vorsande.exe, wherever that is, and
# not in the working directory nor C:\QUOTES.KVT. Without a console the message shows the
# folder's name in the OEM code page (ä is 84), on a console as it is.
unpacked="$work/Entpackt ä"
mkdir "$unpacked"
cp "$windows_program" "$unpacked/"
cp three.kvt "$unpacked/QUOTES.KVT"
cp lower.kvt QUOTES.KVT
cp mixed.kvt "$drive_c/QUOTES.KVT"
wine_at "$pinned_time" "$unpacked/vorsande.exe" >"$work/out" 2>"$work/err"
check "no argument reads QUOTES.KVT beside vorsande.exe" "$pinned_time" 0 "linux three.kvt" '' $?
rm "$unpacked/QUOTES.KVT"
default_in_oem=$(windows_path "$unpacked" | iconv -f UTF-8 -t CP437)
wine_at "$pinned_time" "$unpacked/vorsande.exe" >"$work/out" 2>"$work/err"
got=$?
check "no QUOTES.KVT beside vorsande.exe" "$pinned_time" 1 \
    "$(cannot_open "$default_in_oem\\\\QUOTES.KVT")" '' "$got"
elsewhere="$work/Ελλάδα"
mkdir "$elsewhere"
cp "$windows_program" "$elsewhere/"
console_case "no QUOTES.KVT beside vorsande.exe, on a console" 1 \
    "$(cannot_open "$(windows_path "$elsewhere")\\\\QUOTES.KVT")" "$elsewhere/vorsande.exe"
rm QUOTES.KVT "$drive_c/QUOTES.KVT"

# On a console, well-formed UTF-8 shows as the characters that it encodes, letters of many
# scripts and characters beyond 16 bits among them, and so do the names in the message,
# even one whose letters in the console's code page (437) would be UTF-8 bytes: ├⌐ is C3 A9,
# é in UTF-8.
on_console "$pinned_time" cmd /c echo 𝄞
got=$?
printf '\357\277\275\357\277\275\r\n' >"$work/want_out"
compare_outcome "Wine's console shows a character past U+FFFF as two halves" 0 "$got" \
    "$work/want_out" "$work/out" '' ''
console_case "UTF-8 on a console" 0 "linux languages.kvt" "$windows_program" languages.kvt
console_case "a missing name on a console" 1 "$(cannot_open 'FEHLT-äöü-Ελλάδα-├⌐.KVT')" \
    "$windows_program" "fehlt-äöü-Ελλάδα-├⌐.kvt"
# The core writes 16 KiB at a time: quotes of characters of 2, 3 and 4 bytes, in lines of 50,
# after a first line so long that the first write ends 1, 2 and 3 bytes into a character.
cut_quote() {
    awk -v character="$1" -v length_of="$2" 'BEGIN {
        for (pad = (16380 - (length_of - 1)) % (50 * length_of + 2); pad > 0; pad--)
            printf "x"
        printf "\n"
        for (line = 0; line < 200; line++) {
            for (count = 0; count < 50; count++)
                printf "%s", character
            printf "\n"
        }
    }' >"$3"
}
cut_quote é 2 cut2.kvt
cut_quote 語 3 cut3.kvt
cut_quote 𝄞 4 cut4.kvt
for size in 2 3 4; do
    console_case "a character of $size bytes across two writes on a console" 0 \
        "linux cut$size.kvt" "$windows_program" "cut$size.kvt"
done
# Bytes that are not well-formed UTF-8 go out as they stand, which the console shows in its
# code page: a file in code page 437, and one whose UTF-8 holds a stray byte, all of which
# is then shown so.
printf 'Gr\x81\xe1e aus M\x81nchen\r\n' >cp437.kvt
printf 'Gr\xc3\xbc\xc3\x9fe \xfc\r\n' >stray.kvt
for file in cp437.kvt stray.kvt; do
    on_console "$pinned_time" "$windows_program" "$file"
    got=$?
    linux_at "$pinned_time" "$file" | sed 's/$/\r/' | iconv -f CP437 -t UTF-8 >"$work/want_out"
    compare_outcome "$file on a console, as its bytes stand" 0 "$got" "$work/want_out" \
        "$work/out" '' ''
done
# Files that begin with a byte-order mark show the characters of their text too: the third
# quote of each, with a character past U+FFFF, and in one an odd last byte as U+FFFD.
for file in byte_order_mark_utf8.kvt byte_order_mark_utf16le.kvt byte_order_mark_utf16be.kvt; do
    console_case_at "2026-01-01 00:00:04.255" "$file on a console" 0 "linux $file" \
        "$windows_program" "$file"
done

# A file and a pipe get the bytes as they are.
windows_case "UTF-8 to a file" 0 "linux languages.kvt" '' languages.kvt
wine_at "$pinned_time" "$windows_program" cut3.kvt 2>"$work/err" | cat >"$work/out"
check "UTF-8 to a pipe" "$pinned_time" 0 "linux cut3.kvt" '' "${PIPESTATUS[0]}"

: >"$work/out"
wine_at "$pinned_time" "$windows_program" three.kvt >/dev/full 2>"$work/err"
check "output that cannot be written" "$pinned_time" 255 '' \
    'vorsande: error writing standard output\n' $?
timeout 20 wine "$windows_program" nosuch.kvt >/dev/full 2>"$work/err"
check "message that cannot be written" "$pinned_time" 1 '' \
    'vorsande: error writing standard output\n' $?
windows_case "read error" 255 '\n\n' 'vorsande: error reading the quotes file\n' /proc/self/mem

# With standard output closed, the write fails: nothing goes into the quotes file, nor into
# any other file here.
cp three.kvt closed.kvt
: >"$work/out"
touch "$work/before_closed"
wine_at "$pinned_time" "$windows_program" closed.kvt >&- 2>"$work/err"
got=$?
written=$(find "$work" -path "$WINEPREFIX" -prune -o -type f -newer "$work/before_closed" \
    ! -name err -print)
check "standard output closed" "$pinned_time" 255 '' \
    'vorsande: error writing standard output\n' "$got"
tally "the quotes file is unchanged when standard output is closed" cmp -s three.kvt closed.kvt
tally "no file is written when standard output is closed: $written" test -z "$written"

# Appended to by its own run, through the command interpreter's redirection (Wine's handles
# for a redirection of its own caller tell no file's identity): refused, the file unchanged.
cp three.kvt own.kvt
timeout 20 wine cmd /c "$(winepath -w "$windows_program") own.kvt >> own.kvt" \
    >"$work/out" 2>"$work/err" </dev/null
check "standard output that is the quotes file" "$pinned_time" 1 '' \
    'vorsande: standard output is the quotes file\n' $?
tally "the quotes file that was standard output is unchanged" cmp -s three.kvt own.kvt

# The manifest: Wine reads resource 1 of vorsande.exe as it starts the program, as Windows
# does, and parses it. Where Windows refuses to start a program whose manifest it cannot
# parse, Wine only says so in its trace, which is read here: the lines of the thread that
# looked for the program's manifest. Wine traces the longPathAware that it finds; it has no
# limit of 260 characters to lift, nor a virtual store that asInvoker keeps away.
WINEDEBUG=+actctx wine_at "$pinned_time" "$windows_program" three.kvt >/dev/null \
    2>"$work/actctx"
awk '/looking for res #0001 in module .*vorsande\.exe"$/ { thread = $1; sub(":.*", "", thread) }
    thread != "" && index($0, thread ":") == 1' "$work/actctx" >"$work/manifest_trace"
tally "the manifest is read from resource 1" test -s "$work/manifest_trace"
tally "the manifest parses, and asks for long paths" \
    grep -q -F 'parse_settings_elem got L"longPathAware" L"true"' "$work/manifest_trace"
if grep -E 'err:actctx|failed to parse manifest' "$work/manifest_trace"; then
    tally "the manifest parses without an error" false
else
    tally "the manifest parses without an error" true
fi

report Windows
