// Result tables in their views: the table group wires the drawer, sizes the table and its columns
// (by content the first time, then as stored), switches the display mode, and copies the
// selection as tabbed text; summary runs make one row per sequence with their hit maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "analysis/OutputParts.h"
#include "app/InfoView.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Window.h"
#include "analysis/ResultTableView.h"
#include "analysis/ResultsView.h"
#include "analysis/SummaryResults.h"
#include "analysis/TableResults.h"
#include "analysis/TableResultsView.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Printing.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSupport.h"
#include "tables/TableDataView.h"
#include "tables/TableGridView.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/analysis/GraphTestSupport.h"
#include "tools/rescomp/ResourceCompiler.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Ports.h"
#include "ui/AnalysisView.h"
#include "ui/WorkPort.h"
#include "ui/ChildView.h"
#include "ui/FormatString.h"
#include "ui/StyleSheet.h"

using namespace quillon::test;

namespace {

constexpr const char* kTableViewResource = R"qrs(
resource 'CPin' 21026 "Find DNA sequence" { fixedpstring 33 "Find Sequence" int16 0 int16 21100 int16 0 }
resource 'View' 27030 "Table results" {
  view TTableResultsView 'resv' { location 0 0  size 220 520
    view TTableObject 'Tobj' { location 0 0  size 220 520  user 65537
      view TOutputTitle 'titl' { location 0 0  size 20 520 }
      view TResultTableView 'tabv' { location 22 0  size 198 520  determiners fixed fixed  wantstarget
        view TTableStateView 'stat' { location 0 0  size 20 60 }
        view TTableSecondaryScroller 'csc ' { location 0 60  size 20 460  determiners relsuperview variable
          view TResultColumnsView 'cols' { location 0 0  size 20 0  determiners variable variable  rows 1  columns 0  rowheight 20  columnwidth 80  fontsize 10  face 1 }
        }
        view TTableSecondaryScroller 'rsc ' { location 20 0  size 178 60  determiners variable relsuperview
          view TResultRowsView 'rows' { location 0 0  size 0 60  determiners variable variable  rows 0  columns 1  rowheight 16  columnwidth 60  fontsize 10 }
        }
        view TTablePrimaryScroller 'psc ' { location 20 60  size 178 460  determiners relsuperview relsuperview
          view TResultCellsView 'cell' { location 0 0  size 0 0  determiners variable variable  rows 0  columns 0  rowheight 16  columnwidth 80  fontsize 10 }
        }
      }
    }
  }
}
)qrs";

// Parameters of a pattern find: their result finds two hits at 2 and 6 in every sequence.
class TFoundResults : public TNotebookResults {
 public:
  using TNotebookResults::TNotebookResults;
  void CollectSummary(Str255& countText, TLocationList* locations) override {
    countText = "2";
    if (locations == nullptr) return;
    locations->Append(2);
    locations->Append(6);
    locations->SetSequenceLength(10);
  }
};

class TFindArgs : public TAnalysisArgs {
 public:
  TFindArgs() = default;
  TFindArgs(const TFindArgs& other, TEventHandler* handler) : TAnalysisArgs(other, handler) {}
  TFindArgs* Clone(TEventHandler* handler) const override { return new TFindArgs(*this, handler); }
  int32_t GetClassID() const override { return 0x20023; }
  bool IsPatternFind() override { return true; }
  void CreateResults() override {
    GetRunResults()->Append(new TFoundResults(GetOutputDocument(), 0, "Found"));
  }
};

// Text results whose drawer hides the even rows: displayed row n is the drawer's row 2n - 1.
class TOddRowsResults : public TTextTableResults {
 public:
  using TTextTableResults::TTextTableResults;
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override {
    class TOddRowsDrawer : public TTextResultCellDrawer {
     public:
      using TTextResultCellDrawer::TTextResultCellDrawer;
      bool IsRowShown(int32_t row) override { return row % 2 == 1; }
    };
    return std::make_unique<TOddRowsDrawer>(this, GetTable());
  }
};

