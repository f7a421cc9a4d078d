#!/usr/bin/env bash
# Reading and writing a whole bacterial genome in GenBank, side by side with Biopython's SeqIO
# (Debian python3-biopython) on the same file in the same run, measured alike: each side is a
# whole process from the GenBank file to the GenBank file it writes (start-up, the library's import
# for Biopython, reading, writing), timed by the same script (bench/peer_run.py), best of three
# runs each, with the peak memory. Uses the benchmark program of the build (scripts/quillon.sh
# build):
#   bench/sequence/compare_biopython.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb) from the test data.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
bench="$build/bench/sequence/bench_seqfiles"
runs=${QUILLON_PEER_RUNS:-3}
source "$here/bench/genome_work.sh" "${2:-}"
run() { python3 "$here/bench/peer_run.py" "$runs" "$@"; }
echo "GenBank file read and written again; each side a whole process, file to file"
run "  quillon   " -- "$bench" --roundtrip "$work/genome.gbk" "$work/quillon.gbk"
run "  biopython " -- /usr/bin/python3 "$here/bench/biopython_genbank.py" "$work/genome.gbk" "$work/biopython.gbk"
# The written files hold the same residues.
strip() { sed -n '/^ORIGIN/,/^\/\//p' "$1" | tr -cd 'A-Za-z' | tr a-z A-Z | sed 's/^ORIGIN//'; }
if [ "$(strip "$work/quillon.gbk" | md5sum)" = "$(strip "$work/biopython.gbk" | md5sum)" ]; then
  echo "residues written: identical"
else
  echo "residues written: DIFFERENT" >&2
  exit 1
fi
