/*
 * Shows a run's table results as a notebook figure, fits the figure to them and carries out its
 * commands. The view receives the run; the table object inside it takes the results item, has it
 * make a cell drawer and hands that to the table view, keeping a borrowed pointer. The display
 * mode lives in the results and the matching formats in the panes, so both are switched together.
 * The view sizes itself from the table's natural size, and LayoutChildren then divides the room
 * among title, rows and notes. The summary view adds commands on the sequences behind the selected
 * rows.
 */
#include "analysis/TableResultsView.h"

#include <algorithm>
#include <memory>
#include <string>

#include "analysis/Analysis.h"
#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisServer.h"
#include "analysis/InputArgs.h"
#include "analysis/SummaryResults.h"
#include "analysis/OutputParts.h"
#include "analysis/ResultCellDrawers.h"
#include "analysis/ResultTableView.h"
#include "analysis/TableResults.h"
#include "app/InfoView.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceInfoView.h"
#include "sequence/SequenceSpecifier.h"
#include "tables/TablePanes.h"
#include "analysis/AxisFormat.h"
#include "analysis/TitleFormat.h"
#include "ui/ControlPanelWindow.h"
#include "ui/StyleSheet.h"
#include "tables/TableDataView.h"
#include "platform/framework/Scroller.h"
#include "ui/DrawingUtilities.h"
#include "platform/gfx/QuickDraw.h"

namespace {

constexpr uint16_t kPlainTextOptions = 0x03;  // stretched last column, column titles apart
// The display mode is added to this index: mode 0 takes menu text 10, mode 1 takes text 11.
constexpr int16_t kModeZeroText = 10;
constexpr char kTab = '\t';
constexpr char kReturn = '\r';
constexpr uint32_t kResultFormattingWindow = 1;
// Values of ResultsFormatPart, by which EditResultsFormat chooses the item its window opens on.
enum : int32_t { kFormatTitleItem = 1, kFormatAxisItem = 2 };

// The style keys of the panes in display mode 0; mode 1 raises the last letter by one.
constexpr OSType kRowTitlesStyleKey = 'rows';
constexpr OSType kCellsStyleKey = 'bods';
constexpr OSType kColumnTitlesStyleKey = 'cols';

// The last letter is the lowest byte of the key, so adding one turns 'rows' into 'rowt' and 'bods'
// into 'bodt'.
OSType ModeStyleKey(OSType key, uint8_t mode) { return mode == 0 ? key : key + 1; }

// A pane counts when it and its scroller are shown (the summary table hides its row titles).
bool PaneShown(TView* pane) {
  // A pane without a parent view is judged by its own state alone.
  return pane != nullptr && pane->IsShown() && (pane->GetSuperView() == nullptr || pane->GetSuperView()->IsShown());
}

// The panes of a result table with their style keys, in the order styles are collected.
struct PaneStyle {
  TStyleGridView* pane;
  OSType key;
};
// The height the table view needs to show every row: its panes' natural height below whatever
// it holds above them.
int32_t TableNaturalHeight(TResultTableView& table) {
  return table.GetContentExtent().top + table.GetPanesNaturalSize().v;
}

// The cell pane of a table view with the bottom of what its scroller shows, in the pane's
// coordinates (no pane without a scroller).
struct CellRows {
  TTablePane* pane = nullptr;
  int32_t top = 0;
  int32_t bottom = 0;
};
CellRows CellRowsOf(TResultTableView* table) {
  TTablePane* cells = table != nullptr ? table->GetCellsPane() : nullptr;
  TScroller* scroller = cells != nullptr ? static_cast<TView*>(cells)->GetScroller(true) : nullptr;
  if (scroller == nullptr) return {};
  const int32_t top = scroller->GetTranslation().v;
  // A scroller 200 high that is scrolled down by 120 shows the rows between 120 and 320.
  return CellRows{cells, top, top + scroller->GetSize().v};
}

// How much of a row the bottom of the table view's cells cuts off the part shown, so that the
// table can end at the last whole row; 0 when no row is cut, or when the cut row is the first
// shown (taller than the whole table, it is shown as far as it goes).
int32_t CutRowHeight(TResultTableView& table) {
  const CellRows cells = CellRowsOf(&table);
  if (cells.pane == nullptr) return 0;
  for (int32_t row = 1; row <= cells.pane->GetNumberOfRows(); ++row) {
    const int32_t top = cells.pane->GetRowTop(row);
    if (top + cells.pane->GetRowHeight(row) <= cells.bottom) continue;
    // With rows 16 high and the bottom at 100, row 7 spans 96 to 112: 4 is returned, and the table
    // can end at 96. A row that starts exactly at the bottom is not cut and gives 0.
    return top > cells.top && top < cells.bottom ? cells.bottom - top : 0;
  }
  return 0;
}

std::vector<PaneStyle> PaneStyles(TResultTableView& table) {
  return {{table.GetRowsPane(), kRowTitlesStyleKey},
          {table.GetColumnsPane(), kColumnTitlesStyleKey},
          {table.GetCellsPane(), kCellsStyleKey}};
}

void AddModeStyles(TResultTableView& table, uint8_t mode, TStyleSheet& sheet) {
  for (const PaneStyle& entry : PaneStyles(table)) {
    // A hidden pane adds no style, so the sheet has no entry for it under this mode's key.
    if (!PaneShown(entry.pane)) continue;
    TFormatString format;
    // The rectangle's ends are exclusive, so this is the single cell 1, 1, whose format stands for
    // the whole pane.
    entry.pane->GetCellsFormat(format, TGridViewDesignator(GridCellRect{1, 1, 2, 2}));
    sheet.AddStyle(ModeStyleKey(entry.key, mode), format);
  }
}

void ApplyModeStyles(TResultTableView& table, uint8_t mode, const TStyleSheet& sheet, bool redraw) {
  bool found = false;
  for (const PaneStyle& entry : {PaneStyle{table.GetRowsPane(), kRowTitlesStyleKey},
                                 PaneStyle{table.GetCellsPane(), kCellsStyleKey},
                                 PaneStyle{table.GetColumnsPane(), kColumnTitlesStyleKey}}) {
    TFormatString format;
    if (!sheet.GetStyle(ModeStyleKey(entry.key, mode), format)) continue;
    // Set before the pane is tested for being shown: a style for a hidden pane is also enough to
    // keep the general style out.
    found = true;
    if (PaneShown(entry.pane)) entry.pane->SetTextFormat(format, false, redraw);
  }
  TFormatString general;
  // The general style is a fallback for sheets that have none of this mode's three keys. One key
  // found leaves the panes without a style of their own as they are.
  if (!found && sheet.GetStyle(kGeneralStyleKey, general)) table.ApplyFormat(&general, 0, redraw);
  table.DispatchEvent(kTableLayoutEvent, &table, nullptr);
}

}  // namespace

