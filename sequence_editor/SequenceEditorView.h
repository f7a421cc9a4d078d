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
#include <memory>

#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceEditorInterface.h"
#include "ui/DocumentView.h"

class TSequence;
class TSequenceCodonView;
class TSequenceCorridorView;
class TSequenceOverView;
class TSequencePartView;
class TSequenceRulerView;
class TNameHeaderView;
class TStdPrintHandler;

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

class TSequenceEditorView : public TDocumentView, public MSequenceEditor {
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
  // The direct subview of the editor that holds the pane (null for none).
  TView* ContainerOf(const TView* pane) const;
  // A pane forgets itself when it goes.
  void PaneDestroyed(const TView* pane);

  // ---- Shared objects ----
  TSequenceTree* GetTree() const { return fTree; }
  TSequenceFormat* GetFormat() const { return fFormat.get(); }
  TAlignmentInfo* GetAlignmentInfo() const { return fAlignment.get(); }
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
  void SetTextEditSequence(int32_t treeIndex, bool commit) override;
  bool SaveTextSelection(SavedTextSelection& saved) override;
  void RestoreTextSelection(const SavedTextSelection& saved, bool redraw) override;
  void ForgetComputedRows() override;
  void SetAdornment(const AdornmentSettings& settings) override;
  void SetSequenceSelected(int32_t treeIndex, bool selected, bool redraw) override;
  void SelectAllSequences(bool redraw) override;
  void ClearSelection(bool redraw) override { DeselectAllSequences(redraw); }
  void RevealSequence(int32_t treeIndex) override;
  void InvalidateSequence(int32_t treeIndex) override;

  // ---- Selection ----
  void DeselectAllSequences(bool redraw);
  void DeselectAll(bool redraw) override;
  // The panes lose their active highlight and the residue selections collapse.
  void DeactivatePanes(bool redraw);
  // The selected sequences' rows are highlighted or not in every corridor pane.
  void HighlightSequence(int32_t treeIndex, bool selected);
  virtual void SelectionChanged() {}
  // Opens the Info window of every shown and selected sequence; with a field other than four
  // blanks, that field of the window becomes its target.
  void ShowSequenceDetails(IDType field);

  // ---- Layout ----
  void ArrangePanes(bool invalidate);
  void ComputeBars(bool invalidate);
  void SetGapFactor(uint8_t factor, bool invalidate);
  uint8_t GetGapFactor() const { return fGapFactor; }
  const VRect& GetBar(int index) const { return fBars[size_t(index)]; }  // 0 overview, 1-3 columns
  void SetFrame(const VRect& frame, bool invalidate) override;
  void Draw(const VRect& area) override;
  PicHandle MakePictureOfArea(const VRect& area) override;

  // ---- Pane visibility (7101-7105) ----
  void ToggleOverview();
  void ToggleRuler();
  void ToggleIndexColumn();
  void ToggleNameColumn();
  void ToggleNumberColumn();
  void SetPaneItemTexts();
  bool IsPaneShown(const TView* pane) const;

  // ---- Consensus and score rows ----
  TSequence* GetConsensusSequence() const { return fConsensus; }
  TSequence* GetScoreSequence() const { return fScore; }
  int32_t MakeConsensusRow();
  int32_t MakeScoreRow();
  void RebuildConsensus(bool redraw);
  // Rebuilds the rows when an adornment or a computed row needs them.
  void UpdateConsensus(bool redraw);
  // Shows (and selects) the row, made when missing and rebuilt, or hides it.
  void ToggleConsensusRow() { ToggleComputedRow(false); }
  void ToggleScoreRow() { ToggleComputedRow(true); }
  void ToggleScoreShading(CommandNumber command);
  // The adornment dialog; when confirmed, the document is told.
  void EditAdornment(CommandNumber command);
  // The last agreement percentage (-1 before the rows were first rebuilt).
  int32_t GetAgreementPercent() const { return fAgreement; }

  // ---- Printing and page breaks ----
  // The print handler of the window's printed view, and whether the framework prints now.
  TStdPrintHandler* GetPrintHandler() const;
  bool IsPrinting() const;

  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void WriteText(CStream_AC& stream) override;
  bool ProvidesFlavor(OSType flavor) override;

 protected:
  // Redraws the editor's visible area at once.
  void RedrawNow();
  // The document is told of a change made by a command.
  void TellDocument(CommandNumber command);

 private:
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

  TSequenceTree* fTree = nullptr;
  std::shared_ptr<TAlignmentInfo> fAlignment;
  std::shared_ptr<TSequenceFormat> fFormat;
  int32_t fTextEditIndex = 0;
  TSequence* fConsensus = nullptr;
  TSequence* fScore = nullptr;
  int32_t fAgreement = -1;
  uint8_t fGapFactor = 1;
};

// The editor in a sequence document's window: the sequence menu (7) while it is active, the pane
// toggles, the computed rows and adornments, and the format dialog.
class TSequenceDocumentView : public TSequenceEditorView {
 public:
  TSequenceDocumentView() = default;
  TSequenceDocumentView(const TSequenceDocumentView& other, TEventHandler* handler) : TSequenceEditorView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceDocumentView(*this, handler); }
  ~TSequenceDocumentView() override;
  void DidCreateFromResource() override;
  // Files dragged from the desktop are imported into the document (Quillon documents among them
  // are opened).
  bool WillAcceptDrag(TDragSession& drag) override;
  TCommand* MakeDropCommand(CommandNumber number, TDragSession& drag) override;
  int16_t GetViewMenuID() override { return kSequenceMenu; }
  void DoActivate(bool active) override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  // Runs the format dialog on the editor's format; when confirmed, the panes are laid out again
  // and the document is told of change 11010.
  void EditSequenceFormat();
};

// Registers the editor and its panes by name for view resources.
void RegisterSequenceEditorClasses();
