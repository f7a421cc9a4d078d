/*
 * Lets the user select residues in a codon pane with the mouse and cut, copy, delete and restore
 * them. TCodonSelector drags out a block of rows and residues within one line band, and
 * TCorridorSelector a range of columns through the whole tree; both hand the result to the pane as
 * the drag goes on. TCorridorEditCommand takes the column range when it is made and saves residues
 * and style runs in a stream of the host before anything is deleted, so Undo reads back what the
 * constructor wrote, in the same order. A block is copied as a picture instead.
 */
#include "sequence_editor/CorridorEditing.h"

#include <algorithm>
#include <cstdlib>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Document.h"
#include "platform/framework/Scroller.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceHost.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/ResidueRenderer.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "ui/Magnification.h"
#include "ui/PictView.h"

namespace {

constexpr CommandNumber kTrackerCommand = 121;

// For columns 10 to 20, a sequence of 15 residues gives 10 to 15 and one of 8 gives the empty span
// 8 to 8.
ResidueSpan Clipped(ResidueSpan span, int32_t length) {
  return ResidueSpan{std::min(length, span.start), std::min(length, span.end)};
}

void SetMarks(TSequenceTree& tree, int32_t index, ResidueSpan span, bool marked) {
  TSequence* s = tree.SequenceAt(index);
  const ResidueSpan clipped = Clipped(span, s->GetLength(0));
  if (marked) s->SetStoredSelection(clipped.start, clipped.end);
  else s->SetStoredSelection(clipped.start, clipped.start);
  const uint16_t flags = tree.Flags(index);
  tree.SetFlags(index, marked ? uint16_t(flags | kTreeResidueMarks) : uint16_t(flags & ~kTreeResidueMarks));
}

}  // namespace

// Rows and residues are ordered independently: a drag from row 5, residue 30 to row 2, residue 40
// becomes rows 2 to 5, residues 30 to 40.
BlockSelection NormalizedBlock(const BlockSelection& block) {
  BlockSelection b = block;
  if (b.firstIndex > b.lastIndex) std::swap(b.firstIndex, b.lastIndex);
  if (b.first > b.end) std::swap(b.first, b.end);
  return b;
}

// Needs a normalized block, since reversed indexes would match no row. Rows outside the block are
// visited too, which clears marks left by an earlier one.
void MarkBlockResidues(TSequenceTree& tree, const BlockSelection& block) {
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    const bool inside = !block.Empty() && i >= block.firstIndex && i <= block.lastIndex;
    SetMarks(tree, i, ResidueSpan{block.first, block.end}, inside);
  }
}

void MarkColumnResidues(TSequenceTree& tree, ResidueSpan columns) {
  for (int32_t i = 1; i <= tree.GetCount(); ++i) SetMarks(tree, i, columns, columns.start < columns.end);
}

// Turns a point into a boundary from 0 to the sequence's length: the line first, then the column
// within it, and with snap the nearer side of the residue hit.
int32_t ResidueBoundaryAt(const TSequenceCodonView& pane, int32_t treeIndex, const VPoint& where, bool snap) {
  const TSequenceFormat& format = pane.NeedFormat();
  const CorridorGeometry g = pane.GetGeometry();
  const int32_t length = pane.NeedTree().SequenceAt(treeIndex)->GetLength(0);
  const int32_t perLine = std::max<int32_t>(format.residuesPerLine, 1);
  const int32_t lastLine = g.LineOfResidue(std::max(length - 1, 0));
  const int32_t line = std::clamp(g.HitTest(where.v).line, 1, std::max(lastLine, 1));
  const VRect row = g.RowRect(line, pane.IndexToRow(treeIndex));
  const int32_t x = std::clamp(where.h, row.left + 4, std::max(row.left + 4, row.right - 4));
  const int32_t cell = std::max<int32_t>(format.cellWidth, 1);
  const bool grouped = format.grouping != 0 && format.groupSize > 0;
  int32_t column = 0, rest = x - 4;
  if (grouped) {
    // With groups of 10, cells of 7 and a gap of 10, a group takes 80. At 158, one whole group
    // gives 10 and the remaining 78 gives 78 / 7 = 11, capped at 10, so a point in the gap falls
    // on the group's end: column 20.
    const int32_t groupWidth = format.groupSize * cell + format.groupGap;
    column = format.groupSize * (rest / groupWidth);
    rest %= groupWidth;
    column += std::min<int32_t>(rest / cell, format.groupSize);
  } else {
    column = rest / cell;
  }
  column = std::min(column, perLine);
  int32_t residue = std::min((line - 1) * perLine + column, length);
  if (snap && residue < length) {
    const int32_t boundaryX = GetResidueX(format, residue);
    // With cells of 7, an offset of 4 or more moves on to the next boundary. A column equal to
    // perLine is already the start of the next line, so it is not moved again.
    if (x - boundaryX > (cell - 1) / 2 && column < perLine) residue = std::min(residue + 1, length);
  }
  return residue;
}

