#!/usr/bin/env bash
# ORFs, codon preference and the coding test over a bacterial genome, side by side with EMBOSS
# getorf, syco and tcode (Debian package emboss) on the same GenBank file, in one run. Both sides
# are whole processes, file to file, timed the same way: each reads the GenBank file, analyses it
# and writes its whole result to a file (Quillon: the result objects and every point set in a
# block-stream file as a notebook stores them; EMBOSS: getorf the ORFs' translations as FASTA,
# syco and tcode their plot data or report). Start-up is counted on both sides. Needs a build
# with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_emboss_coding.sh [build-dir] [genome.gbk or .gbk.gz]
# The settings match: ORFs from stop to stop of at least 100 codons (getorf -find 0 -minsize
# 297); codon preference over 30 codons with the E. coli usage table (syco -window 30 -cfile
# Eecoli.cut); TESTCODE over 200 bases (tcode -window 200; Quillon uses its 198 in whole codons).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
bench="$build/bench/analyses/bench_coding"
source "$here/bench/genome_work.sh" "${2:-}"
timed() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo "$(( (t1 - t0) / 1000000 ))"; }
for i in 1 2 3; do
  echo "round $i"
  echo "  quillon ORFs:             $(timed "$bench" --run orfs "$work/genome.gbk" "$work/orfs.nbk") ms"
  echo "  getorf -find 0:           $(timed getorf -sequence "$work/genome.gbk" -find 0 -minsize 297 -outseq "$work/getorf.fa") ms"
  echo "  quillon codon preference: $(timed "$bench" --run codonpref "$work/genome.gbk" "$work/codonpref.nbk") ms"
  echo "  syco -window 30:          $(timed syco -sequence "$work/genome.gbk" -cfile Eecoli.cut -window 30 -graph data -goutfile "$work/syco" -outfile "$work/syco.out") ms"
  echo "  quillon coding test:      $(timed "$bench" --run tcode "$work/genome.gbk" "$work/tcode.nbk") ms"
  echo "  tcode -window 200:        $(timed tcode -sequence "$work/genome.gbk" -window 200 -outfile "$work/tcode.out") ms"
done
echo "files written: $(ls -s --block-size=K "$work" | tr '\n' ' ')"
