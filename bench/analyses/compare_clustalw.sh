#!/usr/bin/env bash
# The multiple alignment beside clustalw in one run, whole process against whole process and file
# to file: each reads the same FASTA file of a family of related sequences (50 proteins of about
# 400 residues, 20 DNA sequences of about 2 kb, evolved from a random ancestor along a random
# tree, so that the true alignment is known) and writes the aligned rows. clustalw runs its quick
# tree (the fast k-tuple pairwise scores, as ours) with its own defaults otherwise (Gonnet series
# and neighbour joining for proteins); ours runs with its defaults (PAM250 for proteins). Each
# side's time includes starting the process, reading, aligning and writing. Beside each time: the
# sum-of-pairs score of the result (the share of the truly aligned residue pairs it aligns too).
# Then the in-process benchmarks of the engine. Needs the Debian package clustalw and a build with
# -DQUILLON_BENCH=ON:
#   bench/analyses/compare_clustalw.sh [build-dir]
set -euo pipefail
build=${1:-build}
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
cat > "$work/sp.py" <<'PY'
import json, sys
ref = json.load(open(sys.argv[1]))
rows, name = {}, None
for line in open(sys.argv[2]):
    line = line.strip()
    if line.startswith(">"):
        name = line[1:].split()[0]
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
timed() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
for kind in proteins dna; do
  type=$([ $kind = dna ] && echo dna || echo protein)
  ours=$(timed "$bench" --align "$work/$kind.fa" "$work/$kind.ours.fa" "$type")
  theirs=$(timed clustalw -quicktree -type="$type" -infile="$work/$kind.fa" -output=fasta -outfile="$work/$kind.clustal.fa")
  echo "$kind: Quillon $ours s, SP $(python3 "$work/sp.py" "$work/$kind.ref" "$work/$kind.ours.fa");" \
       "clustalw -quicktree $theirs s, SP $(python3 "$work/sp.py" "$work/$kind.ref" "$work/$kind.clustal.fa")" \
       "(whole process, file to file)"
done
"$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
