// The plain-text table importers.
#include <gtest/gtest.h>

#include "platform/core/Streams.h"
#include "tables/CodonTable.h"
#include "tables/FiledTable.h"
#include "tables/TableTextImport.h"
#include "tests/app/TestCommentCodec.h"
#include "tests/tables/TablesTestSupport.h"

using quillon::test::CommentTextOf;

namespace {

class TextImport : public ::testing::Test {
 protected:
  void SetUp() override { quillon::test::PrepareTables(); }
};

Str255 Cell(const TTableData& t, int32_t row, int32_t column) {
  Str255 text;
  t.GetCellText({row, column}, text);
  return text;
}

}  // namespace

TEST_F(TextImport, LinesEndAtCRLFOrBoth) {
  // The last line is 4 + 300 = 304 characters long. It comes back cut to 255, and the 49 left over
  // do not turn up as a fifth line. Counting CR LF as two ends would add an empty line as well.
  CMemoryStream_AC s(std::string("one\rtwo\nthree\r\nfour") + std::string(300, 'x'));
  std::string line;
  std::vector<std::string> lines;
  while (ReadCRLine(s, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "three");
  EXPECT_EQ(lines[3].size(), 255u);
}

TEST_F(TextImport, CodonFrequencies) {
  CMemoryStream_AC s(std::string(
      "Codon usage of a test organism\n\nfrom a test\n"
      "AmAcid  Codon     Number    /1000     Fraction   ..\n"
      "\n"
      "Phe     TTT    12.00     1.00      0.50\n"
      "Ser     TTC     3\n"
      "END     TAA      0.5\n"
      "Trp     TGA      7\n"
      "Gly     XYZ      9\n"
      " Gly    GGG      9\n"));
  TCodonFrequencyTable t;
  ImportCodonFrequencyText(s, t);
  // The comment is the text above the column heads: its blank line is dropped and the rest is
  // joined with CR.
  EXPECT_EQ(CommentTextOf(t.GetInfo()), "Codon usage of a test organism\rfrom a test");
  const int32_t ttt = CodonToIndex("TTT") + 1, taa = CodonToIndex("TAA") + 1;
  EXPECT_EQ(Cell(t, ttt, 2), "12.00");
  EXPECT_EQ(Cell(t, CodonToIndex("TTC") + 1, 1), "Ser");
  // Table row 0 holds the titles, so a codon's row is its index plus one: TAA has index 48 and row
  // 49.
  EXPECT_EQ(taa, 49);
  EXPECT_EQ(t.GetCodonClass(taa), kStopCodon);
  EXPECT_EQ(Cell(t, taa, 2), "0.5");
  EXPECT_EQ(Cell(t, taa, 1), "");
  // TGA keeps its stop marker from the defaults, so the name is stored and it stays a stop.
  EXPECT_EQ(t.GetRowAminoAcid(CodonToIndex("TGA") + 1), kAminoAcidStop);
  // The 9 given for GGG stands on a line that begins with a blank, after the unknown codon XYZ,
  // and is not stored. ATG, below, is not in the text at all and keeps its default class.
  EXPECT_EQ(Cell(t, CodonToIndex("GGG") + 1, 2), "0.00");
  EXPECT_EQ(t.GetCodonClass(CodonToIndex("ATG") + 1), kStartCodon);
}

TEST_F(TextImport, LongCommentsAreCut) {
  std::string text;
  // 400 lines of 99 characters and an end make 40,000, well over the 32,000 that are kept, which
  // is 320 whole lines.
  for (int i = 0; i < 400; ++i) text += std::string(99, 'c') + "\n";
  CMemoryStream_AC s(text + "AmAcid\n");
  TCodonFrequencyTable t;
  ImportCodonFrequencyText(s, t);
  const std::string comment = CommentTextOf(t.GetInfo());
  EXPECT_EQ(comment.size(), 32000u);
  EXPECT_EQ(comment.substr(0, 101), std::string(99, 'c') + "\r" + "c");
}

TEST_F(TextImport, PeptideSimilarityLastRowWithoutLineEnd) {
  std::string text = "BLOSUM-like\r\nENDCOMMENT\r\nLow values\r\nHigh\r\n";
  for (int r = 1; r <= 21; ++r) {
    for (int c = 1; c <= 21; ++c) {
      if (c > 1) text += '\t';
      text += std::to_string(r == c ? r : -1);
    }
    // Row 21 gets no line end, so its last value is closed by the end of the data alone. The
    // diagonal holds the row number and the other cells -1, which tells a shifted cell from a
    // right one.
    if (r < 21) text += "\r\n";
  }
  CMemoryStream_AC s(text);
  TPeptideSimTable t;
  ImportSimilarityText(s, t);
  EXPECT_EQ(t.GetHeaderLine1(), "Low");
  EXPECT_EQ(t.GetHeaderLine2(), "High");
  EXPECT_EQ(Cell(t, 21, 21), "21");
  EXPECT_EQ(Cell(t, 5, 5), "5");
  EXPECT_EQ(Cell(t, 3, 1), "-1");
}

TEST_F(TextImport, RowsEndAtAnEmptyCell) {
  // The third cell is empty, so the row stops there: the 4 behind it is not stored and column 4
  // keeps its 0.0.
  CMemoryStream_AC s(std::string("ENDCOMMENT\nl\nh\n1\t2\t\t4\n"));
  TDNASimTable t;
  ImportSimilarityText(s, t);
  EXPECT_EQ(Cell(t, 1, 2), "2");
  EXPECT_EQ(Cell(t, 1, 4), "0.0");
}

TEST_F(TextImport, ScoringValues) {
  std::string text = "A scale\nENDCOMMENT\nHydrophilic side\nHydrophobic\n";
  // Only the number at the start of a line counts: "21.5 note" gives 21.5.
  for (int r = 1; r <= 23; ++r) text += std::to_string(r) + ".5 note\n";
  CMemoryStream_AC s(text);
  TPepScoreTable t;
  ImportScoringText(s, t);
  EXPECT_EQ(t.GetHeaderLine1(), "Hydrophilic");
  EXPECT_EQ(Cell(t, 1, 1), "1.5");
  EXPECT_EQ(Cell(t, 21, 1), "21.5");
}

TEST_F(TextImport, TextWithoutMarkerIsAllComment) {
  CMemoryStream_AC s(std::string("just words\n1\n2\n"));
  TPepScoreTable t;
  ImportScoringText(s, t);
  // Without ENDCOMMENT the 1 and the 2 are comment lines too, so no value reaches the table.
  EXPECT_EQ(CommentTextOf(t.GetInfo()), "just words\r1\r2");
  EXPECT_EQ(Cell(t, 1, 1), "0.0");
}
