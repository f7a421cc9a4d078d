/*
 * Lays out, draws and selects the cells of a grid whose rows and columns have sizes of their own,
 * and builds a text grid and a one-column text list on it. Rows, columns and items count from 1,
 * and a cell row of 0 stands for no cell. The size vectors are the source of the geometry:
 * SumEdges turns them into cached edges that hit testing, drawing and framing share, so a change
 * of sizes is followed by GeometryChanged before edges are asked for. Mouse presses post a
 * TCellSelectCommand, keys go through SelectRowByKey, and both end in SetSelection. User changes
 * are then announced by SelectionChangedByUser.
 */
#include "platform/framework/GridViews.h"

#include <algorithm>

#include "platform/core/TextUtils.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"

// ---- TGridView ----

TGridView::TGridView() = default;

void TGridView::ReadViewFields(const CViewFields& fields) {
  // Sizes read from the fields are at least 1 and the counts are held to 1048576 rows and 65536
  // columns, so a bad field cannot ask for a negative or enormous vector.
  int32_t rowHeight = std::max(1, fields.GetInt(kFieldRowHeight, 16));
  int32_t colWidth = std::max(1, fields.GetInt(kFieldColumnWidth, std::max(1, fSize.h)));
  int32_t rows = std::clamp(fields.GetInt(kFieldRows, 0), 0, 1 << 20);
  int32_t cols = std::clamp(fields.GetInt(kFieldColumns, 1), 0, 1 << 16);
  fRowHeights.assign(size_t(rows), rowHeight);
  fColumnWidths.assign(size_t(cols), colWidth);
  GeometryChanged();
  fSingleSelection = fields.GetInt(kFieldSingleSelection, fSingleSelection) != 0;
  fDoubleClickEvent = fields.GetInt(kFieldEventNumber, fDoubleClickEvent);
}

void TGridView::InsRowBefore(int32_t before, int32_t count, int32_t height) {
  if (count <= 0) return;
  // Out-of-range places are pinned: with 5 rows, a before of 6 or more appends and one of 1 or
  // less inserts in front.
  size_t at = size_t(std::clamp(before - 1, 0, GetNumberOfRows()));
  fRowHeights.insert(fRowHeights.begin() + ptrdiff_t(at), size_t(count), std::max(0, height));
  GeometryChanged();
  // The selection moves with its rows: with row 3 selected, one row inserted before row 2 leaves
  // row 4 selected.
  fSelection.InsertRows(int32_t(at) + 1, count);
  ForceRedraw();
}

void TGridView::DelRowAt(int32_t at, int32_t count) {
  if (at < 1 || at > GetNumberOfRows() || count <= 0) return;
  // Cuts the count to the rows that exist: with 10 rows, deleting 5 from row 9 gives min(5, 10 - 9
  // + 1) = 2.
  count = std::min(count, GetNumberOfRows() - at + 1);
  fRowHeights.erase(fRowHeights.begin() + (at - 1), fRowHeights.begin() + (at - 1 + count));
  GeometryChanged();
  fSelection.DeleteRows(at, count);
  ForceRedraw();
}

// Works as InsRowBefore does, with the same pinning; a negative width becomes 0.
void TGridView::InsColBefore(int32_t before, int32_t count, int32_t width) {
  if (count <= 0) return;
  size_t at = size_t(std::clamp(before - 1, 0, GetNumberOfColumns()));
  fColumnWidths.insert(fColumnWidths.begin() + ptrdiff_t(at), size_t(count), std::max(0, width));
  GeometryChanged();
  fSelection.InsertColumns(int32_t(at) + 1, count);
  ForceRedraw();
}

void TGridView::DelColAt(int32_t at, int32_t count) {
  if (at < 1 || at > GetNumberOfColumns() || count <= 0) return;
  // Cut at the last column, so that the erase below stays inside the vector.
  count = std::min(count, GetNumberOfColumns() - at + 1);
  fColumnWidths.erase(fColumnWidths.begin() + (at - 1), fColumnWidths.begin() + (at - 1 + count));
  GeometryChanged();
  fSelection.DeleteColumns(at, count);
  ForceRedraw();
}

// Answers 0 for a row that does not exist, which lets GetCellRect give an empty rectangle for it.
int32_t TGridView::GetRowHeight(int32_t row) const {
  return row >= 1 && row <= GetNumberOfRows() ? fRowHeights[size_t(row - 1)] : 0;
}