// ---- TTableObject --------------------------------------------------------------------------------

TResultTableView* TTableObject::GetTableView() { return dynamic_cast<TResultTableView*>(FindSubView(kResultTableID)); }

TOutputTitle* TTableObject::GetTitlePart() { return dynamic_cast<TOutputTitle*>(FindSubView(kTitlePartID)); }

// Null is accepted because SetResultsItem uses it to empty the table.
bool TTableObject::TakesResults(TAnalysisResults* item) {
  return item == nullptr || dynamic_cast<TTableResults*>(item) != nullptr;
}

void TTableObject::SetResultsItem(TAnalysisResults* item) {
  auto* results = dynamic_cast<TTableResults*>(item);
  // Refused before anything is changed, so a wrong item leaves the former results and drawer in
  // place.
  if (item != nullptr && results == nullptr) RequireThrow();
  fResults = results;
  // Cleared before the table gets another drawer, because this pointer does not keep the old one
  // alive. Without a table view it stays null, which the methods using it test for.
  fDrawer = nullptr;
  if (TOutputTitle* title = GetTitlePart()) title->SetResultsItem(item);
  TResultTableView* table = GetTableView();
  if (table == nullptr) return;
  if (results == nullptr) {
    // The results are gone (a failed run empties its list): the table must not keep a drawer
    // that would read them.
    table->SetCellDrawer(nullptr, true);
    return;
  }
  std::unique_ptr<TResultCellDrawer> drawer = results->MakeCellDrawer();
  // Taken before the move, after which the local pointer is empty. The table view holds the
  // drawer; fDrawer must be set anew whenever the table's drawer changes.
  fDrawer = drawer.get();
  table->SetCellDrawer(std::move(drawer), true);
  table->ShowHeaderPanes(results->ShowsRowTitles(), true, false);
  table->LayoutPanes(false);
  // ConfigureTable gives the table its rows and columns, which ResetTable needs for measuring, for
  // revealing a cell and for the layout it ends with.
  ConfigureTable();
  ResetTable();
}

void TTableObject::ConfigureTable() {
  TResultTableView* table = GetTableView();
  if (fResults == nullptr || fDrawer == nullptr || table == nullptr) return;
  // The size follows the rows the drawer shows, while ShowsNothingFound goes by the drawer's
  // CountRows.
  table->SetResultTableSize(TableCell{fDrawer->CountShownRows(), fDrawer->CountColumns()});
  table->SetGridLines(fResults->DrawsCellLines(), fResults->DrawsTitleLines());
  table->SetCornerLines(fResults->DrawsTitleLines());
  const uint16_t added = fDrawer->DrawsPlainText() ? kPlainTextOptions : uint16_t(kPlainTextOptions | kResultTableMeasuresEveryRow);
  // Options are only added here; those the table already has stay set.
  table->SetOptions(uint16_t(table->GetOptions() | added));
  table->ForceRedraw();
}

bool TTableObject::ResetTable() {
  TResultTableView* table = GetTableView();
  if (fResults == nullptr || table == nullptr) return false;
  table->RefreshPanes();
  // The title row is measured again only if the columns pane has one, since row 1 is addressed
  // directly below.
  if (TTableColumnsView* columns = table->GetColumnsPane(); columns != nullptr && columns->GetNumberOfRows() >= 1) {
    columns->RecalcStyledRowHeights(1, 1, IsShown());
    columns->RecalcRowHeights(1, 1, IsShown());
  }
  table->LayoutPanes(false);
  // Done before the selection is read, so that the cell revealed belongs to the selection as it
  // ends up. Without a selection the first cell of the table's range is revealed.
  table->SelectWholeRows();
  const TGridViewDesignator& selection = table->GetSelection();
  if (!selection.IsEmpty()) {
    const GridCellRect bounds = selection.Bounds();
    table->RevealCell(TableCell{bounds.top, bounds.left}, false);
  } else {
    const TableRange range = table->GetTableRange();
    table->RevealCell(TableCell{range.top, range.left}, false);
  }
  table->ForceRedraw();
  // The rows measured again may no longer end where the table does: it ends at its last whole
  // row again, with the note under it.
  LayoutChildren();
  return true;
}

void TTableObject::DeselectAll(bool redraw) {
  TOutputGroup::DeselectAll(redraw);
  if (TResultTableView* table = GetTableView()) table->DeselectAll(redraw);
}

bool TTableObject::HasSelection() {
  TResultTableView* table = GetTableView();
  // The title and other parts are covered by the inherited test, the cells by the table's own;
  // either is enough.
  return TOutputGroup::HasSelection() || (table != nullptr && table->HasSelection());
}

bool TTableObject::EditDrawOptions() { return fDrawer != nullptr && fDrawer->EditDrawOptions(); }

