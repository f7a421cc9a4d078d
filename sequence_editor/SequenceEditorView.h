// The multi-pane sequence editor: the content of a sequence document's window ('seed' of view
// 11001, as TSequenceDocumentView).
//
// The editor itself draws only the splitter bars between its panes; everything else is drawn by
// its panes, subviews found by identifier after the window has been read from its view resource:
// the overview strip 'over', the ruler 'rule', the index, name and number columns 'indx', 'name'
// and 'numb' with their headers 'inhd', 'nahd' and 'nuhd', and the residue pane 'sequ'. Every
// pane is optional: an editor made from a resource without some of them works with those it has.
// Each pane lies in a container, the direct subview of the editor that holds it (its scroller);
// showing, hiding, moving and resizing act on containers. The residue pane's scroller is the
// primary one: the ruler follows it horizontally, the columns vertically.
//
// The editor holds the document's tree, alignment display settings and format (shared with the
// document) and hands them to every pane; the selection of sequences lives in the tree's entry
// flags (0x0001 shown, 0x0004 selected). It lays the containers out in a fixed grid (the overview
// on top; a row of headers followed by the ruler; a row of columns followed by the residue pane,
// which takes the rest), toggles panes, and captures and applies the saved layout
// (SequenceEditorLayout).
//
// The consensus and score rows are tree entries flagged as computed (0x0020, the score row also
// 0x0100), found by the unique ids the alignment settings keep, made when an adornment or the
// rows are switched on, and rebuilt column by column in chunks, so that they cost one pass over
// the residues with little memory.
//
// Events from the panes: 11001 arrange the panes again, 11002-11004 a click on the index, name or
// number header, 11005 a click on the ruler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/StoreChange.h"
#include "sequence_editor/ConsensusColumns.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceEditorInterface.h"
#include "ui/DocumentView.h"

class CException_AC;
class MSequenceHost;
class TSequence;
class TSequenceTree;
class TDragSession;
class TCommand;
class TTracker;
class TSequenceCodonView;
class TSequenceCorridorView;
class TSequenceOverView;
class TSequencePartView;
class TSequenceRulerView;
class TNameHeaderView;
class TStdPrintHandler;
class TSequencePrintingView;
class TSequenceProseView;

enum : EventNumber {
  kArrangePanesEvent = 11001,
  kIndexHeaderClickEvent = 11002,
  kNameHeaderClickEvent = 11003,
  kNumberHeaderClickEvent = 11004,
  kRulerClickEvent = 11005,
};

// Tree entry flags the editor uses beyond shown, expanded and selected.
enum : uint16_t {
  kTreeLocked = 0x0008,       // not editable (an alignment is running)
  kTreeComputed = 0x0020,     // the consensus or the score row
  kTreeNewComputed = 0x0040,  // given to a computed row when it is made
  kTreeScoreRow = 0x0100,
  kTreeSwitchedOn = 0x4000,   // with shown and selected when a computed row is switched on
};

enum : CommandNumber {
  kToggleOverviewCommand = 7101,
  kToggleRulerCommand = 7102,
  kToggleIndexCommand = 7103,
  kToggleNamesCommand = 7104,
  kToggleNumbersCommand = 7105,
  kToggleConsensusCommand = 7401,
  kToggleScoreCommand = 7402,
  kToggleShadingCommand = 7403,
  kUpdateConsensusCommand = 7404,
  kKeepConsensusUpdatedCommand = 7405,
  kEditAdornmentCommand = 7406,
  kEditSequenceFormatCommand = 11010,
};
// The sequence menu, installed while the document's editor is active.
constexpr int16_t kSequenceMenu = 7;
// String list 11007: texts of the toggles and computed rows.
constexpr ResID kEditorStrings = 11007;

enum class EditorPaneID : IDType {
  kOverview = 'over',
  kRuler = 'rule',
  kIndex = 'indx',
  kName = 'name',
  kNumber = 'numb',
  kResidues = 'sequ',
  kIndexHeader = 'inhd',
  kNameHeader = 'nahd',
  kNumberHeader = 'nuhd',
};

