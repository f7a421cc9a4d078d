/*
 * Builds copies of the window, passes on the drop search and computes the zoom. A zoom derives its
 * rectangle from the stored one, the main screen's bounds and the window's present size, then sets
 * it as the frame.
 */
#include "app/DragDropWindow.h"

#include "platform/gfx/Ports.h"

TDragDropWindow::TDragDropWindow() = default;

TEventHandler* TDragDropWindow::Clone() {
  auto* copy = new TDragDropWindow;
  copy->SetKind(GetKind());
  copy->SetTitle(GetTitle());
  copy->SetIdentifier(GetIdentifier());
  copy->SetFrame(VRect{GetScreenLocation().v, GetScreenLocation().h, GetScreenLocation().v + GetSize().v,
                       GetScreenLocation().h + GetSize().h},
                 false);
  // Without this the copy would zoom to a rectangle derived from the desktop's edges alone.
  copy->fStdStateRect = fStdStateRect;
  return copy;
}

TView* TDragDropWindow::FindListedViewAt(const CDragContents& drag, const VPoint& globalPoint, VPoint& where) {
  return SearchListedViews(drag, globalPoint, where, true);
}

Rect TDragDropWindow::GetStandardStateRect() const {
  Rect r = fStdStateRect;
  Rect desk = GetMainScreenBounds();
  // Zero means unset here, so a stored edge cannot ask for coordinate 0 itself.
  if (r.top == 0) r.top = int16_t(desk.top + 4);
  if (r.left == 0) r.left = int16_t(desk.left + 4);
  if (r.bottom == 0) r.bottom = int16_t(desk.bottom - 4);
  if (r.right == 0) r.right = int16_t(desk.right - 4);
  int16_t w = ClampToShort(GetSize().h);
  int16_t h = ClampToShort(GetSize().v);
  r.left = int16_t(r.left + (100 - w));
  r.right = int16_t(r.right + (w - 100));
  r.bottom = int16_t(r.bottom + h);
  return r;
}

void TDragDropWindow::ZoomToStandardState() {
  Rect r = GetStandardStateRect();
  SetFrame(VRect{r.top, r.left, r.bottom, r.right}, true);
}

void RegisterDragDropWindowClasses() { RegisterClass<TDragDropWindow>("TDragDropWindow"); }
