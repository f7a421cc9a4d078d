#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>
// Export in every interchange format and the tagged text, read back; the writers' exact lines;
// export names and failures; the construct-file reader on bytes written from its layout.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/Files.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/ConstructFiles.h"
#include "sequence/InterchangeFormats.h"
#include "sequence/SequenceExport.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/TestCommentCodec.h"
#include "tests/sequence/ConstructFileBytes.h"
#include "tests/sequence/SequenceFileTestSupport.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

class SequenceExport : public SequenceFileTest {
 protected:
  TSequence* Add(TSequenceTree& tree, const std::string& name, const std::string& residues) {
    TSequence* s = tree.AddNewSequence(0, name, kTreeNewEntryFlags, 0);
    s->InsertResidues(0, residues.data(), int32_t(residues.size()));
    return s;
  }
  std::string WriteOne(int16_t writer, const std::string& residues, const std::string& id,
                       MoleculeFacts molecule = {}) {
    if (molecule.date.empty()) molecule.date = "07-MAR-2024";
    CMemoryStream_AC out(false);
    WriteInterchangeSequence(out, reinterpret_cast<const uint8_t*>(residues.data()),
                             int32_t(residues.size()), writer, id, molecule);
    return out.BytesAsString();
  }
};

std::string Repeat(const std::string& unit, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += unit;
  return s;
}

// ---- Round trips --------------------------------------------------------------------------------

TEST_F(SequenceExport, EveryFormatReadsBackTheUngappedResidues) {
  const std::string first = "acgt--ACGTnnRYac" + Repeat("GATTACA", 20);
  const std::string second = "TTTTGGGGCCCCAAAA-ttt";
  for (int32_t format = kSeqFormatStrider; format <= kSeqFormatPlain; ++format) {
    SCOPED_TRACE(format);
    TSequenceTree tree(kSequenceKindNucleotide, &Host());
    Add(tree, "my seq", first);
    const bool onePerFile = format == kSeqFormatGCG || format == kSeqFormatPlain;
    if (!onePerFile) Add(tree, "other", second);
    const fs::path path = Dir() / ("export" + std::to_string(format) + ".txt");
    tree.ExportFile(SpecFromPath(path), format, kFilterOrdinary);
    const int32_t detected = ClassifySequenceFile('TEXT', SpecFromPath(path));
    if (format == kSeqFormatPlain) {
      EXPECT_EQ(detected, kSeqFormatUnrecognised);  // plain text is only ever chosen
    } else {
      EXPECT_EQ(detected, format);
    }
    TSequenceTree back(kSequenceKindNucleotide, &Host());
    back.ReadTextFile(SpecFromPath(path), format);
    ASSERT_EQ(back.GetCount(), onePerFile ? 1 : 2);
    EXPECT_EQ(Letters(back.SequenceAt(1)), Letters(tree.SequenceAt(1)));
    if (format != kSeqFormatGCG && format != kSeqFormatPlain) {
      EXPECT_EQ(back.SequenceAt(1)->GetName(), "my_seq");
    }
    if (!onePerFile) {
      EXPECT_EQ(Letters(back.SequenceAt(2)), Letters(tree.SequenceAt(2)));
      EXPECT_EQ(back.SequenceAt(2)->GetName(), "other");
    }
  }
}

// Other programs read a stop as '*', and the interchange formats are ASCII: a protein's stops (the
// stored bullet, 0xA5) are written as '*' in every text format and read back as stops, and a name
// with an accented letter is written without its accent; the program's own tagged text keeps the
// name whole, in UTF-8. The protein's stops end NBRF lines (which end the sequence at a line ending
// with '*'), alone, in a run, as a whole line, and as its last residue.
TEST_F(SequenceExport, AProteinsStopsAreWrittenAsStarsAndReadBackAsStops) {
  const std::string stop(1, '\xA5');
  const std::string protein = Repeat("MKWVT", 9) + "FISL" + stop + Repeat("LFLFS", 9) + "SAY" + stop + stop +
                              Repeat(stop, 50) + "K" + Repeat("ACDEFGHIKL", 7) + stop;
  const std::string other = "MFA" + stop;
  const std::string name = "Prot\x8Eine kinase";  // Mac OS Roman e acute
  auto stored = [](TSequence* s) {
    std::string bytes(size_t(s->GetLength(0)), '\0');
    s->GetResidues(bytes.data(), int32_t(bytes.size()), 0, 0);
    return bytes;
  };
  for (int32_t format = kSeqFormatTagged; format <= kSeqFormatPlain; ++format) {
    SCOPED_TRACE(format);
    const bool onePerFile = format == kSeqFormatGCG || format == kSeqFormatPlain;
    const bool tagged = format == kSeqFormatTagged;
    TSequenceTree tree(kSequenceKindPeptide, &Host());
    Add(tree, name, protein);
    if (!onePerFile) Add(tree, "other", other);
    const fs::path path = Dir() / ("stops" + std::to_string(format) + ".txt");
    tree.ExportFile(SpecFromPath(path), format, kFilterOrdinary);
    std::string text = ReadFileBytes(path);
    // Every byte is ASCII but, in the tagged text, those of the name in UTF-8.
    if (tagged) text.erase(text.find("Prot\xC3\xA9ine kinase"), 16);
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; }));
    TSequenceTree back(kSequenceKindPeptide, &Host());
    back.ReadTextFile(SpecFromPath(path), format);
    ASSERT_EQ(back.GetCount(), onePerFile ? 1 : 2);
    EXPECT_EQ(stored(back.SequenceAt(1)), protein);
    if (!onePerFile) {
      EXPECT_EQ(back.SequenceAt(1)->GetName(), tagged ? name : "Proteine_kinase");
      EXPECT_EQ(stored(back.SequenceAt(2)), other);
    }
  }
}

