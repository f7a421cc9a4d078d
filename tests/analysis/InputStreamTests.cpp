// The sequence input stream: numbering without 0, circular reads across the origin, the reverse
// strand read in buffered pieces, and translations and reverse complements checked against NCBI
// genetic code 1 as Biopython gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "analysis/SequenceInputStream.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "sequence/NucleotideSequence.h"
#include "tables/CodonTable.h"
#include "tests/analysis/AnalysisTestSupport.h"

using namespace quillon::test;

namespace {

// The 64 codons in order, then six N and a tail of 8 letters that leaves 2 letters beyond the last
// whole codon. Every codon holding an N is ambiguous in both directions (Biopython resolves a
// codon such as TCN, the program does not).
constexpr const char* kCodons =
    "AAAAACAAGAATACAACCACGACTAGAAGCAGGAGTATAATCATGATTCAACACCAGCATCCACCCCCGCCTCGACGCCGGCGTCTACTCCTGC"
    "TTGAAGACGAGGATGCAGCCGCGGCTGGAGGCGGGGGTGTAGTCGTGGTTTAATACTAGTATTCATCCTCGTCTTGATGCTGGTGTTTATTCTT"
    "GTTTNNNNNNTTGATTAC";
// Expected values made once with Biopython 1.80 (Debian's python3-biopython): Seq(kCodons)
// .translate(table=1), .reverse_complement() and .reverse_complement().translate(table=1).
constexpr const char* kBiopythonTranslation =
    "KNKNTTTTRSRSIIMIQHQHPPPPRRRRLLLLEDEDAAAAGGGGVVVV*Y*YSSSS*CWCLFLFXXLI";
constexpr const char* kBiopythonReverseComplement =
    "GTAATCAANNNNNNAAACAAGAATAAACACCAGCATCAAGACGAGGATGAATACTAGTATTAAACCACGACTACACCCCCGCCTCCAGCCGCGGC"
    "TGCATCCTCGTCTTCAAGCAGGAGTAGACGCCGGCGTCGAGGCGGGGGTGGATGCTGGTGTTGAATCATGATTATACTCCTGCTTCTAGTCGTGG"
    "TTGTATTCTTGTTTTT";
constexpr const char* kBiopythonReverseTranslation =
    "VIXXXNKNKHQHQDEDEY*Y*TTTTPPPPAAAASSSSSRSRRRRRGGGGCWC*IMIILLLLVVVVFLF";

// The program writes the stop as its bullet.
std::string WithStopSymbol(std::string peptide) {
  std::replace(peptide.begin(), peptide.end(), '*', char(0xA5));
  return peptide;
}

std::unique_ptr<TCodonMapper> StandardCode() {
  auto* file = new TFile('Tab4', 'Quil');
  EXPECT_EQ(file->SpecifyPath(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "Code 1 Standard.tb4"),
            noErr);
  AutoFileStream stream(file);
  auto mapper = std::make_unique<TCodonMapper>();
  mapper->ReadFromTableFile(stream);
  return mapper;
}

std::string ReadAllOf(TSequenceStream& stream) {
  std::string letters(size_t(stream.GetLength()), '\0');
  stream.SetPosition(0);
  stream.Read(letters.data(), stream.GetLength());
  return letters;
}

class InputStreams : public AnalysisTest {
 protected:
  // A stream over a sequence of the open DNA document, whole or over start..end.
  std::unique_ptr<TSequenceStream> StreamOver(TSequence* sequence, bool whole = true, int32_t start = 0,
                                              int32_t end = 0) {
    std::unique_ptr<TSequenceReference> reference = Reference(*fDocument, sequence);
    reference->SetRange(whole, start, end);
    return TSequenceStream::NewFromSpecifier(*reference);
  }
  TSequence* Circular(const std::string& name, const std::string& residues) {
    TSequence* s = Add(*fDocument, name, residues);
    dynamic_cast<TNucleotideSequence*>(s)->SetCircular(true);
    return s;
  }
  void SetUp() override {
    AnalysisTest::SetUp();
    fDocument = &OpenDocument("dna");
  }
  FakeSequenceDocument* fDocument = nullptr;
};

std::string Residues(int32_t n) {
  std::string s;
  for (int32_t i = 0; i < n; ++i) s.push_back("ACGT"[(i * 7 + i / 5) % 4]);
  return s;
}

}  // namespace