// The same, recording the cells its drawing and measuring are handed.
class TRecordingOddRowsResults : public TTextTableResults {
 public:
  using TTextTableResults::TTextTableResults;
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override {
    class TRecordingDrawer : public TTextResultCellDrawer {
     public:
      TRecordingDrawer(TTableResults* results, TTextTableData* table, std::vector<TableCell>* cells)
          : TTextResultCellDrawer(results, table), fCells(cells) {}
      bool IsRowShown(int32_t row) override { return row % 2 == 1; }
      // As a drawer that hides rows does: the displayed row mapped to its own.
      TableCell Mapped(TableCell cell) { return cell.row > 0 ? TableCell{GetShownRow(cell.row), cell.column} : cell; }
      void DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extra,
                    int16_t justification) override {
        fCells->push_back(cell);
        TTextResultCellDrawer::DrawCell(Mapped(cell), rect, style, extra, justification);
      }
      int16_t GetRowHeight(TableCell cell, const CellTextStyle& style) override {
        fCells->push_back(cell);
        return TTextResultCellDrawer::GetRowHeight(Mapped(cell), style);
      }
      void GetCellString(TableCell cell, Str255& text) override { TTextResultCellDrawer::GetCellString(Mapped(cell), text); }

     private:
      std::vector<TableCell>* fCells;
    };
    return std::make_unique<TRecordingDrawer>(this, GetTable(), &fHanded);
  }
  std::vector<TableCell> fHanded;
};

class ResultTables : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    RegisterTableResultsClasses();
    RegisterSummaryResultsClasses();
    RegisterTableDataClasses();
    RegisterTableViewClasses();
    RegisterTableGridClasses();
    RegisterResultsViewClasses();
    RegisterChildViewClasses();
    RegisterInfoViewClasses();
    RegisterResultTableViewClasses();
    RegisterTableResultsViewClasses();
    RegisterClass<TFindArgs>("TFindDnaSequenceArgs", 0x20023);
    ResourceFileImage image;
    CompileResourceText(kTableViewResource, ".", "table-view.qrs", image);
    const std::filesystem::path path = Dir() / "TableView.rsrc";
    image.Save(path);
    fResources = OpenResourceFile(path, fsRdPerm);
    ASSERT_NE(fResources, kResFileNotOpened);
    SetSummaryResultsMaker(&MakeSummaryResults);
  }
  void TearDown() override {
    SetSummaryResultsMaker(nullptr);
    fView.reset();
    if (fResources != kResFileNotOpened) CloseResFile(fResources);
    AnalysisTest::TearDown();
  }
  // A table results view showing the results (its run left out: the group is given them).
  TTableObject* ShowInView(TTableResults& results) {
    fView.reset(dynamic_cast<TTableResultsView*>(DoCreateViews(27030, nullptr, nullptr)));
    EXPECT_NE(fView, nullptr);
    TTableObject* group = fView->GetTableObject();
    group->SetResultsItem(&results);
    return group;
  }
  // Text results of 3 rows and 3 columns with titles and cells "r<row>c<column>".
  static std::unique_ptr<TTextTableResults> MakeText(TBlockStreamDocument* owner) {
    auto results = std::make_unique<TTextTableResults>(owner, 17, "Sites", 3, 3);
    for (int32_t column = 1; column <= 3; ++column) results->SetCellText(column, 0, "C" + std::to_string(column));
    for (int32_t row = 1; row <= 3; ++row) {
      results->SetCellText(0, row, "R" + std::to_string(row));
      for (int32_t column = 1; column <= 3; ++column)
        results->SetCellText(column, row, "r" + std::to_string(row) + "c" + std::to_string(column));
    }
    return results;
  }

  ResFileRefNum fResources = kResFileNotOpened;
  std::unique_ptr<TTableResultsView> fView;
};

