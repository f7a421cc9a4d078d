"""Times two or more commands alike, whole process against whole process, for the comparisons of
Quillon with a peer tool (bench/*/compare_*.sh):

    python3 bench/peer_compare.py [--pairs N] [--cpu N|none] [--title TEXT] \\
        LABEL -- COMMAND [ARG ...] :: LABEL -- COMMAND [ARG ...] [:: ...]

Each side runs once untimed (a warm-up: files in the page cache, shared libraries loaded, a
program's data made on its first start), then the sides take turns, A B A B ..., for N rounds (at
least 5; default 5, or $QUILLON_PEER_PAIRS), so that a change of the machine's load falls on both
sides alike. For every run it records, from the run's own wait4:

- the wall time from the start of the process to its exit;
- the processor time of the process and everything it waited for (user + system);
- its peak resident memory.

A process started from this script counts the script's own peak memory (the Python interpreter,
about 15 MB) as its own until it replaces itself with the command, so a run's peak is the
command's own only when it is larger. A side whose runs all stay at or below it has its peak
measured once more by GNU time (/usr/bin/time, Debian package "time"), which starts the command
from a small process of its own; that figure is marked. The times never go through GNU time.

Every process is pinned to one processor (the last one this script may use, or --cpu N, or
$QUILLON_PEER_CPU; "none" leaves them free), which puts a program that uses several threads on
the footing of a single-threaded peer, and keeps the machine's other work from moving the runs
about. The load average before and after is printed beside the figures, with what starting an
empty process (/bin/true) costs, which every figure includes.

Printed: for each side its median wall time, processor time and peak memory; for each side after
the first, the median of the round-by-round ratios of its wall time to the first side's (and the
range), and the same for processor time. A run that fails (exit status other than 0) stops the
comparison: its error output is printed and the script answers 1. Each command's standard output
is discarded; the files it writes stay, those of its last run, for the caller to check.
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time"
MIN_PAIRS = 5


class Side:
    def __init__(self, label, command):
        self.label = label
        self.command = command
        self.walls = []
        self.cpus = []
        self.peaks_kb = []
        self.peak_by_gnu_time = False


class RunFailed(Exception):
    pass


def usage(message):
    print(f"peer_compare.py: {message}", file=sys.stderr)
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    sys.exit(2)


def parse(argv):
    pairs = int(os.environ.get("QUILLON_PEER_PAIRS", MIN_PAIRS))
    cpu = os.environ.get("QUILLON_PEER_CPU", "")
    title = None
    i = 0
    while i < len(argv) and argv[i].startswith("--") and argv[i] != "--":
        if i + 1 >= len(argv):
            usage(f"{argv[i]} needs a value")
        name, value = argv[i], argv[i + 1]
        if name == "--pairs":
            pairs = int(value)
        elif name == "--cpu":
            cpu = value
        elif name == "--title":
            title = value
        else:
            usage(f"unknown option {name}")
        i += 2
    sides, group = [], []
    for word in argv[i:] + ["::"]:
        if word != "::":
            group.append(word)
            continue
        if len(group) < 3 or group[1] != "--":
            usage("each side is LABEL -- COMMAND [ARG ...]")
        sides.append(Side(group[0], group[2:]))
        group = []
    if len(sides) < 2:
        usage("give at least two sides, separated by ::")
    if pairs < MIN_PAIRS:
        usage(f"at least {MIN_PAIRS} rounds are run")
    return title, pairs, cpu, sides


def pin(cpu):
    """Pins this process (and so every process it starts) to one processor; answers which."""
    if cpu == "none":
        return None
    allowed = sorted(os.sched_getaffinity(0))
    chosen = int(cpu) if cpu else allowed[-1]
    os.sched_setaffinity(0, {chosen})
    return chosen


def run(label, command):
    """Runs the command once; answers (wall s, cpu s, peak KB) from its wait4."""
    with tempfile.TemporaryFile("w+") as errors:
        start = time.perf_counter()
        try:
            process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
        except OSError as error:  # not installed, not a program
            raise RunFailed(f"{label}: cannot start {command[0]}: {error.strerror}") from None
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            errors.seek(0)
            raise RunFailed(f"{label}: exit status {process.returncode}\n{errors.read()[-4000:]}")
        return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def peak_by_gnu_time(side):
    """The side's peak memory in KB, measured by GNU time in a run of its own."""
    if not os.access(GNU_TIME, os.X_OK):
        raise RunFailed(f"{side.label}: its peak memory needs {GNU_TIME} (Debian package \"time\")")
    with tempfile.NamedTemporaryFile("w+") as report:
        run(side.label, [GNU_TIME, "-f", "%M", "-o", report.name, *side.command])
        report.seek(0)
        return int([line for line in report.read().split("\n") if line.strip()][-1])


def measure(sides, pairs):
    """Runs the sides; answers the median wall and CPU of an empty process (/bin/true)."""
    empty = [run("/bin/true", ["/bin/true"]) for _ in range(3)]
    for side in sides:  # the warm-up
        run(side.label, side.command)
    for _ in range(pairs):
        for side in sides:
            wall, cpu, peak = run(side.label, side.command)
            side.walls.append(wall)
            side.cpus.append(cpu)
            side.peaks_kb.append(peak)
    # This script's own peak, which every process it starts counts as its own at first.
    floor = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for side in sides:
        own = [peak for peak in side.peaks_kb if peak > floor]
        if own:
            side.peaks_kb = own
        else:
            side.peaks_kb = [peak_by_gnu_time(side)]
            side.peak_by_gnu_time = True
    return statistics.median(e[0] for e in empty), statistics.median(e[1] for e in empty)


def seconds(s):
    return f"{s * 1000:.0f} ms" if s < 1 else f"{s:.2f} s"


def load():
    return " ".join(f"{v:.1f}" for v in os.getloadavg())


def report(title, pairs, cpu, sides, load_before, empty):
    if title:
        print(title)
    where = f"pinned to processor {cpu}" if cpu is not None else "not pinned"
    print(f"  {pairs} rounds after a warm-up run of each side, sides alternated, {where}; "
          f"load average {load_before} before, {load()} after ({os.cpu_count()} processors)")
    print(f"  starting an empty process (/bin/true), in every figure: wall {seconds(empty[0])}, "
          f"CPU {seconds(empty[1])}")
    width = max(len(side.label) for side in sides)
    for side in sides:
        how = " (by GNU time)" if side.peak_by_gnu_time else ""
        print(f"  {side.label:<{width}}  wall {seconds(statistics.median(side.walls)):>9}"
              f"  CPU {seconds(statistics.median(side.cpus)):>9}"
              f"  peak memory {statistics.median(side.peaks_kb) / 1024:7.1f} MB{how}")
    first = sides[0]
    for side in sides[1:]:
        walls = [b / a for a, b in zip(first.walls, side.walls)]
        cpus = [b / a for a, b in zip(first.cpus, side.cpus)]
        print(f"  {side.label} / {first.label}: wall {statistics.median(walls):.2f}x "
              f"(median of {len(walls)} round ratios, {min(walls):.2f}-{max(walls):.2f}), "
              f"CPU {statistics.median(cpus):.2f}x ({min(cpus):.2f}-{max(cpus):.2f})")
    sys.stdout.flush()


def main(argv):
    title, pairs, cpu, sides = parse(argv)
    chosen = pin(cpu)
    load_before = load()
    try:
        empty = measure(sides, pairs)
    except RunFailed as failure:
        print(f"{title + ': ' if title else ''}FAILED: {failure}", file=sys.stderr)
        return 1
    report(title, pairs, chosen, sides, load_before, empty)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
