#!/usr/bin/env bash
# The isoelectric point and titration of a 2,000,000-residue protein beside EMBOSS iep on the same
# FASTA file, whole process against whole process, measured alike by bench/peer_compare.py (the
# sides alternated, a warm-up run each, then 5 rounds; medians of wall, CPU and peak memory, and
# of the round-by-round ratios).
#   - Quillon (bench_physchar --titration): starts, imports the file as File > Import does, runs
#     the pH titration into a scratch notebook (the net, positive and negative charge at 300 pH
#     values from 1 to 12.96 in steps of 0.04, and the pI by bisection) and writes the pI and the
#     curves.
#   - iep -step 0.04: starts, reads the file, computes the charges at the pH values from 1 to 14
#     in steps of 0.04 (325 of them) and the pI, and writes its report.
# The two pIs are printed: they differ by the two programs' pK values, not by the work. Needs the
# Debian packages emboss and time, and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_iep.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/analyses/bench_physchar"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Headless, as every benchmark program runs.
export QT_QPA_PLATFORM=offscreen
python3 "$here/bench/random_fasta.py" "$work/protein.fa" protein ARNDCQEGHILKMFPSTWYV 2000000 11
python3 "$here/bench/peer_compare.py" \
  --title "pH titration and pI of 2,000,000 residues; each side a whole process, FASTA file to charges and pI" \
  quillon -- "$bench" --titration "$work/protein.fa" "$work/quillon.txt" \
  :: "iep -step 0.04" -- iep -sequence "$work/protein.fa" -step 0.04 -outfile "$work/emboss.iep" -auto
echo "  pI: quillon $(sed -n 's/^Isoelectric point\t//p' "$work/quillon.txt") ($(($(wc -l < "$work/quillon.txt") - 2)) pH values)," \
     "iep $(sed -n 's/.*Isoelectric Point = //p' "$work/emboss.iep")" \
     "($(grep -c '^ *[0-9][0-9]*\.[0-9][0-9] ' "$work/emboss.iep") pH values)"