int32_t TGridView::GetColWidth(int32_t column) const {
  return column >= 1 && column <= GetNumberOfColumns() ? fColumnWidths[size_t(column - 1)] : 0;
}

void TGridView::SetRowHeight(int32_t row, int32_t count, int32_t height) {
  // Rows before the first use up their share of the count: row -1 with count 3 covers -1, 0 and 1,
  // so just row 1 is changed.
  for (int32_t r = std::max(1, row); r < row + count && r <= GetNumberOfRows(); ++r)
    fRowHeights[size_t(r - 1)] = std::max(0, height);
  GeometryChanged();
  ForceRedraw();
}

void TGridView::SetColWidth(int32_t column, int32_t count, int32_t width) {
  for (int32_t c = std::max(1, column); c < column + count && c <= GetNumberOfColumns(); ++c)
    fColumnWidths[size_t(c - 1)] = std::max(0, width);
  GeometryChanged();
  ForceRedraw();
}

namespace {

// Edges are summed in 64 bits because many tall rows can exceed 32; a view coordinate is pinned to
// the 32-bit range instead of wrapping.
int32_t ClampEdge(int64_t edge) { return int32_t(std::clamp<int64_t>(edge, INT32_MIN, INT32_MAX)); }

void SumSizes(const std::vector<int32_t>& sizes, std::vector<int64_t>& edges) {
  // One edge more than there are sizes: 16, 16, 20 give 0, 16, 32, 52, and the last is the total
  // extent.
  edges.resize(sizes.size() + 1);
  int64_t edge = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    edges[i] = edge;
    edge += sizes[i];
  }
  edges[sizes.size()] = edge;
}

// The 1-based index of the size whose span holds the position, pinned to 1 .. count.
int32_t IndexAt(const std::vector<int64_t>& edges, int64_t position) {
  const int32_t count = int32_t(edges.size()) - 1;
  // An empty grid has just the edge 0 and answers index 0, which callers test for.
  if (count <= 0) return 0;
  // The total is left out of the search. With edges 0, 16, 32, 52, position 16 finds 32 at index
  // 2, so it belongs to row 2; -5 and 500 are pinned to rows 1 and 3. Where several edges are
  // equal the last one wins, so a row of height 0 is passed over.
  auto it = std::upper_bound(edges.begin(), edges.end() - 1, position);
  return std::clamp(int32_t(it - edges.begin()), 1, count);
}

}  // namespace

void TGridView::SumEdges() const {
  // The length checks catch rows or columns added or removed. A size changed in place keeps the
  // lengths, so it shows only through fEdgesValid.
  if (fEdgesValid && fRowTops.size() == fRowHeights.size() + 1 && fColumnLefts.size() == fColumnWidths.size() + 1)
    return;
  SumSizes(fRowHeights, fRowTops);
  SumSizes(fColumnWidths, fColumnLefts);
  fEdgesValid = true;
}

int32_t TGridView::GetRowTop(int32_t row) const {
  SumEdges();
  // One past the last row is allowed and gives the bottom of the grid, which GetCell and
  // AdjustFrame use as its height.
  return ClampEdge(fRowTops[size_t(std::clamp(row, 1, GetNumberOfRows() + 1) - 1)]);
}

int32_t TGridView::GetColumnLeft(int32_t column) const {
  SumEdges();
  return ClampEdge(fColumnLefts[size_t(std::clamp(column, 1, GetNumberOfColumns() + 1) - 1)]);
}

// Pins a position outside the rows to the nearest one; GetCell is the method that tells inside
// from outside.
int32_t TGridView::RowAt(int32_t v) const {
  SumEdges();
  return IndexAt(fRowTops, v);
}

int32_t TGridView::ColumnAt(int32_t h) const {
  SumEdges();
  return IndexAt(fColumnLefts, h);
}

VRect TGridView::GetCellRect(const GridCell& cell) const {
  // A cell with row or column 0 starts at the first edge and gets size 0 there, so its rectangle
  // is empty.
  int32_t top = GetRowTop(std::max(cell.row, 1)), left = GetColumnLeft(std::max(cell.column, 1));
  return VRect{top, left, top + GetRowHeight(cell.row), left + GetColWidth(cell.column)};
}

