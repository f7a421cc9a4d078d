#!/usr/bin/env bash
# Pattern search side by side with EMBOSS fuzznuc and fuzzpro on the same 5 Mb sequences and the
# same patterns, in one run, measured alike: each side is a whole process from the FASTA file to
# its hits (start-up, reading the file, the search), timed by the same script
# (bench/peer_run.py), best of three runs each. Needs the Debian package emboss and the benchmark
# program of the build (scripts/quillon.sh build):
#   bench/sequence/compare_emboss.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
bench="$build/bench/sequence/bench_sequence"
runs=${QUILLON_PEER_RUNS:-3}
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
run() { python3 "$here/bench/peer_run.py" "$runs" "$@"; }
hits() { "$bench" --search "$1" "$2" | sed -n 's/.*: \([0-9]*\) hits.*/\1/p'; }
echo "PROSITE pattern N-{P}-[ST]-{P} over 5 Mb of protein; each side a whole process, FASTA file to hits"
run "  quillon " -- "$bench" --search "$work/protein.fa" "N-{P}-[ST]-{P}"
run "  fuzzpro " -- fuzzpro -sequence "$work/protein.fa" -pattern 'N-{P}-[ST]-{P}' -outfile "$work/p.out" -auto
echo "  hits: quillon $(hits "$work/protein.fa" "N-{P}-[ST]-{P}"), fuzzpro $(grep -c '^ *[0-9]' "$work/p.out" || true)"
echo "Ambiguity pattern GGNCCRY (both strands) over 5 Mb of DNA; each side a whole process, FASTA file to hits"
run "  quillon " -- "$bench" --search "$work/dna.fa" "GGNCCRY"
run "  fuzznuc " -- fuzznuc -sequence "$work/dna.fa" -pattern GGNCCRY -complement -outfile "$work/n.out" -auto
echo "  hits: quillon $(hits "$work/dna.fa" GGNCCRY), fuzznuc $(grep -c '^ *[0-9]' "$work/n.out" || true)"
