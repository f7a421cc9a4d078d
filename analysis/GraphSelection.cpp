/*
 * Turns mouse clicks on an output part into selection, formatting or a dragged marching-ants
 * frame, and draws the highlight of selected parts. The behavior inspects the click and posts a
 * tracker: TGraphSelector finishes on the press, while TAntsTracker follows the drag and hands
 * itself to the part on release. One adorner object, made on first request, serves all parts, so
 * adding or removing it is how a part's highlight is switched.
 */
#include "analysis/GraphSelection.h"

#include <algorithm>

#include "analysis/OutputParts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Document.h"
#include "platform/framework/Toolbox.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/ShapeView.h"

namespace {

// Shared by every selected part and not deleted in this unit, so no part may treat it as its own.
TGraphSelectionAdorner* gSelectionAdorner = nullptr;

// The behavior works only on a TOutputPart; another owner, or none, is raised as an error here.
TOutputPart* OwnerPart(const TBehavior& behavior) {
  auto* part = dynamic_cast<TOutputPart*>(behavior.GetOwner());
  if (part == nullptr) RequireThrow();
  return part;
}

// Accepts corners in either order: (h 50, v 40) and (h 10, v 90) give top 40, left 10, bottom 90,
// right 50.
VRect Normalized(const VPoint& a, const VPoint& b) {
  return VRect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

}  // namespace

// ---- TGraphSelectorBehavior -----------------------------------------------------------------------

void TGraphSelectorBehavior::SetActiveState(bool on) {
  TOutputPart* part = OwnerPart(*this);
  // Keeps the adorner from being added twice or removed when it is absent.
  if (on == fActive) return;
  if (on) part->AddAdorner(MakeGraphSelectionAdorner(), kSelectionAdornerPriority, true);
  else part->RemoveAdorner(MakeGraphSelectionAdorner(), true);
  fActive = on;
}

// A null event counts as a single click without shift. Three or more clicks are left unhandled and
// answer false.
bool TGraphSelectorBehavior::DoMouseDown(const VPoint& where, TToolboxEvent* event) {
  TOutputPart* part = OwnerPart(*this);
  const int16_t clicks = event != nullptr ? event->fClickCount : 1;
  if (clicks == 2) {
    // Must be set before the command, which carries no part of its own.
    ResultsFormatPart() = part->GetSelectionKind();
    part->HandleMenuCommand(cEditResultsFormat);
    return true;
  }
  if (clicks != 1) return false;
  if (fAntsMode) part->PostCommand(new TAntsTracker(part, where));
  else part->PostCommand(new TGraphSelector(part, where, event != nullptr && event->IsShiftKeyPressed()));
  return true;
}

// ---- TGraphSelector -------------------------------------------------------------------------------

TGraphSelector::TGraphSelector(TOutputPart* part, const VPoint& start, bool shift)
    : TTracker(cFigureTracker, part->GetDocument(), false, false, part->GetDocument(), part, part->GetScroller(),
               start),
      fPart(part),
      fShift(shift) {}

// All the work happens on the press, and returning null ends the tracking. Shift toggles this part
// alone. Without shift the others are deselected only if this part was not selected, so pressing a
// selected part keeps a multiple selection.
TTracker* TGraphSelector::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) {
  if (phase != trackPress) return TTracker::TrackMouse(phase, anchor, previous, next, moved);
  const bool selected = fPart->IsPartSelected();
  if (!fShift && !selected) fPart->DispatchEvent(kDeselectAllPartsEvent, nullptr, nullptr);
  fPart->SetPartSelected(fShift ? !selected : true);
  return nullptr;
}

// ---- TAntsTracker ---------------------------------------------------------------------------------

TAntsTracker::TAntsTracker(TOutputPart* part, const VPoint& start)
    : TTracker(cFigureTracker, nullptr, false, false, nullptr, part, nullptr, start),
      fPart(part),
      fMaximum(part->GetSize()),
      fLastPoint(start) {
  // ConstrainPoint does the limiting instead, against the part's own size.
  fConstrainToView = false;
}

