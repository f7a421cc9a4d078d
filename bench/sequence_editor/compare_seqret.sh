#!/usr/bin/env bash
# A whole genome read and written in another interchange format, side by side with EMBOSS seqret
# (Debian package emboss) doing the same, in one run, measured alike by bench/peer_compare.py (the
# sides alternated, a warm-up run each, then 5 rounds; medians of wall, CPU and peak memory, and
# of the round-by-round ratios): each side is a whole process from the GenBank file to the file it
# writes (start-up, reading, writing). Neither writes the features: seqret runs without -feature,
# and Quillon's interchange writers write the residues under a header line of their own (its
# import keeps the entry's header and features as the sequence's comment, read but not written).
# Quillon writes through a file written beside the target, flushed to the disk and renamed into
# place; seqret writes in place. Needs the Debian package time and the benchmark program of the
# build:
#   bench/sequence_editor/compare_seqret.sh [build-dir] [genome.gbk or .gbk.gz]
# Quillon's start is that of its benchmark programs (bench/sequence_editor/BenchProgram.cpp): a
# user's later start, the preferences and data folders made once (by the warm-up run) and found
# made on every counted run. The benchmark program is built from the program's own start-up steps
# and modules without the window system (ql_program): it loads no Qt library, which a run from
# file to file does not use.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/sequence_editor/bench_sequence_editor"
source "$here/bench/genome_work.sh" "${2:-}"
# Headless, as every benchmark program runs.
export QT_QPA_PLATFORM=offscreen
for format in embl fasta genbank; do
  python3 "$here/bench/peer_compare.py" \
    --title "GenBank file written as $format, without features; each side a whole process, file to file" \
    quillon -- "$bench" --convert "$work/genome.gbk" "$format" "$work/quillon.$format" \
    :: seqret -- seqret -sequence "$work/genome.gbk" -outseq "$work/seqret.$format" -osformat2 "$format" -auto
  # Both wrote the same residues.
  letters() { seqret -sequence "$1" -outseq stdout -osformat2 fasta -auto 2>/dev/null | tail -n +2 | tr -d '\n' | tr a-z A-Z | md5sum; }
  if [ "$(letters "$work/quillon.$format")" = "$(letters "$work/seqret.$format")" ]; then
    echo "  $format: residues written are identical"
  else
    echo "  $format: residues written DIFFER" >&2
    exit 1
  fi
done
