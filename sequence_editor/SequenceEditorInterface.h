// What a sequence document asks of the view that shows its sequences in its window (subview
// 'seed' of window 11001): it binds the document's tree, alignment settings and format, keeps and
// restores its layout, ends text-mode editing before the content is written, lays itself out again
// after the tree changed, and selects and shows sequences.
//
// The document, its window and the specifiers that open a document use only this interface, so
// the view in the window can be replaced (the entry list now, the multi-pane editor later) without
// changing them. The document owns the tree, settings and format; the view refers to them and must
// not outlive the window (the document closes its windows before it lets go of its data).
#pragma once

#include <cstdint>
#include <memory>

class TCommand;
class TScroller;
class TSequenceFormat;
class TSequenceTree;
class TAlignmentInfo;
class TView;
struct AdornmentSettings;
struct SequenceEditorLayout;

// A text-mode selection: the tree index of the sequence being edited as text and the selection
// in it. An end before the start is a selection through the origin of a circular sequence: from
// the start to the sequence's end, then from its first residue to the end.
struct SavedTextSelection {
  int32_t treeIndex = 0;
  int32_t start = 0;
  int32_t end = 0;
};

class MSequenceEditor {
 public:
  virtual ~MSequenceEditor() = default;
  virtual TView* AsView() = 0;

  // ---- Binding ----
  virtual void SetSequenceTree(TSequenceTree* tree) = 0;
  virtual void SetAlignmentInfo(std::shared_ptr<TAlignmentInfo> info) = 0;
  virtual void SetSequenceFormat(std::shared_ptr<TSequenceFormat> format) = 0;

  // ---- Layout ----
  // Fills the record with the panes' arrangement and the selection as they are now.
  virtual void CaptureLayout(SequenceEditorLayout& layout) = 0;
  virtual void ApplyLayout(const SequenceEditorLayout& layout) = 0;
  // The scroller whose position the window state keeps (the residue pane's), or null.
  virtual TScroller* GetScrollingView() = 0;
  // The tree changed under the view: its panes are laid out again and it redraws.
  virtual void RelayoutPanes() = 0;

  // ---- Text-mode editing ----
  // Makes the sequence at the tree index (0: none) the one edited as text; the residues typed into
  // the one edited before go back into its sequence. With reveal, the new one's selection is
  // scrolled into view.
  virtual void SetTextEditSequence(int32_t treeIndex, bool reveal) = 0;
  // Ends text-mode editing without taking the residues typed back into their sequence, which then
  // holds what it held when the editing began: for a document that closes or reverts, whose
  // unsaved residues are let go of, not written.
  virtual void DropTextEditSequence() {}
  // An edit of the document's data begins, within the change of its storage that a refusal takes
  // back whole (command: the command whose step it is, null for another edit). Unless the edit is
  // the text pane's own, the pane stores the residues typed into its row and lets go of it first,
  // within that change: an edit reaching the row while the pane holds its residues would change
  // them out of the change's reach. When the residues cannot be stored, the pane keeps them and
  // the failure passes on.
  virtual void EditBeginning(const TCommand* command) { (void)command; }
  // The current text-mode selection; false when no sequence is edited as text.
  virtual bool SaveTextSelection(SavedTextSelection& saved) = 0;
  virtual void RestoreTextSelection(const SavedTextSelection& saved, bool redraw) = 0;

  // ---- Computed rows ----
  // Forgets the consensus and score sequences (the tree is about to be emptied).
  virtual void ForgetComputedRows() = 0;
  // Finishes the computed rows' columns still being rebuilt at idle time (before they are stored).
  virtual void CompletePendingWork() = 0;
  // The same before a command of the document's menus: a failure is told (once, until the rows
  // are rebuilt) and the command goes on with the rows as they are; a save rebuilds them within
  // its own change, and is refused when it cannot.
  virtual void CompletePendingWorkBeforeCommand() { CompletePendingWork(); }
  // Shows the adornment settings (a preview while the adornment dialog is up, or the final ones).
  virtual void SetAdornment(const AdornmentSettings& settings) = 0;

  // ---- Selecting and showing sequences ----
  virtual void SetSequenceSelected(int32_t treeIndex, bool selected, bool redraw) = 0;
  virtual void SelectAllSequences(bool redraw) = 0;
  virtual void ClearSelection(bool redraw) = 0;
  virtual void RevealSequence(int32_t treeIndex) = 0;
  virtual void InvalidateSequence(int32_t treeIndex) = 0;
};