// The cell is filled in even when the answer is false: it is then the nearest one, or 0 in an
// empty grid. TCellSelectCommand relies on this while the mouse is dragged outside the cells.
bool TGridView::GetCell(const VPoint& where, GridCell& cell) const {
  cell.row = RowAt(where.v);
  cell.column = ColumnAt(where.h);
  const bool inside = where.v >= 0 && where.h >= 0 && where.v < GetRowTop(GetNumberOfRows() + 1) &&
                      where.h < GetColumnLeft(GetNumberOfColumns() + 1);
  return inside && cell.row >= 1 && cell.column >= 1;
}

void TGridView::AdjustFrame() {
  int32_t h = GetRowTop(GetNumberOfRows() + 1), w = GetColumnLeft(GetNumberOfColumns() + 1);
  VPoint size = fSize;
  // A direction follows the cells only when its determiner is sizeVariable; the other keeps its
  // size. The scroller's limits are updated in both cases.
  if (fSizeDeterminer[vSel] == sizeVariable) size.v = h;
  if (fSizeDeterminer[hSel] == sizeVariable) size.h = w;
  if (!(size == fSize)) Resize(size, true);
  UpdateScrollerLimits(true);
}

void TGridView::SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) {
  // Kept so that cells leaving the selection are redrawn as well as those joining it.
  TGridViewDesignator old = fSelection;
  if (!extend) fSelection.Clear();
  fSelection.Add(cells);
  if (fSingleSelection && fSelection.CellCount() > 1) {
    // Reduced to one cell, the top left of the cells just given: a request for rows 3 to 5 leaves
    // row 3, even when it was meant to extend an earlier selection.
    GridCellRect b = cells.IsEmpty() ? fSelection.Bounds() : cells.Bounds();
    fSelection.SetRect(GridCellRect{b.top, b.left, b.top + 1, b.left + 1});
  }
  if (!highlight) return;
  // Redraw the cells whose state changed.
  for (const TGridViewDesignator* d : {&old, &fSelection})
    for (const GridCellRect& r : d->Rects()) {
      // Rectangles are half open: top 2 and bottom 5 mean rows 2 to 4, hence the - 1 for the last
      // cell. The union of both corner cells covers everything between them.
      VRect a = GetCellRect(GridCell{r.top, r.left});
      VRect b = GetCellRect(GridCell{r.bottom - 1, r.right - 1});
      InvalidateVRect(UnionVRect(a, b));
    }
}

void TGridView::SelectCell(const GridCell& cell, bool extend, bool highlight) {
  SetSelection(TGridViewDesignator(GridCellRect{cell.row, cell.column, cell.row + 1, cell.column + 1}), extend,
               highlight);
}

void TGridView::DeselectAll(bool highlight) { SetSelection(TGridViewDesignator(), false, highlight); }

// Looks through all rectangles for the smallest row, then the smallest column, so their order does
// not matter. Answers row 0 when nothing is selected.
GridCell TGridView::FirstSelectedCell() const {
  GridCell best{0, 0};
  for (const GridCellRect& r : fSelection.Rects())
    if (best.row == 0 || r.top < best.row || (r.top == best.row && r.left < best.column)) best = GridCell{r.top, r.left};
  return best;
}

// SetSelection does not send this event itself, so a selection made by the program stays silent
// unless the caller announces it.
void TGridView::SelectionChangedByUser(TToolboxEvent* event) { DispatchEvent(mListSelectionHit, this, event); }

void TGridView::InvalidateCell(const GridCell& cell) { InvalidateVRect(GetCellRect(cell)); }

void TGridView::Draw(const VRect& area) {
  if (GetNumberOfRows() == 0 || GetNumberOfColumns() == 0) return;
  // Only the rows and columns that meet the area are visited, found by their summed edges.
  const int32_t firstRow = RowAt(area.top), firstColumn = ColumnAt(area.left);
  for (int32_t r = firstRow; r <= GetNumberOfRows(); ++r) {
    const int32_t top = GetRowTop(r), rh = fRowHeights[size_t(r - 1)];
    if (top >= area.bottom) break;
    // RowAt pins to the last row, so an area wholly below the grid starts there and is dropped by
    // this test.
    if (top + rh <= area.top) continue;
    for (int32_t c = firstColumn; c <= GetNumberOfColumns(); ++c) {
      const int32_t left = GetColumnLeft(c), cw = fColumnWidths[size_t(c - 1)];
      if (left >= area.right) break;
      if (left + cw <= area.left) continue;
      VRect cr{top, left, top + rh, left + cw};
      GridCell cell{r, c};
      // The highlight fills the whole cell, so it has to be painted before the contents.
      if (IsCellSelected(cell)) HighlightCell(cell, cr);
      DrawCell(cell, cr);
    }
  }
}

