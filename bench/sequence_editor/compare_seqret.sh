#!/usr/bin/env bash
# A whole genome read and written in another interchange format, side by side with EMBOSS seqret
# (Debian package emboss) doing the same, in one run, measured alike: each side is a whole process
# from the GenBank file to the file it writes (start-up, reading, writing), timed by the same
# script (bench/peer_run.py), best of three runs each, with the peak memory. Quillon writes
# through a file written beside the target, flushed to the disk and renamed into place; seqret
# writes in place. Uses the benchmark program of the build:
#   bench/sequence_editor/compare_seqret.sh [build-dir] [genome.gbk or .gbk.gz]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
bench="$build/bench/sequence_editor/bench_sequence_editor"
runs=${QUILLON_PEER_RUNS:-3}
source "$here/bench/genome_work.sh" "${2:-}"
run() { python3 "$here/bench/peer_run.py" "$runs" "$@"; }
for format in embl fasta genbank; do
  echo "GenBank file written as $format; each side a whole process, file to file"
  run "  quillon " -- "$bench" --convert "$work/genome.gbk" "$format" "$work/quillon.$format"
  run "  seqret  " -- seqret -sequence "$work/genome.gbk" -outseq "$work/seqret.$format" -osformat2 "$format" -auto
  # Both wrote the same residues.
  letters() { seqret -sequence "$1" -outseq stdout -osformat2 fasta -auto 2>/dev/null | tail -n +2 | tr -d '\n' | tr a-z A-Z | md5sum; }
  if [ "$(letters "$work/quillon.$format")" = "$(letters "$work/seqret.$format")" ]; then
    echo "  $format: residues written are identical"
  else
    echo "  $format: residues written DIFFER" >&2
    exit 1
  fi
done
