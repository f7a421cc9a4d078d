// The notebook sequence figure: a set of sequences kept in a notebook and shown through an
// embedded sequence editor.
//
// TSequenceView is a data figure (figure kind 15, view 10114) that owns its own sequence tree,
// alignment display settings and sequence format, and shows them through a TSequenceViewer, a
// sequence editor made from view 10004 as its subview 'nsed'. It is made when several sequences
// are pasted or dropped into a notebook (TSequenceEditorView::MakeSequenceFigure). While it is
// edited in place or open in its own window the editor's residue pane has scroll bars, and the
// figure is 15 larger at the bottom and right to hold them. Fit to Content (11803) sizes it to
// the editor's content, an undoable command of the notebook. Printed on its own, the editor's
// printing view prints it.
//
// Stream, after the data figure's: one byte of sequence kind (1 DNA, 2 peptide), the tree, the
// alignment settings, the 32-byte format, then the editor's layout (panes and selection).
#pragma once

#include <memory>

#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequencePrinter.h"
#include "ui/PictView.h"

class TAlignmentInfo;
class TScrollBar;
class TSequenceFormat;
class TSequenceTree;
class TSequenceViewer;

constexpr ResID kSequenceViewerView = 10004;
constexpr IDType kSequenceViewerID = 'nsed';
constexpr int16_t kSequenceFigureMenu = 118;
constexpr int16_t kSequenceFigureDescription = 13;  // of string list 10010
constexpr int16_t kSequenceFigureNoteItem = 3;      // of the figure notes (ui/DrawingUtilities.h)

// The commands of the sequence figure's menu.
enum : CommandNumber {
  kFigureSequenceInfoCommand = 11801,
  kFigureSequenceFormatCommand = 11802,
  kFitSequenceFigureCommand = 11803,
  kFigurePanesMenuCommand = 12000,
  kFigureToggleOverviewCommand = 12001,
  kFigureToggleRulerCommand = 12002,
  kFigureToggleIndexCommand = 12003,
  kFigureToggleNamesCommand = 12004,
  kFigureToggleNumbersCommand = 12005,
  kFigureAlignmentMenuCommand = 12100,
  kFigureToggleConsensusCommand = 12101,
  kFigureToggleScoreCommand = 12102,
  kFigureToggleShadingCommand = 12103,
  kFigureEditAdornmentCommand = 12104,
};

