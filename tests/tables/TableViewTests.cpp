// The table views on screen (offscreen Qt): panes, selection and sizing, in-cell entry, the edit
// commands with the clipboard, codon markers, page breaks, the view's stream, the chooser and the
// table windows saved and read back.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <vector>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/Ports.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "tables/CodonCells.h"
#include "tables/CodonTable.h"
#include "tables/FiledTable.h"
#include "tables/TableChooser.h"
#include "tables/TableCommands.h"
#include "tables/TableDataView.h"
#include "tables/TableEditCommands.h"
#include "tables/TableEntry.h"
#include "tables/TableFigure.h"
#include "tables/TableFile.h"
#include "tables/TableGridView.h"
#include "tables/TablePanes.h"
#include "tables/SavedTables.h"
#include "tables/TableServer.h"
#include "tables/TableTextImport.h"
#include "tests/tables/TableViewSupport.h"
#include "app/ViewDocument.h"
#include "tests/ui/FigureHost.h"
#include "ui/FigureRegistration.h"
#include "ui/FormatString.h"

namespace {

GridCellRect Cells(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return GridCellRect{top, left, bottom, right};
}

GridCellRect Bounds(const TGridView* grid) { return grid->GetSelection().Bounds(); }

// Selects cells as the user's click would: the entry follows the selection.
void Select(TTableDataView* view, const GridCellRect& cells) {
  view->SetSelection(TGridViewDesignator(cells), true);
  view->DispatchEvent(kTableSelectionChangedEvent, view, nullptr);
}

TableCell EntryCell(TTableDataView* view) { return view->GetEntryBehavior()->GetEntryCell(); }

// A table whose column 1 alone may change.
class TFirstColumnTable : public TTextTableData {
 public:
  using TTextTableData::TTextTableData;
  TTableData* Clone(TEventHandler* = nullptr) const override { return new TFirstColumnTable(*this); }
  bool RestrictsEditing() const override { return true; }
  bool IsCellEditable(TableCell cell) const override { return cell.column == 1; }
};

}  // namespace

// ---- Panes and selection --------------------------------------------------------------------------

TEST_F(TableViewTest, ASelectionIsSharedOutAmongThePanes) {
  TWindow* w = MakeWindow(NumberedTable(4, 3));
  TTableDataView* view = View(w);
  EXPECT_EQ(view->GetTableRange(), Cells(0, 0, 5, 4));
  EXPECT_EQ(view->GetCellText({2, 3}), "2,3");
  EXPECT_EQ(static_cast<TTablePane*>(view->GetRowsPane())->GetCellText(GridCell{2, 1}), "R2");
  struct Case {
    GridCellRect set, rows, columns, cells;
  } cases[] = {
      {Cells(0, 0, 5, 4), Cells(1, 1, 5, 2), Cells(1, 1, 2, 4), Cells(1, 1, 5, 4)},
      {Cells(2, 0, 3, 4), Cells(2, 1, 3, 2), {}, Cells(2, 1, 3, 4)},
      {Cells(0, 2, 1, 3), {}, Cells(1, 2, 2, 3), {}},
      {Cells(1, 1, 3, 2), {}, {}, Cells(1, 1, 3, 2)},
      {Cells(3, 0, 5, 1), Cells(3, 1, 5, 2), {}, {}},
  };
  for (const Case& c : cases) {
    view->SetSelection(TGridViewDesignator(c.set), false);
    EXPECT_EQ(Bounds(view->GetRowsPane()), c.rows) << c.set.top << "," << c.set.left;
    EXPECT_EQ(Bounds(view->GetColumnsPane()), c.columns) << c.set.top << "," << c.set.left;
    EXPECT_EQ(Bounds(view->GetCellsPane()), c.cells) << c.set.top << "," << c.set.left;
    TGridViewDesignator expected(c.set);
    expected.RemoveRect(Cells(0, 0, 1, 1));  // the corner belongs to no pane
    EXPECT_TRUE(view->GetSelection() == expected) << c.set.top << "," << c.set.left;
  }
  view->DeselectAll(false);
  EXPECT_FALSE(view->HasSelection());
  w->Close();
}

TEST_F(TableViewTest, AnEmptyTableKeepsItsCornerAndSelectsNothing) {
  TWindow* w = MakeWindow(new TTextTableData(0, 0));
  TTableDataView* view = View(w);
  EXPECT_EQ(view->GetTableRange(), Cells(0, 0, 1, 1));
  view->SelectAll(false);
  EXPECT_FALSE(view->HasSelection());
  w->Close();
}

// A stored selection (the panes' in turn: cells, row titles, column titles) is read bounded to the
// cell numbers a grid has, so that gathering it, which moves the title panes' cells by one, stays
// within 32 bits.
TEST_F(TableViewTest, AStoredSelectionKeepsOnlyTheCellsAGridCanNumber) {
  TWindow* w = MakeWindow(NumberedTable(4, 3));
  TTableDataView* view = View(w);
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  CMemoryStream_AC stored;
  for (const std::vector<GridCellRect>& pane : std::vector<std::vector<GridCellRect>>{
           {Cells(kMax - 3, 1, kMax, 3), Cells(-5, -5, 2, 2), Cells(kMin, kMin, -1, -1)},
           {Cells(2, kMin, 3, 2)},
           {Cells(kMin, 2, 2, 3)}}) {
    TGridViewDesignator cells;
    for (const GridCellRect& r : pane) cells.AppendRect(r);  // as stored, unchecked
    stored.WriteByte(1);
    cells.WriteTo(stored);
  }
  stored.SetPosition(0);
  view->ReadSelection(stored, false);
  EXPECT_EQ(view->GetCellsPane()->GetSelection().Rects(),
            (std::vector<GridCellRect>{Cells(kMax - 3, 1, kGridCellNumberLimit, 3), Cells(0, 0, 2, 2)}));
  EXPECT_EQ(Bounds(view->GetRowsPane()), Cells(2, 0, 3, 2));
  EXPECT_EQ(Bounds(view->GetColumnsPane()), Cells(0, 2, 2, 3));
  // The title panes' cells one column (row) over: row 2's title and column 2's title among them.
  const TGridViewDesignator& selection = view->GetSelection();
  EXPECT_TRUE(selection.Contains(2, 0));
  EXPECT_TRUE(selection.Contains(0, 2));
  EXPECT_EQ(selection.Bounds(), Cells(-1, -1, kGridCellNumberLimit, 3));
  w->Close();
}

TEST_F(TableViewTest, StoredTablesFixTheViewsOptionsForGood) {
  TWindow* w = MakeWindow(new TPepScoreTable);
  TTableDataView* view = View(w);
  EXPECT_EQ(view->GetOptions() & (kTableFixedSize | kTableRestrictedEditing), kTableFixedSize | kTableRestrictedEditing);
  // Row and column titles of a numeric table are not edited.
  EXPECT_FALSE(view->IsCellEditable({0, 1}));
  EXPECT_TRUE(view->IsCellEditable({3, 1}));
  view->SetTableData(NumberedTable(2, 2), true, false);
  EXPECT_EQ(view->GetOptions() & kTableFixedSize, kTableFixedSize);
  w->Close();
}

