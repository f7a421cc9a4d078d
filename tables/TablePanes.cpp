/*
 * Runs the panes of a table view (body cells, row titles, column titles and the corner) and the
 * commands their mouse presses start. A press is hit-tested in its pane and becomes either a
 * sizer, which works in the table view's coordinates and sets widths through that view, or a
 * selector, which tracks cells in the pane and can carry selected titles over to the body.
 * Selectors announce the change at release, sizers after each width change. The row behaviours at
 * the end answer grid events by working out one list of heights or metrics and giving it to all
 * their panes, which keeps the rows level.
 */
#include "tables/TablePanes.h"

#include <algorithm>

#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"

#include "platform/framework/Scroller.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "tables/TableDataView.h"
#include "tables/TableEntry.h"
#include "ui/ColorState.h"
#include "ui/FormatString.h"

namespace {

bool HasModifier(const TToolboxEvent* event) {
  return event != nullptr && (event->IsShiftKeyPressed() || event->IsCommandKeyPressed());
}

Pattern BlackPattern() {
  Pattern p;
  GetQDGlobalsBlack(&p);
  return p;
}

// Clears a pane's selection, redrawing it when it is shown.
void ClearPane(TTablePane* pane) {
  if (pane != nullptr) pane->DeselectAll(pane->IsShown());
}

}  // namespace

// ---- TTablePane -------------------------------------------------------------------------------

bool TTablePane::IsValidCell(const GridCell& cell) const {
  // The range test comes first; then a one-cell set goes through RemoveInvalidCells, so this
  // answer and SetSelection follow the same rule. Rectangles exclude their far edges: row 3,
  // column 2 becomes {3, 2, 4, 3}.
  if (cell.row < 1 || cell.row > GetNumberOfRows() || cell.column < 1 || cell.column > GetNumberOfColumns())
    return false;
  TGridViewDesignator one(GridCellRect{cell.row, cell.column, cell.row + 1, cell.column + 1});
  RemoveInvalidCells(one);
  return !one.IsEmpty();
}

// Invalid cells are dropped from a copy before the inherited call, so the caller's set stays as it
// was. The copy may end up empty and is passed on all the same.
void TTablePane::SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) {
  TGridViewDesignator valid = cells;
  RemoveInvalidCells(valid);
  TStyleGridView::SetSelection(valid, extend, highlight);
}

Str255 TTablePane::GetCellText(const GridCell& cell) const {
  if (fTableView == nullptr) return TStyleGridView::GetCellText(cell);
  return fTableView->GetCellText(ToTableCell(cell));
}

void TTablePane::DrawCell(const GridCell& cell, const VRect& rect) {
  // The field does not paint over the cell (the cell's highlight shows through it), so the
  // cell's stored text drawn under a different text being typed garbled both. Paper and
  // pictures show no field: there the cell draws its text.
  const TTableEntryView* field = fTableView != nullptr ? fTableView->GetEntryView() : nullptr;
  const bool onScreen = framework::GetFocusPortOverride().port == nullptr && !framework::IsDrawingIntoPicture();
  if (onScreen && field != nullptr && field->CoversCell(ToTableCell(cell))) {
    DrawCellLines(rect);
    return;
  }
  // Where the floating field does not show (paper, a picture, a window behind a question, which
  // hides it), the cell shows what was typed into it and not yet stored, as the field did: a
  // page printed in the middle of typing, or the window seen behind "Save the changes?", showed
  // the cell's older text.
  const TTableEntryBehavior* entry = fTableView != nullptr ? fTableView->GetEntryBehavior() : nullptr;
  // The entry holds its cell in table numbering, so the pane's cell is converted before the two
  // are compared.
  if (field != nullptr && field->FloatsInCell() && entry != nullptr && entry->IsEdited() &&
      entry->GetEntryCell() == ToTableCell(cell)) {
    DrawCellShowing(cell, rect, field->GetEntryText());
    return;
  }
  TStyleGridView::DrawCell(cell, rect);
}