void TGridView::DrawCell(const GridCell&, const VRect&) {}

void TGridView::HighlightCell(const GridCell&, const VRect& rect) {
  TWindow* w = GetWindow();
  // A grid without a window is drawn as if active.
  bool active = (w == nullptr || w->IsActiveWindow());
  RGBColor c = GetControlPainter().SelectionColor(active);
  RGBColor saved;
  GetForeColor(&saved);
  RGBForeColor(&c);
  Rect r = ViewToQDRect(rect);
  PaintRect(&r);
  // Put back so that DrawCell, which comes next, does not draw in the highlight colour.
  RGBForeColor(&saved);
}

bool TGridView::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint&) {
  if (!IsEnabled()) return false;
  // When the present target refuses to resign, the click is used up and the selection stays as it
  // was.
  if (WantsToBeTarget() && GetWindow() && GetWindow()->GetTarget() != this && !BecomeTarget()) return true;
  GridCell cell;
  if (!GetCell(where, cell)) {
    // A click beside the cells clears the selection, but not with Shift or Command held, where the
    // user is adding to it. Nothing is announced when there was nothing to clear.
    if (!(event && (event->IsShiftKeyPressed() || event->IsCommandKeyPressed())) && !fSelection.IsEmpty()) {
      DeselectAll(true);
      SelectionChangedByUser(event);
    }
    return true;
  }
  // The cell must already be selected, normally by the first click of the pair. The click counts
  // as handled even when no event number is set.
  if (event && event->fClickCount >= 2 && IsCellSelected(cell)) {
    if (fDoubleClickEvent != 0) DispatchEvent(fDoubleClickEvent, this, event);
    return true;
  }
  PostCommand(new TCellSelectCommand(this, where, event));
  return true;
}

bool TGridView::DoKeyEvent(TToolboxEvent* event) {
  const uint8_t ch = event->fCharacter;
  const int32_t rows = GetNumberOfRows();
  if (rows == 0) return false;
  // Movement starts from the last row reached by key while that is still selected; after a click
  // or a change by the program elsewhere it starts from the first selected cell.
  const GridCell from = fKeyCursor.row != 0 && IsCellSelected(fKeyCursor) ? fKeyCursor : FirstSelectedCell();
  int32_t row = 0;
  switch (ch) {
    // With nothing selected, Down goes to the first row and Up to the last.
    case kDownArrowCharCode: row = from.row == 0 ? 1 : from.row + 1; break;
    case kUpArrowCharCode: row = from.row == 0 ? rows : from.row - 1; break;
    case kHomeCharCode: row = 1; break;
    case kEndCharCode: row = rows; break;
    case kPageDownCharCode: row = (from.row == 0 ? 1 : from.row) + RowsPerPage(); break;
    case kPageUpCharCode: row = (from.row == 0 ? 1 : from.row) - RowsPerPage(); break;
    default: return false;
  }
  // Steps past an end stay there: Up from row 1 asks for 0 and gets 1.
  SelectRowByKey(std::clamp(row, 1, rows), event->IsShiftKeyPressed(), event);
  return true;
}

void TGridView::SelectRowByKey(int32_t row, bool extend, TToolboxEvent* event) {
  const GridCell first = FirstSelectedCell();
  const int32_t column = first.column > 0 ? first.column : 1;
  extend = extend && !fSingleSelection;
  // The anchor holds while Shift extends from it; any other move starts again where it lands.
  if (!extend || fAnchor.row == 0 || !IsCellSelected(fAnchor))
    fAnchor = extend && first.row != 0 ? (fKeyCursor.row != 0 && IsCellSelected(fKeyCursor) ? fKeyCursor : first)
                                       : GridCell{row, column};
  // The range is rebuilt from the anchor at each key, so it can shrink too: from row 5, Shift-Down
  // twice selects 5 to 7, and Shift-Up then leaves 5 to 6.
  if (extend) {
    TGridViewDesignator cells;
    cells.SetRect(GridCellRect{std::min(fAnchor.row, row), column, std::max(fAnchor.row, row) + 1, column + 1});
    SetSelection(cells, false, true);
  } else {
    SelectCell(GridCell{row, column}, false, true);
  }
  // Selection, cursor and scrolling are settled before the event goes out, so its receivers see
  // the final state.
  fKeyCursor = GridCell{row, column};
  RevealCell(fKeyCursor);
  SelectionChangedByUser(event);
}

