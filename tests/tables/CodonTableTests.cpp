// Codon tables and codon mappers: default contents, typed entries and running totals, markers,
// the codon block, and the mappers' translation, normalising, random choice and preferences.
#include <gtest/gtest.h>

#include <cmath>

#include "app/VersionStamp.h"
#include "platform/core/Streams.h"
#include "tables/CodonTable.h"
#include "tables/TableFile.h"
#include "tests/tables/TablesTestSupport.h"

namespace {

// Each test runs PrepareTables first and then builds its own tables, so tests share no table
// contents.
class CodonTables : public ::testing::Test {
 protected:
  void SetUp() override { quillon::test::PrepareTables(); }
};

// CodonToIndex counts from 0 and table rows count from 1. Calls that take a row use RowOf, while
// mapper calls use the bare index.
int32_t RowOf(const char* codon) { return CodonToIndex(codon) + 1; }

Str255 Cell(const TTableData& t, int32_t row, int32_t column) {
  Str255 text;
  t.GetCellText({row, column}, text);
  return text;
}

// The table reaches the mapper only through the bytes of a table file. Nothing rewinds the stream
// after writing, so ReadFromTableFile has to find its own position.
TCodonMapper MapperOf(TCodonTable& table) {
  CMemoryStream_AC file;
  WriteTableFile(table, file);
  TCodonMapper mapper;
  mapper.ReadFromTableFile(file);
  return mapper;
}

// NCBI translation table 1, bases in the order T C A G.
const char kTable1[] = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
// Position k in kTable1 is 16 * first + 4 * second + third, each base counted in this order. For k
// = 35 the digits are 2, 0 and 3, which spell ATG, and the letter there is M.
const char kTCAG[] = "TCAG";

}  // namespace

TEST_F(CodonTables, NamesAndIndexes) {
  EXPECT_EQ(AminoAcidIndexOfCode("ser"), 15);
  EXPECT_EQ(AminoAcidIndexOfCode("VAL"), 19);
  // A shortened name is refused, not matched to the first amino acid that starts with it. Letter
  // case does not matter, as the two calls above show.
  EXPECT_EQ(AminoAcidIndexOfCode("Se"), kAminoAcidUnreadable);
  EXPECT_EQ(AminoAcidIndexOfCode("Xyz"), kAminoAcidUnreadable);
  EXPECT_EQ(AminoAcidNameOfIndex(20), "\xA5\xA5\xA5");
}

TEST_F(CodonTables, NewFrequencyTable) {
  TCodonFrequencyTable t;
  EXPECT_EQ(t.GetSize(), (TableCell{64, 5}));
  EXPECT_EQ(t.GetWindowViewID(), kCodonFrequencyWindowView);
  Str255 title;
  t.GetRowTitle(RowOf("GCT"), title);
  EXPECT_EQ(title, "GCT");
  t.GetColumnTitle(3, title);
  EXPECT_EQ(title, "Total");
  // Stop codons are part of this loop too: they have a frequency and a total of 0.00 like the
  // rest, and differ in the empty amino acid and the marker in column 5.
  for (int32_t row = 1; row <= 64; ++row) {
    EXPECT_EQ(Cell(t, row, 2), "0.00");
    EXPECT_EQ(Cell(t, row, 3), "0.00");
    EXPECT_EQ(Cell(t, row, 4), "");
  }
  EXPECT_EQ(Cell(t, RowOf("CAA"), 1), "Gln");
  EXPECT_EQ(Cell(t, RowOf("CAG"), 1), "Gln");
  for (const char* stop : {"TAA", "TAG", "TGA"}) {
    EXPECT_EQ(Cell(t, RowOf(stop), 5), kCodonMarker) << stop;
    EXPECT_EQ(Cell(t, RowOf(stop), 1), "");
    EXPECT_EQ(t.GetCodonClass(RowOf(stop)), kStopCodon);
    EXPECT_EQ(t.GetRowAminoAcid(RowOf(stop)), kAminoAcidStop);
  }
}