TEST_F(TableViewTest, ClicksInTheTitlesAndTheCornerSelectWholeRowsAndColumns) {
  TWindow* w = MakeWindow(NumberedTable(4, 3));
  TTableDataView* view = View(w);
  const VRect corner = view->GetCellRect({0, 0});
  auto cornerPoint = [&](int32_t dv, int32_t dh) {
    VPoint p{corner.top + dv, corner.left + dh};
    view->LocalToWindow(p);
    return p;
  };
  qttest::Click(w, cornerPoint(corner.Height() - 3, 3));  // below the diagonal
  qttest::Settle();
  EXPECT_EQ(Bounds(view->GetRowsPane()), Cells(1, 1, 5, 2));
  EXPECT_TRUE(view->GetCellsPane()->GetSelection().IsEmpty());
  qttest::Click(w, cornerPoint(2, corner.Width() - 3));  // above it
  qttest::Settle();
  EXPECT_EQ(Bounds(view->GetColumnsPane()), Cells(1, 1, 2, 4));
  EXPECT_TRUE(view->GetRowsPane()->GetSelection().IsEmpty());

  // A row title selects its row of the body too; a plain click in the body drops the titles.
  qttest::Click(w, CellPoint(view, {2, 0}));
  qttest::Settle();
  EXPECT_EQ(Bounds(view->GetRowsPane()), Cells(2, 1, 3, 2));
  EXPECT_EQ(Bounds(view->GetCellsPane()), Cells(2, 1, 3, 4));
  EXPECT_TRUE(view->AreWholeRowsSelected());
  qttest::Click(w, CellPoint(view, {3, 2}));
  qttest::Settle();
  EXPECT_TRUE(view->GetRowsPane()->GetSelection().IsEmpty());
  EXPECT_EQ(Bounds(view->GetCellsPane()), Cells(3, 2, 4, 3));

  // Row titles apart: a shift-click adds titles without touching the body.
  view->SetOptions(view->GetOptions() | kTableRowTitlesApart);
  qttest::Click(w, CellPoint(view, {1, 0}), shiftKey);
  qttest::Settle();
  EXPECT_EQ(Bounds(view->GetRowsPane()), Cells(1, 1, 2, 2));
  EXPECT_EQ(Bounds(view->GetCellsPane()), Cells(3, 2, 4, 3));
  qttest::Click(w, CellPoint(view, {3, 0}), shiftKey);
  qttest::Settle();
  EXPECT_EQ(Bounds(view->GetRowsPane()), Cells(1, 1, 4, 2));
  EXPECT_EQ(Bounds(view->GetCellsPane()), Cells(3, 2, 4, 3));
  w->Close();
}

// ---- Sizing ------------------------------------------------------------------------------------

TEST_F(TableViewTest, ColumnBordersAreDraggedWithinTheirLimitsAndUndone) {
  TWindow* w = MakeWindow(NumberedTable(3, 3));
  TTableDataView* view = View(w);
  auto border = [&](int32_t column) {
    const VRect r = view->GetCellRect({1, column});
    VPoint p{(r.top + r.bottom) / 2, r.right - 1};
    view->LocalToWindow(p);
    return p;
  };
  ASSERT_EQ(view->GetColumnWidth(2), 80);
  qttest::Drag(w, border(2), VPoint{border(2).v, border(2).h - 300});
  qttest::Settle();
  EXPECT_EQ(view->GetColumnWidth(2), 16);
  // Numbered as a column width, which the Edit menu names.
  ASSERT_NE(fApp->GetLastCommand(), nullptr);
  EXPECT_EQ(fApp->GetLastCommand()->GetCommandNumber(), cColumnWidth);
  fApp->UndoLastCommand();
  EXPECT_EQ(view->GetColumnWidth(2), 80);

  // Shift: every column takes the new width; Option: every column grows by as much.
  qttest::Drag(w, border(1), VPoint{border(1).v, border(1).h - 30}, 4, shiftKey);
  qttest::Settle();
  EXPECT_EQ(view->GetColumnWidth(1), 50);
  EXPECT_EQ(view->GetColumnWidth(3), 50);
  fApp->UndoLastCommand();
  view->SetColumnWidth(3, 60);
  qttest::Drag(w, border(1), VPoint{border(1).v, border(1).h + 10}, 4, optionKey);
  qttest::Settle();
  EXPECT_EQ(view->GetColumnWidth(1), 90);
  EXPECT_EQ(view->GetColumnWidth(3), 70);
  fApp->UndoLastCommand();
  EXPECT_EQ(view->GetColumnWidth(1), 80);
  EXPECT_EQ(view->GetColumnWidth(3), 60);

  // The border between the row titles and the body widens the titles and moves the panes.
  const int16_t titles = view->GetColumnWidth(0);
  const VRect before = view->GetCellRect({1, 1});
  VPoint edge{(before.top + before.bottom) / 2, before.left + 1};
  view->LocalToWindow(edge);
  qttest::Drag(w, edge, VPoint{edge.v, edge.h + 20});
  qttest::Settle();
  EXPECT_EQ(view->GetColumnWidth(0), titles + 20);
  EXPECT_EQ(view->GetCellRect({1, 1}).left, before.left + 20);
  w->Close();
}

// A grid of text cells on its own (not a table's pane) sizes a column by its right separator too,
// numbered as a column width like a table's column: Undo and Redo name it. (They named no
// command.)
TEST_F(TableViewTest, AGridsColumnDraggedByItsSeparatorIsUndoneAsAColumnWidth) {
  TWindow* w = MakeWindow(NumberedTable(3, 3));
  auto* grid = new TTableGridView();
  grid->InsRowBefore(1, 2, 20);
  grid->InsColBefore(1, 3, 60);
  grid->SetFrame(VRect{10, 10, 50, 190}, false);
  w->AddSubView(grid);  // over the table, so that it takes the mouse
  w->UpdateNow();
  const VRect cell = grid->GetCellRect({1, 2});
  VPoint separator{(cell.top + cell.bottom) / 2, cell.right - 1};
  grid->LocalToWindow(separator);
  qttest::Drag(w, separator, VPoint{separator.v, separator.h - 20}, 4);
  qttest::Settle();
  EXPECT_EQ(grid->GetColWidth(2), 40);
  ASSERT_NE(fApp->GetLastCommand(), nullptr);
  EXPECT_EQ(fApp->GetLastCommand()->GetCommandNumber(), cColumnWidth);
  fApp->UndoLastCommand();
  EXPECT_EQ(grid->GetColWidth(2), 60);
  w->Close();
}

TEST_F(TableViewTest, RowsTakeTheHeightOfTheirLargestTextInBothPanes) {
  TWindow* w = MakeWindow(NumberedTable(3, 3));
  TTableDataView* view = View(w);
  const int32_t plain = view->GetCellsPane()->GetRowHeight(1);
  EXPECT_EQ(view->GetRowsPane()->GetRowHeight(1), plain);
  view->SetSelection(TGridViewDesignator(Cells(2, 2, 3, 3)), false);
  TFormatString big;
  SetFormatShort(big, kFormatSize, 24);
  view->ApplyFormat(&big, 1, true);
  const int32_t tall = view->GetCellsPane()->GetRowHeight(2);
  EXPECT_GT(tall, plain + 10);
  EXPECT_EQ(view->GetRowsPane()->GetRowHeight(2), tall);
  EXPECT_EQ(view->GetCellsPane()->GetRowHeight(1), plain);
  EXPECT_EQ(view->GetRowsPane()->GetRowAscent(2), view->GetCellsPane()->GetRowAscent(2));
  w->Close();
}

TEST_F(TableViewTest, NumberFormatsShowNumericTextsReformatted) {
  TWindow* w = MakeWindow(NumberedTable(1, 2));
  TTableDataView* view = View(w);
  (void)view->SetCellText({1, 1}, "3.14159", false);
  (void)view->SetCellText({1, 2}, "pi", false);
  TTablePane* cells = view->GetCellsPane();
  EXPECT_EQ(cells->GetShownText(GridCell{1, 1}), "3.14159");
  view->SetSelection(TGridViewDesignator(Cells(1, 1, 2, 3)), false);
  TFormatString fixed;
  SetFormatNumeric(fixed, NumericFormat{kFixedNumbers, 0, 2});
  view->ApplyFormat(&fixed, 1, false);
  EXPECT_EQ(cells->GetShownText(GridCell{1, 1}), "3.14");
  EXPECT_EQ(cells->GetShownText(GridCell{1, 2}), "pi");
  w->Close();
}

// ---- In-cell entry ----------------------------------------------------------------------------