void TTableObject::LayoutChildren() {
  LayoutMargins stacked, overhang;
  TOutputTitle* title = GetTitlePart();
  if (title != nullptr) {
    title->ReserveLayoutSpace(stacked, overhang);
    title->PlaceInLayout(stacked, overhang);
  }
  TResultTableView* table = GetTableView();
  if (table == nullptr) return;
  VRect frame = GetExtent();
  // Each side gives up the larger of the two margins, not their sum: a stacked margin of 30 and an
  // overhang of 12 at the top take 30.
  frame.top += std::max(stacked.top, overhang.top);
  frame.left += std::max(stacked.left, overhang.left);
  frame.bottom -= std::max(stacked.bottom, overhang.bottom);
  frame.right -= std::max(stacked.right, overhang.right);
  // A table taller than its room ends at the bottom of the last row it shows whole, and a strip
  // under that row says what follows, so that nobody takes the rows shown for the whole result
  // and no note is read over a row's numbers. With scroll bars (editing in place) the rows are
  // reached by scrolling.
  const VRect oldNote = fMoreRowsNote;
  fMoreRowsNote = VRect{};
  // The frame must be more than twice as high as the note, so that taking the note's strip leaves
  // more than one such height for the table.
  if (fResults != nullptr && !table->HasScrollBars() && frame.Height() > 2 * kMoreRowsNoteHeight &&
      TableNaturalHeight(*table) > frame.Height()) {
    frame.bottom -= kMoreRowsNoteHeight;
    // The reduced frame has to be in place before CutRowHeight is asked, because that reads the
    // scroller's present size. With a frame ending at 300, a note 14 high and 6 of a row cut off,
    // the table ends at 280 and the note runs from 280 to 294.
    table->SetFrame(frame, true);
    frame.bottom -= CutRowHeight(*table);
    fMoreRowsNote = VRect{frame.bottom, frame.left, frame.bottom + kMoreRowsNoteHeight, frame.right};
  }
  // A finished run's table without rows says, under its titles, what was not found: a bare
  // header reads as a result not shown.
  const VRect oldNothing = fNothingFoundNote;
  fNothingFoundNote = VRect{};
  if (ShowsNothingFound()) {
    // The note follows directly under the titles, or starts at the bottom of the frame when the
    // titles alone fill it. The table is then shortened to end where the note begins.
    const int32_t top = std::min(frame.top + TableNaturalHeight(*table), frame.bottom);
    fNothingFoundNote = VRect{top, frame.left, top + kNothingFoundNoteHeight, frame.right};
    frame.bottom = top;
  }
  // Both the old and the new place are redrawn: the old one to wipe the former note, the new one
  // to show it. An unchanged note causes no redraw here.
  if (fNothingFoundNote != oldNothing) {
    if (!oldNothing.IsEmpty()) InvalidateVRect(oldNothing);
    if (!fNothingFoundNote.IsEmpty()) InvalidateVRect(fNothingFoundNote);
  }
  // Set last, when both notes have taken their share of the frame.
  table->SetFrame(frame, true);
  if (fMoreRowsNote != oldNote) {
    if (!oldNote.IsEmpty()) InvalidateVRect(oldNote);
    if (!fMoreRowsNote.IsEmpty()) InvalidateVRect(fMoreRowsNote);
  }
}

bool TTableObject::ShowsNothingFound() {
  // An empty table alone is not enough: if NothingFoundNote has no text for the run, the bare
  // header stays and no room is kept for a note.
  return fResults != nullptr && fDrawer != nullptr && fDrawer->CountRows() == 0 &&
         !NothingFoundNote(fAnalysis, fResults).empty();
}

int32_t TTableObject::GetNaturalHeight() {
  TResultTableView* table = GetTableView();
  if (table == nullptr) return GetExtent().Height();
  // A table without rows ends at its titles, with the note that nothing was found below them.
  if (ShowsNothingFound())
    return table->GetFrame().top - GetExtent().top + TableNaturalHeight(*table) + kNothingFoundNoteHeight;
  // The strip of the note on further rows is left out, since it is not needed once the rows fit.
  // An extent of 300 with a table of 256 and a note of 14 leaves 30 around; rows needing 400 then
  // give 430.
  const int32_t around = GetExtent().Height() - table->GetFrame().Height() - fMoreRowsNote.Height();
  return around + TableNaturalHeight(*table);
}

int32_t TTableObject::GetNaturalWidth() {
  TResultTableView* table = GetTableView();
  if (table == nullptr) return GetExtent().Width();
  const int32_t around = GetExtent().Width() - table->GetFrame().Width();
  // The wider of the panes' natural width and the measured width counts, so that neither is cut
  // off.
  return around + table->GetContentExtent().left + std::max(table->GetPanesNaturalSize().h, table->GetMeasuredWidth());
}

TTableObject::RowsNotShown TTableObject::CountRowsNotShown() {
  RowsNotShown hidden;
  TResultTableView* table = GetTableView();
  const CellRows cells = CellRowsOf(table);
  // With scroll bars the rows can be reached by scrolling, so the untouched default is returned.
  if (cells.pane == nullptr || table->HasScrollBars()) return hidden;
  // Rows below the bottom of the cells' scroller (as far as it is scrolled), and the one it cuts.
  const int32_t rows = cells.pane->GetNumberOfRows();
  int32_t shown = 0;
  while (shown < rows && cells.pane->GetRowTop(shown + 1) + cells.pane->GetRowHeight(shown + 1) <= cells.bottom) ++shown;
  // A row the bottom cuts through counts as shown but is flagged. With 10 rows and the bottom
  // running through row 7, six are whole, so 3 rows are reported hidden and lastRowCut is set.
  if (shown < rows && cells.pane->GetRowTop(shown + 1) < cells.bottom) {
    hidden.lastRowCut = true;
    ++shown;
  }
  hidden.rows = rows - shown;
  return hidden;
}

void TTableObject::Draw(const VRect& area) {
  TOutputGroup::Draw(area);
  VRect note;
  if (!fNothingFoundNote.IsEmpty() && SectVRect(fNothingFoundNote, area, note))
    DrawCentredNote(NothingFoundNote(fAnalysis, fResults), ViewToQDRect(fNothingFoundNote));
  if (fMoreRowsNote.IsEmpty() || !SectVRect(fMoreRowsNote, area, note)) return;
  // Counted while drawing rather than kept from the layout, so the number fits the rows as they
  // are scrolled now.
  const RowsNotShown hidden = CountRowsNotShown();
  if (!hidden.Any()) return;
  // Texts 1 and 2 serve when the last row shown is whole, for one or more hidden rows; texts 3 to
  // 5 when it is cut, for none, one or more. A cut row with 3 rows below it takes text 5.
  const int16_t item = hidden.lastRowCut ? int16_t(hidden.rows == 0 ? 3 : hidden.rows == 1 ? 4 : 5)
                                         : int16_t(hidden.rows == 1 ? 1 : 2);
  Str255 text = GetIndString(kTableNoteTexts, item);
  // Only the first placeholder is replaced, and a text without one is drawn as it is.
  if (const size_t at = text.find("^0"); at != Str255::npos) text.replace(at, 2, std::to_string(hidden.rows));
  DrawFigureNote(ViewToQDRect(fMoreRowsNote), {text});
}

