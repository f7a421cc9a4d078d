#!/usr/bin/env bash
# Every comparison with a peer tool, one after another, each printing both sides
# (bench/peer_compare.py: the sides alternated, a warm-up run each, then 5 rounds; medians of wall,
# CPU and peak memory, and of the round-by-round ratios), with the machine and its load first.
# The whole run takes about 40 minutes on a shared, loaded 8-core machine (EMBOSS restrict and
# needle's 101 alignments take minutes a run). A comparison that fails is reported and the others still run;
# the answer is 1 when any failed.
#   bench/compare_all.sh [build-dir]
# Needs the Debian packages emboss, clustalw, python3-biopython and time, and a build with
# -DQUILLON_BENCH=ON (scripts/quillon.sh build, or cmake with -DQUILLON_BENCH=ON and the bench_*
# targets).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
echo "machine: $(nproc) processors, $(sed -n 's/^model name\t*: //p' /proc/cpuinfo | head -1);" \
     "$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo); load average $(cut -d' ' -f1-3 /proc/loadavg)"
failed=()
for script in analyses/compare_restrict.sh analyses/compare_emboss.sh analyses/compare_emboss_coding.sh \
              analyses/compare_emboss_comparison.sh analyses/compare_clustalw.sh analyses/compare_garnier.sh \
              analyses/compare_iep.sh analyses/compare_prosite.sh analyses/compare_fuzznuc.sh \
              sequence/compare_emboss.sh sequence/compare_biopython.sh sequence_editor/compare_seqret.sh \
              sequence_editor/compare_biopython.sh; do
  echo
  echo "== bench/$script"
  "$here/bench/$script" "$build" || failed+=("$script")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
