# end_to_end_byte_order_mark_cases.sh: the cases of quotes files that begin with a byte-order mark, as
# Windows programs save them, which every build but VORSANDE.COM (which reads every file as its
# bytes stand) reads as the text they hold. Sourced, like end_to_end_cases.sh, by scripts that
# define table_case, from the data directory: each file holds three quotes, the first of which
# begins with a separator line right after the mark. What each quote prints was worked out
# apart from the program (the .expected files, which hold no % or \ that printf would read).

byte_order_mark_quote() {
    printf '\\n%s\\n' "$(cat "byte_order_mark_quote_$1.expected")"
}

for file in byte_order_mark_utf8.kvt byte_order_mark_utf16le.kvt byte_order_mark_utf16be.kvt; do
    table_case "$file: quote 1, a separator line right after the mark" 02.00 0 \
        "$(byte_order_mark_quote 1)" "$file"
    table_case "$file: quote 2" 01.00 0 "$(byte_order_mark_quote 2)" "$file"
done
table_case "byte_order_mark_utf8.kvt: quote 3, up to its Ctrl-Z" 30.45 0 "$(byte_order_mark_quote 3)" \
    byte_order_mark_utf8.kvt
table_case "byte_order_mark_utf16le.kvt: quote 3, up to its Ctrl-Z, U+001A" 30.45 0 "$(byte_order_mark_quote 3)" \
    byte_order_mark_utf16le.kvt
table_case "byte_order_mark_utf16be.kvt: quote 3, and an odd last byte as U+FFFD" 30.45 0 \
    "$(byte_order_mark_quote 3_odd_byte)" byte_order_mark_utf16be.kvt