TEST_F(TableViewTest, TabReturnAndArrowsMoveTheEntry) {
  TWindow* w = MakeWindow(NumberedTable(3, 3));
  TTableDataView* view = View(w);
  Select(view, Cells(3, 3, 4, 4));
  ASSERT_EQ(EntryCell(view), (TableCell{3, 3}));
  EXPECT_EQ(view->GetEntryView()->GetEntryText(), "3,3");
  qttest::Key(w, "Tab");
  EXPECT_EQ(EntryCell(view), (TableCell{1, 1}));
  EXPECT_TRUE(view->IsCellSelected({1, 1}));
  qttest::Key(w, "Tab", shiftKey);
  EXPECT_EQ(EntryCell(view), (TableCell{3, 3}));

  // Return in a column title goes along the titles, never into the body.
  Select(view, Cells(0, 2, 1, 3));
  ASSERT_EQ(EntryCell(view), (TableCell{0, 2}));
  qttest::Key(w, "Return");
  EXPECT_EQ(EntryCell(view), (TableCell{0, 3}));
  qttest::Key(w, "Return");
  EXPECT_EQ(EntryCell(view), (TableCell{0, 1}));

  // Within a selection of several cells Tab cycles through them and keeps the selection.
  Select(view, Cells(1, 1, 3, 3));
  const TableCell cycle[] = {{1, 2}, {2, 1}, {2, 2}, {1, 1}};
  for (TableCell expected : cycle) {
    qttest::Key(w, "Tab");
    EXPECT_EQ(EntryCell(view), expected);
  }
  EXPECT_EQ(view->GetSelection().Bounds(), Cells(1, 1, 3, 3));

  // Arrows: the last column stays, row 1 goes up into the titles, a row title at row 1 stays.
  Select(view, Cells(1, 3, 2, 4));
  qttest::Key(w, "Right");
  EXPECT_EQ(EntryCell(view), (TableCell{1, 3}));
  qttest::Key(w, "Up");
  EXPECT_EQ(EntryCell(view), (TableCell{0, 3}));
  Select(view, Cells(1, 0, 2, 1));
  qttest::Key(w, "Up");
  EXPECT_EQ(EntryCell(view), (TableCell{1, 0}));
  qttest::Key(w, "Down");
  EXPECT_EQ(EntryCell(view), (TableCell{2, 0}));
  w->Close();
}

TEST_F(TableViewTest, ARefusedValueKeepsTheEntryAndShowsTheFaultyCharacter) {
  TWindow* w = MakeWindow(new TPepScoreTable);
  TTableDataView* view = View(w);
  TTableEntryView* field = view->GetEntryView();
  Select(view, Cells(1, 1, 2, 2));
  ASSERT_EQ(EntryCell(view), (TableCell{1, 1}));
  struct Case {
    const char* typed;
    size_t selStart, selEnd;
  } cases[] = {{"12x", 2, 3}, {"x", 0, 1}, {"5a", 1, 2}, {"1.2.3", 3, 4}};
  for (const Case& c : cases) {
    field->SetEntryText(c.typed, false);
    const int beeps = qttest::CountBeeps();
    qttest::Key(w, "Tab");
    EXPECT_EQ(qttest::CountBeeps(), beeps + 1) << c.typed << ": the refusal is heard";
    EXPECT_EQ(EntryCell(view), (TableCell{1, 1})) << c.typed;
    EXPECT_EQ(field->GetSelStart(), c.selStart) << c.typed;
    EXPECT_EQ(field->GetSelEnd(), c.selEnd) << c.typed;
    EXPECT_EQ(view->GetCellText({1, 1}), "0.0") << c.typed;
    EXPECT_EQ(GetLastAlert().id, 0) << c.typed;
  }
  // Every move is blocked while the value is refused.
  qttest::Key(w, "Down");
  EXPECT_EQ(EntryCell(view), (TableCell{1, 1}));
  // A number too large to hold is told in words.
  field->SetEntryText("1e999", false);
  qttest::Key(w, "Tab");
  EXPECT_EQ(GetLastAlert().id, kTableMessageAlert);
  EXPECT_NE(GetLastAlert().text.find("too large"), std::string::npos);
  field->SetEntryText("2.5", false);
  qttest::Key(w, "Tab");
  EXPECT_EQ(view->GetCellText({1, 1}), "2.5");
  EXPECT_EQ(EntryCell(view), (TableCell{2, 1}));
  w->Close();
}

TEST_F(TableViewTest, TypingIsUndoneIntoItsCellWithTheSelectionOfThatMoment) {
  TWindow* w = MakeWindow(NumberedTable(2, 2));
  TTableDataView* view = View(w);
  Select(view, Cells(1, 1, 2, 2));
  qttest::Type(w, "hello");
  qttest::Settle();
  EXPECT_EQ(view->GetEntryView()->GetEntryText(), "hello");
  qttest::Key(w, "Tab");
  qttest::Settle();
  EXPECT_EQ(view->GetCellText({1, 1}), "hello");
  EXPECT_EQ(EntryCell(view), (TableCell{1, 2}));
  fApp->UndoLastCommand();
  EXPECT_EQ(view->GetCellText({1, 1}), "1,1");
  EXPECT_EQ(view->GetSelection().Bounds(), Cells(1, 1, 2, 2));
  fApp->RedoLastCommand();
  EXPECT_EQ(view->GetCellText({1, 1}), "hello");
  w->Close();
}

// ---- Edit commands and the clipboard ------------------------------------------------------------

TEST_F(TableViewTest, CopyPutsTheSelectionBoundsOnTheClipboardAsTabbedText) {
  TWindow* w = MakeWindow(NumberedTable(5, 4));
  TTableDataView* view = View(w);
  TGridViewDesignator selection;
  selection.AddCell(2, 2);
  selection.AddCell(2, 3);
  selection.AddCell(4, 3);
  view->SetSelection(selection, false);
  auto* copy = new TTableCutCopyCommand(cTableCopy, view);
  EXPECT_FALSE(copy->CanUndo());
  fApp->PerformCommand(copy);
  auto* clip = dynamic_cast<TTableDataView*>(GetClipboardView());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->GetTableSize(), (TableCell{3, 2}));
  EXPECT_EQ(clip->GetCellText({3, 1}), "");
  EXPECT_EQ(clip->GetCellText({3, 2}), "4,3");
  TGridViewDesignator expected;
  expected.AddCell(1, 1);
  expected.AddCell(1, 2);
  expected.AddCell(3, 2);
  EXPECT_TRUE(clip->GetSelection() == expected);
  // Other programs get the cells as text: a TAB between cells, a line end after each row.
  EXPECT_EQ(ClipboardText(), "2,2\t2,3\n\t\n\t4,3\n");
  // Row titles copy as a one-column block of ordinary cells.
  view->SetSelection(TGridViewDesignator(Cells(1, 0, 3, 1)), false);
  fApp->PerformCommand(new TTableCutCopyCommand(cTableCopy, view));
  EXPECT_EQ(ClipboardText(), "R1\nR2\n");
  w->Close();
}

TEST_F(TableViewTest, PastingTextGrowsAPlainTableAndUndoShrinksItBack) {
  TWindow* w = MakeWindow(NumberedTable(10, 10));
  TTableDataView* view = View(w);
  SetClipboardText("a\tb\tc\nd\te\tf\ng\th\ti\n");
  view->SetSelection(TGridViewDesignator(Cells(9, 1, 10, 2)), false);
  fApp->PerformCommand(new TTablePasteCommand(view, false, false));
  EXPECT_EQ(view->GetTableSize(), (TableCell{11, 10}));
  EXPECT_EQ(view->GetCellText({9, 1}), "a");
  EXPECT_EQ(view->GetCellText({10, 2}), "e");
  EXPECT_EQ(view->GetCellText({11, 3}), "i");
  EXPECT_EQ(view->GetCellText({10, 4}), "10,4");
  fApp->UndoLastCommand();
  EXPECT_EQ(view->GetTableSize(), (TableCell{10, 10}));
  EXPECT_EQ(view->GetCellText({9, 1}), "9,1");
  EXPECT_EQ(view->GetCellText({10, 3}), "10,3");
  fApp->RedoLastCommand();
  EXPECT_EQ(view->GetTableSize(), (TableCell{11, 10}));
  EXPECT_EQ(view->GetCellText({11, 1}), "g");

  // Cells copied inside the program paste as they were selected, with shift only those.
  view->SetSelection(TGridViewDesignator(Cells(1, 1, 3, 3)), false);
  (void)view->SetCellText({2, 1}, "", false);
  TGridViewDesignator picked;
  picked.AddCell(1, 1);
  picked.AddCell(2, 2);
  view->SetSelection(picked, false);
  fApp->PerformCommand(new TTableCutCopyCommand(cTableCopy, view));
  view->SetSelection(TGridViewDesignator(Cells(5, 5, 6, 6)), false);
  fApp->PerformCommand(new TTablePasteCommand(view, true, false));
  EXPECT_EQ(view->GetCellText({5, 5}), "1,1");
  EXPECT_EQ(view->GetCellText({6, 6}), "2,2");
  EXPECT_EQ(view->GetCellText({5, 6}), "5,6");
  w->Close();
}

