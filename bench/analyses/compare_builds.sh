#!/usr/bin/env bash
# The analyses that write point sets, in an older build beside this one: whole process against
# whole process, measured alike by bench/peer_compare.py (a warm-up run each, then the sides in
# turn, medians of wall, CPU and peak memory, and of the round-by-round ratios). The older build
# runs a second time as a third side, so that each figure stands beside what the same build makes
# of itself on this machine at this load. Each run reads a file and writes its results:
#   - Garnier-Robson over 313,144 residues of E. coli K-12's proteins (its CDS translations
#     joined): the four sum curves, the state strip and the squiggle; every residue's state
#     written (bench_predictions --garnier);
#   - the hydropathy profile of 30,000 random residues, window 19, every point written
#     (bench_analyses --hydropathy);
#   - GC along a random 5 Mb sequence, window 20, every point written
#     (bench_analyses --composition-along);
#   - the pH titration of 20,000,000 random residues: three curves and the pI written
#     (bench_physchar --titration); a run of some 300 ms, most of it reading the file and counting
#     the residues, long enough that the verdict does not turn on the spread of a short run;
#   - the ORFs of E. coli K-12 (4.6 Mb GenBank) with its rare codons, stored as a notebook stores
#     them (bench_coding --run orfs).
# The two builds' outputs must be the same, byte for byte. The goal, for each: the processor time
# of this build at most the older build's (a ratio of 1.00), give or take how far the older build
# strays from itself in the same run; "met" or "NOT MET" is printed, and the script answers 1 when
# a goal is not met or an output differs. Needs python3-biopython and a build of each with
# -DQUILLON_BENCH=ON:
#   bench/analyses/compare_builds.sh older-build-dir [this-build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
old=$(cd "$1" && pwd)
new=$(cd "${2:-$here/build}" && pwd)
source "$here/bench/genome_work.sh" ""
export QT_QPA_PLATFORM=offscreen
python3 "$here/bench/random_fasta.py" "$work/protein.fa" protein ARNDCQEGHILKMFPSTWYV 30000 11
python3 "$here/bench/random_fasta.py" "$work/genome.fa" genome ACGT 5000000 12
python3 "$here/bench/random_fasta.py" "$work/titration.fa" protein ARNDCQEGHILKMFPSTWYV 20000000 11
/usr/bin/python3 "$here/bench/proteins_fasta.py" "$work/genome.gbk" "$work/proteins.fa" 313144
echo "older build: $old"
echo "this build:  $new"
status=0
compare() {
  local title=$1 program=$2 option=$3 input=$4 output=$5 report
  report=$(python3 "$here/bench/peer_compare.py" --title "$title" \
    older -- "$old/bench/analyses/$program" $option "$work/$input" "$work/old.$output" \
    :: this -- "$new/bench/analyses/$program" $option "$work/$input" "$work/new.$output" \
    :: "older again" -- "$old/bench/analyses/$program" $option "$work/$input" "$work/again.$output")
  echo "$report"
  if ! cmp -s "$work/old.$output" "$work/new.$output"; then
    echo "  NOT MET: the two builds' outputs differ"
    status=1
    return
  fi
  # The median CPU ratios of this build and of the older one's second run to the older build.
  local this again
  this=$(sed -n 's/^  this \/ older: .* CPU \([0-9.]*\)x .*/\1/p' <<<"$report")
  again=$(sed -n 's/^  older again \/ older: .* CPU \([0-9.]*\)x .*/\1/p' <<<"$report")
  local verdict=met
  python3 -c "import sys; t, a = map(float, sys.argv[1:]); sys.exit(0 if t <= 1 + abs(a - 1) else 1)" \
    "$this" "$again" || { verdict="NOT MET"; status=1; }
  echo "  the same output; this build's processor time ${this}x the older's (the older's own second run ${again}x; goal: at most 1.00 give or take that): $verdict"
}
compare "Garnier-Robson over 313,144 residues of E. coli K-12's proteins" bench_predictions --garnier proteins.fa states.txt
compare "Hydropathy (Kyte-Doolittle, window 19) over 30,000 residues" bench_analyses --hydropathy protein.fa hydropathy.txt
compare "GC along 5 Mb, window 20" bench_analyses --composition-along genome.fa gc.txt
compare "pH titration and pI of 20,000,000 residues" bench_physchar --titration titration.fa titration.txt
compare "ORFs of E. coli K-12 with its rare codons, stored as a notebook stores them" bench_coding "--run orfs" genome.gbk orfs.nbk
exit "$status"
