# Sourced by the comparison scripts that search a genome's residues in a FASTA file: makes a
# scratch folder ($work, gone when the script ends) and puts the genome there as $work/genome.fa,
# with $genome_name saying what it is. Without an argument the genome is a random 5 Mb one
# (bench/random_fasta.py, the same letters on every machine); a GenBank file (.gbk, or .gbk.gz)
# or a FASTA file is written as FASTA by EMBOSS seqret (Debian package emboss), its residues in
# upper case.
#   source "$here/bench/genome_fasta.sh" [genome.gbk or .gbk.gz]
if [ -z "${1:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  python3 "$here/bench/random_fasta.py" "$work/genome.fa" genome ACGT 5000000 5
  genome_name="a random 5 Mb genome"
else
  source "$here/bench/genome_work.sh" "$1"
  seqret -sequence "$work/genome.gbk" -supper -outseq "$work/genome.fa" -osformat2 fasta -auto
  genome_name="$(sed -n 's/^DEFINITION  //p' "$work/genome.gbk" | head -1 | sed 's/[.,]* *$//')"
  # A FASTA file has no DEFINITION line: its first header names it.
  [ -n "$genome_name" ] || genome_name="$(head -1 "$work/genome.gbk" | cut -c2- | cut -d' ' -f1)"
  genome_name="$genome_name ($(( $(grep -v '^>' "$work/genome.fa" | tr -d '\n' | wc -c) )) bp)"
fi
