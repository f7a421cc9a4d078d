/*
 * Holds what a drag carries and finds, within one window, the listed view that takes it.
 * DragEntered clears the cached answers, DragMoved reports a change of view to the old and the new
 * one, and DragLeft or Drop ends the drag and clears the answers again. Moving and dropping both
 * search through the virtual FindListedViewAt, so an override changes the two together.
 */
#include "platform/framework/DragTargets.h"

#include <algorithm>
#include <filesystem>

MDropTarget::~MDropTarget() = default;

void CDragContents::AddFlavor(size_t index, OSType flavor, const std::string& data) {
  // An index past the end fills the gap with empty items: index 2 on an empty list makes three
  // items, the first two without flavours.
  if (index >= fItems.size()) fItems.resize(index + 1);
  fItems[index].flavors[flavor] = data;
}

void CDragContents::AddFile(const std::filesystem::path& file) { AddFlavor(fItems.size(), kDragFlavorFiles, file.string()); }

bool CDragContents::HasFlavor(OSType flavor) const {
  return std::any_of(fItems.begin(), fItems.end(), [&](const Item& i) { return i.flavors.count(flavor) != 0; });
}

std::vector<std::filesystem::path> CDragContents::GetFiles() const {
  std::vector<std::filesystem::path> files;
  for (const Item& i : fItems)
    if (auto it = i.flavors.find(kDragFlavorFiles); it != i.flavors.end()) files.emplace_back(it->second);
  return files;
}

TDragWindow::TDragWindow() = default;

TDragWindow::TDragWindow(const VPoint& size, const std::string& title, WindowKind kind) : TWindow(size, title, kind) {}

void TDragWindow::AddDragTarget(TView* view) {
  if (view == nullptr) return;
  for (const DragListEntry& e : fDragList)
    if (e.view == view) return;
  fDragList.push_back({view, kDragNotAsked});
}

void TDragWindow::RemoveDragTarget(TView* view) {
  std::erase_if(fDragList, [&](const DragListEntry& e) { return e.view == view; });
  // The view may be about to go, so it is forgotten without being told that the drag left.
  if (fOver == view) fOver = nullptr;
}

namespace {
// Whether a listed view is a candidate at all (the drop-target mark, shown, enabled).
bool IsCandidate(TView* view) {
  auto* target = dynamic_cast<MDropTarget*>(view);
  // A view that is no MDropTarget is refused here, so the casts of accepted views further on
  // cannot give null.
  return target != nullptr && target->IsDropTarget() && view->IsShown() && view->IsEnabled();
}

}  // namespace

TView* TDragWindow::FindListedViewAt(const CDragContents& drag, const VPoint& globalPoint, VPoint& where) {
  return SearchListedViews(drag, globalPoint, where, false);
}

TView* TDragWindow::SearchListedViews(const CDragContents& drag, const VPoint& globalPoint, VPoint& where,
                                      bool testShape) {
  VPoint windowPoint = globalPoint;
  GlobalToLocal(windowPoint);
  TView* result = nullptr;
  for (DragListEntry& e : fDragList) {
    if (e.state == kDragRefuses) continue;
    if (e.state == kDragNotAsked && !IsCandidate(e.view)) {
      e.state = kDragRefuses;
      continue;
    }
    // Each view converts its own copy, since the conversion changes the point in place.
    VPoint p = windowPoint;
    e.view->WindowToLocal(p);
    VRect visible;
    if (!e.view->GetVisibleRect(visible) || !VPtInRect(p, visible)) continue;
    if (testShape && !e.view->ContainsMouse(p)) continue;
    if (e.state == kDragNotAsked)
      e.state = dynamic_cast<MDropTarget*>(e.view)->WillAcceptDrag(drag) ? kDragAccepts : kDragRefuses;
    if (e.state == kDragAccepts && (result == nullptr || result->Encloses(e.view))) {
      result = e.view;
      where = p;
    }
  }
  return result;
}

void TDragWindow::DragEntered(const CDragContents& drag, const VPoint& globalPoint) {
  ForgetDrag();
  DragMoved(drag, globalPoint);
}

void TDragWindow::DragMoved(const CDragContents& drag, const VPoint& globalPoint) {
  VPoint where;
  TView* over = FindListedViewAt(drag, globalPoint, where);
  // Moving about within one view makes no calls; the views hear only of entering and leaving.
  if (over == fOver) return;
  if (fOver) dynamic_cast<MDropTarget*>(fOver)->DragLeftView(drag);
  fOver = over;
  if (fOver) dynamic_cast<MDropTarget*>(fOver)->DragEnteredView(drag, where);
}

void TDragWindow::DragLeft(const CDragContents& drag) {
  if (fOver) dynamic_cast<MDropTarget*>(fOver)->DragLeftView(drag);
  ForgetDrag();
}

bool TDragWindow::Drop(const CDragContents& drag, const VPoint& globalPoint) {
  VPoint where;
  TView* view = FindListedViewAt(drag, globalPoint, where);
  // The view that gets the drop is not told that the drag left; only a different view that was
  // under the mouse before is.
  if (fOver && fOver != view) dynamic_cast<MDropTarget*>(fOver)->DragLeftView(drag);
  // Cleared before DoDrop, so GetDragTargetView already answers null while the view handles the
  // drop.
  fOver = nullptr;
  bool taken = view != nullptr && dynamic_cast<MDropTarget*>(view)->DoDrop(drag, where);
  ForgetDrag();
  return taken;
}

void TDragWindow::ForgetDrag() {
  fOver = nullptr;
  for (DragListEntry& e : fDragList) e.state = kDragNotAsked;
}
