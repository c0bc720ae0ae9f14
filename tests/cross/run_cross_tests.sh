#!/usr/bin/env bash
# run_cross_tests.sh: builds the program and the unit tests for another Debian architecture
# with Debian's cross compiler, runs the unit tests under qemu-user, and runs the program once
# on a bundled file there. Needs g++-TRIPLET, qemu-user and googletest (its sources).
#   bash tests/cross/run_cross_tests.sh s390x|armhf|arm64 [JOBS]
set -euo pipefail
cd "$(dirname "$0")/../.."

case "${1:-}" in
s390x) triplet=s390x-linux-gnu ;;       # 64-bit, big-endian
armhf) triplet=arm-linux-gnueabihf ;;   # 32-bit
arm64) triplet=aarch64-linux-gnu ;;
*)
    echo "usage: $0 s390x|armhf|arm64 [JOBS]" >&2
    exit 2
    ;;
esac
jobs=${2:-4}
build=build-cross/$1

cmake -S . -B "$build" --toolchain cmake/cross-linux.cmake -DVORSANDE_CROSS_TRIPLET="$triplet" \
    -DVORSANDE_GTEST_SOURCE_DIR=/usr/src/googletest -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build" -j "$jobs"

# One plain run, shown before the tests run and checked after them: the time is not pinned,
# so any of the three quotes will do.
printed=$(qemu-"${triplet%%-*}" -L "/usr/$triplet" "$build/vorsande" tests/data/three.kvt &&
    printf x)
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