void TTableObject::SelectAllCells() {
  if (TOutputTitle* title = GetTitlePart(); title != nullptr && !title->IsPartSelected()) title->SetPartSelected(true);
  if (TResultTableView* table = GetTableView()) table->SelectAll(true);
}

void TTableObject::ToggleDisplayMode(bool saveWidths) {
  TResultTableView* table = GetTableView();
  if (fResults == nullptr || table == nullptr) return;
  // Saved while the old mode is still current, because the results store a width in the current
  // mode's list. After the switch the widths would land in the other mode's list.
  if (saveWidths) table->SaveColumnWidths();
  fResults->ToggleDisplayMode();
  // The panes' formats change over with the mode; a pane of another class is passed over.
  if (auto* cells = dynamic_cast<TResultCellsView*>(table->GetCellsPane())) cells->SwapModeFormats();
  if (auto* rows = dynamic_cast<TResultRowsView*>(table->GetRowsPane())) rows->SwapModeFormats();
  if (auto* columns = dynamic_cast<TResultColumnsView*>(table->GetColumnsPane())) columns->SwapModeFormats();
  // With false only the mode and the formats are switched, without touching stored widths or the
  // layout. The style sheet methods call it in pairs that way, to reach the other mode's formats
  // and come back.
  if (!saveWidths) return;
  ConfigureTable();
  table->ApplyColumnWidths();
  ResetTable();
}

void TTableObject::ResetStoredWidths() {
  if (fResults == nullptr) return;
  // Both modes lose their stored widths, although only the table as it now stands is sized anew.
  fResults->ClearStoredWidths();
  if (TResultTableView* table = GetTableView()) table->AutoSizeColumns();
}

int32_t TTableObject::GetFirstSelectedRow() {
  TResultTableView* table = GetTableView();
  // Zero stands for no selection, but a selection that reaches up into the column titles starts at
  // row 0 and gives the same answer.
  if (table == nullptr || table->GetSelection().IsEmpty()) return 0;
  return table->GetSelection().Bounds().top;
}

void TTableObject::ForEachSelectedRow(void (*function)(TResultCellDrawer*, void*, int32_t), void* argument) {
  TResultTableView* table = GetTableView();
  TTableCellsView* cells = table != nullptr ? table->GetCellsPane() : nullptr;
  if (cells == nullptr || function == nullptr) return;
  const TGridViewDesignator& selection = cells->GetSelection();
  if (selection.IsEmpty()) return;
  const GridCellRect bounds = selection.Bounds();
  for (int32_t row = bounds.top; row < bounds.bottom; ++row) {
    bool inRun = false;
    for (int32_t column = bounds.left; column < bounds.right; ++column) {
      const bool selected = selection.Contains(row, column);
      // Called at the start of each unbroken stretch of selected cells. If columns 1, 2 and 5 of
      // row 4 are selected, the function runs twice with row 4, so it must cope with a repeated
      // row.
      if (selected && !inRun) function(fDrawer, argument, row);
      inRun = selected;
    }
  }
}

void TTableObject::AddToStyleSheet(TStyleSheet& sheet, int16_t selectionOnly) {
  // With selectionOnly 0 the title takes part in any case, otherwise only if it has a selection.
  // The table below is handled without regard to the selection.
  if (TOutputTitle* title = GetTitlePart(); title != nullptr && (selectionOnly == 0 || title->HasSelection()))
    title->AddToStyleSheet(sheet, selectionOnly);
  TResultTableView* table = GetTableView();
  if (fResults == nullptr || table == nullptr) return;
  AddModeStyles(*table, fResults->GetDisplayMode(), sheet);
  // The other mode's formats can be read from the panes only while that mode is current. The
  // second toggle restores the first mode, so nothing may return between the two.
  ToggleDisplayMode(false);
  AddModeStyles(*table, fResults->GetDisplayMode(), sheet);
  ToggleDisplayMode(false);
}

void TTableObject::ApplyStyleSheet(const TStyleSheet* sheet, int16_t selectionOnly, bool redraw) {
  if (sheet == nullptr) return;
  if (TOutputTitle* title = GetTitlePart(); title != nullptr && (selectionOnly == 0 || title->HasSelection()))
    title->ApplyStyleSheet(sheet, selectionOnly, redraw);
  TResultTableView* table = GetTableView();
  if (fResults == nullptr || table == nullptr) return;
  ApplyModeStyles(*table, fResults->GetDisplayMode(), *sheet, redraw);
  ToggleDisplayMode(false);
  // This mode is not the one on display, so its styles are applied without redrawing; the toggle
  // after it brings back the mode the user sees.
  ApplyModeStyles(*table, fResults->GetDisplayMode(), *sheet, false);
  ToggleDisplayMode(false);
}

// ---- TTableResultsView ---------------------------------------------------------------------------

TTableResultsView::TTableResultsView() { SetFlags(int16_t(GetFlags() | kFigureOptionDragScrolls)); }

TTableResultsView::TTableResultsView(const TTableResultsView& other, TEventHandler* handler)
    : TResultsView(other, handler) {
  // The copy's table is rebuilt from its own run's results.
  if (TTableObject* group = GetTableObject()) {
    // The drawer is marked before ConfigureTable asks it for the number of shown rows, so that the
    // copy is not sized by an outdated count.
    if (TResultTableView* table = group->GetTableView(); table != nullptr && table->GetCellDrawer() != nullptr)
      table->GetCellDrawer()->MarkShownRowsStale();
    group->ConfigureTable();
  }
}

MCopyable* TTableResultsView::Clone(TEventHandler* handler) const { return new TTableResultsView(*this, handler); }

