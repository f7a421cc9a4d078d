#!/usr/bin/python3
"""Writes the readable source of Quillon's shipped restriction enzyme lists from Debian's packages.

Run by hand (the build never runs it; its output is committed):

    apt-get install -y --no-install-recommends python3-biopython
    /usr/bin/python3 data/enzymes/extract.py

Source:
  python3-biopython   Bio/Restriction/Restriction_Dictionary.py   REBASE (emboss files of REBASE)

For every enzyme whose cuts REBASE gives, one line: the name, the recognition site (IUPAC letters,
5' to 3'), the cut on the site's strand and the cut on the complementary strand (each the number
of site residues before the cut, counted from the site's first residue; below 0 or beyond the
site's length for enzymes that cut outside it) and the letters of the suppliers that sell it.

Biopython gives the complementary strand's cut (fst3) counted from the site's 3' end; the bottom
cut here is size + fst3. Enzymes that cut on both sides of their site keep the first pair of cuts.
"""

import os

from Bio.Restriction import Restriction_Dictionary as rd

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    lines = [
        "# Restriction enzymes of REBASE, the Restriction Enzyme Database (Roberts RJ, Vincze T,",
        "# Posfai J, Macelis D (2023) REBASE. Nucleic Acids Res 51:D629-D630), as carried by Biopython",
        "# 1.80 (Debian package python3-biopython, Bio/Restriction/Restriction_Dictionary.py,",
        "# made from " + rd.__doc__.strip().splitlines()[-1].strip().rstrip(".").replace("Used ", "the ") + ").",
        "# Columns (TAB separated): name, recognition site, top cut, bottom cut, suppliers.",
        "# Cuts count the site residues before the cut from the site's first residue, on the site's",
        "# strand (top) and on the complementary strand (bottom). Enzymes whose cuts REBASE does not",
        "# give are left out.",
        "#",
        "# Suppliers:",
    ]
    for letter in sorted(rd.suppliers):
        lines.append(f"#   {letter} {rd.suppliers[letter][0]}")
    count = 0
    skipped = 0
    for name in sorted(rd.rest_dict, key=lambda n: (n.lower(), n)):
        e = rd.rest_dict[name]
        if e["fst5"] is None or e["fst3"] is None:
            skipped += 1
            continue
        site = e["site"]
        assert set(site) <= set("ACGTRYMKSWBDHVN"), (name, site)
        assert len(name) < 32 and len(site) < 256, name
        top = e["fst5"]
        bottom = e["size"] + e["fst3"]
        suppliers = "".join(sorted(e["suppl"]))
        lines.append(f"{name}\t{site}\t{top}\t{bottom}\t{suppliers}")
        count += 1
    with open(os.path.join(HERE, "REBASE-enzymes.txt"), "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{count} enzymes written, {skipped} without cuts left out")


if __name__ == "__main__":
    main()