TEST_F(TableViewTest, TabbedTextReadsCRAndLFAndCRLFAlike) {
  for (const char* text : {"a\tb\rc\td\r", "a\tb\nc\td\n", "a\tb\r\nc\td\r\n", "a\tb\nc\td"}) {
    TTextTableData table(0, 0);
    CMemoryStream_AC stream(std::string(text), true);
    table.ImportText(stream);
    EXPECT_EQ(table.GetSize(), (TableCell{2, 2})) << text;
    Str255 cell;
    table.GetCellText({2, 2}, cell);
    EXPECT_EQ(cell, "d") << text;
  }
}

TEST_F(TableViewTest, PastingIntoAStoredTableNeverGrowsIt) {
  TWindow* w = MakeWindow(new TPepScoreTable);
  TTableDataView* view = View(w);
  SetClipboardText("1\n2\n3\n");
  view->SetSelection(TGridViewDesignator(Cells(21, 1, 22, 2)), false);
  fApp->PerformCommand(new TTablePasteCommand(view, false, false));
  EXPECT_EQ(view->GetTableSize(), (TableCell{21, 1}));
  EXPECT_EQ(view->GetCellText({21, 1}), "1");
  w->Close();
}

TEST_F(TableViewTest, ClearChangesOnlyEditableCellsAndCutIsUndone) {
  auto* table = new TFirstColumnTable(2, 2);
  for (int32_t r = 1; r <= 2; ++r)
    for (int32_t c = 1; c <= 2; ++c) table->SetCellText({r, c}, "x");
  TWindow* w = MakeWindow(table);
  TTableDataView* view = View(w);
  view->SetSelection(TGridViewDesignator(Cells(1, 1, 3, 3)), false);
  fApp->PerformCommand(new TTableClearCommand(view));
  EXPECT_EQ(view->GetCellText({1, 1}), "");
  EXPECT_EQ(view->GetCellText({2, 1}), "");
  EXPECT_EQ(view->GetCellText({1, 2}), "x");
  fApp->UndoLastCommand();
  EXPECT_EQ(view->GetCellText({2, 1}), "x");

  view->SetSelection(TGridViewDesignator(Cells(1, 1, 2, 2)), false);
  fApp->PerformCommand(new TTableCutCopyCommand(cTableCut, view));
  EXPECT_EQ(view->GetCellText({1, 1}), "");
  EXPECT_EQ(ClipboardText(), "x\n");
  fApp->UndoLastCommand();
  EXPECT_EQ(view->GetCellText({1, 1}), "x");
  w->Close();
}

// ---- Codon markers ---------------------------------------------------------------------------

TEST_F(TableViewTest, StartAndStopMarksAreClickedAndUndone) {
  auto* table = new TCodonFrequencyTable;
  TWindow* w = MakeWindow(table, kCodonFrequencyWindowView);
  TTableDataView* view = View(w);
  const int32_t atg = CodonToIndex("ATG") + 1;
  ASSERT_EQ(view->GetCellText({atg, 1}), "Met");
  EXPECT_EQ(view->GetColumnWidth(4), 40);
  EXPECT_EQ(view->GetColumnWidth(5), 40);

  qttest::Click(w, CellPoint(view, {atg, 4}));
  qttest::Settle();
  EXPECT_EQ(table->GetCodonClass(atg), kStartCodon);
  // The stop cell of a start codon: the start dot goes, the amino acid goes.
  qttest::Click(w, CellPoint(view, {atg, 5}));
  qttest::Settle();
  EXPECT_EQ(table->GetCodonClass(atg), kStopCodon);
  EXPECT_EQ(view->GetCellText({atg, 4}), "");
  EXPECT_EQ(view->GetCellText({atg, 1}), "");
  EXPECT_EQ(table->GetRowAminoAcid(atg), kAminoAcidStop);
  fApp->UndoLastCommand();
  EXPECT_EQ(table->GetCodonClass(atg), kStartCodon);
  EXPECT_EQ(view->GetCellText({atg, 1}), "Met");
  EXPECT_EQ(table->GetRowAminoAcid(atg), AminoAcidIndexOfCode("Met"));

  // Released outside the cell: nothing happens and nothing is left to undo.
  TCommand* last = fApp->GetLastCommand();
  const VPoint stop = CellPoint(view, {atg, 5});
  qttest::Drag(w, stop, VPoint{stop.v + 60, stop.h});
  qttest::Settle();
  EXPECT_EQ(table->GetCodonClass(atg), kStartCodon);
  EXPECT_EQ(fApp->GetLastCommand(), last);

  // A stop codon unmarked sends the entry to its amino-acid cell.
  const int32_t taa = CodonToIndex("TAA") + 1;
  view->RevealCell({taa, 5}, true);
  w->UpdateNow();
  qttest::Settle();
  qttest::Click(w, CellPoint(view, {taa, 5}));
  qttest::Settle();
  EXPECT_EQ(table->GetCodonClass(taa), kPlainCodon);
  EXPECT_EQ(EntryCell(view), (TableCell{taa, 1}));

  // The marker columns are never selected.
  view->SelectAll(false);
  EXPECT_FALSE(view->GetCellsPane()->GetSelection().Contains(1, 4));
  EXPECT_TRUE(view->GetCellsPane()->GetSelection().Contains(1, 2));
  w->Close();
}

// A click in a marker column is named for Undo and Redo by the column: a start or a stop codon
// mark. (Both read a bare "Undo" and "Redo".)
TEST_F(TableViewTest, StartAndStopMarkClicksAreNamedForUndoAndRedo) {
  fApp->SetUpMenuBar();
  const ScopeGuard menus([] { ClearMenuBar(); });
  ASSERT_NE(GetMenuBarMenus().size(), 0u);
  auto* table = new TCodonFrequencyTable;
  TWindow* w = MakeWindow(table, kCodonFrequencyWindowView);
  TTableDataView* view = View(w);
  const int32_t atg = CodonToIndex("ATG") + 1;
  struct Case {
    int32_t column;
    int16_t marked;
    const char* name;
  };
  for (const Case& c : {Case{4, kStartCodon, "Start Codon"}, Case{5, kStopCodon, "Stop Codon"}}) {
    SCOPED_TRACE(c.name);
    qttest::Click(w, CellPoint(view, {atg, c.column}));
    qttest::Settle();
    EXPECT_EQ(table->GetCodonClass(atg), c.marked);
    fApp->SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cUndo), std::string("Undo ") + c.name);
    fApp->UndoLastCommand();
    EXPECT_EQ(table->GetCodonClass(atg), kPlainCodon);
    fApp->SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cRedo), std::string("Redo ") + c.name);
  }
  w->Close();
}

// ---- Page breaks --------------------------------------------------------------------------------

TEST_F(TableViewTest, PageBreaksFallBetweenRowsAndMoveOnPastARowLongerThanAPage) {
  TWindow* w = MakeWindow(NumberedTable(40, 3));
  TTableDataView* view = View(w);
  view->MakePrinter("Test");
  const VCoordinate page = view->GetPrinter()->GetPageInteriorSize().v;
  TTablePane* cells = view->GetCellsPane();
  cells->SetRowHeight(5, 1, page * 2 + 17);
  // Printing gives the view the size of all its rows and columns.
  const VRect shown = view->GetContentExtent();
  const VPoint natural = view->GetPanesNaturalSize();
  view->Resize(VPoint{natural.v + shown.top, natural.h + shown.left}, false);
  VPoint origin;
  view->AddSubviewOffset(cells, origin);
  const VRect extent = view->GetContentExtent();
  ASSERT_GT(extent.Height(), page * 2);
  VCoordinate at = extent.top;
  int breaks = 0;
  while (at < view->GetSize().v && breaks < 100) {
    const VCoordinate next = view->AdjustPageBreak(vSel, at);
    ASSERT_GT(next, at) << "after " << at;
    ASSERT_LE(next, at + page);
    // Outside the tall row every break lies on a row's edge.
    const int32_t row = cells->RowAt(next - origin.v - 1);
    if (row != 5 && next < extent.bottom) {
      EXPECT_EQ(cells->GetRowTop(cells->RowAt(next - origin.v)), next - origin.v);
    }
    at = next;
    ++breaks;
  }
  // The room past the panes goes with the last page: no page a pixel high follows.
  EXPECT_EQ(at, view->GetSize().v);
  EXPECT_GE(breaks, 3);
  EXPECT_LE(breaks, 5);
  w->Close();
}

