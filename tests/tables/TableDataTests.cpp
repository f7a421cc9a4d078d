// The cell table model: cell block layout, inserting and deleting, sizing, the text forms and
// the stored form.
#include <gtest/gtest.h>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "tables/TableData.h"
#include "tests/support/TestSupport.h"
#include "tests/tables/TablesTestSupport.h"

using quillon::test::DumpCells;

namespace {

// A table of rows x columns whose cell (r, c) holds "rc" and whose titles are "Rr", "Cc", "*".
TTextTableData Numbered(int32_t rows, int32_t columns) {
  TTextTableData t(rows, columns);
  t.SetCornerTitle("*");
  // Titles are ordinary cells in row 0 and column 0, so data rows and columns count from 1. Cell
  // (2, 3) holds "23".
  for (int32_t r = 1; r <= rows; ++r) t.SetRowTitle(r, "R" + std::to_string(r));
  for (int32_t c = 1; c <= columns; ++c) t.SetColumnTitle(c, "C" + std::to_string(c));
  for (int32_t r = 1; r <= rows; ++r)
    for (int32_t c = 1; c <= columns; ++c) t.SetCellText({r, c}, std::to_string(r * 10 + c));
  return t;
}

// Imports into a 0 x 0 table, so the size in the result comes from the text alone. The result
// reads "2x2:" followed by the cells, with tabs between them and a bar after each row.
std::string Import(const std::string& bytes) {
  TTextTableData t(0, 0);
  CMemoryStream_AC stream(bytes);
  t.ImportText(stream);
  return std::to_string(t.GetSize().row) + "x" + std::to_string(t.GetSize().column) + ":" +
         DumpCells(t);
}

}  // namespace

TEST(TableCell, BuildersClampAndPin) {
  // MakeTableCell takes the column first, while a TableCell holds the row first. Clamping keeps
  // both within signed 16 bits.
  EXPECT_EQ(MakeTableCell(3, 7), (TableCell{7, 3}));
  EXPECT_EQ(ClampTableCell({70000, -70000}), (TableCell{32767, -32768}));
  // The area's far edges are exclusive: rows 1 to 4 and columns 1 to 3. Row 5 is therefore pinned
  // to 4, and column 9 to 3.
  GridCellRect area{1, 1, 5, 4};
  EXPECT_EQ(PinTableCell({0, 9}, area), (TableCell{1, 3}));
  EXPECT_EQ(PinTableCell({5, 2}, area), (TableCell{4, 2}));
}