class TSequenceView : public TDataView {
 public:
  TSequenceView();
  // The data figure's copy with its own copies of the tree, settings and format, shown by a
  // viewer of its own in the other's layout.
  TSequenceView(const TSequenceView& other, TEventHandler* handler);
  ~TSequenceView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceView(*this, handler); }

  int32_t GetClassID() const override { return 0x100015; }
  int16_t GetClipboardKind() override { return 15; }
  int16_t GetViewMenuID() override { return kSequenceFigureMenu; }
  Str255 GetDescription() override;
  bool ProvidesFlavor(OSType flavor) override;

  void DidCreateFromResource() override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;

  // The figure takes the object (counted) and hands it to the viewer; a figure without a viewer
  // is a broken contract, after it took the object.
  void SetSequenceTree(TSequenceTree* tree);
  void SetAlignmentInfo(std::shared_ptr<TAlignmentInfo> info);
  void SetSequenceFormat(std::shared_ptr<TSequenceFormat> format);
  TSequenceTree* GetSequenceTree() const { return fTree; }
  TAlignmentInfo* GetAlignmentInfo() const { return fAlignment.get(); }
  TSequenceFormat* GetSequenceFormat() const { return fFormat.get(); }
  TSequenceViewer* GetViewer() const { return fViewer; }
  // The viewer going away.
  void ForgetViewer() { fViewer = nullptr; }

  // The bounds take the size of the residue pane's whole content with the side panes beside and
  // above it, keeping the top-left (FittedBounds).
  virtual void SizeToEditor(bool redraw);
  VRect FittedBounds() const;

  void SetBounds(const VRect& bounds, bool redraw) override;
  // A figure in a notebook shorter than its editor's content (and not edited) shows whole line
  // bands down to a note that says which positions it shows, so that what it prints is never
  // taken for all of the sequences. Empty when it shows them all.
  const VRect& GetNote() const { return fNote; }
  void DrawShape() override;
  void BeginEditing() override;
  void EndEditing() override;
  bool IsEditing() const override;
  void SetActive(bool active) override;
  void SetParent(MFigureContainer* parent) override;
  void DoActivate(bool active) override;
  void AttachPrintHandler() override;
  void DetachPrintHandler() override;
  TView* GetPrintView() override;
  TView* GetTargetView() override;
  void SetDocument(TDocument* document) override;

  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  void WriteSelection(CStream_AC& stream) override;
  // Text pasted into the figure becomes a new sequence; its text is every sequence's residues.
  void PasteText(CStream_AC& stream) override;
  void WriteText(CStream_AC& stream) override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const override;
  // Whether one of its sequences keeps its residues in one of the streams.
  bool KeepsDataInStreams(const std::set<uint16_t>& streams) override;

 private:
  TSequenceViewer& NeedViewer() const;
  // The viewer made from its view resource, as the figure's subview at the figure's size.
  void MakeViewer();
  // The viewer's panes and selection as the layout gives them, at the figure's size.
  void ApplyViewerLayout(const SequenceEditorLayout& layout);
  void ReleaseTree();
  // Grows (or with a negative amount shrinks) the bounds at the bottom and right while the
  // viewer keeps its own frame.
  void GrowBoundsHoldingViewer(int32_t amount);
  // The viewer's frame and the note under it; true when the note changed.
  bool LayOutViewer();

  TSequenceViewer* fViewer = nullptr;
  TSequenceTree* fTree = nullptr;
  std::shared_ptr<TAlignmentInfo> fAlignment;
  std::shared_ptr<TSequenceFormat> fFormat;
  VRect fNote;
};

class TSequenceViewer : public TSequenceEditorView {
 public:
  TSequenceViewer() = default;
  TSequenceViewer(const TSequenceViewer& other, TEventHandler* handler);
  ~TSequenceViewer() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceViewer(*this, handler); }

  int16_t GetViewMenuID() override { return 0; }
  TSequenceView* GetFigure() const { return fFigure; }
  void SetFigure(TSequenceView* figure) { fFigure = figure; }
  Str255 GetEditorTitle() const override;

  // The residue pane's scroller gets a 16-pixel scroll bar outside each edge that has none, and
  // the viewer grows by 15 at the bottom and right to hold them (its panes keep their size).
  virtual void ShowScrollBars();
  virtual void HideScrollBars();
  virtual bool HasScrollBars() const;

  void SetFrame(const VRect& frame, bool invalidate) override;
  // The splitters end above the horizontal scroll bar while there is one.
  int32_t SplitterBottomInset() const override { return HasScrollBars() ? kFigureScrollBarRoom : 0; }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  // A character typed while the editor itself has the keys goes in at the caret of the sequence
  // being edited (the figure opened for editing again keeps its caret); while none is (the figure
  // just opened has no caret) it is refused, saying where to click. Either way the keys went
  // nowhere without a word.
  bool DoKeyEvent(TToolboxEvent* event) override;

 private:
  // Changes the viewer's frame by the amount at the bottom and right while the residue scroller
  // and the side panes' scrollers keep their size.
  void GrowHoldingPanes(int32_t amount);
  void PlaceScrollBars();

  TSequenceView* fFigure = nullptr;
  TScrollBar* fBars[2] = {nullptr, nullptr};
};

// Prints a sequence figure's editor: the job takes the figure's name when it has one.
class TNotebookSequencePrinter : public TSequencePrinter {
 public:
  TNotebookSequencePrinter(TDocument* document, TSequencePrintingView* view, const std::string& title);
  std::string GetJobName() override;
  const std::string& GetTitle() const { return fTitle; }

 private:
  std::string fTitle;
};

// Shortens the format's lines, by whole groups and to one group at the least, until a line is no
// wider than the width (pixels); the metrics follow.
void FitLinesToWidth(TSequenceFormat& format, int32_t width);

void RegisterSequenceFigureClasses();
