#!/usr/bin/env bash
# A whole genome read and written in another interchange format, side by side with EMBOSS seqret
# (Debian package emboss) doing the same, in one run. Uses the benchmark program of the build:
#   bench/sequence_editor/compare_seqret.sh [build-dir] [genome.gbk or .gbk.gz]
# Each conversion runs three times on each side. Quillon's figure is the reading and writing
# alone (its start-up, which reads the program's resources, is not counted); seqret's is its whole
# run, of which its start-up is about 30 ms on this kind of machine (a one-residue file).
# Quillon writes through a file written beside the target, flushed to the disk and renamed into
# place; seqret writes in place.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
bench="$build/bench/sequence_editor/bench_sequence_editor"
source "$here/bench/genome_work.sh" "${2:-}"
timed() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo "$(( (t1 - t0) / 1000000 ))"; }
printf '>a\nACGT\n' > "$work/tiny.fa"
echo "seqret start-up alone: $(timed seqret -sequence "$work/tiny.fa" -outseq "$work/tiny.out" -osformat2 fasta -auto) ms"
for format in embl fasta genbank; do
  for i in 1 2 3; do
    "$bench" --convert "$work/genome.gbk" "$format" "$work/quillon.$format"
    echo "seqret: read and written in $(timed seqret -sequence "$work/genome.gbk" -outseq "$work/seqret.$format" -osformat2 "$format" -auto) ms ($format, whole run)"
  done
  # Both wrote the same residues.
  letters() { seqret -sequence "$1" -outseq stdout -osformat2 fasta -auto 2>/dev/null | tail -n +2 | tr -d '\n' | tr a-z A-Z | md5sum; }
  if [ "$(letters "$work/quillon.$format")" = "$(letters "$work/seqret.$format")" ]; then
    echo "$format: residues written are identical"
  else
    echo "$format: residues written DIFFER" >&2
    exit 1
  fi
done
