// The commands of a sequence document that change the residues of its marked sequences in place:
// reverse-complement (7303, DNA; undoable, since doing it again gives back what was there),
// insert random residues (11004) and insert unspecified residues (11003).
//
// The marked sequences are those the analyses would take from the front document: the ones
// selected, else those carrying a block or column selection of the residue pane (each with the
// residue range it marks). A reference describes its range without gaps; the residues are stored
// with them, so every range is turned into the raw positions that hold those residues before
// anything is deleted, inserted or turned. The raw ranges are kept from the first doing, so that
// undoing and redoing a reverse-complement turn exactly the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/framework/Command.h"
#include "sequence_editor/ResidueEdits.h"
#include "sequence_editor/SequenceEditorInterface.h"

class TSequence;
class TSequenceEditorView;
class TSequenceReferenceList;

enum : CommandNumber {
  kReverseComplementCommand = 7303,
  kUnknownResiduesCommand = 11003,
  kRandomResiduesCommand = 11004,
};

class TDefaultSequencesCommand : public TCommand {
 public:
  TDefaultSequencesCommand(CommandNumber number, TSequenceEditorView* editor);
  ~TDefaultSequencesCommand() override;
  void Perform() override { DoIt(false); }
  void Undo() override;
  void Redo() override;

  // Whether there was anything marked when the command was made.
  bool HasReferences() const;

 protected:
  // One marked sequence: its tree index, and the raw range the command works on.
  struct Target {
    TSequence* sequence = nullptr;
    int32_t treeIndex = 0;
    bool whole = true;
    RawResidueRange raw;
  };
  // The marked sequences with their raw ranges (found at the first call, then kept).
  const std::vector<Target>& Targets();
  virtual void DoIt(bool undoing) { (void)undoing; }
  // The sequences the command worked on become the selection again.
  virtual void RestoreSelection();
  // The reason of a change: 101 while undoing, else the command's number.
  int32_t Reason(bool undoing) const { return undoing ? 101 : GetCommandNumber(); }
  void TellChanged(TSequence& sequence, bool undoing);

  TSequenceEditorView* fEditor;
  std::unique_ptr<TSequenceReferenceList> fReferences;
  SavedTextSelection fTextSelection;

 private:
  std::vector<Target> fTargets;
  bool fTargetsFound = false;
};

class TSequenceManipulateCommand : public TDefaultSequencesCommand {
 public:
  explicit TSequenceManipulateCommand(TSequenceEditorView* editor);

 protected:
  void DoIt(bool undoing) override;
};

class TRandomSequenceCommand : public TDefaultSequencesCommand {
 public:
  TRandomSequenceCommand(TSequenceEditorView* editor, int32_t count)
      : TDefaultSequencesCommand(kRandomResiduesCommand, editor), fCount(count) {}

 protected:
  void DoIt(bool undoing) override;
  int32_t fCount;
};

class TAmbiguousSequenceCommand : public TRandomSequenceCommand {
 public:
  TAmbiguousSequenceCommand(TSequenceEditorView* editor, int32_t count);

 protected:
  void DoIt(bool undoing) override;
};