TEST_F(SequenceExport, AMoleculesShapeIsReadFromTheLocusAndIdLinesAndWrittenThere) {
  struct Case {
    int32_t format;
    const char* header;  // the LOCUS or ID line
    bool circular;
  };
  const Case cases[] = {
      {kSeqFormatGenBank, "LOCUS       SYNPBR322               4361 bp    DNA     circular SYN 30-SEP-2008", true},
      {kSeqFormatGenBank, "LOCUS       AB000001                  12 bp    DNA     linear   PLN 01-JAN-2000", false},
      {kSeqFormatEMBL, "ID   J01749; SV 1; circular; genomic DNA; STD; SYN; 4361 BP.", true},
      {kSeqFormatEMBL, "ID   SYNPBR322  standard; circular DNA; SYN; 4361 BP.", true},
      {kSeqFormatEMBL, "ID   X56734; SV 1; linear; mRNA; STD; PLN; 1859 BP.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const bool genBank = c.format == kSeqFormatGenBank;
    const fs::path path = Dir() / "shape.txt";
    WriteFileBytes(path, std::string(c.header) + (genBank ? "\nORIGIN\n        1 gaattcacgt ac\n//\n"
                                                          : "\nSQ   Sequence 12 BP;\n     gaattcacgt ac\n//\n"));
    TSequenceTree tree(kSequenceKindNucleotide, &Host());
    tree.ReadTextFile(SpecFromPath(path), c.format);
    ASSERT_EQ(tree.GetCount(), 1);
    EXPECT_EQ(tree.SequenceAt(1)->IsCircular(), c.circular);
  }
  // A real plasmid record.
  TSequenceTree plasmid(kSequenceKindNucleotide, &Host());
  plasmid.ReadTextFile(SpecFromPath(DataPath("sequence/bio-NC_005816.gb")), kSeqFormatGenBank);
  ASSERT_EQ(plasmid.GetCount(), 1);
  EXPECT_TRUE(plasmid.SequenceAt(1)->IsCircular());
  // Written out, a circular molecule says so and reads back circular.
  for (int32_t format : {kSeqFormatGenBank, kSeqFormatEMBL}) {
    SCOPED_TRACE(format);
    TSequenceTree tree(kSequenceKindNucleotide, &Host());
    static_cast<TNucleotideSequence*>(Add(tree, "pUC", "TTCACGTAGAA"))->SetCircular(true);
    const fs::path path = Dir() / ("circular" + std::to_string(format) + ".txt");
    tree.ExportFile(SpecFromPath(path), format, kFilterOrdinary);
    const std::string text = ReadFileBytes(path);
    const std::string header = text.substr(0, text.find('\n'));
    if (format == kSeqFormatGenBank) {
      // Dated the day of the export.
      EXPECT_EQ(header.substr(0, 68), "LOCUS       pUC                       11 bp    DNA     circular UNA ");
      EXPECT_EQ(header.size(), 79u);
    } else {
      EXPECT_EQ(header, "ID   pUC; SV 1; circular; unassigned DNA; STD; UNC; 11 BP.");
    }
    TSequenceTree back(kSequenceKindNucleotide, &Host());
    back.ReadTextFile(SpecFromPath(path), format);
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_TRUE(back.SequenceAt(1)->IsCircular());
    EXPECT_EQ(Letters(back.SequenceAt(1)), "TTCACGTAGAA");
  }
  // The lines written before the columns were kept still read back with their shape.
  for (const char* header : {"LOCUS       pUC       11 bp    DNA     circular", "ID   pUC; circular"}) {
    SCOPED_TRACE(header);
    const bool genBank = header[0] == 'L';
    const fs::path path = Dir() / "older.txt";
    WriteFileBytes(path, std::string(header) + (genBank ? "\nORIGIN      \n       1  TTCACGTAGA A\n//\n"
                                                        : "\nSQ             11 BP\n     TTCACGTAGA A\n//\n"));
    TSequenceTree back(kSequenceKindNucleotide, &Host());
    back.ReadTextFile(SpecFromPath(path), genBank ? kSeqFormatGenBank : kSeqFormatEMBL);
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.SequenceAt(1)->GetName(), "pUC");
    EXPECT_TRUE(back.SequenceAt(1)->IsCircular());
    EXPECT_EQ(Letters(back.SequenceAt(1)), "TTCACGTAGAA");
  }
}

// Keeps the first bytes written and counts the rest: the header of a very long export.
class HeadStream : public CStream_AC {
 public:
  int64_t GetPosition() const override { return fSize; }
  void SetPosition(int64_t) override {}
  int64_t GetSize() const override { return fSize; }
  void SetSize(int64_t) override {}
  int64_t ReadSomeBytes(void*, int64_t) override { return 0; }
  void WriteBytes(const void* bytes, int64_t count) override {
    const int64_t kept = std::min<int64_t>(count, int64_t(kHead) - int64_t(fHead.size()));
    if (kept > 0) fHead.append(static_cast<const char*>(bytes), size_t(kept));
    fSize += count;
  }
  std::string FirstLine() const { return fHead.substr(0, fHead.find('\n')); }

 private:
  static constexpr size_t kHead = 4096;
  std::string fHead;
  int64_t fSize = 0;
};