TEST_F(InputStreams, NumberingSkipsZeroInTheWorkedExamples) {
  TSequence* linear = Add(*fDocument, "linear", Residues(40));
  TSequence* circular = Circular("circular", Residues(100));
  TSequence* negative = Add(*fDocument, "negative", Residues(10));
  negative->SetFirstNumber(-5);
  struct Case {
    std::unique_ptr<TSequenceStream> stream;
    ResidueNumbering expected;
    std::vector<std::pair<int32_t, int32_t>> indexToNumber;
  };
  Case cases[] = {
      {StreamOver(linear, false, 9, 29), {10, 20, 10, 20}, {{0, 10}, {19, 29}}},
      {StreamOver(circular, true, 50, 50), {51, 100, 1, 50}, {{0, 51}, {49, 100}, {50, 1}, {99, 50}}},
      {StreamOver(negative), {-5, 10, -5, 10}, {{0, -5}, {4, -1}, {5, 1}, {9, 5}}},
  };
  for (Case& c : cases) {
    ResidueNumbering n;
    c.stream->GetResidueNumbering(n);
    SCOPED_TRACE(n.firstNumber);
    EXPECT_EQ(n.firstNumber, c.expected.firstNumber);
    EXPECT_EQ(n.totalLength, c.expected.totalLength);
    EXPECT_EQ(n.secondStart, c.expected.secondStart);
    EXPECT_EQ(n.firstPartLength, c.expected.firstPartLength);
    for (auto [index, number] : c.indexToNumber) {
      EXPECT_EQ(ResidueNumberAt(n, index), number) << index;
      EXPECT_EQ(ResidueIndexOf(n, number), index) << number;
    }
    // Every index has a number the numbering contains, never 0, and comes back from it.
    for (int32_t i = 0; i < n.totalLength; ++i) {
      const int32_t number = ResidueNumberAt(n, i);
      ASSERT_NE(number, 0);
      ASSERT_TRUE(NumberingContains(n, number)) << number;
      ASSERT_EQ(ResidueIndexOf(n, number), i);
    }
    EXPECT_FALSE(NumberingContains(n, 0));
    int32_t first = 0, last = 0;
    c.stream->GetFirstLastResidueNumbers(first, last);
    EXPECT_EQ(first, ResidueNumberAt(n, 0));
    EXPECT_EQ(last, ResidueNumberAt(n, n.totalLength - 1));
  }
  // A first number of -1 numbers the first two residues -1 and 1.
  EXPECT_EQ(IndexToResidueNumber(-1, 1, false), 1);
  EXPECT_EQ(IndexToResidueNumber(-1, 0, false), -1);
  EXPECT_EQ(ResidueNumberToIndex(-1, 1, false), 1);
  EXPECT_EQ(IndexToResidueNumber(1, 1, true), 1);
}

TEST_F(InputStreams, StoredNumberingKeepsThreeValues) {
  const ResidueNumbering wrapped{51, 100, 1, 50};
  CMemoryStream_AC stream;
  WriteResidueNumbering(stream, wrapped);
  EXPECT_EQ(ToHex(stream.BytesAsString()), ToHex(HexBytes("00000033 00000032 00000001")));
  stream.SetPosition(0);
  ResidueNumbering read;
  InitDefaultResidueNumbering(read);
  ReadResidueNumbering(stream, read);
  EXPECT_EQ(read.firstNumber, 51);
  EXPECT_EQ(read.firstPartLength, 50);
  EXPECT_EQ(read.secondStart, 1);
  EXPECT_EQ(read.totalLength, 0x7FFFFFFF);
  EXPECT_EQ(WrapResidueIndex(wrapped, -1), 99);
  EXPECT_EQ(WrapResidueIndex(wrapped, 100), 0);
  EXPECT_FALSE(NumberingContains(ResidueNumbering{1, 0, 1, 0}, 1));
}

