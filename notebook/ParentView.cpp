/*
 * Lays out a notebook as pages of flowing text with figures as subviews, and keeps the two in
 * step. A figure's bounds and the text's exclusions are in document units, while frames and what
 * is drawn are in view units, so values pass through the zoom on the way between them. When a
 * figure arrives, moves, leaves or changes its text flow, its exclusion in the text is brought up
 * to date first and the frame and page count are measured after it. A new layout goes the same
 * way: page area, then exclusions, then frame. Either the text's caret or the figures hold the
 * selection, and one figure at a time can be the target that is worked in.
 */
#include "notebook/ParentView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app/PanelScrollers.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "notebook/ContainerSettings.h"
#include "notebook/FigureTrackers.h"
#include "notebook/PageLayoutViews.h"
#include "notebook/Ruler.h"
#include "notebook/ViewPlacement.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

namespace {

// The children are handled as figures throughout, so a subview of another kind throws here instead
// of being passed over.
TChildView* AsChild(TView* view) {
  TChildView* child = RequireCast<TChildView>(view);
  if (child == nullptr) RequireThrow();
  return child;
}

// Gives the smallest multiple of step that holds value, and one whole step for empty content,
// since value counts as at least 1. With a step of 800, 0 gives 800, 800 stays 800 and 801 gives
// 1600. The sum is made in 64 bits so that adding the step cannot overflow; a step of 0 or less
// leaves the value alone.
int32_t RoundUp(int32_t value, int32_t step) {
  if (step <= 0) return value;
  value = std::max(value, 1);
  return int32_t((int64_t(value) + step - 1) / step * step);
}

}  // namespace

// ---- making -----------------------------------------------------------------------------------

TParentView::TParentView() = default;

TParentView::TParentView(TDocument* document, IDType id, const VPoint& location, const VPoint& size)
    : TProseView(document, location, size, sizeFillPages, sizeFillPages) {
  SetIdentifier(id);
  // The layout has to be filled in before SetProse below, which works out the text's page area
  // from it.
  InitPageLayout(fLayout);
  InitDisplayPrefs(fDisplayPrefs);
  // The text view's constructor gave the text its own set-up; the container's follows.
  if (fProse) SetProse(std::make_unique<TProse>());
}

// The target figure, the floating list and the nudger are not taken over, since they belong to the
// other container. The text is replaced by a clone through this class's SetProse, because the base
// constructor cannot reach the override that installs the hooks and the page area.
TParentView::TParentView(const TParentView& other, TEventHandler* handler)
    : TProseView(other, handler),
      fLayout(other.fLayout),
      fDisplayPrefs(other.fDisplayPrefs),
      fRulerShown(other.fRulerShown),
      fDragIsText(other.fDragIsText) {
  if (fProse) SetProse(fProse->Clone());
}

TParentView::~TParentView() {
  // The remembered nudger is the command history's: it is released there (while this container
  // still exists, so that it can forget itself here) and only forgotten by the container.
  ReleaseCommandsOfView(this);
  fNudger = nullptr;
  // Forgotten before the children are taken out, so that ChildRemoved finds no target to give up
  // in a container that is coming apart.
  fTargetChild = nullptr;
  fFloating.clear();
  // Children go before the container's part of them does.
  for (TView* sub : std::vector<TView*>(GetSubViews())) {
    // The loop runs over a copy of the list, as each removal changes the container's own one.
    RemoveSubView(sub);
    delete sub;
  }
}

void TParentView::DidCreateFromResource() {
  TProseView::DidCreateFromResource();
  // The defaults are loaded before UpdatePageArea, which reads the layout.
  LoadDefaultPageLayout(fLayout, false);
  LoadDefaultDisplayPrefs(fDisplayPrefs);
  UpdatePageArea();
  if (TProseRulerView* ruler = GetRulerView()) ruler->SetTextView(this);
  if (TProseControlView* strip = GetRulerControlView()) strip->SetTextView(this);
  if (TWindow* window = GetWindow()) {
    window->AddDropView(this);
    // The page indicator takes the place left of the horizontal scroll bar.
    if (TView* indicator = window->FindSubView(kPageIndicatorID))
      if (auto* scroller = dynamic_cast<TPanelPrimaryScroller*>(GetScroller(true)))
        scroller->SetScrollBarInsets(VRect{0, indicator->GetFrame().right + 4, 0, 0}, false);
  }
  // The frame is settled before the indicator is filled in, because the page number comes from the
  // part of the frame that is visible.
  AdjustFrame();
  PlacePageIndicator(false);
  UpdatePageIndicator();
}

void TParentView::SetDocument(TDocument* document) {
  TProseView::SetDocument(document);
  for (TChildView* child : GetChildren()) child->SetDocument(document);
}

// Hooks and page area are set in the text's own document, so a new text needs both again. Setting
// the text in any other way would leave it without the layout's columns.
void TParentView::SetProse(std::unique_ptr<TProse> prose) {
  TProseView::SetProse(std::move(prose));
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  InstallDefaultProseHooks(doc);
  UpdatePageArea();
}

// A layout that is not sound is ignored and the present one stays. The order matters: exclusions
// are worked out from the columns of fLayout, so the layout is stored before the figures are gone
// through. The last AdjustFrame also serves a notebook without figures, where the loop does
// nothing.
void TParentView::SetPageLayout(const PageLayout& layout) {
  if (!IsPageLayoutSound(layout)) return;
  fLayout = layout;
  UpdatePageArea();
  for (TChildView* child : GetChildren()) UpdateChildExclusion(child, false, false);
  AdjustFrame();
  ForceRedraw();
}

void TParentView::SetDisplayPrefs(const DisplayPrefs& prefs, bool redraw) {
  fDisplayPrefs = prefs;
  if (redraw) ForceRedraw();
}

// ---- stream -----------------------------------------------------------------------------------

void TParentView::WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) {
  // The order written here is the one ReadFrom reads: layout, display settings, text, figures. A
  // change to one needs the same change to the other.
  WritePageLayout(fLayout, stream);
  WriteDisplayPrefs(fDisplayPrefs, stream);
  TProseView::WriteTo(stream);
  WriteStoredFigures(stream, GetChildren(), leftOut);
}

