#include "sequence_editor/SequenceEditCommands.h"

#include <algorithm>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/WorkProgress.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceHost.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceEditorView.h"

namespace {

// The progress lines of a long Cut and Copy (string list kEditorStrings).
constexpr int16_t kCuttingProgressItem = 75;
constexpr int16_t kCopyingProgressItem = 76;

constexpr uint16_t kFilterRealRows = uint16_t(kFilterNone) | uint16_t(kTreeComputed);
constexpr uint16_t kSwitchedOnBits = kTreeShown | kTreeSelected | kTreeSwitchedOn;
// A drag item without the flavour asked for.
constexpr OSErr kBadDragFlavorErr = -1852;

bool RowShown(const TSequenceTree& tree, const TSequence* row) {
  const int32_t index = row != nullptr ? tree.IndexOf(row) : 0;
  return index != 0 && (tree.Flags(index) & kTreeShown) != 0;
}

void SetRowBits(TSequenceTree& tree, const TSequence* row, bool on) {
  const int32_t index = row != nullptr ? tree.IndexOf(row) : 0;
  if (index == 0) return;
  const uint16_t flags = tree.Flags(index);
  tree.SetFlags(index, on ? uint16_t(flags | kSwitchedOnBits) : uint16_t(flags & ~kSwitchedOnBits));
}

}  // namespace

void RestoreTreeEntries(TSequenceTree& tree, const TSequenceTree& entries) {
  tree.DetachAll();
  std::unique_ptr<TSequenceTree> copy(entries.Clone());
  if (copy->GetCount() > 0) tree.InsertTree(1, 0, *copy);
}

// ---- TSequenceEditCommand -----------------------------------------------------------------------

TSequenceEditCommand::TSequenceEditCommand(CommandNumber number, TSequenceEditorView* editor, bool canUndo,
                                           bool causesChange)
    : TCommand(number, editor, canUndo, causesChange, editor != nullptr ? editor->GetDocument() : nullptr),
      fEditor(editor) {
  Require(editor != nullptr && editor->GetTree() != nullptr);
  TSequenceTree& tree = *editor->GetTree();
  fBefore.reset(tree.Clone());
  editor->GetInsertionIndex(fInsertionIndex, fInsertionDepth);
  fConsensusShown = RowShown(tree, editor->GetConsensusSequence());
  fScoreShown = RowShown(tree, editor->GetScoreSequence());
}

TSequenceEditCommand::~TSequenceEditCommand() {
  // The sequences outside the document now are the command's.
  if (IsDone()) {
    if (fRemoved) fRemoved->ReleaseAll();
  } else if (fAdded) {
    fAdded->ReleaseAll();
  }
}

bool TSequenceEditCommand::HasChanges() const {
  return (fRemoved && fRemoved->GetCount() > 0) || (fAdded && fAdded->GetCount() > 0);
}

void TSequenceEditCommand::TakeRemovableSelection() {
  fRemoved = fEditor->NewEmptyTree();
  fEditor->CollectRemovableSequences(*fRemoved);
}

void TSequenceEditCommand::TakeClipboardSequences() {
  fMakeAdded = [this] {
    if (auto* clip = dynamic_cast<TSequenceClipView*>(GetClipboardView())) CopyClipSequences(*clip);
  };
}

void TSequenceEditCommand::TakeClipSequences(std::unique_ptr<TSequenceClipView> clip) {
  Require(clip != nullptr);
  fClip = std::move(clip);
  fMakeAdded = [this] { CopyClipSequences(*fClip); };
}

