#!/usr/bin/env bash
# The first analyses beside their EMBOSS peers on the same inputs, in one run, measured alike by
# bench/peer_compare.py (the sides alternated, a warm-up run each, then 5 rounds; medians of wall,
# CPU and peak memory, and of the round-by-round ratios): each side is a whole process from a
# FASTA file to a text file of values (start-up, reading the file, the analysis, writing a line
# per point). Quillon (bench_analyses) imports the file as File > Import does and runs the
# analysis into a scratch notebook.
#   - the Kyte-Doolittle hydropathy profile, window 19, over a 30,000-residue protein: Quillon's
#     profile analysis beside pepwindow -window 19 (its default table is Kyte and Doolittle's),
#     which writes its plot data;
#   - the GC composition along a 5 Mb genome, window 20, step 1: Quillon's composition along the
#     sequence beside freak -letters GC -window 20 -step 1.
# The values of both sides are then compared point by point. Needs the Debian packages emboss and
# time, and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_emboss.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/analyses/bench_analyses"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
d = sys.argv[1]
random.seed(11)
for name, alphabet, length in (("protein", "ARNDCQEGHILKMFPSTWYV", 30_000), ("genome", "ACGT", 5_000_000)):
    s = "".join(random.choice(alphabet) for _ in range(length))
    with open(f"{d}/{name}.fa", "w") as f:
        f.write(f">{name}\n")
        for i in range(0, len(s), 60):
            f.write(s[i:i + 60] + "\n")
PY
python3 "$here/bench/peer_compare.py" \
  --title "Hydropathy (Kyte-Doolittle, window 19) over 30,000 residues; each side a whole process, FASTA file to values file" \
  quillon -- "$bench" --hydropathy "$work/protein.fa" "$work/quillon.hydropathy" \
  :: pepwindow -- pepwindow -sequence "$work/protein.fa" -window 19 -graph data -goutfile "$work/pepwindow" -auto
python3 "$here/bench/peer_compare.py" \
  --title "GC composition along 5 Mb (window 20, step 1); each side a whole process, FASTA file to values file" \
  quillon -- "$bench" --composition-along "$work/genome.fa" "$work/quillon.gc" \
  :: freak -- freak -seqall "$work/genome.fa" -letters GC -window 20 -step 1 -outfile "$work/freak.gc" -auto

# The values agree: the same positions, and the same values within the peers' printed precision.
python3 - "$work" <<'PY'
import sys
d = sys.argv[1]

def pairs(path, skip):
    out = {}
    for line in open(path):
        parts = line.split()
        if len(parts) != 2 or skip(line):
            continue
        try:
            out[round(float(parts[0]))] = float(parts[1])
        except ValueError:
            pass
    return out

def compare(name, ours, theirs, tolerance, scale=1.0):
    common = sorted(set(ours) & set(theirs))
    worst = max((abs(ours[p] * scale - theirs[p]) for p in common), default=float("inf"))
    ok = len(common) == len(ours) == len(theirs) and worst <= tolerance
    print(f"{name}: {len(ours)} and {len(theirs)} points, largest difference {worst:.6f}: "
          f"{'agree' if ok else 'DIFFER'}")
    return ok

ok = compare("hydropathy", pairs(f"{d}/quillon.hydropathy", lambda l: False),
             pairs(f"{d}/pepwindow1.dat", lambda l: l.startswith("#")), 1e-4)
# Quillon counts the G and C of each 20-residue window, freak gives their fraction.
ok = compare("GC composition", pairs(f"{d}/quillon.gc", lambda l: False),
             pairs(f"{d}/freak.gc", lambda l: l.startswith("FREAK")), 1e-4, 1 / 20) and ok
sys.exit(0 if ok else 1)
PY
