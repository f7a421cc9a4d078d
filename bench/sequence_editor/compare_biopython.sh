#!/usr/bin/env bash
# A whole bacterial genome imported into a new sequence document and saved, side by side with
# Biopython's SeqIO (Debian python3-biopython) reading and writing the same GenBank file, in one
# run, with each one's time and peak memory. Needs a build with -DQUILLON_BENCH=ON:
#   bench/sequence_editor/compare_biopython.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb, an 11 MB file) from the test data. Each side runs
# three times; the best time of each is compared.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build}
genome=${2:-$here/tests/data/sequence/cct-NC_000913.gbk.gz}
bench="$build/bench/sequence_editor/bench_sequence_editor"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$genome" in
  *.gz) gzip -dc "$genome" > "$work/genome.gbk" ;;
  *) cp "$genome" "$work/genome.gbk" ;;
esac
size_kb=$(( $(stat -c %s "$work/genome.gbk") / 1024 ))
echo "genome: $(head -1 "$work/genome.gbk" | tr -s ' ' | cut -d' ' -f2-3) bp, file $size_kb KB"
for i in 1 2 3; do
  "$bench" --import-save "$work/genome.gbk" "$work/quillon.nuc"
  /usr/bin/python3 - "$work/genome.gbk" "$work/biopython.gbk" <<'PY'
import resource, sys, time
t0 = time.perf_counter()
from Bio import SeqIO
record = SeqIO.read(sys.argv[1], "genbank")
SeqIO.write(record, sys.argv[2], "genbank")
ms = (time.perf_counter() - t0) * 1000
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(f"biopython: read and wrote {len(record.seq)} residues in {ms:.1f} ms; peak memory {peak} KB "
      f"({len(record.features)} features parsed)")
PY
done
echo "(quillon's peak memory counts the program's start-up; its growth while importing and saving is"
echo " the difference to the 'before' figure)"
