// The ruler of a text window: a scale in inches with the paragraph indents and the tab stops of
// the selection's paragraphs, edited with the mouse and a tab dialog (window 10309), and a control
// strip with wells of the four tab kinds, justification buttons and line-spacing buttons. The
// window's view resource holds the ruler ('prlr') and the strip ('pctl'); the figure container
// attaches them to itself and shows or hides them.
//
// Units: points of the unscaled page, 72 per inch; marks every 9 points; positions snap to a
// 4.5-point grid from the ruler's origin; everything drawn is scaled by the text view's zoom. Tab
// kinds 1 left, 2 centre, 3 right, 4 decimal ('ltab', 'ctab', 'rtab', 'dtab'); kind 0 in a tab
// request removes the tab at that position. Ruler edits are undoable commands (19199) over the
// engine's undo record of a paragraph change; the strip's edits go through the format command.
#pragma once

#include <cstdint>
#include <vector>

#include "notebook/ProseEngine.h"
#include "notebook/ViewCommands.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Tracker.h"
#include "ui/DocumentView.h"

class TParentView;

constexpr CommandNumber cRulerEdit = 19199;
constexpr ResID kTabDialogWindow = 10309;
// Marker images ('CURS').
enum : int16_t {
  kLeftTabMarker = 10201,
  kRightTabMarker = 10202,
  kCentreTabMarker = 10203,
  kDecimalTabMarker = 10204,
  kLeftIndentMarker = 10205,
  kFirstIndentMarker = 10206,
  kRightIndentMarker = 10207,
};
// The height of the scale band; the markers lie below it.
constexpr int32_t kRulerScaleBand = 11;

int16_t TabMarkerImage(int32_t kind);
// The next point of the 4.5-point grid at or above x (points from the origin), truncated.
int32_t SnapToGridPoints(int32_t x);

class TProseRulerView : public TDocumentView {
 public:
  TProseRulerView() = default;
  TProseRulerView(const TProseRulerView& other, TEventHandler* handler) : TDocumentView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TProseRulerView(*this, handler); }

  virtual void SetTextView(TParentView* view);
  TParentView* GetTextView() const { return fTextView; }
  virtual void Update(bool redraw);
  virtual void AdjustFrame(bool redraw);
  int32_t RulerToViewX(int32_t x) const;
  int32_t SnapToGrid(int32_t x) const;
  // Between paragraph values and ruler coordinates on the page that holds the selection.
  int32_t ToRulerX(int32_t value, bool fromLeft) const;
  int32_t FromRulerX(int32_t x, bool fromLeft) const;
  // The page rectangle (unscaled) the ruler measures on.
  VRect GetRulerPage() const;
  int32_t GetOrigin() const { return fOrigin; }
  const std::vector<ProseTab>& GetTabs() const { return fTabs; }

  void Draw(const VRect& area) override;
  virtual void DrawDimmed(const VRect& area);
  void SetEnabled(bool enabled, bool redraw) override;
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  bool DispatchMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam, int16_t phase) override;
  // The tab dialog; true when confirmed (kind, leader and position then hold its values).
  virtual bool EditTab(int32_t& kind, int32_t& leader, int32_t& position);

  // Hit tests (x in ruler coordinates).
  bool HitIndent(const VPoint& where, ProseIndents& indents, ProseIndentMask& mask) const;
  bool HitTab(const VPoint& where, ProseTab& tab) const;

 private:
  void DrawScale(const VRect& area);
  void DrawMarkers();

  TParentView* fTextView = nullptr;
  int32_t fOrigin = 0;
  std::vector<ProseTab> fTabs;
  bool fDimmed = false;
};

// One picture well per tab kind in the control strip.
class TProseTabWell : public TControl {
 public:
  TProseTabWell() = default;
  TEventHandler* Clone() override { return new TProseTabWell(*this); }
  int32_t GetTabKind() const;
  void Draw(const VRect& area) override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
};

class TTabWellTracker : public TControlTracker {
 public:
  TTabWellTracker(TProseTabWell* well, const VPoint& where);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;

 private:
  TProseTabWell* fWell;
};

// Moves, adds or removes a tab by the mouse.
class TProseTabTracker : public TTracker, public MViewCommand {
 public:
  // oldPosition -1: a new tab dragged from a well.
  TProseTabTracker(TProseRulerView* ruler, const VPoint& point, int32_t kind, int32_t leader, int32_t oldPosition);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  bool RefersToView(const TView* view) const override;
  int32_t GetNewPosition() const { return fNewPosition; }

 private:
  TProseRulerView* fRuler;
  TParentView* fTextView;
  int32_t fKind;
  int32_t fLeader;
  int32_t fOldPosition;
  int32_t fNewPosition;
  int32_t fSelection[2];
  VPoint fLimits;  // the mouse's horizontal limits (h from, h to)
  bool fMovedSinceStart = false;
};

// Moves the indent markers.
class TProseIndentTracker : public TTracker, public MViewCommand {
 public:
  TProseIndentTracker(TProseRulerView* ruler, const VPoint& point, const ProseIndents& indents,
                      const ProseIndentMask& mask);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  bool RefersToView(const TView* view) const override;
  const ProseIndents& GetNewIndents() const { return fNew; }

 private:
  void DrawMovedMarkers(int32_t displacement);
  TProseRulerView* fRuler;
  TParentView* fTextView;
  int32_t fDrawn = 0;
  int32_t fSelection[2];
  int32_t fLow = 0, fHigh = 0;
  ProseIndents fOld;
  ProseIndents fNew;
  ProseIndentMask fMask;
  bool fDrawnShown = false;
  bool fDo = false;
};

// A tab changed through the tab dialog.
class TProseTabCommand : public TCommand, public MViewCommand {
 public:
  TProseTabCommand(TProseRulerView* ruler, int32_t oldPosition, int32_t kind, int32_t leader, int32_t newPosition);
  void Perform() override;
  void Undo() override;
  void Redo() override;
  bool RefersToView(const TView* view) const override;

 private:
  TProseRulerView* fRuler;
  TParentView* fTextView;
  int32_t fKind, fLeader, fOldPosition, fNewPosition;
  int32_t fSelection[2];
};

class TProseControlView : public TDocumentView {
 public:
  TProseControlView() = default;
  TProseControlView(const TProseControlView& other, TEventHandler* handler) : TDocumentView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TProseControlView(*this, handler); }
  virtual void SetTextView(TParentView* view);
  virtual void UpdateFromText();
  void SetEnabled(bool enabled, bool redraw) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

 private:
  TParentView* fTextView = nullptr;
};

// Registers "TProseRulerView", "TProseTabWell" and "TProseControlView".
void RegisterRulerClasses();