// The layout is read before the text and the figures because both depend on it: the page area is
// derived from it, and ChildAdded narrows a figure to its page size.
void TParentView::ReadFrom(CStream_AC& stream) {
  ReadPageLayout(fLayout, stream);
  ReadDisplayPrefs(fDisplayPrefs, stream);
  TProseView::ReadFrom(stream);
  // A count of 10 needs at least 20 bytes to be left in the stream, so a damaged count is refused
  // before any figure is made. A count of zero or less reads no figures.
  const int16_t count = stream.ReadShort();
  // Each child takes at least its kind and a stream of some bytes.
  if (count > 0 && int64_t(count) * 2 > stream.GetRemaining()) ThrowCException(badFileFormat);
  {
    // The frame is adjusted once, after the last child (not after each).
    const bool adjusting = fAdjustingFrame;
    // The former value is put back by the guard even when a figure fails to read; otherwise the
    // frame would never be adjusted again.
    fAdjustingFrame = true;
    ScopeGuard restore([&] { fAdjustingFrame = adjusting; });
    for (int16_t i = 0; i < count; ++i) {
      // The figure is held here until AddSubView takes it, so one that throws while it is being
      // read is deleted.
      std::unique_ptr<TChildView> child(MakeStoredFigure(stream.ReadShort(), GetDocument()));
      child->ReadFrom(stream);
      // A figure saved while open in its own window comes back where its placeholder stood.
      if (auto* placeholder = dynamic_cast<TSubstituteView*>(child.get()))
        if (std::unique_ptr<TChildView> original = placeholder->TakeStoredOriginal()) child = std::move(original);
      child->SetDocument(GetDocument());
      AddSubView(child.release());
    }
  }
  UpdatePageArea();
  AdjustFrame();
}

// ---- children ---------------------------------------------------------------------------------

std::vector<TChildView*> TParentView::GetChildren() const {
  // The list is a copy, so a caller can go on looping over it while the subviews are being
  // reordered or removed.
  std::vector<TChildView*> children;
  children.reserve(GetSubViews().size());
  for (TView* sub : GetSubViews()) children.push_back(AsChild(sub));
  return children;
}

// Entries that are not subviews of this container are skipped. With subviews A, B, C, D and the
// order C, A the result is C, A, B, D. DrawContents goes through the same list, so a later child
// is drawn over an earlier one.
void TParentView::ReorderChildren(const std::vector<TChildView*>& order) {
  std::vector<TView*> views;
  for (TChildView* child : order)
    if (std::find(fSubViews.begin(), fSubViews.end(), child) != fSubViews.end()) views.push_back(child);
  // Children not in the order keep their places after the ordered ones.
  for (TView* sub : fSubViews)
    if (std::find(views.begin(), views.end(), sub) == views.end()) views.push_back(sub);
  fSubViews = views;
}

bool TParentView::CanFocusContainer() { return GetWindow() != nullptr && IsVisible(); }

void TParentView::AddChild(TChildView* child, bool select, bool reveal) {
  Require(child != nullptr);
  child->SetMagnification(fZoom, false);
  child->SetDocument(GetDocument());
  AddSubView(child);
  if (select) {
    SelectChild(child, false, false, true);
    if (TWindow* window = GetWindow()) window->Select();
  }
  if (reveal) {
    VRect frame = child->GetFrame();
    // The margin is 6 document units, scaled because the frame is in view units: at twice the size
    // it is 12.
    int32_t margin = 6;
    if (fZoom != kMagnification100) ScaleLongValue(fZoom, true, margin);
    InsetVRect(frame, -margin, -margin);
    RevealRect(frame, VPoint{frame.Height(), frame.Width()}, true);
  }
}

// Fits a new figure into the notebook in a fixed order: zoom, size, place, and only then parent
// and exclusion, so that the text flows round the figure's final bounds. Views that are not direct
// subviews are ignored.
void TParentView::ChildAdded(TView* view) {
  if (view->GetSuperView() != this) return;
  TChildView* child = AsChild(view);
  child->SetMagnification(fZoom, false);
  const VRect b = child->GetBounds();
  if (b.Width() > fLayout.pageWidth || b.Height() > fLayout.pageHeight) {
    // The top left corner stays where it is, and only the side that exceeds the page is cut down
    // to it.
    const VRect to{b.top, b.left, b.top + std::min(b.Height(), fLayout.pageHeight),
                   b.left + std::min(b.Width(), fLayout.pageWidth)};
    child->MapBounds(b, to, false);
  }
  // Placed on the page by its bounds as narrowed (the bounds before would move a figure narrowed
  // from a huge width far to the left).
  const VRect n = child->GetBounds();
  const VRect place{0, 0, kMaxChildCoordinate, kMaxChildCoordinate};
  VRect inside;
  if (!SectVRect(n, place, inside) || inside != n) {
    // At most one move applies on each axis, the figure having been narrowed to a page. A top of
    // -30 gives a move of 30 down; a bottom 50 past the limit gives a move of 50 up.
    const VPoint in{std::max(0, -n.top), std::max(0, -n.left)};
    if (in.v > 0 || in.h > 0) child->MoveBy(in, false);
    const VPoint back{std::min(0, kMaxChildCoordinate - n.bottom), std::min(0, kMaxChildCoordinate - n.right)};
    if (back.v < 0 || back.h < 0) child->MoveBy(back, false);
  }
  // The parent is set after the moves above because ChildFrameChanged passes over a child whose
  // parent is not this container; set earlier, each move could update the exclusion and the frame.
  child->SetParent(this);
  // A figure that arrives selected takes the highlight from the text, as the two are not active
  // together.
  if (child->IsSelected()) DeactivateTextHighlight();
  // Taken after the narrowing, so a figure without a natural size remembers the one that fits the
  // page.
  if (!child->HasNaturalSize()) child->RememberNaturalSize();
  // Text does not flow round such a figure and can be drawn over it, so NoteChange draws the
  // figures of this list again. The search keeps a figure from being listed twice.
  if (child->GetTextFlow() == kTextIgnoresFigure &&
      std::find(fFloating.begin(), fFloating.end(), child) == fFloating.end())
    fFloating.push_back(child);
  UpdateChildExclusion(child, CanFocusContainer(), true);
}

