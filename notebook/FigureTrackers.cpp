/*
 * Turns mouse tracking and arrow keys into selection changes and moves of the container's figures,
 * and feeds their data to a drag. Mouse points come in zoomed view coordinates, while bounds,
 * offsets and limits are kept unzoomed, so values are scaled wherever the two meet. A mover
 * gathers the selected figures and the union of their outer bounds when it is made, turns the page
 * into a range of allowed offsets, and pins each proposed offset to it. The dragger only sketches
 * until Perform moves the figures; the nudger moves them at each key and keeps the total for Undo.
 */
#include "notebook/FigureTrackers.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "app/ClippingStream.h"
#include "notebook/FigureCommands.h"
#include "notebook/ParentView.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Document.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"

namespace {

TEventHandler* ContextOf(TParentView* container) {
  if (container->GetDocument() != nullptr) return container->GetDocument();
  return container;
}

// The first figure replaces the inverted starting rectangle instead of being united with it. An
// empty list gives that inverted rectangle back.
VRect UnionOfOuterBounds(const std::vector<TChildView*>& figures) {
  VRect u{0x7FFFFFFF, 0x7FFFFFFF, int32_t(0x80000000), int32_t(0x80000000)};
  bool any = false;
  for (TChildView* figure : figures) {
    u = any ? UnionVRect(u, figure->GetOuterBounds()) : figure->GetOuterBounds();
    any = true;
  }
  return u;
}

// The far edges are allowed results here. The inner max keeps clamp's upper bound from falling
// below its lower one when the figures are larger than the page: a union from 0 to 800 on a page
// from 0 to 700 gives the range 0 to -100, and the offset is held at 0.
VPoint PinInRect(VPoint p, const VRect& r) {
  p.v = std::clamp(p.v, r.top, std::max(r.top, r.bottom));
  p.h = std::clamp(p.h, r.left, std::max(r.left, r.right));
  return p;
}

bool InsideExcludingFarEdges(const VPoint& p, const VRect& r) {
  return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

// Keeps a sketch's displacement in the 16-bit range of QuickDraw coordinates. The offset the
// figures really move by does not pass through here.
void ClampDelta(VPoint& d) {
  d.v = std::clamp(d.v, -32768, 32767);
  d.h = std::clamp(d.h, -32768, 32767);
}

}  // namespace

// Each edge of the result is the page's edge less the same edge of u. With a page from 0 to 700
// and figures from 100 to 150, the vertical offsets run from -100 to 550.
VRect ComputePageLimit(TParentView* container, const VPoint& point, const VRect& u) {
  VRect limit = container->GetExtent();
  const int32_t zoom = container->GetScale();
  // The extent is in view units and is brought to the unzoomed units of u. The rectangle from
  // FindPageOfPoint is used as it comes.
  if (zoom != kMagnification100) ScaleLongRect(zoom, false, limit);
  VRect printable;
  if (container->FindPageOfPoint(point, printable)) limit = printable;
  return VRect{limit.top - u.top, limit.left - u.left, limit.bottom - u.bottom, limit.right - u.right};
}

void GrowForPoint(TParentView* container, const VPoint& point, bool redraw) {
  const int32_t height = container->GetSize().v;
  if (point.v < height - 1) return;
  const PageLayout& layout = container->GetPageLayout();
  int32_t step = layout.pageHeight + layout.pageGap;
  if (container->GetScale() != kMagnification100) ScaleLongValue(container->GetScale(), true, step);
  // The division below needs a positive step.
  if (step <= 0) return;
  // Whole steps beyond the end, to which one more is added so that the point falls inside. With
  // height 1000, step 800 and the point at 1900, k is 1 and the container grows by 1600 to 2600.
  const int32_t k = (point.v - height) / step;
  VRect frame = container->GetFrame();
  frame.bottom += (k + 1) * step;
  container->SetFrame(frame, redraw);
  container->UpdateScrollerLimits(redraw);
}

// ---- the marquee ------------------------------------------------------------------------------

TParentSelector::TParentSelector(TParentView* container, const VPoint& start, bool extend)
    : TTracker(cFigureTracker, ContextOf(container), false, false, nullptr, container, container->GetScroller(true),
               start),
      fContainer(container),
      fExtend(extend) {
  fConstrainToView = false;
}

// Drawing in patXor a second time at the same place erases the frame, so drawing and erasing must
// take the same path. That holds for the early return too: a marquee without extent was not drawn
// and needs no erasing.
void TParentSelector::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool) {
  if (anchor == next) return;
  const VRect r{std::min(anchor.v, next.v), std::min(anchor.h, next.h), std::max(anchor.v, next.v),
                std::max(anchor.h, next.h)};
  const Rect qd = fContainer->ViewToQDRect(r);
  PenNormal();
  PenMode(patXor);
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  FrameRect(&qd);
  PenNormal();
}

