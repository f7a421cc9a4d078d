/*
 * Shows the start and stop columns of a codon table as coloured dots and lets a click switch them.
 * TCodonCellsView handles the marker columns itself, leaves the others to its base class and posts
 * a TCodonTracker when a marker cell is pressed. The tracker records the row's texts when it is
 * made and frames the cell while the mouse is down. Perform then writes the new marks through the
 * table view, and Undo puts the recorded texts back.
 */
#include "tables/CodonCells.h"

#include <algorithm>

#include "platform/framework/Document.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "tables/CodonTable.h"
#include "tables/TableDataView.h"
#include "tables/TableEntry.h"
#include "ui/ColorState.h"

namespace {

constexpr RGBColor kStartColor{0, 0xFFFF, 0};
constexpr RGBColor kStopColor{0xFFFF, 0, 0};
// White paints over the tracking frame, so erasing it this way relies on a white cell background.
constexpr RGBColor kErasedColor{0xFFFF, 0xFFFF, 0xFFFF};
constexpr int16_t kMarkerColumnWidth = 40;

}  // namespace

// ---- TCodonCellsView ----------------------------------------------------------------------------

TCodonCellsView::TCodonCellsView(int32_t startColumn, int32_t stopColumn, int32_t totalColumn)
    : fStopColumn(stopColumn), fStartColumn(startColumn), fTotalColumn(totalColumn) {}

void TCodonCellsView::SetTableView(TTableDataView* view) {
  TTableCellsView::SetTableView(view);
  if (view != nullptr) view->SetOptions(view->GetOptions() | kTableFixedSize);
}

void TCodonCellsView::RemoveInvalidCells(TGridViewDesignator& cells) const {
  if (cells.IsEmpty()) return;
  // The rectangle's bottom is exclusive and the set may reach below the last row, so one is added
  // to the larger value. With 64 rows and bounds ending at 65, rows 0 to 65 are cleared.
  const int32_t bottom = std::max(GetNumberOfRows(), cells.Bounds().bottom) + 1;
  for (int32_t column : {fStartColumn, fStopColumn})
    if (column > 0) cells.RemoveRect(GridCellRect{0, column, bottom, column + 1});
}

void TCodonCellsView::InsColBefore(int32_t before, int32_t count, int32_t width) {
  TTableCellsView::InsColBefore(before, count, width);
  // The marker columns are narrow, here and among the column titles.
  TView* titles = fTableView != nullptr ? static_cast<TView*>(fTableView->GetColumnsPane()) : nullptr;
  for (int32_t column : {fStartColumn, fStopColumn}) {
    // Only marker columns among the new ones get the narrow width: inserting 2 before column 3
    // covers columns 3 and 4. The base class has to add them first, or there would be no column to
    // set.
    if (column < before || column >= before + count || column > GetNumberOfColumns()) continue;
    SetColWidth(column, 1, kMarkerColumnWidth);
    if (auto* grid = dynamic_cast<TGridView*>(titles); grid != nullptr && column <= grid->GetNumberOfColumns())
      grid->SetColWidth(column, 1, kMarkerColumnWidth);
  }
}

int16_t TCodonCellsView::GetCursorId(const VPoint& where) const {
  GridCell cell;
  if (GetCell(where, cell) && IsMarkerColumn(cell.column)) return kMarkerCellCursor;
  return TTableCellsView::GetCursorId(where);
}

void TCodonCellsView::DrawCell(const GridCell& cell, const VRect& rect) {
  if (!IsMarkerColumn(cell.column)) {
    TTableCellsView::DrawCell(cell, rect);
    return;
  }
  if (GetCellText(cell) == kCodonMarker) {
    // A dot half as high as the cell, in its middle: green for start, red for stop.
    const int32_t diameter = std::max(2, rect.Height() / 2);
    // In a cell 13 high and 40 wide the dot is 6 across, with 3 above it and 17 to its left.
    const int32_t top = rect.top + (rect.Height() - diameter) / 2;
    const int32_t left = rect.left + (rect.Width() - diameter) / 2;
    CPenAndColorsSaver saver;
    const RGBColor& color = cell.column == fStartColumn ? kStartColor : kStopColor;
    RGBForeColor(&color);
    Rect dot = ViewToQDRect(VRect{top, left, top + diameter, left + diameter});
    PaintOval(&dot);
  }
  // Marker cells bypass the base class's drawing, so their lines are drawn here, with or without a
  // dot.
  DrawCellLines(rect);
}

bool TCodonCellsView::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) {
  GridCell cell;
  if (fTableView != nullptr && HitTest(where, cell) == kHitCell && IsMarkerColumn(cell.column)) {
    PostCommand(new TCodonTracker(this, cell, where));
    return true;
  }
  return TTableCellsView::DoMouseCommand(where, event, hysteresis);
}

// ---- TCodonTracker ------------------------------------------------------------------------------

TCodonTracker::TCodonTracker(TCodonCellsView* pane, const GridCell& cell, const VPoint& where)
    : TTracker(cell.column == pane->GetStopColumn() ? cStopCodonMark : cStartCodonMark, pane->GetTableView(), true,
               true, pane->GetTableView() != nullptr ? pane->GetTableView()->GetDocument() : nullptr, pane,
               pane->GetScroller(), where),
      fPane(pane),
      fStartColumn(pane->GetStartColumn()),
      fStopColumn(pane->GetStopColumn()),
      fTotalColumn(pane->GetTotalColumn()),
      fCell(cell) {
  fConstrainToView = false;
  // Perform decides from these recorded texts and not from the cells, so running it again after
  // Undo sets the same marks.
  fAminoAcid = Text(1);
  fTotal = fTotalColumn > 0 ? Text(fTotalColumn) : Str255();
  fStart = Text(fStartColumn);
  fStop = Text(fStopColumn);
}

