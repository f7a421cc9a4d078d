#!/usr/bin/env bash
# Garnier-Robson beside EMBOSS garnier on the same FASTA file, whole process against whole process,
# measured alike by bench/peer_compare.py (the sides alternated, a warm-up run each, then 5 rounds;
# medians of wall, CPU and peak memory, and of the round-by-round ratios), over a random protein of
# 30,000 residues, then over real proteins: the translations of the CDS of E. coli K-12
# (tests/data/sequence/cct-NC_000913.gbk.gz, read by Biopython) joined, their first 313,144
# residues, and a whole proteome: those translations twice over, 2,702,638 residues (the 3
# selenocysteines left out: garnier refuses a sequence that holds U).
#   - Quillon (bench_predictions --garnier): starts, imports the file as File > Import does, runs
#     Garnier-Robson into a scratch notebook (the four sum curves, the state strip and the
#     squiggle) and writes every residue's predicted state.
#   - garnier: starts, reads the file, predicts the four states of every residue and writes its
#     report.
# Then the states of the residues that centre a whole window (all but the first and last 8) are
# compared. Needs the Debian packages emboss, python3-biopython and time, and a build with
# -DQUILLON_BENCH=ON:
#   bench/analyses/compare_garnier.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/analyses/bench_predictions"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Headless, as every benchmark program runs.
export QT_QPA_PLATFORM=offscreen
python3 "$here/bench/random_fasta.py" "$work/random.fa" protein ARNDCQEGHILKMFPSTWYV 30000 13
/usr/bin/python3 "$here/bench/proteins_fasta.py" "$here/tests/data/sequence/cct-NC_000913.gbk.gz" "$work/proteins.fa" 313144
/usr/bin/python3 "$here/bench/proteins_fasta.py" "$here/tests/data/sequence/cct-NC_000913.gbk.gz" "$work/proteome.fa" 2702638 \
  --no-selenocysteine
for input in random proteins proteome; do
  case $input in
    random) title="Garnier-Robson over 30,000 residues" ;;
    proteins) title="Garnier-Robson over 313,144 residues of E. coli K-12's proteins (CDS translations joined)" ;;
    proteome) title="Garnier-Robson over 2,702,638 residues: E. coli K-12's proteome twice (CDS translations joined)" ;;
  esac
  python3 "$here/bench/peer_compare.py" \
    --title "$title; each side a whole process, FASTA file to predicted states" \
    quillon -- "$bench" --garnier "$work/$input.fa" "$work/quillon.txt" \
    :: garnier -- garnier -sequence "$work/$input.fa" -outfile "$work/emboss.garnier" -auto
  python3 - "$work" <<'PY'
import sys
d = sys.argv[1]
# Quillon: a state line (9 blanks, then H E T C or '.') after each residue line.
ours = "".join(line[9:].rstrip("\n") for line in open(f"{d}/quillon.txt") if line.startswith(" " * 9))
# garnier: blocks of a ruler, the residues and four lines "helix", "sheet", "turns", " coil".
theirs, block, residues = [], {}, ""
for line in open(f"{d}/emboss.garnier"):
    label = line[:5].strip()
    if label not in ("helix", "sheet", "turns", "coil"):
        residues = line[6:].rstrip("\n") if line.startswith("      ") and line[6:7].isalpha() else residues
        continue
    block[label] = line[6:].rstrip("\n")
    if label == "coil":
        for i in range(len(residues)):
            state = "C"
            for name, letter in (("helix", "H"), ("sheet", "E"), ("turns", "T"), ("coil", "C")):
                if i < len(block.get(name, "")) and block[name][i] != " ":
                    state = letter
            theirs.append(state)
        block = {}
theirs = "".join(theirs)
common = [i for i in range(min(len(ours), len(theirs))) if ours[i] != "."]
same = sum(ours[i] == theirs[i] for i in common)
print(f"  states of the {len(common)} residues that centre a window: {same} the same "
      f"({100.0 * same / max(len(common), 1):.2f} %); quillon {len(ours)} residues, garnier {len(theirs)}")
PY
done
