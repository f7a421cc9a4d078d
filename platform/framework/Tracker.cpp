/*
 * Runs one step of mouse tracking for each event it is given, and keeps the feedback on screen in
 * step with the tracked points. RunTrackingLoop scrolls, converts and constrains the point, erases
 * old feedback, calls TrackMouse and draws again. Subclasses supply ConstrainPoint, DrawFeedback
 * and TrackMouse; the defaults clamp to the view, draw nothing and go on with the same tracker.
 */
#include "platform/framework/Tracker.h"

#include <algorithm>
#include <cstdlib>

#include "platform/framework/Scroller.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"

TTracker::TTracker(CommandNumber number, TEventHandler* context, bool canUndo, bool causesChange,
                   MDependable_AC* objectToNotify, TView* view, TScroller* scroller, const VPoint& startPoint)
    : TCommand(number, context, canUndo, causesChange, objectToNotify),
      fView(view),
      fScroller(scroller),
      fAnchorPoint(startPoint),
      fPreviousPoint(startPoint),
      fNextPoint(startPoint) {}

TTracker::~TTracker() = default;

void TTracker::ConstrainPoint(TrackPhase, const VPoint&, const VPoint&, VPoint& next, bool) {
  if (!fConstrainToView || fView == nullptr) return;
  VRect e = fView->GetExtent();
  // An empty extent has no point to clamp to, and std::clamp needs its low bound not above its
  // high one.
  if (e.IsEmpty()) return;
  // Right and bottom lie outside the extent: for 0 to 100 the largest point is 99.
  next.h = std::clamp(next.h, e.left, e.right - 1);
  next.v = std::clamp(next.v, e.top, e.bottom - 1);
}

void TTracker::DrawFeedback(const VPoint&, const VPoint&, const VPoint&, bool, bool) {}

TTracker* TTracker::TrackMouse(TrackPhase, VPoint&, VPoint&, VPoint&, bool) { return this; }

TTracker* TTracker::RunTrackingLoop(TrackPhase phase, const VPoint& windowPoint, const TToolboxEvent* event) {
  if (event) fModifiers = event->fModifiers;
  if (fView == nullptr) return nullptr;
  FocusSaver saver;
  // 1. Auto-scroll towards a mouse outside the scroller.
  if (fScroller && phase == trackMove) {
    VPoint inScroller = windowPoint;
    fScroller->WindowToLocal(inScroller);
    VPoint d = fScroller->AutoScrollDelta(inScroller);
    if (d.v || d.h) {
      VPoint before = fScroller->GetTranslation();
      bool wasShown = fFeedbackShown;
      // Feedback must go before the pixels scroll, or drawing it again would no longer cancel it.
      if (fFeedbackShown && fView->Focus()) {
        DrawFeedback(fAnchorPoint, fDrawnPrevious, fDrawnNext, false, true);
        fFeedbackShown = false;
      }
      fScroller->ScrollBy(d, true);
      // After a real scroll the window is updated at once, so new feedback lands on finished
      // content. At the scroll limit nothing moved, and the old feedback is put back.
      if (!(before == fScroller->GetTranslation())) {
        if (TWindow* w = fView->GetWindow()) w->UpdateNow();
      } else if (wasShown && fView->Focus()) {
        DrawFeedback(fAnchorPoint, fDrawnPrevious, fDrawnNext, true, true);
        fFeedbackShown = true;
      }
    }
  }
  VPoint next = windowPoint;
  // Converted after scrolling, so a mouse at rest still yields a new view point and counts as
  // moved.
  fView->WindowToLocal(next);
  bool focused = fView->Focus();
  ConstrainPoint(phase, fAnchorPoint, fPreviousPoint, next, !(next == fPreviousPoint));
  bool moved = phase == trackPress || !(next == fPreviousPoint);
  // Once set, the flag stays set. With the default of 2, a distance of 2 does not pass and 3 does.
  if (!fMovedPastThreshold &&
      (std::abs(next.h - fAnchorPoint.h) > fHysteresis.h || std::abs(next.v - fAnchorPoint.v) > fHysteresis.v))
    fMovedPastThreshold = true;
  // 3. Remove the feedback drawn last.
  if (fFeedbackShown && (moved || phase == trackRelease) && focused) {
    DrawFeedback(fAnchorPoint, fDrawnPrevious, fDrawnNext, false, true);
    fFeedbackShown = false;
  }
  fNextPoint = next;
  // 4. Track.
  TTracker* result = TrackMouse(phase, fAnchorPoint, fPreviousPoint, fNextPoint, moved);
  // 5. Draw the new feedback.
  if (phase != trackRelease && result == this && !fFeedbackShown && fView->Focus()) {
    DrawFeedback(fAnchorPoint, fPreviousPoint, fNextPoint, true, moved);
    fFeedbackShown = true;
    // Erasing needs exactly the points that were drawn, while fPreviousPoint goes on even in steps
    // that draw nothing.
    fDrawnPrevious = fPreviousPoint;
    fDrawnNext = fNextPoint;
  }
  // Takes fNextPoint rather than next, so a change made by TrackMouse carries over into the next
  // step.
  fPreviousPoint = fNextPoint;
  return result;
}
