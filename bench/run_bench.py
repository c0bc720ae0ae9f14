#!/usr/bin/env python3
"""run_bench.py: times vorsande against a plain pass over the same files by standard tools.

Usage: bench/run_bench.py PROGRAM [--data DIR] [--rounds N]

It makes its inputs once, deterministically, in DIR (default /tmp/vorsande-bench), and builds
there the floors (bench/read_floor.cpp: the read floor only reads a file in the program's reads,
the count floor counts its line feeds as well) and the tests' clock preload
(tests/clock_preload.cpp), which pins each timed run's choice. For each input it runs the
program, wc -l, the read floor and the count floor in turn, N rounds after a warm-up, and prints
for each comparison the median of the per-round ratios, their spread (lowest and highest) and
the ratio of the fastest runs; then the peak resident memory. The machine may be shared and
noisy: only the ratios mean much.
"""

import argparse
import os
import platform
import random
import statistics
import subprocess
import sys
import time

GIB = 1 << 30
SOURCES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEST_HELPERS = os.path.join(SOURCES, "tests", "end_to_end_helpers.sh")


def ordinary_quotes(size, seed):
    """Quotes of 1 to 5 lines of 30 to 100 characters, CR LF, each followed by a '~' line."""
    generator = random.Random(seed)
    words = ("the of and to in is was that for it with as his on be at by had not are but from "
             "or have an they which one you were her all she there would their we him been has "
             "when who will more no if out so said what up its about into than them can only "
             "other new some could time these two may then do first any my now such like our "
             "over man me even most made after also did many before must through years where "
             "much your way well down should because each just those people how too little "
             "state good very make world still own see men work long get here between both "
             "life being under never day same another know while last might us great old year "
             "off come since against go came right used take three").split()
    quotes = []
    length = 0
    while length < size:
        lines = []
        for _ in range(generator.randint(1, 5)):
            width = generator.randint(30, 100)
            line = ""
            while len(line) < width:
                line += generator.choice(words) + " "
            lines.append(line[:width].capitalize())
        quote = "\r\n".join(lines) + "\r\n~\r\n"
        quotes.append(quote)
        length += len(quote)
    return quotes


def make_text_file(path, size, seed):
    """Writes about size bytes of quotes; returns the number of quotes in the file."""
    if os.path.exists(path + ".count"):
        with open(path + ".count") as count_file:
            return int(count_file.read())
    block = ordinary_quotes(min(size, 8 << 20), seed)
    data = "".join(block).encode("ascii")
    quote_total = 1  # the empty quote after the last separator line
    with open(path, "wb") as file:
        written = 0
        while written < size:
            file.write(data)
            written += len(data)
            quote_total += len(block)
    with open(path + ".count", "w") as count_file:
        count_file.write(str(quote_total))
    return quote_total


def make_sparse_file(path, zero_bytes):
    """A short quote, a separator, zero_bytes of zeros, a separator, a last short quote."""
    if not os.path.exists(path):
        with open(path, "wb") as file:
            file.write(b"First quote.\r\n~\r\n")
            file.seek(zero_bytes, os.SEEK_CUR)
            file.write(b"\r\n~\r\nLast quote.\r\n")
    return 3