void TTablePane::UpdateScrollerLimits(bool redraw) {
  // The far edges in 64 bits, pinned: a pane as wide as the 32-bit coordinates go (tens of
  // thousands of wide columns) overflowed when its slack was added.
  auto edge = [](int64_t far) { return VCoordinate(std::min<int64_t>(far, INT32_MAX)); };
  // The limit is the pane's far edge, not its size: a pane at 40 that is 500 wide gives 540, plus
  // kPaneSlack when HasSlack() is true. Slack is added horizontally only.
  if (TScroller* scroller = GetScroller(true))
    scroller->SetContentSize(VPoint{edge(int64_t(fLocation.v) + fSize.v),
                                    edge(int64_t(fLocation.h) + fSize.h + (HasSlack() ? kPaneSlack : 0))},
                             redraw);
}

void TTablePane::SetFrame(const VRect& frame, bool invalidate) {
  TStyleGridView::SetFrame(frame, invalidate);
  // Fitting the last column can change the pane's size and so lead back here; the flag ends that
  // recursion. Being static, it is shared by all panes, so a frame change of another pane during
  // the fit starts no second one.
  static bool fitting = false;
  if (fitting || !HasSlack() || fTableView == nullptr || !(fTableView->GetOptions() & kTableStretchLastColumn)) return;
  fitting = true;
  FitLastColumn(invalidate);
  fitting = false;
}

bool TTablePane::SizeByClick(TableHit hit, const GridCell& cell, const VPoint& where, TToolboxEvent* event) {
  if (fTableView == nullptr) return false;
  // The sizers measure against the table view's columns, so the point is moved from pane to table
  // view coordinates first.
  VPoint point = where;
  fTableView->AddSubviewOffset(this, point);
  if (hit == kHitColumnBorder && cell.column > 0) {
    const bool shift = event != nullptr && event->IsShiftKeyPressed();
    const bool option = event != nullptr && event->IsOptionKeyPressed();
    // Shift gives all columns the dragged width, while Option adds the same change to each. With
    // both keys down Option decides, because its state is the last argument.
    if (shift || option)
      PostCommand(new TTableMultiColumnSizer(fTableView, GetScroller(), cell.column, point, option));
    else
      PostCommand(new TTableColumnSizer(fTableView, GetScroller(), cell.column, point));
    return true;
  }
  // The leading edge belongs to column 0, the row titles. It therefore needs a rows pane, and the
  // drag uses that pane's scroller instead of this one's.
  if (hit == kHitLeadingEdge && fTableView->GetRowsPane() != nullptr) {
    TView* rows = static_cast<TView*>(fTableView->GetRowsPane());
    PostCommand(new TTableColumnSizer(fTableView, rows->GetScroller(), 0, point));
    return true;
  }
  return false;
}

bool TTablePane::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) {
  GridCell cell;
  const TableHit hit = HitTest(where, cell);
  // A border press that SizeByClick declines does not count as a cell press; it drops through to
  // the plain grid handling at the end.
  if ((hit == kHitColumnBorder || hit == kHitLeadingEdge) && SizeByClick(hit, cell, where, event)) return true;
  // A press on a row border selects like a press in the cell, since rows are not sized by dragging
  // here. The SelectByClick methods use fTableView without testing it and rely on this condition.
  if ((hit == kHitCell || hit == kHitRowBorder) && fTableView != nullptr) {
    if (WantsToBeTarget() && !IsTarget()) BecomeTarget();
    return SelectByClick(where, event);
  }
  return DoGridMouseCommand(where, event, hysteresis);
}

// ---- The three grid panes ------------------------------------------------------------------------

TTableCellsView::TTableCellsView() { SetLeadingEdge(true); }

Str255 TTableCellsView::GetCellText(const GridCell& cell) const { return TTablePane::GetCellText(cell); }

int8_t TTableCellsView::SetCellText(const GridCell& cell, const Str255& text, bool invalidate) {
  if (fTableView == nullptr) return 0;
  return fTableView->SetCellText(ToTableCell(cell), text, invalidate);
}

bool TTableCellsView::SelectByClick(const VPoint& where, TToolboxEvent* event) {
  const bool modifier = HasModifier(event);
  const uint16_t options = fTableView->GetOptions();
  // A title selection survives a press in the body only when its "apart" option is set and Shift
  // or Command is down. With just kTableRowTitlesApart set, a Shift press clears the column titles
  // and keeps the row titles.
  if (!((options & kTableColumnTitlesApart) && modifier))
    ClearPane(static_cast<TTablePane*>(fTableView->GetColumnsPane()));
  if (!((options & kTableRowTitlesApart) && modifier))
    ClearPane(static_cast<TTablePane*>(fTableView->GetRowsPane()));
  PostCommand(new TTableCellsSelector(this, where, event));
  return true;
}