int32_t TGridView::RowsPerPage() const {
  const TScroller* scroller = GetScroller();
  // The grid itself may be taller than what is shown, so the scroller's height counts when there
  // is one.
  const int32_t height = scroller != nullptr ? scroller->GetSize().v : GetSize().v;
  const int32_t rowHeight = GetNumberOfRows() > 0 ? std::max(1, GetRowHeight(1)) : 1;
  // One row less than fits, so a row of the old page stays in sight: 160 / 16 - 1 = 9. At least 1,
  // so paging still moves in a very low view. The first row's height stands for all.
  return std::max(1, height / rowHeight - 1);
}

void TGridView::DoActivate(bool) {
  // The highlight colour depends on whether the window is active, so selected cells have to be
  // drawn again.
  if (!fSelection.IsEmpty()) ForceRedraw();
}

// The whole cell comes into view (its start when it is larger than the view): a row moved to from
// the keyboard that showed a pixel of itself would leave the user unable to see what was chosen.
void TGridView::RevealCell(const GridCell& cell) { RevealRect(GetCellRect(cell), VPoint{0, 0}, true); }

// ---- TCellSelectCommand ----

TCellSelectCommand::TCellSelectCommand(TGridView* grid, const VPoint& where, TToolboxEvent* event)
    : TTracker(0, grid, false, false, nullptr, grid, grid->GetScroller(), where), fGrid(grid) {
  fConstrainToView = false;
  // The selection at the press: toggling works from it, and the release compares with it to see
  // whether anything changed.
  fInitial = grid->GetSelection();
  fToggle = event && event->IsCommandKeyPressed() && !grid->fSingleSelection;
  fExtend = event && event->IsShiftKeyPressed() && !grid->fSingleSelection;
  // Copied because the tracking runs on after this constructor, and the release still needs an
  // event to send.
  if (event) fEvent = *event;
  GridCell cell;
  grid->GetCell(where, cell);
  GridCell first = grid->FirstSelectedCell();
  // Shift stretches from the first selected cell; without Shift, or with nothing selected, the
  // pressed cell is the anchor.
  fAnchorCell = fExtend && first.row != 0 ? first : cell;
  // Decided once for the whole drag: pressing a selected cell makes the drag deselect, pressing an
  // unselected one makes it select.
  if (fToggle) fToggleOn = !grid->IsCellSelected(cell);
}

void TCellSelectCommand::SelectTo(const GridCell& cell) {
  // Min and max let the drag go either way: anchor row 5 and mouse row 3 give top 3 and bottom 6.
  GridCellRect r{std::min(fAnchorCell.row, cell.row), std::min(fAnchorCell.column, cell.column),
                 std::max(fAnchorCell.row, cell.row) + 1, std::max(fAnchorCell.column, cell.column) + 1};
  // With single selection the one selected cell follows the mouse, and the anchor is ignored.
  if (fGrid->fSingleSelection) r = GridCellRect{cell.row, cell.column, cell.row + 1, cell.column + 1};
  TGridViewDesignator d;
  if (fToggle) {
    // Starts from the initial selection at each step, so cells the drag has left again return to
    // their earlier state.
    d = fInitial;
    if (fToggleOn) d.AddRect(r);
    else d.RemoveRect(r);
  } else {
    d.SetRect(r);
  }
  fGrid->SetSelection(d, false, true);
}

TTracker* TCellSelectCommand::TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool moved) {
  if (phase == trackPress || moved) {
    GridCell cell;
    fGrid->GetCell(next, cell);
    // The cell is 0 only when the grid has no rows or no columns; there is nothing to select then.
    if (cell.row >= 1 && cell.column >= 1) SelectTo(cell);
    // Shows the new selection at once, while the button is still down.
    if (TWindow* w = fGrid->GetWindow()) w->UpdateNow();
  }
  if (phase == trackRelease) {
    // Announced once, at the release, and not at all when the drag ends with the selection it
    // began with.
    if (!(fGrid->GetSelection().Rects() == fInitial.Rects())) fGrid->SelectionChangedByUser(&fEvent);
    return nullptr;
  }
  return this;
}

// ---- TTextGridView ----

TTextGridView::TTextGridView() = default;

