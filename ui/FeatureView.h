// The feature-map figure: a data figure (ui/PictView.h) that wraps the feature map of one
// sequence, the pane 'sqft' of its view hierarchy. The figure hands text, format and selection
// work to the pane, gives the pane's scroller scroll bars while the figure is edited in place
// (its content bounds are then 15 larger to the bottom and right), follows the pane's size, and is
// drawn from its cached picture while it is not edited. It is made when a single sequence is
// pasted or dropped into a notebook (MakeFeatureFigure).
//
// The pane is the sequence editor's feature view, which lies above this layer: it derives from
// TFeatureMapPane, and what a paste offers of its sequence comes through MFeatureClip.
//
// Stream: the data figure's, then the pane's own stream.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "ui/PictView.h"

class TScrollBar;

constexpr CommandNumber cFitFeatureMap = 11305;
constexpr int16_t kNucleotideViewMenu = 113;
constexpr int16_t kPeptideViewMenu = 116;
constexpr uint32_t kTreeFlagNoFeatureFigure = 0x100;
// The note under a map taller than its figure: items 1 and 2 of string list 10013 (^0 to ^1 the
// residues shown, ^2 to ^3 the sequence's).
constexpr int16_t kFeatureMapNoteItem = 1;

// The feature map inside a feature figure.
class TFeatureMapPane : public TDocumentView {
 public:
  using TDocumentView::TDocumentView;
  struct PositionColumns {
    bool leftShown = false, rightShown = false;
    int16_t leftNumberWidth = 0, rightNumberWidth = 0;
    int16_t gap = 0;
    int16_t leftAreaWidth = 0, rightAreaWidth = 0;
  };
  // The width lines are laid out in.
  virtual void SetLayoutWidth(int32_t width) = 0;
  // 1 a nucleotide sequence, 2 a peptide, anything else none shown.
  virtual int16_t GetSequenceKind() const = 0;
  virtual void MeasurePositionColumns() = 0;
  virtual PositionColumns GetPositionColumns() const = 0;
  // The bottom of the last whole line that ends at or above v (the pane's coordinates); 0 when
  // none does.
  virtual int32_t WholeLinesBottom(int32_t v) const = 0;
  // The residue numbers of the lines from top to bottom (the pane's coordinates: the lines whose
  // tops lie there, else the one line holding top), and of the sequence's first and last residue;
  // false without lines.
  struct ShownResidues {
    int32_t first = 0, last = 0;
    int32_t sequenceFirst = 0, sequenceLast = 0;
  };
  virtual bool GetShownResidues(int32_t top, int32_t bottom, ShownResidues& shown) const = 0;
  // The enclosing figure lays the pane out again when the map changes height.
  void SetFrame(const VRect& frame, bool invalidate) override;
  // Whether the map's sequence keeps its residues in one of the document's streams of the ids.
  virtual bool KeepsDataInStreams(const std::set<uint16_t>& streams) {
    (void)streams;
    return false;
  }
};

// The pasted sequences a feature figure is made from.
class MFeatureClip {
 public:
  virtual ~MFeatureClip();
  virtual int32_t CountSequences() = 0;  // -1: no sequence tree
  virtual uint32_t GetTreeFlags() = 0;
  virtual int16_t GetSequenceKind() = 0;
  // The pane shows a copy of the sequence in the clip's sequence format.
  virtual void ShowSequenceIn(TFeatureMapPane& pane) = 0;
  // Height and width of the clip's content view.
  virtual VPoint GetContentSize() = 0;
  virtual Str255 GetSequenceName() = 0;
  // The sequence's styled comment (the caller's handle), or null.
  virtual Handle CopyCommentData() = 0;
  // A sequence figure of all the clip's sequences in the document, no larger than largestSize
  // (v, h); the caller owns it. Null from a clip that cannot make one.
  virtual TChildView* MakeSequenceFigure(TDocument* document, const VPoint& largestSize);
};

// The adorner that shows an embedded view's own selection while its figure is active (one
// instance shared by the figures that embed a document view).
TAdorner* GetEmbeddedSelectionAdorner();