TEST(TextTableData, SizedTablesHoldEmptyCells) {
  TTextTableData none;
  EXPECT_EQ(none.GetSize(), kNullTableCell);
  EXPECT_FALSE(none.HasCellBlock());

  // A 0 x 0 table still has its corner cell, one zero length byte, whereas a default table has no
  // block at all.
  TTextTableData corner(0, 0);
  EXPECT_EQ(corner.CellBlock(), std::vector<uint8_t>(1, 0));

  TTextTableData t(2, 3);
  // Title cells count too: (2 + 1) x (3 + 1) = 12 cells, each an empty text of one length byte.
  EXPECT_EQ(t.CellBlock(), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(t.GetSize(), (TableCell{2, 3}));
}

TEST(TextTableData, LongTextsAreCutAndShrinkTheBlock) {
  TTextTableData t(2, 2);
  // A cell's length is kept in one byte, so 255 characters are the most it can hold. The block is
  // then nine length bytes for the 3 x 3 cells and the 255 characters.
  t.SetCellText({1, 2}, std::string(300, 'x'));
  Str255 text;
  t.GetCellText({1, 2}, text);
  EXPECT_EQ(text, std::string(255, 'x'));
  EXPECT_EQ(t.CellBlock().size(), 9u + 255u);
  t.SetCellText({1, 2}, "");
  EXPECT_EQ(t.CellBlock().size(), 9u);
  // Neighbours keep their texts through the moves.
  t.SetCellText({1, 1}, "left");
  t.SetCellText({2, 2}, "after");
  // The cells lie in the block row by row, so this text goes in between the other two and pushes
  // "after" back.
  t.SetCellText({1, 2}, "middle");
  EXPECT_EQ(DumpCells(t), "\t\t|\tleft\tmiddle|\t\tafter|");
}

TEST(TextTableData, CellsOutsideTheTableReadEmptyAndStoreNothing) {
  TTextTableData t = Numbered(2, 2);
  // The text starts filled to show that reading outside the table clears it and does not just
  // leave it alone.
  Str255 text = "untouched";
  t.GetCellText({3, 1}, text);
  EXPECT_EQ(text, "");
  // Writing outside the table is refused and does not enlarge it.
  EXPECT_NE(t.SetCellText({1, 3}, "x"), kCellTextStored);
  EXPECT_EQ(DumpCells(t), DumpCells(Numbered(2, 2)));
}

TEST(TextTableData, InsertAndDeleteRowsAndColumns) {
  TTextTableData t = Numbered(2, 2);
  // The new column takes position 2 and the old second column moves to 3 together with its title.
  // Deleting the same range restores the table exactly.
  t.InsertColumns(2, 1);
  EXPECT_EQ(DumpCells(t), "*\tC1\t\tC2|R1\t11\t\t12|R2\t21\t\t22|");
  t.DeleteColumns(2, 1);
  EXPECT_EQ(DumpCells(t), DumpCells(Numbered(2, 2)));
  t.InsertRows(1, 2);
  EXPECT_EQ(DumpCells(t), "*\tC1\tC2|\t\t|\t\t|R1\t11\t12|R2\t21\t22|");
  t.DeleteRows(1, 2);
  EXPECT_EQ(DumpCells(t), DumpCells(Numbered(2, 2)));
}

TEST(TextTableData, SetSizeGrowsColumnsThenShrinksRows) {
  TTextTableData t = Numbered(3, 3);
  // One call can grow one direction and shrink the other. The added columns are empty, titles
  // included, and the remaining row keeps its texts.
  t.SetSize({1, 5});
  EXPECT_EQ(DumpCells(t), "*\tC1\tC2\tC3\t\t|R1\t11\t12\t13\t\t|");
}

TEST(TextTableData, CopiesOwnTheirBlock) {
  TTextTableData t = Numbered(2, 2);
  // The caller owns the clone, which keeps its class even through the base pointer. The original
  // is changed afterwards, so a shared block would show "changed" in the copy.
  std::unique_ptr<TTableData> copy(t.Clone());
  t.SetCellText({1, 1}, "changed");
  Str255 text;
  copy->GetCellText({1, 1}, text);
  EXPECT_EQ(text, "11");
  EXPECT_EQ(copy->GetClassID(), TTextTableData::kClassID);
}

TEST(TextTableData, ImportText) {
  struct Case {
    const char* bytes;
    const char* expected;
  } cases[] = {
      {"a\tb\rc\r\r", "2x2:\t\t|\ta\tb|\tc\t|"},
      // LF and CR LF end rows as CR does.
      {"a\tb\nc\n", "2x2:\t\t|\ta\tb|\tc\t|"},
      {"a\tb\r\nc\r\n\r\n", "2x2:\t\t|\ta\tb|\tc\t|"},
      // Other control bytes are dropped; trailing empty cells do not enlarge the table.
      {"x\x01y\t\t\r\r", "1x1:\t|\txy|"},
      // The last cell needs no row end.
      {"1\t2\r3\t4", "2x2:\t\t|\t1\t2|\t3\t4|"},
  };
  // Imported text fills data cells from (1, 1), so row 0 and column 0 stay blank in each result.
  // The empty row at the end of "c\r\r" adds nothing to the size.
  for (const Case& c : cases) EXPECT_EQ(Import(c.bytes), c.expected) << c.bytes;
}

TEST(TextTableData, ImportKeepsAtMost255BytesPerCell) {
  TTextTableData t(0, 0);
  // Without a tab or row end all 300 bytes belong to one cell; the 45 beyond the limit are
  // dropped.
  CMemoryStream_AC stream(std::string(300, 'q'));
  t.ImportText(stream);
  Str255 text;
  t.GetCellText({1, 1}, text);
  EXPECT_EQ(text.size(), 255u);
}

TEST(TextTableData, ExportTextWritesDataCellsOnly) {
  TTextTableData t(2, 2);
  t.SetCellText({1, 1}, "a");
  t.SetCellText({1, 2}, "b");
  t.SetCellText({2, 1}, "c");
  t.SetColumnTitle(1, "title");
  CMemoryStream_AC out;
  t.ExportText(out);
  // The column title is left out. An empty cell still gets its tab, so the second row is "c", a
  // tab and the row end.
  EXPECT_EQ(out.BytesAsString(), "a\tb\rc\t\r");
}

TEST(TextTableData, ColumnTextReadsBackThroughTabbedImport) {
  quillon::test::TempDir dir;
  TTextTableData t = Numbered(2, 3);
  CMemoryStream_AC out;
  // Each line holds one column, not one row: a 2 x 3 table gives three lines of two values.
  t.WriteColumnText(out);
  EXPECT_EQ(out.BytesAsString(), "11\t21\n12\t22\n13\t23\n");
  quillon::test::WriteFileBytes(dir.Path() / "t.txt", out.BytesAsString());

  // ReadTabbedText fills the cells a table already has, so this one must be given its size
  // beforehand, unlike a table for ImportText.
  TTextTableData back(2, 3);
  TFile file('TEXT', 'Quil');
  ASSERT_EQ(file.SpecifyPath(dir.Path() / "t.txt"), noErr);
  back.ReadTabbedText(file);
  EXPECT_FALSE(file.IsOpen());
  Str255 a, b;
  for (int32_t r = 1; r <= 2; ++r)
    for (int32_t c = 1; c <= 3; ++c) {
      t.GetCellText({r, c}, a);
      back.GetCellText({r, c}, b);
      EXPECT_EQ(a, b);
    }
}

TEST(TextTableData, TabbedTextShorterThanTheTableLeavesTheRest) {
  quillon::test::TempDir dir;
  // CR LF has to count as a single cell end. Taken as two, it would put an empty text into (2, 1)
  // and move y to (1, 2).
  quillon::test::WriteFileBytes(dir.Path() / "t.txt", "x\r\ny");
  TTextTableData t = Numbered(2, 2);
  TFile file('TEXT', 'Quil');
  ASSERT_EQ(file.SpecifyPath(dir.Path() / "t.txt"), noErr);
  t.ReadTabbedText(file);
  // Column by column: (1,1) x, (2,1) y; then the end of the file.
  EXPECT_EQ(DumpCells(t), "*\tC1\tC2|R1\tx\t12|R2\ty\t22|");
}

TEST(TextTableData, ExportAsTextDocumentAsksForTheFile) {
  quillon::test::TempDir dir;
  TTextTableData t = Numbered(2, 3);
  // Without a chooser there is no file to write to, and the export reports false.
  SetTableExportFileChooser(nullptr);
  EXPECT_FALSE(t.ExportAsTextDocument({}));
  SetTableExportFileChooser([&](const Str255& proposed, const std::filesystem::path&, std::filesystem::path& chosen) {
    EXPECT_EQ(proposed, "Untitled Table");
    chosen = dir.Path() / "out.txt";
    return true;
  });
  EXPECT_TRUE(t.ExportAsTextDocument({}));
  EXPECT_EQ(quillon::test::ReadFileBytes(dir.Path() / "out.txt"), "11\t21\n12\t22\n13\t23\n");
  // The chooser refers to the local folder, so it must not outlive this test.
  SetTableExportFileChooser(nullptr);
}

TEST(TextTableData, SelectionMirrorsInSymmetricTables) {
  // Overriding IsSymmetric is all it takes to make the selection mirror itself.
  struct Symmetric : TTextTableData {
    Symmetric() : TTextTableData(3, 3) {}
    bool IsSymmetric() const override { return true; }
  } sym;
  TGridViewDesignator d;
  // Row 0 is a title row, so the selection falls on row 1 instead. Cell (1, 3) then brings its
  // mirror (3, 1), two cells in all.
  sym.AddCellToSelection({0, 3}, d);
  EXPECT_TRUE(d.Contains(1, 3));
  EXPECT_TRUE(d.Contains(3, 1));
  EXPECT_EQ(d.CellCount(), 2);
  // With true as the second argument the selection ends up empty, and the two cells added before
  // are gone.
  sym.AddCellsToSelection({2, 2}, true, d);
  EXPECT_TRUE(d.IsEmpty());
}

TEST(TextTableData, StreamRoundTripAndOlderCounts) {
  TTextTableData t = Numbered(2, 3);
  CMemoryStream_AC out;
  // This global decides how the counts are read, so it is set before anything is written or read.
  gStreamVersion = kCurrentStreamVersion;
  t.WriteTo(out);
  out.SetPosition(0);
  TTextTableData back;
  back.ReadFrom(out);
  EXPECT_EQ(DumpCells(back), DumpCells(t));

  // Data older than 0x01507000 has 16-bit counts.
  std::string block(t.CellBlock().begin(), t.CellBlock().end());
  CMemoryStream_AC old;
  old.WriteShort(2);
  old.WriteShort(3);
  old.WriteLong(int32_t(block.size()));
  old.WriteBytes(block.data(), int64_t(block.size()));
  old.SetPosition(0);
  // The last version with 16-bit counts. Only the counts differ; the block length is 32 bits wide
  // in both forms.
  gStreamVersion = 0x01506FFF;
  TTextTableData older;
  older.ReadFrom(old);
  EXPECT_EQ(DumpCells(older), DumpCells(t));
  // One version later the same bytes are read with 32-bit counts. The shorts 2 and 3 merge into
  // one huge row count and the block length is taken for the column count, so reading must fail.
  gStreamVersion = 0x01507000;
  old.SetPosition(0);
  TTextTableData misread;
  EXPECT_THROW(misread.ReadFrom(old), CException_AC);
  // Put back so that later tests read and write the current form.
  gStreamVersion = kCurrentStreamVersion;
}

TEST(TextTableData, DamagedStreamsAreRefused) {
  // Builds stored bytes with whatever counts it is given, whether or not they fit the block.
  auto stream = [](int32_t rows, int32_t columns, const std::string& block) {
    CMemoryStream_AC s;
    s.WriteLong(rows);
    s.WriteLong(columns);
    s.WriteLong(int32_t(block.size()));
    s.WriteBytes(block.data(), int64_t(block.size()));
    s.SetPosition(0);
    return s.BytesAsString();
  };
  gStreamVersion = kCurrentStreamVersion;
  // A 1 x 1 table needs 2 x 2 = 4 length bytes, so three are too few. In the second entry the
  // length byte promises 5 characters and only 2 follow. The last asks for some ten thousand
  // million cells, more than 32 bits can count.
  const std::string bad[] = {
      stream(1, 1, std::string(3, '\0')),          // four cells expected
      stream(0, 0, std::string("\x05" "ab", 3)),   // length byte runs past the block
      stream(-5, 2, std::string(1, '\0')),         // impossible counts
      stream(100000, 100000, std::string(1, '\0')),
  };
  for (const std::string& bytes : bad) {
    CMemoryStream_AC s(bytes);
    TTextTableData t;
    EXPECT_THROW(t.ReadFrom(s), CException_AC);
  }
}

TEST(TableData, TheAbstractTableHoldsNothing) {
  TTableData base;
  EXPECT_EQ(base.GetSize(), kNullTableCell);
  // The base class accepts the call but has no cells, so nothing is stored.
  EXPECT_EQ(base.SetCellText({1, 1}, "x"), 0);
  EXPECT_TRUE(base.RestrictsEditing());
  int64_t total = 0, disk = 0;
  TTextTableData(2, 3).AddMemoryUse(total, disk, false);
  // The 12 are the length bytes of 3 x 4 empty cells, on top of a fixed 16.
  EXPECT_EQ(total, 16 + 12);
}

// Every edit, in any order, leaves the cells where a plain grid of texts has them (the table
// remembers where rows start, and must forget it when the block changes).
TEST(TextTableData, EditsAgreeWithAPlainGrid) {
  // Four by four because the grid includes the title row and column of the 3 x 3 table.
  std::vector<std::vector<std::string>> grid(4, std::vector<std::string>(4));
  TTextTableData t(3, 3);
  // A fixed seed repeats the same run of edits. The low bits of such a generator repeat after few
  // steps, so next shifts them out before taking the remainder.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  // Writes the grid in the form of DumpCells, so the two can be compared as strings.
  auto dump = [&] {
    std::string out;
    for (auto& row : grid) {
      for (size_t c = 0; c < row.size(); ++c) out += (c ? "\t" : "") + row[c];
      out += '|';
    }
    return out;
  };
  for (int step = 0; step < 3000; ++step) {
    const int32_t rows = int32_t(grid.size()) - 1, columns = int32_t(grid[0].size()) - 1;
    switch (next(6)) {
      case 0:
      case 1: {
        // Starting from 0 lets edits hit the titles as well. Texts have 0 to 5 characters, so
        // cells grow, shrink and become empty.
        int32_t r = int32_t(next(uint32_t(rows + 1))), c = int32_t(next(uint32_t(columns + 1)));
        std::string text(next(6), char('a' + next(26)));
        t.SetCellText({r, c}, text);
        grid[size_t(r)][size_t(c)] = text;
        break;
      }
      case 2:
        // The limits of 12 rows and 12 columns keep the table small enough to compare whole after
        // each step.
        if (rows < 12) {
          // The range runs to rows + 1, which appends after the last row. It never gives 0, so the
          // title row stays in place.
          int32_t r = 1 + int32_t(next(uint32_t(rows + 1)));
          t.InsertRows(r, 1);
          grid.insert(grid.begin() + r, std::vector<std::string>(size_t(columns + 1)));
        }
        break;
      case 3:
        // The last data row is kept, so a later step still finds one to work on.
        if (rows > 1) {
          int32_t r = 1 + int32_t(next(uint32_t(rows)));
          t.DeleteRows(r, 1);
          grid.erase(grid.begin() + r);
        }
        break;
      case 4:
        if (columns < 12) {
          int32_t c = 1 + int32_t(next(uint32_t(columns + 1)));
          t.InsertColumns(c, 1);
          for (auto& row : grid) row.insert(row.begin() + c, std::string());
        }
        break;
      case 5:
        if (columns > 1) {
          int32_t c = 1 + int32_t(next(uint32_t(columns)));
          t.DeleteColumns(c, 1);
          for (auto& row : grid) row.erase(row.begin() + c);
        }
        break;
    }
    // Comparing after each step stops the run at the first edit that goes wrong and names it.
    ASSERT_EQ(DumpCells(t), dump()) << "step " << step;
  }
  // Deleting more rows than there are leaves the header row.
  t.DeleteRows(1, 1000);
  EXPECT_EQ(t.GetSize().row, 0);
}
