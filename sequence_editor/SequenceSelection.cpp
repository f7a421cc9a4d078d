/*
 * Holds the mouse trackers of the sequence editor: one selects rows in a corridor pane, one moves
 * or copies the selected sequences, and one resizes panes. They share a pattern in which
 * ConstrainPoint limits the pointer, TrackMouse reacts to press, movement and release, and a
 * tracker returned at release goes on as the command, with Perform and Undo. Selecting can turn
 * into dragging when the press came on a selected row. The dragger works on trees, keeping a
 * snapshot for Undo and a separate tree of what is dragged.
 */
#include "sequence_editor/SequenceSelection.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/Window.h"
#include "platform/framework/View.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequencePanes.h"
#include "ui/ColorState.h"

namespace {

constexpr CommandNumber kTrackerCommand = 121;

VRect BandUnder(const CorridorGeometry& geometry, int32_t v) {
  VRect band = geometry.LineRect(std::max(1, geometry.HitTest(v).line));
  band.bottom -= 1;
  band.right -= 1;
  return band;
}

VPoint PinnedInto(VPoint point, const VRect& band) {
  // The upper limit is raised to the lower one for an empty band, because std::clamp requires
  // limits in order.
  point.v = std::clamp(point.v, band.top, std::max(band.top, band.bottom));
  point.h = std::clamp(point.h, band.left, std::max(band.left, band.right));
  return point;
}

}  // namespace

// ---- TSequenceSelector -----------------------------------------------------------------------------

TSequenceSelector::TSequenceSelector(TSequenceCorridorView* pane, TSequenceEditorView* editor, const VPoint& where,
                                     bool shift, bool command, bool option)
    : TTracker(kTrackerCommand, pane, false, false, nullptr, pane, pane->GetScroller(true), where),
      fPane(pane),
      fEditor(editor),
      fGeometry(pane->GetGeometry()),
      fCommand(command),
      fShift(shift),
      fOption(option) {
  Require(editor != nullptr && editor->GetTree() != nullptr);
  fBand = BandUnder(fGeometry, where.v);
  const int32_t index = pane->RowToIndex(fGeometry.HitTest(where.v).row);
  // Remembered from the press, since it decides whether the gesture selects or drags.
  fStartSelected = index != 0 && editor->IsSequenceSelected(index);
  editor->SetTextEditSequence(0, true);
}

void TSequenceSelector::ConstrainPoint(TrackPhase, const VPoint&, const VPoint&, VPoint& next, bool) {
  // The selection follows the mouse up and down within the band where the press came.
  next = PinnedInto(next, fBand);
}

void TSequenceSelector::SelectRange(int32_t index) {
  // Selects the shown rows between the anchor and index, in either order, and deselects the other
  // shown rows, so the range can shrink again as the mouse comes back. Hidden entries keep their
  // state.
  TSequenceTree& tree = *fEditor->GetTree();
  const int32_t lo = std::min(fAnchor, index), hi = std::max(fAnchor, index);
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if ((tree.Flags(i) & kTreeShown) != 0) fEditor->SetSequenceSelected(i, i >= lo && i <= hi, true);
}

TTracker* TSequenceSelector::StartDrag(const VPoint& where) {
  // The offset is added to a copy, which turns the pane's coordinates into the editor's.
  VPoint point = where;
  fEditor->AddSubviewOffset(fPane, point);
  return fEditor->MakeSequenceDragTracker(point);
}

// Selection changes as the mouse enters a new row, and SelectionChanged is sent once, at release.
// Shift extends a range, Command toggles each row entered, and a plain press selects one row. A
// press on a selected row without either key leaves the selection alone and waits for a drag.
TTracker* TSequenceSelector::TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool mouseDidMove) {
  if (phase == trackRelease) {
    fEditor->SelectionChanged();
    return nullptr;
  }
  if (fStartSelected && !fShift && !fCommand) {
    // A selected sequence is dragged once the mouse goes past the threshold.
    if (!HasMovedPastThreshold()) return this;
    // The drag starts from where the press came, not from where the threshold was passed. Without
    // a drag tracker, this one carries on.
    if (TTracker* drag = StartDrag(GetAnchorPoint())) return drag;
    return this;
  }
  if (phase != trackPress && !mouseDidMove) return this;
  const int32_t index = fPane->RowToIndex(fGeometry.HitTest(next.v).row);
  // Without this test Command would toggle a row again with each small movement inside it.
  if (index == fLastIndex && phase != trackPress) return this;
  TSequenceTree& tree = *fEditor->GetTree();
  if (fShift) {
    if (phase == trackPress) {
      int32_t lo = index, hi = index;
      for (int32_t i = 1; i <= tree.GetCount(); ++i)
        if (TreeFilterMatches(tree.Flags(i), kFilterShownAndSelected)) {
          lo = lo == 0 ? i : std::min(lo, i);
          hi = std::max(hi, i);
        }
      // The anchor is the end of the selection away from the press. With rows 3 to 5 selected, a
      // press on 8 anchors at 3 and selects 3 to 8; a press on 1 anchors at 5 and selects 1 to 5.
      fAnchor = lo < index ? lo : hi;
    }
    if (index != 0 && fAnchor != 0) SelectRange(index);
  } else if (fCommand) {
    if (index != 0) fEditor->SetSequenceSelected(index, !fEditor->IsSequenceSelected(index), true);
  } else {
    // A press that hits no row has index 0, which equals no entry, so the shown rows are all
    // deselected.
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if ((tree.Flags(i) & kTreeShown) != 0) fEditor->SetSequenceSelected(i, i == index, true);
  }
  fLastIndex = index;
  return this;
}