TEST_F(ResultTables, TheGroupSizesTheTableAndStoresWidthsFromTheContentsOnce) {
  std::unique_ptr<TTextTableResults> results = MakeText(fNotebook.get());
  EXPECT_TRUE(results->GetStoredWidths(1).empty());
  TTableObject* group = ShowInView(*results);
  TResultTableView* table = group->GetTableView();
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->GetCellDrawer(), nullptr);
  EXPECT_EQ(table->GetCellsPane()->GetNumberOfRows(), 3);
  EXPECT_EQ(table->GetCellsPane()->GetNumberOfColumns(), 3);
  EXPECT_EQ(table->GetOptions() & 0x23, 0x23);
  // The first attachment measured every column by its title and stored the widths (column 0,
  // whose title is the empty corner, too).
  ASSERT_EQ(results->GetStoredWidths(1).size(), 4u);
  EXPECT_EQ(results->GetStoredWidths(1)[0], 8);
  for (size_t column = 1; column < 4; ++column) EXPECT_GT(results->GetStoredWidths(1)[column], 8);
  // Later attachments take the stored widths.
  results->SetStoredColumnWidth(2, 123);
  // A new attachment makes a new table: the first one is gone.
  table = ShowInView(*results)->GetTableView();
  EXPECT_EQ(table->GetColumnWidth(2), 123);
  // Panes answer the drawer's texts.
  EXPECT_EQ(table->GetCellsPane() != nullptr, true);
  EXPECT_EQ(fView->GetTableObject()->GetTableView()->GetCellsPane()->GetCellText(GridCell{2, 3}), "r2c3");
}

TEST_F(ResultTables, SwitchingTheDisplayModeTwiceComesBackToTheSameWidths) {
  std::unique_ptr<TTextTableResults> results = MakeText(fNotebook.get());
  TTableObject* group = ShowInView(*results);
  TResultTableView* table = group->GetTableView();
  table->SetColumnWidth(1, 97);
  group->ToggleDisplayMode(true);
  EXPECT_EQ(results->GetDisplayMode(), 0);
  EXPECT_EQ(results->GetStoredColumnWidth(1), results->GetStoredWidths(0)[1]);
  group->ToggleDisplayMode(true);
  EXPECT_EQ(results->GetDisplayMode(), 1);
  EXPECT_EQ(results->GetStoredColumnWidth(1), 97);
  EXPECT_EQ(table->GetColumnWidth(1), 97);
}

TEST_F(ResultTables, CopyingGivesTabbedRowsEndedByReturns) {
  std::unique_ptr<TTextTableResults> results = MakeText(fNotebook.get());
  TTableObject* group = ShowInView(*results);
  TResultTableView* table = group->GetTableView();
  // A 2 x 3 block of cells: two lines of three texts.
  table->SetSelection(TGridViewDesignator(GridCellRect{1, 1, 3, 4}), false);
  EXPECT_EQ(fView->SelectionText(), "r1c1\tr1c2\tr1c3\rr2c1\tr2c2\tr2c3\r");
  // The title selected too: the title, a return, then the cells.
  group->GetTitlePart()->SetPartSelected(true);
  table->SetSelection(TGridViewDesignator(GridCellRect{3, 2, 4, 3}), false);
  EXPECT_EQ(fView->SelectionText(), "Sites\rr3c2\r");
  // Select-all: the first line starts with a tab for the empty corner and ends without one.
  group->GetTitlePart()->SetPartSelected(false);
  table->SelectAll(false);
  EXPECT_EQ(fView->SelectionText(),
            "\tC1\tC2\tC3\r"
            "R1\tr1c1\tr1c2\tr1c3\r"
            "R2\tr2c1\tr2c2\tr2c3\r"
            "R3\tr3c1\tr3c2\tr3c3\r");
  // The copy command puts it on the clipboard.
  TResultsCopyCommand copy(fView.get());
  copy.Perform();
  std::string clipboard;
  ASSERT_EQ(GetScrapFlavorData('TEXT', clipboard), noErr);
  EXPECT_EQ(clipboard.substr(0, 4), "\tC1\t");
}

