#!/usr/bin/python3
"""Writes the readable sources of Quillon's shipped tables from Debian's packages.

Run by hand (the build never runs it; its output is committed):

    apt-get install -y --no-install-recommends emboss-data ncbi-data python3-biopython
    /usr/bin/python3 data/tables/extract.py

Sources:
  emboss-data   /usr/share/EMBOSS/data/CODONS/E*.cut   codon usage (CUTG)
                /usr/share/EMBOSS/data/EBLOSUM*, EPAM*   amino-acid substitution matrices
                /usr/share/EMBOSS/data/EDNAFULL, EDNASIMPLE   nucleotide matrices
  ncbi-data     /usr/share/ncbi/data/gc.prt   the NCBI genetic codes
  python3-biopython   Bio.SeqUtils.ProtParamData   residue scales (Emini's and Chou-Fasman's are
                      written here from their publications)

It writes the text forms that the program's own table importers read (see README.md) and the
manifest from which the build makes the table files.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EMBOSS = "/usr/share/EMBOSS/data"
GC_PRT = "/usr/share/ncbi/data/gc.prt"

AMINO = "ARNDCQEGHILKMFPSTWYV"          # the program's amino-acid order
AMINO_X = AMINO + "X"
THREE = dict(zip(AMINO, "Ala Arg Asn Asp Cys Gln Glu Gly His Ile Leu Lys Met Phe Pro Ser "
                         "Thr Trp Tyr Val".split()))
BASES = "ACGT"                           # the program's codon order
TCAG = "TCAG"                            # NCBI's codon order

manifest = []


def write(kind, folder, name, text):
    """Writes one source file and notes it in the manifest (kind, file, table name)."""
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    safe = re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")
    path = os.path.join(folder, safe + ".txt")
    with open(os.path.join(HERE, path), "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    assert len(name) < 32, name
    manifest.append((kind, path, name))


# ---- Codon usage -----------------------------------------------------------------------------

CODON_USAGE = [
    ("Eecoli.cut", "E. coli K12"),
    ("Ehuman.cut", "Human"),
    ("Emouse.cut", "Mouse"),
    ("Eyeast.cut", "Yeast"),
    ("Edrosophila.cut", "Drosophila"),
    ("Ecaeel.cut", "C. elegans"),
    ("Earath.cut", "Arabidopsis"),
    ("Ebacsu.cut", "B. subtilis"),
]


def codon_usage(file_name, name):
    header, rows = [], {}
    with open(os.path.join(EMBOSS, "CODONS", file_name)) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                if line.startswith("#Codon"):
                    continue
                if line.strip("# "):
                    header.append(line.lstrip("#").strip())
                continue
            fields = line.split()
            if len(fields) == 5:
                codon, aa, fraction, per_thousand, number = fields
                rows[codon] = (aa, fraction, per_thousand, number)
    assert len(rows) == 64, file_name
    lines = [f"Codon usage of {name}, from the Codon Usage Tabulated from GenBank (CUTG)",
             f"as distributed with EMBOSS (emboss-data, CODONS/{file_name}).",
             "Nakamura Y, Gojobori T, Ikemura T (2000) Nucleic Acids Res 28:292.",
             "The value of each codon is its count (Number) in the coding sequences counted."]
    lines += header
    lines.append("")
    lines.append("AmAcid  Codon     Number    /1000     Fraction   ..")
    lines.append("")
    for a in BASES:
        for b in BASES:
            for c in BASES:
                codon = a + b + c
                aa, fraction, per_thousand, number = rows[codon]
                name3 = "END" if aa == "*" else THREE[aa]
                lines.append(f"{name3:<8}{codon:<7}{number:>9}  {per_thousand:>8}  {fraction:>8}")
    write("codon-frequency", "codon-usage", name, "\n".join(lines) + "\n")


# ---- Genetic codes ---------------------------------------------------------------------------

SHORT_CODE_NAMES = {
    1: "Standard", 2: "Vertebrate Mito", 3: "Yeast Mito", 4: "Mold Mito, Mycoplasma",
    5: "Invertebrate Mito", 6: "Ciliate Nuclear", 9: "Echinoderm Mito", 10: "Euplotid Nuclear",
    11: "Bacterial and Plastid", 12: "Alt Yeast Nuclear", 13: "Ascidian Mito",
    14: "Alt Flatworm Mito", 15: "Blepharisma Nuclear", 16: "Chlorophycean Mito",
    21: "Trematode Mito", 22: "Scenedesmus Mito", 23: "Thraustochytrium Mito",
    24: "Pterobranchia Mito", 25: "SR1 and Gracilibacteria", 26: "Pachysolen Nuclear",
    27: "Karyorelict Nuclear", 28: "Condylostoma Nuclear", 29: "Mesodinium Nuclear",
    30: "Peritrich Nuclear", 31: "Blastocrithidia Nuclear", 33: "Cephalodiscidae Mito",
}


def genetic_codes():
    text = open(GC_PRT).read()
    text = "\n".join(l for l in text.splitlines() if not l.lstrip().startswith("--"))
    for block in re.findall(r"\{([^{}]*)\}", text):
        names = re.findall(r'name\s+"([^"]*)"', block)
        ident = int(re.search(r"\bid\s+(\d+)", block).group(1))
        aas = re.search(r'ncbieaa\s+"([^"]*)"', block).group(1)
        starts = re.search(r'sncbieaa\s+"([^"]*)"', block).group(1)
        full = names[0]
        short = SHORT_CODE_NAMES.get(ident, full)
        name = f"Code {ident} {short}"[:31]
        lines = [f"NCBI genetic code {ident}: {full}",
                 "From the NCBI genetic codes (ncbi-data, gc.prt), public domain.",
                 "Each line: codon, amino acid (END for a stop codon), start when the code",
                 "lets the codon start translation.",
                 "ENDCOMMENT",
                 f"NCBI {ident}",
                 short.split()[0]]
        for a in BASES:
            for b in BASES:
                for c in BASES:
                    k = 16 * TCAG.index(a) + 4 * TCAG.index(b) + TCAG.index(c)
                    aa = aas[k]
                    line = f"{a}{b}{c}\t{'END' if aa == '*' else THREE[aa]}"
                    if starts[k] == "M" and aa != "*":
                        line += "\tstart"
                    lines.append(line)
        write("codon-map", "genetic-codes", name, "\n".join(lines) + "\n")


# ---- Similarity matrices ---------------------------------------------------------------------

def read_matrix(file_name):
    comments, columns, rows = [], None, {}
    with open(os.path.join(EMBOSS, file_name)) as f:
        for line in f:
            if line.startswith("#"):
                if line.strip("#\n "):
                    comments.append(line.lstrip("#").strip())
                continue
            fields = line.split()
            if not fields:
                continue
            if columns is None:
                columns = fields
                continue
            rows[fields[0]] = dict(zip(columns, fields[1:]))
    return comments, rows


def similarity(file_name, name, letters, origin, low, high):
    comments, rows = read_matrix(file_name)
    for r in letters:
        for c in letters:
            assert rows[r][c] == rows[c][r], (file_name, r, c)  # stored as one triangle
    lines = [f"{name}: {origin}",
             f"From EMBOSS (emboss-data, {file_name}); rows and columns in the order "
             f"{' '.join(letters)}."]
    lines += comments
    lines += ["ENDCOMMENT", low, high]
    for r in letters:
        lines.append("\t".join(rows[r][c] for c in letters))
    kind = "peptide-similarity" if len(letters) == 21 else "dna-similarity"
    write(kind, kind, name, "\n".join(lines) + "\n")


BLOSUM_ORIGIN = ("Henikoff S, Henikoff JG (1992) Amino acid substitution matrices from protein "
                 "blocks. Proc Natl Acad Sci USA 89:10915-10919.")
PAM_ORIGIN = ("Dayhoff MO, Schwartz RM, Orcutt BC (1978) A model of evolutionary change in "
              "proteins. Atlas of Protein Sequence and Structure 5 suppl 3:345-352.")


def transition_transversion():
    """Match 5, transition -1, transversion -4, N -2 (N with N -1), on the IUB matrix's scale."""
    purine = set("AG")
    lines = ["Transition/transversion: a match scores 5, a transition (A-G, C-T) -1,",
             "a transversion -4; N scores -2 with a base and -1 with N, as in the IUB matrix.",
             "Defined for Quillon on the scale of the IUB nucleotide matrix.",
             "ENDCOMMENT", "Dissimilar", "Similar"]
    letters = "ACGTN"
    for r in letters:
        cells = []
        for c in letters:
            if r == "N" or c == "N":
                v = -1 if r == c else -2
            elif r == c:
                v = 5
            elif (r in purine) == (c in purine):
                v = -1
            else:
                v = -4
            cells.append(str(v))
        lines.append("\t".join(cells))
    write("dna-similarity", "dna-similarity", "Transition-transversion", "\n".join(lines) + "\n")


