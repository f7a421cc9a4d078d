// The sequence editor's selection of whole sequences and its outline commands: the tree flags
// that say whether an entry is selected, shown, locked or a computed row, selecting subtrees,
// the residue selection kept across changes of the tree, and indenting, outdenting, expanding
// and collapsing the outline.
#include <algorithm>

#include "platform/core/Exceptions.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceOutline.h"
#include "sequence_editor/SequenceProseView.h"

// Saved 40 to 60 becomes 40 to 50 for a length of 50, and the empty selection 30 to 30 for a
// length of 30.
SavedTextSelection ClampTextSelection(const SavedTextSelection& saved, int32_t length) {
  // Both ends: a sequence that became shorter than the selection's start would otherwise leave a
  // start past its end.
  SavedTextSelection clamped = saved;
  // A negative length counts as 0, because std::clamp needs a lower bound that is not above the
  // upper one.
  clamped.start = std::clamp(saved.start, 0, std::max(length, 0));
  // The lower bound is the start already clamped, so a saved end before its start gives an empty
  // selection instead of a reversed one.
  clamped.end = std::clamp(saved.end, clamped.start, std::max(length, 0));
  return clamped;
}

// Tree indexes run from 1 to the count. The 0 that stands for "no sequence" elsewhere fails here,
// so callers test for it first.
TSequence* TSequenceEditorView::GetSequence(int32_t treeIndex) const {
  Require(fTree != nullptr && treeIndex >= 1 && treeIndex <= fTree->GetCount());
  return fTree->SequenceAt(treeIndex);
}

TSequence* TSequenceEditorView::GetTextEditSequence() const {
  return fTextEditIndex != 0 ? GetSequence(fTextEditIndex) : nullptr;
}

// Compares addresses only, so the pointer passed in is never followed. The result 0 is not a tree
// index.
int32_t TSequenceEditorView::FindSequenceByInfo(const void* info) const {
  Require(fTree != nullptr);
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if (static_cast<const void*>(fTree->SequenceAt(i)->GetInfo()) == info) return i;
  return 0;
}

bool TSequenceEditorView::IsSequenceSelected(int32_t treeIndex) const {
  Require(fTree != nullptr);
  return (fTree->Flags(treeIndex) & kTreeSelected) != 0;
}

bool TSequenceEditorView::IsSequenceShown(int32_t treeIndex) const {
  Require(fTree != nullptr);
  return (fTree->Flags(treeIndex) & kTreeShown) != 0;
}

bool TSequenceEditorView::IsSequenceLocked(int32_t treeIndex) const {
  Require(fTree != nullptr);
  return (fTree->Flags(treeIndex) & kTreeLocked) != 0;
}

bool TSequenceEditorView::IsComputedRow(int32_t treeIndex) const {
  Require(fTree != nullptr);
  return (fTree->Flags(treeIndex) & kTreeComputed) != 0;
}

bool TSequenceEditorView::IsSequenceEditable(int32_t treeIndex) const {
  Require(fTree != nullptr);
  return (fTree->Flags(treeIndex) & (kTreeLocked | kTreeComputed)) == 0;
}

// A sequence open in the text pane decides alone. Otherwise one editable row among the shown and
// selected ones is enough, so a true answer does not mean that every selected row may be changed.
bool TSequenceEditorView::CanEditSelection() const {
  Require(fTree != nullptr);
  if (fTextEditIndex != 0) return fTextPane != nullptr ? fTextPane->IsEditable() : IsSequenceEditable(fTextEditIndex);
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if (TreeFilterMatches(fTree->Flags(i), kFilterShownAndSelected) && IsSequenceEditable(i)) return true;
  return false;
}

// Hidden rows are left out even when their selected flag is set, so this can be 0 while
// IsSequenceSelected answers true for some row.
int32_t TSequenceEditorView::CountSelectedSequences() const {
  Require(fTree != nullptr);
  return fTree->CountEntries(kFilterShownAndSelected);
}

bool TSequenceEditorView::HasSelectedSequence() const { return CountSelectedSequences() > 0; }

void TSequenceEditorView::SelectSubtree(int32_t treeIndex, bool selected, bool redraw) {
  Require(fTree != nullptr);
  const int32_t end = SubtreeEnd(*fTree, treeIndex);
  // Held in a local so that it lasts through the loop and the SelectionChanged call, and is
  // released on return.
  const std::shared_ptr<void> frozen = FreezePaneRows();
  for (int32_t i = treeIndex; i <= end; ++i) SetSequenceSelected(i, selected, redraw);
  SelectionChanged();
}

void TSequenceEditorView::SelectSubtreesOfSelection(bool redraw) {
  Require(fTree != nullptr);
  // Runs from the last row to the first because SelectSubtree marks rows at and after i. A forward
  // walk would meet the descendants it had just selected and select their subtrees over again.
  for (int32_t i = fTree->GetCount(); i >= 1; --i)
    if (TreeFilterMatches(fTree->Flags(i), kFilterShownAndSelected)) SelectSubtree(i, true, redraw);
}