TTableRowsView::TTableRowsView() { SetVerticalLinePattern(BlackPattern()); }

// Whatever column the hit reports, the border of the row titles sizes column 0. The event is
// ignored, so Shift and Option do not start a multi-column sizer from this pane.
bool TTableRowsView::SizeByClick(TableHit hit, const GridCell&, const VPoint& where, TToolboxEvent*) {
  if (fTableView == nullptr || hit != kHitColumnBorder) return false;
  VPoint point = where;
  fTableView->AddSubviewOffset(this, point);
  PostCommand(new TTableColumnSizer(fTableView, GetScroller(), 0, point));
  return true;
}

namespace {

// A press in a title pane: with the pane's "apart" option only that pane's selection changes;
// otherwise whole rows (columns) of the body are selected with their titles.
bool SelectTitlesByClick(TTablePane* pane, TTablePane* other, TTablePane* cells, bool apart, bool rows,
                         const VPoint& where, TToolboxEvent* event) {
  const bool modifier = HasModifier(event);
  if (apart) {
    if (!modifier) {
      ClearPane(other);
      ClearPane(cells);
    }
    pane->PostCommand(new TTableCellsSelector(pane, where, event));
    return true;
  }
  // Titles of the other direction are dropped even with a modifier down, so whole rows and whole
  // columns are not combined through the titles.
  ClearPane(other);
  // With no title selected yet, the body's selection did not come from this pane and is cleared.
  // This has to precede the header selector, whose constructor copies the body's selection as its
  // starting point.
  if (pane->GetSelection().IsEmpty()) ClearPane(cells);
  // Without a body there is nothing to carry the titles over to, and TTableHeaderSelector reads
  // the body pane at once, so the plain selector takes over.
  if (cells == nullptr) pane->PostCommand(new TTableCellsSelector(pane, where, event));
  else pane->PostCommand(new TTableHeaderSelector(pane, cells, rows, where, event));
  return true;
}

}  // namespace

bool TTableRowsView::SelectByClick(const VPoint& where, TToolboxEvent* event) {
  return SelectTitlesByClick(this, static_cast<TTablePane*>(fTableView->GetColumnsPane()),
                             static_cast<TTablePane*>(fTableView->GetCellsPane()),
                             (fTableView->GetOptions() & kTableRowTitlesApart) != 0, true, where, event);
}

TTableColumnsView::TTableColumnsView() { SetHorizontalLinePattern(BlackPattern()); }

bool TTableColumnsView::SelectByClick(const VPoint& where, TToolboxEvent* event) {
  return SelectTitlesByClick(this, static_cast<TTablePane*>(fTableView->GetRowsPane()),
                             static_cast<TTablePane*>(fTableView->GetCellsPane()),
                             (fTableView->GetOptions() & kTableColumnTitlesApart) != 0, false, where, event);
}

// ---- The corner ---------------------------------------------------------------------------------

TEventHandler* TTableStateView::Clone() {
  // The table view pointer is not copied here. The frame and visibility are set without redrawing,
  // as the copy is not yet placed in a window.
  auto* copy = new TTableStateView;
  copy->SetFrame(GetFrame(), false);
  copy->SetSizeDeterminer(GetSizeDeterminer(hSel), GetSizeDeterminer(vSel));
  copy->SetIdentifier(GetIdentifier());
  copy->Show(IsShown(), false);
  copy->fDrawsLines = fDrawsLines;
  copy->fColor = fColor;
  return copy;
}

void TTableStateView::ReadViewFields(const CViewFields& fields) {
  // A resource without a 'line' field gets the lines; only an explicit 0 turns them off.
  fDrawsLines = fields.GetInt('line', 1) != 0;
}