TEST_F(CodonTables, TypedAminoAcids) {
  TCodonFrequencyTable t;
  EXPECT_EQ(t.SetCellText({RowOf("GCT"), 1}, "ser"), kCellTextStored);
  EXPECT_EQ(Cell(t, RowOf("GCT"), 1), "ser");
  EXPECT_EQ(t.GetRowAminoAcid(RowOf("GCT")), 15);
  // A name that cannot be read returns 0 and leaves the earlier text in the cell, so "ser" is
  // still there afterwards, in the case it was typed.
  EXPECT_EQ(t.SetCellText({RowOf("GCT"), 1}, "Foo"), 0);
  EXPECT_EQ(Cell(t, RowOf("GCT"), 1), "ser");
  // For a stop codon the class decides. The call reports success, yet the row still counts as a
  // stop whatever the text was.
  EXPECT_EQ(t.SetCellText({RowOf("TAA"), 1}, "anything"), kCellTextStored);
  EXPECT_EQ(t.GetRowAminoAcid(RowOf("TAA")), kAminoAcidStop);
  // Editing depends on both row and column: a stop codon's amino acid is locked but its frequency
  // is not, and the computed total in column 3 is locked even for an ordinary codon.
  EXPECT_FALSE(t.IsCellEditable({RowOf("TAA"), 1}));
  EXPECT_TRUE(t.IsCellEditable({RowOf("TAA"), 2}));
  EXPECT_TRUE(t.IsCellEditable({RowOf("GCT"), 1}));
  EXPECT_FALSE(t.IsCellEditable({RowOf("GCT"), 3}));
}

TEST_F(CodonTables, FrequenciesKeepTotals) {
  TCodonFrequencyTable t;
  EXPECT_EQ(t.SetCellText({RowOf("TTT"), 2}, "12.5"), kCellTextStored);
  EXPECT_EQ(Cell(t, RowOf("TTT"), 3), "12.50");
  // A total belongs to the amino acid and appears on each of its rows, so typing a value for TTT
  // also changes TTC. TTA codes for another amino acid and stays at 0.00.
  EXPECT_EQ(Cell(t, RowOf("TTC"), 3), "12.50");
  EXPECT_EQ(Cell(t, RowOf("TTA"), 3), "0.00");
  EXPECT_NE(t.SetCellText({RowOf("TTC"), 2}, "lots"), kCellTextStored);
  // The thousands separator is accepted, so the Phe total is 12.5 + 1000 = 1012.50. The refused
  // text before it must not have altered that sum.
  t.SetCellText({RowOf("TTC"), 2}, "1,000");
  EXPECT_EQ(Cell(t, RowOf("TTT"), 3), "1012.50");
  // Moving TTC to Leu moves its value from the Phe total to the Leu total.
  t.SetCellText({RowOf("TTC"), 1}, "Leu");
  EXPECT_EQ(Cell(t, RowOf("TTT"), 3), "12.50");
  EXPECT_EQ(Cell(t, RowOf("CTG"), 3), "1000.00");
  EXPECT_FLOAT_EQ(t.GetTotal(10), 1000.0f);
}

TEST_F(CodonTables, MarkersAndClasses) {
  TCodonMap map;
  EXPECT_EQ(map.GetSize(), (TableCell{64, 3}));
  const int32_t atg = RowOf("ATG");
  map.SetCodonClass(atg, kStartCodon);
  EXPECT_EQ(Cell(map, atg, 2), kCodonMarker);
  EXPECT_EQ(map.GetCodonClass(atg), kStartCodon);
  // The markers exclude each other: making a start codon a stop clears column 2, sets column 3 and
  // empties the amino acid in column 1.
  map.SetCodonClass(atg, kStopCodon);
  EXPECT_EQ(Cell(map, atg, 2), "");
  EXPECT_EQ(Cell(map, atg, 3), kCodonMarker);
  EXPECT_EQ(Cell(map, atg, 1), "");
  EXPECT_EQ(map.GetRowAminoAcid(atg), kAminoAcidStop);
  map.SetCodonClass(atg, kPlainCodon);
  EXPECT_EQ(map.GetCodonClass(atg), kPlainCodon);
  // A class number outside the known ones leaves the codon plain and must not set a marker.
  map.SetCodonClass(atg, 7);
  EXPECT_EQ(map.GetCodonClass(atg), kPlainCodon);
  EXPECT_TRUE(map.IsCellEditable({atg, 1}));
  EXPECT_FALSE(map.IsCellEditable({RowOf("TGA"), 1}));
}

TEST_F(CodonTables, FrequencySelectionTakesTheAminoAcidsTotals) {
  TCodonFrequencyTable t;
  TGridViewDesignator d;
  t.AddCellToSelection({RowOf("TTT"), 2}, d);
  EXPECT_TRUE(d.Contains(RowOf("TTT"), 2));
  EXPECT_TRUE(d.Contains(RowOf("TTT"), 3));
  EXPECT_TRUE(d.Contains(RowOf("TTC"), 3));
  // One frequency cell plus the total cells of both Phe codons makes three.
  EXPECT_EQ(d.CellCount(), 3);
  // A cell in column 4 brings no totals with it. The designator drops from 3 cells to 1, so the
  // call replaces the earlier selection instead of adding to it.
  t.AddCellToSelection({RowOf("TTT"), 4}, d);
  EXPECT_EQ(d.CellCount(), 1);
}