MCopyable* TTextTableResultsView::Clone(TEventHandler* handler) const { return new TTextTableResultsView(*this, handler); }

TTableObject* TTableResultsView::GetTableObject() { return dynamic_cast<TTableObject*>(FindSubView(kTableObjectID)); }

void TTableResultsView::EnableMenuCommands() {
  TResultsView::EnableMenuCommands();
  TAnalysis* run = GetAnalysis();
  TTableObject* group = GetTableObject();
  // Switching the display needs a finished run with table results; until then the command is not
  // enabled here.
  if (ProvidesTableCommands() && run != nullptr && run->GetState() == kRunFinished && group != nullptr &&
      group->GetTableResults() != nullptr) {
    Enable(cToggleTableDisplay, true);
    const std::string text =
        GetIndString(kTableDisplayTexts, int16_t(kModeZeroText + group->GetTableResults()->GetDisplayMode()));
    // An empty text leaves the menu item's wording as it was.
    if (!text.empty()) SetMenuCommandText(cToggleTableDisplay, text);
  }
  Enable(cCopy, true);
  // While the table is attached to printing, its printer's commands are the view's too.
  if (TResultTableView* table = TableView(); table != nullptr && table->GetPrinter() != nullptr)
    table->GetPrinter()->EnableMenuCommands();
}

bool TTableResultsView::HandleMenuCommand(CommandNumber command) {
  // The attached printer is asked first, so a command it takes does not reach the view's own
  // handling.
  if (TResultTableView* table = TableView(); table != nullptr && table->GetPrinter() != nullptr &&
                                             table->GetPrinter()->DoMenuCommand(command))
    return true;
  if (command == cCopy) {
    PostCommand(new TResultsCopyCommand(this));
    return true;
  }
  if (command == cToggleTableDisplay) {
    TTableObject* group = GetTableObject();
    // The command counts as handled even without a table and is not passed on to the inherited
    // view.
    if (group == nullptr) return true;
    group->ToggleDisplayMode(true);
    // The mode and the stored widths are part of what the results write, so the document has to
    // learn that they changed.
    if (TDocument* document = GetDocument()) document->StoredDataChanged(cToggleTableDisplay, this);
    return true;
  }
  return TResultsView::HandleMenuCommand(command);
}

void TTableResultsView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  // The posted run arrives as changeData and is attached here. This branch returns, so the
  // inherited update does not see the change.
  if (change == kResultsPosted) {
    auto* run = static_cast<TAnalysis*>(changeData);
    if (run == nullptr) RequireThrow();
    AttachAnalysis(run, false);
    DrawStatusBadge(true);
    return;
  }
  // A failed run skips the refilling and goes straight to the inherited update.
  if (change == kRunEnded && GetAnalysis() != nullptr && GetAnalysis()->GetState() != kRunFailed) {
    if (TTableObject* group = GetTableObject()) {
      if (TResultTableView* table = group->GetTableView(); table != nullptr && table->GetCellDrawer() != nullptr)
        table->GetCellDrawer()->MarkShownRowsStale();
      // The order matters: rows are marked stale and counted again, the columns are sized,
      // carried-over styles are applied, and only then is the figure fitted, because its natural
      // size depends on all of these.
      group->ConfigureTable();
      group->ResetStoredWidths();
    }
    // The styles a recalculated view carried over are applied once its table is filled.
    try {
      if (TAnalysisArgs* args = GetAnalysis()->GetArgs(); args != nullptr && args->GetStoredStyleSheet() != nullptr) {
        ApplyStyleSheet(args->GetStoredStyleSheet(), 0, true);
        // Dropped once applied, so that the next recalculation does not lay the old styles over
        // later changes. If applying them throws, the sheet stays stored, and the fitting and the
        // inherited update still take place.
        args->SetStoredStyleSheet(nullptr);
      }
    } catch (const std::exception&) {
    }
    FitToTable(true);
  }
  TResultsView::DoUpdate(change, changedObject, changeData);
}

// The height may grow or shrink, within a limit that yields only to the present height. A table
// wanting 500 with room for 100 in a figure 180 high stays at 180; one wanting 120 in the same
// place gets 120.
void TTableResultsView::FitToTable(bool redraw) {
  TTableObject* group = GetTableObject();
  if (group == nullptr || group->GetTableView() == nullptr || group->GetTableResults() == nullptr) return;
  const VRect bounds = GetBounds();
  // The part of the figure outside the table object, which stays the same whatever the table's
  // size.
  const int32_t around = bounds.Height() - group->GetFrame().Height();
  const int32_t wanted = around + group->GetNaturalHeight();
  // No further than the bottom of the page the figure starts on (the first page that ends below
  // its top), so that it prints whole.
  // Wider, never narrower, to show every column whole (a long motif name or pattern), no further
  // than the right of that page.
  const int32_t wantedWidth = bounds.Width() - group->GetFrame().Width() + group->GetNaturalWidth();
  // These maxima hold when the figure has no parent or lies on none of its pages.
  int32_t limit = kMaxFittedTableHeight;
  int32_t widthLimit = kMaxFittedTableWidth;
  if (MFigureContainer* parent = GetParent()) {
    std::vector<VRect> pages;
    int32_t gap = 0;
    parent->GetPageAreas(pages, gap);
    for (const VRect& page : pages)
      if (page.bottom > bounds.top && bounds.left < page.right && bounds.right > page.left) {
        // With pages from 0 to 700 and 720 to 1420, a figure starting at 600 may be 100 high. One
        // starting in the gap at 710 takes the second page and may be 710 high.
        limit = page.bottom - bounds.top;
        widthLimit = page.right - bounds.left;
        break;
      }
  }
  // Nor over a figure below it or beside it (one placed while this figure's run was still going,
  // when it was smaller): it stops short of it by the room the notebook leaves between figures.
  limit = std::min(limit, RoomBeforeFigure(true, 0));
  // A figure too near the page's end to show much keeps room for its title and a few rows.
  const int32_t height = std::max(std::min(wanted, limit), std::min(wanted, bounds.Height()));
  // The room beside is measured with the height just chosen, since a taller figure can come level
  // with neighbours it did not reach before.
  widthLimit = std::min(widthLimit, RoomBeforeFigure(false, height));
  // A figure 400 wide that wants 650 with room for 600 becomes 600 wide; with room for only 350 it
  // keeps its 400.
  const int32_t width = std::max(bounds.Width(), std::min(wantedWidth, widthLimit));

  if (height == bounds.Height() && width == bounds.Width()) {
    group->LayoutChildren();  // the note follows the filled table
    return;
  }
  SetBounds(VRect{bounds.top, bounds.left, bounds.top + height, bounds.left + width}, redraw);
}

