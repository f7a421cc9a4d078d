#!/usr/bin/env bash
# Reading and writing a whole bacterial genome in GenBank, side by side with Biopython's SeqIO
# (Debian python3-biopython) on the same file in the same run, measured alike by
# bench/peer_compare.py (the sides alternated, a warm-up run each, then 5 rounds; medians of wall,
# CPU and peak memory, and of the round-by-round ratios): each side is a whole process from the
# GenBank file to the GenBank file it writes (start-up, the library's import for Biopython,
# reading the header, features and residues, writing them all again). Needs the Debian package
# time and the benchmark program of the build (scripts/quillon.sh build):
#   bench/sequence/compare_biopython.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb) from the test data.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/sequence/bench_seqfiles"
source "$here/bench/genome_work.sh" "${2:-}"
python3 "$here/bench/peer_compare.py" \
  --title "GenBank file read and written again; each side a whole process, file to file" \
  quillon -- "$bench" --roundtrip "$work/genome.gbk" "$work/quillon.gbk" \
  :: biopython -- /usr/bin/python3 "$here/bench/biopython_genbank.py" "$work/genome.gbk" "$work/biopython.gbk"
# The written files hold the same residues.
strip() { sed -n '/^ORIGIN/,/^\/\//p' "$1" | tr -cd 'A-Za-z' | tr a-z A-Z | sed 's/^ORIGIN//'; }
if [ "$(strip "$work/quillon.gbk" | md5sum)" = "$(strip "$work/biopython.gbk" | md5sum)" ]; then
  echo "residues written: identical"
else
  echo "residues written: DIFFERENT" >&2
  exit 1
fi
