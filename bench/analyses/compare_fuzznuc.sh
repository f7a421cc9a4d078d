#!/usr/bin/env bash
# The three-segment search beside EMBOSS fuzznuc on the same 5 Mb genome, in one run: each side
# is timed as a whole process from the FASTA file to a text file of its hits (Quillon: this
# program's file-to-file benchmark run once, reading, searching both strands and writing a line
# per chain; fuzznuc: the equivalent pattern TTGACAN(15,19)TATAATN(3,10)ACG with -complement,
# reading, searching and writing its report). Then the in-process benchmarks, the direct repeats
# over 100 kb included. Needs the Debian package emboss and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_fuzznuc.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build-bench}
bench="$build/bench/analyses/bench_segments"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/random_fasta.py" "$work/genome.fa" genome ACGT 5000000 5
timed() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
echo "Quillon segment search, 5 Mb, both strands, file to file: $(QUILLON_BENCH_GENOME="$work/genome.fa" \
    QUILLON_BENCH_ROWS="$work/rows.txt" timed "$bench" \
    --benchmark_filter=FileToFile --benchmark_min_time=0.001) s (whole process)"
echo "fuzznuc, same pattern and strands, file to file: $(timed fuzznuc -sequence "$work/genome.fa" \
    -pattern 'TTGACAN(15,19)TATAATN(3,10)ACG' -complement -outfile "$work/out.fuzznuc") s (whole process)"
echo "chains found: Quillon $(wc -l < "$work/rows.txt"), fuzznuc $(grep -c '^ *[0-9][0-9]* *[0-9][0-9]* *[+-] ' "$work/out.fuzznuc" || true)"
"$bench" --benchmark_filter='ThreeSegment|DirectRepeats' --benchmark_min_time=0.001