TEST_F(InputStreams, CircularReadsRunOnAcrossTheOrigin) {
  const std::string residues = Residues(100);
  auto whole = StreamOver(Circular("c", residues), true, 50, 50);
  ASSERT_EQ(whole->GetLength(), 100);
  EXPECT_EQ(whole->GetWrapLength(), 50);
  // Position 0 is the origin; the stream runs round to the residue before it.
  EXPECT_EQ(ReadAllOf(*whole), residues.substr(50) + residues.substr(0, 50));
  // Ten residues from three before the end: the last three, then the first seven.
  whole->SetPosition(97);
  std::string ten(10, '\0');
  whole->Read(ten.data(), 10);
  const std::string rotated = residues.substr(50) + residues.substr(0, 50);
  EXPECT_EQ(ten, rotated.substr(97) + rotated.substr(0, 7));
  EXPECT_EQ(whole->GetPosition(), 7);
  whole->SetPosition(-1);
  EXPECT_EQ(whole->GetPosition(), 99);
  EXPECT_EQ(whole->ReadResidue(), uint8_t(rotated[99]));
  EXPECT_EQ(whole->ReadResidue(), uint8_t(rotated[0]));  // at the end it starts again
  // A range 80..20 of the circular sequence runs through the origin.
  auto across = StreamOver(fDocument->fTree.SequenceAt(1), false, 80, 20);
  EXPECT_EQ(ReadAllOf(*across), residues.substr(80) + residues.substr(0, 20));
  // Origin 0: no wrap, plain numbering.
  auto plain = StreamOver(fDocument->fTree.SequenceAt(1), true, 0, 0);
  EXPECT_EQ(plain->GetWrapLength(), 0);
  EXPECT_EQ(ReadAllOf(*plain), residues);
  // A linear stream positions as asked and refuses to read outside its range.
  auto linear = StreamOver(Add(*fDocument, "l", residues));
  linear->SetPosition(-1);
  EXPECT_EQ(linear->GetPosition(), -1);
  char c = 0;
  EXPECT_THROW(linear->Read(&c, 1), CException_AC);
  linear->SetPosition(98);
  EXPECT_THROW(linear->Read(ten.data(), 10), CException_AC);
}

TEST_F(InputStreams, TranslationsAndComplementsMatchNCBITable1) {
  auto stream = StreamOver(Add(*fDocument, "codons", kCodons));
  std::unique_ptr<TCodonMapper> code = StandardCode();
  CMemoryStream_AC forward, complement, reverseTranslation;
  stream->SetPosition(5);
  stream->CopyToSequenceFile(&forward, code.get(), false);
  EXPECT_EQ(forward.BytesAsString(), WithStopSymbol(kBiopythonTranslation));
  EXPECT_EQ(stream->GetPosition(), 5);  // the copies leave the position as it was
  stream->CopyToFile(&complement, false);
  EXPECT_EQ(complement.BytesAsString(), kBiopythonReverseComplement);
  stream->CopyComplementToSequenceFile(&reverseTranslation, code.get(), false);
  EXPECT_EQ(reverseTranslation.BytesAsString(), WithStopSymbol(kBiopythonReverseTranslation));
  // The reverse strand read residue by residue from the end gives the same letters.
  std::string reverse(size_t(stream->GetLength()), '\0');
  stream->SetPosition(stream->GetLength() - 1);
  stream->ReadReverseComplement(reverse.data(), stream->GetLength());
  EXPECT_EQ(reverse, kBiopythonReverseComplement);
  // Short ranges: 2 residues translate to nothing, 7 to two residues.
  CMemoryStream_AC two, seven;
  StreamOver(Add(*fDocument, "two", "AT"))->CopyToSequenceFile(&two, code.get(), false);
  EXPECT_EQ(two.GetSize(), 0);
  StreamOver(Add(*fDocument, "seven", "ATGAAAT"))->CopyToSequenceFile(&seven, code.get(), false);
  EXPECT_EQ(seven.BytesAsString(), "MK");
  // Codon reads: numbers with the first letter most significant, 64 for a codon with N.
  stream->SetPosition(0);
  uint8_t codons[70];
  stream->ReadCodonIndices(codons, 65);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(codons[i], i);
  EXPECT_EQ(codons[64], 64);
}

// The reverse strand is read through the stream's cache: walking 20000 residues backwards one
// at a time, as the reverse-strand scans do, costs a few reads of the residue file, not one per
// residue.
TEST_F(InputStreams, TheReverseStrandIsReadInBufferedPieces) {
  const std::string residues = Residues(20000);
  auto stream = StreamOver(Add(*fDocument, "long", residues));
  const int64_t before = stream->CountFileReads();
  std::string walked;
  for (int32_t p = 19999; p >= 0; --p) {
    stream->SetPosition(p);
    walked.push_back(char(stream->ReadResidue()));
  }
  EXPECT_LE(stream->CountFileReads() - before, 3);
  std::string expected(residues.rbegin(), residues.rend());
  EXPECT_EQ(walked, expected);
  // In pieces of 1000 complemented letters from the end downwards.
  std::string pieces;
  stream->SetPosition(19999);
  for (int i = 0; i < 20; ++i) {
    std::string piece(1000, '\0');
    stream->ReadReverseComplement(piece.data(), 1000);
    pieces += piece;
  }
  std::string complement = expected;
  for (char& ch : complement) ch = "TGCA"[std::string("ACGT").find(ch)];
  EXPECT_EQ(pieces, complement);
  EXPECT_EQ(stream->GetPosition(), -1);
  EXPECT_THROW(stream->ReadReverseComplement(pieces.data(), 1), CException_AC);
}