// A table figure copied while it is only selected (not worked in) puts on the clipboard, beside
// its picture, the text of its title and every row: what Select All and Copy give when it is
// worked in; the selection inside it stays as it was. (It put no text there.)
TEST_F(ResultTables, AFigureCopiedWhileOnlySelectedGivesTheTextOfSelectAllAndCopy) {
  std::unique_ptr<TTextTableResults> results = MakeText(fNotebook.get());
  TTableObject* group = ShowInView(*results);
  TResultTableView* table = group->GetTableView();
  const TGridViewDesignator inside(GridCellRect{2, 2, 3, 3});
  table->SetSelection(inside, false);
  ClearCurrentScrap();
  fView->CopyToClipboard();  // as a copy of the selected figure puts it on the clipboard
  std::string copied, picture;
  ASSERT_EQ(GetScrapFlavorData('TEXT', copied), noErr);
  EXPECT_EQ(GetScrapFlavorData('PICT', picture), noErr);
  EXPECT_EQ(copied,
            "Sites\r"
            "\tC1\tC2\tC3\r"
            "R1\tr1c1\tr1c2\tr1c3\r"
            "R2\tr2c1\tr2c2\tr2c3\r"
            "R3\tr3c1\tr3c2\tr3c3\r");
  EXPECT_TRUE(table->GetSelection() == inside);
  fView->SelectAllParts();
  TResultsCopyCommand(fView.get()).Perform();
  std::string workedIn;
  ASSERT_EQ(GetScrapFlavorData('TEXT', workedIn), noErr);
  EXPECT_EQ(copied, workedIn);
}

TEST_F(ResultTables, ASummaryOfThreeSequencesHasARowForEachAndThreeColumns) {
  FakeSequenceDocument& document = OpenDocument("summary-doc");
  TSequence* a = Add(document, "alpha", "ACGTACGTAC");
  TSequence* b = Add(document, "beta", "GGGGCCCCAA");
  TSequence* c = Add(document, "gamma", "TTTTAAAACC");
  TAnalysis find(30, InputOf(document, {a, b, c}).release());
  find.SetOutputArgs(OutputToNotebook());
  find.GetArgs()->SetSummaryMode(true);
  std::vector<TAnalysis*> runs;
  find.RunForInputs(runs, find.GetInputArgs(), find.GetOutputArgs());
  ASSERT_EQ(runs.size(), 1u);
  TAnalysis* run = runs.front();  // its results view owns it
  RunTasks();
  PerformDelayedNotifies();
  ASSERT_EQ(run->GetState(), kRunFinished);
  auto* summary = dynamic_cast<TSummaryResults*>(run->GetResultsItem(1));
  ASSERT_NE(summary, nullptr);
  ASSERT_NE(summary->GetTable(), nullptr);
  EXPECT_EQ(summary->GetTable()->GetSize(), (TableCell{3, 3}));
  Str255 text;
  const char* titles[] = {"Sequence", "Found", "Where"};
  for (int32_t column = 1; column <= 3; ++column) {
    summary->GetTable()->GetColumnTitle(column, text);
    EXPECT_EQ(text, titles[column - 1]);
  }
  summary->GetTable()->GetCellText(TableCell{2, 1}, text);
  EXPECT_NE(text.find("beta"), std::string::npos);
  summary->GetTable()->GetCellText(TableCell{3, 2}, text);
  EXPECT_EQ(text, "2");
  EXPECT_EQ(summary->CountSummarisedSequences(), 3);
  ASSERT_NE(summary->GetSummaryList(), nullptr);
  ASSERT_EQ(summary->GetSummaryList()->GetCount(), 3);
  EXPECT_EQ(summary->GetSummaryList()->At(3)->Positions(), (std::vector<int32_t>{2, 6}));
  EXPECT_FALSE(summary->ShowsRowTitles());
  // Its view, placed in the notebook, shows the table and names the number summarised.
  ASSERT_EQ(fNotebooks.placed.size(), 1u);
  auto* view = dynamic_cast<TSummaryResultsView*>(fNotebooks.placed.front().get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetSummaryResults(), summary);
  EXPECT_EQ(view->GetTableObject()->GetTableView()->GetCellsPane()->GetNumberOfRows(), 3);
  EXPECT_EQ(view->GetTableObject()->GetTableView()->GetCellsPane()->GetNumberOfColumns(), 3);
  EXPECT_EQ(view->GetInputStatus(), 0);
  // Styles carried over from a view it replaces (as a recalculation does) are applied once the
  // run has ended, and then dropped.
  TStyleSheet carried;
  TFormatString large;
  SetFormatShort(large, kFormatSize, 15);
  carried.AddStyle(summary->GetDisplayMode() == 0 ? 'bods' : 'bodt', large);
  run->GetArgs()->SetStoredStyleSheet(&carried);
  view->DoUpdate(kRunEnded, run, run);
  EXPECT_EQ(view->GetTableObject()->GetTableView()->GetCellsPane()->GetTextStyle().size, 15);
  EXPECT_EQ(run->GetArgs()->GetStoredStyleSheet(), nullptr);
  auto* info = dynamic_cast<TSummaryInfo*>(view->GetInfo());
  ASSERT_NE(info, nullptr);
  TInfoView* pane = info->MakeInfoView();
  ASSERT_NE(pane, nullptr);
  std::unique_ptr<TWindow> infoWindow(pane->GetWindow());  // the pane lives in its window
  pane->ShowAll(false);
  auto* count = dynamic_cast<TStaticText*>(pane->FindSubView('numb'));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->GetText(), "3");
  // Stored with the notebook and read back.
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  stream->WriteObject(summary);
  stream->SetPosition(0);
  std::unique_ptr<TObject> object(stream->ReadObject());
  auto* read = dynamic_cast<TSummaryResults*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->CountSummarisedSequences(), 3);
  EXPECT_EQ(read->GetSummaryList()->At(2)->GetSequenceLength(), 10);
  // The map column settles its width at once; the text columns are measured on every row.
  std::unique_ptr<TResultCellDrawer> drawer = read->MakeCellDrawer();
  CellTextStyle style;
  bool last = false;
  EXPECT_EQ(drawer->MeasureCell(TableCell{1, 3}, style, last), 10);
  EXPECT_TRUE(last);
  drawer->MeasureCell(TableCell{1, 1}, style, last);
  EXPECT_FALSE(last);
  EXPECT_EQ(drawer->GetRowHeight(TableCell{1, 3}, style), 0);
}

