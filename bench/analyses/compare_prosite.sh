#!/usr/bin/env bash
# The PROSITE motif search beside EMBOSS patmatmotifs on the same files, whole process against
# whole process: 1,300 generated PROSITE patterns (prosite.dat and prosite.doc written by
# bench_prosite) over a 30,000-residue protein (FASTA). Each side's motifs are installed first and
# not timed (prosextract for EMBOSS; the program's own conversion for Quillon). Then each side runs
# once per repetition from its start to its end: EMBOSS reads its motif index, the sequence,
# searches every pattern (-noprune) and writes its report; Quillon starts, reads the sequence into
# a document, reads the motif file batch by batch, searches every motif and stores the results in
# a scratch notebook. Needs the Debian package emboss and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_prosite.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build}
bench="$(cd "$build" && pwd)/bench/analyses/bench_prosite"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prosite" "$work/emboss/PROSITE" "$work/home"
python3 "$here/bench/random_fasta.py" "$work/protein.fa" protein ARNDCQEGHILKMFPSTWYV 30000 11
QUILLON_BENCH_WRITE_PROSITE="$work/prosite" "$bench"
EMBOSS_DATA="$work/emboss" prosextract -prositedir "$work/prosite" -auto >/dev/null
XDG_CONFIG_HOME="$work/home" QT_QPA_PLATFORM=offscreen QUILLON_BENCH_INSTALL_PROSITE="$work/prosite" "$bench"
timed() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
quillon() {
  XDG_CONFIG_HOME="$work/home" QT_QPA_PLATFORM=offscreen QUILLON_BENCH_SEARCH_ONCE="$work/protein.fa" "$bench" \
      > "$work/quillon.txt"
}
emboss() {
  EMBOSS_DATA="$work/emboss" patmatmotifs -sequence "$work/protein.fa" -noprune -outfile "$work/emboss.txt" -auto
}
for run in 1 2 3; do
  q=$(timed quillon)
  e=$(timed emboss)
  echo "run $run: Quillon $q s ($(cat "$work/quillon.txt")); patmatmotifs $e s ($(grep -m1 HitCount "$work/emboss.txt" | tr -d '# '))"
done
