// Undo for the document's Align command (7501). The alignment itself is an analysis run that
// writes the aligned rows into the document's sequences while the event loop goes on, so it
// cannot be a command that is performed once; instead the document view keeps the residues and
// style runs of every real sequence (not a computed row) from just before the run, and when the
// run has ended and changed them it posts a TAlignSequencesCommand that holds both states: Undo
// puts the sequences back as they were, Redo puts the aligned rows back. Perform does the aligned
// state again, which is what the sequences already hold.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Command.h"
#include "sequence/StyleRuns.h"

class TSequence;
class TSequenceDocumentView;

enum : CommandNumber { kAlignSequencesCommand = 7501 };

// The stored residues (gaps included) and style runs of the real sequences of a document.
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

class TAlignSequencesCommand : public TCommand {
 public:
  TAlignSequencesCommand(TSequenceDocumentView* view, std::unique_ptr<AlignmentSnapshot> before,
                         std::unique_ptr<AlignmentSnapshot> after);
  ~TAlignSequencesCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;

 private:
  // Puts the state into the sequences still in the tree, then lays out and redraws the editor.
  void Apply(const AlignmentSnapshot& state, int32_t reason);

  TSequenceDocumentView* fView;
  std::unique_ptr<AlignmentSnapshot> fBefore;
  std::unique_ptr<AlignmentSnapshot> fAfter;
};
