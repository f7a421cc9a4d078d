// Filed tables and table files: the numeric kinds, the file layout and its seek operations,
// saving and reloading every kind, and saving that never loses the old file.
#include <gtest/gtest.h>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "tables/CodonTable.h"
#include "tables/FiledTable.h"
#include "tables/PeptideScorer.h"
#include "tables/TableFile.h"
#include "tables/TableInfo.h"
#include "tests/app/TestCommentCodec.h"
#include "tests/support/TestSupport.h"
#include "tests/tables/TablesTestSupport.h"

using quillon::test::DumpCells;

namespace {

// RoundTrip is the shared path of these tests: it writes a table to memory and loads a new,
// separate object from those bytes, which the caller owns.
class FiledTables : public ::testing::Test {
 protected:
  void SetUp() override { quillon::test::PrepareTables(); }

  // Saves the table into a memory file and loads it back.
  static std::unique_ptr<TFiledTable> RoundTrip(TFiledTable& table,
                                                const MTableFileView* view = nullptr,
                                                std::string* bytes = nullptr) {
    CMemoryStream_AC stream;
    WriteTableFile(table, stream, view);
    // The bytes are copied before loading, so a test can examine or damage the file itself. A null
    // pointer means the caller does not need them.
    if (bytes) *bytes = stream.BytesAsString();
    // LoadTableFromStream starts at the current position, so the stream must be back at the file's
    // first byte.
    stream.SetPosition(0);
    return std::unique_ptr<TFiledTable>(LoadTableFromStream(stream));
  }
};

}  // namespace

TEST_F(FiledTables, NumericKindsHaveTheirShapesAndDefaults) {
  struct Case {
    TFiledTable* table;
    TableCell size;
    OSType type;
    const char* title;
    const char* rowTitle;
  } cases[] = {
      {new TDNASimTable, {5, 5}, 'Tab7', "5x5 - DNA similarity table", "T"},
      {new TPeptideSimTable, {21, 21}, 'Tab6', "21x21 - Peptide similarity table", "D"},
      {new TDNAScoreTable, {7, 1}, 'Tab9', "4x1 - DNA scoring table", "T"},
      {new TPepScoreTable, {21, 1}, 'Tab9', "21x1 - Peptide scoring table", "D"},
  };
  for (Case& c : cases) {
    // The cases hold plain pointers from new. Each is taken over here, so a table is deleted at
    // the end of its own turn.
    std::unique_ptr<TFiledTable> t(c.table);
    EXPECT_EQ(t->GetSize(), c.size);
    EXPECT_EQ(t->GetFileType(), c.type);
    EXPECT_EQ(t->GetKindTitle(), c.title);
    EXPECT_EQ(t->GetWindowViewID(), kTableWindowView);
    EXPECT_TRUE(t->IsFiledTable());
    Str255 text;
    t->GetRowTitle(4, text);
    EXPECT_EQ(text, c.rowTitle);
    // The size doubles as the position of the last cell, because rows and columns count from 1.
    t->GetCellText({c.size.row, c.size.column}, text);
    EXPECT_EQ(text, "0.0");
    EXPECT_TRUE(t->RestrictsEditing());
    EXPECT_FALSE(t->IsRowEditable(1));
  }
  Str255 text;
  TPepScoreTable().GetColumnTitle(1, text);
  EXPECT_EQ(text, "Score");
}

TEST_F(FiledTables, NumericCellsAcceptOnlyNumbers) {
  TPepScoreTable t;
  struct Case {
    const char* text;
    int8_t status;
  } cases[] = {{"1,234.5", -1}, {"-2.5e3", -1}, {" 7", -1}, {"1.5a", 3},
               {"", 0},         {"abc", 0},     {"INF", 1}};
  // A status of -1 means accepted. For "1.5a" the status is 3, the number of characters before the
  // one that spoils the number. All cases write to the same cell, so it ends up with the last
  // accepted text.
  for (const Case& c : cases) EXPECT_EQ(t.SetCellText({1, 1}, c.text), c.status) << c.text;
  Str255 text;
  t.GetCellText({1, 1}, text);
  EXPECT_EQ(text, " 7");  // refused texts changed nothing; accepted ones stay as typed
}