// The map of a summary row: a line across the cell and a three-pixel stroke up at each hit,
// placed by position × width / length in whole numbers; an empty slot draws nothing.
TEST_F(ResultTables, TheSummaryMapPlacesItsTicksByPosition) {
  TSummaryResults summary(fNotebook.get(), kSummaryViewKind, "Found", 2, 3);
  ASSERT_NE(summary.GetSummaryList(), nullptr);
  auto hits = std::make_unique<TLocationList>();
  hits->SetSequenceLength(200);
  for (int32_t position : {0, 50, 133, 200}) hits->Append(position);
  summary.GetSummaryList()->Append(std::move(hits));
  summary.GetSummaryList()->Append(nullptr);
  std::unique_ptr<TResultCellDrawer> drawer = summary.MakeCellDrawer();
  auto* map = dynamic_cast<TSummaryCellDrawer*>(drawer.get());
  ASSERT_NE(map, nullptr);
  auto record = [&](int32_t row) {
    const Rect area{0, 0, 40, 140};
    OffscreenGWorld world(32, area);
    PicHandle picture = OpenPicture(&area);
    map->DrawLocationsCell(row, Rect{10, 20, 30, 121});
    ClosePicture();
    CRecordedDrawing drawing = ReadDrawing(picture);
    KillPicture(picture);
    return drawing;
  };
  const CRecordedDrawing first = record(1);
  ASSERT_EQ(first.lines.size(), 5u);
  EXPECT_EQ(first.lines[0].from, (Point{20, 20}));
  EXPECT_EQ(first.lines[0].to, (Point{20, 120}));
  const int16_t expected[] = {20, 45, 86, 120};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first.lines[i + 1].from, (Point{20, expected[i]}));
    EXPECT_EQ(first.lines[i + 1].to, (Point{17, expected[i]}));
  }
  EXPECT_TRUE(record(2).lines.empty());
}

