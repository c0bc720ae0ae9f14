#!/usr/bin/env python3
"""run_dos_bench.py: times VORSANDE.COM under DOSBox against a floor program on the same files.

Usage: bench/run_dos_bench.py DOS_BUILD_DIR [OTHER.COM ...] [--cycles 3000,20000]
                              [--rounds N] [--data DIR]

DOS_BUILD_DIR holds VORSANDE.COM and the benchmark's helpers RUNTIMED.COM and FLOOR.COM
(cmake --preset dos && cmake --build --preset dos). Each OTHER.COM, another build of the
program (an older one, say), is timed beside it in the same sessions.

It makes files of ordinary CR LF quotes (50 KiB, 500 KiB and 5 MiB, as bench/run_bench.py
makes them) in DIR (default /tmp/vorsande-dos-bench), and runs one headless DOSBox session
per cycle setting (core=normal, cycles=fixed N; the sessions run side by side). In it every
program runs on every file once per round, after a warm-up, under RUNTIMED.COM, which pins the
BIOS tick count so that DOS's time of day chooses the quote nearest the middle, and times the
run in DOS's own (emulated) time with the timer chip. It checks each quote printed and each
count of line feeds, and prints the median times and their ratios against FLOOR.COM, which
reads the file once in 8 KiB reads and runs repne scasb over every byte.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import chosen_by, make_text_file  # noqa: E402

FILES = (("50 KiB", "Q50K.KVT", 50 << 10, 11),
         ("500 KiB", "Q500K.KVT", 500 << 10, 12),
         ("5 MiB", "Q5M.KVT", 5 << 20, 13))
QUIET_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests",
                            "dos", "quiet.conf")
PIT_RATE = 1193182
TICKS_PER_MINUTE = 60 * PIT_RATE / 65536


def dos_time_of_day(ticks):
    """Seconds and hundredths that DOSBox's DOS reports for a BIOS tick count."""
    hundredths = int(100.0 / (PIT_RATE / 65536.0) * ticks)
    return hundredths // 100 % 60, hundredths % 100


def dos_chosen_by(seconds, hundredths, quote_total):
    """The quote that DOS's seed, seconds * 256 + hundredths, chooses: the clock reading of
    another system whose hundredths since 1970 are that number chooses the same."""
    return chosen_by(seconds * 256 + hundredths, quote_total)


def ticks_choosing(quote_total, wanted):
    """The tick count within the first minute whose choice lies nearest the wanted quote."""
    def distance(ticks):
        return abs(dos_chosen_by(*dos_time_of_day(ticks), quote_total) - wanted)
    return min(range(int(TICKS_PER_MINUTE)), key=distance)


