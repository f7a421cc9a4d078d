#!/usr/bin/env bash
# The multiple alignment beside clustalw in one run (bench/peer_compare.py: the sides alternated,
# a warm-up run each, then 5 rounds; medians of wall, CPU and peak memory, and of the round-by-round
# ratios), whole process against whole process and file to file: each reads the same FASTA file of
# a family of related sequences (50 proteins of about 400 residues, 20 DNA sequences of about
# 2 kb, evolved from a random ancestor along a random tree, so that the true alignment is known)
# and writes the aligned rows as FASTA.
#   - Quillon (bench_multialign --align): starts, imports the file into a sequence document as
#     File > Import does, runs the Multiple Alignment analysis with its defaults (PAM250 for
#     proteins; the fast k-tuple pairwise scores of clustalw's quick tree), the rows written back
#     over the sequences, and exports them as FASTA (written beside the target, flushed to the
#     disk and renamed into place).
#   - clustalw -quicktree: starts, reads the file, aligns with its own defaults otherwise (Gonnet
#     series and neighbour joining for proteins) and writes the alignment and its guide tree.
# Then real proteins whose true alignment is not known: the first 50 CDS of E. coli K-12
# (tests/data/sequence/cct-NC_000913.gbk.gz, read by Biopython) whose product names an ATP-binding
# part (ABC transporters and kin).
# Beside the times: the sum-of-pairs score of each result (the share of the truly aligned residue
# pairs it aligns too). Needs the Debian packages clustalw and time, and a build with
# -DQUILLON_BENCH=ON:
#   bench/analyses/compare_clustalw.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/analyses/bench_multialign"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import json, random, sys
d = sys.argv[1]
def family(name, count, length, alphabet, seed):
    rnd = random.Random(seed)
    column = [0]
    def new():
        column[0] += 1
        return column[0]
    root = [(rnd.choice(alphabet), new()) for _ in range(length)]
    def evolve(parent):
        child, i = [], 0
        while i < len(parent):
            r = rnd.randrange(1000)
            if r < 10:
                i += 1 + rnd.randrange(3)
                continue
            if r < 20:
                child += [(rnd.choice(alphabet), new()) for _ in range(1 + rnd.randrange(3))]
            child.append((rnd.choice(alphabet) if r < 100 else parent[i][0], parent[i][1]))
            i += 1
        return child
    leaves = [root]
    while len(leaves) < count:
        k = rnd.randrange(len(leaves))
        parent = leaves[k]
        leaves[k] = evolve(parent)
        leaves.append(evolve(parent))
    with open(f"{d}/{name}.fa", "w") as f:
        for n, leaf in enumerate(leaves):
            s = "".join(c for c, _ in leaf)
            f.write(f">s{n + 1}\n" + "".join(s[i:i + 60] + "\n" for i in range(0, len(s), 60)))
    json.dump([[c for _, c in leaf] for leaf in leaves], open(f"{d}/{name}.ref", "w"))
family("proteins", 50, 400, "ARNDCQEGHILKMFPSTWYV", 50)
family("dna", 20, 2000, "ACGT", 20)
PY
/usr/bin/python3 - "$here/tests/data/sequence/cct-NC_000913.gbk.gz" "$work/atp.fa" <<'PY'
import gzip, sys
from Bio import SeqIO
record = SeqIO.read(gzip.open(sys.argv[1], "rt"), "genbank")
chosen = [f for f in record.features if f.type == "CDS" and "translation" in f.qualifiers and
          any(w in f.qualifiers.get("product", [""])[0] for w in ("ATP-binding", "atp_bind"))][:50]
with open(sys.argv[2], "w") as out:
    for f in chosen:
        s = f.qualifiers["translation"][0]
        out.write(f">{f.qualifiers['locus_tag'][0]}\n" + "".join(s[i:i + 60] + "\n" for i in range(0, len(s), 60)))
PY
cat > "$work/sp.py" <<'PY'
import json, sys
ref = json.load(open(sys.argv[1]))
rows, name = {}, None
for line in open(sys.argv[2]):
    line = line.strip()
    if line.startswith(">"):
        name = line[1:].replace(",", " ").split()[0]
        rows[name] = ""
    elif name:
        rows[name] += line
placed = []
for n in range(len(ref)):
    row = rows[f"s{n + 1}"]
    placed.append([p for p, c in enumerate(row) if c != "-"])
total = found = 0
for a in range(len(ref)):
    at = {col: placed[a][k] for k, col in enumerate(ref[a])}
    for b in range(a + 1, len(ref)):
        for k, col in enumerate(ref[b]):
            if col in at:
                total += 1
                found += at[col] == placed[b][k]
print(f"{found / total:.4f}")
PY
for kind in proteins dna atp; do
  type=$([ $kind = dna ] && echo dna || echo protein)
  name=$([ $kind = atp ] && echo "ATP-binding proteins of E. coli K-12" || echo $kind)
  python3 "$here/bench/peer_compare.py" \
    --title "Multiple alignment of $(grep -c '>' "$work/$kind.fa") $name; each side a whole process, FASTA file to aligned FASTA file" \
    quillon -- "$bench" --align "$work/$kind.fa" "$work/$kind.ours.fa" "$type" \
    :: "clustalw -quicktree" -- clustalw -quicktree -type="$type" -infile="$work/$kind.fa" -output=fasta \
         -outfile="$work/$kind.clustal.fa"
  [ $kind = atp ] && continue
  echo "  sum-of-pairs score: quillon $(python3 "$work/sp.py" "$work/$kind.ref" "$work/$kind.ours.fa")," \
       "clustalw $(python3 "$work/sp.py" "$work/$kind.ref" "$work/$kind.clustal.fa")"
done
