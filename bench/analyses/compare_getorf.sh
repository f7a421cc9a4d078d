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
# Both sides are measured alike by bench/peer_compare.py: a warm-up run each, then the sides
# alternated (quillon, getorf, quillon, getorf ...) for $QUILLON_PEER_PAIRS rounds (default 5),
# every process pinned to the same processor; printed are each side's median wall time, processor
# time (user and system) and peak memory, and the median of the round-by-round ratios of getorf's
# times to Quillon's (above 1: Quillon is faster), with the load average before and after. Needs
# the Debian packages emboss and time, and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_getorf.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb, an 11 MB file) from the test data.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/analyses/bench_coding"
source "$here/bench/genome_work.sh" "${2:-}"
# Headless, as every benchmark program runs.
export QT_QPA_PLATFORM=offscreen
python3 "$here/bench/peer_compare.py" \
  --title "ORFs in six frames, at least 100 codons; each side a whole process, GenBank file to saved results file" \
  quillon -- "$bench" --run orfs "$work/genome.gbk" "$work/orfs.nbk" \
  :: "getorf -find 0" -- getorf -sequence "$work/genome.gbk" -find 0 -minsize 297 -outseq "$work/getorf.fa" -auto
echo "results: quillon $(( $(stat -c %s "$work/orfs.nbk") / 1024 )) KB notebook file" \
     "($("$bench" --run orfs "$work/genome.gbk" "$work/orfs.nbk" | sed 's/ in .*//')), getorf" \
     "$(( $(stat -c %s "$work/getorf.fa") / 1024 )) KB FASTA file ($(grep -c '^>' "$work/getorf.fa") ORFs)"