// Undoes what ChildAdded set up, while the figure still exists: the floating list, the window's
// target, the target figure, the parent and the exclusion.
void TParentView::ChildRemoved(TView* view) {
  if (view->GetSuperView() != this) return;
  TChildView* child = AsChild(view);
  fFloating.erase(std::remove(fFloating.begin(), fFloating.end(), child), fFloating.end());
  if (TWindow* window = GetWindow()) {
    // The window's target may be a handler inside the figure, so the chain is followed upwards
    // from it. If the figure is on the way, the container takes over, and the window is not left
    // with a target in a figure that has gone.
    for (TEventHandler* h = window->GetTarget(); h != nullptr && h != this; h = h->GetNextHandler())
      if (h == child) {
        BecomeTarget();
        break;
      }
  }
  if (child == fTargetChild) {
    // SetTargetChild throws for a null figure when there is no window to make the container the
    // target of, so without a window the pointer is just cleared.
    if (GetWindow() != nullptr) SetTargetChild(nullptr);
    else fTargetChild = nullptr;
  }
  child->SetParent(nullptr);
  if (StyledDoc doc = GetDoc()) {
    const int32_t n = FindExclusionIndex(child->GetID());
    if (n > 0) {
      DeleteProseExclusion(doc, n, kProseDrawNone);
      if (CanFocusContainer()) ForceRedraw();
    }
    AdjustFrame();
  }
}

void TParentView::MakeRoomBelow(TChildView* figure, const VRect& before) {
  if (figure != nullptr && figure->GetParent() == this) MakeRoomBelowFigure(this, figure, before);
}

// A figure whose parent is not yet, or no longer, this container is ignored; ChildAdded and
// ChildRemoved see to its exclusion themselves.
void TParentView::ChildFrameChanged(TView* view, const VRect& oldFrame) {
  (void)oldFrame;
  auto* child = dynamic_cast<TChildView*>(view);
  if (child == nullptr || child->GetParent() != this) return;
  UpdateChildExclusion(child, false, false);
  ForceRedraw();
  AdjustFrame();
}

// An exclusion carries its figure's identifier as its reference, which is what ties the two
// together. Indexes start at 1, so 0 can mean that there is no text or no such exclusion, and
// callers test for more than 0.
int32_t TParentView::FindExclusionIndex(int32_t id) const {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return 0;
  for (int32_t n = CountProseExclusions(doc); n >= 1; --n)
    if (GetProseExclusionRef(doc, n) == id) return n;
  return 0;
}

// Works out, in document units, the area that text must keep out of for a figure. It starts from
// the outer bounds with the standoff around them, and for some modes stretches to the edges of the
// columns the figure touches. An empty rectangle means that the text takes no notice of the
// figure.
VRect TParentView::GetChildExclusionRect(TChildView* child) const {
  const int32_t mode = child->GetTextFlow();
  if (mode == kTextIgnoresFigure) return VRect{};
  VRect r = child->GetOuterBounds();
  const VPoint standoff = child->GetStandoff();
  // Negative insets make the rectangle larger, so a standoff of 6 adds 6 on each side. If either
  // part of the standoff is negative, none is added.
  if (standoff.v >= 0 && standoff.h >= 0) InsetVRect(r, -standoff.h, -standoff.v);
  // Plain wrapping, and any mode outside the known range, uses the rectangle as it is, without
  // looking at columns.
  if (mode == kTextWrapsFigure || mode < kTextKeptRight || mode > kTextKeptWholeWidth) return r;
  VRect u{0x7FFFFFFF, 0x7FFFFFFF, int32_t(0x80000001), int32_t(0x80000001)};
  bool any = false;
  LayoutWalk walk;
  for (StartColumnWalk(walk, fLayout, true); walk.current != 0; NextColumnOfWalk(walk)) {
    const VRect column = GetWalkColumnRect(walk);
    VRect meet;
    if (!SectVRect(column, r, meet)) continue;
    // The columns that the figure touches are joined. With columns at 72 to 300 and 320 to 548, a
    // figure from 100 to 200 gives 72 to 300, and one from 250 to 350 gives 72 to 548.
    u = any ? UnionVRect(u, column) : column;
    any = true;
  }
  // A figure that touches no column, such as one wholly in a margin, has no edge to stretch to.
  if (!any) return r;
  switch (mode) {
    case kTextKeptRight:
      r.right = u.right;
      break;
    case kTextKeptLeft:
      r.left = u.left;
      break;
    case kTextKeptNearerEdge:
      // The narrower of the two gaps is closed and text stays in the wider one. A figure from 100
      // to 200 in a column from 72 to 300 has gaps of 28 and 100, so its left goes to 72. Equal
      // gaps close the right one.
      if (r.left - u.left < u.right - r.right) r.left = u.left;
      else r.right = u.right;
      break;
    case kTextKeptWholeWidth:
      r.left = u.left;
      r.right = u.right;
      break;
    default:
      break;
  }
  return r;
}

// Brings the one exclusion of a figure in line with its present bounds and text flow. It can be
// called at any time: without a text it does nothing, and for a figure that has not changed it
// leaves the text as it is.
void TParentView::UpdateChildExclusion(TChildView* child, bool draw, bool invalidate) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  const int32_t n = FindExclusionIndex(child->GetID());
  const VRect old = n > 0 ? GetProseExclusion(doc, n) : VRect{};
  const VRect fresh = GetChildExclusionRect(child);
  // The text is touched only when the rectangle differs. An empty one takes out the exclusion, a
  // present one is replaced at its index, and otherwise a new one is put in under the figure's
  // identifier, by which FindExclusionIndex finds it later.
  if (!(fresh == old)) {
    if (fresh.IsEmpty()) {
      if (n > 0) DeleteProseExclusion(doc, n, kProseDrawNone);
    } else if (n > 0) {
      ReplaceProseExclusion(doc, fresh, n, kProseDrawNone);
    } else {
      InsertProseExclusion(doc, fresh, 0, child->GetID(), kProseDrawNone);
    }
    // The text flows anew from the figure on: what is visible is drawn again.
    if (draw && CanFocusContainer()) ForceRedraw();
  }
  if (invalidate && draw && !fresh.IsEmpty()) {
    // The exclusion is in document units and has to be scaled to the view before it is
    // invalidated.
    VRect scaled = fresh;
    if (fZoom != kMagnification100) ScaleLongRect(fZoom, true, scaled);
    InvalidateVRect(scaled);
  }
  // Done even when the exclusion stayed the same, since a figure can reach further down or to the
  // right without affecting the text.
  AdjustFrame();
}