TEST_F(FiledTables, SymmetricTablesStoreOneTriangle) {
  TDNASimTable t;
  // The cell is addressed below the diagonal, but the text goes to its mirror (1, 3). Both
  // addresses then read the same value.
  EXPECT_EQ(t.SetCellText({3, 1}, "4"), kCellTextStored);
  Str255 a, b;
  t.GetCellText({1, 3}, a);
  t.GetCellText({3, 1}, b);
  EXPECT_EQ(a, "4");
  EXPECT_EQ(b, "4");
  // Naming the base class skips the mirroring and shows what is really stored at (3, 1), which is
  // still the default.
  t.TTextTableData::GetCellText({3, 1}, b);
  EXPECT_EQ(b, "0.0");  // the lower triangle itself is never written
}

TEST_F(FiledTables, HeaderLinesAndNameLiveInTheInformation) {
  TPepScoreTable t;
  t.SetHeaderLine1(std::string(300, 'h'));
  t.SetHeaderLine2("Hydrophobic");
  t.SetName("Kyte");
  // A header line is a Str255, so 300 characters are cut to 255 and not refused.
  EXPECT_EQ(t.GetHeaderLine1(), std::string(255, 'h'));
  EXPECT_EQ(t.GetHeaderLine2(), "Hydrophobic");
  EXPECT_EQ(t.GetName(), "Kyte");
  EXPECT_EQ(t.GetInfo().GetDescription(), "21x1 - Peptide scoring table");
}

