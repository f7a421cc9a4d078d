#include "sequence_editor/AlignCommand.h"

#include "platform/core/Exceptions.h"
#include "platform/framework/Document.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceEditorView.h"

namespace {

constexpr int32_t kUndoReason = 101;

std::string StoredResidues(TSequence& sequence) {
  const int32_t length = sequence.GetLength(0);
  std::string residues(size_t(length), '\0');
  if (length > 0) sequence.GetResidues(residues.data(), length, 0, 0);
  return residues;
}

}  // namespace

std::unique_ptr<AlignmentSnapshot> TakeAlignmentSnapshot(TSequenceDocumentView& view) {
  auto snapshot = std::make_unique<AlignmentSnapshot>();
  TSequenceTree* tree = view.GetTree();
  if (tree == nullptr) return snapshot;
  for (int32_t i = 1; i <= tree->GetCount(); ++i) {
    if (view.IsComputedRow(i)) continue;
    TSequence* sequence = tree->SequenceAt(i);
    if (sequence == nullptr) continue;
    snapshot->entries.push_back({sequence, StoredResidues(*sequence), sequence->GetStyleRuns()});
  }
  return snapshot;
}

bool AlignmentSnapshotChanged(TSequenceDocumentView& view, const AlignmentSnapshot& snapshot) {
  TSequenceTree* tree = view.GetTree();
  for (const AlignmentSnapshot::Entry& entry : snapshot.entries) {
    if (tree == nullptr || tree->IndexOf(entry.sequence) == 0) return true;
    if (StoredResidues(*entry.sequence) != entry.residues) return true;
  }
  return false;
}

TAlignSequencesCommand::TAlignSequencesCommand(TSequenceDocumentView* view, std::unique_ptr<AlignmentSnapshot> before,
                                               std::unique_ptr<AlignmentSnapshot> after)
    : TCommand(kAlignSequencesCommand, view, true, true, view != nullptr ? view->GetDocument() : nullptr),
      fView(view),
      fBefore(std::move(before)),
      fAfter(std::move(after)) {
  Require(fView != nullptr && fBefore != nullptr && fAfter != nullptr);
}

TAlignSequencesCommand::~TAlignSequencesCommand() = default;

void TAlignSequencesCommand::Perform() {
  // The run has written the aligned rows already: nothing changes unless something came between.
  if (AlignmentSnapshotChanged(*fView, *fAfter)) Apply(*fAfter, kAlignSequencesCommand);
}

void TAlignSequencesCommand::Undo() {
  Apply(*fBefore, kUndoReason);
}

void TAlignSequencesCommand::Redo() {
  Apply(*fAfter, kAlignSequencesCommand);
}

void TAlignSequencesCommand::Apply(const AlignmentSnapshot& state, int32_t reason) {
  TSequenceTree* tree = fView->GetTree();
  Require(tree != nullptr);
  fView->SetTextEditSequence(0, true);
  for (const AlignmentSnapshot::Entry& entry : state.entries) {
    const int32_t index = tree->IndexOf(entry.sequence);
    if (index == 0) continue;  // removed since: nothing to put back
    TSequence& sequence = *entry.sequence;
    sequence.DeleteRange(0, sequence.GetLength(0), 0);
    if (!entry.residues.empty()) sequence.InsertResidues(0, entry.residues.data(), int32_t(entry.residues.size()));
    sequence.FlushCache();
    sequence.RebuildPositions();
    sequence.GetStyleRuns() = entry.styles;
    sequence.MarkChanged(reason);
    fView->InvalidateSequence(index);
  }
  fView->RelayoutPanes();
  fView->UpdateConsensus(true);
}