// The rectangle is stored on release only, with its corners put in order so that the marquee can
// be pulled in any direction from the anchor.
TTracker* TParentSelector::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) {
  if (phase == trackRelease)
    fRect = VRect{std::min(anchor.v, next.v), std::min(anchor.h, next.h), std::max(anchor.v, next.v),
                  std::max(anchor.h, next.h)};
  return this;
}

void TParentSelector::Perform() {
  for (TChildView* child : fContainer->GetChildren()) {
    VRect meet;
    const VRect frame = child->GetFrame();
    // A child counts only when its whole frame lies in the marquee: the intersection must equal
    // the frame, so merely touching a figure does nothing.
    if (!SectVRect(frame, fRect, meet) || meet != frame) continue;
    // An unselected figure is selected either way. One already selected is switched off when
    // extending and otherwise stays as it is.
    if (!child->IsSelected()) child->SetSelected(true);
    else if (fExtend) child->SetSelected(false);
  }
  fContainer->InvalidateCursorRegion();
}

// ---- the move by the mouse --------------------------------------------------------------------

// Numbered as a move, which Undo and Redo name.
TChildDragger::TChildDragger(TParentView* container, const VPoint& start)
    : TTracker(cProseDragMove, ContextOf(container), true, true, container->GetDocument(), container,
               container->GetScroller(true), start),
      fContainer(container) {
  fConstrainToView = false;
  // The order matters: the union is taken from the gathered figures and the limit from the union.
  // The list then stays fixed, so Undo and Redo move the same figures whatever is selected by
  // then.
  container->CollectSelectedChildren(&fMoved);
  fUnion = UnionOfOuterBounds(fMoved);
  fLimit = ComputePageLimit(container, start, fUnion);
}

bool TChildDragger::RefersToView(const TView* view) const { return view == fContainer; }

void TChildDragger::ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint&, VPoint& next, bool) {
  const int32_t zoom = fContainer->GetScale();
  VPoint o{next.v - anchor.v, next.h - anchor.h};
  ScaleLongPoint(zoom, false, o);
  // Past the limit the pointer may be over another page, or below the last one. The container
  // grows if needed and the limit is taken anew for the page under the pointer. fUnion still fits,
  // because the figures themselves do not move during tracking.
  if (!InsideExcludingFarEdges(o, fLimit)) {
    GrowForPoint(fContainer, next, true);
    fLimit = ComputePageLimit(fContainer, next, fUnion);
  }
  o = PinInRect(o, fLimit);
  ScaleLongPoint(zoom, true, o);
  next = VPoint{anchor.v + o.v, anchor.h + o.h};
  // With Shift down the move snaps to an axis or a diagonal. For 3 down and 10 across, 3 is less
  // than half of 10, so the move becomes purely horizontal; for 7 down and 10 across, the longer
  // side shrinks to 7 and keeps its sign.
  if (phase != trackPress && (GetCurrentKeyModifiers() & shiftKey) != 0) {
    int32_t dv = next.v - anchor.v;
    int32_t dh = next.h - anchor.h;
    const int32_t av = std::abs(dv);
    const int32_t ah = std::abs(dh);
    if (av > 0 && av < ah) {
      if (av < ah / 2) dv = 0;
      else dh = dh < 0 ? -av : av;
    } else if (ah > 0 && ah < av) {
      if (ah < av / 2) dh = 0;
      else dv = dv < 0 ? -ah : ah;
    }
    next = VPoint{anchor.v + dv, anchor.h + dh};
  }
}

