/*
 * Keeps a main scroller, its side panels and its scroll bars in agreement. Views read from
 * resources first store identifiers and look up their partners once the tree exists. A panel joins
 * through the primary's AddSecondaryScroller, which sets the panel's pointer back to it; changes
 * of frame, panels, bars or insets then end in the primary's SyncScrollBars, which places the bars
 * again. None of these views owns another, so the primary registers panels and bars as dependents
 * and takes a pointer for live only while that registration lasts.
 */
#include "app/PanelScrollers.h"

#include <algorithm>

#include "app/PanelScrollerGeometry.h"
#include "app/ViewShape.h"
#include "platform/core/Object.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Window.h"

namespace {

// The view with the identifier in the window of the view (or, outside a window, in the tree
// of its topmost superview).
TView* FindInTree(TView* from, IDType id) {
  // An unset identifier finds nothing instead of being searched for.
  if (id == kNoIdentifier) return nullptr;
  TView* root = from;
  while (root->GetSuperView() != nullptr) root = root->GetSuperView();
  return root->FindSubView(id);
}

}  // namespace

// ---- TPanelPrimaryScroller ----

TPanelPrimaryScroller::TPanelPrimaryScroller() = default;

// Clearing a panel's primary keeps the panel's own destructor from calling back into this scroller
// later. The axes it follows are passed back unchanged.
TPanelPrimaryScroller::~TPanelPrimaryScroller() {
  for (TScroller* panel : fPanels)
    if (auto* secondary = dynamic_cast<TPanelSecondaryScroller*>(panel); IsAlive(panel) && secondary != nullptr)
      secondary->SetPrimaryScroller(nullptr, secondary->FollowsHorizontally(), secondary->FollowsVertically());
  // A bar that has since been linked to another scroller keeps that link.
  for (TScrollBar* bar : fScrollBars)
    if (IsAlive(bar) && bar->GetLinkedScroller() == this) bar->SetScroller(nullptr, vSel);
}

// Panels and bars are views of their own that may go first (a window deletes its views one by
// one). Each is kept as a dependent of this scroller, which forgets it when it is destroyed.
bool TPanelPrimaryScroller::IsAlive(const TView* view) const { return view != nullptr && HasDependent(view); }

void TPanelPrimaryScroller::ForgetDeadViews() {
  // The loop runs over a copy because the body erases from fPanels.
  for (TScroller* panel : std::vector<TScroller*>(fPanels))
    if (!IsAlive(panel)) {
      TPrimaryScroller::RemoveSecondaryScroller(panel);  // compares the pointer only
      fPanels.erase(std::find(fPanels.begin(), fPanels.end(), panel));
    }
  for (TScrollBar*& bar : fScrollBars)
    if (!IsAlive(bar)) bar = nullptr;
}

// Only the identifiers are read here, since the bars may not have been made yet;
// DidCreateFromResource turns them into views.
void TPanelPrimaryScroller::ReadViewFields(const CViewFields& fields) {
  fBarIDs[vSel] = IDType(fields.GetInt(kFieldVerticalBar, int32_t(kNoIdentifier)));
  fBarIDs[hSel] = IDType(fields.GetInt(kFieldHorizontalBar, int32_t(kNoIdentifier)));
}

void TPanelPrimaryScroller::DidCreateFromResource() {
  // An identifier that finds no view, or a view that is not a scroll bar, leaves that axis without
  // a bar.
  for (VHSelect axis : {vSel, hSel})
    if (auto* bar = dynamic_cast<TScrollBar*>(FindInTree(this, fBarIDs[axis]))) SetScrollBar(axis, bar);
}

void TPanelPrimaryScroller::GetPanelsBounds(VRect& bounds) const {
  std::vector<VRect> frames;
  // This const method cannot drop dead panels from the list, so it passes over them.
  for (const TScroller* panel : fPanels)
    if (IsAlive(panel)) frames.push_back(panel->GetFrame());
  bounds = PanelsBounds(GetFrame(), frames);
}

void TPanelPrimaryScroller::AddSecondaryScroller(TScroller* panel, bool horizontally, bool vertically) {
  if (panel == nullptr || panel == this) return;
  ForgetDeadViews();
  VRect before, after;
  // Measured before the panel joins, because the insets change by the difference. Adding a panel
  // that is already listed only updates its axes: both measurements are equal and the insets stay.
  GetPanelsBounds(before);
  TPrimaryScroller::AddSecondaryScroller(panel, horizontally, vertically);
  if (std::find(fPanels.begin(), fPanels.end(), panel) == fPanels.end()) {
    fPanels.push_back(panel);
    // Without this registration IsAlive would be false, so the second measurement would leave the
    // panel out and the next sync would drop it.
    AddDependent(panel);
  }
  if (auto* secondary = dynamic_cast<TPanelSecondaryScroller*>(panel))
    secondary->SetPrimaryScroller(this, horizontally, vertically);
  GetPanelsBounds(after);
  AdjustInsetsForPanels(fScrollBarInsets, before, after);
  SyncScrollBars(true);
}