// Answers the greatest height (below) or width (beside) the inner bounds can take before the
// nearest neighbour. The height argument matters only for the room beside.
int32_t TTableResultsView::RoomBeforeFigure(bool below, int32_t height) const {
  const VRect bounds = GetBounds(), outer = GetOuterBounds();
  // The outer bounds the figure would have at its new height (beside) or as they are (below).
  VRect reach = outer;
  // The distance from inner to outer bottom is kept and added to the new height.
  if (!below) reach.bottom = outer.bottom - bounds.bottom + bounds.top + height;
  // Stays at this value when no neighbour stands in the way; the caller takes the smaller of it
  // and its own limit.
  int32_t room = INT32_MAX;
  TView* container = GetSuperView();
  if (container == nullptr || GetParent() == nullptr) return room;
  for (TView* view : container->GetSubViews()) {
    auto* figure = dynamic_cast<TChildView*>(view);
    if (figure == nullptr || figure == this) continue;
    const VRect other = figure->GetOuterBounds();
    if (below) {
      // Only figures that start at or below this one's outer bottom and share some of its width
      // count. One that already overlaps it from higher up sets no limit.
      if (other.top < reach.bottom || other.left >= reach.right || other.right <= reach.left) continue;
      // A neighbour at 500, a spacing of 10, an outer margin of 4 and a top of 200 leave 500 - 10
      // - 4 - 200 = 286.
      room = std::min(room, other.top - kFigureSpacing - (outer.bottom - bounds.bottom) - bounds.top);
    } else {
      // The same test turned sideways: the neighbour must start at or beyond the right edge and
      // share some of the height to be reached.
      if (other.left < reach.right || other.top >= reach.bottom || other.bottom <= reach.top) continue;
      room = std::min(room, other.left - kFigureSpacing - (outer.right - bounds.right) - bounds.left);
    }
  }
  return room;
}

void TTableResultsView::DoActivate(bool active) {
  TResultsView::DoActivate(active);
  if (active) return;
  // No longer worked in, the figure shows its rows from the first again, as the note under them
  // counts them and as it prints.
  if (GetParent() != nullptr) ShowRowsFromTheFirst();
  // The column widths are put into the results on leaving the figure, but only for a finished run.
  if (GetAnalysis() == nullptr || GetAnalysis()->GetState() != kRunFinished) return;
  if (TTableObject* group = GetTableObject())
    if (TResultTableView* table = group->GetTableView()) table->SaveColumnWidths();
}

void TTableResultsView::ShowRowsFromTheFirst() {
  TResultTableView* table = TableView();
  TTablePane* cells = table != nullptr ? table->GetCellsPane() : nullptr;
  TScroller* scroller = cells != nullptr ? static_cast<TView*>(cells)->GetScroller(true) : nullptr;
  // A table already at its first row keeps its cached picture and is not redrawn.
  if (scroller == nullptr || scroller->GetTranslation() == VPoint{}) return;
  // The title panes follow the cells pane's scroller.
  scroller->ScrollTo(VPoint{}, false);
  // The cached picture still shows the scrolled rows, so it has to go before the figure is drawn
  // again.
  DiscardCachedPicture();
  ForceRedraw();
}

void TTableResultsView::SelectAllParts() {
  if (TTableObject* group = GetTableObject()) return group->SelectAllCells();
  TResultsView::SelectAllParts();
}

std::string TTableResultsView::SelectionText() {
  TTableObject* group = GetTableObject();
  if (group == nullptr) return {};
  TOutputTitle* title = group->GetTitlePart();
  TResultTableView* table = group->GetTableView();
  return CellsText(title != nullptr && title->IsPartSelected(), table != nullptr ? table->GetSelection() : TGridViewDesignator());
}

// Unlike SelectionText this takes the title whenever there is one, and the cells a Select All
// would cover, while the user's selection stays as it is.
std::string TTableResultsView::TableText() {
  TTableObject* group = GetTableObject();
  if (group == nullptr) return {};
  TResultTableView* table = group->GetTableView();
  return CellsText(group->GetTitlePart() != nullptr, table != nullptr ? table->CellsOfSelectAll() : TGridViewDesignator());
}

void TTableResultsView::WriteText(CStream_AC& stream) {
  const std::string text = TableText();
  stream.WriteBytes(text.data(), int64_t(text.size()));
}

// With column titles A and B and a row titled x holding 1 and 2, the lines are TAB A TAB B return,
// then x TAB 1 TAB 2 return. If no cells are given, the title stands alone without a return after
// it.
std::string TTableResultsView::CellsText(bool withTitle, const TGridViewDesignator& cells) {
  std::string text;
  TTableObject* group = GetTableObject();
  if (group == nullptr) return text;
  if (TOutputTitle* title = group->GetTitlePart(); withTitle && title != nullptr) text += title->GetText();
  TResultTableView* table = group->GetTableView();
  if (table == nullptr || cells.IsEmpty()) return text;
  const GridCellRect bounds = cells.Bounds();
  TResultCellDrawer* drawer = table->GetCellDrawer();
  std::string lines;
  // Ends the title's line; without a title the text starts directly with the cells.
  if (!text.empty()) lines += kReturn;
  // The corner is never selected: a TAB stands for it when the bounds start there.
  if (bounds.top == 0 && bounds.left == 0) lines += kTab;
  for (int32_t row = bounds.top; row < bounds.bottom; ++row) {
    bool first = true;
    for (int32_t column = bounds.left; column < bounds.right; ++column) {
      // A cell outside the selection leaves no gap: with columns 1 and 3 selected, their texts
      // stand next to each other with a single TAB between them.
      if (!cells.Contains(row, column)) continue;
      // Cells are separated by TABs: a TAB goes before every cell but the row's first, so that no
      // line ends with one (the corner's TAB above is the title line's separator).
      if (!first) lines += kTab;
      first = false;
      Str255 cell;
      if (drawer != nullptr) drawer->GetCellString(TableCell{row, column}, cell);
      lines += cell;
    }
    // Written for each row within the bounds, so a row without a selected cell becomes an empty
    // line.
    lines += kReturn;
  }
  return text + lines;
}