void TParentView::SetChildTextFlow(TChildView* child, int32_t mode, bool redraw) {
  // The mode is stored first because GetChildExclusionRect reads it from the figure.
  child->SetTextFlow(uint8_t(mode));
  // Taken out before it may be added again, so the figure is in the list at most once whatever its
  // former mode was.
  fFloating.erase(std::remove(fFloating.begin(), fFloating.end(), child), fFloating.end());
  if (mode == kTextIgnoresFigure) fFloating.push_back(child);
  StyledDoc doc = GetDoc();
  if (doc != nullptr) {
    const bool drawing = redraw && CanFocusContainer();
    const int32_t n = FindExclusionIndex(child->GetID());
    const VRect fresh = GetChildExclusionRect(child);
    if (fresh.IsEmpty()) {
      if (n > 0) DeleteProseExclusion(doc, n, kProseDrawNone);
    } else if (n > 0) {
      ReplaceProseExclusion(doc, fresh, n, kProseDrawNone);
    } else {
      InsertProseExclusion(doc, fresh, 0, child->GetID(), kProseDrawNone);
    }
    if (drawing) ForceRedraw();
  }
  AdjustFrame();
}

// A figure that text ignores has no exclusion, so its standoff is just kept and takes effect when
// its text flow is changed.
void TParentView::SetChildStandoff(TChildView* child, const VPoint& standoff, bool redraw) {
  child->SetStandoff(standoff);
  StyledDoc doc = GetDoc();
  const int32_t n = FindExclusionIndex(child->GetID());
  if (doc != nullptr && n > 0) {
    ReplaceProseExclusion(doc, GetChildExclusionRect(child), n, kProseDrawNone);
    if (redraw && CanFocusContainer()) ForceRedraw();
  }
  AdjustFrame();
}

TChildView* TParentView::FindChildById(int32_t id) {
  for (TChildView* child : GetChildren())
    if (child->GetID() == id) return child;
  return nullptr;
}

// The target figure counts as the sole one without a look at what is selected. Otherwise the
// answer is null both for no selected figure and for two or more.
TChildView* TParentView::GetSoleSelectedChild() {
  if (fTargetChild != nullptr) return fTargetChild;
  TChildView* sole = nullptr;
  for (TChildView* child : GetChildren())
    if (child->IsSelected()) {
      if (sole != nullptr) return nullptr;
      sole = child;
    }
  return sole;
}

// Adds to what the list already holds, so the caller passes an empty one to get the selection
// alone.
void TParentView::CollectSelectedChildren(std::vector<TChildView*>* list) {
  if (list == nullptr) RequireThrow();
  for (TChildView* child : GetChildren())
    if (child->IsSelected()) list->push_back(child);
}

int16_t TParentView::CountSelectedChildren() {
  int16_t n = 0;
  for (TChildView* child : GetChildren())
    if (child->IsSelected()) ++n;
  return n;
}

TChildView* TParentView::GetFirstSelectedChild() {
  for (TChildView* child : GetChildren())
    if (child->IsSelected()) return child;
  return nullptr;
}

bool TParentView::HasSelection() { return CountSelectedChildren() > 0; }

// ---- selection --------------------------------------------------------------------------------

bool TParentView::IsTextMode() const {
  int16_t selection = 0;
  int16_t caret = 0;
  GetHighlightStates(selection, caret);
  // The caret's state alone decides; the state of the selection highlight is not looked at.
  return caret == kProseHighlightActive;
}

// The selection highlight is left unchanged, and a visible ruler is disabled along with the caret,
// as it acts on the text. When the caret is not active nothing happens, so callers need not check
// first.
void TParentView::DeactivateTextHighlight() {
  if (!IsTextMode()) return;
  SetHighlightStates(kProseHighlightUnchanged, kProseHighlightInactive, true);
  if (fRulerShown) {
    if (TProseRulerView* ruler = GetRulerView()) ruler->SetEnabled(false, true);
    if (TProseControlView* strip = GetRulerControlView()) strip->SetEnabled(false, true);
  }
}

void TParentView::ActivateTextHighlight() {
  if (IsTextMode()) return;
  SetHighlightStates(kProseHighlightUnchanged, kProseHighlightActive, true);
  if (fRulerShown) {
    if (TProseRulerView* ruler = GetRulerView()) ruler->SetEnabled(true, true);
    if (TProseControlView* strip = GetRulerControlView()) strip->SetEnabled(true, true);
  }
}

void TParentView::InvalidateCursorRegion() {
  if (TDispatcher* d = TDispatcher::Get()) d->InvalidateCursor();
}

// Makes a figure part of the selection in place of the text. The target is given up first, because
// that can make the container the window's target, and the caret is turned off after it.
void TParentView::SelectChild(TChildView* child, bool extend, bool toggle, bool redraw) {
  if (child == nullptr) RequireThrow();
  if (fTargetChild != nullptr) SetTargetChild(nullptr);
  DeactivateTextHighlight();
  // Without extend this deselects the given figure too, so the next line always selects it again.
  // Toggle therefore matters only together with extend: then a selected figure is deselected and
  // the others keep their state.
  if (!extend) DeselectAll(redraw);
  if (!child->IsSelected()) child->SetSelected(true);
  else if (toggle) child->SetSelected(false);
  InvalidateCursorRegion();
}

void TParentView::SelectChildren(const std::vector<TChildView*>* list, bool redraw) {
  (void)redraw;
  if (list == nullptr) RequireThrow();
  if (fTargetChild != nullptr) SetTargetChild(nullptr);
  else DeactivateTextHighlight();
  // The selection becomes exactly what the list holds. Figures already in the wanted state are not
  // told again.
  for (TChildView* child : GetChildren()) {
    const bool wanted = std::find(list->begin(), list->end(), child) != list->end();
    if (child->IsSelected() != wanted) child->SetSelected(wanted);
  }
  InvalidateCursorRegion();
}

void TParentView::SelectAllChildren(bool redraw) {
  (void)redraw;
  if (GetWindow() == nullptr) RequireThrow();
  DeactivateTextHighlight();
  for (TChildView* child : GetChildren())
    if (!child->IsSelected()) child->SetSelected(true);
  InvalidateCursorRegion();
}

