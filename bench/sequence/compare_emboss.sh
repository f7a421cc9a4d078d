#!/usr/bin/env bash
# Pattern search side by side with EMBOSS fuzznuc and fuzzpro on the same sequences and the same
# patterns, in one run, measured alike by bench/peer_compare.py (the sides alternated, a
# warm-up run each, then 5 rounds; medians of wall, CPU and peak memory, and of the round-by-round
# ratios): each side is a whole process from the FASTA file to a file of every hit (start-up,
# reading the file, the search, writing each hit's start, end, strand and matched residues).
# Quillon (bench_sequence --search) imports the file as File > Import does and searches with the
# program's PROSITE matcher, or with the segment search's one-pass pattern scan on both strands.
# The hits of both sides are then compared one by one. Needs the Debian packages emboss and time
# and the benchmark program of the build (scripts/quillon.sh build):
#   bench/sequence/compare_emboss.sh [build-dir] [genome.gbk or .gbk.gz]
# The DNA searched is 5 Mb of random letters, or the genome given (written as FASTA by EMBOSS
# seqret, see bench/genome_fasta.sh); the protein is always 5 Mb of random letters.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/sequence/bench_sequence"
if [ -n "${2:-}" ]; then
  source "$here/bench/genome_fasta.sh" "$2"
  dna="$work/genome.fa"
  dna_name="$genome_name"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  dna="$work/dna.fa"
  dna_name="5 Mb of DNA"
fi
python3 - "$work" <<'PY'
import random, sys
d = sys.argv[1]
random.seed(5)
for name, alphabet in (("dna", "ACGT"), ("protein", "ARNDCQEGHILKMFPSTWYV")):
    s = "".join(random.choice(alphabet) for _ in range(5_000_000))
    with open(f"{d}/{name}.fa", "w") as f:
        f.write(f">{name}\n")
        for i in range(0, len(s), 60):
            f.write(s[i:i + 60] + "\n")
PY
compare() { python3 "$here/bench/peer_compare.py" "$@"; }
# The hits written by both sides, the same when each (start, end, strand) is: Quillon writes
# "start<TAB>end<TAB>strand<TAB>text", EMBOSS a report line "start end [strand] pattern mismatch text".
same_hits() {
  python3 - "$1" "$2" <<'PY'
import re, sys
ours = {tuple(line.split("\t")[:3]) for line in open(sys.argv[1])}
theirs = set()
for line in open(sys.argv[2]):
    m = re.match(r"^\s*(\d+)\s+(\d+)\s+([+-])?", line)
    if m:
        theirs.add((m.group(1), m.group(2), m.group(3) or "+"))
print(f"  hits: quillon {len(ours)}, EMBOSS {len(theirs)}: {'the same' if ours == theirs else 'DIFFERENT'}")
sys.exit(0 if ours == theirs else 1)
PY
}
compare --title "PROSITE pattern N-{P}-[ST]-{P} over 5 Mb of protein; each side a whole process, FASTA file to every hit" \
  quillon -- "$bench" --search "$work/protein.fa" "N-{P}-[ST]-{P}" "$work/p.quillon" \
  :: fuzzpro -- fuzzpro -sequence "$work/protein.fa" -pattern 'N-{P}-[ST]-{P}' -outfile "$work/p.out" -auto
same_hits "$work/p.quillon" "$work/p.out"
compare --title "Ambiguity pattern GGNCCRY (both strands) over $dna_name; each side a whole process, FASTA file to every hit" \
  quillon -- "$bench" --search "$dna" GGNCCRY "$work/n.quillon" \
  :: fuzznuc -- fuzznuc -sequence "$dna" -pattern GGNCCRY -complement -outfile "$work/n.out" -auto
same_hits "$work/n.quillon" "$work/n.out"
