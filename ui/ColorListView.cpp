/*
 * Paints each row of a colour list in that row's own colour. SetItemList keeps a typed pointer to
 * the list, and RowColor turns a row number into a colour through it. DrawCell and HiliteCells
 * both reach DrawCellInState, so a selected row looks the same on a full redraw and on a selection
 * change.
 */
#include "ui/ColorListView.h"

#include "app/ViewShape.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/ColorState.h"

void TColorListView::SetItemList(TItemList* list) {
  TItemListView::SetItemList(list);
  // Null for a list of another kind; the drawing methods then do nothing.
  fColorList = dynamic_cast<TCustomColorList*>(list);
}

bool TColorListView::RowColor(int32_t row, RGBColor& color) const {
  if (fColorList == nullptr || row < 1 || row > fColorList->GetCount()) return false;
  color = fColorList->GetEntryColor(row);
  return true;
}

void TColorListView::DrawCell(const GridCell& cell, const VRect& rect) {
  RGBColor color;
  if (!RowColor(cell.row, color)) return;
  if (IsCellSelected(cell)) {
    DrawCellInState(cell, rect, hlOn);
    return;
  }
  CColorState colors(color);
  TItemListView::DrawCell(cell, rect);
}

void TColorListView::HighlightCell(const GridCell& cell, const VRect& rect) {
  // With a colour list, DrawCell has already painted the selected row, so the base highlight is
  // skipped.
  if (fColorList == nullptr) TItemListView::HighlightCell(cell, rect);
}

void TColorListView::DrawCellInState(const GridCell& cell, const VRect& rect, HLState state) {
  RGBColor color;
  if (!RowColor(cell.row, color)) return;
  bool on = state == hlOn;
  // Must precede EraseRect, which fills with the background colour set here.
  CColorState colors(on ? kWhiteRGB : color, on ? color : kWhiteRGB);
  Rect r = ViewToQDRect(rect);
  EraseRect(&r);
  TItemListView::DrawCell(cell, rect);
}

void TColorListView::HiliteCells(const TGridViewDesignator& cells, HLState fromHL, HLState toHL) {
  if (fColorList == nullptr || fromHL + toHL != hlOff + hlOn || cells.IsEmpty()) return;
  FocusSaver saver;
  if (!Focus()) return;
  SetDrawingEnvironment();
  GridCellRect bounds = cells.Bounds();
  GridCell first{bounds.top, bounds.left};
  DrawCellInState(first, GetCellRect(first), toHL);
}

TEventHandler* TColorListView::Clone() {
  auto* copy = new TColorListView;
  copy->CopyListShape(*this);
  copy->fColorList = fColorList;
  return copy;
}