TEST_F(CodonTables, CodonMapBlockHasNoValues) {
  TCodonMap map;
  CMemoryStream_AC file;
  WriteTableFile(map, file);
  SeekTableFileCells(file);
  file.Skip(64);
  EXPECT_EQ(file.ReadShort(), kPlainCodon);  // AAA
  EXPECT_EQ(file.ReadShort(), 0);
  // Each codon takes four bytes here. The two shorts just read were the first codon's, so 4 * 63 =
  // 252 bytes remain before the floats, which are 64 codon values and 20 totals.
  file.Skip(4 * 63);
  for (int i = 0; i < 64 + 20; ++i) EXPECT_EQ(file.ReadFloat(), 0.0f);
}

TEST_F(CodonTables, DefaultMapTranslatesAsTheStandardCode) {
  TCodonMap map;
  TCodonMapper mapper = MapperOf(map);
  for (int k = 0; k < 64; ++k) {
    const char codon[3] = {kTCAG[k / 16], kTCAG[(k / 4) % 4], kTCAG[k % 4]};
    int c = CodonToIndex(codon);
    char expected = kTable1[k];
    if (expected == '*') {
      EXPECT_TRUE(mapper.IsStopCodon(c)) << std::string(codon, 3);
      EXPECT_EQ(mapper.AminoAcidOfCodon(c), kAminoAcidStop);
    } else {
      EXPECT_EQ(AminoAcidIndexToLetter(mapper.AminoAcidOfCodon(c)), uint8_t(expected))
          << std::string(codon, 3);
      EXPECT_FALSE(mapper.IsStopCodon(c));
    }
  }
  // An invalid codon is a legal argument: it has no amino acid, and its value is a neutral 1.
  EXPECT_EQ(mapper.AminoAcidOfCodon(kInvalidCodon), kAminoAcidNone);
  EXPECT_EQ(mapper.GetValue(kInvalidCodon), 1.0f);
}

TEST_F(CodonTables, ReloadedTableKeepsStopsAndTotals) {
  TCodonFrequencyTable t;
  t.SetCellText({RowOf("TTT"), 2}, "3");
  t.SetCodonClass(RowOf("ATG"), kStartCodon);
  CMemoryStream_AC file;
  WriteTableFile(t, file);
  file.SetPosition(0);
  std::unique_ptr<TFiledTable> back(LoadTableFromStream(file));
  auto* codons = dynamic_cast<TCodonFrequencyTable*>(back.get());
  ASSERT_NE(codons, nullptr);
  EXPECT_FLOAT_EQ(codons->GetTotal(13), 3.0f);  // not counted twice
  EXPECT_EQ(codons->GetRowAminoAcid(RowOf("TAG")), kAminoAcidStop);
  EXPECT_EQ(codons->GetCodonClass(RowOf("ATG")), kStartCodon);
  EXPECT_TRUE(codons->KeepsTotals());
  // Later edits must build on the reloaded total, so 3 + 1 shows as 4.00.
  codons->SetCellText({RowOf("TTC"), 2}, "1");
  EXPECT_EQ(Cell(*codons, RowOf("TTT"), 3), "4.00");

  // Read again over a table that has totals of its own: they are counted afresh, not added to.
  gStreamVersion = kCurrentStreamVersion;
  CMemoryStream_AC record;
  t.WriteTo(record);
  record.SetPosition(0);
  // The table holds a total of 4 at this point. Reading must end at 3; a result of 7 would mean
  // the old sum was kept.
  codons->ReadFrom(record);
  EXPECT_FLOAT_EQ(codons->GetTotal(13), 3.0f);
}

