// The sequence editor's text-mode pane ('pros'): a text view laid over the residue pane that edits
// one sequence as text, as in a word processor, while its residues stay in their place in the
// corridor.
//
// While a sequence is edited here, its residues and style runs live in the pane's styled text
// (TSequence::SetTextEditView); the engine hooks of ResidueTextHooks.h put every residue line of
// the text into the sequence's row of that line's band, at the corridor's cells and group gaps,
// and draw the residues with the editor's residue renderer and alignment adornments. The pane
// answers the mouse only over the sequence's rows, so clicks elsewhere reach the residue pane
// below, which makes the clicked sequence the one edited here.
//
// Only residue letters go in: typed characters are refused unless the sequence's alphabet (or the
// typing monitor, with its key map) takes them; pasted and dropped text keeps only residues, T and
// U following the sequence's nucleic type, and loses its gap characters unless Shift is held.
// Cut, copy, paste and drags carry the residues as a sequence clip (the kind's one-sequence
// flavour) as well as styled text and plain text.
//
// Every edit of the pane is a command that puts the pane back on its sequence before it undoes or
// redoes, so that undo after clicking into another sequence changes the sequence that was edited.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notebook/ProseCommands.h"
#include "notebook/ProseView.h"
#include "sequence/SequenceHost.h"
#include "sequence/StyleRuns.h"
#include "sequence_editor/CorridorGeometry.h"
#include "sequence_editor/ResidueTextHooks.h"

class TSequence;
class TSequenceEditorView;
class TSequenceFormat;
class TSequenceClipView;
class TSequenceMonitor;
class CProseSequenceText;

constexpr IDType kTextModePaneID = 'pros';

