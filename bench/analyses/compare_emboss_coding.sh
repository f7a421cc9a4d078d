#!/usr/bin/env bash
# ORFs, codon preference and the coding test over a bacterial genome, side by side with EMBOSS
# getorf, syco and tcode (Debian package emboss) on the same GenBank file, in one run. Both sides
# are whole processes, file to file, timed the same way by bench/peer_compare.py (the sides
# alternated, a warm-up run each, then 5 rounds; medians of wall, CPU and peak memory, and of the
# round-by-round ratios): each reads the GenBank (or FASTA) file, Quillon by importing it into an
# open sequence document as File > Import does and reading it as linear, as EMBOSS reads it,
# analyses it and writes its whole result to
# a file (Quillon: the result objects and every point set in a
# block-stream file as a notebook stores them; EMBOSS: getorf the ORFs' translations as FASTA,
# syco and tcode their plot data or report). Start-up is counted on both sides. Needs a build
# with -DQUILLON_BENCH=ON (and the Debian package time):
#   bench/analyses/compare_emboss_coding.sh [build-dir] [genome.gbk or .gbk.gz] [orfs codonpref tcode]
# The analyses named last are the ones compared (all three when none is named): `... "" orfs`
# sets the ORFs alone beside getorf, the results notebook flushed to the disk and renamed into
# place, getorf's FASTA written in place; then the ORFs of both sides are counted side by side
# (Quillon's read back from its results by a run of its own, which also counts the rare codons it
# marked).
# The settings match: ORFs from stop to stop of at least 100 codons (getorf -find 0 -minsize
# 297); codon preference over 30 codons with the E. coli usage table (syco -window 30 -cfile
# Eecoli.cut); TESTCODE over 200 bases (tcode -window 200; Quillon uses its 198 in whole codons).
# Quillon's start is that of its benchmark programs (bench/sequence_editor/BenchProgram.cpp): a
# user's later start, the preferences and data folders made once (by the warm-up run) and found
# made on every counted run. The benchmark program is built from the program's own start-up steps
# and modules without the window system (ql_program): it loads no Qt library, which a run from
# file to file does not use.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/analyses/bench_coding"
source "$here/bench/genome_work.sh" "${2:-}"
shift $(($# < 2 ? $# : 2))
analyses=("$@")
[ $# -gt 0 ] || analyses=(orfs codonpref tcode)
compare() { python3 "$here/bench/peer_compare.py" "$@"; }
for analysis in "${analyses[@]}"; do
  case "$analysis" in
    orfs)
      compare --title "ORFs from stop to stop, at least 100 codons; each side a whole process, genome file to results file" \
        quillon -- "$bench" --run orfs "$work/genome.gbk" "$work/orfs.nbk" \
        :: "getorf -find 0" -- getorf -sequence "$work/genome.gbk" -find 0 -minsize 297 -outseq "$work/getorf.fa" -auto
      quillon=$("$bench" --run orfs "$work/genome.gbk" "$work/orfs.nbk" --count)
      echo "  ORFs: quillon $(sed 's/^[^:]*: \([0-9]*\) ORFs.*/\1/' <<< "$quillon"), getorf $(grep -c '^>' "$work/getorf.fa");" \
           "quillon also marked $(sed 's/^[^,]*, \([0-9]*\) rare codons.*/\1/' <<< "$quillon") rare codons" ;;
    codonpref)
      compare --title "Codon preference over 30 codons, E. coli usage; each side a whole process, genome file to results file" \
        quillon -- "$bench" --run codonpref "$work/genome.gbk" "$work/codonpref.nbk" \
        :: "syco -window 30" -- syco -sequence "$work/genome.gbk" -cfile Eecoli.cut -window 30 -graph data \
             -goutfile "$work/syco" -outfile "$work/syco.out" -auto ;;
    tcode)
      compare --title "TESTCODE coding test over 200 bases; each side a whole process, genome file to results file" \
        quillon -- "$bench" --run tcode "$work/genome.gbk" "$work/tcode.nbk" \
        :: "tcode -window 200" -- tcode -sequence "$work/genome.gbk" -window 200 -outfile "$work/tcode.out" -auto ;;
    *) echo "unknown analysis: $analysis (orfs, codonpref or tcode)" >&2; exit 2 ;;
  esac
done
echo "files written: $(ls -s --block-size=K "$work" | tr '\n' ' ')"