void TSequenceEditCommand::CopyClipSequences(TSequenceClipView& clip) {
  TSequenceTree& tree = *fEditor->GetTree();
  TSequenceTree* clipTree = clip.GetTree();
  Require(clipTree != nullptr);
  fAdded = fEditor->NewEmptyTree();
  MSequenceHost* host = tree.GetDocument();
  Require(host != nullptr);
  if (tree.GetCount() > 0) {
    clipTree->CopyEntries(kFilterRealRows, true, *fAdded, host);
    return;
  }
  // Into an empty editor everything comes, the computed rows with the settings that name them.
  clipTree->CopyEntries(kFilterAny, true, *fAdded, host);
  fSettingsBefore = fEditor->GetAlignmentInfoReference();
  fSettingsAfter = clip.GetAlignmentInfo() != nullptr ? clip.GetAlignmentInfo()->Clone() : std::make_shared<TAlignmentInfo>();
  // A copied sequence takes a new unique id when its own is taken in this document: the settings
  // follow the rows they name.
  for (int32_t i = 1; i <= clipTree->GetCount() && i <= fAdded->GetCount(); ++i) {
    const int32_t id = clipTree->SequenceAt(i)->GetUniqueID();
    if (id != 0 && id == fSettingsAfter->consensusId) fSettingsAfter->consensusId = fAdded->SequenceAt(i)->GetUniqueID();
    if (id != 0 && id == fSettingsAfter->scoreId) fSettingsAfter->scoreId = fAdded->SequenceAt(i)->GetUniqueID();
  }
}

void TSequenceEditCommand::TakeText(const std::string& text, bool keepGaps) {
  fMakeAdded = [this, text, keepGaps] {
    fAdded = fEditor->NewEmptyTree();
    fAdded->AddPastedText(text, keepGaps);
  };
}

void TSequenceEditCommand::TakeNewSequence(const std::string& name) {
  fMakeAdded = [this, name] {
    fAdded = fEditor->NewEmptyTree();
    fAdded->AddNewSequence(1, name, kTreeNewEntryFlags, 0);
  };
}

void TSequenceEditCommand::ComputedRowsFollow(bool restoring) {
  TSequenceTree& tree = *fEditor->GetTree();
  TAlignmentInfo* info = fEditor->GetAlignmentInfo();
  const bool keep = info != nullptr && info->keepUpdated;
  const bool rows = tree.CountEntries(kFilterRealRows) > 0;
  if (!restoring && !rows) {
    if (fConsensusShown) SetRowBits(tree, fEditor->GetConsensusSequence(), false);
    if (fScoreShown) SetRowBits(tree, fEditor->GetScoreSequence(), false);
  } else if (restoring && rows) {
    // A row that the command hid comes back; one the restored tree shows keeps its selection.
    if (fConsensusShown && !RowShown(tree, fEditor->GetConsensusSequence())) SetRowBits(tree, fEditor->GetConsensusSequence(), true);
    if (fScoreShown && !RowShown(tree, fEditor->GetScoreSequence())) SetRowBits(tree, fEditor->GetScoreSequence(), true);
  }
  // Kept rows follow the rows after every step, hidden or not: those of no rows are empty.
  if (keep) fEditor->UpdateConsensus(true);
}

void TSequenceEditCommand::StepOrNothing(const std::function<void()>& step, bool makesAdded) {
  const TSequenceEditorView::RowState before = fEditor->TakeRowState();
  try {
    step();
    // The text pane lets go of a sequence the step took out of the tree within the step, so that
    // a refusal of its typed residues takes the step back whole.
    fEditor->FollowTextEditSequence();
    // What the step changed in the storage is kept now, while a failure to write it out can still
    // put the rows back: the change that the step is part of has nothing left to fail on after it.
    if (MSequenceHost* host = fEditor->GetTree()->GetDocument(); host != nullptr && host->IsChanging()) host->SettleChange();
  } catch (...) {
    // The sequences the command brings in (or takes away) are its own again, outside the tree.
    fEditor->RestoreRowState(before);
    // Those made by this step go within its change, which takes back what they wrote: a command
    // that was never done goes, and nothing is left for later to write.
    if (makesAdded && fAdded) {
      fAdded->ReleaseAll();
      fAdded.reset();
    }
    fEditor->ForceRedraw();
    throw;
  }
  fEditor->ForceRedraw();
  fEditor->RelayoutPanes();
}

void TSequenceEditCommand::Perform() {
  const bool makesAdded = static_cast<bool>(fMakeAdded);
  if (!makesAdded && !HasChanges()) return;
  StepOrNothing([this] {
    if (fMakeAdded) {
      const std::function<void()> make = std::move(fMakeAdded);
      fMakeAdded = nullptr;
      make();
      fClip.reset();
      if (!HasChanges()) return;
    }
    TSequenceTree& tree = *fEditor->GetTree();
    if (fRemoved && fRemoved->GetCount() > 0) tree.RemoveEntriesOf(*fRemoved);
    if (fAdded && fAdded->GetCount() > 0) {
      std::unique_ptr<TSequenceTree> block(fAdded->Clone());
      tree.InsertTree(std::clamp(fInsertionIndex, 1, tree.GetCount() + 1), fInsertionDepth, *block);
      fEditor->SelectSequencesOf(*fAdded, false);
    }
    if (fSettingsAfter) fEditor->SetAlignmentInfo(fSettingsAfter);
    ComputedRowsFollow(false);
  }, makesAdded);
}

