// How the figure container moves and selects its figures with the mouse and the keys: the marquee
// (TParentSelector, 121, not undoable), the move by the mouse (TChildDragger, undoable), the
// arrow-key move (TChildNudger: successive arrow keys add to one move until the container
// forgets it, so each run of keys is undone as one; both are numbered as a move, 352, which Undo
// and Redo name), the source side of a drag of figures
// (TParentDragTracker) and the scroller that scrolls while the mouse nears its edges and makes the
// container grow by whole pages when the mouse goes below its end (TDragDropScroller).
//
// Moves never carry figures off the page they are on: the allowed offsets keep the union of the
// moved figures' outer bounds inside the printable part of that page.
#pragma once

#include <vector>

#include "app/PanelScrollers.h"
#include "notebook/ProseCommands.h"
#include "notebook/ViewCommands.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Tracker.h"

class TChildView;
class TParentView;

// The offsets by which union stays inside the printable part of the page under the point (view
// coordinates); the container's extent when no page is there.
VRect ComputePageLimit(TParentView* container, const VPoint& point, const VRect& unionBounds);
// Grows the container by whole pages when the point (view coordinates) is at or below its end.
void GrowForPoint(TParentView* container, const VPoint& point, bool redraw);

class TParentSelector : public TTracker {
 public:
  TParentSelector(TParentView* container, const VPoint& start, bool extend);
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;
  void Perform() override;
  const VRect& GetSelectionRect() const { return fRect; }

 private:
  TParentView* fContainer;
  bool fExtend;
  VRect fRect;
};

class TChildDragger : public TTracker, public MViewCommand {
 public:
  TChildDragger(TParentView* container, const VPoint& start);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  bool RefersToView(const TView* view) const override;
  const VPoint& GetOffset() const { return fOffset; }
  const VRect& GetLimit() const { return fLimit; }

 private:
  void Move(const VPoint& offset);
  TParentView* fContainer;
  VPoint fOffset;
  VRect fLimit;
  VRect fUnion;
  std::vector<TChildView*> fMoved;
};

class TChildNudger : public TCommand, public MViewCommand {
 public:
  TChildNudger(TParentView* container, uint8_t key);
  ~TChildNudger() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  // The next arrow key starts a new move.
  void EndExtending() override;
  bool RefersToView(const TView* view) const override;
  // One unit in the key's direction, kept on the page.
  void Nudge(uint8_t key);
  const VPoint& GetOffset() const { return fOffset; }

 private:
  void Move(const VPoint& offset);
  TParentView* fContainer;
  VPoint fOffset;
  VRect fLimit;
  VRect fUnion;
  uint8_t fKey;
  std::vector<TChildView*> fMoved;
  // Undo ran: the move was done once, and Undo took the figures back.
  bool fUndone = false;
};

// The source of a drag from the container: the text's flavours in text mode, the figures' 'CHIL'
// and 'PICT' in figure mode.
class TParentDragTracker : public TProseDragTracker {
 public:
  TParentDragTracker(TParentView* container, const VPoint& start, std::vector<TDragItem> items);
  bool SendFlavorData(TDragItem& item, OSType type, std::string& data) override;

 private:
  TParentView* fContainer;
};

class TDragDropScroller : public TPanelPrimaryScroller {
 public:
  TDragDropScroller() = default;
  // The scroll for a mouse point (this scroller's coordinates).
  VPoint AutoScrollDelta(const VPoint& mouse) const override;
};