void TTextGridView::ReadViewFields(const CViewFields& fields) {
  TGridView::ReadViewFields(fields);
  fTextStyle.Read(fields);
}

std::string TTextGridView::GetText(const GridCell&) const { return {}; }

void TTextGridView::SetDrawingEnvironment() {
  TView::SetDrawingEnvironment();
  // Applied after the inherited setup so that the text style is in force when DrawCell measures
  // and draws.
  fTextStyle.Apply();
}

void TTextGridView::DrawCell(const GridCell& cell, const VRect& rect) {
  std::string text = GetText(cell);
  if (text.empty()) return;
  FontInfo fi;
  GetFontInfo(&fi);
  // Centres the line between top and bottom: height 20, ascent 10 and descent 3 put the baseline
  // at (20 - 13) / 2 + 10 = 13 below the top.
  int32_t base = rect.top + (rect.Height() - (fi.ascent + fi.descent)) / 2 + fi.ascent;
  int16_t w = StringWidth(text);
  int32_t h = rect.left + fTextInset;
  // 1 centres and -1 sets the text to the right; other values keep it at the left inset.
  if (fTextStyle.justify == 1) h = rect.left + (rect.Width() - w) / 2;
  else if (fTextStyle.justify == -1) h = rect.right - fTextInset - w;
  MacRegion saved, clip;
  GetClip(&saved);
  Rect r = ViewToQDRect(rect);
  clip.SetRect(Rect32{r.top, r.left, r.bottom, r.right});
  // Text too long for its cell is cut at the cell's edge, and the clip already in force still
  // applies. The old clip is put back after drawing.
  clip.SectWith(saved);
  SetClip(&clip);
  RGBColor grey{0x8000, 0x8000, 0x8000};
  if (!IsEnabled()) RGBForeColor(&grey);
  Point p = ViewToQDPt(VPoint{base, h});
  MoveTo(p.h, p.v);
  DrawString(text);
  SetClip(&saved);
}

// ---- TTextListView ----

TTextListView::TTextListView() { fWantsTarget = true; }

int32_t TTextListView::RowHeightForFont() {
  // Rows can be measured outside any drawing, so the default port is used for it.
  CPortSaver saver(GetDefaultPort());
  fTextStyle.Apply();
  FontInfo fi;
  GetFontInfo(&fi);
  return fi.ascent + fi.descent + fi.leading + 2;
}

void TTextListView::ReadViewFields(const CViewFields& fields) {
  TTextGridView::ReadViewFields(fields);
  // Replaces the fixed default height of the inherited method: without a height in the fields, the
  // rows fit the font.
  int32_t rowHeight = fields.Has(kFieldRowHeight) ? std::max(1, fields.GetInt(kFieldRowHeight)) : RowHeightForFont();
  fColumnWidths.assign(1, std::max(1, fSize.h));
  fRowHeights.assign(fRowHeights.size(), rowHeight);
  GeometryChanged();
  std::vector<std::string> items = fields.GetTexts(kFieldItems);
  // A list of items overrides the number of rows read from the fields.
  if (!items.empty()) SetItems(items, false);
}

void TTextListView::SetItems(const std::vector<std::string>& items, bool redraw) {
  fItems = items;
  // The first row's height is taken over for all, before the vector is refilled, so a height set
  // earlier survives new items.
  int32_t rowHeight = fRowHeights.empty() ? RowHeightForFont() : fRowHeights.front();
  fRowHeights.assign(items.size(), rowHeight);
  if (fColumnWidths.empty()) fColumnWidths.assign(1, std::max(1, fSize.h));
  GeometryChanged();
  // Old row numbers mean nothing for the new items. No selection event is sent.
  fSelection.Clear();
  AdjustFrame();
  if (redraw) ForceRedraw();
}

void TTextListView::InsertItem(int32_t before, const std::string& text, bool redraw) {
  size_t at = size_t(std::clamp(before - 1, 0, int32_t(fItems.size())));
  fItems.insert(fItems.begin() + ptrdiff_t(at), text);
  // Uses the pinned place, not the caller's, so that text and row land at the same index.
  InsRowBefore(int32_t(at) + 1, 1, fRowHeights.empty() ? RowHeightForFont() : fRowHeights.front());
  AdjustFrame();
  if (redraw) ForceRedraw();
}