# ---- Residue scales --------------------------------------------------------------------------

def scale(name, values, citation, source, low, high):
    mean = sum(values[a] for a in AMINO) / 20.0
    lines = [f"{name}", citation, source,
             f"X (any amino acid) takes the mean of the twenty values, {mean:.3f}.",
             "ENDCOMMENT", low, high]
    lines += [f"{values[a]:g}" for a in AMINO]
    lines.append(f"{mean:.3f}")
    write("peptide-scoring", "scales", name, "\n".join(lines) + "\n")


def emboss_columns(file_name, column):
    """The values of one column (from 1, after the residue letter) of an EMBOSS residue table."""
    values = {}
    with open(os.path.join(EMBOSS, file_name)) as f:
        for line in f:
            fields = line.split()
            if line.startswith("#") or len(fields) <= column or fields[0] not in AMINO:
                continue
            values[fields[0]] = float(fields[column])
    assert len(values) == 20, (file_name, sorted(values))
    return values


def scales():
    sys.path.insert(0, "/usr/lib/python3/dist-packages")
    import Bio.SeqUtils.ProtParamData as p
    biopython = "Values from Biopython (python3-biopython, Bio.SeqUtils.ProtParamData.{})."
    scale("Kyte-Doolittle", p.kd,
          "Kyte J, Doolittle RF (1982) J Mol Biol 157:105-132. Hydropathy.",
          biopython.format("kd"), "Hydrophilic", "Hydrophobic")
    scale("Hopp-Woods", p.hw,
          "Hopp TP, Woods KR (1981) Proc Natl Acad Sci USA 78:3824-3828. Hydrophilicity.",
          biopython.format("hw"), "Hydrophobic", "Hydrophilic")
    # Emini's fractional surface probabilities themselves: the surface probability divides each
    # residue's value by their mean, 0.62, so the scale must not be normalised already (Biopython's
    # `em` is, and would make every window product some (1 / 0.62) ^ 6 = 18 times too large).
    emini = dict(zip(AMINO, (0.49, 0.95, 0.78, 0.81, 0.26, 0.84, 0.84, 0.48, 0.66, 0.34, 0.40,
                             0.97, 0.48, 0.42, 0.75, 0.65, 0.70, 0.51, 0.76, 0.36)))
    scale("Emini surface", emini,
          "Emini EA, Hughes JV, Perlow DS, Boger J (1985) J Virol 55:836-839. Fractional surface "
          "probability of each residue; their mean is 0.62, the constant the surface probability "
          "divides each residue's value by.",
          "Values as the IEDB Analysis Resource lists them for Emini surface accessibility "
          "(documentation of the B-cell epitope prediction tools, tools.iedb.org/bcell); not taken "
          "from a Debian package.", "Buried", "Surface")
    scale("Janin", p.ja,
          "Janin J (1979) Nature 277:491-492. Interior to surface transfer energy.",
          biopython.format("ja"), "Surface", "Interior")
    scale("Eisenberg", p.es,
          "Eisenberg D, Schwarz E, Komaromy M, Wall R (1984) J Mol Biol 179:125-142. "
          "Normalized consensus hydrophobicity.", biopython.format("es"),
          "Hydrophilic", "Hydrophobic")
    scale("Flexibility (Vihinen)", p.Flex,
          "Vihinen M, Torkkila E, Riikonen P (1994) Proteins 19:141-149. Normalized "
          "flexibility parameters (B-values), average.", biopython.format("Flex"),
          "Rigid", "Flexible")
    scale("Parker", p.pa,
          "Parker JMR, Guo D, Hodges RS (1986) Biochemistry 25:5425-5432. Hydrophilicity from "
          "HPLC peptide retention times.", biopython.format("pa"), "Hydrophobic", "Hydrophilic")
    scale("Engelman GES", p.eg,
          "Engelman DM, Steitz TA, Goldman A (1986) Annu Rev Biophys Biophys Chem 15:321-353. "
          "Transfer free energy from water to a nonpolar phase (kcal/mol).", biopython.format("eg"),
          "Hydrophobic", "Hydrophilic")
    scale("Sweet-Eisenberg OMH", p.sw,
          "Sweet RM, Eisenberg D (1983) J Mol Biol 171:479-488. Optimal matching hydrophobicity.",
          biopython.format("sw"), "Hydrophilic", "Hydrophobic")
    scale("Ponnuswamy", p.po,
          "Ponnuswamy PK (1993) Prog Biophys Mol Biol 59:57-103. Hydrophobic characteristics of "
          "folded proteins (surrounding hydrophobicity).", biopython.format("po"),
          "Hydrophilic", "Hydrophobic")
    scale("Rose", p.ro,
          "Rose GD, Geselowitz AR, Lesser GJ, Lee RH, Zehfus MH (1985) Science 229:834-838. Mean "
          "fractional area loss on folding.", biopython.format("ro"), "Exposed", "Buried")
    scale("Fauchere-Pliska", p.fc,
          "Fauchere JL, Pliska V (1983) Eur J Med Chem 18:369-375. Octanol/water partition of the "
          "side chains.", biopython.format("fc"), "Hydrophilic", "Hydrophobic")
    scale("Argos", p.ag,
          "Argos P, Rao JKM, Hargrave PA (1982) Eur J Biochem 128:565-575. Membrane-buried "
          "preference.", biopython.format("ag"), "Exposed", "Membrane buried")
    emboss = "Values from EMBOSS (emboss-data, {})."
    asa = emboss_columns("Eaa_acc_surface.dat", 1)
    scale("Accessible surface (Miller)", asa,
          "Miller S, Janin J, Lesk AM, Chothia C (1987) J Mol Biol 196:641-659. Total accessible "
          "surface area of the residue in a Gly-X-Gly tripeptide (square angstroms).",
          emboss.format("Eaa_acc_surface.dat"), "Small", "Large")
    scale("Kolaskar-Tongaonkar", emboss_columns("Eantigenic.dat", 6),
          "Kolaskar AS, Tongaonkar PC (1990) FEBS Lett 276:172-174. Antigenic propensity.",
          emboss.format("Eantigenic.dat"), "Not antigenic", "Antigenic")
    scale("White-Wimley octanol", emboss_columns("Ewhite-wimley.dat", 3),
          "Wimley WC, White SH (1996) Nat Struct Biol 3:842-848; White SH, Wimley WC (1999) Annu "
          "Rev Biophys Biomol Struct 28:319-365. Whole-residue transfer free energy from water "
          "to octanol (kcal/mol).", emboss.format("Ewhite-wimley.dat"), "Hydrophobic", "Hydrophilic")
    # The Chou-Fasman conformational parameters are the program's own first sets of the
    # secondary-structure prediction, here as fractions as published.
    chou_fasman = {
        "Chou-Fasman alpha": ("142 98 67 101 70 111 151 57 100 108 121 116 145 113 57 77 83 108 69 106",
                              "Helix breaker", "Helix former"),
        "Chou-Fasman beta": ("83 93 89 54 119 110 37 75 87 160 130 74 105 138 55 75 119 137 147 170",
                             "Sheet breaker", "Sheet former"),
        "Chou-Fasman turn": ("66 95 156 146 119 98 74 156 95 47 59 101 60 60 152 143 96 96 114 50",
                             "Turn breaker", "Turn former"),
    }
    for name, (numbers, low, high) in chou_fasman.items():
        values = dict(zip(AMINO, (int(v) / 100.0 for v in numbers.split())))
        scale(name, values,
              "Chou PY, Fasman GD (1978) Adv Enzymol Relat Areas Mol Biol 47:45-148. "
              "Conformational parameters.",
              "Values as published in that table (not taken from a Debian package).", low, high)