void TParentView::DeselectAll(bool redraw) {
  (void)redraw;
  for (TChildView* child : GetChildren())
    if (child->IsSelected()) child->SetSelected(false);
  InvalidateCursorRegion();
}

// Decides whether the figure being worked in must be drawn after the text. That takes the option
// flag and live contents, and also something that would otherwise cover it: text that ignores the
// figure, or another figure whose bounds overlap.
bool TParentView::TargetChildDrawsOnTop(TChildView* child) const {
  if (child == nullptr || (child->GetFlags() & kFigureOptionDragScrolls) == 0 || !child->ContentsLive()) return false;
  if (child->GetTextFlow() == kTextIgnoresFigure) return true;
  const VRect bounds = child->GetBounds();
  for (TChildView* other : GetChildren()) {
    if (other == child) continue;
    VRect meet;
    if (SectVRect(bounds, other->GetBounds(), meet)) return true;
  }
  return false;
}

// Moves the work from one figure to another or, for null, back to the container. The old figure is
// deactivated and forgotten before the new one is activated, so two are never active as targets.
// Giving up a target needs a window and throws without one.
void TParentView::SetTargetChild(TChildView* child) {
  if (child == fTargetChild) return;
  if (fTargetChild != nullptr) {
    TChildView* old = fTargetChild;
    old->SetActive(false);
    // A figure that was drawn on top hid text or other figures, so its area is drawn again in the
    // normal order.
    if (TargetChildDrawsOnTop(old) && CanFocusContainer()) {
      VRect b = old->GetBounds();
      if (fZoom != kMagnification100) ScaleLongRect(fZoom, true, b);
      InvalidateVRect(b);
    }
    fTargetChild = nullptr;
  }
  if (child != nullptr) {
    // Activated before it is the target (a figure that is the target counts as active already).
    child->SetActive(true);
    const VRect frame = child->GetFrame();
    RevealRect(frame, VPoint{frame.Height(), frame.Width()}, true);
    if (TargetChildDrawsOnTop(child) && CanFocusContainer()) {
      VRect b = child->GetBounds();
      if (fZoom != kMagnification100) ScaleLongRect(fZoom, true, b);
      InvalidateVRect(b);
    }
    fTargetChild = child;
    return;
  }
  TWindow* window = GetWindow();
  if (window == nullptr) RequireThrow();
  if (window->GetTarget() != this) BecomeTarget();
}

// The pieces are in view units and cut to the visible part. They are not joined, so overlapping
// figures give overlapping pieces, and selected figures out of sight give none.
std::vector<VRect> TParentView::ComputeSelectionRegion() {
  std::vector<VRect> region;
  VRect visible;
  if (!GetVisibleRect(visible)) return region;
  for (TChildView* child : GetChildren()) {
    if (!child->IsSelected()) continue;
    VRect outer = child->GetOuterBounds();
    if (fZoom != kMagnification100) ScaleLongRect(fZoom, true, outer);
    VRect piece;
    if (SectVRect(outer, visible, piece)) region.push_back(piece);
  }
  return region;
}

// ---- geometry ---------------------------------------------------------------------------------

PageLayout TParentView::GetShownLayout() const {
  // Works on a copy, so fLayout keeps the notebook's own page count. If that is 2 and the frame's
  // height counts as 4 pages, 4 are shown; if it counts as 1, still 2 are shown.
  PageLayout shown = fLayout;
  int32_t height = fSize.v;
  if (fZoom != kMagnification100) ScaleLongValue(fZoom, false, height);
  UpdatePageCount(shown, height);
  shown.pageCount = std::max(shown.pageCount, fLayout.pageCount);
  return shown;
}

void TParentView::GetPageAreas(std::vector<VRect>& pages, int32_t& pageGap) {
  pages.clear();
  pageGap = fLayout.pageGap;
  const PageLayout shown = GetShownLayout();
  LayoutWalk walk;
  for (StartPageWalk(walk, shown, true); walk.current != 0; NextPageOfWalk(walk)) pages.push_back(GetWalkPageRectAt(walk));
}

// Takes a point in view units and gives the printable area in document units. Half of the gap on
// each side of a page belongs to that page. When no page is found, printable is left as it was.
bool TParentView::FindPageOfPoint(const VPoint& viewPoint, VRect& printable) const {
  VPoint p = viewPoint;
  if (fZoom != kMagnification100) ScaleLongPoint(fZoom, false, p);
  const int32_t half = fLayout.pageGap / 2;
  const int32_t step = fLayout.pageHeight + fLayout.pageGap;
  if (step <= 0) return false;
  // The page by arithmetic, then checked as the walk would.
  const int32_t count = GetShownLayout().pageCount;
  // With a page height of 792 and a gap of 8, half is 4 and step 800, so a point at 798 gives (798
  // + 4) / 800 + 1 = 2. The neighbours are tried as well, within the page count, so a guess that
  // is one off still finds its page.
  const int32_t guess = std::clamp((p.v + half) / step + 1, 1, std::max(1, count));
  for (int32_t n = std::max(1, guess - 1); n <= std::min(count, guess + 1); ++n) {
    const VRect page = GetPageRectOfLayout(fLayout, n);
    if (page.top - half <= p.v && p.v <= page.bottom + half) {
      const VRect& i = fLayout.insets;
      // The insets are offsets from the page's edges and are added on all four sides, so the
      // bottom and right ones are negative for an area inside the page.
      printable = VRect{page.top + i.top, page.left + i.left, page.bottom + i.bottom, page.right + i.right};
      return true;
    }
  }
  return false;
}

// First puts the rectangle at the visible part's top left, then shifts it by half of the space
// left over: 400 wide in a visible 600 moves 100 to the right. An axis on which it does not fit
// stays at the visible edge. With nothing visible to go by, it goes to the origin.
void TParentView::CenterContent(VRect& rect) {
  VRect visible;
  if (GetSuperView() != nullptr && GetVisibleRect(visible)) {
    OffsetVRect(rect, visible.left - rect.left, visible.top - rect.top);
    const int32_t dv = rect.Height() < visible.Height() ? (visible.Height() - rect.Height()) / 2 : 0;
    const int32_t dh = rect.Width() < visible.Width() ? (visible.Width() - rect.Width()) / 2 : 0;
    OffsetVRect(rect, dh, dv);
    return;
  }
  OffsetVRect(rect, -rect.left, -rect.top);
}

