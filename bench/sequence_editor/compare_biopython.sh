#!/usr/bin/env bash
# A whole bacterial genome imported into a new sequence document and saved, side by side with
# Biopython's SeqIO (Debian python3-biopython) reading and writing the same GenBank file, in one
# run, measured alike by bench/peer_compare.py (the sides alternated, a warm-up run each, then 5
# rounds; medians of wall, CPU and peak memory, and of the round-by-round ratios): each side is a
# whole process from the GenBank file to the file it writes (start-up, the library's import for
# Biopython, reading, saving). Not the same output: Quillon saves a sequence document (the
# residues and the entry's header and features as its comment), Biopython writes GenBank. Needs
# the Debian package time and the benchmark program of the build:
#   bench/sequence_editor/compare_biopython.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb, an 11 MB file) from the test data.
# Quillon's start is that of its benchmark programs (bench/sequence_editor/BenchProgram.cpp): a
# user's later start, the preferences and data folders made once (by the warm-up run) and found
# made on every counted run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/sequence_editor/bench_sequence_editor"
source "$here/bench/genome_work.sh" "${2:-}"
# Headless, as every benchmark program runs.
export QT_QPA_PLATFORM=offscreen
python3 "$here/bench/peer_compare.py" \
  --title "GenBank file into a saved document (Quillon) and into a GenBank file (Biopython); each side a whole process" \
  quillon -- "$bench" --import-save "$work/genome.gbk" "$work/quillon.nuc" \
  :: biopython -- /usr/bin/python3 "$here/bench/biopython_genbank.py" "$work/genome.gbk" "$work/biopython.gbk"