def make_long_line_file(path, short_quotes, line_bytes):
    """short_quotes short quotes, then one line of line_bytes ordinary text, a separator and
    one last quote; returns the number of quotes."""
    if not os.path.exists(path):
        line = b"the long line goes on " * 4096
        with open(path, "wb") as file:
            file.write(b"".join(b"Short quote %d.\r\n~\r\n" % number
                                for number in range(1, short_quotes + 1)))
            for _ in range(line_bytes // len(line)):
                file.write(line)
            file.write(b"\r\n~\r\nThe last quote.\r\n")
    return short_quotes + 2


def make_utf16_file(source, path):
    """The text of the file source, which is ASCII, as UTF-16 with the low byte of each unit
    first, after its byte-order mark: as Notepad saves "Unicode"."""
    if not os.path.exists(path):
        with open(source, "rb") as text, open(path, "wb") as file:
            file.write(b"\xff\xfe")
            for block in iter(lambda: text.read(8 << 20), b""):
                file.write(block.decode("ascii").encode("utf-16-le"))


# 2026-01-01 00:00:00 UTC, in hundredths of a second since 1970.
CLOCK_BASE = 1767225600 * 100


def chosen_by(clock, quote_total):
    """The quote that the program chooses when its clock reads this many hundredths."""
    state = clock % (1 << 32) if quote_total > 32768 else clock % (1 << 16)
    remainder, reach = 0, 1
    while True:
        state = (state * 214013 + 2531011) % (1 << 32)
        remainder = remainder * 32768 + ((state >> 16) & 0x7FFF)
        reach *= 32768
        if reach >= quote_total:
            return remainder % quote_total + 1


def clock_choosing(quote_total, wanted):
    """The clock, within 65536 hundredths of CLOCK_BASE, whose choice lies nearest to the
    wanted quote."""
    best = min(range(CLOCK_BASE, CLOCK_BASE + 65536),
               key=lambda clock: abs(chosen_by(clock, quote_total) - wanted))
    return best, chosen_by(best, quote_total)


def build_read_floor(data):
    """The read floor, built into the data directory; with --count it is the count floor."""
    path = os.path.join(data, "read_floor")
    subprocess.run(["c++", "-O2", "-o", path, os.path.join(SOURCES, "bench", "read_floor.cpp")],
                   check=True)
    return path


def build_clock_preload(data):
    """The tests' clock preload, built into the data directory as the tests' runners build it."""
    path = os.path.join(data, "clock_preload.so")
    subprocess.run(["bash", "-c", 'source "$0" && build_clock_preload "$1"', TEST_HELPERS, path],
                   check=True)
    return path


def pinned_environment(clock_preload, clock):
    """The environment in which the clock preload stands the clock at this many hundredths."""
    environment = dict(os.environ)
    environment["LD_PRELOAD"] = clock_preload
    seconds, hundredths = divmod(clock, 100)
    environment["VORSANDE_TEST_CLOCK"] = \
        time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(seconds)) + ".%02d" % hundredths
    return environment


def timed(command, environment=None):
    start = time.perf_counter()
    subprocess.run(command, env=environment, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def rounds_of(commands, rounds):
    """The wall times of each (command, environment), run in turn, rounds times, after a
    warm-up of each: one list of times for each command."""
    for command, environment in commands:
        timed(command, environment)
    times = [[] for _ in commands]
    for _ in range(rounds):
        for index, (command, environment) in enumerate(commands):
            times[index].append(timed(command, environment))
    return times


def ratio_figures(program_times, tool_times):
    """The median, lowest and highest of the ratios of the runs of each round, and the ratio
    of the fastest runs."""
    ratios = [program / tool for program, tool in zip(program_times, tool_times)]
    return (statistics.median(ratios), min(ratios), max(ratios),
            min(program_times) / min(tool_times))


def report(name, program_times, *tools):
    """One row: the program's median time, then for each (tool name, times) the tool's median
    time and the ratios."""
    line = "%-31s %7.3f s" % (name, statistics.median(program_times))
    for tool_name, tool_times in tools:
        median, lowest, highest, fastest = ratio_figures(program_times, tool_times)
        line += "  | %-5s %7.3f s ratio %4.2f (%4.2f-%4.2f) fastest %4.2f" % (
            tool_name, statistics.median(tool_times), median, lowest, highest, fastest)
    print(line)


def peak_memory_kib(command, runs=9):
    """The median peak, since the loader's mappings vary by 100 KiB and more between runs."""
    peaks = []
    for _ in range(runs):
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                check=True)
        peaks.append(int(result.stderr.strip().splitlines()[-1]))
    return statistics.median(peaks)


def check_count(floor, path):
    """The count floor counts as many line feeds as wc -l, so that it is timed doing its work."""
    counted = subprocess.run([floor, "--count", path], stdout=subprocess.PIPE, check=True).stdout
    lines = subprocess.run(["wc", "-l", path], stdout=subprocess.PIPE, check=True).stdout
    if counted.split()[0] != lines.split()[0]:
        sys.exit("the count floor counted %r line feeds in %s, wc -l %r" % (counted, path, lines))


def check_output(command, environment, expected_text):
    output = subprocess.run(command, env=environment, stdout=subprocess.PIPE, check=True).stdout
    if expected_text not in output:
        sys.exit("wrong quote printed by %s: %r" % (" ".join(command), output[:200]))
    return output


