#!/usr/bin/env bash
# The restriction map of every shipped enzyme over a 5 Mb genome, beside EMBOSS restrict and
# Biopython's Bio.Restriction, in one run. Each side is a whole process from the same FASTA file to
# a text file of cut positions, start-up and reading included, with the same enzymes: those of the
# shipped REBASE list whose site EMBOSS accepts (2 letters or more: all but one), given to EMBOSS
# in a data file this script writes from data/enzymes/REBASE-enzymes.txt and to Biopython by name.
# All three search the sequence as linear. Each side runs three times (RUNS=n for another number;
# EMBOSS takes minutes a run); the best time counts, and the numbers of cuts each side found are
# printed beside the times.
#   [RUNS=n] bench/analyses/compare_restrict.sh [build-dir] [genome.fa]
# Needs the Debian packages emboss and python3-biopython, and a build with -DQUILLON_BENCH=ON.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
bench="$build/bench/analyses/bench_restriction"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${2:-}" ]; then
  cp "$2" "$work/genome.fa"
else
  /usr/bin/python3 "$here/bench/random_fasta.py" "$work/genome.fa" genome ACGT 5000000 11
fi
# The enzymes: names for Quillon and Biopython, and EMBOSS's data file (name, site, length, number
# of cuts, blunt flag, the two cuts and two unused ones).
awk -F'\t' -v names="$work/names.txt" -v emboss="$work/enzymes.dat" '
  /^#/ || NF < 4 || length($2) < 2 { next }
  { print $1 > names
    printf "%s\t%s\t%d\t2\t%d\t%d\t%d\t0\t0\n", $1, $2, length($2), ($3 == $4), $3, $4 > emboss }
' "$here/data/enzymes/REBASE-enzymes.txt"
echo "genome: $(grep -v '>' "$work/genome.fa" | tr -d '\n' | wc -c) residues; enzymes: $(wc -l < "$work/names.txt")"
cat > "$work/biopython.py" <<'PY'
# Bio.Restriction over a FASTA file, timed from the import of the library on:
#   python3 biopython.py genome.fa names.txt out.txt
import sys, time
t0 = time.perf_counter()
from Bio import SeqIO
from Bio.Restriction import RestrictionBatch, Analysis
record = SeqIO.read(sys.argv[1], "fasta")
names = [line.strip() for line in open(sys.argv[2]) if line.strip()]
batch = RestrictionBatch(names)
found = Analysis(batch, record.seq, linear=True).full()
cuts = 0
with open(sys.argv[3], "w") as out:
    for enzyme in sorted(found, key=str):
        out.write(f"{enzyme}\t{len(found[enzyme])}\t" + "\t".join(map(str, found[enzyme])) + "\n")
        cuts += len(found[enzyme])
print(f"biopython: {len(names)} enzymes, {cuts} cuts, {time.perf_counter() - t0:.2f} s (from the import on)")
PY
best() { sort -n | head -1 | xargs printf '%.2f'; }
timed() { local t0 t1; t0=$(date +%s.%N); "$@" > "$work/said.txt" 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
q=(); e=(); b=()
for ((i = 1; i <= ${RUNS:-3}; i++)); do
  q+=("$(timed "$bench" --map "$work/genome.fa" "$work/names.txt" "$work/quillon.txt")")
  e+=("$(timed restrict -sequence "$work/genome.fa" -datafile "$work/enzymes.dat" -enzymes all -sitelen 2 \
         -nocommercial -nolimit -outfile "$work/emboss.restrict" -auto)")
  b+=("$(timed /usr/bin/python3 "$work/biopython.py" "$work/genome.fa" "$work/names.txt" "$work/biopython.txt")")
done
quillon_cuts=$(awk -F'\t' '{ s += $2 } END { print s }' "$work/quillon.txt")
emboss_cuts=$(grep -c '^ *[0-9]' "$work/emboss.restrict" || true)
biopython_cuts=$(awk -F'\t' '{ s += $2 } END { print s }' "$work/biopython.txt")
echo "quillon  (bench_restriction --map: reads the FASTA, maps, writes the cuts): best $(printf '%s\n' "${q[@]}" | best) s; $quillon_cuts sites"
echo "EMBOSS   (restrict, whole process):                                        best $(printf '%s\n' "${e[@]}" | best) s; $emboss_cuts report lines"
echo "Biopython (Bio.Restriction Analysis.full, whole process with the import):  best $(printf '%s\n' "${b[@]}" | best) s; $biopython_cuts cuts"
echo "(a site of an enzyme that cuts outside it near a linear sequence's end counts for Quillon, which"
echo " keeps the site, but not for Biopython, which drops cuts beyond the ends; EMBOSS reports one line"
echo " per cut, two for enzymes that cut twice)"