// The information part is the general information record followed by the two header lines,
// and a saved table gives it back byte for byte.
TEST_F(FiledTables, InformationIsTheGeneralRecordAndTheHeaderLines) {
  TPepScoreTable t;
  TTableInfo& info = t.GetInfo();
  EXPECT_EQ(t.GetHeaderLine1(), "");
  t.SetName("Scale");
  t.SetCommentText("from a test");
  t.SetHeaderLine1("Low");
  t.SetHeaderLine2("High");
  info.SetWindowFrame(40, 50, 240, 450);
  // The expected record needs the same dates, so they are taken from the information object
  // instead of being computed here.
  uint32_t created = 0, modified = 0;
  info.GetDates(created, modified);

  CMemoryStream_AC expected;
  expected.WriteLong(6);
  expected.WritePString("Scale");
  expected.WriteUnsignedLong(created);
  expected.WriteUnsignedLong(modified);
  expected.WriteByte(1);
  // The length covers the four-byte tag and the text: 4 + 11 = 15.
  expected.WriteLong(15);
  expected.WriteBytes("STYLfrom a test", 15);
  for (int32_t v : {40, 50, 240, 450}) expected.WriteLong(v);
  expected.WritePString("Low");
  expected.WritePString("High");
  CMemoryStream_AC written;
  info.WriteTo(written);
  EXPECT_EQ(written.BytesAsString(), expected.BytesAsString());

  std::string bytes;
  auto back = RoundTrip(t, nullptr, &bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(quillon::test::CommentTextOf(back->GetInfo()), "from a test");
  EXPECT_EQ(back->GetInfo().GetWindowFrame()[3], 450);
  // The information read from the file must point to the newly loaded table, not to the one that
  // was saved.
  EXPECT_EQ(back->GetInfo().GetTable(), back.get());
  EXPECT_EQ(back->GetInfo().GetDescription(), "21x1 - Peptide scoring table");
  // Saving the loaded table again has to give identical bytes, so loading may neither change a
  // date nor drop a field.
  std::string again;
  RoundTrip(*back, nullptr, &again);
  EXPECT_EQ(again, bytes);

  // A copy keeps the header lines and has no table until one adopts it.
  std::unique_ptr<TTableInfo> copy(info.Clone());
  Str255 line;
  copy->GetHeaderLine2(line);
  EXPECT_EQ(line, "High");
  EXPECT_EQ(copy->GetTable(), nullptr);
  EXPECT_EQ(copy->GetDescription(), "");
  // An empty text removes the comment altogether, so HasComment turns false.
  t.SetCommentText("");
  EXPECT_FALSE(info.HasComment());
}

TEST_F(FiledTables, FileLayoutOfAPeptideSimilarityTable) {
  TPeptideSimTable t;
  t.SetCellText({1, 1}, "11");  // the largest value is the first cell
  // This lands in (1, 2) because the table is symmetric. It is the smallest value, and the block
  // below shows it again at (2, 1).
  t.SetCellText({2, 1}, "-3");
  t.SetCellText({21, 21}, "1.5x");  // refused
  // The base class method skips the number check, which is the only way to get unreadable text
  // into the cell for this test.
  t.TTextTableData::SetCellText({21, 21}, "1.5x");  // stored anyway: the block reads it as 0
  std::string bytes;
  auto back = RoundTrip(t, nullptr, &bytes);
  ASSERT_TRUE(back);

  CMemoryStream_AC s(bytes);
  int16_t rows, columns;
  ReadTableFileDimensions(s, rows, columns);
  EXPECT_EQ(rows, 21);
  EXPECT_EQ(columns, 21);
  float minimum, maximum;
  ReadTableFileRange(s, minimum, maximum);
  EXPECT_EQ(minimum, -3.0f);
  EXPECT_EQ(maximum, 11.0f);
  // Both strings start as "x", so the empty results prove that the reader assigned them.
  Str255 l1 = "x", l2 = "x";
  ReadTableFileHeaderLines(s, l1, l2);
  EXPECT_EQ(l1, "");  // empty header lines are written as one zero byte each
  EXPECT_EQ(l2, "");
  // The reader stops after the 8-byte version stamp, the 36-byte header and two empty strings of
  // one byte each.
  EXPECT_EQ(s.GetPosition(), 8 + 36 + 2);

  SeekTableFileCells(s);
  EXPECT_EQ(s.ReadByte(), 'A');
  EXPECT_EQ(s.ReadByte(), 'A');
  EXPECT_EQ(s.ReadFloat(), 11.0f);
  // A cell takes six bytes here, two letters and a float. One of the 21 cells in row A has been
  // read, so 20 remain.
  s.Skip(6 * 20);  // rest of row A
  EXPECT_EQ(s.ReadByte(), 'R');
  EXPECT_EQ(s.ReadByte(), 'A');
  EXPECT_EQ(s.ReadFloat(), -3.0f);  // the mirror of (1, 2)
  // Of 21 * 21 = 441 cells, 22 are behind: the whole of row A and the first of row R. Leaving one
  // more unskipped puts the stream on the last cell.
  s.Skip(6 * (441 - 22 - 1));
  EXPECT_EQ(s.ReadByte(), 'X');
  EXPECT_EQ(s.ReadByte(), 'X');
  EXPECT_EQ(s.ReadFloat(), 0.0f);
  // The table was saved without a view, so the file has no window part and the seek reports that
  // instead of throwing.
  EXPECT_FALSE(SeekTableFileWindowPart(s));
}

TEST_F(FiledTables, EveryKindSavesAndReloads) {
  std::vector<std::unique_ptr<TFiledTable>> tables;
  tables.emplace_back(new TDNASimTable);
  tables.emplace_back(new TPeptideSimTable);
  tables.emplace_back(new TDNAScoreTable);
  tables.emplace_back(new TPepScoreTable);
  tables.emplace_back(new TCodonFrequencyTable);
  tables.emplace_back(new TCodonMap);
  int n = 0;
  for (auto& t : tables) {
    ++n;
    t->SetName("Table " + std::to_string(n));
    t->SetHeaderLine1("low " + std::to_string(n));
    t->SetHeaderLine2("high");
    // The flag alternates between tables, so both values are saved and restored.
    t->SetWindowFlag(n % 2 == 0);
    // The first four tables accept only numbers. The last two are codon tables, whose first column
    // takes an amino acid name.
    t->SetCellText({1, 1}, n < 5 ? "2.5" : "Ser");
    auto back = RoundTrip(*t);
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(back->GetClassID(), t->GetClassID());
    EXPECT_EQ(DumpCells(*back), DumpCells(*t));
    EXPECT_EQ(back->GetName(), t->GetName());
    EXPECT_EQ(back->GetHeaderLine1(), t->GetHeaderLine1());
    EXPECT_EQ(back->GetHeaderLine2(), "high");
    EXPECT_EQ(back->GetWindowFlag(), n % 2 == 0);
    uint32_t c1, m1, c2, m2;
    t->GetInfo().GetDates(c1, m1);
    back->GetInfo().GetDates(c2, m2);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(m1, m2);
    // Two calls must return the same object. A fresh one on each call would lose changes made
    // through the reference.
    EXPECT_EQ(&back->GetInfo(), &back->GetInfo());
  }
}

TEST_F(FiledTables, WindowPartKeepsWidthsAndFormatData) {
  TPeptideSimTable t;
  CTableWindowLayout layout;
  layout.columnWidths.assign(22, 32);
  // One width differs from the rest, so a list that comes back shifted or reordered fails the
  // comparison.
  layout.columnWidths[0] = 60;
  layout.formatData = "format bytes";
  std::string bytes;
  ASSERT_TRUE(RoundTrip(t, &layout, &bytes));
  CMemoryStream_AC s(bytes);
  ASSERT_TRUE(SeekTableFileWindowPart(s));
  // The part begins with the short 21, although 22 widths were saved; the two numbers are not
  // interchangeable.
  EXPECT_EQ(s.ReadShort(), 21);
  CTableWindowLayout back;
  ASSERT_TRUE(ReadTableFileWindowLayout(s, back));
  EXPECT_EQ(back.columnWidths, layout.columnWidths);
  EXPECT_EQ(back.formatData, "format bytes");
}

TEST_F(FiledTables, DamagedAndForeignFilesAreRefused) {
  TPepScoreTable t;
  std::string good;
  RoundTrip(t, nullptr, &good);

  // A header whose offsets were never filled in (a save that stopped half way).
  std::string unfinished = good;
  // Bytes 12 to 27 are cleared. A file damaged like this makes the loader throw, while the two
  // cases after it return null, so callers have to handle both outcomes.
  std::fill(unfinished.begin() + 12, unfinished.begin() + 28, '\0');
  CMemoryStream_AC s1(unfinished);
  EXPECT_THROW(LoadTableFromStream(s1), CException_AC);

  // A stamp from a newer program that this one cannot read gives no table.
  std::string newer = good;
  CMemoryStream_AC stamp;
  stamp.WriteLong(0x02000000);
  stamp.WriteLong(0x02000000);
  // The stamp is two longs, so exactly the first eight bytes are replaced and the rest of the file
  // stays valid.
  newer.replace(0, 8, stamp.BytesAsString());
  CMemoryStream_AC s2(newer);
  EXPECT_EQ(LoadTableFromStream(s2), nullptr);

  // An object that is not a filed table gives no table.
  CMemoryStream_AC s3(good);
  SeekTableFileObject(s3);
  int64_t at = s3.GetPosition();
  std::string foreign = good;
  CMemoryStream_AC id;
  id.WriteUnsignedLong(TTextTableData::kClassID);
  // The class ID follows one byte after the start of the object. Swapping those four bytes makes
  // the file name a class that is a table but not a filed one.
  foreign.replace(size_t(at + 1), 4, id.BytesAsString());
  CMemoryStream_AC s4(foreign);
  EXPECT_EQ(LoadTableFromStream(s4), nullptr);
}

TEST_F(FiledTables, KindsTypesAndClasses) {
  EXPECT_EQ(TableKindToFileType(kPeptideScoringTableKind), OSType('Tab9'));
  EXPECT_EQ(TableKindToFileType(kCodonMapTableKind), OSType('Tab4'));
  // An unknown kind gives type 0, and an unknown type gives a null table further down.
  EXPECT_EQ(TableKindToFileType(9), 0u);
  for (OSType type : {OSType('Tab4'), OSType('Tab5'), OSType('Tab6'), OSType('Tab7'),
                      OSType('Tab9')}) {
    std::unique_ptr<TFiledTable> t(NewTableForFileType(type));
    ASSERT_TRUE(t);
    // Only the type is compared, not the class, because DNA and peptide scoring tables share
    // 'Tab9' and the type alone cannot tell them apart.
    EXPECT_EQ(t->GetFileType(), type);
  }
  EXPECT_EQ(NewTableForFileType('Tab8'), nullptr);
  std::unique_ptr<TObject> made(NewObjectByClassId('dsco'));
  EXPECT_NE(dynamic_cast<TDNAScoreTable*>(made.get()), nullptr);
}

TEST_F(FiledTables, DNAScoringBlockAndRange) {
  TDNAScoreTable t;
  t.SetCellText({7, 1}, "3");
  t.SetCellText({1, 1}, "1,000");  // accepted as typed, so the block holds the number too
  std::string bytes;
  RoundTrip(t, nullptr, &bytes);
  CMemoryStream_AC s(bytes);
  // Starting at 1 shows that the zeros checked below were really read from the file.
  float minimum = 1, maximum = 1;
  ReadTableFileRange(s, minimum, maximum);
  EXPECT_EQ(minimum, 0.0f);
  EXPECT_EQ(maximum, 0.0f);
  SeekTableFileCells(s);
  std::string letters;
  float last = 0, first = 0;
  for (int i = 0; i < 7; ++i) {
    // The value comes first here, then the letter and a zero byte, whereas the peptide similarity
    // block puts its letters before the float. Reading in the wrong order would shift each later
    // cell.
    last = s.ReadFloat();
    if (i == 0) first = last;
    letters.push_back(char(s.ReadByte()));
    EXPECT_EQ(s.ReadByte(), 0);
  }
  // Rows 5 to 7 all carry the letter N, so the letter alone does not identify a row.
  EXPECT_EQ(letters, "ACGTNNN");
  EXPECT_EQ(first, 1000.0f);
  EXPECT_EQ(last, 3.0f);
}

TEST_F(FiledTables, SavingReplacesTheFileOnlyWhenComplete) {
  quillon::test::TempDir dir;
  const auto path = dir.Path() / "Scale.tb9";
  TPepScoreTable t;
  t.SetName("Scale");
  TFile file('Tab9', 'Quil');
  ASSERT_EQ(file.SpecifyPath(path), noErr);
  t.SaveToFile(file);
  const std::string first = quillon::test::ReadFileBytes(path);
  {
    TFile reader('Tab9', 'Quil');
    ASSERT_EQ(reader.SpecifyPath(path), noErr);
    std::unique_ptr<TFiledTable> back(LoadTableFile(reader));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), "Scale");
    // LoadTableFile closes the file when it is done, so the caller gets the table without an open
    // file.
    EXPECT_FALSE(reader.IsOpen());
    FInfo info;
    ASSERT_EQ(reader.GetFinderInfo(info), noErr);
    EXPECT_EQ(info.fdType, OSType('Tab9'));
  }

  // A save that cannot write its new contents (the disk refuses them) leaves the old file whole
  // and nothing else behind.
  t.SetCellText({1, 1}, "9");
  {
    // The limit of 16 bytes makes the write fail part way. It holds only inside this block, so the
    // saves further down are not affected.
    quillon::test::FileSizeLimit full(16);
    EXPECT_THROW(t.SaveToFile(file), CException_AC);
  }
  EXPECT_EQ(quillon::test::ReadFileBytes(path), first);
  // One directory entry means that the failed save left no partly written file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

  // An open file object is open again afterwards, on the new contents.
  file.SetPermissions(fsRdWrPerm);
  ASSERT_EQ(file.OpenFile(), noErr);
  // This is the same save that failed above, now without the limit. The 9 read back below is the
  // edit that the table kept in memory after the failure.
  t.SaveToFile(file);
  EXPECT_TRUE(file.IsOpen());
  FileStream stream(&file);
  std::unique_ptr<TFiledTable> back(LoadTableFromStream(stream));
  ASSERT_TRUE(back);
  Str255 text;
  back->GetCellText({1, 1}, text);
  EXPECT_EQ(text, "9");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(FiledTables, AMissingFileGivesANewTableOfItsType) {
  quillon::test::TempDir dir;
  // The type given to the file object is the only hint about the kind, since there are no contents
  // to read. 'Tab6' leads to a peptide similarity table.
  TFile file('Tab6', 'Quil');
  ASSERT_EQ(file.SpecifyPath(dir.Path() / "none.tb6"), noErr);
  std::unique_ptr<TFiledTable> t(LoadTableFile(file));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetClassID(), TPeptideSimTable::kClassID);
}

