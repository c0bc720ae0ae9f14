#!/usr/bin/env bash
# run_cross_tests.sh: builds the program and the tests for another Debian architecture with
# Debian's cross compiler, and runs every test under qemu-user: the unit tests, and the
# end-to-end cases, whose clock clock_preload.cpp pins there. Needs g++-TRIPLET, qemu-user,
# googletest (its sources) and, for an architecture's name, dpkg-dev.
#   bash tests/cross/run_cross_tests.sh [--as-debian] ARCHITECTURE|TRIPLET [JOBS]
# such as s390x, armhf, arm64, i386 or powerpc, or a GNU triplet such as i686-linux-gnu. With
# --as-debian the build is configured as Debian configures a cross build, with the compiler and
# the system alone, no toolchain file and no emulator: it finds qemu-user itself.
set -euo pipefail
cd "$(dirname "$0")/../.."

as_debian=false
if [ "${1:-}" = --as-debian ]; then
    as_debian=true
    shift
fi
if [ $# -lt 1 ]; then
    echo "usage: $0 [--as-debian] ARCHITECTURE|TRIPLET [JOBS]" >&2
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

# The default quotes file is one of the build's, so that a run without an argument reads it.
default_file=$PWD/$build/default.kvt
if $as_debian; then
    target=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="${triplet%%-*}"
        -DCMAKE_C_COMPILER="$triplet-gcc" -DCMAKE_CXX_COMPILER="$triplet-g++")
else
    target=(--toolchain cmake/cross-linux.cmake -DVORSANDE_CROSS_TRIPLET="$triplet")
fi
cmake -S . -B "$build" "${target[@]}" \
    -DVORSANDE_GTEST_SOURCE_DIR=/usr/src/googletest -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DVORSANDE_DEFAULT_QUOTES_FILE="$default_file"
if $as_debian; then
    grep -E '^VORSANDE_QEMU:FILEPATH=.*qemu-' "$build/CMakeCache.txt"
fi
cp tests/data/three.kvt "$default_file"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
# What the end-to-end cases skipped, if any, and their count, which ctest shows only on failure.
grep -E '^(SKIPPED: |end to end: )' "$build/Testing/Temporary/LastTest.log"