class TSequenceProseView : public TProseView, public MResidueTextLayout, private MStoreChangeParticipant {
 public:
  TSequenceProseView();
  TSequenceProseView(const TSequenceProseView& other, TEventHandler* handler);
  ~TSequenceProseView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceProseView(*this, handler); }
  void DidCreateFromResource() override;

  // ---- Binding (the editor calls these) ----
  void SetEditor(TSequenceEditorView* editor);
  TSequenceEditorView* GetEditor() const { return fEditor; }
  void SetSequenceFormat(const TSequenceFormat* format, bool redraw);
  // Makes the sequence the one edited here (its residues move into the text), or with none
  // empties the text (and the sequence takes its residues back).
  void SetSequence(TSequence* sequence);
  // Lets go of the sequence without giving it the residues typed (TSequence::DropTextEditView).
  void DropSequence();
  // Before an edit of the pane's own (typing, its cut, paste, clear, drags, styles): the text holds
  // the typed residues, which the document's storage does not, so the pane joins the document's
  // change in progress, noting its style runs and selection, and then the way back of each edit
  // of its text (what a deletion removes, where and how much an insertion adds): what it notes
  // grows with the edit, not with the sequence. When the change fails (the disk refuses the kept
  // consensus the edit rebuilt) the text is put back as it was, as the storage is.
  void JoinChange();
  // How many changes the pane has taken back so far (one more each time a change it joined fails).
  uint32_t CountTakenBack() const { return fTakenBack; }
  TSequence* GetSequence() const { return fSequence; }
  // The typing monitor's proofreading takes the keys while set.
  void SetMonitorMode(bool on) { fProofreadingKeys = on; }
  bool IsInMonitorMode() const { return fProofreadingKeys; }
  // The page, visible area and layout follow the corridor after its rows or lines changed.
  void CorridorChanged();
  void LayOutVisibleText();

  // ---- Text view ----
  void SetProse(std::unique_ptr<TProse> prose) override;
  std::vector<LongRect> MakePageArea() const override;
  void UpdatePageArea() override;
  void UpdateVisibleArea() override;
  int32_t GetNaturalHeight() const override;
  void HeightChanged() override;
  bool ContainsMouse(const VPoint& where) const override;
  int16_t GetCursorId(const VPoint& where) const override;
  void RevealSelection(bool redraw) override;
  // While its window is behind the Find window that searched it, the pane keeps showing the match
  // it selected (keep on): the highlight stays when the window is deactivated, until the selection
  // changes or keep is turned off (the Find window closed or turned to another document).
  void KeepSelectionShown(bool keep);
  void ActivationChanged(bool active) override;
  void HighlightSelection(HLState from, HLState to) override;

  // ---- Editing ----
  int32_t FilterInsertedText(std::string& text) override;
  // Says how many characters were left out because they are not residues.
  void AlertTextTooLong(int32_t removed) override;
  bool AcceptsTypedChar(uint8_t character, TToolboxEvent* event) override;
  void WillTypeChar(uint8_t& character, TToolboxEvent* event) override;
  void DidTypeChar(uint8_t character, TToolboxEvent* event) override;
  void RejectedTypedChar(uint8_t character, TToolboxEvent* event) override;
  void DidEditText(int32_t command) override;
  void InvalidateCursor() override;
  TProseTypingCommand* NewTypingCommand(const TToolboxEvent& key) override;
  // The pasted, typed or dropped characters, filtered as a paste is: residues only, T and U as the
  // sequence's type wants them; gap characters go too unless keepGaps. Answers the removed count.
  int32_t FilterResidueText(std::string& text, bool keepGaps);

  // ---- A selection through the origin of a circular sequence ----
  // Selects from start to the sequence's end and from its first residue to end (end before
  // start): a match that runs through the origin, shown in its two pieces. Any other pair, or a
  // linear sequence (one made linear since), gives a caret at start.
  void SelectThroughOrigin(int32_t start, int32_t end, bool redraw);
  // Whether the selection is one through the origin: its start (near the end) and its end (near
  // the first residue). Such a selection is copied as one piece (the end's residues, then the
  // first ones); it is never changed as one: typing, cutting, pasting, clearing, dragging and the
  // sequence commands say so and leave it as it is.
  bool GetSelectionThroughOrigin(int32_t& start, int32_t& end) const;

  // ---- Keys, menus, formats ----
  bool HandleKeyDown(TToolboxEvent* event) override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;

  // ---- Drag and drop ----
  void AddDragFlavors(std::vector<TDragItem>& items) override;
  bool CanAcceptDrop(TDragSession& drag) override;
  TDragTracker* MakeDragTracker(const VPoint& where, std::vector<TDragItem> items) override;
  TCommand* MakeDropCommand(CommandNumber number, TDragSession& drag) override;
  // None while the selection runs through the origin: a click there only selects.
  std::vector<VRect> GetDragRegion() override;

  // ---- MResidueTextLayout ----
  bool GetResidueMetrics(ResidueTextMetrics& metrics) const override;
  bool GetTextRowRect(int32_t line, LongRect& rect) const override;
  int32_t LineOfResidue(int32_t offset) const override;
  bool ResidueOffsetAt(const LongPoint& point, int32_t& offset) const override;
  void DrawResidueText(const ResidueTextRun& run) override;
  void ResidueTextShifted(int32_t offset, int32_t distance) override;
  void ResidueTextWillDelete(int32_t offset, int32_t count) override;

 private:
  // The text-mode sequence's row in the residue pane (0 when it has none).
  int32_t TextRow() const;
  // The typing monitor when its current sequence is this pane's, else none.
  TSequenceMonitor* MonitorOfSequence() const;
  // After an edit from the offset on: the rows in view that a text block starts inside are
  // redrawn whole.
  void RedrawRowsSplitByBlocks(int32_t firstChange);
  void ApplySettings();
  // ---- MStoreChangeParticipant: the text noted by JoinChange ----
  void StoreChangeCommitting() override {}
  void StoreChangeRolledBack() noexcept override;
  void StoreChangeEnded() noexcept override;

  TSequenceEditorView* fEditor = nullptr;
  TSequence* fSequence = nullptr;
  bool fProofreadingKeys = false;
  bool fKeepSelectionShown = false;
  // What the sequence sees of the text while it is attached.
  std::unique_ptr<CProseSequenceText> fTextAdapter;
  // The corridor's height when last laid out: a change means new lines.
  int32_t fContentHeight = 0;
  // Where the text's lines lie: the page area, the corridor's bands and rows but for their count,
  // the row of the sequence and the residue metrics. The page area is set anew (and the text laid out again
  // from its start as it is drawn) only when that changes: a line added or taken away at the end
  // (a residue typed into the longest row) leaves every other line where it was.
  struct LinePlaces {
    std::vector<LongRect> page;
    CorridorGeometry geometry;
    int32_t row = 0;
    ResidueTextMetrics metrics;
  };
  LinePlaces CurrentLinePlaces() const;
  static bool SameLinePlaces(const LinePlaces& a, const LinePlaces& b);
  std::optional<LinePlaces> fPlacedLines;
  // The first text offset an edit touched since the last DidEditText (-1: none).
  int32_t fFirstChange = -1;
  // Whether edits of the text are noted now: the pane takes part in a change on its sequence and
  // is not taking one back.
  bool NotesEdits() const;
  // While the pane takes part in a change (JoinChange): the host whose change it joined, the
  // sequence edited then, its style runs and selection as they were, and each edit of the text
  // since, in order: an insertion by its offset and length, a deletion by its offset and the
  // characters it removed. Taking them back in reverse order gives the text as it was; a copy of
  // the whole text (millions of residues) was made at every keystroke before.
  struct TextEdit {
    int32_t offset = 0;
    int32_t inserted = 0;
    std::string removed;
  };
  MSequenceHost* fJoinedHost = nullptr;
  TSequence* fNotedSequence = nullptr;
  std::vector<TextEdit> fNotedEdits;
  SequenceStyleRuns fNotedRuns;
  int32_t fNotedStart = 0, fNotedEnd = 0;
  bool fTakingBack = false;
  uint32_t fTakenBack = 0;
};