// A forced break stays where it was put, even inside a row; the automatic breaks after it fall
// between rows again.
TEST_F(TableViewTest, PrintedTablesHonourForcedPageBreaks) {
  TWindow* w = MakeWindow(NumberedTable(120, 3));
  TTableDataView* view = View(w);
  view->MakePrinter("Test");
  TStdPrintHandler* printer = view->GetPrinter();
  TTablePane* cells = view->GetCellsPane();
  // A taller row 3 puts the rows that follow out of step with the page, so that one of them runs
  // on past the page's end.
  cells->SetRowHeight(3, 1, cells->GetRowTop(4) - cells->GetRowTop(3) + 7);
  const VRect shown = view->GetContentExtent();
  const VPoint natural = view->GetPanesNaturalSize();
  view->Resize(VPoint{natural.v + shown.top, natural.h + shown.left}, false);
  VPoint origin;
  view->AddSubviewOffset(cells, origin);
  // Inside row 7, well before the page's end; and inside the page's last row, whose top is where
  // the automatic break would fall, before the forced one.
  const VCoordinate lastRowTop = view->AdjustPageBreak(vSel, 0);
  ASSERT_LT(lastRowTop, printer->GetPageInteriorSize().v);  // that row runs on past the page
  for (const VCoordinate forced : {origin.v + cells->GetRowTop(7) + 5, lastRowTop + 1}) {
    SCOPED_TRACE(forced);
    printer->SetForcedBreaks(vSel, {forced});
    printer->CalcPageBreaks();
    const std::vector<VCoordinate>& breaks = printer->GetPageBreaks(vSel);
    ASSERT_GE(breaks.size(), 4u);
    EXPECT_EQ(breaks[1], forced);
    for (size_t i = 2; i + 1 < breaks.size(); ++i) {
      SCOPED_TRACE(i);
      const VCoordinate local = breaks[i] - origin.v;
      EXPECT_EQ(cells->GetRowTop(cells->RowAt(local)), local);
    }
  }
  w->Close();
}

// A cells pane as wide as the 32-bit coordinates go (tens of thousands of columns at the widest
// width) gives its scroller a content edge pinned there: adding the pane's slack to it overflowed.
TEST_F(TableViewTest, APaneAsWideAsTheCoordinatesGoCanStillBeScrolledAcross) {
  TWindow* w = MakeWindow(NumberedTable(1, 2));
  TTableCellsView* cells = View(w)->GetCellsPane();
  ASSERT_NE(cells, nullptr);
  cells->InsColBefore(cells->GetNumberOfColumns() + 1, 70000, 0x7FFF);
  cells->AdjustFrame();
  EXPECT_EQ(cells->GetSize().h, INT32_MAX);
  TScroller* scroller = cells->GetScroller(true);
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(scroller->GetScrollLimit().h, INT32_MAX - scroller->GetSize().h);
  w->Close();
}

// ---- The view's stream ---------------------------------------------------------------------------

// A stored view of an empty table (no cells at all: rows and columns -1), read into a view that
// held a table, is written back in a form that reads again: a saved empty table view opens.
TEST_F(TableViewTest, AnEmptyTableViewIsReadAndWrittenBack) {
  gStreamVersion = kTableFileVersion;  // as a document's reader sets it
  auto clipboardView = [] {
    return std::unique_ptr<TTableDataView>(NewTableViewFromResource(kClipboardTableView, new TTextTableData));
  };
  std::string bytes;
  {
    std::unique_ptr<TTableDataView> view = clipboardView();
    CMemoryStream_AC stream;
    view->WriteTo(stream);
    bytes = stream.BytesAsString();
  }
  // The cells part (after the 8 bytes of the saved scroll) made that of a table without cells.
  CMemoryStream_AC none;
  TTextTableData().WriteCells(none);
  const std::string cells = none.BytesAsString();
  ASSERT_EQ(cells, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0\0", 12));
  bytes.replace(8, 12 + 1, cells);  // a 0 x 0 table's header and its one empty cell
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::unique_ptr<TTableDataView> copy = clipboardView();
    CMemoryStream_AC in(bytes);
    ASSERT_NO_THROW(copy->ReadFrom(in));
    EXPECT_EQ(in.GetRemaining(), 0);
    copy->SelectAll(false);
    CMemoryStream_AC out;
    copy->WriteTo(out);
    bytes = out.BytesAsString();
  }
}

TEST_F(TableViewTest, TheViewsStreamKeepsCellsFormatsAndWidths) {
  TWindow* w = MakeWindow(NumberedTable(3, 2));
  TTableDataView* view = View(w);
  view->SetColumnWidth(0, 90);
  view->SetColumnWidth(2, 44);
  view->SetSelection(TGridViewDesignator(Cells(1, 1, 2, 2)), false);
  TFormatString bold;
  TextFaceRecord face;
  face.set = 1;  // bold
  SetFormatTextFace(bold, face);
  view->ApplyFormat(&bold, 1, false);
  CMemoryStream_AC stream;
  view->WriteTo(stream);

  TWindow* other = MakeWindow(new TTextTableData);
  TTableDataView* copy = View(other);
  stream.SetPosition(0);
  gStreamVersion = kTableFileVersion;  // as a document's reader sets it
  copy->ReadFrom(stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_EQ(copy->GetTableSize(), (TableCell{3, 2}));
  EXPECT_EQ(copy->GetCellText({3, 2}), "3,2");
  EXPECT_EQ(copy->GetCellText({0, 2}), "C2");
  EXPECT_EQ(copy->GetColumnWidth(0), 90);
  EXPECT_EQ(copy->GetColumnWidth(2), 44);
  CellTextStyle style;
  uint32_t extra = 0;
  int16_t justification = 0;
  copy->GetCellTextStyle({1, 1}, style, extra, justification);
  EXPECT_EQ(style.face & 1, 1);
  copy->GetCellTextStyle({2, 2}, style, extra, justification);
  EXPECT_EQ(style.face & 1, 0);

  // Damaged streams are refused cleanly (random bit flips).
  const std::string bytes = stream.BytesAsString();
  std::mt19937 random(27);
  for (int i = 0; i < 300; ++i) {
    std::string damaged = bytes;
    const size_t at = random() % damaged.size();
    damaged[at] = char(damaged[at] ^ (1 << (random() % 8)));
    CMemoryStream_AC in(damaged);
    copy->SetTableData(new TTextTableData, true, false);
    try {
      copy->ReadFrom(in);
    } catch (const CException_AC&) {
    }
    EXPECT_LE(copy->GetTableSize().row, 1 << 20);
  }
  w->Close();
  other->Close();
}

// ---- Choosers, windows and the server -----------------------------------------------------------

TEST_F(TableViewTest, TheChooserListsTheStoredTablesOfTheChosenKind) {
  SetPreferenceByte(1, kSequenceKindPreference);
  auto* chooser = dynamic_cast<TTableChooser*>(NewTemplateWindow(kNewTableChooser, nullptr));
  ASSERT_NE(chooser, nullptr);
  chooser->Open();
  TTableAnalysisList* kinds = chooser->GetAnalysesList();
  ASSERT_EQ(kinds->GetNumberOfRows(), 3);  // the DNA kinds
  EXPECT_EQ(chooser->SelectedTableFileType(), OSType('Tab5'));
  TTableListView* tables = chooser->GetTableList();
  ASSERT_EQ(tables->GetNumberOfRows(), 2);
  EXPECT_EQ(tables->GetText(GridCell{1, 1}), "<Empty>");
  EXPECT_EQ(tables->GetText(GridCell{2, 1}), "Yeast");

  TView* protein = chooser->FindSubView('PEP ');
  VPoint p{protein->GetSize().v / 2, 8};
  protein->LocalToWindow(p);
  qttest::Click(chooser, p);
  qttest::Settle();
  EXPECT_EQ(GetPreferenceByte(kSequenceKindPreference, 1), 0);
  EXPECT_EQ(kinds->GetNumberOfRows(), 2);
  EXPECT_EQ(chooser->SelectedTableFileType(), OSType('Tab6'));
  EXPECT_EQ(tables->GetText(GridCell{2, 1}), "BLOSUM62");
  tables->SelectByName("BLOSUM62.tb6");
  EXPECT_EQ(tables->GetSelectedRow(), 2);
  std::unique_ptr<TFiledTable> table;
  std::unique_ptr<TFile> file;
  tables->ChooseTable(table, file, true);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->GetName(), "BLOSUM62 Copy");
  chooser->Close();
}

