// Table results: cells, display modes and stored column widths kept in notebook streams and read
// back, older stored forms, damaged width lists, and what the text drawer answers and copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/AxisFormat.h"
#include "analysis/ResultCellDrawers.h"
#include "analysis/TableResults.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStream.h"
#include "app/VersionStamp.h"
#include "tables/TableData.h"
#include "tests/analysis/AnalysisTestSupport.h"

using namespace quillon::test;

namespace {

class TableResultsTest : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    RegisterTableResultsClasses();
    RegisterTableDataClasses();
  }
  // The results written into a stream of the notebook and read back from it.
  template <class T>
  std::unique_ptr<T> StoredAndRead(const T& results) {
    uint16_t id = 0;
    fStream = fNotebook->NewStream(id, 0);
    fStream->WriteObject(&results);
    fStream->SetPosition(0);
    std::unique_ptr<TObject> object(fStream->ReadObject());
    auto* read = dynamic_cast<T*>(object.get());
    if (read != nullptr) object.release();
    return std::unique_ptr<T>(read);
  }
  std::unique_ptr<TBlockStream> fStream;
};

TEST_F(TableResultsTest, TextResultsKeepTheirCellsModesAndWidths) {
  TTextTableResults results(fNotebook.get(), 17, "Restriction map: pBR322", 3, 2);
  EXPECT_EQ(results.GetDisplayMode(), 1);
  EXPECT_EQ(results.GetResidueCount(), 1);
  results.SetCellText(1, 0, "Enzyme");
  results.SetCellText(2, 0, "Sites");
  results.SetCellText(0, 2, "second");
  results.SetCellText(1, 3, "EcoRI");
  results.SetCellText(2, 3, "1");
  // Storing column 5 into an empty list makes six widths: five zeros and the width.
  results.SetStoredColumnWidth(5, 44);
  EXPECT_EQ(results.GetStoredWidths(1), (TableColumnList{0, 0, 0, 0, 0, 44}));
  EXPECT_EQ(results.GetStoredColumnWidth(9), 0);
  // The other mode keeps widths of its own; switching back finds the first ones again.
  results.ToggleDisplayMode();
  EXPECT_EQ(results.GetStoredColumnWidth(5), 0);
  results.SetStoredColumnWidth(0, 60);
  results.ToggleDisplayMode();
  EXPECT_EQ(results.GetStoredColumnWidth(5), 44);

  std::unique_ptr<TTextTableResults> read = StoredAndRead(results);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetDisplayMode(), 1);
  EXPECT_EQ(read->GetStoredWidths(1), (TableColumnList{0, 0, 0, 0, 0, 44}));
  EXPECT_EQ(read->GetStoredWidths(0), TableColumnList{60});
  ASSERT_NE(read->GetAxisFormat(), nullptr);
  EXPECT_EQ(read->GetNumbering().firstNumber, 1);
  ASSERT_NE(read->GetTable(), nullptr);
  EXPECT_EQ(read->GetTable()->GetSize(), (TableCell{3, 2}));
  Str255 text;
  read->GetTable()->GetColumnTitle(1, text);
  EXPECT_EQ(text, "Enzyme");
  read->GetTable()->GetRowTitle(2, text);
  EXPECT_EQ(text, "second");
  read->GetTable()->GetCellText(TableCell{3, 1}, text);
  EXPECT_EQ(text, "EcoRI");
  // A copy for another notebook keeps all of it.
  std::unique_ptr<TTextTableResults> copy(read->Clone(fNotebook.get()));
  EXPECT_EQ(copy->GetStoredWidths(0), TableColumnList{60});
  copy->GetTable()->GetCellText(TableCell{3, 2}, text);
  EXPECT_EQ(text, "1");
  read->RemoveLastRow();
  EXPECT_EQ(read->GetTable()->GetSize().row, 2);
}

TEST_F(TableResultsTest, TheNumberingAndTheResidueAxisFollowTheRun) {
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  numbering.firstNumber = -20;
  TTableResults results(fNotebook.get(), 17, "Sites", 4361, numbering);
  EXPECT_EQ(results.GetDisplayMode(), 0);
  ASSERT_NE(results.GetAxisFormat(), nullptr);
  std::unique_ptr<TTableResults> read = StoredAndRead(results);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetResidueCount(), 4361);
  EXPECT_EQ(read->GetNumbering().firstNumber, -20);
  ASSERT_NE(read->GetAxisFormat(), nullptr);
  EXPECT_EQ(read->GetAxisFormat()->GetNumbering().firstNumber, -20);
}

