# Writes one random sequence as a FASTA file for the comparisons with peer tools, the same letters
# for the same seed on every machine (Python's own random generator, not the program's):
#   python3 bench/random_fasta.py OUT NAME ALPHABET LENGTH SEED
# The record is ">NAME" and the letters in lines of 60.
import random
import sys


def main():
    if len(sys.argv) != 6:
        print("usage: random_fasta.py OUT NAME ALPHABET LENGTH SEED", file=sys.stderr)
        return 2
    out, name, alphabet, length, seed = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
    random.seed(seed)
    s = "".join(random.choice(alphabet) for _ in range(length))
    with open(out, "w") as f:
        f.write(f">{name}\n")
        for i in range(0, len(s), 60):
            f.write(s[i:i + 60] + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