// The LOCUS and ID lines in the columns and fields of their formats, as Biopython 1.80 and EMBOSS
// 6.6 read them (their molecule and topology included): DNA, RNA and protein, names that fill and
// overrun the name's columns, and a length of nine digits.
TEST_F(SequenceExport, LocusAndIdLinesAreLaidOutAsTheirFormatsDefine) {
  const std::string name30 = Repeat("abcdefghij", 3);
  const struct {
    const char* what;
    std::string name;
    int32_t length;
    MoleculeFacts molecule;
    const char* locus;
    const char* id;
  } cases[] = {
      {"circular DNA", "pBR322", 4361, {MoleculeKind::kDNA, MoleculeShape::kCircular, "07-MAR-2024"},
       "LOCUS       pBR322                  4361 bp    DNA     circular UNA 07-MAR-2024",
       "ID   pBR322; SV 1; circular; unassigned DNA; STD; UNC; 4361 BP."},
      {"linear RNA", "tRNA-Phe", 76, {MoleculeKind::kRNA, MoleculeShape::kLinear, "29-FEB-2000"},
       "LOCUS       tRNA-Phe                  76 bp    RNA     linear   UNA 29-FEB-2000",
       "ID   tRNA-Phe; SV 1; linear; unassigned RNA; STD; UNC; 76 BP."},
      {"protein", "INS_HUMAN", 110, {MoleculeKind::kProtein, MoleculeShape::kLinear, "01-JAN-2024"},
       "LOCUS       INS_HUMAN                110 aa            linear   UNA 01-JAN-2024",
       "ID   INS_HUMAN; SV 1; linear; protein; STD; UNC; 110 AA."},
      {"name over 16 characters, in the length's blanks", "abcdefghijklmnopqrst", 5386,
       {MoleculeKind::kDNA, MoleculeShape::kCircular, "07-MAR-2024"},
       "LOCUS       abcdefghijklmnopqrst    5386 bp    DNA     circular UNA 07-MAR-2024",
       "ID   abcdefghijklmnopqrst; SV 1; circular; unassigned DNA; STD; UNC; 5386 BP."},
      {"name of 30 characters: the rest moves right", name30, 4, {MoleculeKind::kDNA, MoleculeShape::kLinear, "07-MAR-2024"},
       "LOCUS       abcdefghijabcdefghijabcdefghij 4 bp    DNA     linear   UNA 07-MAR-2024",
       "ID   abcdefghijabcdefghijabcdefghij; SV 1; linear; unassigned DNA; STD; UNC; 4 BP."},
      {"a semicolon of the name", "a;b", 4, {MoleculeKind::kDNA, MoleculeShape::kLinear, "07-MAR-2024"},
       "LOCUS       a;b                        4 bp    DNA     linear   UNA 07-MAR-2024",
       "ID   a_b; SV 1; linear; unassigned DNA; STD; UNC; 4 BP."},
      {"nine-digit length with an 18-character name", "chromosome_XVI_abc", 123456789,
       {MoleculeKind::kDNA, MoleculeShape::kLinear, "07-MAR-2024"},
       "LOCUS       chromosome_XVI_abc 123456789 bp    DNA     linear   UNA 07-MAR-2024",
       "ID   chromosome_XVI_abc; SV 1; linear; unassigned DNA; STD; UNC; 123456789 BP."},
  };
  const ResidueReader adenines = [](int32_t, int32_t n, uint8_t* out) { std::memset(out, 'A', size_t(n)); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int16_t writer : {kWriterGenBank, kWriterEMBL}) {
      HeadStream out;
      WriteInterchangeSequence(out, c.length, adenines, writer, c.name, c.molecule);
      EXPECT_EQ(out.FirstLine(), writer == kWriterGenBank ? c.locus : c.id);
    }
  }
  // A kind left to guess follows the residues.
  auto firstLine = [](const std::string& text) { return text.substr(0, text.find('\n')); };
  EXPECT_EQ(firstLine(WriteOne(kWriterGenBank, "MKWVTFISLLFLFSSAYS", "p")),
            "LOCUS       p                         18 aa            linear   UNA 07-MAR-2024");
  EXPECT_EQ(firstLine(WriteOne(kWriterEMBL, "ACGUUUA", "r")), "ID   r; SV 1; linear; unassigned RNA; STD; UNC; 7 BP.");
  // Exported sequences state their own kind, whatever their residues look like.
  TSequenceTree proteins(kSequenceKindPeptide, &Host());
  TSequence* protein = Add(proteins, "acgt protein", "ACGTACGT");
  const fs::path path = Dir() / "protein.gb";
  ExportSequenceToFile(*protein, SpecFromPath(path), kSeqFormatGenBank);
  EXPECT_EQ(firstLine(ReadFileBytes(path)).substr(0, 68), "LOCUS       acgt_protein               8 aa            linear   UNA ");
  EXPECT_EQ(LocusDate(0).size(), 11u);
  EXPECT_EQ(LocusDate(1709812800), "07-MAR-2024");  // noon UTC: that day in all but the farthest time zones
}

TEST_F(SequenceExport, TaggedTextKeepsNameNumberingFlagsAndComment) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  auto* rna = static_cast<TNucleotideSequence*>(Add(tree, "RNA piece", "ACGUUGCA--ACGU"));
  rna->SetNucleicType(kNucleicRNA);
  rna->SetCircular(true);
  rna->SetFirstNumber(-5);
  SetCommentTextOf(*rna->GetInfo(), "made by hand");
  auto* dna = static_cast<TNucleotideSequence*>(Add(tree, "plain", "GGGCCC"));
  const fs::path path = Dir() / "tagged.txt";
  tree.ExportFile(SpecFromPath(path), kSeqFormatTagged, 0);
  EXPECT_EQ(ClassifySequenceFile('TEXT', SpecFromPath(path)), kSeqFormatTagged);
  TSequenceTree back(kSequenceKindNucleotide, &Host());
  back.ReadTextFile(SpecFromPath(path), kSeqFormatTagged);
  ASSERT_EQ(back.GetCount(), 2);
  auto* r = static_cast<TNucleotideSequence*>(back.SequenceAt(1));
  EXPECT_EQ(r->GetName(), "RNA piece");
  EXPECT_EQ(r->GetFirstNumber(), -5);
  EXPECT_TRUE(r->IsCircular());
  EXPECT_TRUE(r->IsRNA());
  EXPECT_EQ(CommentTextOf(*r->GetInfo()), "made by hand");
  EXPECT_EQ(Letters(r), Letters(rna));
  auto* d = static_cast<TNucleotideSequence*>(back.SequenceAt(2));
  EXPECT_FALSE(d->IsCircular());
  EXPECT_FALSE(d->IsRNA());
  EXPECT_EQ(Letters(d), Letters(dna));
  EXPECT_FALSE(d->GetInfo()->HasComment());
}