TEST_F(InputStreams, AListHasOneStreamPerSequenceInOrder) {
  Add(*fDocument, "one", "ACGT");
  Add(*fDocument, "two", "ACGTACGT");
  Add(*fDocument, "three", "AC");
  TSequenceSpecifierList specifiers;
  specifiers.AppendSpecifier(new TSequenceSpecifier(1, fDocument, 0));  // the whole document
  std::unique_ptr<TSequenceStreamList> streams = MakeSequenceStreamList(specifiers, kInputTreeFilter);
  ASSERT_EQ(streams->GetCount(), 3);
  EXPECT_EQ(streams->At(1)->GetName(), "one");
  EXPECT_EQ(streams->At(2)->GetLength(), 8);
  EXPECT_EQ(streams->At(3)->GetName(), "three");
  EXPECT_EQ(streams->At(1)->GetKind(), 1);
}

// Streams stored by versions up to 7 take their range from the reference they name, numbers
// turned into indices; later versions store nothing.
TEST_F(InputStreams, LegacyStreamsReadTheirReferenceAndRange) {
  TSequenceTree tree(1, &Host());
  TSequence* s = tree.AddNewSequence(0, "old", kTreeNewEntryFlags, 0);
  const std::string residues = Residues(30);
  s->InsertResidues(0, residues.data(), int32_t(residues.size()));
  s->SetFirstNumber(-5);
  const std::filesystem::path path = Dir() / "old.nuc";
  WriteFileBytes(path, "saved");
  WriteTypeAndCreator(path, 'SeqD', 'Quil');
  fServices->saved[path.string()] = &tree;
  // A reference as version 7 stored it: its alias, sequence id and date.
  auto record = [&](const std::string& name) {
    auto stored = std::make_unique<CMemoryStream_AC>();
    TDocumentAlias alias(nullptr);
    alias.SetFileSpec(SpecFromPath(path));
    // Version 7 keeps the state and the alias record, without the folder path of later versions.
    CMemoryStream_AC current;
    alias.WriteTo(current);
    const std::string bytes = current.BytesAsString();
    const auto length = size_t(uint8_t(bytes[4])) << 24 | size_t(uint8_t(bytes[5])) << 16 |
                        size_t(uint8_t(bytes[6])) << 8 | size_t(uint8_t(bytes[7]));
    stored->WriteBytes(bytes.data(), int64_t(8 + length));
    stored->WriteLong(s->GetUniqueID());
    stored->WriteUnsignedLong(0);
    stored->WriteShort(1);
    stored->WriteByte(0);
    stored->WriteLong(-3);  // index 2
    stored->WriteLong(4);   // index 8
    stored->WritePString(name);
    stored->SetPosition(0);
    return stored;
  };
  gStreamVersion = 7;
  auto stored = record("ignored");
  TSequenceStream legacy;
  legacy.ReadFrom(*stored);
  EXPECT_EQ(stored->GetRemaining(), 0);
  ASSERT_NE(legacy.GetSpecifier(), nullptr);
  EXPECT_EQ(legacy.GetSpecifier()->GetRangeStart(), 2);
  EXPECT_EQ(legacy.GetSpecifier()->GetRangeEnd(), 8);
  EXPECT_FALSE(legacy.GetSpecifier()->IsWholeRange());
  EXPECT_EQ(legacy.GetName(), "old");
  EXPECT_EQ(legacy.GetFirstNumber(), -5);
  // A name of 32 characters or more is refused.
  auto longName = record(std::string(32, 'n'));
  TSequenceStream refused;
  EXPECT_THROW(refused.ReadFrom(*longName), CException_AC);
  // Later versions store nothing.
  gStreamVersion = 8;
  auto later = record("x");
  TSequenceStream current;
  current.ReadFrom(*later);
  EXPECT_EQ(later->GetPosition(), 0);
  gStreamVersion = kCurrentStreamVersion;
  FreeTreeCache();
  tree.RemoveAll();
}
