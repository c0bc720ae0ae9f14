#!/usr/bin/env bash
# check_windows_build.sh: checks what Wine cannot show of vorsande.exe: that it starts at
# windows_start, whose symbol is named otherwise on 32-bit x86 (a wrong name starts it
# wherever the linker chooses), and that its version resource holds the project's version,
# description and licence, as the build's cache has them.
# Usage: check_windows_build.sh WINDOWS_BUILD_DIRECTORY
set -euo pipefail

build=$1
program=$build/vorsande.exe
cached() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
version=$(cached CMAKE_PROJECT_VERSION)
description=$(cached CMAKE_PROJECT_DESCRIPTION)
status=0
fail() {
    echo "$program: $*"
    status=1
}

# The program is stripped; the link's map tells where windows_start went.
start=$(x86_64-w64-mingw32-objdump -f "$program" | sed -n 's/^start address //p')
entry=$(awk '$2 == "windows_start" || $2 == "_windows_start" { print $1 }' "$build/vorsande.map")
if [ -z "$entry" ] || [ $((start)) -ne $((entry)) ]; then
    fail "starts at $start, not at windows_start (${entry:-not in the map})"
fi

# The fixed part of the resource follows its signature FEEF04BD: the structure's version,
# then the file's and the product's versions, each as major * 65536 + minor and
# patch * 65536 + 0, in little-endian words.
hex=$(od -An -v -tx1 "$program" | tr -d ' \n')
before=${hex%%bd04effe*}
dword() {
    local at=$((${#before} + 8 * $1))
    local word=${hex:at:8}
    echo $((16#${word:6:2}${word:4:2}${word:2:2}${word:0:2}))
}
IFS=. read -r major minor patch <<<"$version"
most=$((major * 65536 + minor))
least=$((patch * 65536))
if [ "$before" = "$hex" ] || [ $((${#before} % 2)) -ne 0 ]; then
    fail "has no version resource"
elif [ "$(dword 2) $(dword 3) $(dword 4) $(dword 5)" != "$most $least $most $least" ]; then
    fail "has the version numbers $(dword 2) $(dword 3) $(dword 4) $(dword 5), not $version's"
fi

# The strings of the resource, in UTF-16, each name followed by its value.
strings -el "$program" >"$build/resource_strings"
value_of() {
    awk -v name="$1" 'found { print; exit } $0 == name { found = 1 }' "$build/resource_strings"
}
for pair in "FileVersion=$version" "ProductVersion=$version" "FileDescription=$description" \
    "ProductName=vorsande" "OriginalFilename=vorsande.exe"; do
    got=$(value_of "${pair%%=*}")
    [ "$got" = "${pair#*=}" ] || fail "${pair%%=*} is '$got', not '${pair#*=}'"
done
case $(value_of LegalCopyright) in
*"ISC licence"*) ;;
*) fail "LegalCopyright names no ISC licence" ;;
esac
rm -f "$build/resource_strings"

[ "$status" -eq 0 ] && echo "$program: starts at windows_start ($start), version $version"
exit "$status"
