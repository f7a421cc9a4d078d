# Times one side of a comparison with a peer tool the same way for both sides: the whole process,
# from its start to its exit (start-up, reading the input file, the work, writing the output
# file), run several times, the best wall time and the largest peak memory reported.
#   python3 bench/peer_run.py RUNS LABEL -- command [argument ...]
# Prints "LABEL: best N ms of RUNS whole runs, peak memory M MB" and answers the command's
# failure as its own. The comparison scripts time Quillon's benchmark programs in their file
# modes and the peers' programs through this one script, so that neither side is measured
# differently from the other.
import resource
import subprocess
import sys
import time


def main():
    if len(sys.argv) < 5 or sys.argv[3] != "--":
        print(__doc__ or "usage: peer_run.py RUNS LABEL -- command ...", file=sys.stderr)
        return 2
    runs = max(1, int(sys.argv[1]))
    label = sys.argv[2]
    command = sys.argv[4:]
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            sys.stderr.write(done.stderr.decode(errors="replace"))
            print(f"{label}: FAILED with status {done.returncode}", file=sys.stderr)
            return 1
        best = elapsed if best is None else min(best, elapsed)
    # The largest resident size any of the runs reached (the children are only these runs).
    peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    print(f"{label}: best {best * 1000:.0f} ms of {runs} whole runs, peak memory {peak_kb / 1024:.0f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