void TChildDragger::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool) {
  if (anchor == next) return;
  VPoint delta{next.v - anchor.v, next.h - anchor.h};
  ClampDelta(delta);
  PenNormal();
  PenMode(patXor);
  for (TChildView* figure : fMoved) {
    VRect b = figure->GetBounds();
    // Bounds are unzoomed while the delta is already in view units, so the bounds are scaled
    // before they are offset.
    if (fContainer->GetScale() != kMagnification100) ScaleLongRect(fContainer->GetScale(), true, b);
    OffsetVRect(b, delta.h, delta.v);
    figure->DrawSketch(fContainer->ViewToQDRect(b));
  }
  PenNormal();
}

TTracker* TChildDragger::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) {
  if (phase != trackRelease) return this;
  // A click, or a drag that ends where it began, gives up the tracker here, so no empty move
  // becomes a command.
  if (!HasMovedPastThreshold() || next == anchor) return nullptr;
  VPoint o{next.v - anchor.v, next.h - anchor.h};
  ScaleLongPoint(fContainer->GetScale(), false, o);
  // Converting back from view units can round, so the offset is pinned once more before it is
  // kept.
  fOffset = PinInRect(o, fLimit);
  return this;
}

void TChildDragger::Move(const VPoint& offset) {
  for (TChildView* figure : fMoved) figure->MoveBy(offset, true);
}

void TChildDragger::Perform() {
  Move(fOffset);
  TTracker::Perform();
}

void TChildDragger::Undo() {
  // The selection may have changed since the move, so the moved figures are selected again first.
  fContainer->SelectChildren(&fMoved, false);
  Move(VPoint{-fOffset.v, -fOffset.h});
  TTracker::Undo();
}

void TChildDragger::Redo() {
  fContainer->SelectChildren(&fMoved, false);
  Move(fOffset);
}

// ---- the arrow-key move -----------------------------------------------------------------------

TChildNudger::TChildNudger(TParentView* container, uint8_t key)
    : TCommand(cProseDragMove, ContextOf(container), true, true, container->GetDocument()),
      fContainer(container),
      fKey(key) {
  container->CollectSelectedChildren(&fMoved);
  fUnion = UnionOfOuterBounds(fMoved);
  // There is no mouse point here, so the page is the one under the middle of the figures, scaled
  // to the view coordinates that ComputePageLimit takes.
  VPoint centre{(fUnion.top + fUnion.bottom) / 2, (fUnion.left + fUnion.right) / 2};
  ScaleLongPoint(container->GetScale(), true, centre);
  fLimit = ComputePageLimit(container, centre, fUnion);
}

TChildNudger::~TChildNudger() {
  // The move goes never done: its step was refused (the disk would not take the change), which
  // the alert tells as the document being as it was. The figures go back by what they were moved:
  // the steps of the keys pressed while the move waited to be performed, and its own when its step
  // failed after moving them. Each figure's bounds go back before it follows them (its frame, the
  // text around it, a pane it lays out), which may fail for want of memory: nothing may leave a
  // destructor, so such a failure is told once the event is done, and the other figures still go
  // back.
  if (!IsDone() && !fUndone && fOffset != VPoint{}) {
    const VPoint back{-fOffset.v, -fOffset.h};
    for (TChildView* figure : fMoved) TDispatcher::RunReportingLater([&] { figure->MoveBy(back, true); });
  }
  // The container must not keep pointing at a nudger that is being destroyed.
  if (fContainer->GetNudger() == this) fContainer->EndNudger();
}

bool TChildNudger::RefersToView(const TView* view) const { return view == fContainer; }