// ---- TSequenceDragger --------------------------------------------------------------------------------

TSequenceDragger::TSequenceDragger(TSequenceEditorView* editor, TSequenceCorridorView* pane, const VPoint& where,
                                   bool copying)
    : TTracker(copying ? CommandNumber(cDrop) : CommandNumber(cDragMove), pane, true, true,
               editor != nullptr ? editor->GetDocument() : nullptr, pane, pane->GetScroller(true), where),
      fEditor(editor),
      fPane(pane),
      fGeometry(pane->GetGeometry()),
      fCopying(copying) {
  Require(editor != nullptr && editor->GetTree() != nullptr);
  TSequenceTree& tree = *editor->GetTree();
  // The snapshot is taken before anything moves, and Undo puts it back.
  fSaved.reset(tree.Clone());
  fMoved = editor->NewEmptyTree();
  if (copying) {
    tree.CopyEntries(kFilterShownAndSelected, true, *fMoved, tree.GetDocument());
    // The copies of the consensus and score rows are not dragged: they leave the dragged tree,
    // never the editor's (whose rows the editor and its settings go on naming).
    for (int32_t i = fMoved->GetCount(); i >= 1; --i) {
      if ((fMoved->Flags(i) & kTreeComputed) == 0) continue;
      TSequence* copy = fMoved->SequenceAt(i);
      fMoved->RemoveEntry(i);
      delete copy;
    }
  } else {
    // When moving, the dragged tree names the editor's own sequences, which is why the destructor
    // releases copies alone.
    editor->CollectSelectedSequences(*fMoved);
  }
  fBand = BandUnder(fGeometry, where.v);
  SetTargetFromPoint(where);
}

TSequenceDragger::~TSequenceDragger() {
  // Copies that never went into the editor are the dragger's.
  if (fCopying && !IsDone() && fMoved) fMoved->ReleaseAll();
}

// Snaps the pointer to the nearer edge of the row under it, so the bar shows the gap where the
// sequences will go. A row from 20 to 40 snaps to 20 above 30, and to 40 from 30 on.
void TSequenceDragger::ConstrainPoint(TrackPhase, const VPoint&, const VPoint&, VPoint& next, bool) {
  next = PinnedInto(next, fBand);
  const CorridorHit hit = fGeometry.HitTest(next.v);
  if (hit.row == 0) return;
  const VRect row = fGeometry.RowRect(std::max(hit.line, 1), hit.row);
  next.v = next.v < (row.top + row.bottom) / 2 ? row.top : row.bottom;
  next.h = row.left;
}

void TSequenceDragger::DrawFeedback(const VPoint&, const VPoint&, const VPoint& next, bool, bool mouseDidMove) {
  if (!mouseDidMove) return;
  PenNormal();
  // In Xor mode, painting the same bar a second time removes it and restores what lay beneath.
  PenMode(patXor);
  PenPat(&qd.gray);
  const Rect bar = fPane->ViewToQDRect(VRect{next.v - 1, fBand.left, next.v + 1, fBand.right});
  PaintRect(&bar);
  PenNormal();
}

// Works out the index at which to insert: the row hit, or the one after it from its middle down,
// and the end of the tree when no row is hit.
void TSequenceDragger::SetTargetFromPoint(const VPoint& where) {
  const CorridorHit hit = fGeometry.HitTest(where.v);
  int32_t target = fPane->RowToIndex(hit.row);
  if (hit.row != 0) {
    const VRect row = fGeometry.RowRect(std::max(hit.line, 1), hit.row);
    if (where.v >= (row.top + row.bottom) / 2) ++target;
  }
  if (target == 0) target = fEditor->GetTree()->GetCount() + 1;
  if (!fCopying) {
    const TSequenceTree& tree = *fEditor->GetTree();
    // Moved entries are taken out before the insertion, so those above the drop place are
    // subtracted. Dragging entries 2 and 3 to before entry 5 gives 5 - 2 = 3, the place of entry 5
    // once they are out. The comparison uses the unreduced drop.
    const int32_t drop = target;
    for (int32_t i = 1; i <= fMoved->GetCount(); ++i)
      if (const int32_t at = tree.IndexOf(fMoved->SequenceAt(i)); at != 0 && at < drop) --target;
  }
  fTargetIndex = target;
}