TEST_F(ResultTables, ANonPatternSummaryHasTwoColumnsAndADamagedMapIsNotDrawn) {
  TSummaryResults plain(fNotebook.get(), kSummaryViewKind, "t", 2, 2);
  EXPECT_EQ(plain.GetSummaryList(), nullptr);
  EXPECT_EQ(plain.GetTable()->GetSize().column, 2);
  // A stored map without a length (damaged data) is left undrawn rather than divided by.
  TSummaryResults mapped(fNotebook.get(), kSummaryViewKind, "t", 1, 3);
  TLocationList locations;
  locations.Append(5);
  TSequenceReference reference;
  mapped.AddSequenceRow(reference, "1", &locations);
  TSummaryCellDrawer drawer(&mapped, mapped.GetTable());
  const Rect rect{0, 0, 10, 100};
  CPortSaver port(GetWorkPort());
  EXPECT_NO_THROW(drawer.DrawLocationsCell(1, rect));
  // More sequences than rows is a broken contract.
  EXPECT_THROW(mapped.AddSequenceRow(reference, "1", nullptr), std::logic_error);
}

TEST_F(ResultTables, FormatsOfADrawerThatHidesRowsAreKeptUnderItsRows) {
  TOddRowsResults results(fNotebook.get(), 17, "Odd", 5, 2);
  for (int32_t row = 1; row <= 5; ++row) results.SetCellText(1, row, "row " + std::to_string(row));
  TTableObject* group = ShowInView(results);
  TResultTableView* table = group->GetTableView();
  TTableCellsView* cells = table->GetCellsPane();
  ASSERT_EQ(cells->GetNumberOfRows(), 3);
  TFormatString large;
  SetFormatShort(large, kFormatSize, 18);
  cells->ApplyFormatString(large, TGridViewDesignator(GridCellRect{2, 1, 3, 2}), false);
  CellTextStyle style;
  uint32_t extra = 0;
  int16_t justification = 0;
  // Displayed row 2 is the drawer's row 3: the format is stored there and shown on row 2.
  cells->TStyleGridView::GetCellTextStyle(GridCell{3, 1}, style, extra, justification);
  EXPECT_EQ(style.size, 18);
  cells->TStyleGridView::GetCellTextStyle(GridCell{2, 1}, style, extra, justification);
  EXPECT_NE(style.size, 18);
  cells->GetCellTextStyle(GridCell{2, 1}, style, extra, justification);
  EXPECT_EQ(style.size, 18);
  TFormatString read;
  cells->GetCellsFormat(read, TGridViewDesignator(GridCellRect{2, 1, 3, 2}));
  int16_t size = 0;
  bool has = false;
  ASSERT_TRUE(GetFormatShort(read, kFormatSize, size, has));
  EXPECT_TRUE(has);
  EXPECT_EQ(size, 18);
}

// Drawers map the displayed rows to their own where they hide rows, so the panes hand them the
// displayed cell: displayed row 3 is the drawer's row 5, never its row 5 mapped once more.
TEST_F(ResultTables, DrawersAreHandedTheDisplayedCell) {
  TRecordingOddRowsResults results(fNotebook.get(), 17, "Odd", 5, 2);
  for (int32_t row = 1; row <= 5; ++row) results.SetCellText(1, row, "row " + std::to_string(row));
  TTableObject* group = ShowInView(results);
  TResultTableView* table = group->GetTableView();
  TTableCellsView* cells = table->GetCellsPane();
  ASSERT_EQ(cells->GetNumberOfRows(), 3);
  EXPECT_EQ(cells->GetCellText(GridCell{2, 1}), "row 3");
  EXPECT_EQ(cells->GetCellText(GridCell{3, 1}), "row 5");
  results.fHanded.clear();
  KillPicture(table->MakePictureOfArea(table->GetExtent()));
  int32_t highest = 0;
  for (const TableCell& cell : results.fHanded) highest = std::max(highest, cell.row);
  EXPECT_EQ(highest, 3) << "the body's rows as displayed";
}

