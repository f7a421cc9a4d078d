# Biopython's SeqIO (Debian python3-biopython) reading a GenBank file and writing it again, timed
# from the import of the library on, with the process's peak memory:
#   python3 bench/biopython_genbank.py in.gbk out.gbk
import resource
import sys
import time

t0 = time.perf_counter()
from Bio import SeqIO  # noqa: E402 (the import is part of what is timed)

record = SeqIO.read(sys.argv[1], "genbank")
SeqIO.write(record, sys.argv[2], "genbank")
ms = (time.perf_counter() - t0) * 1000
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(f"biopython: read and wrote {len(record.seq)} residues in {ms:.1f} ms; peak memory {peak} KB "
      f"({len(record.features)} features parsed)")