TEST_F(CodonTables, NormalisingAndRandomChoice) {
  TCodonFrequencyTable t;
  for (const char* leu : {"TTA", "TTG", "CTT", "CTC", "CTA", "CTG"})
    t.SetCellText({RowOf(leu), 2}, "1.0");
  t.SetCellText({RowOf("TAA"), 2}, "5");
  t.SetCellText({RowOf("ATG"), 2}, "2");
  TCodonMapper mapper = MapperOf(t);
  EXPECT_FLOAT_EQ(mapper.GetTotal(10), 6.0f);
  // Each value is divided by its amino acid's total: six Leu codons of 1 become 1/6 each, and ATG
  // becomes 2/2 = 1. Stop codons are set to 0, and an amino acid without usage stays at 0 instead
  // of dividing by zero.
  mapper.Normalize();
  EXPECT_TRUE(mapper.IsNormalized());
  for (const char* leu : {"TTA", "TTG", "CTT", "CTC", "CTA", "CTG"})
    EXPECT_FLOAT_EQ(mapper.GetValue(CodonToIndex(leu)), 1.0f / 6.0f);
  EXPECT_FLOAT_EQ(mapper.GetValue(CodonToIndex("ATG")), 1.0f);
  EXPECT_FLOAT_EQ(mapper.GetValue(CodonToIndex("TAA")), 0.0f);
  EXPECT_FLOAT_EQ(mapper.GetValue(CodonToIndex("GCT")), 0.0f);  // Ala has no usage at all
  EXPECT_FLOAT_EQ(mapper.GetTotal(0), 1.0f);

  EXPECT_EQ(mapper.RandomCodonFor(kAminoAcidNone), kInvalidCodon);
  EXPECT_EQ(mapper.RandomCodonFor(12), CodonToIndex("ATG"));
  int seen[64] = {};
  // With equal weights, 600 draws give about 100 per codon. The bound of 50 lies more than five
  // standard deviations below that, so a sound random source practically never fails it.
  for (int i = 0; i < 600; ++i) {
    int c = mapper.RandomCodonFor(10);
    ASSERT_EQ(mapper.AminoAcidOfCodon(c), 10);
    ++seen[c];
  }
  for (const char* leu : {"TTA", "TTG", "CTT", "CTC", "CTA", "CTG"})
    EXPECT_GT(seen[CodonToIndex(leu)], 50) << leu;
}

TEST_F(CodonTables, RareCodonsAndThreshold) {
  TCodonFrequencyTable t;
  t.SetCellText({RowOf("TTT"), 2}, "9");
  t.SetCellText({RowOf("TTC"), 2}, "1");
  CMemoryStream_AC file;
  WriteTableFile(t, file);
  TCodonMapper mapper;
  // The threshold is given in percent and kept as a fraction. TTC has 1 of 10, or 0.1, which is
  // below 0.2 and therefore rare; TTT has 0.9.
  mapper.ReadWithThreshold(file, 20);
  EXPECT_FLOAT_EQ(mapper.GetThreshold(), 0.2f);
  EXPECT_TRUE(mapper.IsRareCodon(CodonToIndex("TTC")));
  EXPECT_FALSE(mapper.IsRareCodon(CodonToIndex("TTT")));
  EXPECT_FALSE(mapper.IsRareCodon(CodonToIndex("GCT")));  // a total of 0 is never rare
}

TEST_F(CodonTables, PreferenceRatios) {
  TCodonFrequencyTable t;
  t.SetCellText({RowOf("TTT"), 2}, "3");
  t.SetCellText({RowOf("TTC"), 2}, "1");
  CMemoryStream_AC file;
  WriteTableFile(t, file);
  TCodonPreferenceMapper mapper;
  mapper.ReadFromTableFile(file);
  // The four base counts are turned into shares, here 1/4 each, so a codon is expected at 1/4 *
  // 1/4 * 1/4 = 1/64 and Phe, with two codons, at 2/64. ComputeRatios compares against these
  // numbers, so it has to come second.
  mapper.ComputeExpected(1, 1, 1, 1);
  EXPECT_FLOAT_EQ(mapper.GetExpectedCodon(0), 1.0f / 64);
  EXPECT_FLOAT_EQ(mapper.GetExpectedAminoAcid(13), 2.0f / 64);
  mapper.ComputeRatios();
  // Phe: expected half each; observed 3/4 and 1/4.
  EXPECT_NEAR(mapper.GetLogRatio(CodonToIndex("TTT")), std::log(1.5), 1e-5);
  EXPECT_NEAR(mapper.GetLogRatio(CodonToIndex("TTC")), std::log(0.5), 1e-5);
  EXPECT_GT(mapper.GetWeightedTotal(), 0.0f);
  // Counts that are all zero have no shares; the expected values must come out as 0 and not as the
  // result of a division by zero.
  mapper.ComputeExpected(0, 0, 0, 0);
  EXPECT_FLOAT_EQ(mapper.GetExpectedCodon(0), 0.0f);
}