TEST_F(ResultTables, StyleSheetsCarryThePaneFormatsOfBothDisplayModes) {
  std::unique_ptr<TTextTableResults> first = MakeText(fNotebook.get());
  TTableObject* group = ShowInView(*first);
  ASSERT_EQ(first->GetDisplayMode(), 1);
  auto sized = [](int16_t points) {
    TFormatString format;
    SetFormatShort(format, kFormatSize, points);
    return format;
  };
  TResultTableView* table = group->GetTableView();
  table->GetCellsPane()->SetTextFormat(sized(14), false, false);
  table->GetColumnsPane()->SetTextFormat(sized(16), false, false);
  group->ToggleDisplayMode(false);
  table->GetCellsPane()->SetTextFormat(sized(9), false, false);
  group->ToggleDisplayMode(false);
  TStyleSheet sheet;
  group->AddToStyleSheet(sheet, 0);
  EXPECT_EQ(first->GetDisplayMode(), 1);
  EXPECT_EQ(table->GetCellsPane()->GetTextStyle().size, 14);
  struct Expected {
    OSType key;
    int16_t size;
  };
  for (const Expected& e : {Expected{'bodt', 14}, Expected{'bods', 9}, Expected{'colt', 16}}) {
    TFormatString format;
    ASSERT_TRUE(sheet.GetStyle(e.key, format)) << e.key;
    int16_t size = 0;
    bool has = false;
    GetFormatShort(format, kFormatSize, size, has);
    EXPECT_EQ(size, e.size) << e.key;
  }
  // Another view of other results takes both modes' formats from the sheet.
  std::unique_ptr<TTextTableResults> second = MakeText(fNotebook.get());
  TTableObject* other = ShowInView(*second);
  other->ApplyStyleSheet(&sheet, 0, false);
  TResultTableView* otherTable = other->GetTableView();
  EXPECT_EQ(otherTable->GetCellsPane()->GetTextStyle().size, 14);
  EXPECT_EQ(otherTable->GetColumnsPane()->GetTextStyle().size, 16);
  other->ToggleDisplayMode(false);
  EXPECT_EQ(otherTable->GetCellsPane()->GetTextStyle().size, 9);
  other->ToggleDisplayMode(false);
  EXPECT_EQ(second->GetDisplayMode(), 1);
  EXPECT_EQ(otherTable->GetCellsPane()->GetTextStyle().size, 14);
}

TEST_F(ResultTables, TheViewPrintsItsTableEditsItInPlaceAndWalksTheSelectedRows) {
  std::unique_ptr<TTextTableResults> results = MakeText(fNotebook.get());
  TTableObject* group = ShowInView(*results);
  TResultTableView* table = group->GetTableView();
  EXPECT_EQ(fView->GetPrintView(), table);
  fView->AttachPrintHandler();
  ASSERT_NE(table->GetPrinter(), nullptr);
  // The printer takes its commands through the view.
  EXPECT_TRUE(fView->HandleMenuCommand(cShowBreaks));
  EXPECT_TRUE(table->GetPrinter()->GetShowBreaks());
  fView->DetachPrintHandler();
  EXPECT_EQ(table->GetPrinter(), nullptr);
  // In place: scroll bars and 15 pixels more each way, given back at the end.
  const VRect before = fView->GetBounds();
  fView->BeginEditing();
  EXPECT_TRUE(fView->IsEditing());
  EXPECT_EQ(fView->GetBounds().Width(), before.Width() + 15);
  EXPECT_EQ(fView->GetBounds().Height(), before.Height() + 15);
  fView->EndEditing();
  EXPECT_FALSE(fView->IsEditing());
  EXPECT_EQ(fView->GetBounds(), before);
  // One call per run of selected cells in a row.
  TGridViewDesignator cells;
  cells.AddRect(GridCellRect{1, 1, 2, 4});
  cells.AddCell(3, 1);
  cells.AddCell(3, 3);
  table->GetCellsPane()->SetSelection(cells, false, false);
  std::vector<int32_t> rows;
  group->ForEachSelectedRow([](TResultCellDrawer*, void* argument, int32_t row) {
    static_cast<std::vector<int32_t>*>(argument)->push_back(row);
  }, &rows);
  EXPECT_EQ(rows, (std::vector<int32_t>{1, 3, 3}));
  EXPECT_EQ(group->GetFirstSelectedRow(), 1);
}

}  // namespace