TEST_F(SequenceExport, TaggedTextStatesThePeptideKind) {
  // A peptide of letters that are also nucleotides is still read as a peptide.
  TSequenceTree tree(kSequenceKindPeptide, &Host());
  Add(tree, "pep", "ACGTACGTNN");
  const fs::path path = Dir() / "pep.txt";
  tree.ExportFile(SpecFromPath(path), kSeqFormatTagged, 0);
  TSequenceTree back(kSequenceKindPeptide, &Host());
  back.ReadTextFile(SpecFromPath(path), kSeqFormatTagged);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(Letters(back.SequenceAt(1)), "ACGTACGTNN");
}

// Sequences keep the header they were read with as their comment, and the comment is written
// into the tagged text: whatever it holds, the program's own file reads back as tagged text with
// every residue.
TEST_F(SequenceExport, TaggedTextReadsBackAsTaggedTextWhateverTheCommentsHold) {
  const char* comments[] = {
      ">AB12 Homo sapiens mRNA for a protein, complete cds",                  // FASTA title
      ">AB12 title\r;a note line",                                             // FASTA with notes
      "AB12 from the database\r  AB12  Length: 24  Check: 1234  ..",           // GCG
      "some title ..",                                                         // GCG without Check:
      "LOCUS       AB12    24 bp    DNA\rDEFINITION  x.\rORIGIN\r//",          // GenBank
      "ID   X56734; SV 1; linear; mRNA; STD; PLN; 24 BP.\rXX\rSQ   Sequence\r//",  // EMBL
      ">P1;AB12\rtitle ACDEF*",                                                // NBRF
      "ENTRY  AB12\rTITLE  t\rSEQUENCE\r//",                                   // PIR
      ";an IG comment\rNAME ending in 1",                                     // IG
      "; DNA sequence  AB12, 24 bases\r//",                                    // DNA Strider
  };
  const std::string first = "ACGTTGCAACGTTGCAACGTTGCA";
  const std::string second = "GGGCCCAAATTT";
  for (const char* comment : comments) {
    SCOPED_TRACE(comment);
    TSequenceTree tree(kSequenceKindNucleotide, &Host());
    SetCommentTextOf(*Add(tree, "first", first)->GetInfo(), comment);
    SetCommentTextOf(*Add(tree, "second", second)->GetInfo(), comment);
    const fs::path path = Dir() / "commented.txt";
    tree.ExportFile(SpecFromPath(path), kSeqFormatTagged, 0);
    const int32_t format = ClassifySequenceFile('TEXT', SpecFromPath(path));
    EXPECT_EQ(format, kSeqFormatTagged);
    TSequenceTree back(kSequenceKindNucleotide, &Host());
    ClearLastAlert();
    back.ReadTextFile(SpecFromPath(path), format);
    EXPECT_EQ(GetLastAlert().id, 0) << GetLastAlert().text;
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.SequenceAt(1)->GetName(), "first");
    EXPECT_EQ(Letters(back.SequenceAt(1)), first);
    EXPECT_EQ(Letters(back.SequenceAt(2)), second);
  }
}

// Read as another format, the tagged text gives an entry whose residue lines hold none: that is
// said, naming the entry, rather than an empty sequence added in silence.
TEST_F(SequenceExport, AnEntryWithoutResiduesWhereTheFileHasResidueLinesIsReported) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  SetCommentTextOf(*Add(tree, "first", "ACGTTGCA")->GetInfo(), ">AB12 title");
  const fs::path path = Dir() / "tagged-as-fasta.txt";
  tree.ExportFile(SpecFromPath(path), kSeqFormatTagged, 0);
  TSequenceTree back(kSequenceKindNucleotide, &Host());
  ClearLastAlert();
  back.ReadTextFile(SpecFromPath(path), kSeqFormatFASTA);
  EXPECT_EQ(GetLastAlert().id, 1002);
  EXPECT_EQ(GetLastAlert().text, GetIndString(11007, kNoResiduesReadItem) + "AB12");
  // An entry whose residue lines hold only blanks and numbers is no fault of the format.
  const fs::path empty = Write("empty-entry.gb", "LOCUS       E1\nORIGIN\n        1\n//\n");
  TSequenceTree none(kSequenceKindNucleotide, &Host());
  ClearLastAlert();
  none.ReadTextFile(SpecFromPath(empty), kSeqFormatGenBank);
  ASSERT_EQ(none.GetCount(), 1);
  EXPECT_EQ(none.SequenceAt(1)->GetLength(0), 0);
  EXPECT_EQ(GetLastAlert().id, 0);
}

// ---- Exact lines ----------------------------------------------------------------------------------

