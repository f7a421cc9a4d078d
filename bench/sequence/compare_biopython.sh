#!/usr/bin/env bash
# Reading and writing a whole bacterial genome in GenBank, side by side with Biopython
# (Debian python3-biopython) on the same file in the same run, measured alike by
# bench/peer_compare.py (the sides alternated, a warm-up run each, then 5 rounds; medians of wall,
# CPU and peak memory, and of the round-by-round ratios): each side is a whole process from the
# GenBank file to the GenBank file it writes (start-up, the library's import for Biopython,
# reading, writing). The two sides do not write the same entry, and the two comparisons say so:
#   - Quillon (bench_seqfiles --roundtrip) reads the entry (its header and feature table kept as
#     the sequence's comment text, not parsed into features; the residues) and writes LOCUS,
#     DEFINITION, ORIGIN and the residues: no FEATURES (the program's GenBank export writes no
#     features) and no other header lines.
#   - Like with like, as near as Biopython allows: its GenBank scanner with do_features=False
#     reads the entry past its feature table without parsing it, and SeqIO writes the header lines
#     Biopython keeps (LOCUS to COMMENT, some dozens of lines) and the residues, no FEATURES.
#   - Not like with like: SeqIO.read parses every feature into objects and SeqIO.write writes the
#     header, every feature and the residues: far more work than Quillon's side does.
# Afterwards it prints what each side wrote (lines, header keywords, features and CDS) and checks
# that the residues written are the same. Needs the Debian package time and the benchmark program
# of the build (scripts/quillon.sh build):
#   bench/sequence/compare_biopython.sh [build-dir] [genome.gbk or .gbk.gz]
# The default genome is E. coli K-12 (4.6 Mb) from the test data.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/sequence/bench_seqfiles"
source "$here/bench/genome_work.sh" "${2:-}"
# What a GenBank file holds: its lines, its header keywords in order, its features and CDS.
describe() {
  python3 - "$@" <<'PY'
import sys
for argument in sys.argv[1:]:
    label, path = argument.split("=", 1)
    lines = features = cds = 0
    keywords = {}
    in_features = False
    for line in open(path):
        lines += 1
        if line.startswith("FEATURES"):
            in_features = True
        elif line.startswith("ORIGIN"):
            in_features = False
        elif in_features:
            if line.startswith("     ") and line[5:6] not in (" ", ""):
                features += 1
                cds += line.split()[0] == "CDS"
            continue
        if line[:1].isalpha():
            keywords.setdefault(line.split()[0], None)
    print(f"  {label}: {lines:,} lines; {', '.join(keywords)}; {features:,} features ({cds:,} CDS)")
PY
}
features=$(python3 - "$work/genome.gbk" <<'PY'
import sys
inside = False
count = 0
for line in open(sys.argv[1]):
    if line.startswith("FEATURES"):
        inside = True
    elif line.startswith("ORIGIN"):
        break
    elif inside and line.startswith("     ") and line[5:6] not in (" ", ""):
        count += 1
print(f"{count:,}")
PY
)
python3 "$here/bench/peer_compare.py" \
  --title "GenBank file read and written again without features on both sides (Quillon: LOCUS, DEFINITION, ORIGIN, residues; Biopython, its scanner not parsing the $features features: its header lines, residues); each side a whole process, file to file" \
  quillon -- "$bench" --roundtrip "$work/genome.gbk" "$work/quillon.gbk" \
  :: biopython -- /usr/bin/python3 "$here/bench/biopython_genbank.py" --without-features "$work/genome.gbk" \
       "$work/biopython-plain.gbk"
python3 "$here/bench/peer_compare.py" \
  --title "NOT like with like: Quillon writes no features (LOCUS, DEFINITION, ORIGIN, residues), Biopython parses and writes all $features features and its header lines; each side a whole process, file to file" \
  quillon -- "$bench" --roundtrip "$work/genome.gbk" "$work/quillon.gbk" \
  :: biopython -- /usr/bin/python3 "$here/bench/biopython_genbank.py" "$work/genome.gbk" "$work/biopython.gbk"
echo "written:"
describe "read (the genome)=$work/genome.gbk" "quillon=$work/quillon.gbk" \
         "biopython without features=$work/biopython-plain.gbk" "biopython with features=$work/biopython.gbk"
# The written files hold the same residues.
strip() { sed -n '/^ORIGIN/,/^\/\//p' "$1" | tr -cd 'A-Za-z' | tr a-z A-Z | sed 's/^ORIGIN//'; }
reference=$(strip "$work/quillon.gbk" | md5sum)
for other in biopython-plain.gbk biopython.gbk; do
  if [ "$(strip "$work/$other" | md5sum)" != "$reference" ]; then
    echo "residues written: DIFFERENT ($other)" >&2
    exit 1
  fi
done
echo "residues written: identical on every side"
