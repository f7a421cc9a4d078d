#!/usr/bin/env bash
# Garnier-Robson (and Chou-Fasman) over a 30,000-residue protein beside EMBOSS garnier on the same
# FASTA file, whole process against whole process, three times each. Quillon starts, reads the
# file into a sequence document and runs both predictions (sum curves, state strips, squiggles)
# into a scratch notebook. garnier starts, reads the file, predicts the four states of every
# residue and writes its report. Needs the Debian package emboss and a build with
# -DQUILLON_BENCH=ON:
#   bench/analyses/compare_garnier.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build}
bench="$(cd "$build" && pwd)/bench/analyses/bench_predictions"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/random_fasta.py" "$work/protein.fa" protein ARNDCQEGHILKMFPSTWYV 30000 13
timed() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
quillon() { QT_QPA_PLATFORM=offscreen QUILLON_BENCH_PREDICT_ONCE="$work/protein.fa" "$bench" > "$work/quillon.txt"; }
emboss() { garnier -sequence "$work/protein.fa" -outfile "$work/emboss.garnier" -auto; }
for run in 1 2 3; do
  q=$(timed quillon)
  e=$(timed emboss)
  echo "run $run: Quillon $q s ($(cat "$work/quillon.txt")); garnier $e s ($(grep -m1 'HitCount' "$work/emboss.garnier"))"
done
