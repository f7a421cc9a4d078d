// The notebook view of a helical wheel: the wheel ('plot'), the title at the top and two legend
// entries side by side at the bottom (user value 0 the negative entry, 1 the positive one). The
// wheel draws with the integer geometry of HelicalWheel.h; its numbers, guide rings and their
// placement are its THelicalPrefs. A legend entry shows a sample mark in its sign's colour and
// fill with the legend description's text; changing an entry's colour or fill through the format menus
// changes the results' colours, and the wheel redraws with them at once. The results do not store
// the colours and fills: the entries' format values do (the colour as the pen colour), in the style
// sheet a notebook keeps, and give them back to the results when it is opened again.
//
// Format data (big-endian): plot int16 font, size, int32 applicable, set and uniform face bits,
// text colour and pen colour (three int16 each), then the options as THelicalPrefs::WriteFormat;
// legend colour copy (three int16), int16 font, size, the three face words, byte fill flag and
// the 8-byte fill pattern of its sign.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/GraphResults.h"
#include "analysis/OutputParts.h"

class THelicalPrefs;
class THelicalResults;
class T2DGraphPoints;

constexpr IDType kHelicalPlotID = 'plot';
// What a double-click on a legend entry selects first in the format window.
constexpr int16_t kFormatLegendPart = 5;

// Draws the wheel of the points in the box of the current port with the results' colours and the
// options; answers the ring spacing used.
int16_t DrawHelicalWheel(const Rect& box, T2DGraphPoints& points, THelicalResults& results, const THelicalPrefs& options,
                         const CPartTextStyle& text);

class THelicalPlot : public TOutputPart {
 public:
  THelicalPlot();
  THelicalPlot(const THelicalPlot& other, TEventHandler* handler);
  ~THelicalPlot() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new THelicalPlot(*this, handler); }

  void DidCreateFromResource() override;
  void SetResultsItem(TAnalysisResults* item) override;
  bool TakesResults(TAnalysisResults* item) override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  void Draw(const VRect& area) override;
  int16_t GetSelectionKind() override { return kFormatPlotPart; }
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;

  // Sets the results' edited flag and redraws.
  virtual void MarkEdited();
  // The ring spacing and inner radius for the plot's extent (1 without results).
  virtual int16_t GetRingSpacing();
  virtual int16_t GetInnerRadius();
  // The ring spacing of a plot whose smaller side would be `side` pixels.
  int16_t RingSpacingFor(int16_t side) const;

  THelicalPrefs& Options() { return *fOptions; }
  THelicalResults* Results() const;
  const CPartTextStyle& GetTextStyle() const { return fText; }

 private:
  std::unique_ptr<THelicalPrefs> fOptions;
  T2DGraphPoints* fPoints = nullptr;
  CPartTextStyle fText = CPartTextStyle::OfSize(7);  // its colour: the numbers and guide rings
  RGBColor fPenColor{0, 0, 0};
  Pattern fPattern{};
  int16_t fRingSpacing = 0;
};

// The title above the wheel: the results' title format.
class THelicalTitle : public TOutputTitle {
 public:
  THelicalTitle() = default;
  THelicalTitle(const THelicalTitle& other, TEventHandler* handler) : TOutputTitle(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new THelicalTitle(*this, handler); }
};

class THelicalLegend : public TOutputLabel {
 public:
  THelicalLegend() = default;
  THelicalLegend(const THelicalLegend& other, TEventHandler* handler)
      : TOutputLabel(other, handler), fColor(other.fColor) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new THelicalLegend(*this, handler); }

  void SetResultsItem(TAnalysisResults* item) override;
  bool TakesResults(TAnalysisResults* item) override;
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
  void GetContentRect(Rect& rect) override { rect = ViewToQDRect(GetExtent()); }
  void Draw(const VRect& area) override;
  int16_t GetTextHeight() override;
  Str255 GetText() override;
  int16_t GetSelectionKind() override { return kFormatLegendPart; }
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;

  virtual void Redraw();
  virtual int16_t GetLegendWidth();
  bool IsPositiveEntry() const { return fUserValue != 0; }

 private:
  // The wheel and the results when the legend is to be shown (both null otherwise).
  THelicalPlot* ShownPlot() const;
  THelicalResults* HelicalResults() const;

  RGBColor fColor{0, 0, 0};
};

class THelicalResultsView : public TResultsView {
 public:
  THelicalResultsView() = default;
  THelicalResultsView(const THelicalResultsView& other, TEventHandler* handler) : TResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new THelicalResultsView(*this, handler); }
  // The legend description, the wheel's options and the title format in one window.
  bool EditResultsFormat() override;
};

void RegisterHelicalWheelViewClasses();
