#!/usr/bin/env bash
# check_start_is_8086.sh: disassembles the start of VORSANDE.COM as 8086 code, from its first
# byte up to where it knows that the processor is a 386 or later, and fails on any
# instruction there that an 8086 lacks: on the PCs that the start is for, such an instruction
# would run as garbage and hang the machine instead of refusing with a word.
# Usage: check_start_is_8086.sh DOS_BUILD_DIRECTORY
set -euo pipefail

elf=$1/VORSANDE.elf
address_of() {
    nm "$elf" | awk -v name="$1" '$3 == name { print "0x" $1 }'
}
start=$(address_of dos_start)
end=$(address_of cpu_is_386)
refusal=$(address_of needs_386)
if [ -z "$start" ] || [ -z "$end" ] || [ -z "$refusal" ] || [ $((refusal)) -ge $((end)) ]; then
    echo "$elf: no dos_start, needs_386 and cpu_is_386, the refusal before the 386's path"
    exit 1
fi
# DOS runs a .COM from its first byte, which it loads at offset 100h.
if [ $((start)) -ne 256 ]; then
    echo "$elf: dos_start is at $start, not at the first byte of VORSANDE.COM (0x100)"
    exit 1
fi

# The first byte after the prefixes that an 8086 has (segments, lock, rep) must not open a
# two-byte opcode (0F), an instruction of the 186 or later (60 to 6F, among them 66 and 67,
# the operand and address size prefixes of the 386; C0, C1, C8, C9) or ICEBP (F1).
disassembly=$(objdump -d -m i8086 --start-address="$start" --stop-address="$end" "$elf" |
    awk -F '\t' '/^ *[0-9a-f]+:\t/ && NF >= 3')
printf '%s\n' "$disassembly"
not_8086=$(printf '%s\n' "$disassembly" | awk -F '\t' '{
    split($2, bytes, " ")
    at = 1
    while (bytes[at] ~ /^(26|2e|36|3e|f0|f2|f3)$/) at++
    if (bytes[at] ~ /^(0f|6[0-9a-f]|c0|c1|c8|c9|f1)$/) print
}')
if [ -n "$not_8086" ]; then
    printf 'Not 8086 code, before the start knows the processor:\n%s\n' "$not_8086"
    exit 1
fi
echo "VORSANDE.COM's start is 8086 code up to cpu_is_386, its refusal included."