class QuotesFile:
    def __init__(self, data, label, dos_name, size, seed):
        self.label, self.dos_name = label, dos_name
        self.path = os.path.join(data, dos_name)
        self.quote_total = make_text_file(self.path, size, seed)
        with open(self.path, "rb") as file:
            content = file.read()
        self.line_feeds = content.count(b"\n")
        self.quotes = content.split(b"~\r\n")
        self.ticks = ticks_choosing(self.quote_total, (self.quote_total + 1) // 2)
        self.chosen = dos_chosen_by(*dos_time_of_day(self.ticks), self.quote_total)

    def expected_output(self, program_is_floor, time_of_day):
        """What a run prints before RUNTIMED's line: the chosen quote, or the line count."""
        if program_is_floor:
            return b"%d\r\n" % self.line_feeds
        seconds, hundredths = (int(part) for part in time_of_day.split("."))
        chosen = dos_chosen_by(seconds, hundredths, self.quote_total)
        return b"\r\n" + self.quotes[chosen - 1]


def short_name(path):
    """A program's name in the table: its file and the directory it is in."""
    absolute = os.path.abspath(path)
    return os.path.join(os.path.basename(os.path.dirname(absolute)), os.path.basename(absolute))


def session_config(drive, cycles):
    return """[cpu]
core=normal
cycles=fixed %d
[autoexec]
mount c "%s"
c:
CALL BENCH.BAT
exit
""" % (cycles, drive)


def run_session(cycles, programs, files, rounds, work):
    """Runs every program on every file in one DOSBox session; times[program][file] in s."""
    drive = os.path.join(work, "c%d" % cycles)
    os.mkdir(drive)
    for index, (_, path) in enumerate(programs):
        shutil.copy(path, os.path.join(drive, "P%d.COM" % index))
    for helper in ("RUNTIMED.COM",):
        shutil.copy(os.path.join(os.path.dirname(programs[0][1]), helper), drive)
    for quotes in files:
        try:
            os.link(quotes.path, os.path.join(drive, quotes.dos_name))
        except OSError:  # another file system
            shutil.copy(quotes.path, os.path.join(drive, quotes.dos_name))
    runs = []
    lines = []
    for round_number in range(rounds + 1):  # round 0 is the warm-up
        for file_index, quotes in enumerate(files):
            for index in range(len(programs)):
                output = "R%dP%dF%d.TXT" % (round_number, index, file_index)
                lines.append("RUNTIMED %d P%d.COM %s > %s" %
                             (quotes.ticks, index, quotes.dos_name, output))
                runs.append((round_number, index, file_index, output))
    with open(os.path.join(drive, "BENCH.BAT"), "w", newline="\r\n") as batch:
        batch.write("\n".join(lines) + "\n")
    config = os.path.join(work, "dosbox%d.conf" % cycles)
    with open(config, "w") as file:
        file.write(session_config(drive, cycles))
    environment = dict(os.environ, SDL_VIDEODRIVER="dummy")
    with open(os.path.join(work, "dosbox%d.log" % cycles), "w") as log:
        subprocess.run(["dosbox", "-conf", QUIET_CONFIG, "-conf", config], env=environment, stdout=log,
                       stderr=subprocess.STDOUT, timeout=3600, check=False)

    times = {}
    for round_number, index, file_index, output in runs:
        name, _ = programs[index]
        quotes = files[file_index]
        try:
            with open(os.path.join(drive, output), "rb") as file:
                printed = file.read()
        except FileNotFoundError:
            with open(os.path.join(work, "dosbox%d.log" % cycles)) as log:
                sys.exit("%s on %s at %d cycles did not run; DOSBox said:\n%s" %
                         (name, quotes.label, cycles, log.read()[-2000:]))
        body, _, report = printed[:-2].rpartition(b"\r\n")
        fields = report.decode("ascii", "replace").split()
        if len(fields) != 3 or fields[2] != "0":
            sys.exit("%s on %s at %d cycles: %r" % (name, quotes.label, cycles, printed[-200:]))
        expected = quotes.expected_output(name == "floor", fields[0])
        if body + b"\r\n" != expected and not (body == b"" and expected == b"\r\n"):
            sys.exit("%s on %s at %d cycles printed %r, not %r" %
                     (name, quotes.label, cycles, printed[:120], expected[:120]))
        if round_number > 0:
            times.setdefault(name, {}).setdefault(quotes.label, []).append(
                int(fields[1]) / 1e6)
    return times


def report(cycles, programs, files, rounds, times):
    print()
    print("DOSBox core=normal, cycles=fixed %d: median of %d rounds, seconds of DOS's time" %
          (cycles, rounds))
    header = "%-8s %7s %7s %9s" % ("file", "quotes", "chosen", "floor s")
    for name, _ in programs[1:]:
        header += "  %18s %6s" % (name[-16:] + " s", "ratio")
    print(header)
    for quotes in files:
        floor = statistics.median(times["floor"][quotes.label])
        row = "%-8s %7d %7d %9.4f" % (quotes.label, quotes.quote_total, quotes.chosen, floor)
        for name, _ in programs[1:]:
            program_time = statistics.median(times[name][quotes.label])
            row += "  %18.4f %6.2f" % (program_time, program_time / floor)
        print(row)
    spread = max(max(values) - min(values)
                 for by_file in times.values() for values in by_file.values())
    print("the rounds of one program on one file differ by up to %.1f ms" % (1000 * spread))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dos_build")
    parser.add_argument("others", nargs="*", metavar="OTHER.COM")
    parser.add_argument("--cycles", default="3000,20000")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--data", default="/tmp/vorsande-dos-bench")
    arguments = parser.parse_intermixed_args()
    build = os.path.abspath(arguments.dos_build)
    programs = [("floor", os.path.join(build, "FLOOR.COM")),
                ("VORSANDE.COM", os.path.join(build, "VORSANDE.COM"))]
    programs += [(short_name(other), os.path.abspath(other)) for other in arguments.others]
    for _, path in programs + [("", os.path.join(build, "RUNTIMED.COM"))]:
        if not os.path.isfile(path):
            sys.exit("no %s: build it with cmake --preset dos && cmake --build --preset dos"
                     % path)
    os.makedirs(arguments.data, exist_ok=True)
    files = [QuotesFile(arguments.data, label, dos_name, size, seed)
             for label, dos_name, size, seed in FILES]
    cycle_settings = [int(value) for value in arguments.cycles.split(",")]
    for name, path in programs[1:]:
        print("%s: %d bytes" % (name, os.path.getsize(path)))
    if len(set(name for name, _ in programs)) < len(programs):
        sys.exit("two programs of the same name: copy one under another name")
    with tempfile.TemporaryDirectory() as work:
        with ThreadPoolExecutor(len(cycle_settings)) as pool:
            sessions = [pool.submit(run_session, cycles, programs, files, arguments.rounds,
                                    work) for cycles in cycle_settings]
            results = [session.result() for session in sessions]
    for cycles, times in zip(cycle_settings, results):
        report(cycles, programs, files, arguments.rounds, times)
    print("DOSBox models no disk: on a real machine each run adds its disk's time.")


if __name__ == "__main__":
    main()