void TParentView::CenterContentInFrame(VRect& bounds) {
  VRect r = bounds;
  if (fZoom != kMagnification100) ScaleLongRect(fZoom, true, r);
  CenterContent(r);
  if (fZoom != kMagnification100) ScaleLongRect(fZoom, false, r);
  // Only the position is taken from the scaled copy. The size stays that of the given bounds, free
  // of the rounding of scaling there and back.
  OffsetVRect(bounds, r.left - bounds.left, r.top - bounds.top);
}

int32_t TParentView::GetFitScale() const {
  TView* super = GetSuperView();
  if (super == nullptr) return kMagnification100;
  const double sw = super->GetSize().h > 0 ? super->GetSize().h : 1;
  const double sh = super->GetSize().v > 0 ? super->GetSize().v : 1;
  // The frame has already been reduced by the present zoom, so the ratio is multiplied by that
  // zoom's divisor to get one from full size. A frame of 1200 over a superview of 600, shown at a
  // divisor of 2, gives 4. The larger of the two ratios is used so that both sides fit.
  double f = std::max(fSize.h / sw, fSize.v / sh) * GetMagnificationDivisor(fZoom);
  f = std::min(f, 256.0);
  // Content that fits at full size is not enlarged.
  if (f <= 1.0) return kMagnification100;
  return MakeMagnificationCode(f);
}

// Keeps in view what the user was looking at: the visible part of the selected figures or, if
// there is none, the whole visible area.
void TParentView::SetScale(int32_t zoom, bool redraw) {
  VRect r;
  const bool shown = IsVisible();
  if (shown) {
    VRect visible;
    GetVisibleRect(visible);
    bool any = false;
    for (TChildView* child : GetChildren())
      if (child->IsSelected()) {
        r = any ? UnionVRect(r, child->GetFrame()) : child->GetFrame();
        any = true;
      }
    VRect meet;
    if (!any || !SectVRect(r, visible, meet)) r = visible;
    else r = meet;
    // Turned into document units with the old zoom, before the base changes it. After the change
    // the rectangle is scaled with the new zoom and so covers the same content.
    ScaleLongRect(fZoom, false, r);
  }
  TProseView::SetScale(zoom, false);
  for (TChildView* child : GetChildren()) child->SetMagnification(zoom, false);
  if (shown) {
    ScaleLongRect(fZoom, true, r);
    RevealRect(r, VPoint{r.Height(), r.Width()}, false);
  }
  // A figure whose contents are not live at the new zoom cannot stay the target.
  if (fTargetChild != nullptr && !fTargetChild->ContentsLive()) SetTargetChild(nullptr);
  if (redraw) ForceRedraw();
  if (fRulerShown) RefreshRuler(true);
}

VRect TParentView::GetPageRect(int16_t page, bool scaled) const {
  // The number given is that of a column in the layout, counted from 1; anything lower gives the
  // first.
  const VPoint origin = GetColumnOrigin(fLayout, std::max<int32_t>(1, page));
  const VPoint size = GetColumnSize(fLayout);
  VRect r{origin.v, origin.h, origin.v + size.v, origin.h + size.h};
  if (scaled && fZoom != kMagnification100) ScaleLongRect(fZoom, true, r);
  return r;
}

std::vector<LongRect> TParentView::MakePageArea() const {
  std::vector<LongRect> columns;
  if (!IsPageLayoutSound(fLayout)) return TProseView::MakePageArea();
  const int32_t c = CountColumnsPerPage(fLayout);
  LayoutWalk walk;
  // Just the first page's columns are handed over, since UpdatePageArea has the engine repeat them
  // for the following pages.
  for (StartColumnRangeWalk(walk, fLayout, 1, c, true); walk.current != 0; NextColumnOfWalk(walk)) {
    VRect r = GetWalkColumnRect(walk);
    // A column without width or height is given one unit, so the text does not get an empty area.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    columns.push_back(r);
  }
  return columns;
}

void TParentView::UpdatePageArea() {
  TProseView::UpdatePageArea();
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  // The engine repeats the page area one layout page apart: from the bottom of one page's text
  // area to the top of the next.
  const LongRect bounds = GetProsePageAreaBounds(doc);
  // With a page height of 792, a gap of 8 and a text area 648 high, the repeat is 152: the space
  // from the end of one page's text to the start of the next. The bounds must be read after the
  // base has set the new area.
  SetProsePageRepeat(doc, fLayout.pageHeight + fLayout.pageGap - bounds.Height());
}

VPoint TParentView::GetContentExtent() const {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return VPoint{};
  const LongRect page = GetProsePageAreaBounds(doc);
  // The text's height is counted from the top of the page area, so the top margin is added. The
  // width starts at the right edge of the columns, and figures can push either side further out.
  VPoint extent{page.top + ProseTextHeight(doc, false), page.right};
  for (TChildView* child : GetChildren()) {
    const VRect outer = child->GetOuterBounds();
    extent.v = std::max(extent.v, outer.bottom);
    extent.h = std::max(extent.h, outer.right);
  }
  return extent;
}

// Rounds up to whole pages in document units and scales afterwards, so the pages stay whole at
// each zoom. With a page width of 612 and a height and gap of 800 together, an extent of 540 by
// 801 becomes 612 wide and 1600 high.
VPoint TParentView::ContentSizeOf(const VPoint& extent) const {
  const int32_t width = RoundUp(extent.h, fLayout.pageWidth);
  const int32_t height = RoundUp(extent.v, fLayout.pageHeight + fLayout.pageGap);
  VPoint size{height, width};
  if (fZoom != kMagnification100) ScaleLongPoint(fZoom, true, size);
  return size;
}

VPoint TParentView::GetContentSize() const {
  if (GetDoc() == nullptr) return VPoint{};
  return ContentSizeOf(GetContentExtent());
}

// The frame fills at least the superview, so clicks and drawing beside a small page still belong
// to the container.
VRect TParentView::NaturalFrameOf(VPoint size) const {
  if (TView* super = GetSuperView()) {
    size.v = std::max(size.v, super->GetSize().v);
    size.h = std::max(size.h, super->GetSize().h);
  }
  return VRect{0, 0, size.v, size.h};
}

