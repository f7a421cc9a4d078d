#!/usr/bin/env bash
# Reading and writing a whole bacterial genome in GenBank, side by side with Biopython's SeqIO
# (Debian python3-biopython) on the same file in the same run, with each one's time and peak
# memory. Uses the benchmark program of the build (scripts/quillon.sh build):
#   bench/sequence/compare_biopython.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb) from the test data.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
genome=${2:-$here/tests/data/sequence/cct-NC_000913.gbk.gz}
bench="$build/bench/sequence/bench_seqfiles"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$genome" in
  *.gz) gzip -dc "$genome" > "$work/genome.gbk" ;;
  *) cp "$genome" "$work/genome.gbk" ;;
esac
size_kb=$(( $(stat -c %s "$work/genome.gbk") / 1024 ))
echo "genome: $(head -1 "$work/genome.gbk" | tr -s ' ' | cut -d' ' -f2-3) bp, file $size_kb KB"
"$bench" --roundtrip "$work/genome.gbk" "$work/quillon.gbk"
/usr/bin/python3 - "$work/genome.gbk" "$work/biopython.gbk" <<'PY'
import resource, sys, time
t0 = time.perf_counter()
from Bio import SeqIO
record = SeqIO.read(sys.argv[1], "genbank")
SeqIO.write(record, sys.argv[2], "genbank")
ms = (time.perf_counter() - t0) * 1000
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(f"biopython: {len(record.seq)} residues read and written in {ms:.1f} ms; peak memory {peak} KB "
      f"({len(record.features)} features parsed)")
PY
# The written files hold the same residues.
strip() { sed -n '/^ORIGIN/,/^\/\//p' "$1" | tr -cd 'A-Za-z' | tr a-z A-Z | sed 's/^ORIGIN//'; }
if [ "$(strip "$work/quillon.gbk" | md5sum)" = "$(strip "$work/biopython.gbk" | md5sum)" ]; then
  echo "residues written: identical"
else
  echo "residues written: DIFFERENT" >&2
  exit 1
fi
