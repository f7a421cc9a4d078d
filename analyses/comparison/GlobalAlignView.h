// The notebook view of a global alignment: a title band and a container whose scroller holds the
// alignment plot. The view's menu switches the parameters, the alignment and the class symbols on
// and off and opens the colours dialog; the view gives the clipboard and text export the alignment
// as text (Edit > Copy also while the alignment is double-clicked to be worked in), prints the
// plot with page breaks between blocks, and, while edited in place, shows scroll bars so that a
// long alignment can be scrolled inside the notebook. When a run finishes the view grows to show
// the whole alignment, within the height of a page.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/OutputParts.h"
#include "analysis/ResultsView.h"
#include "ui/ViewPrinter.h"

class TGlobalAlignPlot;
class TScrollBar;
class TScroller;

// Commands of the alignment view.
enum : CommandNumber {
  cShowAlignmentParameters = 32100,
  cShowAlignment = 32101,
  cAlignmentColors = 32102,
  cShowClassSymbols = 32103,
};
constexpr int16_t kGlobalAlignMenuID = 20009;

class TGlobalAlignTitle : public TOutputLabel {
 public:
  TGlobalAlignTitle() = default;
  TGlobalAlignTitle(const TGlobalAlignTitle& other, TEventHandler* handler) : TOutputLabel(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TGlobalAlignTitle(*this, handler); }
  void SetResultsItem(TAnalysisResults* item) override;
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
  bool IsLabelShown() override;
  Str255 GetText() override;
};

class TGlobalAlignContainer : public TOutputPart {
 public:
  TGlobalAlignContainer() = default;
  // The framework's scroller makes no copy of itself, so a copied container would lose the plot
  // with it (a copied or pasted alignment showing and writing nothing): the copy makes the
  // scroller again around a copy of the plot.
  TGlobalAlignContainer(const TGlobalAlignContainer& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TGlobalAlignContainer(*this, handler); }
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void DeselectAll(bool redraw) override;
  void SetAnalysis(TAnalysis* analysis) override;
  void SetResultsItem(TAnalysisResults* item) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
  void SetFrame(const VRect& frame, bool invalidate) override;
  bool HoldsOtherViews() const override { return true; }

  TGlobalAlignPlot* GetPlot() const;
  TScroller* GetScroller() const;
  // The scroller fills the container (less the scroll bar's room while edited in place); the plot
  // takes the width and height of the alignment in it. An alignment taller than the container (not
  // edited in place) shows the blocks that fit whole, and a note under them says which columns
  // they are and how to see the others.
  void LayoutPlot();
  void Draw(const VRect& area) override;
  // The note's strip (container coordinates), empty while the whole alignment shows.
  const VRect& GetCutNote() const { return fCutNote; }
  // The note's two lines; empty while the whole alignment shows.
  std::vector<Str255> CutNoteLines() const;

 private:
  VRect fCutNote;
  int64_t fFirstShownColumn = 0;  // from 1
  int64_t fLastShownColumn = 0;
  int64_t fColumns = 0;
};

// Prints the plot, breaking pages between its lines and blocks.
class TGlobalAlignPrinter : public TViewPrinter {
 public:
  TGlobalAlignPrinter(TGlobalAlignPlot* plot, const std::string& title);
  VCoordinate AdjustPageBreak(VHSelect vhs, VCoordinate previousBreak, VCoordinate proposed, bool automatic) override;

 private:
  TGlobalAlignPlot* fPlot;
};

class TGlobalAlignResultsView : public TResultsView {
 public:
  TGlobalAlignResultsView();
  TGlobalAlignResultsView(const TGlobalAlignResultsView& other, TEventHandler* handler)
      : TResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TGlobalAlignResultsView(*this, handler); }

  void WriteText(CStream_AC& stream) override;
  bool ProvidesFlavor(OSType flavor) override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void AttachPrintHandler() override;
  void DetachPrintHandler() override;
  TView* GetPrintView() override;
  void BeginEditing() override;
  void EndEditing() override;
  bool IsEditing() const override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  int32_t GetMinimumPartHeight() override { return 50; }
  int16_t GetResultsMenuID() override { return kGlobalAlignMenuID; }
  // The title format of the result in the result-formatting window.
  bool EditResultsFormat() override;

  TGlobalAlignPlot* GetPlot() const;
  TGlobalAlignContainer* GetContainer() const;
  // Grows (never shrinks) the view to the height that the whole alignment needs, within a page.
  void FitHeightToAlignment();

 private:
  TScrollBar* fVBar = nullptr;
  TScrollBar* fHBar = nullptr;
};

void RegisterGlobalAlignViewClasses();
