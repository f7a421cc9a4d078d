# Writes real proteins as one FASTA record for the comparisons that need them: the translations of
# the CDS features of a GenBank genome (gzip-compressed or not), joined in the order of the
# features, cut to the length asked for; a length beyond them takes the translations again from the
# start (a proteome of that size). With --no-selenocysteine the few U residues are left out (EMBOSS
# garnier refuses a sequence that holds U). Needs Debian's python3-biopython:
#   /usr/bin/python3 bench/proteins_fasta.py GENOME.gbk[.gz] OUT LENGTH [--no-selenocysteine]
# The record is ">proteins" and the residues in lines of 60.
import gzip
import sys

from Bio import SeqIO


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[4:] not in ([], ["--no-selenocysteine"]):
        print("usage: proteins_fasta.py GENOME.gbk[.gz] OUT LENGTH [--no-selenocysteine]", file=sys.stderr)
        return 2
    path, out, length = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with (gzip.open(path, "rt") if path.endswith(".gz") else open(path)) as handle:
        record = SeqIO.read(handle, "genbank")
    joined = "".join(f.qualifiers["translation"][0] for f in record.features
                     if f.type == "CDS" and "translation" in f.qualifiers)
    if sys.argv[4:]:
        joined = joined.replace("U", "")
    joined = (joined * (length // len(joined) + 1))[:length]
    with open(out, "w") as f:
        f.write(">proteins\n")
        for i in range(0, len(joined), 60):
            f.write(joined[i:i + 60] + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
