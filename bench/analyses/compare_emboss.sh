#!/usr/bin/env bash
# The first analyses beside EMBOSS on the same inputs, in one run: the Kyte-Doolittle hydropathy
# profile (window 19) of a 30,000-residue protein beside pepwindow, and the composition along a
# 5 Mb genome beside compseq (which counts the genome's words in one pass). Needs the Debian
# package emboss and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_emboss.sh [build-dir]
set -euo pipefail
build=${1:-build-bench}
bench="$build/bench/analyses/bench_analyses"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
d = sys.argv[1]
random.seed(11)
for name, alphabet, length in (("protein", "ARNDCQEGHILKMFPSTWYV", 30_000), ("genome", "ACGT", 5_000_000)):
    s = "".join(random.choice(alphabet) for _ in range(length))
    with open(f"{d}/{name}.fa", "w") as f:
        f.write(f">{name}\n")
        for i in range(0, len(s), 60):
            f.write(s[i:i + 60] + "\n")
PY
timed() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
QUILLON_BENCH_PROTEIN="$work/protein.fa" QUILLON_BENCH_GENOME="$work/genome.fa" "$bench" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true
echo "pepwindow -window 19 over 30,000 residues: $(timed pepwindow -sequence "$work/protein.fa" -window 19 -graph data -goutfile "$work/pw") s (whole run, reading included)"
echo "compseq -word 1 over 5 Mb: $(timed compseq -sequence "$work/genome.fa" -word 1 -outfile "$work/c1.comp") s (whole run, reading included)"
echo "compseq -word 2 over 5 Mb: $(timed compseq -sequence "$work/genome.fa" -word 2 -outfile "$work/c2.comp") s (whole run, reading included)"
