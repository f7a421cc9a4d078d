#!/usr/bin/env bash
# The comparisons beside EMBOSS on the same inputs, in one run: the global alignment of two 5 kb
# DNA sequences (IUB matrix, gap opening 10, extension 0.5, end gaps penalised) with 100 shuffled
# copies, beside needle aligning the first sequence with the second and its 100 shuffles (101
# alignments in one needle run, each with its traceback and output); and the window scores of two
# 30 kb proteins (BLOSUM62, window 10, threshold 23) beside dotmatcher's data output. Needs the
# Debian package emboss and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_emboss_comparison.sh [build-dir]
set -euo pipefail
build=${1:-build-bench}
bench="$build/bench/analyses/bench_comparison"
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
timed() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
QUILLON_BENCH_ALIGN_A="$work/dna_a.fa" QUILLON_BENCH_ALIGN_B="$work/dna_b.fa" \
QUILLON_BENCH_DOT_A="$work/prot_a.fa" QUILLON_BENCH_DOT_B="$work/prot_b.fa" "$bench" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true
echo "needle, 101 alignments of 5 kb x 5 kb: $(timed needle -asequence "$work/dna_a.fa" -bsequence "$work/dna_b_shuffles.fa" \
    -datafile EDNAFULL -gapopen 10 -gapextend 0.5 -endweight -endopen 10 -endextend 0.5 -outfile "$work/out.needle") s (whole run, reading and writing included)"
echo "dotmatcher, 30 kb x 30 kb, window 10, threshold 23: $(timed dotmatcher -asequence "$work/prot_a.fa" -bsequence "$work/prot_b.fa" \
    -windowsize 10 -threshold 23 -graph data -goutfile "$work/dots") s (whole run, reading and writing included)"