// ---- Peptide scorers --------------------------------------------------------------------------

TEST_F(FiledTables, PeptideScorerReadsTheScoringBlock) {
  TPepScoreTable t;
  const char* values[21] = {"1.8", "-4.5", "-3.5", "-3.5", "2.5", "-3.5", "-3.5",
                            "-0.4", "-3.2", "4.5", "3.8", "-3.9", "1.9", "2.8",
                            "-1.6", "-0.8", "-0.7", "-0.9", "-1.3", "4.2", "-0.49"};
  // Rows count from 1 and the array from 0. Row 21 is X, so the last value, -0.49, is its score.
  for (int r = 1; r <= 21; ++r) t.SetCellText({r, 1}, values[r - 1]);
  CMemoryStream_AC file;
  WriteTableFile(t, file);
  TPeptideScorer scorer(file);
  EXPECT_FLOAT_EQ(scorer.GetScore('I'), 4.5f);
  EXPECT_FLOAT_EQ(scorer.GetScore('i'), 4.5f);
  EXPECT_FLOAT_EQ(scorer.GetScore('X'), -0.49f);
  EXPECT_FLOAT_EQ(scorer.GetScore(kStopSymbol), 0.0f);
  // A symbol without a row falls back to the smallest value in the table, whereas the stop symbol
  // scores 0.
  EXPECT_FLOAT_EQ(scorer.GetScore('?'), -4.5f);  // the file's minimum
  // The values run from -4.5 to 4.5, so the midpoint is (-4.5 + 4.5) / 2 = 0.
  EXPECT_FLOAT_EQ(scorer.GetMidpoint(), 0.0f);
  EXPECT_FLOAT_EQ(scorer.GetMaximum(), 4.5f);
}