std::unique_ptr<TSequenceClipView> CopyColumnsToClipView(TSequenceCodonView& pane) {
  TSequenceTree& tree = pane.NeedTree();
  const ResidueSpan columns = pane.GetColumnSelection();
  std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(tree.GetKind());
  TSequenceClipDocument& document = *clip->GetClipDocument();
  int32_t smallest = INT32_MAX, largest = 0;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    // A sequence that ends before the columns is still passed on, with an empty range. The title
    // takes the extremes of the clipped spans: columns 10 to 20 over lengths 15 and 8 give 8:15.
    const ResidueSpan span = Clipped(columns, tree.SequenceAt(i)->GetLength(0));
    tree.CopyRangeEntry(i, span.start, span.end, 0, document.GetTree(), &document.GetSequenceHost());
    smallest = std::min(smallest, span.start);
    largest = std::max(largest, span.end);
  }
  if (smallest == INT32_MAX) smallest = 0;
  if (TSequenceEditorView* editor = pane.GetEditorView()) {
    if (editor->GetFormat() != nullptr) document.GetSequenceFormat()->Assign(*editor->GetFormat());
    if (editor->GetAlignmentInfo() != nullptr) document.GetAlignmentInfo()->Assign(*editor->GetAlignmentInfo());
    clip->SetAlignmentInfo(document.GetAlignmentInfo());
    clip->SetSequenceFormat(document.GetSequenceFormat());
    if (TDocument* owner = editor->GetDocument())
      clip->SetTitle(owner->GetTitle() + " (" + std::to_string(smallest) + ":" + std::to_string(largest) + ")");
  }
  clip->FitFrame();
  return clip;
}

// ---- TCodonSelector -------------------------------------------------------------------------------

TCodonSelector::TCodonSelector(TSequenceCodonView* pane, const VPoint& where)
    : TTracker(kTrackerCommand, pane, false, false, nullptr, pane, pane->GetScroller(true), where),
      fPane(pane),
      fGeometry(pane->GetGeometry()) {
  fBand = fGeometry.LineRect(std::max(1, fGeometry.HitTest(where.v).line));
  // The clamp in ConstrainPoint includes its upper limit, so the far edges are drawn in by one.
  fBand.bottom -= 1;
  fBand.right -= 1;
}

void TCodonSelector::ConstrainPoint(TrackPhase, const VPoint&, const VPoint&, VPoint& next, bool) {
  // A block never leaves the band where the drag began.
  next.v = std::clamp(next.v, fBand.top, std::max(fBand.top, fBand.bottom));
  next.h = std::clamp(next.h, fBand.left, std::max(fBand.left, fBand.right));
}

TTracker* TCodonSelector::TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool mouseDidMove) {
  if (phase == trackRelease) return nullptr;
  if (!mouseDidMove && phase != trackPress) {
    // A still mouse: the block's outline moves on every half caret time.
    if (int32_t(TickCount() - fNextOutlineTick) >= 0 && !fPane->GetBlockSelection().Empty() &&
        ClockDrawingMoves()) {
      fPane->StepSelectionOutline();
      fNextOutlineTick = TickCount() + std::max<uint32_t>(GetCaretTime() / 2, 1);
    }
    return this;
  }
  const int32_t index = fPane->RowToIndex(fGeometry.HitTest(next.v).row);
  if (index == 0) return this;
  const int32_t residue = ResidueBoundaryAt(*fPane, index, next, true);
  if (phase == trackPress) {
    fAnchorIndex = index;
    fAnchorResidue = residue;
  }
  fPane->SetBlockSelection(BlockSelection{fAnchorIndex, index, fAnchorResidue, residue}, true);
  return this;
}

