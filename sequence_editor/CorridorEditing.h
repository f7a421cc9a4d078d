// Residue selections of the sequence editor's residue pane and what the commands do with them.
//
// Two selections besides whole sequences: a block (a rectangle of residues over a run of sequences
// within one line band, made by dragging with Option/Alt) and a column range (the same residue
// range in every sequence, made by dragging with Command/Ctrl). Setting either marks the residues
// in every sequence (the sequence's own selected range and tree flag 0x0080), which the text
// format commands and the sequence references of the analyses read.
//
// A block's corners are kept in order (first tree index not after the last, first residue not
// after the end), whichever way the mouse went, so that a block dragged up or left marks the same
// residues as one dragged down and right.
//
// Commands: cut (103) and copy (104) of a column range put a clip view of those columns of every
// sequence on the clipboard, cut and clear (106, and 350 when the columns were dragged away)
// delete them (undo puts back exactly the residues and style runs each sequence had); copy of a
// block puts a picture of it on the clipboard.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/framework/Command.h"
#include "platform/framework/Tracker.h"
#include "sequence_editor/SequenceCodonView.h"

class CStream_AC;
class MSequenceHost;
class TSequenceClipView;

constexpr uint16_t kTreeResidueMarks = 0x0080;  // the sequence carries part of a block or column range

// The block with its corners in order.
BlockSelection NormalizedBlock(const BlockSelection& block);
// Marks in every sequence of the pane's tree the residues of the block (only the sequences it
// spans) or of the column range, clipped to each sequence's length.
void MarkBlockResidues(TSequenceTree& tree, const BlockSelection& block);
void MarkColumnResidues(TSequenceTree& tree, ResidueSpan columns);

// The residue boundary of sequence treeIndex nearest the point in the band under the point (the
// band capped at the one that holds the sequence's last residue); with snap, a point past the
// middle of a residue goes after it.
int32_t ResidueBoundaryAt(const TSequenceCodonView& pane, int32_t treeIndex, const VPoint& where, bool snap);

// A clip view holding the column range of every sequence.
std::unique_ptr<TSequenceClipView> CopyColumnsToClipView(TSequenceCodonView& pane);

// Option-drag: a block within the band of the press.
class TCodonSelector : public TTracker {
 public:
  TCodonSelector(TSequenceCodonView* pane, const VPoint& where);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;

 private:
  TSequenceCodonView* fPane;
  CorridorGeometry fGeometry;
  VRect fBand;
  int32_t fAnchorIndex = 0;
  int32_t fAnchorResidue = 0;
  uint32_t fNextOutlineTick = 0;
};

// Command-drag: a column range; extending keeps the end farther from the press.
class TCorridorSelector : public TTracker {
 public:
  TCorridorSelector(TSequenceCodonView* pane, const VPoint& where, bool extend);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;

 private:
  TSequenceCodonView* fPane;
  bool fExtend;
  int32_t fAnchor = 0;
  VPoint fLast{-1, -1};
};

// Clear (106) or drag away (350) of the column range; cut and copy (103, 104) with the clipboard.
class TCorridorEditCommand : public TCommand {
 public:
  TCorridorEditCommand(CommandNumber number, TSequenceCodonView* pane);
  ~TCorridorEditCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  ResidueSpan GetRange() const { return fRange; }

 protected:
  void DeleteColumns();

  TSequenceCodonView* fPane;
  ResidueSpan fRange;
  // The deleted residues of every sequence (int32 count and the residues, in tree order), in a
  // block stream of the document, then every sequence's style runs.
  CStream_AC* fSaved = nullptr;
  int16_t fSavedID = 0;
  // The document that holds that stream. The command may go while its pane is being destroyed
  // (the pane is its context), so the stream is given back without reaching into the pane.
  MSequenceHost* fSavedHost = nullptr;
};

class TCorridorCutCopyCommand : public TCorridorEditCommand {
 public:
  TCorridorCutCopyCommand(CommandNumber number, TSequenceCodonView* pane);
  void Perform() override;
};

// Copy (104) of a block as a picture.
class TCodonPictCopyCommand : public TCommand {
 public:
  explicit TCodonPictCopyCommand(TSequenceCodonView* pane);
  void Perform() override;

 private:
  TSequenceCodonView* fPane;
};