void TSequenceEditorView::ShowSequence(int32_t treeIndex, bool redraw) {
  Require(fTree != nullptr);
  if (IsSequenceShown(treeIndex)) return;
  fTree->SetFlags(treeIndex, uint16_t(fTree->Flags(treeIndex) | kTreeShown));
  RelayoutPanes();
  if (redraw) ForceRedraw();
}

void TSequenceEditorView::SetSequenceLocked(int32_t treeIndex, bool locked) {
  Require(fTree != nullptr);
  const uint16_t flags = fTree->Flags(treeIndex);
  // Changes the lock bit alone and writes the other flags back as they were.
  fTree->SetFlags(treeIndex, locked ? uint16_t(flags | kTreeLocked) : uint16_t(flags & ~kTreeLocked));
  // A running alignment locks the sequences: the one typed in stops taking keys too.
  if (treeIndex == fTextEditIndex && fTextPane != nullptr) fTextPane->SetEditable(IsSequenceEditable(treeIndex));
}

void TSequenceEditorView::LockRealSequences(bool locked, bool redraw) {
  Require(fTree != nullptr);
  // Computed rows keep their lock bit untouched; IsSequenceEditable refuses them whether it is set
  // or not.
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if (!IsComputedRow(i)) SetSequenceLocked(i, locked);
  if (redraw) ForceRedraw();
}

void TSequenceEditorView::CopySelectedSequencesInto(TSequenceTree& tree, MSequenceHost* host) const {
  Require(fTree != nullptr);
  fTree->CopyEntries(kFilterShownAndSelected, false, tree, host);
}

TSequenceEditorView::ResidueSelection TSequenceEditorView::GetResidueSelection() const {
  ResidueSelection selection;
  if (fResidues == nullptr) return selection;
  const BlockSelection& block = fResidues->GetBlockSelection();
  const ResidueSpan columns = fResidues->GetColumnSelection();
  // A block selection takes precedence over a column range. The kinds 1 and 2 fix what the four
  // values mean, and SetResidueSelection reads them back in the same order.
  if (!block.Empty()) {
    selection.kind = 1;
    selection.values[0] = block.firstIndex;
    selection.values[1] = block.lastIndex;
    selection.values[2] = block.first;
    selection.values[3] = block.end;
  } else if (columns.start != columns.end) {
    selection.kind = 2;
    selection.values[0] = columns.start;
    selection.values[1] = columns.end;
  }
  return selection;
}

void TSequenceEditorView::SetResidueSelection(const ResidueSelection& selection) {
  if (fResidues == nullptr) return;
  const int32_t* v = selection.values;
  // Other kinds leave the pane as it is: putting back a saved "nothing selected" does not clear a
  // selection made since.
  if (selection.kind == 1) fResidues->SetBlockSelection(BlockSelection{v[0], v[1], v[2], v[3]}, true);
  else if (selection.kind == 2) fResidues->SetColumnSelection(ResidueSpan{v[0], v[1]}, true);
}

void TSequenceEditorView::RevealSelection(bool redraw) {
  Require(fTree != nullptr);
  if (fTextEditIndex != 0 && fTextPane != nullptr) {
    fTextPane->RevealSelection(redraw);
    return;
  }
  if (!HasSelectedSequence()) return;
  // The name column is asked only when there is no residue pane.
  if (fResidues != nullptr) fResidues->RevealSelectedSequences(redraw);
  else if (fName != nullptr) fName->RevealSelectedSequences(redraw);
}

// ---- Outline ----

void TSequenceEditorView::IndentSelection() {
  Require(fTree != nullptr);
  IndentSelectedEntries(*fTree);
  if (fIndex != nullptr) fIndex->ForceRedraw();
  // Runs after the move, so that the entries now below a selected one are selected with it.
  SelectSubtreesOfSelection(true);
}

void TSequenceEditorView::OutdentSelection() {
  Require(fTree != nullptr);
  // A true result redraws the whole editor; otherwise the index column alone is redrawn.
  if (OutdentSelectedEntries(*fTree)) ForceRedraw();
  else if (fIndex != nullptr) fIndex->ForceRedraw();
  SelectSubtreesOfSelection(true);
}

void TSequenceEditorView::ExpandAll(bool redraw) {
  Require(fTree != nullptr);
  // Taken before the tree changes and put back after it, ahead of the redraw and the new layout.
  const ResidueSelection saved = GetResidueSelection();
  ExpandAllEntries(*fTree);
  SetResidueSelection(saved);
  if (redraw) ForceRedraw();
  RelayoutPanes();
}

void TSequenceEditorView::CollapseAll(bool redraw) {
  Require(fTree != nullptr);
  const ResidueSelection saved = GetResidueSelection();
  // Must come before the test below, which reads the shown flag as the collapse has left it.
  CollapseAllEntries(*fTree);
  // A row typed in that is now hidden lets go of the text pane (its residues go back into the
  // row): keys typed next must not go on into a row out of sight.
  if (fTextEditIndex != 0 && (fTree->Flags(fTextEditIndex) & kTreeShown) == 0) SetTextEditSequence(0, false);
  SetResidueSelection(saved);
  if (redraw) ForceRedraw();
  RelayoutPanes();
}
