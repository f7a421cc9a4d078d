// Selection inside a results view: a behaviour on every part that turns its clicks into trackers
// and shows whether the part is selected, a tracker that selects, a tracker that drags a
// marching-ants rectangle (plots that zoom into a rectangle use it), and the one program-wide
// adorner that draws a selected part's highlight.
//
// A plain click on a part that is not selected deselects every part of the results view (event
// 1015 up the handler chain) and selects it; a click on a selected part keeps the others; a
// shift-click toggles the part alone. A double-click opens the result's format panel on the part
// (1 title, 2 x axis, 3 y axis, 4 plot). Neither tracker changes the document or leaves an
// undoable command.
#pragma once

#include <cstdint>

#include "platform/framework/EventHandler.h"
#include "platform/framework/Tracker.h"
#include "platform/framework/View.h"

class TOutputPart;

constexpr IDType kGraphSelectorID = 'GSBE';
constexpr IDType kGraphSelectionAdornerID = 'sele';
constexpr int16_t kSelectionAdornerPriority = 127;
// The eight marching-ants patterns.
constexpr ResID kAntsPatternList = 1000;
constexpr int16_t kAntsPatternCount = 8;
constexpr uint32_t kAntsStepTicks = 4;

class TGraphSelectorBehavior : public TBehavior {
 public:
  explicit TGraphSelectorBehavior(bool antsMode = false) : TBehavior(kGraphSelectorID), fAntsMode(antsMode) {}
  TEventHandler* Clone() override { return new TGraphSelectorBehavior(*this); }
  void SetAntsMode(bool on) { fAntsMode = on; }
  bool GetAntsMode() const { return fAntsMode; }
  // Whether the part is selected.
  bool IsActiveState() const { return fActive; }
  // Selecting adds the selection adorner to the owner, deselecting removes it (owner required).
  void SetActiveState(bool on);
  // Two clicks edit the part's format; one click posts a selector (or, in ants mode, an ants
  // tracker); other counts are not handled.
  bool DoMouseDown(const VPoint& where, TToolboxEvent* event) override;

 private:
  bool fAntsMode = false;
  bool fActive = false;
};

class TGraphSelector : public TTracker {
 public:
  TGraphSelector(TOutputPart* part, const VPoint& start, bool shift);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;
  bool IsShift() const { return fShift; }

 private:
  TOutputPart* fPart;
  bool fShift;
};

class TAntsTracker : public TTracker {
 public:
  TAntsTracker(TOutputPart* part, const VPoint& start);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;
  // The rectangle of the anchor and the last point, top-left first.
  VRect GetTrackedRect() const;
  int16_t GetPatternIndex() const { return fPatternIndex; }
  bool IsFrameShown() const { return fFrameShown; }

 private:
  void DrawAntsFrame(const VRect& rect);
  void Advance();

  TOutputPart* fPart;
  VPoint fMinimum;
  VPoint fMaximum;
  int16_t fPatternIndex = 1;
  bool fFrameShown = false;
  uint32_t fNextAdvance = 0;
  VRect fShownRect;
  VPoint fLastPoint;
};

// Draws a selected part's highlight through the part's DoHighlightSelection: a dim part (in an
// inactive window) framed, an active one inverted. One shared instance.
class TGraphSelectionAdorner : public TAdorner {
 public:
  TGraphSelectionAdorner() : TAdorner(kGraphSelectionAdornerID) {}
  void Draw(TView* view, const VRect& area) override;
  void Hilite(TView* view, const VRect& area, HLState fromHL, HLState toHL) override;
};

// Makes the program's selection adorner once; later calls answer the same one.
TGraphSelectionAdorner* MakeGraphSelectionAdorner();
TGraphSelectionAdorner* GetGraphSelectionAdorner();