// Mend: Export Table as Text onto the exported table's own file put the text in the table's place
// in the data folder; it is refused as an export onto its document's own file is.
TEST_F(TableViewTest, ATableIsNotExportedAsTextOntoItsOwnFile) {
  class CChosenFile : public MFileDialogs {
   public:
    CChosenFile() { SetFileDialogs(this); }
    ~CChosenFile() override { SetFileDialogs(nullptr); }
    bool ChooseFilesToOpen(const CFileDialogOptions&, std::vector<std::filesystem::path>&) override { return false; }
    bool ChooseSaveFile(const CFileDialogOptions&, std::filesystem::path& file) override {
      file = answer;
      return true;
    }
    bool ChooseFolder(const CFileDialogOptions&, std::filesystem::path&) override { return false; }
    std::filesystem::path answer;
  } dialogs;
  std::vector<AlertContent> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert);
    return int16_t(1);
  });
  SetPreferenceByte(1, kSequenceKindPreference);  // the DNA kinds: the codon tables, Yeast among them
  const std::filesystem::path yeast = std::unique_ptr<TFile>(OpenTableFile("Yeast", false, 'Tabl', 'Tab5'))->GetPath();
  const std::string stored = quillon::test::ReadFileBytes(yeast);
  const std::filesystem::path link = fHome.Path() / "yeast link";
  std::filesystem::create_symlink(yeast, link);
  auto exportYeast = [&] {
    qttest::Later([&] {
      auto* chooser = dynamic_cast<TTableChooser*>(fApp->GetFrontWindow());
      ASSERT_NE(chooser, nullptr);
      chooser->GetTableList()->SelectByName("Yeast.tb5");
      GetDialogBehavior(chooser)->DismissByItem('exst');
    });
    TTableServer server;
    EXPECT_TRUE(server.DoMenuCommand(cExportTableAsText));
  };
  for (const std::filesystem::path& own : {yeast, link}) {
    alerts.clear();
    dialogs.answer = own;
    exportYeast();
    EXPECT_EQ(quillon::test::ReadFileBytes(yeast), stored) << own;
    ASSERT_EQ(alerts.size(), 1u) << own;
    EXPECT_EQ(alerts[0].id, kExportOntoItselfAlertID) << own;
    EXPECT_NE(alerts[0].message.find(own.filename().string()), std::string::npos) << alerts[0].message;
  }
  // Another name is written.
  alerts.clear();
  dialogs.answer = fHome.Path() / "Yeast.txt";
  exportYeast();
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(std::filesystem::exists(dialogs.answer));
  EXPECT_EQ(quillon::test::ReadFileBytes(yeast), stored);
}

TEST_F(TableViewTest, ATableEditedAndSavedThroughItsWindowReadsBack) {
  std::unique_ptr<TFile> shipped(OpenTableFile("BLOSUM62", false, 'Tabl', 'Tab6'));
  std::unique_ptr<TFiledTable> table(LoadTableFile(*shipped));
  ASSERT_TRUE(table);
  table->SetName("Mine");
  std::unique_ptr<TFile> file;
  bool checked = false;
  qttest::Later([&] {
    TWindow* w = fApp->GetFrontWindow();
    ASSERT_NE(w, nullptr);
    TTableDataView* view = View(w);
    EXPECT_EQ(w->GetTitle(), "Mine");
    EXPECT_EQ(view->GetColumnWidth(3), 32);  // a peptide similarity table without a layout
    qttest::Click(w, CellPoint(view, {1, 2}));
    qttest::Type(w, "9");
    qttest::Key(w, "Tab");
    view->SetColumnWidth(3, 50);
    checked = true;
    VPoint save{w->FindSubView('okbt')->GetSize().v / 2, 20};
    w->FindSubView('okbt')->LocalToWindow(save);
    qttest::Click(w, save);
  }, 50);
  EXPECT_TRUE(EditTableInWindow(*table, file, TableSaveMode::kNew));
  ASSERT_TRUE(checked);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->GetName(), "Mine.tb6");

  std::unique_ptr<TFiledTable> back(LoadTableFile(*file));
  ASSERT_TRUE(back);
  Str255 value;
  back->GetCellText({2, 1}, value);  // the mirror of (1, 2)
  EXPECT_EQ(value, "9");
  file->SetPermissions(fsRdPerm);
  ASSERT_EQ(file->OpenFile(), noErr);
  CTableWindowLayout layout;
  {
    FileStream in(file.get());
    ASSERT_TRUE(ReadTableFileWindowLayout(in, layout));
  }
  file->CloseFile();
  ASSERT_EQ(layout.columnWidths.size(), 22u);
  EXPECT_EQ(layout.columnWidths[3], 50);

  // Edited again: the window shows the stored widths; Cancel leaves the file as it was.
  const std::string before = quillon::test::ReadFileBytes(file->GetPath());
  qttest::Later([&] {
    TWindow* w = fApp->GetFrontWindow();
    EXPECT_EQ(View(w)->GetColumnWidth(3), 50);
    qttest::Key(w, "Escape");
  }, 50);
  EXPECT_FALSE(EditTableInWindow(*back, file, TableSaveMode::kEdit));
  EXPECT_EQ(quillon::test::ReadFileBytes(file->GetPath()), before);
}

