#include "sequence_editor/SequenceManipulation.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/framework/Document.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SidePanes.h"

TDefaultSequencesCommand::TDefaultSequencesCommand(CommandNumber number, TSequenceEditorView* editor)
    : TCommand(number, editor, false, true, editor != nullptr ? editor->GetDocument() : nullptr), fEditor(editor) {
  Require(editor != nullptr && editor->GetTree() != nullptr);
  editor->SaveTextSelection(fTextSelection);
  fReferences.reset(ReferencesToFrontDocumentSequences(editor->GetTree()->GetKind()));
}

TDefaultSequencesCommand::~TDefaultSequencesCommand() = default;

bool TDefaultSequencesCommand::HasReferences() const { return fReferences != nullptr && fReferences->GetCount() > 0; }

const std::vector<TDefaultSequencesCommand::Target>& TDefaultSequencesCommand::Targets() {
  if (fTargetsFound) return fTargets;
  fTargetsFound = true;
  if (!HasReferences()) return fTargets;
  TSequenceTree& tree = *fEditor->GetTree();
  for (int32_t i = 1; i <= fReferences->GetCount(); ++i) {
    TSequenceReference* reference = fReferences->ReferenceAt(i);
    if (GetCommandNumber() == kReverseComplementCommand && !reference->ConfirmSpecifierRange()) continue;
    Target target;
    target.sequence = tree.FindSequenceById(reference->GetSequenceId());
    Require(target.sequence != nullptr);  // a reference to the front document names one of its sequences
    target.treeIndex = tree.IndexOf(target.sequence);
    target.whole = reference->IsWholeRange();
    // The reference counts residues without gaps; the residues are stored with them.
    if (target.whole) target.raw = RawResidueRange{0, target.sequence->GetLength(0)};
    else target.raw = UngappedRangeToRaw(*target.sequence, reference->GetRangeStart(), reference->GetRangeEnd());
    // Residues inserted into the row typed in go at its caret, or over its selected residues: the
    // reference takes a caret for the whole sequence, whose end would get them.
    if (GetCommandNumber() != kReverseComplementCommand && fTextSelection.treeIndex == target.treeIndex &&
        fTextSelection.start <= fTextSelection.end) {
      target.whole = false;
      target.raw = RawResidueRange{std::clamp(fTextSelection.start, 0, target.sequence->GetLength(0)),
                                   std::clamp(fTextSelection.end, 0, target.sequence->GetLength(0))};
    }
    fTargets.push_back(target);
  }
  return fTargets;
}

void TDefaultSequencesCommand::TellChanged(TSequence& sequence, bool undoing) {
  sequence.MarkChanged(Reason(undoing));
  if (TSequenceInfo* info = sequence.GetInfo()) info->Changed(ChangeID_AC(Reason(undoing)), this);
}

void TDefaultSequencesCommand::RestoreSelection() {
  if (fTextSelection.treeIndex != 0) {
    fEditor->RestoreTextSelection(fTextSelection, true);
    return;
  }
  fEditor->SetTextEditSequence(0, true);
  fEditor->DeselectAll(true);
  TSequenceTree& tree = *fEditor->GetTree();
  for (const Target& target : Targets()) {
    const int32_t index = tree.IndexOf(target.sequence);
    Require(index != 0);
    fEditor->SetSequenceSelected(index, true, true);
  }
}

void TDefaultSequencesCommand::Undo() {
  RestoreSelection();
  DoIt(true);
}

void TDefaultSequencesCommand::Redo() {
  RestoreSelection();
  DoIt(false);
}

namespace {

// A row open in the text pane changes there, out of reach of the change that a refusal takes back
// (and the consensus rebuilt after the edit lets the pane go of a consensus row within the change),
// so that the half-made row would stay. The pane lets go of a row the edit reaches before the edit.
template <class Targets>
void LetPaneGoOfTarget(TSequenceEditorView& editor, const Targets& targets) {
  TSequence* typed = editor.GetTextEditSequence();
  if (typed == nullptr) return;
  for (const auto& target : targets)
    if (target.sequence == typed) {
      editor.SetTextEditSequence(0, true);
      return;
    }
}

}  // namespace

// ---- Reverse complement ----

TSequenceManipulateCommand::TSequenceManipulateCommand(TSequenceEditorView* editor)
    : TDefaultSequencesCommand(kReverseComplementCommand, editor) {
  SetCanUndo(true);
}

void TSequenceManipulateCommand::DoIt(bool undoing) {
  LetPaneGoOfTarget(*fEditor, Targets());
  for (const Target& target : Targets()) {
    TSequence& sequence = *target.sequence;
    // A whole sequence now reads along the other strand.
    if (target.whole) sequence.SetDirection(!sequence.GetDirection());
    ReverseComplementResidues(sequence, target.raw.start, target.raw.end);
    fEditor->InvalidateSequence(fEditor->GetTree()->IndexOf(&sequence));
    TellChanged(sequence, undoing);
  }
  if (fEditor->GetAlignmentInfo() != nullptr && fEditor->GetAlignmentInfo()->keepUpdated) fEditor->UpdateConsensus(true);
}

// ---- Inserting residues ----

namespace {

int32_t LongestShown(const TSequenceTree& tree) { return tree.MaxLength(kTreeShown); }

}  // namespace

void TRandomSequenceCommand::DoIt(bool undoing) {
  LetPaneGoOfTarget(*fEditor, Targets());
  TSequenceTree& tree = *fEditor->GetTree();
  TSequenceOverView* overview = fEditor->GetOverview();
  const bool overviewShown = overview != nullptr && fEditor->IsPaneShown(overview);
  const int32_t longestBefore = LongestShown(tree);
  for (const Target& target : Targets()) {
    TSequence& sequence = *target.sequence;
    // A whole sequence gets the residues at its end; a range is replaced by them.
    const int32_t at = target.whole ? sequence.GetLength(0) : target.raw.start;
    if (!target.whole && target.raw.end > target.raw.start)
      sequence.DeleteRange(target.raw.start, target.raw.end - target.raw.start, 0);
    if (GetCommandNumber() == kRandomResiduesCommand) sequence.InsertRandomResidues(at, fCount);
    else if (!undoing) InsertUnknownResidues(sequence, at, fCount);
    fEditor->InvalidateSequence(tree.IndexOf(&sequence));
    TellChanged(sequence, undoing);
  }
  fEditor->RelayoutPanes();
  if (overviewShown && LongestShown(tree) != longestBefore) overview->ForceRedraw();
  if (fEditor->GetAlignmentInfo() != nullptr && fEditor->GetAlignmentInfo()->keepUpdated) fEditor->UpdateConsensus(true);
}

TAmbiguousSequenceCommand::TAmbiguousSequenceCommand(TSequenceEditorView* editor, int32_t count)
    : TRandomSequenceCommand(editor, count) {
  fCommandNumber = kUnknownResiduesCommand;
}

void TAmbiguousSequenceCommand::DoIt(bool undoing) { TRandomSequenceCommand::DoIt(undoing); }
