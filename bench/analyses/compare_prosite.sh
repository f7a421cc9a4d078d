#!/usr/bin/env bash
# The PROSITE motif search beside EMBOSS patmatmotifs on the same files, whole process against
# whole process, measured alike by bench/peer_compare.py (the sides alternated, a warm-up run
# each, then 5 rounds; medians of wall, CPU and peak memory, and of the round-by-round ratios):
# 1,300 generated PROSITE patterns (prosite.dat and prosite.doc written by bench_prosite) over a
# 30,000-residue protein (FASTA). Each side's motifs are installed first and not timed
# (prosextract for EMBOSS; the program's own conversion for Quillon).
#   - Quillon (bench_prosite --search): starts, imports the protein as File > Import does, reads
#     the motif file batch by batch, searches every motif into a scratch notebook and writes every
#     hit (the motif, then each hit's first residue and matched residues).
#   - patmatmotifs -noprune: starts, reads its motif index and the sequence, searches every
#     pattern and writes its report (every hit).
# The numbers of hits both found are printed. Needs the Debian packages emboss and time, and a
# build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_prosite.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/analyses/bench_prosite"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prosite" "$work/emboss/PROSITE" "$work/home"
python3 "$here/bench/random_fasta.py" "$work/protein.fa" protein ARNDCQEGHILKMFPSTWYV 30000 11
# Each side's own data: Quillon's data folders in $QUILLON_BENCH_HOME, EMBOSS's motif index in
# $EMBOSS_DATA (neither program reads the other's variable).
export QUILLON_BENCH_HOME="$work/home" EMBOSS_DATA="$work/emboss" QT_QPA_PLATFORM=offscreen
QUILLON_BENCH_WRITE_PROSITE="$work/prosite" "$bench"
prosextract -prositedir "$work/prosite" -auto >/dev/null
QUILLON_BENCH_INSTALL_PROSITE="$work/prosite" "$bench"
python3 "$here/bench/peer_compare.py" \
  --title "PROSITE motif search, 1,300 patterns over 30,000 residues; each side a whole process, FASTA file to every hit" \
  quillon -- "$bench" --search "$work/protein.fa" "$work/quillon.txt" \
  :: patmatmotifs -- patmatmotifs -sequence "$work/protein.fa" -noprune \
       -outfile "$work/emboss.txt" -auto
echo "  hits: quillon $(awk -F'\t' '$1 != "" { s += $3 } END { print s }' "$work/quillon.txt")," \
     "patmatmotifs $(sed -n 's/^# HitCount: *//p' "$work/emboss.txt" | head -1)"