class TSequenceEditorView : public TDocumentView, public MSequenceEditor, private MStoreChangeParticipant {
 public:
  TSequenceEditorView() = default;
  // A copy for a new owner: the bars and the gap factor, its own copies of the panes (found and
  // linked again); no tree, settings or format until its owner binds them.
  TSequenceEditorView(const TSequenceEditorView& other, TEventHandler* handler);
  ~TSequenceEditorView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceEditorView(*this, handler); }
  void DidCreateFromResource() override;
  // Looks the panes up below the editor (a view of another class under a pane's identifier is a
  // broken contract) and tells each its editor.
  void FindPanes();
  // The ruler follows the residue pane's scroller horizontally, the columns vertically.
  void LinkScrollers();

  // ---- Panes ----
  TSequenceOverView* GetOverview() const { return fOverview; }
  TSequenceRulerView* GetRuler() const { return fRuler; }
  TSequenceCorridorView* GetIndexPane() const { return fIndex; }
  TSequenceCorridorView* GetNamePane() const { return fName; }
  TSequenceCorridorView* GetNumberPane() const { return fNumber; }
  TSequenceCodonView* GetResiduePane() const { return fResidues; }
  TSequencePartView* GetIndexHeader() const { return fIndexHeader; }
  TNameHeaderView* GetNameHeader() const { return fNameHeader; }
  TSequencePartView* GetNumberHeader() const { return fNumberHeader; }
  // The text-mode pane 'pros' over the residue pane (null when the editor has none).
  TSequenceProseView* GetTextPane() const { return fTextPane; }
  // The direct subview of the editor that holds the pane (null for none).
  TView* ContainerOf(const TView* pane) const;
  // A pane forgets itself when it goes.
  void PaneDestroyed(const TView* pane);

  // ---- Shared objects ----
  TSequenceTree* GetTree() const { return fTree; }
  TSequenceFormat* GetFormat() const { return fFormat.get(); }
  TAlignmentInfo* GetAlignmentInfo() const { return fAlignment.get(); }
  const std::shared_ptr<TAlignmentInfo>& GetAlignmentInfoReference() const { return fAlignment; }
  int32_t GetTextEditIndex() const { return fTextEditIndex; }

  // ---- MSequenceEditor ----
  TView* AsView() override { return this; }
  void SetSequenceTree(TSequenceTree* tree) override;
  void SetAlignmentInfo(std::shared_ptr<TAlignmentInfo> info) override;
  void SetSequenceFormat(std::shared_ptr<TSequenceFormat> format) override;
  void CaptureLayout(SequenceEditorLayout& layout) override;
  void ApplyLayout(const SequenceEditorLayout& layout) override;
  TScroller* GetScrollingView() override;
  // The tree or the format changed: every corridor pane takes its new frame, the visible rows
  // stay where they were, and the editor redraws.
  void RelayoutPanes() override;
  // Makes the sequence at the tree index the one edited in the text-mode pane (0: none; the score
  // row is never edited as text): its entry is shown and flagged, the pane takes its residues and
  // the keys, editable unless the entry is locked or computed; with reveal, its selection scrolls
  // into view.
  void SetTextEditSequence(int32_t treeIndex, bool reveal) override;
  void DropTextEditSequence() override;
  // Its document closes or reverts: the residues typed into the text pane are dropped
  // (DropTextEditSequence), not written into their sequence's storage.
  void DropPendingEdits() override;
  // The keys stay with the pane that has them (the residue pane's column range), unless the text
  // pane had them: the editor takes them then.
  void EditBeginning(const TCommand* command) override;
  // After the tree changed: the text pane follows its sequence to its new index, or lets go of it
  // when it left the tree (a cut, the undo of the paste that brought it), giving it its typed
  // residues while it is still whole: the command that took it out may free it at any time. When
  // the disk refuses them, the pane keeps the sequence and this fails, so that the change that
  // took it out is taken back whole.
  void FollowTextEditSequence();
  bool SaveTextSelection(SavedTextSelection& saved) override;
  void RestoreTextSelection(const SavedTextSelection& saved, bool redraw) override;
  void ForgetComputedRows() override;
  void CompletePendingWork() override { CompleteConsensus(); }
  void CompletePendingWorkBeforeCommand() override { CompleteConsensusBeforeCommand(); }
  void SetAdornment(const AdornmentSettings& settings) override;
  void SetSequenceSelected(int32_t treeIndex, bool selected, bool redraw) override;
  void SelectAllSequences(bool redraw) override;
  void ClearSelection(bool redraw) override { DeselectAllSequences(redraw); }
  void RevealSequence(int32_t treeIndex) override;
  void InvalidateSequence(int32_t treeIndex) override;

  // ---- Selection ----
  void DeselectAllSequences(bool redraw);
  // The rows of the corridor panes stand still until the answer goes (TSequenceCorridorView::
  // CFrozenRows): for loops that select or highlight many sequences.
  std::shared_ptr<void> FreezePaneRows() const;
  void DeselectAll(bool redraw) override;
  // The panes lose their active highlight and the residue selections collapse.
  void DeactivatePanes(bool redraw);
  // The selected sequences' rows are highlighted or not in every corridor pane.
  void HighlightSequence(int32_t treeIndex, bool selected);
  virtual void SelectionChanged() {}
  // Opens the Info window of every shown and selected sequence; with a field other than four
  // blanks, that field of the window becomes its target.
  void ShowSequenceDetails(IDType field);
  // The Info windows of the selected sequences.
  void ShowInfo();
  // Runs the format dialog on the editor's format; when confirmed, the panes are laid out again
  // (the residues at the top stay in view) and the document is told of change 11010.
  void EditSequenceFormat();
  // The title a figure made of the editor's sequences takes (the window's title).
  virtual Str255 GetEditorTitle() const;
  // A notebook sequence figure (kind 15) in the document holding copies of the editor's tree,
  // settings and format, as large as the residue pane's content with its side panes but no
  // larger than maximumSize (v, h), named for the editor's title. On failure nothing is left.
  static class TSequenceView* MakeSequenceFigure(TSequenceEditorView& editor, TDocument* document,
                                                 const VPoint& maximumSize);

  // ---- Layout ----
  void ArrangePanes(bool invalidate);
  void ComputeBars(bool invalidate);
  // How far above the editor's bottom the splitter bars end (the room of a scroll bar there).
  virtual int32_t SplitterBottomInset() const;
  void SetGapFactor(uint8_t factor, bool invalidate);
  uint8_t GetGapFactor() const { return fGapFactor; }
  const VRect& GetBar(int index) const { return fBars[size_t(index)]; }  // 0 overview, 1-3 columns
  void SetFrame(const VRect& frame, bool invalidate) override;
  void Draw(const VRect& area) override;
  // The splitter bars: a press on the overview's bar or on a column's bar drags it (the pane and
  // its header follow, within their size limits); the cursor over them shows which way.
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  int16_t GetCursorId(const VPoint& where) const override;
  // The bar under the point: 0 the overview's, 1 to 3 the index, name and number column's; -1 none.
  int32_t BarAt(const VPoint& where) const;
  PicHandle MakePictureOfArea(const VRect& area) override;

  // ---- Pane visibility (7101-7105) ----
  void ToggleOverview();
  void ToggleRuler();
  void ToggleIndexColumn();
  void ToggleNameColumn();
  void ToggleNumberColumn();
  void SetPaneItemTexts();
  // Enables the five pane toggles the editor has (overview, ruler, index, names, numbers), under
  // the given command numbers, each named for showing or hiding its pane.
  void SetPaneItemTexts(const CommandNumber (&commands)[5]);
  // Enables the consensus, score and shading toggles under the given numbers, named for what
  // they would do now.
  void SetComputedRowItemTexts(CommandNumber consensus, CommandNumber score, CommandNumber shading);
  bool IsPaneShown(const TView* pane) const;

  // ---- Consensus and score rows ----
  TSequence* GetConsensusSequence() const { return fConsensus; }
  TSequence* GetScoreSequence() const { return fScore; }
  int32_t MakeConsensusRow();
  int32_t MakeScoreRow();
  // Rebuilds the rows from every row's residues (a command may have changed any of them): with
  // CompleteConsensus after it, the rows are up to date at once.
  void RebuildConsensus(bool redraw);
  // Rebuilds the rows when an adornment or a computed row needs them.
  void UpdateConsensus(bool redraw);
  // The same after an edit of one row (nullptr: any row) that changed no column before the one
  // given: the columns from it on are rebuilt, those in view at once and the rest at idle time.
  void UpdateConsensusFrom(int32_t column, bool redraw, const TSequence* edited = nullptr);
  void RebuildConsensusFrom(int32_t column, bool redraw, const TSequence* edited = nullptr);
  // Columns still to be rebuilt are rebuilt through the column (before they are drawn), or all
  // of them (before the rows are stored or read). Outside a change of the rows' storage, each
  // step of the rebuild is one change of its own (ContinueConsensus), so that a disk refusing its
  // writes leaves the document as it was before the step, which the failure then says. While the
  // disk refuses (ConsensusRefused), drawing shows the rows as they are rather than trying again.
  void EnsureConsensusThrough(int32_t column);
  void CompleteConsensus();
  // The same before a menu command, which may read the rows anywhere: when the disk refuses the
  // rebuild, it is taken back and told (once, until the rows are rebuilt), and the command goes
  // on with the rows as they are. A save or an edit rebuilds them within its own change, and
  // says so when it cannot.
  void CompleteConsensusBeforeCommand() { TellingRefusalOnce([this] { CompleteConsensus(); }); }
  bool IsConsensusPending() const { return fConsensusFrom >= 0; }
  // How many rebuilds have finished with other residues in the rows than they held before.
  int32_t GetConsensusRowChanges() const { return fConsensusRowChanges; }
  bool DoIdle(IdlePhase phase) override;
  // Shows (and selects) the row, made when missing and rebuilt, or hides it.
  void ToggleConsensusRow() { ToggleComputedRow(false); }
  void ToggleScoreRow() { ToggleComputedRow(true); }
  void ToggleScoreShading(CommandNumber command);
  // The adornment dialog; when confirmed, the document is told.
  void EditAdornment(CommandNumber command);
  // The last agreement percentage (-1 before the rows were first rebuilt).
  int32_t GetAgreementPercent() const { return fAgreement; }

  // ---- Sequences and their flags (EditorSelection.cpp) ----
  TSequence* GetSequence(int32_t treeIndex) const;
  // The sequence edited in the text-mode pane (null outside text mode).
  TSequence* GetTextEditSequence() const;
  // The tree index of the sequence whose information object is the one given (0 when none).
  int32_t FindSequenceByInfo(const void* info) const;
  bool IsSequenceSelected(int32_t treeIndex) const;
  bool IsSequenceShown(int32_t treeIndex) const;
  bool IsSequenceLocked(int32_t treeIndex) const;
  bool IsComputedRow(int32_t treeIndex) const;
  // Neither locked nor a computed row.
  bool IsSequenceEditable(int32_t treeIndex) const;
  // Whether the selection can be changed: some shown and selected sequence is editable.
  bool CanEditSelection() const;
  int32_t CountSelectedSequences() const;
  bool HasSelectedSequence() const;
  void SelectSubtree(int32_t treeIndex, bool selected, bool redraw);
  void SelectSubtreesOfSelection(bool redraw);
  void ShowSequence(int32_t treeIndex, bool redraw);
  void SetSequenceLocked(int32_t treeIndex, bool locked);
  // Locks or unlocks every entry that is not a computed row.
  void LockRealSequences(bool locked, bool redraw);
  // Copies of the shown and selected entries (collapsed groups with their hidden entries) go into
  // the tree, their residues attached to the host.
  void CopySelectedSequencesInto(TSequenceTree& tree, MSequenceHost* host) const;
  // The residue pane's block (kind 1) or column range (kind 2) with its values, or kind 0; the
  // commands that change the format or the tree keep it across the change.
  struct ResidueSelection {
    int32_t kind = 0;
    int32_t values[4] = {0, 0, 0, 0};
  };
  ResidueSelection GetResidueSelection() const;
  void SetResidueSelection(const ResidueSelection& selection);
  // In text mode the text pane's selection, else the residue pane's, when a sequence is selected.
  void RevealSelection(bool redraw);
  // The outline commands 7201-7204.
  void IndentSelection();
  void OutdentSelection();
  void ExpandAll(bool redraw);
  void CollapseAll(bool redraw);

  // ---- Edit commands, clipboard and drags (EditorEditing.cpp) ----
  // Where new sequences go: after the text-mode sequence, else after the last selected one, else
  // at the end (the index they get, depth 0).
  void GetInsertionIndex(int32_t& index, int16_t& depth) const;
  // Exactly the shown entries whose sequence the tree holds become selected (text mode ends first
  // when the tree holds any).
  void SelectSequencesOf(const TSequenceTree& tree, bool redraw);
  // An empty tree of the editor's kind over its document's sequences that does not own them.
  std::unique_ptr<TSequenceTree> NewEmptyTree() const;
  // The shown and selected entries, by reference (a collapsed entry with its hidden descendants);
  // the removable ones leave out the computed rows.
  void CollectSelectedSequences(TSequenceTree& tree) const;
  void CollectRemovableSequences(TSequenceTree& tree) const;
  // A clip view holding copies of the shown and selected sequences. beforeEach, when given, is
  // called before each selected entry is copied, with the number copied so far (TSequenceTree::
  // CopyEntries); a failure it throws ends the copy, and the copies made so far go with it.
  std::unique_ptr<class TSequenceClipView> CopySelectionToClipView(
      const std::function<void(int32_t done)>& beforeEach = {});
  // What a step of a whole-row edit changes in the editor beside the stored residues: the tree's
  // entries (order, depths and flags, the selection among them), the settings, the computed rows
  // and the state of their rebuild. Taken before the step and put back when it fails, computing
  // and writing nothing: the failed change of the storage takes the rows' residues back itself.
  struct RowState {
    std::unique_ptr<TSequenceTree> entries;
    std::shared_ptr<TAlignmentInfo> settings;
    TSequence* consensus = nullptr;
    TSequence* score = nullptr;
    int32_t agreement = -1;
    int32_t consensusFrom = -1;
    int32_t consensusEnd = 0;
    bool consensusRedraw = false;
    std::vector<int64_t> chunkAgreement;
  };
  RowState TakeRowState() const;
  virtual void RestoreRowState(const RowState& state);
  // The editor's stream: the scroll position, the tree, the alignment settings, the format.
  void WriteTo(CStream_AC& stream) override;
  void ReadFrom(CStream_AC& stream) override;
  // Home, End, Page Up and Page Down (also with Ctrl) scroll the panes; the rest as the base.
  bool DoKeyEvent(TToolboxEvent* event) override;
  bool ScrollByKey(const TToolboxEvent& event);
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  // Drags of the selected sequences out of the editor, and drops into it.
  bool CanStartDragAt(const VPoint& where) override;
  // Starts a drag of the selected sequences from a press at the point (editor coordinates) once
  // the mouse moves past the drag threshold; false when no drag started (a click).
  bool StartSequenceDrag(const VPoint& where);
  // The drag of the selected sequences from a point (editor coordinates): promised 'PICT', and
  // the one-sequence flavour with 'TEXT' for one sequence, else the kind's flavour.
  TTracker* MakeSequenceDragTracker(const VPoint& where);
  // Redraws the editor's visible area at once.
  void RedrawNow();
  bool WillAcceptDrag(TDragSession& drag) override;
  void DragEnter(TDragSession& drag, const VPoint& where) override;
  void DragWithin(TDragSession& drag, const VPoint& where) override;
  void DragLeave(TDragSession& drag) override;
  TCommand* MakeDropCommand(CommandNumber number, TDragSession& drag) override;
  // The data of a dragged flavour (a sequence flavour, 'TEXT' or 'PICT') of the selection.
  bool ProvideDragData(OSType flavor, std::string& data);
  // The insertion bar of a drop over the rows: the tree index the drop goes before (0: none).
  int32_t GetDropIndex() const { return fDropIndex; }
  // The tree index a drop at the point (editor coordinates) goes before, and the insertion bar
  // that shows it.
  int32_t DropIndexAt(const VPoint& where, VRect* bar = nullptr) const;
  // Undo of format changes, and of selections: a byte 1 and a byte per entry (1 selected) when a
  // shown sequence is selected; else a byte 2 and the residue pane's block (four int32) when it has
  // one; else a byte 0 and its column range (two int32).
  void WriteSelection(CStream_AC& stream) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  // The Format menus (EditorFormats.cpp): the residue format's font and size; the face and
  // colour of the selected sequences' residues (their marked range, or all of them); the score
  // row's fill and colour; with no sequence selected, the active name, number or ruler pane.
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  // For undo: the residue format, the score row's fill and colour, the style runs the format
  // reaches (each with its tree index).
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  // After typing in the text-mode pane: the computed rows follow from the first changed column on
  // (the columns in view at once, the rest at idle time), the overview redraws.
  void SequenceEdited(int32_t firstChangedColumn, const TSequence* edited);
  // The text-mode pane's text had characters inserted (distance > 0) or removed at the offset.
  void TypedResiduesShifted(const TSequence* edited, int32_t offset, int32_t distance) {
    fColumns.RowTextShifted(edited, offset, distance);
  }
  void RedrawNameAndNumberColumns();
  // The number column shows the text-mode sequence's numbers again.
  void RedrawTextEditNumbers();
  // Change 1001 (a sequence's information changed, in its Info window): its rows are redrawn.
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;

  // ---- Printing and page breaks ----
  // The window's printing view, and handing it the tree, the format and the layout as they are.
  TSequencePrintingView* GetPrintingView() const;
  void UpdatePrintingLayout();
  // The print handler of the window's printed view, and whether the framework prints now.
  TStdPrintHandler* GetPrintHandler() const;
  bool IsPrinting() const;
  // A row whose residues cannot be read (another program cut the document's file short, or wrote
  // into it) is left blank on the screen, and the failure is told once the update is done: only
  // the first time this window meets it. An alert over the window has the rows under it drawn
  // again when it closes, so telling every failed drawing would put up the same alert for ever.
  void TellDrawingFailure(const CException_AC& failure);

  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // In text mode the text pane takes the keys.
  bool WantsToBeTarget() override { return fTextEditIndex == 0 && TDocumentView::WantsToBeTarget(); }
  void WriteText(CStream_AC& stream) override;
  bool ProvidesFlavor(OSType flavor) override;

  // Ends the last command of the document, as a change that cannot be undone does: the typing in
  // a row is then no longer what Undo takes back, past a change made since.
  void EndCommandHistory();

 protected:
  // A change of what the document stores made outside the command history (a display setting or
  // the computed rows shown): the document counts it and tells its dependents, and the command
  // before it ends (EndCommandHistory).
  void TellDocument(CommandNumber command);

 private:
  // The text pane's residues could not go back into their sequence as the editor goes: they are
  // dropped, and the loss is reported once the event being handled is done.
  void LoseTypedResidues(int32_t error) noexcept;
  // The failures of drawing told so far (error, message and detail).
  std::set<std::tuple<int32_t, int32_t, std::string>> fToldDrawingFailures;
  template <typename T>
  T* FindPane(EditorPaneID id);
  // Every pane, the headers and the columns included.
  template <typename F>
  void ForEachPane(F&& f) const;
  void ShowContainer(TView* pane, bool shown);
  void FollowRuler(TView* header, TView* column);
  void AfterToggle();
  // The computed row of the id (finding, keeping or making it, Part of SetAlignmentInfo).
  TSequence* FindComputedRow(int32_t& id, TSequence* current, bool score);
  void SetNameHeaderTitle(const std::string& title, bool redraw);
  void ToggleComputedRow(bool score);

  VRect fBars[4];
  TSequenceOverView* fOverview = nullptr;
  TSequenceRulerView* fRuler = nullptr;
  TSequenceCorridorView* fIndex = nullptr;
  TSequenceCorridorView* fName = nullptr;
  TSequenceCorridorView* fNumber = nullptr;
  TSequenceCodonView* fResidues = nullptr;
  TSequencePartView* fIndexHeader = nullptr;
  TNameHeaderView* fNameHeader = nullptr;
  TSequencePartView* fNumberHeader = nullptr;
  TSequenceProseView* fTextPane = nullptr;
  // The window's printing view once it was handed this editor (UpdatePrintingLayout): a sibling
  // of the editor in the window, so either may go first, and each lets go of the other.
  TSequencePrintingView* fPrinting = nullptr;

  TSequenceTree* fTree = nullptr;
  std::shared_ptr<TAlignmentInfo> fAlignment;
  std::shared_ptr<TSequenceFormat> fFormat;
  int32_t fTextEditIndex = 0;
  // The entries a format reaches: shown and selected or marked (every shown one for part 0).
  bool TakesFormat(int32_t treeIndex, int16_t part) const;
  bool HasFormatTargets() const;
  TSequencePartView* ActiveLabelPane() const;
  TSequence* fConsensus = nullptr;
  TSequence* fScore = nullptr;
  int32_t fAgreement = -1;
  // The incremental rebuild of the computed rows: the first column still to do (-1: all done),
  // the longest length it works to, the agreement sum of each chunk of columns.
  static constexpr int32_t kAgreementChunk = 4096;
  // The columns an idle step rebuilds (well under a millisecond's work).
  static constexpr int32_t kIdleColumns = 16 * kAgreementChunk;
  // The steps of kIdleColumns an idle call takes at most.
  static constexpr int32_t kIdleSteps = 4;
  // The ticks without an edit after which the columns beyond the view are rebuilt, and the tick
  // of the last edit that left some out of date.
  static constexpr int32_t kCatchUpDelay = 3;
  uint32_t fLastEditTick = 0;
  // A step of the rebuild that the disk refused (or that failed otherwise) was taken back whole:
  // the idle time tries again quietly every kRefusedRetryDelay ticks, rather than at once and at
  // every pause with an alert each time, until a step is kept (the disk takes writes again). The
  // failure is told once, until the rebuild finishes: fConsensusRefusalTold. The next edit, a
  // command that reads the rows and a save still rebuild them first, and say so when they cannot.
  static constexpr int32_t kRefusedRetryDelay = 120;
  bool fConsensusRefused = false;
  bool fConsensusRefusalTold = false;
  uint32_t fConsensusRefusedTick = 0;
  void ConsensusRefused();
  // Runs rebuild; a failure of it (taken back whole) is told once until the rebuild finishes,
  // later, as the event ends, and not passed on. Answers whether it ran without failing.
  bool TellingRefusalOnce(const std::function<void()>& rebuild);
  // While a rebuild step runs as a change of its own, and whether the window is to be drawn once
  // that change is kept (FinishConsensus defers it).
  bool fInOwnRebuildChange = false;
  bool fDrawAfterRebuildChange = false;
  int32_t LongestRealRow() const;
  // With an adornment chosen, makes the computed rows that are missing and rebuilds them.
  void RebuildAdornedRows();
  // Whether the computed rows are rebuilt after a change: kept up to date, shown, or read by the
  // adornment.
  bool ComputedRowsNeeded() const;
  void BeginConsensus(int32_t fromColumn);
  // Rebuilds the columns through the one given (at least a chunk, at most the longest row's end),
  // as one change of the rows' storage when none is in progress: a failure takes the rows, the
  // document's change count and the rebuild's progress back to where they stood before it, and
  // passes on, a refusal of the disk told as the computed rows not brought up to date.
  void ContinueConsensus(int32_t through);
  void ContinueConsensusWithinChange(int32_t through);
  void FinishConsensus(bool redraw);
  void ComputeConsensusColumns(int32_t from, int32_t to);
  // Hands the rows that count to the column counts, which start afresh when they are others.
  void PrepareConsensusColumns();
  int32_t fConsensusFrom = -1;
  int32_t fConsensusEnd = 0;
  bool fConsensusRedraw = false;
  // Whether the rebuild wrote other bytes, or another length, into the computed rows since it last
  // finished: a rebuild that comes to what the rows held (opening a document whose rows were kept
  // up to date) changes nothing in the document.
  bool fConsensusRowsDiffer = false;
  int32_t fConsensusRowChanges = 0;
  std::vector<int64_t> fChunkAgreement;
  // The letters counted in each column, the row typed in left out (see ConsensusColumns.h).
  CConsensusColumns fColumns;
  // The consensus work follows the rows' stored residues: when it first moves on within a change
  // of their storage, it joins the change, noting where it stood; a change that fails takes the
  // residues and the computed rows back, and with them the agreement, the columns still to do and
  // the header's title, while the column counts are made afresh from the rows as they are again.
  // An edit joins it as it begins, as a rebuild it starts (its columns beyond the view waiting for
  // a pause) would otherwise finish later as a change of the document that nothing made.
  void JoinChangeOfRows();
  void StoreChangeCommitting() override {}
  void StoreChangeRolledBack() noexcept override;
  void StoreChangeEnded() noexcept override;
  struct ConsensusProgress {
    int32_t agreement = -1;
    int32_t from = -1;
    int32_t end = 0;
    bool redraw = false;
    bool rowsDiffer = false;
    int32_t rowChanges = 0;
    bool refused = false;
    bool refusalTold = false;
    std::vector<int64_t> chunkAgreement;
    std::string title;
  };
  MSequenceHost* fJoinedHost = nullptr;
  ConsensusProgress fNotedProgress;
  static_assert(kAgreementChunk == CConsensusColumns::kChunk);
  uint8_t fGapFactor = 1;
  int32_t fDropIndex = 0;
  VRect fDropBar;  // the insertion bar on screen (empty when none)
  void InvertDropBar();
};

