#!/usr/bin/env bash
# Pattern search side by side with EMBOSS fuzznuc and fuzzpro on the same 5 Mb sequences and the
# same patterns, in one run. Needs the Debian package emboss and the benchmark program of the build
# (scripts/quillon.sh build):
#   bench/sequence/compare_emboss.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
bench="$build/bench/sequence/bench_sequence"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
timed() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
echo "PROSITE pattern N-{P}-[ST]-{P} over 5 Mb of protein"
"$bench" --search "$work/protein.fa" "N-{P}-[ST]-{P}"
echo "fuzzpro: $(timed fuzzpro -sequence "$work/protein.fa" -pattern 'N-{P}-[ST]-{P}' -outfile "$work/p.out") s (whole run, reading included)"
echo "hits: $(grep -c '^ *[0-9]' "$work/p.out" || true) lines"
echo "Ambiguity pattern GGNCCRY (both strands) over 5 Mb of DNA"
"$bench" --search "$work/dna.fa" "GGNCCRY"
echo "fuzznuc: $(timed fuzznuc -sequence "$work/dna.fa" -pattern GGNCCRY -complement -outfile "$work/n.out") s (whole run, reading included)"
echo "hits: $(grep -c '^ *[0-9]' "$work/n.out" || true) lines"