// The format's font and size over the whole text (drawn with the draw mode); an empty text takes
// them as the style typing starts with.
void ApplySequenceFormatToText(StyledDoc doc, const TSequenceFormat* format, int16_t drawMode);

// A sequence clip view holding the residues of the pane's selection (the text-mode sequence's
// [selection start, selection end); for a selection through the origin, the residues from its
// start to the end and then those before its end), titled "<document> (start:end)".
std::unique_ptr<TSequenceClipView> MakeSegmentClipView(TSequenceProseView& pane);

// What every command of the pane shares: the sequence it edits, so that undo and redo put the pane
// back on that sequence first (nothing is done when the sequence has left the tree).
class CTextModeReentry {
 public:
  explicit CTextModeReentry(TSequenceProseView* pane);
  // Deselects everything and makes the sequence the text-mode one again; false when it is gone.
  bool Reenter(TSequenceProseView* pane) const;
  int32_t GetTextModeIndex() const { return fIndex; }

 private:
  TSequence* fSequence = nullptr;
  int32_t fIndex = 0;
};

// Cut (103) and copy (104): the segment clip view becomes the clipboard.
class TSegmentCutCopyCommand : public TProseEditCommand {
 public:
  TSegmentCutCopyCommand(CommandNumber number, TSequenceProseView* pane);
  void Perform() override;
  void Undo() override;
  void Redo() override;

 private:
  CTextModeReentry fReentry;
};

// Paste (105): the clipboard's sequence (one only), its styled text or its plain text, filtered.
// Pasting nucleotides of the other nucleic type converts them, or, into an empty sequence, gives
// the sequence the pasted type.
class TSegmentPasteCommand : public TProseEditCommand {
 public:
  TSegmentPasteCommand(TSequenceProseView* pane, bool keepGaps);
  void Perform() override;
  void Undo() override;
  void Redo() override;

 private:
  void SetNucleicType(int16_t type);
  CTextModeReentry fReentry;
  bool fTypeChange = false;
  int16_t fPreviousType = 0;
  int16_t fPastedType = 0;
};

// A drop (351) from elsewhere at a text offset of a text-mode sequence (tree index).
class TSegmentDragDropCommand : public TProseEditCommand {
 public:
  TSegmentDragDropCommand(TSequenceProseView* pane, TDragItem& item, int32_t textModeIndex, int32_t offset,
                          bool keepGaps);
  void Perform() override;
  void Undo() override;
  void Redo() override;

 private:
  bool EnterTarget();
  TSequence* fTarget = nullptr;
  int32_t fIndex = 0;
};

// Clear (106 and the source side of a drag, 350), typing (120) and a move within the text (352)
// as the text view has them, each putting the pane back on its sequence before undo and redo.
class TSegmentClearCommand : public TProseClearCommand {
 public:
  TSegmentClearCommand(CommandNumber number, TSequenceProseView* pane);
  void Undo() override;
  void Redo() override;

 private:
  CTextModeReentry fReentry;
};

class TSegmentTypingCommand : public TProseTypingCommand {
 public:
  TSegmentTypingCommand(TSequenceProseView* pane, const TToolboxEvent& key);
  void Perform() override;
  void Undo() override;
  void Redo() override;
  // A key added to the run after its first is a change of the document of its own, made whole or
  // not at all as the first key's is: when it fails (the disk refuses the kept consensus it
  // rebuilds) the pane's text, the rows and what the run holds for Undo are as before the key.
  void AddKey(const TToolboxEvent& key) override;

 private:
  // What the run covers: the range it replaced (and the text it removed from there) and the
  // range it typed.
  struct Extent {
    int32_t oldStart = 0, oldEnd = 0, newStart = 0, newEnd = 0;
    bool hadOldText = false;
  };
  Extent CurrentExtent() const;
  // The run back to the extent it had before a key that was taken back: the characters the key
  // added to the removed text (a Backspace at the run's start, a forward Delete) go from it.
  void RestoreExtent(const Extent& extent);

  CTextModeReentry fReentry;
  bool fPerformed = false;
  bool fInStep = false;
};

class TSegmentDragMoveCommand : public TProseDragMoveCommand {
 public:
  TSegmentDragMoveCommand(TSequenceProseView* pane, int32_t dropOffset);
  void Undo() override;
  void Redo() override;

 private:
  CTextModeReentry fReentry;
};

// The source of a drag of the pane's selection: 'PROS', 'TEXT' and 'styl' as the text view's, and
// the kind's one-sequence flavour from a segment clip view.
class TSegmentDragTracker : public TProseDragTracker {
 public:
  TSegmentDragTracker(TSequenceProseView* pane, const VPoint& start, std::vector<TDragItem> items);
  bool SendFlavorData(TDragItem& item, OSType type, std::string& data) override;

 private:
  TSequenceProseView* fPane;
};

void RegisterSequenceProseViewClass();
