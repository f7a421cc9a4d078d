#!/usr/bin/env bash
# The comparisons beside EMBOSS on the same inputs, in one run, measured alike: each side is a
# whole process from FASTA files to a text file (start-up, reading the files and the scoring
# table, the comparison, writing the results), timed by the same script (bench/peer_run.py), best
# of three runs each.
#   - Global alignment of two 5 kb DNA sequences (IUB/EDNAFULL table, gap opening 10, extension
#     0.5, end gaps penalised alike) tested against 100 shuffled copies. Quillon: one alignment
#     with its traceback and aligned text, then 100 shuffled copies scored without traceback,
#     writing the score, mean, deviation and z-score. needle: the first sequence against the
#     second and its 100 shuffles given in one file, 101 alignments each with its traceback,
#     writing each pair's score (-aformat score). The scores of the unshuffled pair must agree.
#   - Window scores of two 30 kb proteins (BLOSUM62, window 10, threshold 23): every one of the
#     900 million windows scored and tested on both sides. Quillon writes each window that
#     reaches the threshold; dotmatcher writes the diagonal runs of such windows as lines
#     (-graph data).
# Needs the Debian package emboss and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_emboss_comparison.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
bench="$build/bench/analyses/bench_comparison"
runs=${QUILLON_PEER_RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
d = sys.argv[1]
random.seed(17)
def write(name, s):
    with open(f"{d}/{name}.fa", "w") as f:
        f.write(f">{name}\n")
        for i in range(0, len(s), 60):
            f.write(s[i:i + 60] + "\n")
def mutated(s, alphabet):
    out = []
    for c in s:
        if random.random() < 0.005:
            continue
        out.append(random.choice(alphabet) if random.random() < 0.1 else c)
    return "".join(out)
dna = "".join(random.choice("ACGT") for _ in range(5000))
dnab = mutated(dna, "ACGT")
write("dna_a", dna)
write("dna_b", dnab)
# The second sequence and 100 shuffled copies of it, for needle.
with open(f"{d}/dna_b_shuffles.fa", "w") as f:
    f.write(f">b0\n{dnab}\n")
    letters = list(dnab)
    for i in range(1, 101):
        random.shuffle(letters)
        f.write(f">b{i}\n{''.join(letters)}\n")
aa = "ARNDCQEGHILKMFPSTWYV"
p = "".join(random.choice(aa) for _ in range(30000))
write("prot_a", p)
write("prot_b", mutated(p, aa))
PY
run() { python3 "$here/bench/peer_run.py" "$runs" "$@"; }

echo "Global alignment, 5 kb x 5 kb and 100 shuffles; each side a whole process, FASTA files to results file"
run "  quillon    " -- "$bench" --global-align "$work/dna_a.fa" "$work/dna_b.fa" "$work/quillon.align"
run "  needle     " -- needle -asequence "$work/dna_a.fa" -bsequence "$work/dna_b_shuffles.fa" \
    -datafile EDNAFULL -gapopen 10 -gapextend 0.5 -endweight -endopen 10 -endextend 0.5 \
    -aformat score -outfile "$work/needle.score" -auto
echo "Dot matrix, 30 kb x 30 kb, window 10, threshold 23; each side a whole process, FASTA files to results file"
run "  quillon    " -- "$bench" --dot-matrix "$work/prot_a.fa" "$work/prot_b.fa" "$work/quillon.dots"
run "  dotmatcher " -- dotmatcher -asequence "$work/prot_a.fa" -bsequence "$work/prot_b.fa" \
    -windowsize 10 -threshold 23 -graph data -goutfile "$work/dots" -auto

# The score of the unshuffled pair is the same on both sides.
python3 - "$work" <<'PY'
import re, sys
d = sys.argv[1]
ours = float(next(l.split()[1] for l in open(f"{d}/quillon.align") if l.startswith("score")))
theirs = None
for line in open(f"{d}/needle.score"):
    m = re.match(r"^\S+\s+b0\s+\d+\s+\(([-\d.]+)\)", line)
    if m:
        theirs = float(m.group(1))
        break
ok = theirs is not None and abs(ours - theirs) < 0.05
print(f"alignment score: quillon {ours}, needle {theirs}: {'agree' if ok else 'DIFFER'}")
hits = sum(1 for _ in open(f"{d}/quillon.dots"))
print(f"dot matrix: quillon {hits} windows at or above the threshold")
sys.exit(0 if ok else 1)
PY
