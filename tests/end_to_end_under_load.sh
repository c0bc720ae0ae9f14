#!/usr/bin/env bash
# end_to_end_under_load.sh: runs the end-to-end cases as COPIES copies at once, ROUNDS times,
# beside a busy loop on every processor, where a harness that races with itself shows it.
# Every copy must pass, each within its time limit; the log of each that did not is shown.
# Usage: end_to_end_under_load.sh COPIES ROUNDS PROGRAM DATA_DIRECTORY DEFAULT_QUOTES_FILE \
#            CLOCK_PRELOAD [EMULATOR...]
# Written for bash 3.2 and the BSDs' tools as well as GNU's.
set -u

if [ $# -lt 6 ]; then
    echo "usage: $0 COPIES ROUNDS PROGRAM DATA_DIRECTORY DEFAULT_QUOTES_FILE CLOCK_PRELOAD" \
        "[EMULATOR...]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
copies=$1
rounds=$2
shift 2
source "$here/end_to_end_helpers.sh"
logs=$(mktemp -d "${TMPDIR:-/tmp}/vorsande-load.XXXXXX")
remove_at_exit "$logs"

# A copy alone takes some 10 seconds; this bounds one that waits for ever all the same.
seconds_per_copy=900

# Each busy loop runs while the file "loaded" is there, and ends with this shell, however it
# ends.
processors=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 4)
: >"$logs/loaded"
load=()
for ((processor = 0; processor < processors; processor++)); do
    sh -c 'while [ -e "$1" ] && kill -0 "$0" 2>/dev/null; do :; done' "$$" "$logs/loaded" &
    load+=($!)
done
echo "end to end under load: $copies copies at once, $rounds rounds, beside $processors busy loops"

all_passed=0
for ((round = 1; round <= rounds; round++)); do
    started=$(date +%s)
    runs=()
    for ((copy = 1; copy <= copies; copy++)); do
        within "$seconds_per_copy" bash "$here/end_to_end.sh" "$@" \
            >"$logs/$round.$copy" 2>&1 </dev/null &
        runs+=($!)
    done
    round_passed=0
    for ((copy = 1; copy <= copies; copy++)); do
        if wait "${runs[copy - 1]}"; then
            round_passed=$((round_passed + 1))
        else
            echo "--- round $round, copy $copy failed:"
            cat "$logs/$round.$copy"
        fi
    done
    echo "round $round: $round_passed of $copies copies passed in $(($(date +%s) - started)) s"
    all_passed=$((all_passed + round_passed))
done
rm "$logs/loaded"
wait "${load[@]}"

echo "end to end under load: $all_passed of $((copies * rounds)) copies passed"
[ "$all_passed" -eq $((copies * rounds)) ]
