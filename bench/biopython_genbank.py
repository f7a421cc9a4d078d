# Biopython's SeqIO (Debian python3-biopython) reading a GenBank file and writing it again, timed
# from the import of the library on, with the process's peak memory:
#   python3 bench/biopython_genbank.py [--without-features] in.gbk out.gbk
# By default every feature is parsed into SeqFeature objects and written again under FEATURES.
# With --without-features the entry is read by Biopython's GenBank scanner with do_features=False
# (the feature table is read past, not parsed) and written without features: the header lines
# Biopython keeps (LOCUS to COMMENT) and the residues.
import resource
import sys
import time

t0 = time.perf_counter()
from Bio import SeqIO  # noqa: E402 (the import is part of what is timed)

args = sys.argv[1:]
with_features = True
if args and args[0] == "--without-features":
    with_features = False
    args = args[1:]
if len(args) != 2:
    print("usage: biopython_genbank.py [--without-features] in.gbk out.gbk", file=sys.stderr)
    sys.exit(2)
source, target = args
if with_features:
    record = SeqIO.read(source, "genbank")
else:
    from Bio.GenBank.Scanner import GenBankScanner  # noqa: E402

    with open(source) as handle:
        record = next(GenBankScanner().parse_records(handle, do_features=False))
SeqIO.write(record, target, "genbank")
ms = (time.perf_counter() - t0) * 1000
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(f"biopython: read and wrote {len(record.seq)} residues in {ms:.1f} ms; peak memory {peak} KB "
      f"({len(record.features)} features parsed)")