void TSequenceEditCommand::Undo() {
  if (!HasChanges()) return;
  StepOrNothing([this] {
    RestoreTreeEntries(*fEditor->GetTree(), *fBefore);
    if (fRemoved && fRemoved->GetCount() > 0) fEditor->SelectSequencesOf(*fRemoved, false);
    if (fSettingsBefore) fEditor->SetAlignmentInfo(fSettingsBefore);
    ComputedRowsFollow(true);
  });
}

// ---- Cut, copy, paste, clear, drop ----------------------------------------------------------------

TSequenceCutCopyCommand::TSequenceCutCopyCommand(CommandNumber number, TSequenceEditorView* editor)
    : TSequenceEditCommand(number, editor, number == kSequenceCutCommand, number == kSequenceCutCommand) {
  SetChangesClipboard(true);
  if (number == kSequenceCutCommand) TakeRemovableSelection();
}

void TSequenceCutCopyCommand::Perform() {
  // Copying thousands of sequences to the clipboard takes a while: it says how far it has come and
  // can be cancelled, which leaves the clipboard and the document as they were.
  std::unique_ptr<TSequenceClipView> clip;
  {
    const bool cut = GetCommandNumber() == kSequenceCutCommand;
    CWorkProgress progress(
        [cut](int64_t done, int64_t total) {
          return CountedProgressLine(GetIndString(kEditorStrings, cut ? kCuttingProgressItem : kCopyingProgressItem), done, total);
        },
        fEditor->GetTree()->CountEntries(kFilterShownAndSelected));
    clip = fEditor->CopySelectionToClipView([&progress](int32_t done) { progress.Step(done); });
  }
  // The clipboard is the clip's once the removal is made whole.
  ClaimClipboardWhenDone(std::move(clip));
  TSequenceEditCommand::Perform();
}

TSequencePasteCommand::TSequencePasteCommand(TSequenceEditorView* editor, bool keepGaps)
    : TSequenceEditCommand(kSequencePasteCommand, editor, true, true) {
  if (CanPaste(GetSequenceFlavor(*editor))) {
    if (dynamic_cast<TSequenceClipView*>(GetClipboardView()) != nullptr) {
      TakeClipboardSequences();
      return;
    }
  }
  if (!CanPaste(kTextFlavor)) return;
  std::string text;
  if (TView* view = GetClipboardView(); view != nullptr && view->HasScrapFlavor(kTextFlavor)) {
    if (auto* document = dynamic_cast<TDocumentView*>(view)) {
      CMemoryStream_AC stream;
      document->WriteText(stream);
      text = stream.BytesAsString();
    }
  }
  if (text.empty()) {
    const OSStatus status = GetScrapFlavorData(kTextFlavor, text);
    if (status < 0 && (status & 0xFFFF) != 0) ThrowCException(status);
  }
  TakeText(text, keepGaps);
}

TSequenceClearCommand::TSequenceClearCommand(TSequenceEditorView* editor, CommandNumber number)
    : TSequenceEditCommand(number, editor, true, true) {
  TakeRemovableSelection();
}

TSequenceDragDropCommand::TSequenceDragDropCommand(TSequenceEditorView* editor, int32_t dropIndex, TDragItem& item,
                                                   bool keepGaps)
    : TSequenceEditCommand(kDropCommand, editor, true, true) {
  SetInsertionIndex(dropIndex);
  const int32_t kind = editor->GetTree()->GetKind();
  for (OSType flavor : {SequenceFlavorOfKind(kind), SingleSequenceFlavorOfKind(kind)}) {
    if (!item.HasFlavor(flavor)) continue;
    std::string bytes;
    if (!item.GetFlavorData(flavor, bytes)) ThrowCException(kBadDragFlavorErr);
    std::unique_ptr<TSequenceClipView> clip = ReadSequenceClipView(bytes, kind);
    if (clip) TakeClipSequences(std::move(clip));
    return;
  }
  std::string text;
  if (!item.GetFlavorData(kTextFlavor, text)) ThrowCException(kBadDragFlavorErr);
  TakeText(text, keepGaps);
}