// The editor in a sequence document's window: the sequence menu (7) while it is active, the pane
// toggles, the computed rows and adornments, and the format dialog.
struct AlignmentSnapshot;

class TSequenceDocumentView : public TSequenceEditorView {
 public:
  TSequenceDocumentView() = default;
  TSequenceDocumentView(const TSequenceDocumentView& other, TEventHandler* handler) : TSequenceEditorView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceDocumentView(*this, handler); }
  ~TSequenceDocumentView() override;
  void DidCreateFromResource() override;
  // The editor's, then the document takes the same settings and format.
  void SetAlignmentInfo(std::shared_ptr<TAlignmentInfo> info) override;
  void SetSequenceFormat(std::shared_ptr<TSequenceFormat> format) override;
  // The editor's, then the document takes the settings put back.
  void RestoreRowState(const RowState& state) override;
  // Files dragged from the desktop are imported into the document (Quillon documents among them
  // are opened).
  bool WillAcceptDrag(TDragSession& drag) override;
  TCommand* MakeDropCommand(CommandNumber number, TDragSession& drag) override;
  int16_t GetViewMenuID() override { return kSequenceMenu; }
  void DoActivate(bool active) override;
  // The typing monitor and the sequence searcher follow the selection of the current view.
  void SelectionChanged() override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  // ---- Document commands (DocumentViewCommands.cpp) ----
  void EnableSequenceCommands();
  // The residue pane holds a block or a column range; a sequence it marks can be changed.
  bool HasResidueSelection() const;
  bool HasEditableMarkedSequence() const;
  // Performs the outline, manipulation, gap, new-sequence, insertion, Info and confirmation
  // commands (asking first when the confirmation option is on); handled tells whether the
  // command was one of them.
  bool HandleSequenceCommand(CommandNumber command, bool& handled);
  // With the confirmation option on, asks before a residue-changing command; true to go on.
  bool ConfirmCommand(CommandNumber command);
  void RemoveGaps(CommandNumber command);
  void NewSequence();
  bool AskResidueCount(CommandNumber command, int32_t& count);
  // Asks for a residue number and selects that residue of the sequence edited as text.
  void GoToPosition();
  bool AskNewSequenceName(Str255& name);
  // The alignment run's notices (1101 results posted, 1103 progress, 1104 failed, 1105 ended):
  // the real sequences are locked while it runs and the name header shows its progress.
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // The view goes to the front of the open views (activation); and leaves the list, and stops
  // hearing from a running alignment, when its window closes.
  void BecomeCurrentSequenceView();
  void ViewClosed();
  // Align (7501): the document's real sequences in the alignment settings' run, shown in its
  // panel; when the run has changed them, an undoable command holds the sequences from before.
  void AlignSequences();
  // After the alignment run: when it changed the sequences, the undoable command is posted.
  void OfferAlignmentUndo();

 private:
  // While the alignment runs, the rows it writes wait for the Align command posted when it ends,
  // which counts them once (the document counts them as the command's, not besides it).
  void AwaitAlignmentCommand(bool awaiting);
  // The real sequences as they were when the alignment started (none while none runs).
  std::shared_ptr<AlignmentSnapshot> fBeforeAlignment;
};

// The open sequence document views, the current one first.
const std::vector<TSequenceDocumentView*>& OpenSequenceDocumentViews();
// The program-wide option that residue-changing commands ask before they act (not stored).
bool ConfirmSequenceChanges();
void SetConfirmSequenceChanges(bool on);
// Asks whether to confirm such commands from now on (alert 1005; true for Yes).
bool AskConfirmSequenceChanges();
// Commands of the text-format menus (93, 95) and 9501 change residues' styles: they are confirmed.
bool IsConfirmedCommand(CommandNumber command);
// The Sequence menu's commands that change the selected residues in place: reverse complement,
// remove the gaps of the selection, insert unspecified or random residues.
bool ChangesSelectedResidues(CommandNumber command);
// Asks to go on with a change (alert 1001 with item of string list 11011; true for OK).
bool AskConfirmChange(int16_t item);

// A text-mode selection put back into a sequence of the length: both ends within it, the end not
// before the start.
SavedTextSelection ClampTextSelection(const SavedTextSelection& saved, int32_t length);

// Registers the editor and its panes by name for view resources.
void RegisterSequenceEditorClasses();