def machine():
    """The date, the commit of the sources, and the machine, for the figures' heading."""
    commit = subprocess.run(["git", "-C", SOURCES, "describe", "--always", "--dirty"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    model = platform.processor() or "unknown processor"
    if os.path.exists("/proc/cpuinfo"):
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    return "%s, commit %s, %s, %d processors, %s %s" % (
        time.strftime("%Y-%m-%d"), commit.strip() or "unknown", model, os.cpu_count(),
        platform.system(), platform.release())


def report_utf16(program, arguments, clock_preload):
    """A quote near the end of 256 MiB of ordinary quotes stored as UTF-16, against the same
    text as UTF-8: the cost of decoding it, the reads of twice the bytes among it."""
    utf8 = os.path.join(arguments.data, "medium.kvt")
    utf16 = os.path.join(arguments.data, "medium_utf16.kvt")
    quote_total = make_text_file(utf8, 256 << 20, 3)
    make_utf16_file(utf8, utf16)
    # The clock nearest to the last quote: not every quote of so many can be chosen so.
    clock, chosen = clock_choosing(quote_total, quote_total)
    environment = pinned_environment(clock_preload, clock)
    expected = check_output([program, utf8], environment, b"\n")
    if check_output([program, utf16], environment, b"\n") != expected:
        sys.exit("the UTF-16 file printed another quote than its text in UTF-8")
    utf16_times, utf8_times = rounds_of([([program, utf16], environment),
                                         ([program, utf8], environment)], arguments.rounds)
    report("256 MiB as UTF-16, quote %d of %d" % (chosen, quote_total), utf16_times,
           ("UTF-8", utf8_times))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--data", default="/tmp/vorsande-bench")
    parser.add_argument("--rounds", type=int, default=25)
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)
    os.makedirs(arguments.data, exist_ok=True)
    floor = build_read_floor(arguments.data)
    clock_preload = build_clock_preload(arguments.data)

    small = os.path.join(arguments.data, "small.kvt")
    large = os.path.join(arguments.data, "large.kvt")
    sparse = os.path.join(arguments.data, "sparse.kvt")
    long_line = os.path.join(arguments.data, "long_line.kvt")
    make_text_file(small, 100 << 10, 1)
    large_total = make_text_file(large, GIB, 2)
    make_sparse_file(sparse, 9 * GIB // 2)
    long_line_total = make_long_line_file(long_line, 10000, GIB)

    large_choices = [clock_choosing(large_total, wanted)
                     for wanted in (1, (large_total + 1) // 2, large_total)]
    clock, last = clock_choosing(3, 3)
    sparse_environment = pinned_environment(clock_preload, clock)
    assert last == 3
    check_output([program, sparse], sparse_environment, b"\nLast quote.\n")
    clock, last = clock_choosing(long_line_total, long_line_total)
    long_line_environment = pinned_environment(clock_preload, clock)
    assert last == long_line_total
    check_output([program, long_line], long_line_environment, b"\nThe last quote.\n")
    print(machine())
    print("1 GiB file: %d quotes, quotes %s chosen; %d rounds" %
          (large_total, ", ".join(str(chosen) for _, chosen in large_choices), arguments.rounds))

    program_times, cat_times = rounds_of([([program, small], None), (["cat", small], None)],
                                         arguments.rounds * 12)
    report("100 KiB file", program_times, ("cat", cat_times))
    rows = [("1 GiB file, %s quote" % name, large, pinned_environment(clock_preload, clock))
            for name, (clock, _) in zip(("first", "middle", "last"), large_choices)]
    rows += [("4.5 GiB sparse file, last quote", sparse, sparse_environment),
             ("1 GiB line after 10000 quotes", long_line, long_line_environment)]
    for name, path, environment in rows:
        check_count(floor, path)
        program_times, wc_times, floor_times, count_times = rounds_of(
            [([program, path], environment), (["wc", "-l", path], None), ([floor, path], None),
             ([floor, "--count", path], None)],
            arguments.rounds)
        report(name, program_times, ("wc -l", wc_times), ("floor", floor_times),
               ("count", count_times))
    report_utf16(program, arguments, clock_preload)
    # Both unpinned: the clock preload would count against the program.
    small_memory = peak_memory_kib([program, small])
    large_memory = peak_memory_kib([program, large])
    print("peak resident memory (median of 9): %d KiB on the 100 KiB file, %d KiB on the "
          "1 GiB file" % (small_memory, large_memory))


if __name__ == "__main__":
    main()