// Dragged sequences arrive as the bytes of a sequence flavour; the module that knows their form
// installs the reader that makes a clip (a view that is an MFeatureClip) of them at start-up.
using SequenceClipReader = TView* (*)(OSType flavor, const std::string& bytes);
void SetSequenceClipReader(SequenceClipReader reader);
// The clip of a sequence flavour's bytes (the caller owns it), or null when no reader is
// installed or the bytes hold no clip.
std::unique_ptr<TView> ReadSequenceClip(OSType flavor, const std::string& bytes);

class TFeatureView : public TDataView {
 public:
  TFeatureView();
  TFeatureView(const TFeatureView& other, TEventHandler* handler);
  ~TFeatureView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TFeatureView(*this, handler); }

  int32_t GetClassID() const override { return 0x100008; }
  void AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  void PasteText(CStream_AC& stream) override;
  void WriteText(CStream_AC& stream) override;
  bool ProvidesFlavor(OSType flavor) override {
    return flavor == 'NUCL' || flavor == 'SEQV' || flavor == kTextFlavor || TAbstractPictView::ProvidesFlavor(flavor);
  }
  int16_t GetClipboardKind() override { return 14; }
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  void WriteSelection(CStream_AC& stream) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  int16_t GetViewMenuID() override { return fMenuID; }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void DidCreateFromResource() override;

  Str255 GetDescription() override;
  void AttachPrintHandler() override;
  void DetachPrintHandler() override;
  TView* GetPrintView() override { return fPane; }
  void SetActive(bool active) override;
  void DoActivate(bool active) override;
  TView* GetTargetView() override { return fPane; }
  VRect GetContentBounds() const override;
  void SetMagnification(int32_t code, bool redraw) override;
  void BeginEditing() override;
  void EndEditing() override;
  bool IsEditing() const override { return fVBar != nullptr || fHBar != nullptr; }
  void SetParent(MFigureContainer* parent) override;
  void SetBounds(const VRect& bounds, bool redraw) override;
  void SetContentBounds(const VRect& bounds, bool redraw) override;
  void SetDocument(TDocument* document) override;

  virtual void FitToContents(bool redraw);
  TFeatureMapPane* GetPane() const { return fPane; }
  bool KeepsDataInStreams(const std::set<uint16_t>& streams) override {
    return fPane != nullptr && fPane->KeepsDataInStreams(streams);
  }
  void SetMenuID(int16_t id) { fMenuID = id; }
  // A map taller than the figure in a notebook (not edited) is shown down to its last whole line,
  // and a note under it says which residues are shown: what the figure prints is never taken for
  // the whole sequence. Empty when the figure shows the whole map.
  const VRect& GetNote() const { return fNote; }
  // The frame and note follow the map's new height.
  void PaneHeightChanged();
  void DrawShape() override;

 private:
  TScroller* PaneScroller() const;
  void SetMenuFromPane();
  // The pane's scroller frame (at 100 %) and the note under it; true when either changed.
  bool LayOutPane();
  // Gives the pane's scroller its frame (the figure's coordinates); the scroll range and the scroll
  // bars follow it.
  void SetScrollerFrame(const VRect& frame);
  // The bars beside the scroller's right and bottom edges.
  void PlaceScrollBars();
  // Gives a copy the other figure's pane scroller with a copy of its map pane inside.
  void CopyPaneScroller(const TFeatureView& other, TEventHandler* handler);

  int16_t fMenuID = 0;
  TFeatureMapPane* fPane = nullptr;
  TScrollBar* fVBar = nullptr;
  TScrollBar* fHBar = nullptr;
  VRect fNote;
};

// A feature figure for a pasted single sequence, at most largestSize (v, h); null when the
// sequence asks for none. A clip without exactly one sequence is the logic error.
TFeatureView* MakeFeatureFigure(MFeatureClip& clip, TDocument* document, const VPoint& largestSize);

// The adorner that shows the selection of a pane inside a figure (one shared instance; panes add
// it at priority 127 while their figure is active or stands alone).
TAdorner* GetPaneSelectionAdorner();

void RegisterFeatureViewClasses();
