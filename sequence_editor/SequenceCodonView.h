// The residue pane of the sequence editor ('sequ') and the scroller that holds it.
//
// TSequenceCodonView shows the residues of every shown sequence, wrapped into lines of the
// format's residues per line and grouped by its group size, one row per sequence in each band,
// each row segment drawn by the residue renderer (the score row as bars). It keeps the editor's
// two residue selections, a block (a run of sequences by a residue range) and a column range over
// every sequence, draws their highlight, maps points to residue positions and residue positions
// to cells, and reveals residues.
//
// TCodonPrimaryScroller keeps the side panes in step (its panels) and refreshes the overview
// strip's visible-area marker whenever the residue pane scrolls or its frame changes. An editor
// without an overview is normal: then there is no marker to refresh.
#pragma once

#include <string>
#include <vector>

#include "app/PanelScrollerGeometry.h"
#include "app/PanelScrollers.h"
#include "sequence_editor/SequencePanes.h"

class TSequenceOverView;
class TDragItem;
class TDragSession;

struct BlockSelection {
  int32_t firstIndex = 0;  // tree indexes
  int32_t lastIndex = 0;
  int32_t first = 0;       // residues, end exclusive
  int32_t end = 0;
  bool Empty() const { return first == end; }
  bool operator==(const BlockSelection&) const = default;
};

// A tree index (0 when no row) and the residue position a point falls on (a caret position:
// after the cell when in its right half).
struct ResidueHit {
  int32_t treeIndex = 0;
  int32_t residue = 0;
  bool operator==(const ResidueHit&) const = default;
};

// The residue pane is as wide as a line of the format and this much more.
constexpr int32_t kResiduePaneInset = 8;

class TSequenceCodonView : public TSequenceCorridorView {
 public:
  TSequenceCodonView() = default;
  // The copy keeps both selections and the outline's phase.
  TSequenceCodonView(const TSequenceCodonView& other, TEventHandler* handler)
      : TSequenceCorridorView(other, handler), fBlock(other.fBlock), fColumns(other.fColumns), fOutlinePhase(other.fOutlinePhase) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceCodonView(*this, handler); }
  ~TSequenceCodonView() override;

  ResidueHit HitTestResidue(const VPoint& where) const;
  VRect GetResidueRect(int32_t treeIndex, int32_t residue) const;
  // Scrolls the residue (of tree index, or with 0 the whole column) into view.
  void RevealResidue(int32_t treeIndex, int32_t residue, bool redraw);
  VRect ComputeFrame() const override;

  // ---- Selections ----
  const BlockSelection& GetBlockSelection() const { return fBlock; }
  ResidueSpan GetColumnSelection() const { return fColumns; }
  void SetBlockSelection(const BlockSelection& block, bool redraw);
  void SetColumnSelection(ResidueSpan columns, bool redraw);
  // Both become empty at their first residue.
  void CollapseSelections(bool redraw);
  VRect GetBlockSelectionRect() const;
  // The block's outline moves: while the pane holds a block it takes idle time every half caret
  // time and steps the outline's pattern (one of eight) on by one.
  void StepSelectionOutline();
  int32_t GetOutlinePhase() const { return fOutlinePhase; }
  bool DoIdle(IdlePhase phase) override;
  // The Edit menu and the Backspace key of a residue selection (cut, copy and clear of a column
  // range; copy of a block as a picture).
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  bool DoKeyEvent(TToolboxEvent* event) override;
  // Backspace clears a column range; any other key (or Backspace without one) is an ordinary key.
  bool HandleResidueKey(TToolboxEvent* event);

  void DrawSequence(int32_t treeIndex, const VRect& area) override;
  void DrawSegment(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end) override;
  void DrawContent(const VRect& area) override;
  void HighlightPane(HLState from, HLState to) override;
  bool CanDragRows() const override { return false; }
  void HandleRowClick(const VPoint& where, TToolboxEvent* event) override;
  bool DispatchClicksToSubviews() override;

  // ---- Residue drags ----
  // A press in the block or column range (no Shift, Ctrl or Alt held) drags it once the mouse
  // moves: a block as a picture; a column range as a picture and its residues (one sequence's as
  // the kind's one-sequence flavour and text, several as the kind's flavour).
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  // The outline a drag shows (view coordinates, what is in view of the selection).
  std::vector<VRect> GetResidueDragOutline() const;
  bool CanStartResidueDrag(const VPoint& where) const;
  void AddResidueDragFlavors(std::vector<TDragItem>& items);
  // The data of a promised flavour of the selection; false for flavours it does not give.
  bool WriteResidueDragFlavor(OSType flavor, std::string& data);
  // A drop on a row: one item, residues (the kind's one-sequence flavour), styled or plain text;
  // not the other kind's sequence, and not rows dragged within the editor (they move as rows).
  bool CanAcceptResidueDrop(TDragSession& drag);
  bool WillAcceptDrag(TDragSession& drag) override { return CanAcceptResidueDrop(drag); }
  // The insertion caret follows the mouse over the rows.
  void DragEnter(TDragSession& drag, const VPoint& where) override;
  void DragWithin(TDragSession& drag, const VPoint& where) override;
  void DragLeave(TDragSession& drag) override;
  // 351 (and a move from elsewhere in the window, 352) inserts the residues where the caret was;
  // 350 removes a dragged column range from its sequences.
  TCommand* MakeDropCommand(CommandNumber number, TDragSession& drag) override;
  ResidueHit GetDropPosition() const { return fDropPosition; }

 private:
  void HighlightColumns(HLState from, HLState to);
  void BecomeTarget(bool pane);

  void InvertDropCaret(const ResidueHit& at);

  BlockSelection fBlock;
  ResidueSpan fColumns;
  int32_t fOutlinePhase = 0;
  ResidueHit fDropPosition;
  bool fCaretShown = false;
};

class TCodonPrimaryScroller : public TPanelPrimaryScroller {
 public:
  // The overview among the scroller's superview's subviews (null when it has none).
  TSequenceOverView* GetOverview() const;
  void DoScroll(const VPoint& delta, bool redraw) override;
  void SetFrame(const VRect& frame, bool invalidate) override;
  // The bars go along the scroller's own right and bottom edges.
  void SyncScrollBars(bool redraw) override;

 private:
  void RefreshOverviewMarker(bool redraw);
};