TNewSequenceCommand::TNewSequenceCommand(TSequenceEditorView* editor, const std::string& name)
    : TSequenceEditCommand(kNewSequenceCommand, editor, true, true) {
  TakeNewSequence(name);
}

// ---- TSequenceOutlineCommand ------------------------------------------------------------------------

namespace {

bool SameOutline(const TSequenceTree& a, const TSequenceTree& b) {
  if (a.GetCount() != b.GetCount()) return false;
  for (int32_t i = 1; i <= a.GetCount(); ++i)
    if (a.SequenceAt(i) != b.SequenceAt(i) || a.Depth(i) != b.Depth(i)) return false;
  return true;
}

}  // namespace

TSequenceOutlineCommand::TSequenceOutlineCommand(CommandNumber number, TSequenceEditorView* editor)
    : TCommand(number, editor, true, true, editor != nullptr ? editor->GetDocument() : nullptr), fEditor(editor) {
  Require(editor != nullptr && editor->GetTree() != nullptr);
}

TSequenceOutlineCommand::~TSequenceOutlineCommand() = default;  // the entries' sequences stay in the tree

void TSequenceOutlineCommand::Perform() {
  // Taken within the step, once the row typed in has let go of the text pane.
  TSequenceTree& tree = *fEditor->GetTree();
  fBefore.reset(tree.Clone());
  if (GetCommandNumber() == kIndentCommand) fEditor->IndentSelection();
  else fEditor->OutdentSelection();
  fAfter.reset(tree.Clone());
  if (SameOutline(*fBefore, *fAfter)) {
    SetCanUndo(false);
    SetCausesChange(false);
  }
}

void TSequenceOutlineCommand::Undo() { Restore(*fBefore); }

void TSequenceOutlineCommand::Redo() { Restore(*fAfter); }

void TSequenceOutlineCommand::Restore(const TSequenceTree& entries) {
  RestoreTreeEntries(*fEditor->GetTree(), entries);
  fEditor->ForceRedraw();
  fEditor->RelayoutPanes();
}

// ---- TSequenceDragMoveCommand -----------------------------------------------------------------------

TSequenceDragMoveCommand::TSequenceDragMoveCommand(TSequenceEditorView* editor, int32_t dropIndex)
    : TCommand(kDragMoveCommand, editor, true, true, editor != nullptr ? editor->GetDocument() : nullptr),
      fEditor(editor) {
  Require(editor != nullptr && editor->GetTree() != nullptr);
  TSequenceTree& tree = *editor->GetTree();
  fBefore.reset(tree.Clone());
  fMoved = editor->NewEmptyTree();
  editor->CollectSelectedSequences(*fMoved);
  fTargetIndex = dropIndex;
  for (int32_t i = 1; i <= fMoved->GetCount(); ++i)
    if (tree.IndexOf(fMoved->SequenceAt(i)) < dropIndex) --fTargetIndex;
}

TSequenceDragMoveCommand::~TSequenceDragMoveCommand() = default;  // the moved sequences stay in the tree

void TSequenceDragMoveCommand::Perform() {
  Require(fMoved != nullptr && fBefore != nullptr);
  TSequenceTree& tree = *fEditor->GetTree();
  tree.RemoveEntriesOf(*fMoved);
  std::unique_ptr<TSequenceTree> block(fMoved->Clone());
  if (block->GetCount() > 0) tree.InsertTree(std::clamp(fTargetIndex, 1, tree.GetCount() + 1), 0, *block);
  fEditor->SelectSequencesOf(*fMoved, false);
  fEditor->ForceRedraw();
  fEditor->RelayoutPanes();
}

void TSequenceDragMoveCommand::Undo() {
  Require(fMoved != nullptr && fBefore != nullptr);
  RestoreTreeEntries(*fEditor->GetTree(), *fBefore);
  fEditor->ForceRedraw();
  fEditor->RelayoutPanes();
}
