#!/usr/bin/env bash
# A whole bacterial genome imported into a new sequence document and saved, side by side with
# Biopython's SeqIO (Debian python3-biopython) reading and writing the same GenBank file, in one
# run, with each one's time and peak memory. Uses the benchmark program of the build:
#   bench/sequence_editor/compare_biopython.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb, an 11 MB file) from the test data. Each side runs
# three times; the best time of each is compared.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
bench="$build/bench/sequence_editor/bench_sequence_editor"
source "$here/bench/genome_work.sh" "${2:-}"
for i in 1 2 3; do
  "$bench" --import-save "$work/genome.gbk" "$work/quillon.nuc"
  /usr/bin/python3 "$here/bench/biopython_genbank.py" "$work/genome.gbk" "$work/biopython.gbk"
done
echo "(quillon's peak memory counts the program's start-up; its growth while importing and saving is"
echo " the difference to the 'before' figure)"