// Escape takes back the value being typed and leaves the window open; closing a changed table
// asks whether to save it: Cancel keeps the window, Don't Save closes it as it was, Save saves.
TEST_F(TableViewTest, EscapeTakesBackTypingAndClosingAChangedTableAsksToSave) {
  std::vector<int16_t> answers;
  std::vector<ResID> asked;
  SetAlertPresenter([&](const AlertContent& alert) {
    asked.push_back(alert.id);
    if (answers.empty()) return int16_t(3);
    const int16_t answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  struct Restore {
    ~Restore() { SetAlertPresenter({}); }
  } restore;
  auto edit = [&](std::unique_ptr<TFiledTable>& table, std::unique_ptr<TFile>& file,
                  const std::function<void(TWindow*, TTableDataView*)>& steps) {
    bool ran = false;
    qttest::Later([&] {
      TWindow* w = fApp->GetFrontWindow();
      ASSERT_NE(w, nullptr);
      steps(w, View(w));
      ran = true;
    }, 50);
    const bool saved = EditTableInWindow(*table, file, file ? TableSaveMode::kEdit : TableSaveMode::kNew);
    EXPECT_TRUE(ran);
    return saved;
  };
  std::unique_ptr<TFile> shipped(OpenTableFile("BLOSUM62", false, 'Tabl', 'Tab6'));
  std::unique_ptr<TFiledTable> table(LoadTableFile(*shipped));
  ASSERT_TRUE(table);
  table->SetName("Escaped");
  std::unique_ptr<TFile> file;
  ASSERT_EQ(SaveTableFromWindow(*table, file, TableSaveMode::kNew), 0);
  const std::string stored = quillon::test::ReadFileBytes(file->GetPath());

  // Typing then Escape: the cell keeps its value, the window stays; a second Escape closes it
  // without a question, since nothing changed.
  answers.clear();
  EXPECT_FALSE(edit(table, file, [&](TWindow* w, TTableDataView* view) {
    qttest::Click(w, CellPoint(view, {1, 2}));
    const Str255 before = view->GetCellText({1, 2});
    qttest::Type(w, "77");
    EXPECT_EQ(view->GetEntryView()->GetEntryText(), "77");
    qttest::Key(w, "Escape");
    EXPECT_TRUE(w->IsShown()) << "Escape cancels the cell, not the window";
    EXPECT_EQ(view->GetEntryView()->GetEntryText(), before);
    EXPECT_EQ(view->GetCellText({1, 2}), before);
    qttest::Key(w, "Escape");
  }));
  EXPECT_TRUE(asked.empty());

  // A stored change: Escape asks; Cancel keeps the window, then Don't Save closes it.
  answers = {3, 2};
  EXPECT_FALSE(edit(table, file, [&](TWindow* w, TTableDataView* view) {
    qttest::Click(w, CellPoint(view, {1, 2}));
    qttest::Type(w, "9");
    qttest::Key(w, "Tab");
    qttest::Key(w, "Escape");
    qttest::Later([w] { qttest::Key(w, "Escape"); }, 20);
  }));
  EXPECT_EQ(asked, (std::vector<ResID>{kSaveTableChangesAlert, kSaveTableChangesAlert}));
  EXPECT_EQ(quillon::test::ReadFileBytes(file->GetPath()), stored) << "Don't Save keeps the file";

  // Save: the change is stored.
  asked.clear();
  answers = {1};
  std::unique_ptr<TFiledTable> again(LoadTableFile(*file));
  ASSERT_TRUE(again);
  EXPECT_TRUE(edit(again, file, [&](TWindow* w, TTableDataView* view) {
    qttest::Click(w, CellPoint(view, {1, 2}));
    qttest::Type(w, "9");
    qttest::Key(w, "Escape");  // takes back the typing
    qttest::Type(w, "8");
    qttest::Key(w, "Tab");
    qttest::Key(w, "Escape");
  }));
  EXPECT_EQ(asked, std::vector<ResID>{kSaveTableChangesAlert});
  std::unique_ptr<TFiledTable> back(LoadTableFile(*file));
  ASSERT_TRUE(back);
  Str255 value;
  back->GetCellText({1, 2}, value);
  EXPECT_EQ(value, "8");
}

TEST_F(TableViewTest, ASaveThatFailsLeavesTheStoredTableAsItWas) {
  TPepScoreTable table;
  table.SetName("Mine");
  std::unique_ptr<TFile> file;
  ASSERT_EQ(SaveTableFromWindow(table, file, TableSaveMode::kNew), 0);
  const std::filesystem::path path = file->GetPath();
  const std::string stored = quillon::test::ReadFileBytes(path);
  table.SetCellText({1, 1}, "5");
  {
    quillon::test::FileSizeLimit limit(100);
    EXPECT_THROW(SaveTableFromWindow(table, file, TableSaveMode::kEdit), CException_AC);
    table.SetName("Other");
    EXPECT_THROW(SaveTableFromWindow(table, file, TableSaveMode::kEdit), CException_AC);
  }
  EXPECT_EQ(quillon::test::ReadFileBytes(path), stored);
  EXPECT_FALSE(gDataFolderRegistry->FileExists('UTab', "Other.tb9"));
  EXPECT_EQ(CountStoredTables('UTab'), 1);
}

TEST_F(TableViewTest, ConvertingTextTablesAsksBeforeReplacingAShippedTable) {
  const std::filesystem::path user = gDataFolderRegistry->LocateFolderPath('UTab');
  quillon::test::WriteFileBytes(user / "BLOSUM62.txt", "Mine\nENDCOMMENT\nLow\nHigh\n9\t1\n");
  TFile text('TEXT', 'Quil');
  ASSERT_EQ(text.SpecifyPath(user / "BLOSUM62.txt"), noErr);
  ASSERT_EQ(text.WriteTypeAndCreator(), noErr);
  auto firstCell = [] {
    std::unique_ptr<TFile> file(OpenTableFile("BLOSUM62", false, 'Tabl', 'Tab6'));
    std::unique_ptr<TFiledTable> table(LoadTableFile(*file));
    Str255 value;
    table->GetCellText({1, 1}, value);
    return value;
  };
  // Through the Tables menu's command, as the user converts: the question is the program's own
  // alert, answered as the user would.
  std::vector<std::string> asked;
  int16_t answer = 1;
  SetAlertPresenter([&](const AlertContent& alert) {
    asked.push_back(std::to_string(alert.id) + " " + alert.message);
    return answer;
  });
  struct Restore {
    ~Restore() { SetAlertPresenter({}); }
  } restore;
  TTableServer server;
  EXPECT_TRUE(server.DoMenuCommand(cConvertPeptideSimilarityTables));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].rfind(std::to_string(kReplaceShippedTableAlert) + " ", 0), 0u) << asked[0];
  EXPECT_NE(asked[0].find("BLOSUM62.tb6"), std::string::npos) << asked[0];
  EXPECT_NE(asked[0].find("BLOSUM62.txt"), std::string::npos) << asked[0];
  EXPECT_EQ(firstCell(), "4") << "Keep It";
  answer = 2;
  EXPECT_TRUE(server.DoMenuCommand(cConvertPeptideSimilarityTables));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(firstCell(), "9") << "Replace";
}

TEST_F(TableViewTest, UserTableCommandsNeedUserTables) {
  static std::map<CommandNumber, bool> enabled;
  TEventHandler::SetCommandEnabler([](CommandNumber c, bool on) { enabled[c] = on; });
  TTableServer server;
  server.EnableMenuCommands();
  EXPECT_TRUE(enabled[cNewTableFromCopy]);
  EXPECT_FALSE(enabled[cEditUserTable]);
  EXPECT_FALSE(enabled[cDeleteUserTable]);
  TPepScoreTable table;
  table.SetName("Scale");
  std::unique_ptr<TFile> file;
  ASSERT_EQ(SaveTableFromWindow(table, file, TableSaveMode::kNew), 0);
  server.CountTables();
  server.EnableMenuCommands();
  EXPECT_TRUE(enabled[cEditUserTable]);
  EXPECT_TRUE(enabled[cDeleteUserTable]);
  TEventHandler::SetCommandEnabler(nullptr);
}

// ---- The table figure --------------------------------------------------------------------------

TEST_F(TableViewTest, ATableFigureIsStoredAndReadBackWithItsTitlesAndCells) {
  RegisterFigureClasses();
  std::unique_ptr<TTableView> figure(MakeTableFigurePrototype(nullptr));
  TTableDataView* view = figure->GetTableView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetTableSize(), (TableCell{3, 3}));
  EXPECT_TRUE(view->GetEntryView()->FloatsInCell());
  (void)view->SetCellText({2, 3}, "seven", false);
  (void)view->SetCellText({0, 1}, "Gene", false);
  view->SetColumnWidth(2, 90);
  figure->SetTitlesShown(true, false, false);
  figure->SetSized(true);
  gStreamVersion = kTableFileVersion;
  CMemoryStream_AC stream;
  figure->WriteTo(stream);

  std::unique_ptr<TTableView> back(MakeTableFigurePrototype(nullptr));
  stream.SetPosition(0);
  back->ReadFrom(stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  TTableDataView* read = back->GetTableView();
  EXPECT_EQ(read->GetCellText({2, 3}), "seven");
  EXPECT_EQ(read->GetCellText({0, 1}), "Gene");
  EXPECT_EQ(read->GetColumnWidth(2), 90);
  EXPECT_TRUE(back->RowTitlesShown());
  EXPECT_FALSE(back->ColumnTitlesShown());
  EXPECT_FALSE(read->IsColumnsPaneShown());
  EXPECT_TRUE(back->IsSized());

  // A copy of the figure has its own table view and cells.
  std::unique_ptr<TTableView> copy(static_cast<TTableView*>(figure->Clone(nullptr)));
  ASSERT_NE(copy->GetTableView(), view);
  EXPECT_EQ(copy->GetTableView()->GetCellText({2, 3}), "seven");
  (void)copy->GetTableView()->SetCellText({2, 3}, "eight", false);
  EXPECT_EQ(view->GetCellText({2, 3}), "seven");
}

// A table figure copied while it is only selected (not worked in) puts on the clipboard, beside
// its picture, the text its table copies after Select All: its titles and every row, as far as
// its title panes show; the selection inside it stays as it was. (It put no text there.)
TEST_F(TableViewTest, ATableFigureCopiedWhileOnlySelectedGivesTheTextOfSelectAllAndCopy) {
  RegisterFigureClasses();
  struct Case {
    bool rowTitles;
    bool columnTitles;
    const char* text;
  };
  for (const Case& c : {Case{true, true, "\tGene\t\nR1\tEcoRI\t\n\t\t3.5\n"},
                        Case{false, true, "Gene\t\nEcoRI\t\n\t3.5\n"},
                        Case{false, false, "EcoRI\t\n\t3.5\n"}}) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<TTableView> figure(MakeTableFigurePrototype(nullptr));
    TTableDataView* view = figure->GetTableView();
    view->SetTableSize({2, 2});
    (void)view->SetCellText({0, 1}, "Gene", false);
    (void)view->SetCellText({1, 0}, "R1", false);
    (void)view->SetCellText({1, 1}, "EcoRI", false);
    (void)view->SetCellText({2, 2}, "3.5", false);
    figure->SetTitlesShown(c.rowTitles, c.columnTitles, false);
    const TGridViewDesignator inside(Cells(2, 2, 3, 3));
    view->SetSelection(inside, false);
    SetClipboardText("");
    figure->CopyToClipboard();  // as a copy of the selected figure puts it on the clipboard
    const std::string copied = ClipboardText();
    EXPECT_EQ(copied, c.text);
    EXPECT_TRUE(view->GetSelection() == inside);
    // The same as the figure worked in gives: Select All, then Copy.
    view->SelectAll(false);
    fApp->PerformCommand(new TTableCutCopyCommand(cTableCopy, view));
    EXPECT_EQ(ClipboardText(), copied);
  }
}