VRect TParentView::GetNaturalFrame() const {
  if (GetDoc() == nullptr) return TProseView::GetNaturalFrame();
  return NaturalFrameOf(GetContentSize());
}

// Measures the content and sets frame, page count, centring and scroll limits in that order.
// Setting the frame can lead back here, so nested calls return at once; ReadFrom uses the same
// flag to hold the work back while it adds figures.
void TParentView::AdjustFrame() {
  if (fAdjustingFrame) return;
  fAdjustingFrame = true;
  ScopeGuard done([&] { fAdjustingFrame = false; });
  // The text and the figures are measured once for the frame, the pages and the centring.
  const bool hasText = GetDoc() != nullptr;
  const VPoint extent = hasText ? GetContentExtent() : VPoint{};
  const VPoint size = hasText ? ContentSizeOf(extent) : VPoint{};
  const VRect natural = hasText ? NaturalFrameOf(size) : TProseView::GetNaturalFrame();
  const VRect frame{fLocation.v, fLocation.h, fLocation.v + natural.Height(), fLocation.h + natural.Width()};
  if (frame != GetFrame()) SetFrame(frame, true);
  // The pages are those the text and the figures take, counted here, where they and the layout
  // are followed (a new layout may leave the frame as it was), not from the frame: the frame also
  // fills the window (and so takes more of the layout's height as the zoom shrinks) and grows
  // under a figure dragged below the last page, which the pages shown follow (GetShownLayout) but
  // the notebook's pages, which print and are searched for a free place, do not.
  UpdatePageCount(fLayout, extent.v);
  // Centring comes after SetFrame because it compares the content's width with the frame's new
  // one. Without a text or a superview the frame's own width is passed, which gives no shift.
  CentrePages(hasText && GetSuperView() != nullptr ? size.h : fSize.h);
  UpdateScrollerLimits(false);
}

void TParentView::CentrePages(int32_t contentWidth) {
  // A frame 1000 wide with content of 612 shifts the pages by 194. Content wider than the frame
  // gives 0, never a negative shift.
  const VPoint centred{fTranslation.v, std::max(0, (fSize.h - contentWidth) / 2)};
  if (centred == fTranslation) return;
  SetTranslation(centred, CanFocusContainer());
  if (TProseRulerView* ruler = GetRulerView()) ruler->AdjustFrame(fRulerShown && CanFocusContainer());
}

void TParentView::SetFrame(const VRect& frame, bool invalidate) {
  TProseView::SetFrame(frame, invalidate);
  if (TProseRulerView* ruler = GetRulerView()) ruler->AdjustFrame(fRulerShown);
}

void TParentView::SuperViewResized(const VPoint& delta, bool invalidate) {
  (void)delta;
  (void)invalidate;
  // The size is measured anew from the superview, so the change passed in is not needed.
  AdjustFrame();
  PlacePageIndicator(true);
}

void TParentView::RecomputeCoordinates() {
  TProseView::RecomputeCoordinates();
  UpdatePageIndicator();
}

void TParentView::UpdatePageIndicator() {
  TWindow* window = GetWindow();
  if (window == nullptr) return;
  auto* indicator = dynamic_cast<TStaticText*>(window->FindSubView(kPageIndicatorID));
  if (indicator == nullptr) return;
  VRect visible;
  if (!GetVisibleRect(visible)) return;
  // The page shown is the one at the middle of the visible part, looked up in document units: from
  // 400 to 1000 the middle is 700, which at half size stands for 1400.
  int32_t middle = (visible.top + visible.bottom) / 2;
  if (fZoom != kMagnification100) ScaleLongValue(fZoom, false, middle);
  const std::string text = GetIndString(kNotebookStrings, kPageIndicatorItem) + std::to_string(GetPageNumberAt(fLayout, middle));
  // Scrolling within a page leaves the text the same, and the indicator is then not drawn again.
  if (text == fPageIndicatorText) return;
  fPageIndicatorText = text;
  indicator->SetText(text, true);
}

void TParentView::PlacePageIndicator(bool invalidate) {
  TWindow* window = GetWindow();
  if (window == nullptr) return;
  TView* indicator = window->FindSubView(kPageIndicatorID);
  if (indicator == nullptr || indicator->GetSuperView() == nullptr) return;
  const VPoint superSize = indicator->GetSuperView()->GetSize();
  const VRect frame = indicator->GetFrame();
  // The indicator's bottom lies one unit below its superview's: with a superview 300 high and an
  // indicator of 16, the top is 285 and the bottom 301.
  const int32_t top = superSize.v + 1 - frame.Height();
  if (top != frame.top) indicator->SetFrame(VRect{top, frame.left, top + frame.Height(), frame.right}, invalidate);
}

// Takes paper size and printable area from the print handler; with several handlers the last one
// counts, and without one the layout stays. The same steps follow as for a new layout: page area,
// exclusions, frame.
void TParentView::PrintSetupChanged() {
  TStdPrintHandler* handler = nullptr;
  for (TBehavior* b : GetBehaviors())
    if (auto* h = dynamic_cast<TStdPrintHandler*>(b)) handler = h;
  if (handler == nullptr) return;
  const TPrintInfo& info = handler->GetPrintInfo();
  const VRect paper = info.GetPaperRect();
  const VRect page = info.GetPageRect();
  PageLayout layout = fLayout;
  SetPaperSize(layout, paper.Height(), paper.Width());
  // Each inset is the page's edge less the paper's. Paper from 0 to 792 with a page from 18 to 774
  // gives 18 at the top and -18 at the bottom, the signs that FindPageOfPoint counts on.
  SetPrinterInsets(layout, VRect{page.top - paper.top, page.left - paper.left, page.bottom - paper.bottom,
                                 page.right - paper.right});
  fLayout = layout;
  UpdatePageArea();
  for (TChildView* child : GetChildren()) UpdateChildExclusion(child, false, false);
  AdjustFrame();
  ForceRedraw();
}