def main():
    for file_name, name in CODON_USAGE:
        codon_usage(file_name, name)
    genetic_codes()
    for n in (30, 35, 40, 45, 50, 55, 60, 62, 65, 70, 75, 80, 85, 90):
        similarity(f"EBLOSUM{n}", f"BLOSUM{n}", AMINO_X, BLOSUM_ORIGIN, "Dissimilar", "Similar")
    for n in (30, 40, 70, 100, 120, 160, 200, 250, 300, 500):
        similarity(f"EPAM{n}", f"PAM{n}", AMINO_X, PAM_ORIGIN, "Dissimilar", "Similar")
    similarity("EDNASIMPLE", "DNA identity", "ACGTN",
               "identity: a match scores 1, anything else -1.", "Dissimilar", "Similar")
    similarity("EDNAFULL", "IUB DNA", "ACGTN",
               "the IUB nucleotide matrix (NCBI NUC.4.4), bases and N.", "Dissimilar", "Similar")
    transition_transversion()
    scales()
    with open(os.path.join(HERE, "manifest.txt"), "w", newline="\n") as f:
        f.write("# Written by extract.py: kind, readable source, table name (TAB separated).\n")
        for kind, path, name in manifest:
            f.write(f"{kind}\t{path}\t{name}\n")


if __name__ == "__main__":
    main()