TTracker* TSequenceDragger::TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool) {
  if (phase != trackRelease) return this;
  SetTargetFromPoint(next);
  return this;
}

// Removal comes first because fTargetIndex counts without the moved entries. A clone is inserted,
// so that fMoved keeps its own list for a repeated Perform.
void TSequenceDragger::Perform() {
  TSequenceTree& tree = *fEditor->GetTree();
  if (!fCopying) tree.RemoveEntriesOf(*fMoved);
  std::unique_ptr<TSequenceTree> block(fMoved->Clone());
  if (block->GetCount() > 0) tree.InsertTree(std::clamp(fTargetIndex, 1, tree.GetCount() + 1), 0, *block);
  fEditor->SelectSequencesOf(*fMoved, false);
  fEditor->RelayoutPanes();
  fEditor->RedrawNow();
}

void TSequenceDragger::Undo() {
  RestoreTreeEntries(*fEditor->GetTree(), *fSaved);
  fEditor->RelayoutPanes();
  fEditor->RedrawNow();
}

// ---- TSequenceViewSizer ------------------------------------------------------------------------------

TSequenceViewSizer::TSequenceViewSizer(TSequenceEditorView* editor, std::vector<TView*> views, int16_t axis,
                                       int32_t minimum, int32_t maximum, const VPoint& where)
    : TTracker(kTrackerCommand, editor, false, false, nullptr, editor, nullptr, where),
      fEditor(editor),
      fViews(std::move(views)),
      fAxis(axis) {
  Require(editor != nullptr && !fViews.empty());
  fConstrainToView = false;
  // Starts as an inside-out rectangle, so that the first frame replaces all four edges and the
  // later ones widen it.
  VRect all{0x7FFFFFFF, 0x7FFFFFFF, int32_t(0x80000000), int32_t(0x80000000)};
  for (TView* view : fViews) {
    const VRect f = view->GetFrame();
    all = VRect{std::min(all.top, f.top), std::min(all.left, f.left), std::max(all.bottom, f.bottom),
                std::max(all.right, f.right)};
  }
  // Axis 0 moves bottom edges and the other axis right edges; the bar is a strip 3 wide just
  // beyond the views.
  if (axis == 0) {
    all.top = all.bottom;
    all.bottom += 3;
  } else {
    all.left = all.right;
    all.right += 3;
  }
  fBar = all;
  const VRect first = fViews.front()->GetFrame();
  const int32_t extent = axis == 0 ? first.Height() : first.Width();
  // The first view sets the limits for the whole group. At an extent of 100, with a minimum of 60
  // and a maximum of 250, the offset runs from -40 to 150. Clamping at 0 keeps the range in order,
  // and no movement allowed, when the extent already lies outside the limits.
  fMinOffset = std::min(minimum - extent, 0);
  fMaxOffset = std::max(maximum - extent, 0);
}

void TSequenceViewSizer::ConstrainPoint(TrackPhase, const VPoint& anchor, const VPoint&, VPoint& next, bool) {
  if (fAxis == 0) next.v = std::clamp(next.v, anchor.v + fMinOffset, anchor.v + fMaxOffset);
  else next.h = std::clamp(next.h, anchor.h + fMinOffset, anchor.h + fMaxOffset);
}

void TSequenceViewSizer::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool) {
  VRect bar = fBar;
  const int32_t offset = fAxis == 0 ? next.v - anchor.v : next.h - anchor.h;
  if (fAxis == 0) {
    bar.top += offset;
    bar.bottom += offset;
  } else {
    bar.left += offset;
    bar.right += offset;
  }
  CPenAndColorsSaver saver;
  PenNormal();
  PenMode(patXor);
  const Pattern gray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  PenPat(&gray);
  const Rect r = fEditor->ViewToQDRect(bar);
  PaintRect(&r);
}

TTracker* TSequenceViewSizer::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) {
  fOffset = fAxis == 0 ? next.v - anchor.v : next.h - anchor.h;
  if (phase != trackRelease) return this;
  // A release without any change of size returns no tracker, so no command is carried out.
  return fOffset == 0 ? nullptr : this;
}

// Perform and Undo share this with opposite signs. The event comes after the last frame is set, so
// the panes are arranged from the final sizes.
void TSequenceViewSizer::MoveFarEdges(int32_t by) {
  for (TView* view : fViews) {
    VRect f = view->GetFrame();
    if (fAxis == 0) f.bottom += by;
    else f.right += by;
    view->SetFrame(f, true);
  }
  fEditor->HandleEvent(kArrangePanesEvent, fEditor, nullptr);
}

void TSequenceViewSizer::Perform() { MoveFarEdges(fOffset); }

void TSequenceViewSizer::Undo() { MoveFarEdges(-fOffset); }
