#!/usr/bin/env bash
# Reading alone: a whole genome in GenBank, EMBL and FASTA read into a new sequence document's
# storage as File > Import reads it (the format found from the file, then the entry read: name,
# comment, residues into the document's block streams), each file in a process of its own, five
# reads each; beside it the machine's memory copy bandwidth (a memcpy of 512 MB) measured in the
# same run on the same processor. Prints MB/s of the file (median and best), the bytes read from
# the file per reading and the peak memory. The EMBL and FASTA files are written from the GenBank
# one by EMBOSS seqret (Debian package emboss), the EMBL one with its features; none is kept.
#   bench/sequence_editor/read_genomes.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb, an 11 MB GenBank file) from the test data.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/sequence_editor/bench_sequence_editor"
runs=${QUILLON_READ_RUNS:-5}
source "$here/bench/genome_work.sh" "${2:-}"
seqret -sequence "$work/genome.gbk" -feature -outseq "$work/genome.embl" -osformat2 embl -auto
seqret -sequence "$work/genome.gbk" -outseq "$work/genome.fa" -osformat2 fasta -auto
# Every process on the same processor: the last one this script may use.
cpu=$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')
pin() { taskset -c "$cpu" "$@"; }
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); processor $cpu"
pin "$bench" --copy-bandwidth 512
for file in genome.gbk genome.embl genome.fa; do
  pin "$bench" --read "$work/$file" "$runs"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