TEST_F(SequenceExport, WritersLayOutTheirLines) {
  const std::string r60 = Repeat("ACGTACGTAC", 6);
  const unsigned crc = ResidueCRC32(reinterpret_cast<const uint8_t*>(r60.data()), 60);
  char sum[16];
  std::snprintf(sum, sizeof sum, "%X", crc);
  EXPECT_EQ(WriteOne(kWriterGenBank, r60, "seq_1"),
            "LOCUS       seq_1                     60 bp    DNA     linear   UNA 07-MAR-2024\nDEFINITION  seq_1, 60 bases, " + std::string(sum) +
                " checksum.\nORIGIN      \n       1  ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC "
                "ACGTACGTAC\n      51  ACGTACGTAC\n//\n");
  EXPECT_EQ(WriteOne(kWriterEMBL, r60, "s"),
            "ID   s; SV 1; linear; unassigned DNA; STD; UNC; 60 BP.\nDE   s, 60 bases, " + std::string(sum) + " checksum.\nSQ             60 BP\n"
            "     ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC        60\n//\n");
  const std::string pir = WriteOne(kWriterPIR, r60.substr(0, 31), "p");
  EXPECT_NE(pir.find("SEQUENCE        \n                5        10        15        20        25"
                     "        30\n      1  A C G T"),
            std::string::npos);
  EXPECT_NE(pir.find("\n     31  A\n///\n"), std::string::npos);
  EXPECT_EQ(WriteOne(kWriterFitch, "ACGTACG", "f"),
            "f, 7 bases, " + [&] {
              char b[16];
              std::snprintf(b, sizeof b, "%X", ResidueCRC32(reinterpret_cast<const uint8_t*>("ACGTACG"), 7));
              return std::string(b);
            }() + " checksum.\n ACG TAC G\n");
  const std::string gcg = WriteOne(kWriterGCG, r60, "g");
  EXPECT_NE(gcg.find("    g  Length: 60  (today)  Check: " +
                     std::to_string(GCGChecksum(reinterpret_cast<const uint8_t*>(r60.data()), 60)) +
                     "  ..\n  1  ACGTACGTAC"),
            std::string::npos);
  EXPECT_NE(gcg.find("\n 51  ACGTACGTAC\n\n"), std::string::npos);
}

// A FASTA header counts a protein's length in amino acids, as the LOCUS line does, and a nucleic
// acid's in bases; the kind is the one stated, else the residues'. The header read back as the
// identifier of a new export is not described twice.
TEST_F(SequenceExport, FastaHeadersCountAProteinsLengthInAminoAcids) {
  const struct {
    const char* residues;
    MoleculeKind kind;
    const char* length;
  } cases[] = {
      {"MKWVTFISLLFLFSSAYS", MoleculeKind::kGuess, "18 aa"},
      {"ACGTACGT", MoleculeKind::kProtein, "8 aa"},
      {"ACGTACGT", MoleculeKind::kGuess, "8 bases"},
      {"ACGUUUA", MoleculeKind::kRNA, "7 bases"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.residues);
    char sum[16];
    std::snprintf(sum, sizeof sum, "%X",
                  ResidueCRC32(reinterpret_cast<const uint8_t*>(c.residues), int32_t(std::strlen(c.residues))));
    MoleculeFacts molecule;
    molecule.kind = c.kind;
    const std::string text = WriteOne(kWriterFASTA, c.residues, "Maa 2", molecule);
    const std::string header = text.substr(0, text.find('\n'));
    EXPECT_EQ(header, ">Maa 2, " + std::string(c.length) + ", " + sum + " checksum.");
    EXPECT_EQ(InterchangeIdentifierText(header.substr(1)), "Maa 2");
  }
  // A protein exported from a peptide document.
  TSequenceTree proteins(kSequenceKindPeptide, &Host());
  TSequence* protein = Add(proteins, "kinase", "MKWVTFISLL");
  const fs::path path = Dir() / "protein.fasta";
  ExportSequenceToFile(*protein, SpecFromPath(path), kSeqFormatFASTA);
  const std::string text = ReadFileBytes(path);
  EXPECT_EQ(text.substr(0, text.find(',', text.find(',') + 1)), ">kinase, 10 aa");
}