void TTableStateView::Draw(const VRect&) {
  if (!fDrawsLines) return;
  CPenAndColorsSaver saver;
  PenNormal();
  RGBForeColor(&fColor);
  // The QuickDraw pen paints to the right of and below its point, so the far edges move in by one.
  // In a corner 60 wide and 20 high the lines run at 59 and 19, inside the view.
  VRect r = GetExtent();
  r.right -= 1;
  r.bottom -= 1;
  const Point topLeft = ViewToQDPt(VPoint{r.top, r.left});
  const Point bottomRight = ViewToQDPt(VPoint{r.bottom, r.right});
  // The gray diagonal separates the two halves that DoMouseCommand tells apart. Pictures leave it
  // out and keep the two black edge lines.
  if (!framework::IsDrawingIntoPicture()) {
    Pattern gray;
    GetQDGlobalsGray(&gray);
    PenPat(&gray);
    MoveTo(topLeft.h, topLeft.v);
    LineTo(bottomRight.h, bottomRight.v);
  }
  const Pattern black = BlackPattern();
  PenPat(&black);
  MoveTo(topLeft.h, bottomRight.v);
  LineTo(bottomRight.h, bottomRight.v);
  MoveTo(bottomRight.h, topLeft.v);
  LineTo(bottomRight.h, bottomRight.v);
}

bool TTableStateView::DoMouseCommand(const VPoint& where, TToolboxEvent*, const VPoint&) {
  if (fTableView != nullptr) {
    const int64_t w = fSize.h, h = fSize.v, x = where.h, y = where.v;
    auto* cells = static_cast<TTablePane*>(fTableView->GetCellsPane());
    auto* rows = static_cast<TTablePane*>(fTableView->GetRowsPane());
    auto* columns = static_cast<TTablePane*>(fTableView->GetColumnsPane());
    ClearPane(cells);
    // Compares x / w with y / h by cross-multiplying, which needs no division and so allows a zero
    // size; 64 bits hold the products. In a corner 60 by 20, a press at x 15, y 10 gives 300 < 600
    // and selects row titles, while x 45, y 5 gives 900 against 300 and selects column titles. A
    // press exactly on the diagonal goes to the columns.
    if (x * h < y * w) {
      // Below the diagonal: every row title.
      ClearPane(columns);
      if (rows != nullptr) rows->SelectAll(rows->IsShown());
    } else {
      ClearPane(rows);
      if (columns != nullptr) columns->SelectAll(columns->IsShown());
    }
  }
  DispatchEvent(kTableSelectionChangedEvent, this, nullptr);
  return true;
}

void TTableStateView::GetCornerFormat(TFormatString& format) { SetFormatRGB(format, kFormatPenColor, fColor); }

void TTableStateView::ApplyCornerFormat(const TFormatString& format, int16_t, bool redraw) {
  bool hasValue = false;
  RGBColor color;
  // The colour changes only when the format holds a definite value, so an absent or mixed one
  // keeps the present colour.
  if (GetFormatRGB(format, kFormatPenColor, color, hasValue) && hasValue) fColor = color;
  if (redraw) ForceRedraw();
}

void TTableStateView::SetFrame(const VRect& frame, bool invalidate) {
  // The area is invalidated twice, here for the old frame and after the move for the new one;
  // without the first, the lines would remain where the corner used to be.
  if (invalidate && fSuperView != nullptr && CanFocusSuperview()) fSuperView->InvalidateVRect(GetFrame());
  TView::SetFrame(frame, invalidate);
  if (invalidate && fSuperView != nullptr && CanFocusSuperview()) fSuperView->InvalidateVRect(GetFrame());
}

// ---- Selectors ------------------------------------------------------------------------------

TTableCellsSelector::TTableCellsSelector(TTablePane* pane, const VPoint& where, TToolboxEvent* event)
    : TCellSelectCommand(pane, where, event), fPane(pane) {}

TTracker* TTableCellsSelector::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next,
                                          bool moved) {
  // The inherited tracking runs first, so listeners to the event find the selection as the release
  // left it.
  TTracker* result = TCellSelectCommand::TrackMouse(phase, anchor, previous, next, moved);
  if (phase == trackRelease) fPane->DispatchEvent(kTableSelectionChangedEvent, fPane, nullptr);
  return result;
}