// ---- TCorridorSelector -----------------------------------------------------------------------------

TCorridorSelector::TCorridorSelector(TSequenceCodonView* pane, const VPoint& where, bool extend)
    : TTracker(kTrackerCommand, pane, false, false, nullptr, pane, pane->GetScroller(true), where),
      fPane(pane),
      fExtend(extend) {}

TTracker* TCorridorSelector::TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool mouseDidMove) {
  if (phase == trackRelease) return nullptr;
  const int32_t c = fPane->HitTestResidue(next).residue;
  if (phase == trackPress) {
    const ResidueSpan present = fPane->GetColumnSelection();
    // With 10 to 20 selected, a press at 18 keeps 10 and one at 12 keeps 20. At 15 the distances
    // are equal and the end, 20, stays.
    if (fExtend && present.start != present.end) {
      // The end farther from the press stays.
      fAnchor = std::abs(c - present.end) < std::abs(present.start - c) ? present.start : present.end;
    } else {
      fAnchor = c;
    }
    fPane->SetColumnSelection(ResidueSpan{std::min(c, fAnchor), std::max(c, fAnchor)}, true);
    fLast = next;
    return this;
  }
  if (!mouseDidMove || next == fLast) return this;
  fLast = next;
  const ResidueSpan range{std::min(fAnchor, c), std::max(fAnchor, c)};
  if (!(range == fPane->GetColumnSelection())) fPane->SetColumnSelection(range, true);
  return this;
}

// ---- TCorridorEditCommand --------------------------------------------------------------------------

TCorridorEditCommand::TCorridorEditCommand(CommandNumber number, TSequenceCodonView* pane)
    : TCommand(number, pane, number != kSequenceCopyCommand, number != kSequenceCopyCommand,
               pane->GetEditorView() != nullptr ? pane->GetEditorView()->GetDocument() : nullptr),
      fPane(pane),
      fRange(pane->GetColumnSelection()) {
  SetChangesClipboard(number == kSequenceCutCommand || number == kSequenceCopyCommand);
  if (number == kSequenceCopyCommand) return;
  TSequenceTree& tree = pane->NeedTree();
  MSequenceHost* host = tree.GetDocument();
  Require(host != nullptr);
  // The saved columns go into the document as one change: a failure leaves no half-written stream.
  std::unique_ptr<CStream_AC> saved;
  host->RunChange([&] {
    saved.reset(host->NewBlockStream(fSavedID, kSequenceBlockKind));
    saved->SetSize(0);
    saved->SetPosition(0);
    // Undo relies on this layout: for each sequence a count and its residues, then the version
    // stamp, then the style runs. A sequence that ends before the range writes 0 and no residues.
    for (int32_t i = 1; i <= tree.GetCount(); ++i) {
      TSequence* s = tree.SequenceAt(i);
      const ResidueSpan span = Clipped(fRange, s->GetLength(0));
      saved->WriteLong(span.end - span.start);
      if (span.end > span.start) s->CopyResiduesToStream(*saved, span.start, span.end - span.start, 0);
    }
    // The style runs are read back in the form they are written in: the stamp says which.
    WriteCurrentVersionStamp(*saved);
    for (int32_t i = 1; i <= tree.GetCount(); ++i) tree.SequenceAt(i)->WriteStyleRuns(*saved);
  });
  // Ownership moves to the member once the change has succeeded. Until then the unique_ptr frees
  // the stream, since a constructor that throws does not run its own class's destructor.
  fSaved = saved.release();
  fSavedHost = host;
}

TCorridorEditCommand::~TCorridorEditCommand() {
  if (fSaved == nullptr || fSavedHost == nullptr) return;
  // An exception leaving a destructor would end the program, so a failed removal is swallowed and
  // the stream object is still deleted.
  try {
    fSavedHost->DeleteBlockStream(fSaved);
  } catch (...) {
  }
  delete fSaved;
}