void TTextListView::DeleteItem(int32_t item, bool redraw) {
  if (!IsValidItem(item)) return;
  // SetItemCount can make more rows than there are texts, so a row may have no text to erase.
  if (item <= int32_t(fItems.size())) fItems.erase(fItems.begin() + (item - 1));
  DelRowAt(item, 1);
  AdjustFrame();
  if (redraw) ForceRedraw();
}

// Changes the rows and leaves fItems alone; rows beyond the stored texts read as empty in
// GetItemText. Rows are added or removed at the end, so the selection of those that stay is kept.
void TTextListView::SetItemCount(int32_t count, bool redraw) {
  count = std::max(0, count);
  int32_t rowHeight = fRowHeights.empty() ? RowHeightForFont() : fRowHeights.front();
  if (count > GetNumberOfRows()) InsRowBefore(GetNumberOfRows() + 1, count - GetNumberOfRows(), rowHeight);
  else if (count < GetNumberOfRows()) DelRowAt(count + 1, GetNumberOfRows() - count);
  if (fColumnWidths.empty()) fColumnWidths.assign(1, std::max(1, fSize.h));
  GeometryChanged();
  AdjustFrame();
  if (redraw) ForceRedraw();
}

std::string TTextListView::GetItemText(int32_t item) const {
  return item >= 1 && item <= int32_t(fItems.size()) ? fItems[size_t(item - 1)] : std::string();
}

std::vector<int32_t> TTextListView::GetSelectedItems() const {
  std::vector<int32_t> rows;
  for (int32_t r = 1; r <= GetNumberOfRows(); ++r)
    if (fSelection.Contains(r, 1)) rows.push_back(r);
  return rows;
}

bool TTextListView::DoKeyEvent(TToolboxEvent* event) {
  // Typing is tried first; arrows, Home, End and paging have codes below 0x20, which TypeSelect
  // refuses, and so reach the grid.
  return TypeSelect(event) || TTextGridView::DoKeyEvent(event);
}

bool TTextListView::TypeSelect(TToolboxEvent* event) {
  // A second between letters starts a new prefix, as in the desktop's file lists.
  constexpr uint32_t kTypeSelectTicks = 60;
  const uint8_t ch = event->fCharacter;
  if (ch < 0x20 || ch == 0x7F || event->IsCommandKeyPressed() || event->IsControlKeyPressed()) return false;
  const uint32_t now = event->fWhen != 0 ? event->fWhen : TickCount();
  // The unsigned difference stays right when the tick counter wraps round to 0.
  if (fTyped.empty() || now - fTypedWhen > kTypeSelectTicks) fTyped.clear();
  // A blank only continues a prefix: on its own it is left to others (a dialog's default button).
  if (fTyped.empty() && ch == ' ') return false;
  fTypedWhen = now;
  fTyped += char(ch);
  const int32_t rows = GetNumberOfRows();
  // A typed character is used up even when there are no rows or none matches.
  if (rows == 0) return true;
  const std::string typed = MacRomanLowerString(fTyped);
  auto startsWith = [this](int32_t row, const std::string& prefix) {
    return MacRomanLowerString(GetItemText(row)).compare(0, prefix.size(), prefix) == 0;
  };
  int32_t found = 0;
  if (typed.size() > 1 && typed.find_first_not_of(typed[0]) == std::string::npos) {
    // The same letter again: the next row that starts with it, round to the first.
    const std::string letter(1, typed[0]);
    const int32_t current = FirstSelectedCell().row;
    for (int32_t i = 1; i <= rows && found == 0; ++i) {
      // Begins after the current row and ends with it: with 5 rows and row 4 current, the order is
      // 5, 1, 2, 3, 4. With nothing selected, current is 0 and row 1 comes first.
      const int32_t row = (current + i - 1) % rows + 1;
      if (startsWith(row, letter)) found = row;
    }
  }
  for (int32_t row = 1; row <= rows && found == 0; ++row)
    if (startsWith(row, typed)) found = row;
  // Skipped when the row found is already the only one selected, so continuing a prefix does not
  // announce the same selection again.
  if (found != 0 && !(FirstSelectedCell().row == found && GetSelectedItems().size() == 1)) SelectRowByKey(found, false, event);
  return true;
}

void TTextListView::SetFrame(const VRect& frame, bool invalidate) {
  // Comes first because the column width below is read from the fSize it sets.
  TTextGridView::SetFrame(frame, invalidate);
  // The one column is as wide as the list.
  if (!fColumnWidths.empty()) fColumnWidths[0] = std::max(1, fSize.h);
  GeometryChanged();
}
