// The trackers of a click in the rows of the sequence editor's corridor panes.
//
// TSequenceSelector selects whole sequences while the mouse moves within the line band where the
// press came: a plain click selects the sequence under it alone, Shift selects the range from the
// end of the selection farther from it, Command (Ctrl) toggles one sequence. A press on a sequence
// that is already selected changes nothing until the mouse moves past the drag threshold; then
// the selected sequences are dragged (the framework's drag and drop: within the window they move,
// or with Option (Alt) are copied; into another editor they are copied there and, unless Option
// is held, taken away here).
//
// TSequenceDragger is the row drag of an editor without the framework's drag and drop: an
// undoable tracker that moves the selected sequences, or copies them (Option), to before the row
// boundary nearest the mouse within the starting band, showing a bar there. Undo and Redo name it
// as they name a drag of rows within the window: a move (cDragMove), or a copy dropped (cDrop).
//
// TSequenceViewSizer is the drag of a splitter bar between the editor's panes: the panes listed
// (the overview strip above its bar, or a column with its header left of its bar) grow or shrink
// at their far edge, within the limits given, and the editor arranges its panes after them.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/framework/Tracker.h"
#include "sequence_editor/CorridorGeometry.h"

class TSequenceCorridorView;
class TSequenceEditorView;
class TSequenceTree;
class TView;

class TSequenceSelector : public TTracker {
 public:
  TSequenceSelector(TSequenceCorridorView* pane, TSequenceEditorView* editor, const VPoint& where, bool shift,
                    bool command, bool option);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;

  bool StartedOnSelected() const { return fStartSelected; }

 private:
  // Selects the entries of the range between the anchor and the index, and no other.
  void SelectRange(int32_t index);
  // The drag that takes over once the mouse moved past the threshold (null when none starts).
  TTracker* StartDrag(const VPoint& where);

  TSequenceCorridorView* fPane;
  TSequenceEditorView* fEditor;
  CorridorGeometry fGeometry;
  VRect fBand;
  int32_t fLastIndex = 0;
  int32_t fAnchor = 0;
  bool fCommand;
  bool fShift;
  bool fStartSelected = false;
  bool fOption;
};

class TSequenceDragger : public TTracker {
 public:
  TSequenceDragger(TSequenceEditorView* editor, TSequenceCorridorView* pane, const VPoint& where, bool copying);
  ~TSequenceDragger() override;
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;
  void Perform() override;
  void Undo() override;

  TSequenceTree* GetMovedTree() const { return fMoved.get(); }
  int32_t GetTargetIndex() const { return fTargetIndex; }
  // The tree index the sequences go before for a point of the pane (the band's rows).
  void SetTargetFromPoint(const VPoint& where);

 private:
  TSequenceEditorView* fEditor;
  TSequenceCorridorView* fPane;
  std::unique_ptr<TSequenceTree> fSaved;
  std::unique_ptr<TSequenceTree> fMoved;
  int32_t fTargetIndex = 1;
  CorridorGeometry fGeometry;
  VRect fBand;
  bool fCopying;
};

class TSequenceViewSizer : public TTracker {
 public:
  // axis 0: the panes' heights change (a bar below them), 1: their widths (a bar right of them).
  // minimum and maximum limit the first pane's size; where is the press (editor coordinates).
  TSequenceViewSizer(TSequenceEditorView* editor, std::vector<TView*> views, int16_t axis, int32_t minimum,
                     int32_t maximum, const VPoint& where);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;
  void Perform() override;
  void Undo() override;
  void Redo() override { Perform(); }

  int32_t GetOffset() const { return fOffset; }
  void SetOffset(int32_t offset) { fOffset = std::clamp(offset, fMinOffset, fMaxOffset); }

 private:
  void MoveFarEdges(int32_t by);

  TSequenceEditorView* fEditor;
  std::vector<TView*> fViews;
  int16_t fAxis;
  VRect fBar;  // the feedback bar at the panes' far side, before the mouse moves
  int32_t fMinOffset = 0;
  int32_t fMaxOffset = 0;
  int32_t fOffset = 0;
};