// EMBL residue lines end with the position of their last residue, right-aligned to column 80, a
// short last line padded to the full width first (the layout Biopython and EMBOSS write and read).
TEST_F(SequenceExport, EmblResidueLinesEndWithTheirLastResiduesPosition) {
  const std::string full = "     gatcaatgag gatcaatgag gatcaatgag gatcaatgag gatcaatgag gatcaatgag";
  // A line of 80 columns: the residue text, the number at the end.
  auto line80 = [](const std::string& residues, const std::string& number) {
    return residues + std::string(80 - residues.size() - number.size(), ' ') + number;
  };
  const struct {
    int32_t count;
    std::vector<std::string> lines;  // the residue lines, "//" closing the last
  } cases[] = {
      {1, {line80("     g", "1"), "//"}},
      {10, {line80("     gatcaatgag", "10"), "//"}},
      {11, {line80("     gatcaatgag g", "11"), "//"}},
      {60, {full + "        60", "//"}},
      {125, {full + "        60", full + "       120", line80("     gatca", "125"), "//"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const std::string text = WriteOne(kWriterEMBL, Repeat("gatcaatgag", 13).substr(0, size_t(c.count)), "e");
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    const size_t residues = text.find("\n", text.find("\nSQ ") + 1) + 1;
    EXPECT_EQ(text.substr(residues), expected);
    for (size_t i = 0; i + 1 < c.lines.size(); ++i) EXPECT_EQ(c.lines[i].size(), 80u);
  }
  // No residues: no residue line and no closing, as before.
  const std::string empty = WriteOne(kWriterEMBL, "", "e");
  EXPECT_EQ(empty.substr(empty.find("\nSQ ")), "\nSQ             0 BP\n");
}

TEST_F(SequenceExport, WriterEdgeCases) {
  // Exactly 50 residues in IG: one residue line ending in "1".
  const std::string r50 = Repeat("ACGTA", 10);
  const std::string ig = WriteOne(kWriterIG, r50, "x");
  EXPECT_EQ(ig.substr(ig.find("\nx\n") + 3), r50 + "1\n");
  // No residues: header lines only, no closing text.
  const std::string empty = WriteOne(kWriterGenBank, "", "e");
  EXPECT_EQ(empty.find("//"), std::string::npos);
  EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 3);
  // A 40-character name: whole in the description, cut to 30 as the word.
  const std::string name40 = Repeat("abcdefghij", 4);
  const std::string gb = WriteOne(kWriterGenBank, "ACGT", name40);
  EXPECT_NE(gb.find("LOCUS       " + name40.substr(0, 30) + " 4 bp "), std::string::npos);
  EXPECT_NE(gb.find("DEFINITION  " + name40 + ", 4 bases"), std::string::npos);
  // An identifier that already carries a description is not described twice.
  EXPECT_EQ(InterchangeIdentifierText("  name, 4 bases, 1A checksum."), "name");
  // The NBRF header follows the residues' kind.
  EXPECT_EQ(WriteOne(kWriterNBRF, "MKWVTFISLLFLFSSAYS", "p").substr(0, 4), ">P1;");
  EXPECT_EQ(WriteOne(kWriterNBRF, "ACGTACGGT", "d").substr(0, 4), ">DL;");
  EXPECT_EQ(WriteOne(kWriterNBRF, "ACGJACGT", "j").substr(0, 4), ">DL;");
  EXPECT_EQ(GuessResidueKind(reinterpret_cast<const uint8_t*>("ACGUUUA"), 7), ResidueKindGuess::kRNA);
}

TEST_F(SequenceExport, PIRBackslashLineOnceAtTheTop) {
  const fs::path path = Dir() / "three.pir";
  for (const char* name : {"one", "two", "three"})
    AppendSequenceToTextFile(SpecFromPath(path), kSeqFormatPIR,
                             reinterpret_cast<const uint8_t*>("ACGT"), 4, name);
  const std::string text = ReadFileBytes(path);
  EXPECT_EQ(text.substr(0, 4), "\\\\\\\n");
  EXPECT_EQ(text.find("\\\\\\", 1), std::string::npos);
  TSequenceTree back(kSequenceKindNucleotide, &Host());
  back.ReadTextFile(SpecFromPath(path), kSeqFormatPIR);
  EXPECT_EQ(back.GetCount(), 3);
  // A writer that fails part-way leaves the file as it was.
  EXPECT_EQ(ErrorOf([&] {
              AppendToTextFile(SpecFromPath(path), false, [](CStream_AC& stream, bool wasEmpty) {
                EXPECT_FALSE(wasEmpty);
                stream.WriteBytes(">P1;four\r", 9);
                ThrowCException(dskFulErr);
              });
            }),
            dskFulErr);
  EXPECT_EQ(ReadFileBytes(path), text);
  // A file in a missing folder is an error, not a silent skip.
  EXPECT_THROW(AppendSequenceToTextFile(SpecFromPath(Dir() / "no" / "such.pir"), kSeqFormatPIR,
                                        reinterpret_cast<const uint8_t*>("A"), 1, "x"),
               CException_AC);
}

// ---- Single sequences appended to files -----------------------------------------------------------

// Residues that read fine up to a point and then fail, as a disk going away would.
class FailingRep : public CMemoryStreamRep_AC {
 public:
  FailingRep(const std::string& bytes, int64_t readable)
      : CMemoryStreamRep_AC(std::vector<uint8_t>(bytes.begin(), bytes.end())), fReadable(readable) {}
  int64_t ReadSome(void* b, int64_t n) override {
    if (GetPosition() + n > fReadable) ThrowCException(ioErr);
    return CMemoryStreamRep_AC::ReadSome(b, n);
  }

 private:
  int64_t fReadable;
};

TEST_F(SequenceExport, SingleSequencesAppendInAFormatOrAsTaggedText) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  TSequence* first = Add(tree, "my seq", "acgt--ACGTn");
  SetCommentTextOf(*first->GetInfo(), "first note");
  TSequence* second = Add(tree, "other", "GGGCCC");

  const fs::path fasta = Dir() / "appended.fasta";
  ExportSequenceToFile(*first, SpecFromPath(fasta), kSeqFormatFASTA);
  ExportSequenceToFile(*second, SpecFromPath(fasta), kSeqFormatFASTA);
  TSequenceTree back(kSequenceKindNucleotide, &Host());
  back.ReadTextFile(SpecFromPath(fasta), kSeqFormatFASTA);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.SequenceAt(1)->GetName(), "my_seq");
  EXPECT_EQ(Letters(back.SequenceAt(1)), "ACGTACGTN");
  EXPECT_EQ(back.SequenceAt(2)->GetName(), "other");
  // The header counts the raw residues, gaps included.
  EXPECT_NE(ReadFileBytes(fasta).find(">my_seq, 11 bases"), std::string::npos);

  // The tagged form is appended to a file that exists, after what it holds.
  const fs::path tagged = Write("tagged.txt", "");
  AppendSequenceText(*first, SpecFromPath(tagged));
  AppendSequenceText(*second, SpecFromPath(tagged));
  EXPECT_EQ(ReadFileBytes(tagged),
            "$my seq\r%1\r#L\r@D\rACGTACGTN\r!\rfirst note\r&\r"
            "$other\r%1\r#L\r@D\rGGGCCC\r!\r&\r");
  TSequenceTree taggedBack(kSequenceKindNucleotide, &Host());
  taggedBack.ReadTextFile(SpecFromPath(tagged), kSeqFormatTagged);
  ASSERT_EQ(taggedBack.GetCount(), 2);
  EXPECT_EQ(taggedBack.SequenceAt(1)->GetName(), "my seq");
  EXPECT_EQ(CommentTextOf(*taggedBack.SequenceAt(1)->GetInfo()), "first note");
  EXPECT_EQ(Letters(taggedBack.SequenceAt(2)), "GGGCCC");
}