// The body pane must not be null, as its selection is copied in the initializer list.
TTableHeaderSelector::TTableHeaderSelector(TTablePane* header, TTablePane* cells, bool rows, const VPoint& where,
                                           TToolboxEvent* event)
    : TTableCellsSelector(header, where, event),
      fCells(cells),
      fRows(rows),
      fInitialBody(cells->GetSelection()),
      fExtend(event != nullptr && event->IsShiftKeyPressed()),
      fToggle(event != nullptr && event->IsCommandKeyPressed()) {
  // The body rows (columns) of the titles selected before the press, which a toggle may remove.
  if (fExtend || fToggle) {
    // Rows or columns of titles already selected are taken out of the starting body, leaving only
    // cells selected in other ways. SelectBody adds back those whose titles are still selected, so
    // a title toggled off loses its cells. Title rows 3 to 5 over four columns remove {3, 1, 6,
    // 5}.
    for (const GridCellRect& r : header->GetSelection().Rects()) {
      GridCellRect whole = fRows ? GridCellRect{r.top, 1, r.bottom, cells->GetNumberOfColumns() + 1}
                                 : GridCellRect{1, r.left, cells->GetNumberOfRows() + 1, r.right};
      fInitialBody.RemoveRect(whole);
    }
  } else {
    // A plain press replaces the selection, so nothing of the old body is kept.
    fInitialBody.Clear();
  }
}

// The body is rebuilt from the starting set on each call instead of being added to, so rows or
// columns that a drag has left again lose their selection.
void TTableHeaderSelector::SelectBody() {
  TGridViewDesignator body = fInitialBody;
  for (const GridCellRect& r : fPane->GetSelection().Rects()) {
    GridCellRect whole = fRows ? GridCellRect{r.top, 1, r.bottom, fCells->GetNumberOfColumns() + 1}
                               : GridCellRect{1, r.left, fCells->GetNumberOfRows() + 1, r.right};
    // A body without columns (or rows) yields an empty rectangle, which is skipped.
    if (!whole.IsEmpty()) body.AddRect(whole);
  }
  // The set is already complete, so it replaces the body's selection; extending would keep titles
  // that were dropped since the last call.
  fCells->SetSelection(body, false, true);
}

TTracker* TTableHeaderSelector::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next,
                                           bool moved) {
  // Calls the framework's tracker directly and passes over TTableCellsSelector::TrackMouse, which
  // would dispatch the event at release before the body had been updated, and so a second time as
  // well.
  TTracker* result = TCellSelectCommand::TrackMouse(phase, anchor, previous, next, moved);
  if (phase == trackPress || moved || phase == trackRelease) SelectBody();
  if (phase == trackRelease) fPane->DispatchEvent(kTableSelectionChangedEvent, fPane, nullptr);
  return result;
}

// ---- Sizers ---------------------------------------------------------------------------------

TTableColumnSizer::TTableColumnSizer(TTableDataView* view, TScroller* scroller, int32_t column, const VPoint& where)
    : TTracker(cColumnWidth, view, true, true, view->GetDocument(), view, scroller, where),
      fView(view),
      fStartWidth(view->GetColumnWidth(column)),
      fNewWidth(fStartWidth),
      fColumn(column),
      fPattern(ColumnFeedbackPattern()) {
  // A column may be dragged wider than the view shows, so the pointer is not held inside the view;
  // ConstrainPoint limits it by the column's width instead.
  fConstrainToView = false;
}

void TTableColumnSizer::ConstrainPoint(TrackPhase, const VPoint& anchor, const VPoint&, VPoint& next, bool) {
  int16_t minimum = 0, maximum = 0;
  fView->GetColumnWidthLimits(fColumn, minimum, maximum);
  // d is the pointer position at which the width would be 0. With the press at 200 and a starting
  // width of 80 it is 120, so limits of 16 and 500 hold the pointer between 136 and 620.
  const int32_t d = anchor.h - fStartWidth;
  next.h = std::clamp(next.h, d + minimum, d + maximum);
}

void TTableColumnSizer::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool) {
  const VRect column = fView->GetColumnRect(fColumn);
  // Keeps the distance between the press and the separator: with the column's right edge at 300, a
  // press at 298 and the pointer now at 320, x is 322 and the bar covers 321 to 322.
  const int32_t x = next.h + column.right - anchor.h;
  VRect bar{column.top, x - 1, column.bottom, x};
  VRect clipped;
  if (!SectVRect(bar, fView->GetContentExtent(), clipped)) return;
  CPenAndColorsSaver saver;
  PenNormal();
  // In XOR mode a second drawing at the same place erases the first, so turning the feedback on
  // and off takes the same code and the flag goes unused.
  PenMode(patXor);
  PenPat(&fPattern);
  Rect qd = fView->ViewToQDRect(clipped);
  PaintRect(&qd);
}

