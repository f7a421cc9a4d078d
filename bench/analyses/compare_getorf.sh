#!/usr/bin/env bash
# ORFs in all six frames of a bacterial genome, side by side with EMBOSS getorf (Debian package
# emboss) on the same GenBank file, in one run, each side a whole process from the GenBank file to
# its results file:
#   quillon  bench_coding --run orfs: the program's start (a second start: preferences and data
#            folders made once, before the first run), the GenBank file read with the program's
#            import, the ORFs from stop to stop of at least 100 codons with their rare codons (E. coli
#            usage table) found in six frames, and the results saved as a notebook keeps them (the
#            result objects and every point set in a block-stream file, written beside the target,
#            flushed to the disk and renamed into place);
#   getorf   -find 0 -minsize 297: the same ORFs (translations between stop codons, at least 297
#            bases), written as FASTA (in place, no flush to the disk).
# The two sides run alternated (quillon, getorf, quillon, getorf ...), one warm-up pair first that
# is not counted, then $QUILLON_PEER_RUNS pairs (default 7, at least 5), every process pinned to the
# same processor. Printed: each side's median wall time, processor time (user and system) and peak
# memory over the pairs, and the median of the pairs' ratios of getorf's wall time to Quillon's
# (above 1: Quillon is faster); the load average before and after. Needs a build with
# -DQUILLON_BENCH=ON:
#   bench/analyses/compare_getorf.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb, an 11 MB file) from the test data.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/analyses/bench_coding"
pairs=${QUILLON_PEER_RUNS:-7}
[ "$pairs" -ge 5 ] || pairs=5
source "$here/bench/genome_work.sh" "${2:-}"
cpu=$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')

quillon_side=("$bench" --run orfs "$work/genome.gbk" "$work/orfs.nbk")
getorf_side=(getorf -sequence "$work/genome.gbk" -find 0 -minsize 297 -outseq "$work/getorf.fa" -auto)

# One whole run of a side, pinned: appends "wall-seconds cpu-seconds peak-KB" to the side's file.
run_side() {
  local out=$1
  shift
  if ! /usr/bin/time -o "$work/time" -f "%e %U %S %M" taskset -c "$cpu" "$@" > /dev/null 2> "$work/stderr"; then
    cat "$work/stderr" >&2
    echo "FAILED: $*" >&2
    exit 1
  fi
  awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$work/time" >> "$out"
}

echo "ORFs in six frames, at least 100 codons; each side a whole process, GenBank file to saved results file"
echo "  load average before: $(cut -d' ' -f1-3 /proc/loadavg); every process pinned to processor $cpu;" \
     "1 warm-up pair, then $pairs pairs alternated"
run_side "$work/warm" "${quillon_side[@]}"
run_side "$work/warm" "${getorf_side[@]}"
: > "$work/quillon"
: > "$work/getorf"
for ((i = 0; i < pairs; i++)); do
  run_side "$work/quillon" "${quillon_side[@]}"
  run_side "$work/getorf" "${getorf_side[@]}"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
for side in quillon getorf; do
  printf '  %-8s median wall %5.0f ms, processor %5.0f ms, peak memory %3.0f MB\n' "$side:" \
    "$(cut -d' ' -f1 "$work/$side" | median | awk '{ print $1 * 1000 }')" \
    "$(cut -d' ' -f2 "$work/$side" | median | awk '{ print $1 * 1000 }')" \
    "$(cut -d' ' -f3 "$work/$side" | median | awk '{ print $1 / 1024 }')"
done
ratio=$(paste -d' ' "$work/quillon" "$work/getorf" | awk '{ print $4 / $1 }' | median)
printf '  getorf wall / quillon wall, median of the %d pairs: %.2f\n' "$pairs" "$ratio"
echo "  load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "results: quillon $(( $(stat -c %s "$work/orfs.nbk") / 1024 )) KB notebook file" \
     "($("$bench" --run orfs "$work/genome.gbk" "$work/orfs.nbk" | sed 's/ in .*//')), getorf" \
     "$(( $(stat -c %s "$work/getorf.fa") / 1024 )) KB FASTA file ($(grep -c '^>' "$work/getorf.fa") ORFs)"