// Without a table view the answer is empty text, the same as for an empty cell.
Str255 TCodonTracker::Text(int32_t column) const {
  TTableDataView* view = fPane->GetTableView();
  return view != nullptr ? view->GetCellText(TableCell{fCell.row, column}) : Str255();
}

void TCodonTracker::Set(int32_t column, const Str255& text) {
  if (TTableDataView* view = fPane->GetTableView()) (void)view->SetCellText(TableCell{fCell.row, column}, text, true);
}

void TCodonTracker::FrameCell(bool inside) {
  FocusSaver saver;
  if (!fPane->Focus()) return;
  CPenAndColorsSaver pen;
  PenNormal();
  Pattern gray;
  GetQDGlobalsGray(&gray);
  PenPat(&gray);
  const RGBColor& color = !inside ? kErasedColor : fCell.column == fStartColumn ? kStartColor : kStopColor;
  RGBForeColor(&color);
  VRect r = fPane->GetCellRect(fCell);
  r.bottom -= 1;
  r.right -= 1;
  Rect qd = fPane->ViewToQDRect(r);
  FrameRect(&qd);
}

// The frame is redrawn on the press and when the mouse crosses the cell's edge, not on every move.
// A release inside returns the tracker, so that its change goes ahead.
TTracker* TCodonTracker::TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool) {
  VRect inner = fPane->GetCellRect(fCell);
  InsetVRect(inner, fPane->GetColumnSpacing() / 2, fPane->GetRowSpacing() / 2);
  const bool inside = VPtInRect(next, inner);
  if (phase == trackPress || inside != fInside) FrameCell(inside);
  fInside = inside;
  if (phase != trackRelease) return this;
  FrameCell(false);
  // The white frame may have covered part of the cell's content, so the cell is drawn afresh.
  fPane->InvalidateCell(fCell);
  // Released outside the cell: the click does nothing.
  return inside ? this : nullptr;
}

// The table data decides which cells belong with this row; all of them are redrawn, as a change in
// one row can show in the others.
void TCodonTracker::RefreshGroup() {
  TTableDataView* view = fPane->GetTableView();
  if (view == nullptr || view->GetTableData() == nullptr) return;
  TGridViewDesignator cells;
  view->GetTableData()->AddCellToSelection(TableCell{fCell.row, 2}, cells);
  for (const GridCellRect& r : cells.Rects())
    for (int32_t row = r.top; row < r.bottom; ++row)
      for (int32_t column = r.left; column < r.right; ++column) fPane->InvalidateCell(GridCell{row, column});
}

void TCodonTracker::Perform() {
  TTableDataView* view = fPane->GetTableView();
  if (view == nullptr) return;
  view->CommitEntry(true);
  // Brings the entry to the row's amino acid cell, ready for typing. The cell is selected only if
  // the entry could move there and it is not selected already.
  auto moveEntryToAminoAcid = [&] {
    if (TTableEntryBehavior* entry = view->GetEntryBehavior()) {
      const TableCell cell{fCell.row, 1};
      if (entry->MoveEntryTo(cell, true) && !view->IsCellSelected(cell)) view->SelectCell(cell, false, true, true);
    }
  };
  if (fCell.column == fStartColumn) {
    // A click on an empty cell sets the mark and a click on a filled one clears it; either way a
    // stop mark in the row goes.
    Set(fStartColumn, fStart.empty() ? kCodonMarker : Str255());
    if (fStop == kCodonMarker) Set(fStopColumn, {});
    // A start codon keeps its amino acid, so column 1 is not written; the entry moves there only
    // when it is empty.
    if (fAminoAcid.empty()) {
      RefreshGroup();
      moveEntryToAminoAcid();
    }
    return;
  }
  Set(fStopColumn, fStop.empty() ? kCodonMarker : Str255());
  if (fStart == kCodonMarker) Set(fStartColumn, {});
  if (!fAminoAcid.empty()) {
    fPane->DispatchEvent(kTableChangedEvent, fPane, nullptr);
    // The group is looked up while column 1 still holds the amino acid, since the table data may
    // answer differently once it is cleared.
    RefreshGroup();
    // A stop codon codes for no amino acid.
    Set(1, {});
  } else {
    moveEntryToAminoAcid();
  }
  if (fTotalColumn > 0) RefreshGroup();
}

void TCodonTracker::Undo() {
  TTableDataView* view = fPane->GetTableView();
  if (view == nullptr) return;
  view->CommitEntry(true);
  bool group = false;
  // The markers first, so that the amino acid is read with the row's class as it was.
  if (Text(fStartColumn) != fStart) Set(fStartColumn, fStart);
  if (Text(fStopColumn) != fStop) Set(fStopColumn, fStop);
  if (Text(1) != fAminoAcid) {
    Set(1, fAminoAcid);
    group = true;
  }
  // Compared after the marks and the amino acid are back, so the total is written only if it still
  // differs from the record.
  if (fTotalColumn > 0 && Text(fTotalColumn) != fTotal) {
    Set(fTotalColumn, fTotal);
    group = true;
  }
  if (group) RefreshGroup();
  fPane->DispatchEvent(kTableChangedEvent, fPane, nullptr);
}

// The strings are the names the classes are registered under and do not follow a renaming of the
// C++ classes.
void RegisterCodonCellClasses() {
  RegisterClass<TMapCells>("TMapCells");
  RegisterClass<TFreqCells>("TFreqCells");
  RegisterClass<TCodonCellsView>("TCodonCellsView");
}