void TCorridorEditCommand::DeleteColumns() {
  TSequenceTree& tree = fPane->NeedTree();
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    TSequence* s = tree.SequenceAt(i);
    const ResidueSpan span = Clipped(fRange, s->GetLength(0));
    if (span.end > span.start) {
      s->DeleteRange(span.start, span.end - span.start, 0);
      s->MarkChanged(GetCommandNumber());
    }
  }
  fPane->SetColumnSelection(ResidueSpan{fRange.start, fRange.start}, false);
  if (TSequenceEditorView* editor = fPane->GetEditorView()) {
    editor->RelayoutPanes();
    if (editor->GetAlignmentInfo() != nullptr && editor->GetAlignmentInfo()->keepUpdated) editor->UpdateConsensus(true);
    editor->ForceRedraw();
  }
}

void TCorridorEditCommand::Perform() {
  if (CausesChange()) DeleteColumns();
}

void TCorridorEditCommand::Undo() {
  Require(fSaved != nullptr && fPane->GetTree() != nullptr);
  TSequenceTree& tree = *fPane->GetTree();
  // Rewinding lets Undo run again after a Redo, which does not write the stream anew. Counts are
  // matched to sequences by position, so the tree must hold the same entries in the same order as
  // when the command was made.
  fSaved->SetPosition(0);
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    const int32_t n = fSaved->ReadLong();
    TSequence* s = tree.SequenceAt(i);
    if (n > 0) s->InsertResiduesFromStream(*fSaved, std::min(fRange.start, s->GetLength(0)), n, 0);
  }
  // The style runs as they were, exactly.
  ReadCurrentVersionStamp(*fSaved);
  // The runs were written before the deletion, so they are read after the residues are back.
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    tree.SequenceAt(i)->ReadStyleRuns(*fSaved);
    tree.SequenceAt(i)->MarkChanged(101);
  }
  fPane->SetColumnSelection(fRange, false);
  fPane->RevealResidue(0, fRange.start, true);
  if (TSequenceEditorView* editor = fPane->GetEditorView()) {
    editor->RelayoutPanes();
    if (editor->GetAlignmentInfo() != nullptr && editor->GetAlignmentInfo()->keepUpdated) editor->UpdateConsensus(true);
    editor->ForceRedraw();
  }
}

void TCorridorEditCommand::Redo() {
  // Perform is virtual, so redoing a cut also puts the columns on the clipboard again.
  Perform();
  fPane->RevealResidue(0, fRange.start, true);
}

TCorridorCutCopyCommand::TCorridorCutCopyCommand(CommandNumber number, TSequenceCodonView* pane)
    : TCorridorEditCommand(number, pane) {}

void TCorridorCutCopyCommand::Perform() {
  // Must come before the deletion: the view is built from the pane's present selection and
  // residues. For a Redo that selection is the one Undo put back.
  ClaimClipboardWhenDone(CopyColumnsToClipView(*fPane));
  TCorridorEditCommand::Perform();
}

// ---- TCodonPictCopyCommand ---------------------------------------------------------------------------

TCodonPictCopyCommand::TCodonPictCopyCommand(TSequenceCodonView* pane)
    : TCommand(kSequenceCopyCommand, pane, false, false), fPane(pane) {
  SetChangesClipboard(true);
}

void TCodonPictCopyCommand::Perform() {
  const VRect r = fPane->GetBlockSelectionRect();
  // Without a block to draw, the clipboard stays as it was.
  if (r.IsEmpty()) return;
  PicHandle picture = fPane->MakePictureOfArea(r);
  auto figure = std::make_unique<TPictView>(VRect{0, 0, r.Height(), r.Width()}, kMagnification100);
  figure->SetPicture(reinterpret_cast<Handle>(picture));
  VRect frame = figure->GetFrame();
  frame = VRect{0, 0, frame.Height(), frame.Width()};
  figure->SetFrame(frame, false);
  ClaimClipboard(figure.release());
}
