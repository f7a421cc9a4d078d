// The commands of a sequence document whose Undo puts the rows' residues and style runs back from
// a copy taken before: Align (7501) and the gap removals (7502, 7503).
//
// The alignment itself is an analysis run that writes the aligned rows into the document's
// sequences while the event loop goes on, so it cannot be a command that is performed once;
// instead the document view keeps the residues and style runs of every real sequence (not a
// computed row) from just before the run, and when the run has ended and changed them it posts a
// TAlignSequencesCommand that holds both states: Undo puts the sequences back as they were, Redo
// puts the aligned rows back. Perform does the aligned state again, which is what the sequences
// already hold. The command before the run (the typing in a row) ends once the run's panel is
// confirmed, before the run writes a row.
//
// A gap removal is a command like any other edit of the rows, so that it ends the typing before it
// in the history: an Undo offered after it takes back the removal, never the typing at offsets the
// removal moved. Its Undo puts back the rows that had gaps; its Redo removes them again. One that
// finds no gaps changes nothing: it is not kept for Undo and is no change of the document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Command.h"
#include "sequence/StyleRuns.h"

class TSequence;
class TSequenceDocumentView;

enum : CommandNumber {
  kAlignSequencesCommand = 7501,
  kRemoveAllGapsCommand = 7502,
  kRemoveSelectedGapsCommand = 7503,
};

// The stored residues (gaps included) and style runs of sequences of a document: every real one
// (Align), or the rows a gap removal changed.
struct AlignmentSnapshot {
  struct Entry {
    TSequence* sequence = nullptr;
    std::string residues;
    SequenceStyleRuns styles;
  };
  std::vector<Entry> entries;
};

// The real sequences of the view's tree as they are now.
std::unique_ptr<AlignmentSnapshot> TakeAlignmentSnapshot(TSequenceDocumentView& view);
// Whether the sequences of the snapshot hold something else now (or are no longer in the tree).
bool AlignmentSnapshotChanged(TSequenceDocumentView& view, const AlignmentSnapshot& snapshot);
// Puts the state into the sequences still in the view's tree (ending text mode first), marks them
// changed for the reason, then lays out the editor, updates the consensus and redraws.
void PutRowsBack(TSequenceDocumentView& view, const AlignmentSnapshot& state, int32_t reason);

class TAlignSequencesCommand : public TCommand {
 public:
  TAlignSequencesCommand(TSequenceDocumentView* view, std::unique_ptr<AlignmentSnapshot> before,
                         std::unique_ptr<AlignmentSnapshot> after);
  ~TAlignSequencesCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  // Whether the command has yet to take in the rows the run wrote (its Perform): those rows were
  // written before its step, so a step that fails leaves them aligned (TSequenceDocument says so).
  bool TakesInRunRows() const { return !fUndone; }

 private:
  TSequenceDocumentView* fView;
  std::unique_ptr<AlignmentSnapshot> fBefore;
  std::unique_ptr<AlignmentSnapshot> fAfter;
  bool fUndone = false;  // Redo comes only after an Undo
};

// A raw residue range of a sequence whose gap characters a removal takes out.
struct GapRemovalTarget {
  TSequence* sequence = nullptr;
  int32_t start = 0;
  int32_t end = 0;  // raw; past the sequence's length means to its end
};

class TRemoveGapsCommand : public TCommand {
 public:
  TRemoveGapsCommand(TSequenceDocumentView* view, CommandNumber number, std::vector<GapRemovalTarget> targets);
  ~TRemoveGapsCommand() override;
  // Takes the rows of the targets as they are, then removes their gaps (keeping each residue's
  // style); the rows that had none are not kept.
  void Perform() override;
  void Undo() override;
  // Removes the gaps of the rows that had some again.
  void Redo() override;

 private:
  // Removes the gaps of the targets' ranges still in the tree, then lays out and redraws.
  void RemoveGaps();

  TSequenceDocumentView* fView;
  std::vector<GapRemovalTarget> fTargets;
  std::unique_ptr<AlignmentSnapshot> fBefore;
};