TTracker* TTableColumnSizer::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) {
  if (phase != trackRelease) return this;
  int16_t minimum = 0, maximum = 0;
  fView->GetColumnWidthLimits(fColumn, minimum, maximum);
  // The width is clamped again from the points given at release: a start of 80, pressed at 200 and
  // released at 150, gives 30 if the limits allow it.
  fNewWidth = int16_t(std::clamp<int32_t>(fStartWidth + (next.h - anchor.h), minimum, maximum));
  // Null drops the command, so a drag that ends at the starting width leaves nothing to undo.
  return fNewWidth == fStartWidth ? nullptr : this;
}

void TTableColumnSizer::Announce() {
  fView->DispatchEvent(kTableColumnWidthsEvent, fView, nullptr);
  fView->DispatchEvent(kTableLayoutEvent, fView, nullptr);
}

void TTableColumnSizer::Perform() {
  fView->SetColumnWidth(fColumn, fNewWidth);
  Announce();
}

void TTableColumnSizer::Undo() {
  fView->SetColumnWidth(fColumn, fStartWidth);
  Announce();
}

TTableMultiColumnSizer::TTableMultiColumnSizer(TTableDataView* view, TScroller* scroller, int32_t column,
                                               const VPoint& where, bool addToEach)
    : TTableColumnSizer(view, scroller, column, where), fAddToEach(addToEach) {
  const TableRange range = view->GetTableRange();
  // Table ranges exclude their right edge, and counting starts at 1, so the row titles' column 0
  // is neither saved nor changed. Entry i belongs to column i + 1.
  for (int32_t c = 1; c < range.right; ++c) fSavedWidths.push_back(view->GetColumnWidth(c));
}

void TTableMultiColumnSizer::Perform() {
  int16_t minimum = 0, maximum = 0;
  for (size_t i = 0; i < fSavedWidths.size(); ++i) {
    const int32_t column = int32_t(i) + 1;
    fView->GetColumnWidthLimits(column, minimum, maximum);
    // If the dragged column went from 80 to 100, adding turns a column of 50 into 70, while the
    // other mode makes it 100. Each result is then held to that column's own limits.
    const int32_t width = fAddToEach ? fSavedWidths[i] + (fNewWidth - fStartWidth) : fNewWidth;
    fView->SetColumnWidth(column, int16_t(std::clamp<int32_t>(width, minimum, maximum)));
  }
  Announce();
}

void TTableMultiColumnSizer::Undo() {
  // The saved widths are put back one by one; subtracting the change would not do, because the
  // limits may have cut it differently for each column.
  for (size_t i = 0; i < fSavedWidths.size(); ++i) fView->SetColumnWidth(int32_t(i) + 1, fSavedWidths[i]);
  Announce();
}

// ---- Row heights and baselines ------------------------------------------------------------

void TTableCellGridBehavior::AddGridPane(TStyleGridView* pane) {
  // Null and repeated panes are refused, as the loops over fPanes use each entry without a test.
  if (pane != nullptr && !HasGridPane(pane)) fPanes.push_back(pane);
}

bool TTableCellGridBehavior::HasGridPane(const TEventHandler* pane) const {
  return std::find(fPanes.begin(), fPanes.end(), pane) != fPanes.end();
}

bool TTableCellGridBehavior::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*) {
  if ((eventNumber != SelectionEvent() && eventNumber != AllRowsEvent()) || !HasGridPane(source) || fPanes.empty())
    return false;
  // The cast holds because HasGridPane has just found this very pointer among the registered grid
  // panes.
  auto* pane = static_cast<TStyleGridView*>(const_cast<TEventHandler*>(source));
  if (eventNumber == SelectionEvent()) {
    const GridCellRect bounds = pane->GetSelection().Bounds();
    // Bounds exclude the bottom row, hence the - 1. They span gaps too: with rows 2 and 7
    // selected, rows 2 to 7 are all adjusted.
    if (!pane->GetSelection().IsEmpty()) AdjustRows(pane, bounds.top, bounds.bottom - 1, true);
  } else {
    // No source is named, so no pane's stored metrics are preferred over a fresh measurement.
    AdjustRows(nullptr, 1, fPanes.front()->GetNumberOfRows(), RedrawAllRows());
  }
  return false;  // the event goes on
}

