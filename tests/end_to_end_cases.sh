# end_to_end_cases.sh: the cases that the end-to-end tests of every build run.
# Each script that sources this defines table_case NAME CLOCK STATUS STDOUT ARGUMENT...:
# run in the data directory with the clock standing at CLOCK (seconds.hundredths), the
# program exits with STATUS and prints STDOUT, a printf format whose lines end in \n.

x255=$(printf 'x%.0s' {1..255})
x45=$(printf 'x%.0s' {1..45})

table_case "chosen 1 of 3" 02.00 0 '\nA1\n' three.kvt
table_case "chosen 2 of 3" 01.00 0 '\nB1\nB2\n' three.kvt
table_case "chosen 3 of 3" 30.45 0 '\nC1\n' three.kvt
table_case "further arguments change nothing" 01.00 0 '\nB1\nB2\n' three.kvt second third
table_case "lower-case name of a file" 00.00 0 '\nonly quote, line one\nand line two\n' lower.kvt
table_case "separator where the first line is" 02.00 0 '\n~\nA\rB\n' mixed.kvt
table_case "lone carriage return" 03.00 0 '\nA\rB\n' mixed.kvt
table_case "line cut at 255 characters" 04.00 0 "\\n$x255\\n$x45\\n" mixed.kvt
table_case "zero byte ends the text" 00.00 0 '\nab\n' mixed.kvt
table_case "Ctrl-Z ends the data" 01.00 0 '\nlast\n' mixed.kvt
table_case "missing file, name upper-cased" 00.00 1 "$(cannot_open NOSUCH.KVT)" nosuch.kvt
