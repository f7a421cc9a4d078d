// Trackers: commands that follow the mouse from a press to its release.
//
// A view's DoMouseCommand makes a tracker and posts it; the dispatcher starts it with the press
// and then feeds it every move and the release (under a window system the button cannot be
// polled, so a tracker is a state machine driven by events; while the button is down and the
// mouse is still, idle time feeds it the last point again, so that auto-scrolling goes on).
// Each step, in the tracked view's coordinates:
//   1. auto-scroll: when the tracker has a scroller and the mouse lies outside it, the scroller
//      scrolls towards the mouse (the feedback is removed first and drawn again after);
//   2. ConstrainPoint(phase, anchor, previous, next) may change the next point;
//   3. when the point moved, DrawFeedback(anchor, previous, previous point drawn, off) removes
//      the feedback drawn last;
//   4. TrackMouse(phase, anchor, previous, next, moved) answers the tracker to go on with
//      (normally itself), or at the release the command to perform (itself, another, or null);
//   5. while the button is down and the point moved, DrawFeedback(anchor, previous, next, on).
// Feedback is drawn with the view focused, normally in an XOR mode, so drawing it again removes it.
// The phases: trackPress (0) once, trackMove (1) for each move, trackRelease (2) once.
#pragma once

#include "platform/framework/Command.h"
#include "platform/framework/Events.h"
#include "platform/core/Types.h"

class TScroller;
class TView;

enum TrackPhase : int16_t { trackPress = 0, trackMove = 1, trackRelease = 2 };

class TTracker : public TCommand {
 public:
  TTracker(CommandNumber number, TEventHandler* context, bool canUndo, bool causesChange,
           MDependable_AC* objectToNotify, TView* view, TScroller* scroller, const VPoint& startPoint);
  ~TTracker() override;

  TView* GetView() const { return fView; }
  TScroller* GetScroller() const { return fScroller; }
  const VPoint& GetAnchorPoint() const { return fAnchorPoint; }
  const VPoint& GetPreviousPoint() const { return fPreviousPoint; }
  const VPoint& GetNextPoint() const { return fNextPoint; }
  // Whether the mouse went farther than the movement threshold from the anchor.
  bool HasMovedPastThreshold() const { return fMovedPastThreshold; }
  // The movement threshold on each axis (pixels); the default is 2.
  VPoint fHysteresis{2, 2};
  // Keep the points inside the view's extent.
  bool fConstrainToView = true;

  virtual void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                              bool mouseDidMove);
  virtual void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                            bool mouseDidMove);
  virtual TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove);
  // Asked before each step; true ends tracking as if the mouse were released.
  virtual bool StopTracking(const VPoint& mouse) { (void)mouse; return false; }
  // One step of tracking for the mouse at windowPoint (window coordinates); answers the tracker
  // to continue with, or at the release the command to perform.
  virtual TTracker* RunTrackingLoop(TrackPhase phase, const VPoint& windowPoint, const TToolboxEvent* event);
  // The modifiers of the event being tracked.
  uint16_t GetModifiers() const { return fModifiers; }

 protected:
  TView* fView;
  TScroller* fScroller;
  VPoint fAnchorPoint, fPreviousPoint, fNextPoint;
  VPoint fDrawnPrevious, fDrawnNext;  // the points of the feedback on screen
  bool fFeedbackShown = false;
  bool fMovedPastThreshold = false;
  uint16_t fModifiers = 0;
};