void TTableRowHeightBehavior::AdjustRows(TStyleGridView*, int32_t first, int32_t last, bool redraw) {
  first = std::max(first, 1);
  // Only rows that all panes have are adjusted; the shortest pane sets the end.
  for (TStyleGridView* pane : fPanes) last = std::min(last, pane->GetNumberOfRows());
  if (first > last) return;
  // The strictest limits of all panes apply: the largest minimum and the smallest maximum. Should
  // they cross, heightOf lets the maximum win.
  int32_t lowest = 0, highest = INT32_MAX;
  bool uniform = true;
  for (TStyleGridView* pane : fPanes) {
    lowest = std::max(lowest, pane->GetMinRowHeight());
    highest = std::min(highest, pane->GetMaxRowHeight());
    uniform = uniform && pane->HasUniformRows();
  }
  auto heightOf = [&](int32_t row) {
    int32_t needed = 0;
    // The tallest need decides: a line height of 12 with spacing 2 and one of 15 with spacing 4
    // give 14 and 19, so the row gets 19 in all panes, subject to the limits.
    for (TStyleGridView* pane : fPanes) needed = std::max(needed, pane->GetRowLineHeight(row) + pane->GetRowSpacing());
    return std::min(highest, std::max(needed, lowest));
  };
  std::vector<int32_t> heights;
  // When all panes have uniform rows, one row is worked out and its height repeated, which keeps
  // long tables cheap.
  if (uniform) heights.assign(size_t(last - first + 1), heightOf(first));
  else
    for (int32_t row = first; row <= last; ++row) heights.push_back(heightOf(row));
  for (TStyleGridView* pane : fPanes) pane->SetRowHeights(first, heights, redraw);
}

void TTableHeightAndAscentBehavior::AdjustRows(TStyleGridView* source, int32_t first, int32_t last, bool redraw) {
  first = std::max(first, 1);
  for (TStyleGridView* pane : fPanes) last = std::min(last, pane->GetNumberOfRows());
  if (first > last) return;
  // Rows differ when a pane has cell formats or measures each row by itself (result tables whose
  // rows hold several lines).
  bool formats = false;
  for (TStyleGridView* pane : fPanes) formats = formats || pane->HasCellFormats() || !pane->HasUniformRows();
  auto metricsOf = [&](int32_t row, int16_t& height, int16_t& ascent) {
    height = 0;
    ascent = 0;
    // The pane that raised the event contributes its stored metrics, while the others are measured
    // afresh. Without a source all panes are measured.
    if (source != nullptr) {
      height = source->GetRowLineHeight(row);
      ascent = source->GetRowAscent(row);
    }
    for (TStyleGridView* pane : fPanes) {
      if (pane == source) continue;
      int16_t h = 0, a = 0;
      pane->MeasureRow(row, h, a);
      // MeasureRow includes the row spacing but GetRowLineHeight does not, so it is taken off
      // before comparing: a measured 17 with spacing 2 counts as 15.
      height = std::max<int16_t>(height, int16_t(h - pane->GetRowSpacing()));
      // The largest ascent is shared by all panes, which puts the texts of a row on one baseline.
      ascent = std::max(ascent, a);
    }
  };
  const size_t count = size_t(last - first + 1);
  std::vector<int16_t> heights(count), ascents(count);
  if (!formats) {
    int16_t height = 0, ascent = 0;
    metricsOf(first, height, ascent);
    heights.assign(count, height);
    ascents.assign(count, ascent);
  } else {
    for (size_t i = 0; i < count; ++i) metricsOf(first + int32_t(i), heights[i], ascents[i]);
  }
  // TTableRowHeightBehavior reads the line heights stored here, so the metrics have to be set
  // before the heights are worked out.
  for (TStyleGridView* pane : fPanes) pane->SetRowMetrics(first, heights, ascents, redraw);
}

// View resources find these classes by the strings given, so registration has to come before a
// table view is built from a resource.
void RegisterTablePaneClasses() {
  RegisterClass<TTableCellsView>("TTableCellsView");
  RegisterClass<TTableRowsView>("TTableRowsView");
  RegisterClass<TTableColumnsView>("TTableColumnsView");
  RegisterClass<TTableStateView>("TTableStateView");
  RegisterClass<TTablePrimaryScroller>("TTablePrimaryScroller");
  RegisterClass<TTableSecondaryScroller>("TTableSecondaryScroller");
}