// The cast away from const serves the lookup alone, so that const methods such as IsEditing can
// use it.
TResultTableView* TTableResultsView::TableView() const {
  auto* group = dynamic_cast<TTableObject*>(const_cast<TTableResultsView*>(this)->FindSubView(kTableObjectID));
  return group != nullptr ? group->GetTableView() : nullptr;
}

bool TTableResultsView::EditResultsFormat() {
  const int32_t part = ResultsFormatPart();
  // Set back before any return, so that a request for a certain part holds for one opening only
  // and the next one starts at the title again.
  ResultsFormatPart() = 1;
  // The formats edited are those of the run's first results item; without a run, or with an item
  // that is no table, there is nothing to edit.
  auto* results = GetAnalysis() != nullptr ? dynamic_cast<TTableResults*>(GetAnalysis()->GetResultsItem(1)) : nullptr;
  if (results == nullptr) return false;
  std::unique_ptr<TControlPanelWindow> window(MakeControlPanelWindow(kResultFormattingWindow));
  if (window == nullptr) ThrowCException(memFullErr);
  TResidueAxisFormat* axis = results->GetAxisFormat();
  TTitleFormat* title = results->GetTitleFormat();
  if (axis != nullptr) window->AddItem(axis, false);
  if (title != nullptr) window->AddItem(title, false);
  TControlPanelItem* shown = nullptr;
  if (part == kFormatTitleItem) shown = title;
  else if (part == kFormatAxisItem) shown = axis;
  // If the part asked for has no format object, the window is given no item to start with.
  return window->RunModal(shown);
}

void TTableResultsView::AttachPrintHandler() {
  TResultTableView* table = TableView();
  // A printer already attached is kept, so repeated calls do not replace it.
  if (table != nullptr && table->GetPrinter() == nullptr)
    table->MakePrinter(GetInfo() != nullptr ? GetInfo()->GetName() : Str255());
}

void TTableResultsView::DetachPrintHandler() {
  if (TResultTableView* table = TableView()) table->RemovePrinter();
}

TView* TTableResultsView::GetPrintView() {
  TResultTableView* table = TableView();
  // With a table, the table alone is printed; otherwise the whole view is.
  return table != nullptr ? static_cast<TView*>(table) : this;
}

// Changes the figure's size while the table inside keeps its own. It uses the table without
// testing it, so callers must have made sure there is one, as BeginEditing and EndEditing do.
void TTableResultsView::ResizeKeepingTable(const VPoint& delta) {
  TResultTableView* table = TableView();
  const SizeDeterminer h = table->GetSizeDeterminer(hSel), v = table->GetSizeDeterminer(vSel);
  // Fixed for the time of SetBounds so that the table does not follow the figure's new size; the
  // former settings are put back afterwards.
  table->SetSizeDeterminer(sizeFixed, sizeFixed);
  VRect bounds = GetBounds();
  bounds.bottom += delta.v;
  bounds.right += delta.h;
  SetBounds(bounds, true);
  table->SetSizeDeterminer(h, v);
}

void TTableResultsView::BeginEditing() {
  TResultTableView* table = TableView();
  // A table that already has scroll bars is left alone, so a second call does not enlarge the
  // figure again.
  if (table == nullptr || table->HasScrollBars()) return;
  table->ShowScrollBars();
  ResizeKeepingTable(VPoint{kFigureScrollBarRoom, kFigureScrollBarRoom});
}

void TTableResultsView::EndEditing() {
  TResultTableView* table = TableView();
  if (table == nullptr || !table->HasScrollBars()) return;
  table->HideScrollBars();
  // Takes back exactly the room BeginEditing added; the test above keeps the figure from shrinking
  // when no editing was under way.
  ResizeKeepingTable(VPoint{-kFigureScrollBarRoom, -kFigureScrollBarRoom});
}

bool TTableResultsView::IsEditing() const {
  TResultTableView* table = TableView();
  // The scroll bars are the sole record of the editing state, so showing or hiding them elsewhere
  // would also change this answer.
  return table != nullptr && table->HasScrollBars();
}

// ---- TSummaryResultsView -------------------------------------------------------------------------

MCopyable* TSummaryResultsView::Clone(TEventHandler* handler) const { return new TSummaryResultsView(*this, handler); }

TSummaryResults* TSummaryResultsView::GetSummaryResults() {
  TTableObject* group = GetTableObject();
  return group != nullptr ? dynamic_cast<TSummaryResults*>(group->GetTableResults()) : nullptr;
}

std::vector<int32_t> TSummaryResultsView::SelectedRows() {
  std::vector<int32_t> rows;
  TTableObject* group = GetTableObject();
  TResultTableView* table = group != nullptr ? group->GetTableView() : nullptr;
  if (table == nullptr || table->GetSelection().IsEmpty()) return rows;
  const TGridViewDesignator& selection = table->GetSelection();
  const GridCellRect bounds = selection.Bounds();
  // Starts at row 1 because row 0 holds the column titles. Rows come out in ascending order, and
  // the break lists a row once however many of its cells are selected.
  for (int32_t row = std::max(bounds.top, 1); row < bounds.bottom; ++row)
    for (int32_t column = bounds.left; column < bounds.right; ++column)
      if (selection.Contains(row, column)) {
        rows.push_back(row);
        break;
      }
  return rows;
}