void TPanelPrimaryScroller::RemoveSecondaryScroller(TScroller* panel) {
  // Must come before the search, since erasing dead panels would invalidate the iterator.
  ForgetDeadViews();
  auto it = std::find(fPanels.begin(), fPanels.end(), panel);
  if (it == fPanels.end()) return;
  VRect before, after;
  GetPanelsBounds(before);
  TPrimaryScroller::RemoveSecondaryScroller(panel);
  fPanels.erase(it);
  RemoveDependent(panel);
  // A panel that has meanwhile joined another primary scroller keeps that one.
  if (auto* secondary = dynamic_cast<TPanelSecondaryScroller*>(panel);
      secondary != nullptr && secondary->GetPrimaryScroller() == this)
    secondary->SetPrimaryScroller(nullptr, secondary->FollowsHorizontally(), secondary->FollowsVertically());
  GetPanelsBounds(after);
  AdjustInsetsForPanels(fScrollBarInsets, before, after);
  SyncScrollBars(true);
}

void TPanelPrimaryScroller::SetScrollBar(VHSelect axis, TScrollBar* bar) {
  ForgetDeadViews();
  if (TScrollBar* old = fScrollBars[axis]) {
    if (old->GetLinkedScroller() == this) old->SetScroller(nullptr, axis);
    // One bar may serve both axes; it stays a dependent while the other axis still holds it.
    if (old != fScrollBars[1 - axis]) RemoveDependent(old);
  }
  // A null bar just leaves the axis without one.
  fScrollBars[axis] = bar;
  if (bar != nullptr) {
    AddDependent(bar);
    // The scroller places and sizes its bars: a bar that also followed its superview's size
    // would grow past the main area (and out of its window) when the window grows.
    bar->SetSizeDeterminer(sizeFixed, sizeFixed);
    bar->SetScroller(this, axis);
  }
  SyncScrollBars(true);
}

void TPanelPrimaryScroller::SetScrollBarInsets(const VRect& insets, bool redraw) {
  fScrollBarInsets = insets;
  SyncScrollBars(redraw);
}

void TPanelPrimaryScroller::SyncScrollBars(bool redraw) {
  // Bars that are gone become null here, so the loop below calls only live ones.
  ForgetDeadViews();
  VRect bounds;
  GetPanelsBounds(bounds);
  // The frames are in the superview's coordinates, which is why a bar has to be a view beside the
  // scroller.
  for (VHSelect axis : {vSel, hSel})
    if (fScrollBars[axis] != nullptr)
      fScrollBars[axis]->SetFrame(PanelScrollBarFrame(bounds, fScrollBarInsets, axis == vSel), redraw);
}

void TPanelPrimaryScroller::SetFrame(const VRect& frame, bool invalidate) {
  TPrimaryScroller::SetFrame(frame, invalidate);
  SyncScrollBars(invalidate);
}

void TPanelPrimaryScroller::Draw(const VRect&) {}

TEventHandler* TPanelPrimaryScroller::Clone() {
  auto* copy = new TPanelPrimaryScroller;
  CopyViewShape(*this, *copy);
  copy->fScrollUnit = fScrollUnit;
  // The copy gets the identifiers of the bars but not the bars themselves.
  copy->fBarIDs[vSel] = fBarIDs[vSel];
  copy->fBarIDs[hSel] = fBarIDs[hSel];
  // The copy has no panels: its insets become what they would be with the panels removed.
  VRect withPanels;
  GetPanelsBounds(withPanels);
  copy->fScrollBarInsets = fScrollBarInsets;
  // With the scroller at left 100 and a panel reaching to 60, a left inset of 40 becomes 40 + 60 -
  // 100 = 0 in the copy.
  AdjustInsetsForPanels(copy->fScrollBarInsets, withPanels, GetFrame());
  return copy;
}

// ---- TPanelSecondaryScroller ----

TPanelSecondaryScroller::TPanelSecondaryScroller() = default;

TPanelSecondaryScroller::~TPanelSecondaryScroller() {
  // Subviews go first; the primary scroller forgets the panel before it is gone.
  DeleteSubViews();
  // For a listed panel this call comes back through SetPrimaryScroller and clears fPrimary.
  if (fPrimary != nullptr) fPrimary->RemoveSecondaryScroller(this);
}