TEST_F(TableViewTest, ATableFigureDeletesExactlyTheSelectedRows) {
  RegisterFigureClasses();
  std::unique_ptr<TTableView> figure(MakeTableFigurePrototype(nullptr));
  TTableDataView* view = figure->GetTableView();
  view->SetTableSize({5, 2});
  for (int32_t r = 1; r <= 5; ++r) (void)view->SetCellText({r, 1}, std::to_string(r), false);
  view->SetSelection(TGridViewDesignator(Cells(2, 0, 4, 3)), false);
  ASSERT_TRUE(view->AreWholeRowsSelected());
  EXPECT_TRUE(figure->DoMenuCommand(cDeleteRowsOrColumns));
  EXPECT_EQ(view->GetTableSize(), (TableCell{3, 2}));
  EXPECT_EQ(view->GetCellText({1, 1}), "1");
  EXPECT_EQ(view->GetCellText({2, 1}), "4");
  EXPECT_EQ(view->GetCellText({3, 1}), "5");
  // The floating field follows the entry into a cell of the body.
  view->SetSelection(TGridViewDesignator(Cells(2, 2, 3, 3)), false);
  view->DispatchEvent(kTableSelectionChangedEvent, view, nullptr);
  auto* field = static_cast<TTableCellEntryView*>(view->GetEntryView());
  EXPECT_EQ(field->GetFloatingCell(), (TableCell{2, 2}));
  EXPECT_EQ(field->GetScroller(true)->GetSuperView(), static_cast<TView*>(view->GetCellsPane())->GetScroller(true));
  view->DispatchEvent(kTableFigureInactiveEvent, figure.get(), nullptr);
  EXPECT_EQ(field->GetFloatingCell(), kNullTableCell);
}

// The field floating over a cell shows the text typed there alone: the cell's own text is not
// drawn under it (a short text typed over a long one showed the rest of the long one through
// the field, the two garbled where they met).
TEST_F(TableViewTest, AFigureCellTypedOverShowsOnlyWhatIsTyped) {
  RegisterFigureClasses();
  CFigureHostWindow host(VPoint{400, 500});
  host.window->Open();
  TTableView* figure = MakeTableFigurePrototype(host.document.get());
  figure->SetBounds(VRect{40, 40, 160, 300}, false);
  host.host->AddFigure(figure);
  host.host->SetTargetChild(figure);
  TTableDataView* table = figure->GetTableView();
  (void)table->SetCellText({1, 1}, "WWWWWWWWWW", false);
  VRect cell = table->GetCellRect({1, 1});
  table->LocalToWindow(cell);
  qttest::Click(host.window, VPoint{(cell.top + cell.bottom) / 2, cell.left + 4});
  ASSERT_EQ(EntryCell(table), (TableCell{1, 1}));
  // Dark pixels in the cell right of where one narrow letter and the caret end.
  auto darkPixelsPastTheFirstLetter = [&] {
    host.window->UpdateNow();
    CPixelBuffer* pixels = host.window->GetPort()->Pixels();
    int32_t dark = 0;
    for (int32_t y = cell.top + 2; y < cell.bottom - 2; ++y)
      for (int32_t x = cell.left + 14; x < cell.right - 3; ++x) {
        const uint32_t p = pixels->GetPixel32(x, y);
        if (((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80) ++dark;
      }
    return dark;
  };
  EXPECT_GT(darkPixelsPastTheFirstLetter(), 0) << "the field shows the cell's text when the entry comes in";
  qttest::Type(host.window, "i");  // over the whole text, which the entry selects
  qttest::Settle();
  ASSERT_EQ(table->GetEntryView()->GetEntryText(), "i");
  EXPECT_EQ(table->GetCellText({1, 1}), "WWWWWWWWWW");
  EXPECT_EQ(darkPixelsPastTheFirstLetter(), 0) << "the stored text shows under the field";
  // Mend: with its window inactive (behind a question such as "Save the changes?") the figure
  // hides its field, and the cell showed its stored text in place of what was typed into it.
  // The figure is made inactive with its window, as a notebook makes its target figure.
  host.window->ActivateWindow(false);
  figure->DoActivate(false);
  ASSERT_EQ(static_cast<TTableCellEntryView*>(table->GetEntryView())->GetFloatingCell(), kNullTableCell);
  host.window->ForceRedraw();
  EXPECT_EQ(darkPixelsPastTheFirstLetter(), 0) << "the stored text shows with the window inactive";
  EXPECT_EQ(table->GetCellText({1, 1}), "WWWWWWWWWW");
  host.window->ActivateWindow(true);
  figure->DoActivate(true);
  host.host->SetTargetChild(nullptr);
}

TEST_F(TableViewTest, TheTableToolCountsTheRowsAndColumnsThatFit) {
  RegisterFigureClasses();
  CFigureHostWindow host(VPoint{500, 700});
  std::unique_ptr<TTableView> prototype(MakeTableFigurePrototype(host.document.get()));
  TTableDataView* table = prototype->GetTableView();
  const VRect title = table->GetCellRect({0, 0}), cell = table->GetCellRect({1, 1});
  host.host->SetTool(prototype.get());
  host.window->Open();
  VPoint from{40, 40};
  host.host->LocalToWindow(from);
  // One title and one cell: one row and one column.
  const VPoint to{from.v + title.Height() + cell.Height() + 2, from.h + title.Width() + cell.Width() + 2};
  qttest::Drag(host.window, from, to, 6);
  qttest::Settle();
  ASSERT_EQ(host.host->Figures().size(), 1u);
  auto* figure = dynamic_cast<TTableView*>(host.host->Figures().front());
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->GetTableView()->GetTableSize(), (TableCell{1, 1}));
  EXPECT_TRUE(figure->IsSized());
  const VPoint extent = figure->GetTableExtent();
  EXPECT_EQ(figure->GetBounds().Height(), extent.v);
  EXPECT_EQ(figure->GetBounds().Width(), extent.h);

  // Edited in place, the figure's table gets scroll bars and the figure room for them.
  const VRect before = figure->GetBounds();
  host.host->SetTargetChild(figure);
  figure->BeginEditing();
  EXPECT_TRUE(figure->IsEditing());
  EXPECT_EQ(figure->GetBounds().bottom, before.bottom + 15);
  EXPECT_EQ(figure->GetBounds().right, before.right + 15);
  host.host->SetTargetChild(nullptr);  // deactivation ends the editing
  EXPECT_FALSE(figure->IsEditing());
  EXPECT_EQ(figure->GetBounds(), before);
  host.host->SetTool(nullptr);
}

// A fast resize can take a table figure through sizes smaller than its column titles, or below
// nothing: the panes that follow the figure's size keep their difference to it, so that the
// figure grown back (or its resize undone) shows its rows as before, not panes grown by what they
// could not lose.
TEST_F(TableViewTest, ATableFigureShrunkPastItsTitlesAndGrownBackKeepsItsPanes) {
  RegisterFigureClasses();
  CFigureHostWindow host(VPoint{500, 700});
  host.window->Open();
  TTableView* figure = MakeTableFigurePrototype(host.document.get());
  figure->GetTableView()->SetTableSize({6, 3});
  figure->SetBounds(VRect{40, 40, 40 + 16 * 7 + 2, 40 + 250}, false);
  host.host->AddFigure(figure);
  TTableDataView* table = figure->GetTableView();
  auto paneFrames = [&] {
    std::vector<VRect> frames;
    for (TView* pane : {static_cast<TView*>(table->GetCellsPane()), static_cast<TView*>(table->GetRowsPane()),
                        static_cast<TView*>(table->GetColumnsPane())})
      frames.push_back(pane->GetScroller(true)->GetFrame());
    return frames;
  };
  const std::vector<VRect> before = paneFrames();
  const VRect normal = figure->GetBounds();
  for (const VRect& step : {VRect{normal.top, normal.left, normal.top + 20, normal.right},
                            VRect{normal.top, normal.left, normal.top + 5, normal.left + 30},
                            VRect{normal.top, normal.left, normal.top - 10, normal.left - 4}, normal})
    figure->SetBounds(step, true);
  EXPECT_EQ(paneFrames(), before);
}
