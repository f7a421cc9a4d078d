#!/usr/bin/env bash
# The comparisons beside EMBOSS on the same inputs, in one run, measured alike by
# bench/peer_compare.py (the sides alternated, a warm-up run each, then 5 rounds; medians of wall,
# CPU and peak memory, and of the round-by-round ratios): each side is a whole process from FASTA
# files to a text file (start-up, reading the files and the scoring table, the comparison,
# writing the results). Quillon (bench_comparison) imports each file as File > Import does.
#   1. Global alignment of two 5 kb DNA sequences (IUB/EDNAFULL table, gap opening 10, extension
#      0.5, end gaps penalised alike), aligner against aligner: each side aligns the pair once,
#      with its traceback, and writes the aligned pair (Quillon as its text export lays it out,
#      needle -aformat pair). The scores must agree.
#   2. The same pair tested against 100 shuffled copies, a second figure that does not set like
#      against like: Quillon aligns the pair with its traceback, then scores the 100 shuffled
#      copies without one and writes the score, mean, deviation and z-score; needle aligns the
#      first sequence against the second and its 100 shuffles given in one file, 101 alignments
#      each with its traceback, and writes each pair's score (-aformat score).
#   3. Window scores of two 30 kb proteins (BLOSUM62, window 10, threshold 23): every one of the
#      900 million windows scored and tested on both sides. Quillon (its window-score kernel: the
#      Dot Matrix analysis cannot keep 900 million scores in a notebook) writes each window that
#      reaches the threshold; dotmatcher writes the diagonal runs of such windows as lines
#      (-graph data).
# Needs the Debian packages emboss and time, and a build with -DQUILLON_BENCH=ON:
#   bench/analyses/compare_emboss_comparison.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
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
compare() { python3 "$here/bench/peer_compare.py" "$@"; }
needle=(needle -datafile EDNAFULL -gapopen 10 -gapextend 0.5 -endweight -endopen 10 -endextend 0.5 -auto)
# The score of the pair on both sides must agree: Quillon's "score" line; needle's "# Score:" of
# the pair's report, or the score of the pair with the unshuffled copy b0 in the score list. With
# a pair's report, the identities ('|' of the symbol lines) of both are printed too.
cat > "$work/scores.py" <<'PY'
import re, sys
ours_file, theirs_file = sys.argv[1:3]
ours_text, theirs_text = open(ours_file).read(), open(theirs_file).read()
ours = float(re.search(r"^score\t([-\d.]+)", ours_text, re.M).group(1))
found = re.search(r"^# Score: ([-\d.]+)", theirs_text, re.M) or re.search(r"^\S+\s+b0\s+\d+\s+\(([-\d.]+)\)", theirs_text, re.M)
theirs = float(found.group(1)) if found else None
ok = theirs is not None and abs(ours - theirs) < 0.05
said = f"  score of the pair: quillon {ours}, needle {theirs}: {'agree' if ok else 'DIFFER'}"
identities = re.search(r"^# Identity: *(\d+)/", theirs_text, re.M)
if identities:
    # Quillon's symbol lines are those that start with ten blanks (a residue line starts with its number).
    ours_ids = sum(line.count("|") for line in ours_text.split("\n") if line.startswith(" " * 10))
    said += f"; identities: quillon {ours_ids}, needle {identities.group(1)}"
print(said)
sys.exit(0 if ok else 1)
PY

compare --title "1. Global alignment of a 5 kb x 5 kb DNA pair, written; each side a whole process, FASTA files to the aligned pair" \
  quillon -- "$bench" --align-pair "$work/dna_a.fa" "$work/dna_b.fa" "$work/quillon.pair" \
  :: needle -- "${needle[@]}" -asequence "$work/dna_a.fa" -bsequence "$work/dna_b.fa" -aformat pair \
       -outfile "$work/needle.pair"
python3 "$work/scores.py" "$work/quillon.pair" "$work/needle.pair"

compare --title "2. The same pair and 100 shuffled copies (not like with like: Quillon traces back 1 alignment and scores 100, needle traces back all 101); FASTA files to results file" \
  quillon -- "$bench" --global-align "$work/dna_a.fa" "$work/dna_b.fa" "$work/quillon.align" \
  :: needle -- "${needle[@]}" -asequence "$work/dna_a.fa" -bsequence "$work/dna_b_shuffles.fa" -aformat score \
       -outfile "$work/needle.score"
python3 "$work/scores.py" "$work/quillon.align" "$work/needle.score"

compare --title "3. Dot matrix, 30 kb x 30 kb, window 10, threshold 23; each side a whole process, FASTA files to results file" \
  quillon -- "$bench" --dot-matrix "$work/prot_a.fa" "$work/prot_b.fa" "$work/quillon.dots" \
  :: dotmatcher -- dotmatcher -asequence "$work/prot_a.fa" -bsequence "$work/prot_b.fa" \
       -windowsize 10 -threshold 23 -graph data -goutfile "$work/dots" -auto
echo "  windows at or above the threshold: quillon $(wc -l < "$work/quillon.dots") written;" \
     "dotmatcher $(grep -c '^Line' "$work/dots1.dat" || true) lines of diagonal runs"
