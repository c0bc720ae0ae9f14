#!/usr/bin/env bash
# run_cross_tests.sh: builds the program and the unit tests for another Debian architecture
# with Debian's cross compiler, and runs under qemu-user the unit tests and the end-to-end
# cases, whose clock clock_preload.cpp pins there. Needs g++-TRIPLET, qemu-user, googletest
# (its sources) and, for an architecture's name, dpkg-dev.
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

# The default quotes file is one of the build's, so that a run without an argument reads it.
default_file=$PWD/$build/default.kvt
cmake -S . -B "$build" --toolchain cmake/cross-linux.cmake -DVORSANDE_CROSS_TRIPLET="$triplet" \
    -DVORSANDE_GTEST_SOURCE_DIR=/usr/src/googletest -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DVORSANDE_DEFAULT_QUOTES_FILE="$default_file"
cp tests/data/three.kvt "$default_file"
cmake --build "$build" -j "$jobs"

# The emulator as the toolchain chose it (qemu-i386 for i686, qemu-ppc for powerpc, ...).
IFS=';' read -r -a emulator <<<"$(sed -n 's/^VORSANDE_CROSS_EMULATOR:INTERNAL=//p' \
    "$build/CMakeCache.txt")"

# The build's own end-to-end test preloads faketime, which cannot load under qemu: the script
# runs after the unit tests with the clock preload instead.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E '^end_to_end$'
# Reading 8 GiB takes a 32-bit build 10 to 15 seconds under qemu, a 64-bit one 35 to 85.
pointer_size=$("$triplet-g++" -dM -E -x c++ /dev/null | sed -n 's/^#define __SIZEOF_POINTER__ //p')
if [ "$pointer_size" -gt 4 ]; then
    export VORSANDE_TEST_SKIP_BIG_FILE="a 64-bit build, slow to read 8 GiB under qemu; the \
32-bit builds and the native one read it"
fi
bash tests/end_to_end.sh "$build/vorsande" tests/data "$default_file" \
    "$build/tests/clock_preload.so" \
    "${emulator[@]}"