TEST_F(SequenceExport, SingleSequenceFailuresAreThrownAndLeaveFilesWhole) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  TSequence* s = Add(tree, "x", "ACGT");
  // The tagged form goes only into a file that exists.
  const fs::path missing = Dir() / "missing.txt";
  EXPECT_EQ(ErrorOf([&] { AppendSequenceText(*s, SpecFromPath(missing)); }), fnfErr);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_THROW(ExportSequenceToFile(*s, SpecFromPath(Dir() / "no" / "such.fasta"), kSeqFormatFASTA),
               CException_AC);

  // A read failure part-way through the residues cuts the file back to what it held.
  const std::string before = "$kept\r%1\r@P\rMK\r!\r&\r";
  const fs::path file = Write("kept.txt", before);
  TNucleotideSequence broken("broken");
  broken.AdoptResidueStream(
      std::make_unique<CRandomAccessStream_AC>(new FailingRep(std::string(5000, 'A'), 2048)));
  EXPECT_EQ(ErrorOf([&] { AppendSequenceText(broken, SpecFromPath(file)); }), ioErr);
  EXPECT_EQ(ReadFileBytes(file), before);
  const fs::path fasta = Dir() / "never.fasta";
  EXPECT_EQ(ErrorOf([&] { ExportSequenceToFile(broken, SpecFromPath(fasta), kSeqFormatFASTA); }),
            ioErr);
  EXPECT_FALSE(fs::exists(fasta));

  // A sequence that holds no residues is not written as an empty one.
  TNucleotideSequence bare("bare");
  EXPECT_THROW(ExportSequenceToFile(bare, SpecFromPath(fasta), kSeqFormatFASTA), std::logic_error);
  EXPECT_FALSE(fs::exists(fasta));
}

// Mend: Export All of an alignment showing its score row wrote the row's score bytes (NUL, 0x80 to
// 0xFF) as a record, which other programs refuse. What goes to other programs holds residue
// letters only: in every format the score row is left out, and the consensus row (letters) is
// written with the sequences; as files of their own (GCG, plain) no file is made for the score
// row. The tree's text (what a figure copied or dragged as text gives) leaves it out too.
TEST_F(SequenceExport, TheScoreRowIsLeftOutOfWhatOtherProgramsRead) {
  const std::string scores("\x00\x80\xFF\x7F\x10\x00", 6);
  for (int32_t format = kSeqFormatTagged; format <= kSeqFormatPlain; ++format) {
    SCOPED_TRACE(format);
    TSequenceTree tree(kSequenceKindNucleotide, &Host());
    // As the editor holds them: the score row above the consensus row, above the sequences.
    Add(tree, "Scores", scores);
    tree.SetFlags(1, kTreeShown | kTreeEditorMark | kTreeComputedRow);
    Add(tree, "Consensus", "ACGTAC");
    tree.SetFlags(2, kTreeShown | kTreeEditorMark | kTreeOrdinary);
    Add(tree, "first", "ACGTAC");
    Add(tree, "second", "ACCTAG");
    const bool onePerFile = format == kSeqFormatGCG || format == kSeqFormatPlain;
    const fs::path path = Dir() / ("scores" + std::to_string(format));
    tree.ExportFile(SpecFromPath(path), format, 0);
    std::vector<std::string> written;
    if (onePerFile) {
      for (const auto& entry : fs::directory_iterator(path)) written.push_back(ReadFileBytes(entry.path()));
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"Consensus", "first", "second"}));
    } else {
      written.push_back(ReadFileBytes(path));
      TSequenceTree back(kSequenceKindNucleotide, &Host());
      back.ReadTextFile(SpecFromPath(path), format);
      std::vector<std::string> read;
      for (int32_t i = 1; i <= back.GetCount(); ++i) read.push_back(Letters(back.SequenceAt(i)));
      EXPECT_EQ(read, (std::vector<std::string>{"ACGTAC", "ACGTAC", "ACCTAG"}));
    }
    for (const std::string& text : written) {
      EXPECT_EQ(text.find("Scores"), std::string::npos);
      EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c != 0 && uint8_t(c) < 0x80; }));
    }
    // The selection filter leaves a selected score row out as well.
    tree.SetFlags(1, tree.Flags(1) | kTreeSelected);
    EXPECT_EQ(tree.CountExportedEntries(kFilterShownAndSelected), 0);
  }
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Add(tree, "Scores", scores);
  tree.SetFlags(1, kTreeShown | kTreeEditorMark | kTreeComputedRow);
  Add(tree, "first", "ACGTAC");
  CMemoryStream_AC text;
  tree.ExportResidues(text);
  EXPECT_EQ(text.BytesAsString(), "ACGTAC");
}

// ---- One file per sequence, names and failures ------------------------------------------------

TEST_F(SequenceExport, OneFilePerSequenceWithSafeDistinctNames) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Add(tree, "../../escape", "ACGT");
  Add(tree, "same", "AAAA");
  Add(tree, "same", "CCCC");
  Add(tree, std::string("nul\0/slash", 10), "GGGG");
  Add(tree, "..", "TTTT");
  const fs::path folder = Dir() / "gcg-out";
  ClearLastAlert();
  tree.ExportFile(SpecFromPath(folder), kSeqFormatGCG, kFilterOrdinary);
  ASSERT_TRUE(fs::is_directory(folder));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"_.", "_._.._escape", "nul__slash", "same", "same 2"}));
  EXPECT_FALSE(fs::exists(Dir() / "escape"));
  EXPECT_EQ(GetLastAlert().id, 1002);  // the renamed duplicate is told
  // Each file holds its own sequence.
  TSequenceTree back(kSequenceKindNucleotide, &Host());
  back.ReadTextFile(SpecFromPath(folder / "same 2"), kSeqFormatGCG);
  EXPECT_EQ(Letters(back.SequenceAt(1)), "CCCC");
  // One sequence as GCG goes into the chosen file itself.
  TSequenceTree single(kSequenceKindNucleotide, &Host());
  Add(single, "only", "ACGT");
  single.ExportFile(SpecFromPath(Dir() / "only.gcg"), kSeqFormatGCG, 0);
  EXPECT_TRUE(fs::is_regular_file(Dir() / "only.gcg"));
  EXPECT_EQ(SafeExportFileName(std::string(40, 'x'), 31).size(), 31u);
}