void TParentView::EditPageLayout(CommandNumber command) {
  // The dialog works on a copy of the settings. If it is cancelled or leaves a layout that is not
  // sound, the notebook's layout is untouched.
  ContainerSettings settings = GetContainerSettings(*this);
  DisplayPrefs prefs = fDisplayPrefs;
  if (!RunPageLayoutDialog(settings.layout, prefs) || !IsPageLayoutSound(settings.layout)) return;
  ChangeContainerSettings(*this, command, settings);
}

// ---- ruler ------------------------------------------------------------------------------------

TProseRulerView* TParentView::GetRulerView() const {
  TWindow* window = GetWindow();
  // Null without a window, and also when the view found under the identifier is of another kind,
  // so callers test the result each time.
  return window != nullptr ? dynamic_cast<TProseRulerView*>(window->FindSubView(kRulerViewID)) : nullptr;
}

TProseControlView* TParentView::GetRulerControlView() const {
  TWindow* window = GetWindow();
  return window != nullptr ? dynamic_cast<TProseControlView*>(window->FindSubView(kRulerControlsID)) : nullptr;
}

int32_t TParentView::SnapToRuler(int32_t h) const {
  TProseRulerView* ruler = GetRulerView();
  return ruler != nullptr ? ruler->SnapToGrid(h) : h;
}

void TParentView::RefreshRuler(bool redraw) {
  if (!fRulerShown) return;
  if (TProseRulerView* ruler = GetRulerView()) ruler->Update(redraw);
  if (TProseControlView* strip = GetRulerControlView()) strip->UpdateFromText();
}

void TParentView::ShowRuler(bool show, bool redraw) {
  if (show == fRulerShown) return;
  // The flag is set even when the window has no ruler views, as other methods go by it and look
  // the views up themselves.
  fRulerShown = show;
  TProseRulerView* ruler = GetRulerView();
  TProseControlView* strip = GetRulerControlView();
  if (ruler != nullptr && strip != nullptr && strip->IsShown() != show) {
    // A ruler that sits in a scroller is shown and hidden by that scroller, whose frame also tells
    // where the ruler ends.
    TView* rulerBox = ruler->GetScroller(true) != nullptr ? static_cast<TView*>(ruler->GetScroller(true)) : ruler;
    rulerBox->Show(show, redraw);
    strip->Show(show, redraw);
    if (TScroller* scroller = GetScroller(true)) {
      VRect frame = scroller->GetFrame();
      // The text's scroller starts right below the ruler, or at 0 when it is hidden. Its bottom
      // stays in place, so the text area gives up or gains the ruler's height.
      const int32_t top = show ? rulerBox->GetFrame().bottom : 0;
      frame.top = top;
      scroller->SetFrame(frame, redraw);
    }
  }
  if (show) {
    // The ruler comes up enabled only while the caret is active; later changes are passed on by
    // ActivateTextHighlight and DeactivateTextHighlight.
    const bool active = IsTextMode();
    if (ruler != nullptr) ruler->SetEnabled(active, false);
    if (strip != nullptr) strip->SetEnabled(active, false);
    RefreshRuler(redraw);
  }
}

// ---- drawing ----------------------------------------------------------------------------------

void TParentView::DrawContents(const VRect& area) {
  // Draws from back to front: page layout overlay, figures, text, and last a target figure that
  // has to lie on top.
  if (!fShown) return;
  VRect visible;
  VRect a;
  if (!GetVisibleRect(visible) || !SectVRect(area, visible, a)) return;
  if (!Focus()) return;
  // Drawing into another port that is not a picture counts as printing. The overlay is a guide for
  // the screen and is left out of both prints and pictures.
  const bool printing = framework::GetFocusPortOverride().port != nullptr && !framework::IsDrawingIntoPicture();
  SetDrawingEnvironment();
  if (!printing && !framework::IsDrawingIntoPicture())
    DrawPageLayout(MakePageLayoutDrawer(this, GetShownLayout(), fZoom, fDisplayPrefs), a);
  TChildView* onTop = TargetChildDrawsOnTop(fTargetChild) ? fTargetChild : nullptr;
  for (TChildView* child : GetChildren()) {
    if (child == onTop || !child->IsShown()) continue;
    VRect meet;
    if (!SectVRect(child->GetFrame(), a, meet)) continue;
    // The area goes through window coordinates, since each figure has a coordinate system of its
    // own.
    VRect sub = a;
    LocalToWindow(sub);
    child->WindowToLocal(sub);
    child->DrawContents(sub);
  }
  // Drawing the figures moved the focus to them, so it is set again before the text is drawn.
  if (!Focus()) return;
  SetDrawingEnvironment();
  if (HasAdorners()) DrawAdorners(a);
  else Draw(a);
  if (onTop != nullptr) {
    VRect meet;
    if (SectVRect(onTop->GetFrame(), a, meet)) {
      VRect b = onTop->GetBounds();
      if (fZoom != kMagnification100) ScaleLongRect(fZoom, true, b);
      Focus();
      const Rect r = ViewToQDRect(b);
      // Text and other figures have already been drawn in this place, so it is cleared before the
      // target figure is drawn over them.
      EraseRect(&r);
      VRect sub = a;
      LocalToWindow(sub);
      onTop->WindowToLocal(sub);
      onTop->DrawContents(sub);
    }
  }
}

// Selected figures come before the text: their joined frames are revealed, and the text's own
// selection only when no figure is selected.
void TParentView::RevealSelection(bool redraw) {
  if (CountSelectedChildren() == 0) {
    TProseView::RevealSelection(redraw);
    return;
  }
  VRect u;
  bool any = false;
  for (TChildView* child : GetChildren())
    if (child->IsSelected()) {
      u = any ? UnionVRect(u, child->GetFrame()) : child->GetFrame();
      any = true;
    }
  RevealRect(u, VPoint{u.Height(), u.Width()}, redraw);
}

void TParentView::InvalidateCursor() {
  TProseView::InvalidateCursor();
  RefreshRuler(true);
}

void TParentView::NoteChange(int32_t command) {
  TProseView::NoteChange(command);
  // Text drawn at once over the floating figures erased them: they are drawn again.
  for (TChildView* child : fFloating) child->ForceRedraw();
}

// Has to run before a view is made from a resource that names one of these classes.
void RegisterParentViewClasses() {
  RegisterClass<TParentView>("TParentView");
  RegisterClass<TDragDropScroller>("TDragDropScroller");
}