// These scorers carry their own values and need no file. A symbol they do not know scores 0,
// unlike the scorer read from a file, which falls back to its minimum.
TEST_F(FiledTables, BuiltInScorers) {
  TA1Scorer a1;
  TB2Scorer b2;
  TTurnScorer turn;
  EXPECT_EQ(a1.GetScore('E'), 151.0f);
  EXPECT_EQ(b2.GetScore('v'), 164.0f);
  EXPECT_EQ(turn.GetScore('N'), 156.0f);
  EXPECT_EQ(TA2Scorer().GetScore('M'), 132.0f);
  EXPECT_EQ(TB1Scorer().GetScore('V'), 170.0f);
  EXPECT_EQ(a1.GetMidpoint(), 0.0f);
  EXPECT_EQ(a1.GetScore('?'), 0.0f);
  EXPECT_EQ(a1.GetScore('X'), 0.0f);
}

TEST_F(FiledTables, ScorerRefusesAHeaderPromisingMoreThanTheFile) {
  TPepScoreTable t;
  CMemoryStream_AC file;
  WriteTableFile(t, file);
  // The row and column counts lie 24 bytes into the header, which itself follows the 8-byte stamp.
  file.SetPosition(8 + 24);
  file.WriteShort(30000);
  file.WriteShort(30000);
  // The constructor must refuse the 30000 by 30000 cells that the file is too short to hold. The
  // braces matter: with parentheses the statement would declare a new variable called file.
  EXPECT_THROW(TPeptideScorer{file}, CException_AC);
}
