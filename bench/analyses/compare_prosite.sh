#!/usr/bin/env bash
# The PROSITE motif search beside EMBOSS patmatmotifs with the real PROSITE patterns, whole process
# against whole process, measured alike by bench/peer_compare.py (the sides alternated, a warm-up
# run each, then 5 rounds; medians of wall, CPU and peak memory, and of the round-by-round ratios),
# once for each size of protein.
#   - The patterns: a user's own copy of PROSITE, installed on each side as its user would, and
#     not timed. Debian's package ncbi-data ships PROSITE release 14.0's prosite.dat as
#     ncbipros.dat: it is in prosite.dat's format (with the RS lines of the SEALS scripts that
#     made it, which neither side reads) and its 1,282 patterns are taken as they are; the
#     package emboss-test ships a prosite.doc. Both are copied, unchanged, under the names
#     prosite.dat and prosite.doc into a scratch folder, from which prosextract makes EMBOSS's
#     motif index and the program's own installation (Install PROSITE Files) its motif files. The
#     repository ships neither. $QUILLON_PROSITE_DAT and $QUILLON_PROSITE_DOC name other copies.
#   - The proteins: the translations of the CDS of E. coli K-12 (tests/data/sequence/
#     cct-NC_000913.gbk.gz, read by Biopython) joined into one protein of 1,351,322 residues; a
#     size is that many residues from its start (beyond its length the joined translations
#     follow again), in a FASTA file.
#   - Quillon (bench_prosite --search): starts, imports the protein as File > Import does, reads
#     the motif file batch by batch, searches every motif into a scratch notebook and writes every
#     hit (the motif, then each hit's first residue and matched residues).
#   - patmatmotifs -noprune: starts, reads its motif index and the sequence, searches every
#     pattern and writes its report (every hit).
# The hits of the two sides (motif, first and last residue) are compared after each size: the
# script fails when they differ, and prints their number when they agree. patmatmotifs reads a '>'
# inside brackets ("[G>]": G, or the end of the sequence) as the end alone, so it finds such a
# motif (PYROKININ and TACHYKININ in release 14.0) only at the end of a sequence: for those the
# hits only Quillon finds are counted and printed apart. Needs the Debian
# packages emboss, emboss-test, ncbi-data, python3-biopython and time, and a build with
# -DQUILLON_BENCH=ON:
#   bench/analyses/compare_prosite.sh [build-dir] [residues ...]
# (default sizes 30000 300000 1351322 2600000).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
shift $(( $# > 0 ? 1 : 0 ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(30000 300000 1351322 2600000)
bench="$build/bench/analyses/bench_prosite"
dat=${QUILLON_PROSITE_DAT:-$(dpkg -L ncbi-data 2>/dev/null | grep '/ncbipros\.dat$' | head -1 || true)}
doc=${QUILLON_PROSITE_DOC:-/usr/share/EMBOSS/test/data/prosite.doc}
[ -f "$dat" ] || { echo "compare_prosite.sh: no prosite.dat (Debian package ncbi-data, or \$QUILLON_PROSITE_DAT)" >&2; exit 1; }
[ -f "$doc" ] || { echo "compare_prosite.sh: no prosite.doc (Debian package emboss-test, or \$QUILLON_PROSITE_DOC)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prosite" "$work/emboss/PROSITE" "$work/home"
cp "$dat" "$work/prosite/prosite.dat"
cp "$doc" "$work/prosite/prosite.doc"
# Each side's own data: Quillon's data folders in $QUILLON_BENCH_HOME, EMBOSS's motif index in
# $EMBOSS_DATA (neither program reads the other's variable).
export QUILLON_BENCH_HOME="$work/home" EMBOSS_DATA="$work/emboss" QT_QPA_PLATFORM=offscreen
prosextract -prositedir "$work/prosite" -auto >/dev/null
QUILLON_BENCH_INSTALL_PROSITE="$work/prosite" "$bench"
# A number with its thousands marked: 1,282.
grouped() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
patterns=$(grep -c '^ID .*; *PATTERN' "$work/prosite/prosite.dat")
release=$(sed -n 's/^CC   Release \([^ ]*\).*/\1/p' "$work/prosite/prosite.dat" | head -1)
echo "patterns: $patterns of PROSITE ${release:-(release unknown)}, from $dat; documentation from $doc"
/usr/bin/python3 - "$here/tests/data/sequence/cct-NC_000913.gbk.gz" "$work/translations.txt" <<'PY'
import gzip, sys
from Bio import SeqIO
record = SeqIO.read(gzip.open(sys.argv[1], "rt"), "genbank")
joined = "".join(f.qualifiers["translation"][0] for f in record.features
                 if f.type == "CDS" and "translation" in f.qualifiers)
open(sys.argv[2], "w").write(joined)
PY
cat > "$work/same_hits.py" <<'PY'
# Both sides' hits as (motif, first residue, last residue):
#   python3 same_hits.py quillon.txt emboss.txt prosite.dat
# patmatmotifs reads a '>' inside brackets ([G>]: G, or the end of the sequence) as the end alone
# after the others ([G]$), so that it finds such a motif only at the end of a sequence: for the
# motifs with one, its hits are to be among Quillon's, and the others are counted.
import re, sys
quillon, motif = set(), None
for line in open(sys.argv[1]):
    fields = line.rstrip("\n").split("\t")
    if fields[0]:
        motif = fields[0]
    else:
        quillon.add((motif, int(fields[1]), int(fields[1]) + len(fields[2]) - 1))
emboss, start, end = set(), None, None
for line in open(sys.argv[2]):
    if m := re.match(r"Start = position (\d+) ", line):
        start = int(m.group(1))
    elif m := re.match(r"End = position (\d+) ", line):
        end = int(m.group(1))
    elif m := re.match(r"Motif = (\S+)", line):
        emboss.add((m.group(1), start, end))
end_in_set, name, pattern = set(), None, ""
for line in open(sys.argv[3], errors="replace"):
    if line.startswith("ID   "):
        name, pattern = line[5:].split(";")[0].strip(), ""
    elif line.startswith("PA   "):
        pattern += line[5:].strip()
    elif line.startswith("//") and name:
        if re.search(r"\[[^]]*>[^]]*\]", pattern):
            end_in_set.add(name)
        name = None
alike = {hit for hit in quillon if hit[0] not in end_in_set}
emboss_alike = {hit for hit in emboss if hit[0] not in end_in_set}
quillon_end = quillon - alike
emboss_end = emboss - emboss_alike
if alike != emboss_alike or not emboss_end <= quillon_end:
    differ = (alike ^ emboss_alike) | (emboss_end - quillon_end)
    print(f"  hits differ: {len(alike - emboss_alike)} only Quillon's, "
          f"{len(emboss_alike - alike) + len(emboss_end - quillon_end)} only patmatmotifs'; "
          f"for example {sorted(differ)[:3]}")
    sys.exit(1)
print(f"  the same {len(emboss):,} hits on both sides", end="")
extra = sorted(quillon_end - emboss_end)
if extra:
    print(f", and {len(extra)} of {', '.join(sorted({hit[0] for hit in extra}))} that only Quillon finds "
          f"(a residue of '[...>]' before the end, which patmatmotifs reads as the end only)", end="")
print()
PY
for size in "${sizes[@]}"; do
  python3 - "$work/translations.txt" "$work/protein.fa" "$size" <<'PY'
import sys
joined = open(sys.argv[1]).read()
size = int(sys.argv[3])
residues = (joined * (size // len(joined) + 1))[:size]
with open(sys.argv[2], "w") as out:
    out.write(">ecoli_cds_translations\n")
    for i in range(0, len(residues), 60):
        out.write(residues[i:i + 60] + "\n")
PY
  echo
  python3 "$here/bench/peer_compare.py" \
    --title "PROSITE motif search, the $(grouped "$patterns") patterns of PROSITE ${release:-} over $(grouped "$size") residues of E. coli K-12's proteins; each side a whole process, FASTA file to every hit" \
    quillon -- "$bench" --search "$work/protein.fa" "$work/quillon.txt" \
    :: patmatmotifs -- patmatmotifs -sequence "$work/protein.fa" -noprune \
         -outfile "$work/emboss.txt" -auto
  python3 "$work/same_hits.py" "$work/quillon.txt" "$work/emboss.txt" "$work/prosite/prosite.dat"
done
