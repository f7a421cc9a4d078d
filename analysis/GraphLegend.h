// The graph legend: a text part along the bottom of an output group that names the plots of the
// graph and shows a short sample of each plot's pen, in equal columns, one per entry. Clicking an
// entry selects it (never the legend as a whole: its selector behaviour is removed at creation);
// the format menus then act on that entry's plot, and the legend redraws when a plot's format
// changes (1100). Subclasses choose the entries, their texts and their plots.
#pragma once

#include "analysis/OutputParts.h"

class TGraphPlot;

class TGraphLegend : public TOutputLabel {
 public:
  TGraphLegend() = default;
  TGraphLegend(const TGraphLegend& other, TEventHandler* handler)
      : TOutputLabel(other, handler), fSelectedEntry(other.fSelectedEntry) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TGraphLegend(*this, handler); }

  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // Entry 1 'grph', 2 'grp2', any other 'grp3', found depth first from the superview.
  virtual TGraphPlot* GetPlot(int32_t n);
  virtual int32_t GetEntryCount() { return 1; }
  // The string list whose item n names entry n.
  virtual ResID GetStringListID() { return 0; }
  bool IsPartSelected() override;
  void SetPartSelected(bool on) override;
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;

  void DidCreateFromResource() override;
  void SetResultsItem(TAnalysisResults* item) override;
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
  void GetContentRect(Rect& rect) override;
  void GetHighlightRegion(RgnHandle region) override;
  void DeselectAll(bool redraw) override;
  void Draw(const VRect& area) override;
  Str255 GetText() override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;

  // The column of entry n (QuickDraw coordinates).
  Rect GetEntryRect(int32_t n);
  int16_t GetSelectedEntry() const { return fSelectedEntry; }

 private:
  int16_t fSelectedEntry = 0;
};