void TPanelSecondaryScroller::ReadViewFields(const CViewFields& fields) {
  fPrimaryID = IDType(fields.GetInt(kFieldPrimaryScroller, int32_t(kNoIdentifier)));
  fFollowsH = fields.GetInt(kFieldFollowsHorizontally, 0) != 0;
  fFollowsV = fields.GetInt(kFieldFollowsVertically, 0) != 0;
}

void TPanelSecondaryScroller::DidCreateFromResource() {
  // The panel takes its fitted length before it joins, so that the primary scroller measures its
  // bounds, and from them the insets, with the final frame.
  Refit();
  if (auto* primary = dynamic_cast<TPanelPrimaryScroller*>(FindInTree(this, fPrimaryID)))
    primary->AddSecondaryScroller(this, fFollowsH, fFollowsV);
}

// Only stores the link and the axes, and tells neither the old nor the new primary scroller. To
// join or leave, go through the primary's AddSecondaryScroller or RemoveSecondaryScroller, which
// call this.
void TPanelSecondaryScroller::SetPrimaryScroller(TPanelPrimaryScroller* primary, bool horizontally, bool vertically) {
  fPrimary = primary;
  fFollowsH = horizontally;
  fFollowsV = vertically;
}

VRect TPanelSecondaryScroller::FitToContents(const VRect& frame, const TView* leaving) const {
  std::vector<VRect> frames;
  for (const TView* sub : GetSubViews())
    if (sub != leaving) frames.push_back(sub->GetFrame());
  // An axis that is not sizeVariable keeps the far edge of the frame passed in.
  return PanelFrameForContents(frame, frames, GetSizeDeterminer(hSel) == sizeVariable,
                               GetSizeDeterminer(vSel) == sizeVariable);
}

// Starts from the frame as set, not the current one. A panel set to length 300 with contents of
// 500 becomes 500 long; once that axis is no longer sizeVariable, the next refit brings back 300.
void TPanelSecondaryScroller::Refit(const TView* leaving) { SetFrameFitted(fSetFrame, true, leaving); }

void TPanelSecondaryScroller::SetFrame(const VRect& frame, bool invalidate) { SetFrameFitted(frame, invalidate, nullptr); }

void TPanelSecondaryScroller::SetFrameFitted(const VRect& frame, bool invalidate, const TView* leaving) {
  // The frame as set is kept: the size rules or the contents may change later, and the panel's
  // length is worked out from it again then.
  fSetFrame = frame;
  VRect fitted = FitToContents(frame, leaving);
  // A change in the contents that leaves the far edges alone costs nothing more. Should resizing
  // alter a subview's frame and lead back here through ChildFrameChanged, this also ends the round
  // once the length has settled.
  if (fitted == GetFrame()) return;
  TSecondaryScroller::SetFrame(fitted, invalidate);
  SyncScrollBars(invalidate);
}

void TPanelSecondaryScroller::ChildAdded(TView* child) {
  TSecondaryScroller::ChildAdded(child);
  Refit();
}

void TPanelSecondaryScroller::ChildRemoved(TView* child) {
  TSecondaryScroller::ChildRemoved(child);
  Refit(child);
}

void TPanelSecondaryScroller::ChildFrameChanged(TView* child, const VRect& oldFrame) {
  // Refitted first, so the inherited handling already meets the panel at its new length.
  Refit();
  TSecondaryScroller::ChildFrameChanged(child, oldFrame);
}

void TPanelSecondaryScroller::SyncScrollBars(bool redraw) {
  // A panel that has not joined a primary scroller has no bars to place.
  if (fPrimary != nullptr) fPrimary->SyncScrollBars(redraw);
}

void TPanelSecondaryScroller::Draw(const VRect&) {}

TEventHandler* TPanelSecondaryScroller::Clone() {
  auto* copy = new TPanelSecondaryScroller;
  CopyViewShape(*this, *copy);
  copy->fScrollUnit = fScrollUnit;
  copy->fFollowsH = fFollowsH;
  copy->fFollowsV = fFollowsV;
  // The identifier is copied while fPrimary stays null, so the copy belongs to no scroller until
  // it is added to one.
  copy->fPrimaryID = fPrimaryID;
  return copy;
}

void RegisterPanelScrollerClasses() {
  // View resources refer to the classes by these strings, so they must stay as the resources spell
  // them.
  RegisterClass<TPanelPrimaryScroller>("TPanelPrimaryScroller");
  RegisterClass<TPanelSecondaryScroller>("TPanelSecondaryScroller");
}