TEST_F(TableResultsTest, OlderStreamsHoldWidthListsWithByteLengthsAndTheTitle) {
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  auto tableBody = [&](bool withTitle) {
    stream->WriteByte(3);         // any non-zero mode reads as 1
    stream->WriteLong(250);       // residue count
    stream->WriteLong(5);         // first number
    stream->WriteLong(0x7fffffff);
    stream->WriteLong(1);
    if (withTitle) stream->WriteByte(0);  // no title format
    stream->WriteByte(0);         // no axis format
    stream->WriteLong(2);         // mode 1: two widths in four bytes
    stream->WriteLong(4);
    stream->WriteShort(30);
    stream->WriteShort(40);
    stream->WriteLong(0);
    stream->WriteLong(0);
  };
  // 0x01507000: the data sets in one list, the view kind, the title format, then the table.
  stream->WriteByte(0);
  stream->WriteShort(17);
  stream->WriteByte(0);
  tableBody(false);
  stream->SetPosition(0);
  gStreamVersion = 0x01507000;
  TTableResults older;
  older.ReadFrom(*stream);
  EXPECT_EQ(older.GetDisplayMode(), 1);
  EXPECT_EQ(older.GetResidueCount(), 250);
  EXPECT_EQ(older.GetNumbering().firstNumber, 5);
  EXPECT_EQ(older.GetStoredWidths(1), (TableColumnList{30, 40}));
  EXPECT_EQ(older.GetAxisFormat(), nullptr);
  EXPECT_EQ(older.GetTitleFormat(), nullptr);
  // Version 7: a title format inside the table data; a default one is made when it holds none.
  stream->SetSize(0);
  stream->SetPosition(0);
  stream->WriteShort(0);  // the view's resource id
  tableBody(true);
  stream->SetPosition(0);
  gStreamVersion = 7;
  TTableResults oldest;
  oldest.ReadFrom(*stream);
  EXPECT_NE(oldest.GetTitleFormat(), nullptr);
  EXPECT_EQ(oldest.GetStoredWidths(1), (TableColumnList{30, 40}));
  EXPECT_EQ(stream->GetRemaining(), 0);
  gStreamVersion = kCurrentStreamVersion;
}

TEST_F(TableResultsTest, DamagedWidthListsAreRefused) {
  const struct {
    const char* name;
    int32_t count;
  } cases[] = {{"negative", -1}, {"more than the stream holds", 0x40000000}};
  for (const auto& c : cases) {
    uint16_t id = 0;
    std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
    TTableResults results(fNotebook.get(), 17, "x", 10, ResidueNumbering{1, 10, 1, 10});
    results.WriteTo(*stream);
    // The mode-1 list's count is the eighth byte from the end (two empty lists follow the axis).
    stream->SetPosition(stream->GetSize() - 8);
    stream->WriteLong(c.count);
    stream->SetPosition(0);
    TTableResults read;
    EXPECT_THROW(read.ReadFrom(*stream), CException_AC) << c.name;
  }
}

TEST_F(TableResultsTest, TheTextDrawerAnswersForItsTable) {
  TTextTableResults results(fNotebook.get(), 17, "t", 2, 3);
  results.SetCellText(1, 0, "Name");
  results.SetCellText(0, 1, "first");
  results.SetCellText(2, 2, "cell");
  results.GetTable()->SetCornerTitle("corner");
  std::unique_ptr<TResultCellDrawer> drawer = results.MakeCellDrawer();
  EXPECT_EQ(drawer->CountRows(), 2);
  EXPECT_EQ(drawer->CountColumns(), 3);
  EXPECT_EQ(drawer->CountShownRows(), 2);
  Str255 text;
  drawer->GetCellString(TableCell{0, 1}, text);
  EXPECT_EQ(text, "Name");
  drawer->GetCellString(TableCell{1, 0}, text);
  EXPECT_EQ(text, "first");
  drawer->GetCellString(TableCell{2, 2}, text);
  EXPECT_EQ(text, "cell");
  drawer->GetCellString(TableCell{0, 0}, text);
  EXPECT_EQ(text, "corner");
  // A column is sized by its title: the first measured cell settles it.
  CellTextStyle style;
  style.font = 4;
  style.size = 9;
  bool last = false;
  const int16_t width = drawer->MeasureCell(TableCell{0, 1}, style, last);
  EXPECT_TRUE(last);
  EXPECT_GT(width, 8);
  EXPECT_GT(drawer->GetRowHeight(TableCell{1, 1}, style), 0);
  // The drawer stores widths in the results' current mode.
  drawer->SetStoredColumnWidth(2, 33);
  EXPECT_EQ(results.GetStoredColumnWidth(2), 33);
  // The base drawer's answers: 5 by 5, rows 24 and 16 high.
  TTableResults plain;
  std::unique_ptr<TResultCellDrawer> base = plain.MakeCellDrawer();
  EXPECT_EQ(base->CountRows(), 5);
  EXPECT_EQ(base->GetRowHeight(TableCell{1, 1}, style), 24);
  EXPECT_EQ(base->GetRowHeight(TableCell{2, 1}, style), 16);
}

// A drawer that hides every other row.
class TOddRowsDrawer : public TResultCellDrawer {
 public:
  using TResultCellDrawer::TResultCellDrawer;
  int32_t CountRows() override { return 7; }
  bool IsRowShown(int32_t row) override { return row % 2 != 0; }
  ~TOddRowsDrawer() { ++Freed(); }  // no override: the test shows whether the base is virtual
  static int& Freed() {
    static int freed = 0;
    return freed;
  }
};

TEST_F(TableResultsTest, DrawersMapShownRowsAndAreFreedThroughTheirBase) {
  TOddRowsDrawer::Freed() = 0;
  std::unique_ptr<TResultCellDrawer> drawer = std::make_unique<TOddRowsDrawer>(nullptr);
  EXPECT_EQ(drawer->CountShownRows(), 4);
  EXPECT_EQ(drawer->GetShownRow(1), 1);
  EXPECT_EQ(drawer->GetShownRow(3), 5);
  EXPECT_EQ(drawer->GetShownRow(4), 7);
  drawer.reset();  // deleted as a TResultCellDrawer
  EXPECT_EQ(TOddRowsDrawer::Freed(), 1);
}

}  // namespace
