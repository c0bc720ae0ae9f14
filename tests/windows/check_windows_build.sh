#!/usr/bin/env bash
# check_windows_build.sh: checks what Wine cannot show of vorsande.exe: that it starts at
# windows_start, whose symbol is named otherwise on 32-bit x86 (a wrong name starts it
# wherever the linker chooses), that its version resource holds the project's version,
# description and licence, as the build's cache has them, and that it carries one application
# manifest, well-formed, that asks to run as its invoker, with long paths, as a program for
# Windows 10 and 11. Needs xmllint (libxml2-utils).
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

# The manifest is the resource of type 24 (RT_MANIFEST) and name 1, the one that Windows reads
# as it starts a program: objdump lists each resource's type, name, language and the address
# and size of its bytes, which lie in the file where the .rsrc section's address maps them.
manifests=$(x86_64-w64-mingw32-objdump -p "$program" | awk '
    /^[0-9a-f]+   Entry: ID: / { type = $4; sub(",", "", type) }
    /^[0-9a-f]+     Entry: ID: / { name = $4; sub(",", "", name) }
    /Leaf: Addr: / { sub(",", "", $4); sub(",", "", $6); print type, name, $4, $6 }' |
    awk '$1 == "0x000018"')
image_base=$(x86_64-w64-mingw32-objdump -p "$program" | awk '$1 == "ImageBase" { print $2 }')
read -r _ _ section_address _ section_offset _ < <(x86_64-w64-mingw32-objdump -h "$program" |
    awk '$2 == ".rsrc" { print $2, $3, $4, $5, $6, $7 }')
if [ "$(wc -l <<<"$manifests")" -ne 1 ] || [ "$(awk '{ print $2 }' <<<"$manifests")" != 0x000001 ]; then
    fail "carries not one manifest, resource 1 of type 24, but: ${manifests:-none}"
else
    read -r _ _ address size <<<"$manifests"
    offset=$((16#$section_offset + address - (16#$section_address - 16#$image_base)))
    tail -c +$((offset + 1)) "$program" | head -c $((size)) >"$build/manifest.xml"
    if ! xmllint --noout "$build/manifest.xml"; then
        fail "has a manifest that is not well-formed XML"
    fi
    # manifest_value ELEMENT [ATTRIBUTE]: the text of the manifest's ELEMENT, or the value of
    # its ATTRIBUTE, whatever the element's namespace; empty where there is none.
    manifest_value() {
        xmllint --xpath "string(//*[local-name()='$1']${2:+/@$2})" "$build/manifest.xml" \
            2>/dev/null || true
    }
    # manifest_holds ELEMENT ATTRIBUTE VALUE: fails unless manifest_value gives VALUE.
    manifest_holds() {
        local got
        got=$(manifest_value "$1" "$2")
        [ "$got" = "$3" ] || fail "manifest: $1${2:+ $2} is '$got', not '$3'"
    }
    manifest_holds requestedExecutionLevel level asInvoker
    manifest_holds longPathAware '' true
    # Windows 10 and Windows 11.
    manifest_holds supportedOS Id "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
    rm -f "$build/manifest.xml"
fi

[ "$status" -eq 0 ] && echo "$program: starts at windows_start ($start), version $version," \
    "with its manifest"
exit "$status"
