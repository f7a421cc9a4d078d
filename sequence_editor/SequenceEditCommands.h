// The undoable commands that edit a sequence editor's tree as whole rows: cut, copy, paste and
// clear of the selected sequences, dropping sequences dragged from another editor, a document or
// a text, taking dragged sequences away from their source, moving them within the editor, a new
// empty sequence, and indenting or outdenting the selected sequences.
//
// An edit command keeps a copy of the tree's entries as they were when it was made ("before", by
// reference: the same sequences, flags and depths), the entries it takes away ("removed", by
// reference) and those it brings in ("added", new sequences of the editor's document). Doing
// removes and inserts; undoing puts "before" back whole, so residues, gaps, style runs, flags,
// depths and order are exactly as they were. The command owns the sequences that are outside
// the document while it lives: the removed ones while it stands done, the added ones while it
// stands undone, and frees them when it goes. Consensus and score rows are never cut, cleared
// or dragged away, and come in from a clip only into an empty editor (with the clip's alignment
// settings, which undo takes back). A step that fails (the disk refuses the consensus rows that a
// kept-updated alignment writes) leaves the tree, its selection and the settings as they were,
// while the document takes its storage back; the command stands as it stood.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/framework/Command.h"

class TAlignmentInfo;
class TDragItem;
class TSequenceClipView;
class TSequenceEditorView;
class TSequenceTree;

enum : CommandNumber {
  kSequenceCutCommand = 103,
  kSequenceCopyCommand = 104,
  kSequencePasteCommand = 105,
  kSequenceClearCommand = 106,
  kSelectAllCommand = 110,
  kDragRemoveCommand = 350,
  kDropCommand = 351,
  kDragMoveCommand = 352,
  kRevealSelectionCommand = 1091,
  kIndentCommand = 7201,
  kOutdentCommand = 7202,
  kNewSequenceCommand = 11002,
};

class TSequenceEditCommand : public TCommand {
 public:
  TSequenceEditCommand(CommandNumber number, TSequenceEditorView* editor, bool canUndo, bool causesChange);
  ~TSequenceEditCommand() override;
  void Perform() override;
  void Undo() override;

  TSequenceTree* GetRemoved() const { return fRemoved.get(); }
  TSequenceTree* GetAdded() const { return fAdded.get(); }
  int32_t GetInsertionIndex() const { return fInsertionIndex; }
  void SetInsertionIndex(int32_t index) { fInsertionIndex = index; }

 protected:
  // The selected sequences that may be taken away (cut, clear, drag away).
  void TakeRemovableSelection();
  // The sequences of a clip view: its ordinary entries into a tree that has entries; every entry
  // with the clip's alignment settings into an empty one. They are made when the command is first
  // done, as a part of its step: the clipboard's clip is looked up then (the clipboard may have
  // made its view anew since the command was made, freeing the one it had), one given whole is
  // kept until then.
  void TakeClipboardSequences();
  void TakeClipSequences(std::unique_ptr<TSequenceClipView> clip);
  // The sequences of a text: one of plain residues, or one for each record of a FASTA text,
  // named by its header (whose letters never become residues). Characters that are neither
  // residues nor gaps are left out (and counted in a message, blanks and line ends aside); gaps
  // go too unless keepGaps. They too are made when the command is first done.
  void TakeText(const std::string& text, bool keepGaps);
  // An empty sequence of the name, made when the command is first done.
  void TakeNewSequence(const std::string& name);
  bool HasChanges() const;

  TSequenceEditorView* fEditor;
  std::unique_ptr<TSequenceTree> fBefore;
  std::unique_ptr<TSequenceTree> fRemoved;
  std::unique_ptr<TSequenceTree> fAdded;
  int32_t fInsertionIndex = 1;
  int16_t fInsertionDepth = 0;
  std::shared_ptr<TAlignmentInfo> fSettingsBefore;
  std::shared_ptr<TAlignmentInfo> fSettingsAfter;
  bool fConsensusShown = false;
  bool fScoreShown = false;

 private:
  void CopyClipSequences(TSequenceClipView& clip);
  void ComputedRowsFollow(bool restoring);
  // Runs a step; when it fails, the editor's rows and settings are put back as they were before
  // it, the sequences it made (makesAdded) go, and the failure passes on.
  void StepOrNothing(const std::function<void()>& step, bool makesAdded = false);

  // Makes the sequences brought in; cleared once they are made.
  std::function<void()> fMakeAdded;
  std::unique_ptr<TSequenceClipView> fClip;
};

// Cut (103) and Copy (104): the selection goes to the clipboard as a clip view; Cut then takes
// the removable selected sequences away.
class TSequenceCutCopyCommand : public TSequenceEditCommand {
 public:
  TSequenceCutCopyCommand(CommandNumber number, TSequenceEditorView* editor);
  void Perform() override;
};

// Paste (105): the clipboard's sequences of the editor's kind, else its text; taken when made.
// keepGaps (the Shift key) keeps the gap characters of a pasted text.
class TSequencePasteCommand : public TSequenceEditCommand {
 public:
  TSequencePasteCommand(TSequenceEditorView* editor, bool keepGaps);
};

// Clear (106), and taking dragged sequences away from their source (350).
class TSequenceClearCommand : public TSequenceEditCommand {
 public:
  TSequenceClearCommand(TSequenceEditorView* editor, CommandNumber number = kSequenceClearCommand);
};

// A drop (351) of dragged sequences or text before the tree index.
class TSequenceDragDropCommand : public TSequenceEditCommand {
 public:
  TSequenceDragDropCommand(TSequenceEditorView* editor, int32_t dropIndex, TDragItem& item, bool keepGaps);
};

// New Sequence (11002): an empty sequence of the name at the insertion point (after the row typed
// in, or the last selected one), selected.
class TNewSequenceCommand : public TSequenceEditCommand {
 public:
  TNewSequenceCommand(TSequenceEditorView* editor, const std::string& name);
};

// Indent (7201) and Outdent (7202) of the selected sequences, each with its subtree. Undo puts the
// entries back as they were and Redo as the command left them. One that moves no entry (none of
// the selected can take another level) changes nothing: it is not kept for Undo and is no change
// of the document.
class TSequenceOutlineCommand : public TCommand {
 public:
  TSequenceOutlineCommand(CommandNumber number, TSequenceEditorView* editor);
  ~TSequenceOutlineCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;

 private:
  // Gives the tree the entries, then redraws and lays out the editor.
  void Restore(const TSequenceTree& entries);

  TSequenceEditorView* fEditor;
  std::unique_ptr<TSequenceTree> fBefore;
  std::unique_ptr<TSequenceTree> fAfter;
};

// Moving the selected sequences within the editor (352) before the tree index.
class TSequenceDragMoveCommand : public TCommand {
 public:
  TSequenceDragMoveCommand(TSequenceEditorView* editor, int32_t dropIndex);
  ~TSequenceDragMoveCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override { Perform(); }
  int32_t GetTargetIndex() const { return fTargetIndex; }

 private:
  TSequenceEditorView* fEditor;
  std::unique_ptr<TSequenceTree> fBefore;
  std::unique_ptr<TSequenceTree> fMoved;
  int32_t fTargetIndex = 1;
};

// Replaces every entry of the tree by the entries of the other (the same sequences, flags and
// depths), without freeing any sequence.
void RestoreTreeEntries(TSequenceTree& tree, const TSequenceTree& entries);
