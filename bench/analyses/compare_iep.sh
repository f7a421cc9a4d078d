#!/usr/bin/env bash
# The isoelectric point and titration of a 2,000,000-residue protein beside EMBOSS iep on the same
# FASTA file, whole process against whole process, three times each. Quillon starts, reads the
# file into a sequence document, runs Physical Characteristics (counts, weight, extinction, charge
# at pH 7, pI) and the pH titration (300 curve points per curve and the pI) into a scratch
# notebook. iep starts, reads the file, computes the charges from pH 1 in steps of 0.04 and the pI,
# and writes its report. Needs the Debian package emboss and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_iep.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build}
bench="$(cd "$build" && pwd)/bench/analyses/bench_physchar"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/random_fasta.py" "$work/protein.fa" protein ARNDCQEGHILKMFPSTWYV 2000000 11
timed() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
quillon() { QT_QPA_PLATFORM=offscreen QUILLON_BENCH_PI_ONCE="$work/protein.fa" "$bench" > "$work/quillon.txt"; }
emboss() { iep -sequence "$work/protein.fa" -step 0.04 -outfile "$work/emboss.iep" -auto; }
for run in 1 2 3; do
  q=$(timed quillon)
  e=$(timed emboss)
  echo "run $run: Quillon $q s ($(cat "$work/quillon.txt")); iep $e s ($(grep -m1 'Isoelectric' "$work/emboss.iep"))"
done
