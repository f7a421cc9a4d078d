#!/usr/bin/env bash
# The restriction map of every shipped enzyme over a 1 Mb genome, beside EMBOSS restrict and
# Biopython's Bio.Restriction, in one run (bench/peer_compare.py: the three sides alternated, a
# warm-up run each, then 5 rounds; medians of wall, CPU and peak memory, and of the round-by-round
# ratios). Each side is a whole process from the same FASTA file to a text file of cut positions,
# with the same enzymes: those of the shipped REBASE list whose site EMBOSS accepts (2 letters or
# more: 749 of the 752), given to EMBOSS in a data file this script writes from
# data/enzymes/REBASE-enzymes.txt and to Biopython by name. All three search the sequence as
# linear.
#   - Quillon (bench_restriction --map): starts as a user's later start does (its data folders,
#     with the shipped enzyme lists, made by its warm-up run, a first start), imports the FASTA
#     file as File > Import does, runs the restriction map into a scratch notebook and writes
#     each enzyme's cut positions.
#   - EMBOSS restrict: starts, reads the FASTA file and its enzyme data file, finds the sites and
#     writes its report (a line per cut).
#   - Biopython: starts Python, imports Bio.SeqIO and Bio.Restriction, reads the FASTA file, runs
#     Analysis.full() and writes each enzyme's cut positions.
# The numbers of cuts each side wrote are printed beside the times. The genome is random (50 %
# GC), of the length given (default 1,000,000), or the FASTA file given. Not 5 Mb by default:
# there restrict keeps every cut in memory and reaches 17 GB (it was killed for want of memory on
# a shared 24 GB machine), where Quillon stays under 40 MB.
#   bench/analyses/compare_restrict.sh [build-dir] [genome.fa | residues]
# Needs the Debian packages emboss, python3-biopython and time, and a build with -DQUILLON_BENCH=ON.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/analyses/bench_restriction"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "${2:-}" ]; then
  cp "$2" "$work/genome.fa"
else
  /usr/bin/python3 "$here/bench/random_fasta.py" "$work/genome.fa" genome ACGT "${2:-1000000}" 11
fi
# The enzymes: names for Quillon and Biopython, and EMBOSS's data file (name, site, length, number
# of cuts, blunt flag, the two cuts and two unused ones).
awk -F'\t' -v names="$work/names.txt" -v emboss="$work/enzymes.dat" '
  /^#/ || NF < 4 || length($2) < 2 { next }
  { print $1 > names
    printf "%s\t%s\t%d\t2\t%d\t%d\t%d\t0\t0\n", $1, $2, length($2), ($3 == $4), $3, $4 > emboss }
' "$here/data/enzymes/REBASE-enzymes.txt"
# Quillon's data folders, made by its first run (the warm-up).
export QUILLON_BENCH_HOME="$work/home"
cat > "$work/biopython.py" <<'PY'
# Bio.Restriction over a FASTA file: python3 biopython.py genome.fa names.txt out.txt
import sys
from Bio import SeqIO
from Bio.Restriction import RestrictionBatch, Analysis
record = SeqIO.read(sys.argv[1], "fasta")
names = [line.strip() for line in open(sys.argv[2]) if line.strip()]
found = Analysis(RestrictionBatch(names), record.seq, linear=True).full()
with open(sys.argv[3], "w") as out:
    for enzyme in sorted(found, key=str):
        out.write(f"{enzyme}\t{len(found[enzyme])}\t" + "\t".join(map(str, found[enzyme])) + "\n")
PY
python3 "$here/bench/peer_compare.py" \
  --title "Restriction map, $(wc -l < "$work/names.txt") enzymes over $(grep -v '>' "$work/genome.fa" | tr -d '\n' | wc -c) residues; each side a whole process, FASTA file to cut positions" \
  quillon -- "$bench" --map "$work/genome.fa" "$work/names.txt" "$work/quillon.txt" \
  :: restrict -- restrict -sequence "$work/genome.fa" -datafile "$work/enzymes.dat" -enzymes all -sitelen 2 \
       -nocommercial -nolimit -outfile "$work/emboss.restrict" -auto \
  :: biopython -- /usr/bin/python3 "$work/biopython.py" "$work/genome.fa" "$work/names.txt" "$work/biopython.txt"
echo "  cuts written: quillon $(awk -F'\t' '{ s += $2 } END { print s }' "$work/quillon.txt") sites," \
     "restrict $(grep -c '^ *[0-9]' "$work/emboss.restrict" || true) report lines," \
     "biopython $(awk -F'\t' '{ s += $2 } END { print s }' "$work/biopython.txt") cuts"
echo "  (a site of an enzyme that cuts outside it near a linear sequence's end counts for Quillon, which"
echo "   keeps the site, but not for Biopython, which drops cuts beyond the ends; restrict writes one line"
echo "   per cut, two for enzymes that cut twice)"