// With a part 300 wide, a drag to h = 340 is held at 300. The size is taken once, when the tracker
// is made.
void TAntsTracker::ConstrainPoint(TrackPhase, const VPoint&, const VPoint&, VPoint& next, bool) {
  next.v = std::clamp(next.v, fMinimum.v, fMaximum.v);
  next.h = std::clamp(next.h, fMinimum.h, fMaximum.h);
}

// The frame is drawn by TrackMouse, which knows the pattern the ants are at.
void TAntsTracker::DrawFeedback(const VPoint&, const VPoint&, const VPoint&, bool, bool) {}

// Valid in any drag direction, and up to date in SelectionTracked because TrackMouse stores the
// point first.
VRect TAntsTracker::GetTrackedRect() const { return Normalized(GetAnchorPoint(), fLastPoint); }

// Drawing is by exclusive or, so a second call with the same rectangle and pattern erases the
// frame. Callers must therefore erase with fShownRect before changing fPatternIndex, and
// fFrameShown flips on each call to keep count.
void TAntsTracker::DrawAntsFrame(const VRect& rect) {
  FocusSaver focus;
  if (fPart->Focus()) {
    Pattern pattern;
    GetIndPattern(&pattern, kAntsPatternList, fPatternIndex);
    PenNormal();
    PenPat(&pattern);
    PenMode(patXor);
    const Rect r = fPart->ViewToQDRect(rect);
    FrameRect(&r);
    PenNormal();
  }
  fFrameShown = !fFrameShown;
  fShownRect = rect;
}

// Erases with the old pattern, steps, then redraws with the new one; swapping these steps would
// leave traces. The index runs from 1 to kAntsPatternCount and wraps to 1, as GetIndPattern counts
// from 1.
void TAntsTracker::Advance() {
  if (TickCount() < fNextAdvance || !ClockDrawingMoves()) return;
  if (fFrameShown) {
    const VRect shown = fShownRect;
    DrawAntsFrame(shown);
    fPatternIndex = int16_t(fPatternIndex % kAntsPatternCount + 1);
    DrawAntsFrame(shown);
  } else {
    fPatternIndex = int16_t(fPatternIndex % kAntsPatternCount + 1);
  }
  // Counted from now, not from the missed deadline, so a delay is not followed by a burst of
  // steps.
  fNextAdvance = TickCount() + kAntsStepTicks;
}

// Returning this continues the tracking and null ends it.
TTracker* TAntsTracker::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool moved) {
  fLastPoint = next;
  switch (phase) {
    case trackPress:
      fFrameShown = false;
      fPatternIndex = 1;
      DrawAntsFrame(Normalized(anchor, next));
      fPart->DispatchEvent(kDeselectAllPartsEvent, nullptr, nullptr);
      return this;
    case trackMove:
      if (moved) {
        if (fFrameShown) DrawAntsFrame(fShownRect);
        DrawAntsFrame(Normalized(anchor, next));
      }
      // Runs even when the mouse rests, so the ants keep marching.
      Advance();
      return this;
    case trackRelease:
      // The frame is erased before the part acts on the selection, so whatever it draws does not
      // mix with inverted pixels.
      if (fFrameShown) DrawAntsFrame(fShownRect);
      fPart->SelectionTracked(*this);
      return nullptr;
  }
  return nullptr;
}

// ---- The selection adorner ------------------------------------------------------------------------

void TGraphSelectionAdorner::Draw(TView* view, const VRect& area) {
  // The highlight shows on the screen only, never in pictures of the view.
  if (framework::IsDrawingIntoPicture()) return;
  // Starts from hlOff, treating the view as freshly drawn without any highlight.
  Hilite(view, area, hlOff, FigureHiliteState(view));
}

void TGraphSelectionAdorner::Hilite(TView* view, const VRect&, HLState fromHL, HLState toHL) {
  PenNormal();
  view->DoHighlightSelection(fromHL, toHL);
}

TGraphSelectionAdorner* MakeGraphSelectionAdorner() {
  if (gSelectionAdorner == nullptr) gSelectionAdorner = new TGraphSelectionAdorner();
  return gSelectionAdorner;
}

// Null until MakeGraphSelectionAdorner has run once.
TGraphSelectionAdorner* GetGraphSelectionAdorner() { return gSelectionAdorner; }
