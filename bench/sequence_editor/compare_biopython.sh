#!/usr/bin/env bash
# A whole bacterial genome imported into a new sequence document and saved, side by side with
# Biopython's SeqIO (Debian python3-biopython) reading and writing the same GenBank file, in one
# run, measured alike: each side is a whole process from the GenBank file to the file it writes
# (start-up, the library's import for Biopython, reading, saving), timed by the same script
# (bench/peer_run.py), best of three runs each, with the peak memory. Uses the benchmark program
# of the build:
#   bench/sequence_editor/compare_biopython.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb, an 11 MB file) from the test data.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
bench="$build/bench/sequence_editor/bench_sequence_editor"
runs=${QUILLON_PEER_RUNS:-3}
source "$here/bench/genome_work.sh" "${2:-}"
run() { python3 "$here/bench/peer_run.py" "$runs" "$@"; }
echo "GenBank file into a saved document (Quillon) and into a GenBank file (Biopython); each side a whole process"
run "  quillon   " -- "$bench" --import-save "$work/genome.gbk" "$work/quillon.nuc"
run "  biopython " -- /usr/bin/python3 "$here/bench/biopython_genbank.py" "$work/genome.gbk" "$work/biopython.gbk"
