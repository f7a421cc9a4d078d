#!/usr/bin/env bash
# The three-segment search beside EMBOSS fuzznuc on the same genome, in one run, measured alike
# by bench/peer_compare.py (the sides alternated, a warm-up run each, then 5 rounds; medians of
# wall, CPU and peak memory, and of the round-by-round ratios): each side is a whole process from
# the FASTA file to a text file of its hits.
#   - Quillon (bench_segments --search): starts, imports the genome as File > Import does, runs
#     the segment search (TTGACA, 15-19 bases, TATAAT, 3-10 bases, ACG) on both strands into a
#     scratch notebook and writes every chain of its table as a line.
#   - fuzznuc: the equivalent pattern TTGACAN(15,19)TATAATN(3,10)ACG with -complement, reading,
#     searching and writing its report.
# The chains each side found are printed beside the times. Needs the Debian packages emboss and
# time, and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_fuzznuc.sh [build-dir] [genome.gbk or .gbk.gz]
# Without a genome the search runs over a random 5 Mb one. A GenBank genome is first written as
# FASTA by EMBOSS seqret, which both sides then read: for example Methanosarcina acetivorans C2A
# (5.75 Mb), which the Debian package cct-examples ships as
# /usr/share/doc/cct/examples/sample_projects/sample_project_2/comparison_genomes/Methanosarcina_acetivorans.gbk.gz.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/analyses/bench_segments"
source "$here/bench/genome_fasta.sh" "${2:-}"
python3 "$here/bench/peer_compare.py" \
  --title "Segment search TTGACA, 15-19, TATAAT, 3-10, ACG over $genome_name, both strands; each side a whole process, FASTA file to hits file" \
  quillon -- "$bench" --search "$work/genome.fa" "$work/rows.txt" \
  :: fuzznuc -- fuzznuc -sequence "$work/genome.fa" -pattern 'TTGACAN(15,19)TATAATN(3,10)ACG' -complement \
       -outfile "$work/out.fuzznuc" -auto
echo "  chains found: quillon $(wc -l < "$work/rows.txt")," \
     "fuzznuc $(grep -c '^ *[0-9][0-9]* *[0-9][0-9]* *[+-] ' "$work/out.fuzznuc" || true)"
