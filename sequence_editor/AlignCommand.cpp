#include "sequence_editor/AlignCommand.h"

#include <algorithm>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/framework/Document.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence/StyleRuns.h"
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
  // It wrote them outside the editor's edits, which is where the consensus follows the rows: the
  // consensus and score rows are rebuilt here, within the command's step, as Redo rebuilds them.
  if (AlignmentSnapshotChanged(*fView, *fAfter)) PutRowsBack(*fView, *fAfter, kAlignSequencesCommand);
  else fView->UpdateConsensus(true);
}

void TAlignSequencesCommand::Undo() {
  fUndone = true;
  PutRowsBack(*fView, *fBefore, kUndoReason);
}

void TAlignSequencesCommand::Redo() {
  PutRowsBack(*fView, *fAfter, kAlignSequencesCommand);
}

// ---- TRemoveGapsCommand ----

TRemoveGapsCommand::TRemoveGapsCommand(TSequenceDocumentView* view, CommandNumber number,
                                       std::vector<GapRemovalTarget> targets)
    : TCommand(number, view, true, true, view != nullptr ? view->GetDocument() : nullptr),
      fView(view),
      fTargets(std::move(targets)) {
  Require(fView != nullptr);
}

TRemoveGapsCommand::~TRemoveGapsCommand() = default;

void TRemoveGapsCommand::Perform() {
  // Taken within the step, after the text pane has stored the residues typed into its row.
  TSequenceTree& tree = *fView->GetTree();
  std::erase_if(fTargets, [&tree](const GapRemovalTarget& target) { return tree.IndexOf(target.sequence) == 0; });
  fBefore = std::make_unique<AlignmentSnapshot>();
  for (const GapRemovalTarget& target : fTargets)
    fBefore->entries.push_back({target.sequence, StoredResidues(*target.sequence), target.sequence->GetStyleRuns()});
  RemoveGaps();
  // Only the rows that had gaps are kept for Undo (and are the ones Redo works on).
  std::vector<GapRemovalTarget> changed;
  std::vector<AlignmentSnapshot::Entry> kept;
  for (size_t i = 0; i < fTargets.size(); ++i) {
    if (fTargets[i].sequence->GetLength(0) == int32_t(fBefore->entries[i].residues.size())) continue;
    changed.push_back(fTargets[i]);
    kept.push_back(std::move(fBefore->entries[i]));
  }
  fTargets = std::move(changed);
  fBefore->entries = std::move(kept);
  if (fTargets.empty()) {
    // No gaps were there: nothing to undo and no change of the document, and the command before
    // stays what Undo takes back.
    SetCanUndo(false);
    SetCausesChange(false);
  }
}

void TRemoveGapsCommand::Undo() {
  PutRowsBack(*fView, *fBefore, kUndoReason);
}

void TRemoveGapsCommand::Redo() {
  fView->SetTextEditSequence(0, true);
  RemoveGaps();
}

void TRemoveGapsCommand::RemoveGaps() {
  TSequenceTree& tree = *fView->GetTree();
  for (const GapRemovalTarget& target : fTargets) {
    const int32_t index = tree.IndexOf(target.sequence);
    if (index == 0) continue;  // removed since: nothing to change
    TSequence& sequence = *target.sequence;
    // The style runs stay on their residues.
    StyleRunsSaver saver;
    SaveStyleRunsUngapped(saver, &sequence);
    sequence.RemoveGaps(std::min(target.start, sequence.GetLength(0)), std::min(target.end, sequence.GetLength(0)));
    RestoreStyleRunsGapped(saver);
    sequence.MarkChanged(GetCommandNumber());
    fView->InvalidateSequence(index);
  }
  fView->RelayoutPanes();
  fView->UpdateConsensus(true);
}

void PutRowsBack(TSequenceDocumentView& view, const AlignmentSnapshot& state, int32_t reason) {
  TSequenceTree* tree = view.GetTree();
  Require(tree != nullptr);
  view.SetTextEditSequence(0, true);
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
    view.InvalidateSequence(index);
  }
  view.RelayoutPanes();
  view.UpdateConsensus(true);
}