TEST_F(SequenceExport, FailuresAreReportedAndKeepTheOldFile) {
  const fs::path path = Dir() / "keep.fa";
  WriteFileBytes(path, ">old\nACGT\n");
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Add(tree, "fine", "ACGT");
  // A sequence whose residues cannot be given fails the export part-way.
  tree.InsertEntry(2, NewSequenceOfKind(kSequenceKindNucleotide, "broken"), kTreeNewEntryFlags, 0);
  EXPECT_ANY_THROW(tree.ExportFile(SpecFromPath(path), kSeqFormatFASTA, 0));
  EXPECT_EQ(ReadFileBytes(path), ">old\nACGT\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator()), 1);
  // A target in a missing folder is the file system's error.
  EXPECT_THROW(tree.ExportFile(SpecFromPath(Dir() / "missing" / "x.fa"), kSeqFormatFASTA, 0),
               CException_AC);
  // An existing folder where the per-sequence folder goes.
  fs::create_directory(Dir() / "taken");
  EXPECT_THROW(tree.ExportFile(SpecFromPath(Dir() / "taken"), kSeqFormatPlain, 0), CException_AC);
}

// ---- Construct files --------------------------------------------------------------------------

class ConstructFiles : public SequenceFileTest {
 protected:
  // Reads the bytes into a nucleotide tree; answers the error thrown (1 for none).
  int32_t Read(const std::string& bytes, TSequenceTree& tree) {
    const fs::path path = Write("c.wlc", bytes);
    try {
      tree.ImportFile(SpecFromPath(path), kSeqFormatConstruct);
    } catch (const CException_AC& e) {
      return e.GetError();
    }
    return 1;
  }
};

TEST_F(ConstructFiles, ReadsTheSequenceOutOfTheLayout) {
  ConstructBytes file;
  file.block5Records = 2;
  file.block5Strings = true;
  file.firstNumber = -10;
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  ASSERT_EQ(Read(file.Build(), tree), 1);
  ASSERT_EQ(tree.GetCount(), 1);
  auto* s = static_cast<TNucleotideSequence*>(tree.SequenceAt(1));
  EXPECT_EQ(s->GetName(), "pUC");
  EXPECT_EQ(Letters(s), "ACGTACGT");
  EXPECT_EQ(s->GetFirstNumber(), -10);
  EXPECT_TRUE(s->IsCircular());
  EXPECT_EQ(CommentTextOf(*s->GetInfo()), "a plasmid");
  // Version 18 records are 92 bytes.
  file.version = 18;
  TSequenceTree older(kSequenceKindNucleotide, &Host());
  ASSERT_EQ(Read(file.Build(), older), 1);
  EXPECT_EQ(older.SequenceAt(1)->GetName(), "pUC");
}

TEST_F(ConstructFiles, EmptyResiduesAndNameKeepTheDefaults) {
  ConstructBytes file;
  file.residues.clear();
  file.name.clear();
  const fs::path path = Write("drawing.wlc", file.Build());
  TFile f;
  f.SpecifyPath(path);
  ConstructFileReader reader;
  OpenConstructFile(reader, &f);
  int32_t kind = 0;
  ASSERT_TRUE(ReadConstructEntry(reader, kind));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(reader.entryFlags & kEntryHasResidues, 0);
  Str255 name;
  EXPECT_FALSE(GetConstructName(reader, name));
  CloseConstructFile(reader);
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  tree.ImportFile(SpecFromPath(path), kSeqFormatConstruct);
  EXPECT_EQ(tree.SequenceAt(1)->GetName(), "drawing.wlc");
  // A peptide tree takes no construct.
  TSequenceTree peptides(kSequenceKindPeptide, &Host());
  EXPECT_EQ(Read(file.Build(), peptides), -20006);
}

TEST_F(ConstructFiles, BadVersionsAndLengthsGiveTheirMessages) {
  struct Case {
    std::function<void(ConstructBytes&)> change;
    std::function<std::string(std::string)> damage;
    ResID alert;
    int16_t item;
  };
  const auto none = [](std::string b) { return b; };
  const Case cases[] = {
      {[](ConstructBytes& f) { f.version = 12; }, none, 1002, kConstructTooOldItem},
      {[](ConstructBytes& f) { f.version = 20; }, none, 1007, kConstructTooNewItem},
      // A residue count beyond the file, and a negative one.
      {[](ConstructBytes& f) { f.residueCount = 0x7FFFFFF0; }, none, 1002,
       kConstructDamagedItem},
      {[](ConstructBytes& f) { f.residueCount = INT32_MIN; }, none, 1002,
       kConstructDamagedItem},
      // The file cut short anywhere.
      {[](ConstructBytes&) {}, [](std::string b) { return b.substr(0, b.size() - 3); }, 1002,
       kConstructDamagedItem},
      {[](ConstructBytes&) {}, [](std::string b) { return b.substr(0, 40); }, 1002,
       kConstructDamagedItem},
      // A record count that the block's size cannot hold.
      {[](ConstructBytes& f) { f.block5Records = 1; },
       [](std::string b) {
         b.replace(55, 1, 1, '\x7F');  // the high byte of block 5's record count
         return b;
       },
       1002, kConstructDamagedItem},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index++);
    ConstructBytes file;
    c.change(file);
    TSequenceTree tree(kSequenceKindNucleotide, &Host());
    ClearLastAlert();
    EXPECT_EQ(Read(c.damage(file.Build()), tree), 0);
    EXPECT_EQ(GetLastAlert().id, c.alert);
    EXPECT_EQ(GetLastAlert().text, GetIndString(11007, c.item));
    EXPECT_EQ(tree.GetCount(), 0);
  }
}

}  // namespace