void TChildNudger::Move(const VPoint& offset) {
  // Every figure moves, also when one fails to follow its new bounds (their change comes first):
  // the move then holds for all of them, and the first failure is told.
  std::exception_ptr failure;
  for (TChildView* figure : fMoved) {
    try {
      figure->MoveBy(offset, true);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void TChildNudger::Nudge(uint8_t key) {
  VPoint t = fOffset;
  switch (key) {
    case kLeftArrowCharCode: --t.h; break;
    case kRightArrowCharCode: ++t.h; break;
    case kUpArrowCharCode: --t.v; break;
    case kDownArrowCharCode: ++t.v; break;
    default: break;
  }
  // The total is pinned, not the single step. At a lower limit of 5 with 5 units already moved,
  // the down arrow gives 6, which is pinned to 5, and nothing moves.
  t = PinInRect(t, fLimit);
  if (t != fOffset) {
    // The figures are moved by the step however their showing fares (Move), so the offset that
    // Undo and a refused step take back is theirs.
    const VPoint step{t.v - fOffset.v, t.h - fOffset.h};
    fOffset = t;
    Move(step);
  }
  if (TWindow* window = fContainer->GetWindow()) window->UpdateNow();
}

void TChildNudger::Perform() {
  Nudge(fKey);
  TCommand::Perform();
}

void TChildNudger::Undo() {
  // Set before anything that can throw, so that the destructor does not take the figures back a
  // second time.
  fUndone = true;
  fContainer->SelectChildren(&fMoved, false);
  Move(VPoint{-fOffset.v, -fOffset.h});
  if (fContainer->GetNudger() == this) fContainer->EndNudger();
  TCommand::Undo();
}

void TChildNudger::EndExtending() {
  if (fContainer->GetNudger() == this) fContainer->EndNudger();
}

void TChildNudger::Redo() {
  fContainer->SelectChildren(&fMoved, false);
  // The whole run of keys is repeated as one step. The command does not register with the
  // container again here.
  Move(fOffset);
}

// ---- the drag source --------------------------------------------------------------------------

TParentDragTracker::TParentDragTracker(TParentView* container, const VPoint& start, std::vector<TDragItem> items)
    : TProseDragTracker(container, start, std::move(items)), fContainer(container) {}

bool TParentDragTracker::SendFlavorData(TDragItem& item, OSType type, std::string& data) {
  const auto& dragged = fContainer->GetDraggedChildren();
  // Item IDs count from 1 in the order of the dragged children, so ID 3 is dragged[2]. Other IDs
  // and flavours go to the base class.
  const uint32_t index = item.GetID();
  if ((type == kChildFlavor || type == kPictureFlavor) && index >= 1 && index <= dragged.size()) {
    TChildView* child = dragged[index - 1];
    if (type == kChildFlavor) {
      data = ChildDragData(child);
    } else {
      CHandleOwner handle(NewHandle(0));
      TClippingStream stream(handle.Get(), child->GetDocument());
      child->WritePicture(stream);
      // The bytes are copied into data while the handle is still held.
      data.assign(*handle.Get(), GetHandleSize(handle.Get()));
    }
    return true;
  }
  return TProseDragTracker::SendFlavorData(item, type, data);
}

// ---- the scroller -----------------------------------------------------------------------------

VPoint TDragDropScroller::AutoScrollDelta(const VPoint& mouse) const {
  // Scrolling starts in a band 16 units wide inside each edge, and goes on outside the scroller.
  VRect inner{16, 16, fSize.v - 16, fSize.h - 16};
  if (InsideExcludingFarEdges(mouse, inner)) return VPoint{};
  if (!GetSubViews().empty())
    if (auto* container = dynamic_cast<TParentView*>(GetSubViews().front())) {
      VPoint p = mouse;
      container->SuperToLocal(p);
      // Growing also updates the scroller limits, so it comes before they are read below;
      // otherwise the old end could stop the scroll.
      GrowForPoint(container, p, true);
    }
  // The further the mouse is past the inner edge, the larger the step. With the inner edges at 16
  // and 300 and a unit of 10, a mouse at 4 gives -22 and one at 305 gives 15. At the end of the
  // range the result is 0.
  auto axis = [](int32_t p, int32_t first, int32_t second, int32_t position, int32_t maximum, int32_t unit) {
    if (p < first && position > 0) return p - first - unit;
    if (p >= second && position < maximum) return p - second + unit;
    return 0;
  };
  // At least 1, so that a mouse exactly on the second edge still scrolls.
  const VPoint unit{std::max(1, fScrollUnit.v), std::max(1, fScrollUnit.h)};
  return VPoint{axis(mouse.v, inner.top, inner.bottom, fTranslation.v, fScrollLimit.v, unit.v),
                axis(mouse.h, inner.left, inner.right, fTranslation.h, fScrollLimit.h, unit.h)};
}
