#!/usr/bin/env bash
# run_cross_tests.sh: builds the program and the unit tests for another Debian architecture
# with Debian's cross compiler, runs the unit tests under qemu-user, and runs the program once
# on a bundled file there. Needs g++-TRIPLET, qemu-user, googletest (its sources) and, for an
# architecture's name, dpkg-dev.
#   bash tests/cross/run_cross_tests.sh ARCHITECTURE|TRIPLET [JOBS]
# such as s390x, armhf, arm64, i386 or powerpc, or a GNU triplet such as i686-linux-gnu.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ $# -lt 1 ]; then
    echo "usage: $0 ARCHITECTURE|TRIPLET [JOBS]" >&2
    exit 2
fi
case "$1" in
*-*) triplet=$1 ;;
*) triplet=$(dpkg-architecture -a "$1" -qDEB_HOST_GNU_TYPE 2>/dev/null || true) ;;
esac
if [ -z "$triplet" ]; then
    echo "$0: $1 is not the name of a Debian architecture" >&2
    exit 2
fi
jobs=${2:-4}
build=build-cross/$1

cmake -S . -B "$build" --toolchain cmake/cross-linux.cmake -DVORSANDE_CROSS_TRIPLET="$triplet" \
    -DVORSANDE_GTEST_SOURCE_DIR=/usr/src/googletest -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build" -j "$jobs"

# The emulator as the toolchain chose it (qemu-i386 for i686, qemu-ppc for powerpc, ...).
IFS=';' read -r -a emulator <<<"$(sed -n 's/^VORSANDE_CROSS_EMULATOR:INTERNAL=//p' \
    "$build/CMakeCache.txt")"

# One plain run, shown before the tests run and checked after them: the time is not pinned,
# so any of the three quotes will do.
printed=$("${emulator[@]}" "$build/vorsande" tests/data/three.kvt && printf x)
printed=${printed%x}
printf '%s printed:\n' "$1"
printf '%s' "$printed" | od -An -c

# The end-to-end scripts pin the clock by preloading faketime, which qemu-user cannot load
# into a program of another architecture: the unit tests carry the checks there.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E '^end_to_end$'

case "$printed" in
$'\nA1\n' | $'\nB1\nB2\n' | $'\nC1\n') ;;
*)
    echo "$1: that is none of the quotes of tests/data/three.kvt" >&2
    exit 1
    ;;
esac