void TSummaryResultsView::EnableMenuCommands() {
  TTableResultsView::EnableMenuCommands();
  // SelectedRows leaves out the title row, so a selection of column titles alone keeps these
  // commands disabled.
  const bool selected = !SelectedRows().empty();
  for (CommandNumber command : {cOpenSelectedSequences, cAnalyseSelectedSequences, cShowSelectedSequenceInfo})
    Enable(command, selected);
}

bool TSummaryResultsView::HandleMenuCommand(CommandNumber command) {
  switch (command) {
    case cOpenSelectedSequences: OpenSelectedSequences(); return true;
    case cAnalyseSelectedSequences: AnalyseSelectedSequences(); return true;
    case cShowSelectedSequenceInfo: ShowSelectedSequenceInfo(); return true;
    default: return TTableResultsView::HandleMenuCommand(command);
  }
}

void TSummaryResultsView::OpenSelectedSequences() {
  TSummaryResults* summary = GetSummaryResults();
  if (summary == nullptr || summary->GetReferences() == nullptr) RequireThrow();
  TApplication* app = TApplication::Get();
  if (app == nullptr) return;
  for (int32_t row : SelectedRows()) {
    // Row n stands for reference n; rows beyond the last reference have no sequence and are
    // skipped.
    if (row > summary->GetReferences()->GetCount()) continue;
    FSSpec file;
    // A sequence whose file is not found is passed over, and the remaining rows are still opened.
    if (!summary->GetReferences()->ReferenceAt(row)->ResolveFile(file)) continue;
    std::unique_ptr<TFile> document(app->MakeFile(cOpen));
    FailOSErr(document->Specify(file));
    document->ReadTypeAndCreator();
    // Until this point the unique_ptr deletes the document if an earlier step throws; release then
    // hands it over to the application.
    app->OpenOld(cOpen, document.release());
  }
}

bool TSummaryResultsView::AnalyseSelectedSequences() {
  TSummaryResults* summary = GetSummaryResults();
  TAnalysis* run = GetAnalysis();
  if (summary == nullptr || summary->GetReferences() == nullptr || run == nullptr) RequireThrow();
  TSequenceSpecifierList inputs;
  for (int32_t row : SelectedRows())
    if (row <= summary->GetReferences()->GetCount())
      inputs.AppendSpecifier(summary->GetReferences()->ReferenceAt(row)->Clone(nullptr));
  // Ends before a run is made when no selected row has a reference.
  if (inputs.GetCount() == 0) return false;
  // The new run starts from this one's settings; its inputs are then replaced by copies of the
  // selected references, so the summary's own stay untouched.
  std::unique_ptr<TAnalysis> analysis = run->CloneWithoutResults();
  const int32_t kind = analysis->GetInputArgs() != nullptr ? analysis->GetInputArgs()->GetSequenceKind() : 1;
  analysis->SetInputArgs(std::make_unique<TInputArgs>(&inputs, kind));
  // The copied arguments may carry the summary mode of this run, which is switched off for the new
  // one.
  if (analysis->GetArgs() != nullptr) analysis->GetArgs()->SetSummaryMode(false);
  // Set once inputs and arguments are in place, just before the run goes to the server. Without a
  // server the answer is false and the new run is deleted.
  analysis->SetState(kRunReady);
  return gAnalysisServer != nullptr && gAnalysisServer->SetUpAnalysis(std::move(analysis));
}

void TSummaryResultsView::ShowSelectedSequenceInfo() {
  TSummaryResults* summary = GetSummaryResults();
  if (summary == nullptr || summary->GetReferences() == nullptr) RequireThrow();
  for (int32_t row : SelectedRows())
    if (row <= summary->GetReferences()->GetCount()) ShowSpecifiedSequenceInfo(*summary->GetReferences()->ReferenceAt(row));
}

void TSummaryResultsView::MakeInfo() { fInfo = std::make_unique<TSummaryInfo>(this); }

TInfoView* TSummaryInfo::MakeInfoView() { return MakeInfoViewOfClass<TSummaryInfoView>(*this, kSummaryInfoView); }

void TSummaryInfoView::ShowAll(bool redraw) {
  TAnalysisInfoView::ShowAll(redraw);
  auto* view = GetInfo() != nullptr ? dynamic_cast<TSummaryResultsView*>(GetInfo()->GetOwner()) : nullptr;
  auto* count = dynamic_cast<TStaticText*>(FindSubView('numb'));
  if (view == nullptr || count == nullptr) return;
  TSummaryResults* summary = view->GetSummaryResults();
  const Str255 text = std::to_string(summary != nullptr ? summary->CountSummarisedSequences() : 0);
  // Compared first, so an unchanged count causes no redraw.
  if (count->GetText() != text) count->SetText(text, redraw);
}

int16_t TSummaryResultsView::GetInputStatus() {
  TSummaryResults* summary = GetSummaryResults();
  if (summary == nullptr || summary->GetReferences() == nullptr) return 0;
  for (int32_t i = 1; i <= summary->GetReferences()->GetCount(); ++i) {
    TSequenceReference* reference = summary->GetReferences()->ReferenceAt(i);
    SequenceSummary described;
    // One sequence that cannot be described, or whose modification date differs from the recorded
    // one, is enough for status 1, and the rest are not looked at. Without references the answer
    // is 0.
    if (!reference->DescribeSequence(described) || described.modificationDate != reference->GetModificationDate())
      return 1;
  }
  return 0;
}

void TSummaryResultsView::ForEachInput(const std::function<void(TObject*)>& visitor) {
  TSummaryResults* summary = GetSummaryResults();
  if (summary == nullptr || summary->GetReferences() == nullptr) return;
  // References are numbered from 1. The visitor gets the summary's own objects, not copies.
  for (int32_t i = 1; i <= summary->GetReferences()->GetCount(); ++i) visitor(summary->GetReferences()->ReferenceAt(i));
}

void RegisterTableResultsViewClasses() {
  RegisterClass<TTableObject>("TTableObject");
  RegisterClass<TTableResultsView>("TTableResultsView");
  RegisterClass<TTextTableResultsView>("TTextTableResultsView");
  RegisterClass<TSummaryResultsView>("TSummaryResultsView");
  RegisterClass<TSummaryInfoView>("TSummaryInfoView");
}
