// Graph axes and grids. The axis part draws one axis of a graph result (the axis line, major and
// minor ticks and tick labels, as the result's axis format asks) walking the ticks through the
// format's tick iterator; the grid part draws lines across the plot area at the same ticks. The
// axis reserves its thickness and the room its end labels need (its overhang); plots and grids
// fill what is left, so the plot rectangle, the axis line and the grid line up.
//
// Tick labels of a vertical axis get as many digits as it takes for neighbouring labels to differ
// and, on a numeric axis in fixed notation, for no label to round its tick's value (ticks at 0.25
// apart read 0.75, not 0.8) (the stored numeric format keeps its digits; only the working one is
// raised), up to
// kMaxAxisLabelDigits: labels that no number of digits tells apart (two ticks of one residue, two
// equal text labels) stop the search there.
//
// Format data records (big-endian, no version): axes uint8 style, uint8 suffix, int16 digits,
// int16 red, green, blue, int16 font, size, int32 applicable, set, uniform (26 bytes); grids
// int16 red, green, blue, uint8 pattern flag, 8 pattern bytes (15 bytes).
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/OutputParts.h"
#include "platform/core/Exceptions.h"
#include "ui/NumericFormat.h"

class CAxisTickIterator;

constexpr int16_t kMaxAxisLabelDigits = 9;
// The numeric format of the axes' labels until the user chooses one: fixed, no digits.
inline constexpr NumericFormat kAxisNumericFormat{kFixedNumbers, 0, 0};

class TGraphAxis : public TOutputPart {
 public:
  TGraphAxis() = default;
  TGraphAxis(const TGraphAxis& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TGraphAxis(*this, handler); }

  void Draw(const VRect& area) override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // How far tick labels reach past the ends of the axis line.
  virtual int16_t GetOverhang() { return 0; }
  // The band the axis needs across its direction.
  virtual int16_t GetThickness();
  virtual void GetColor(RGBColor& color) { color = fStyle.color; }
  virtual void GetGridPattern(FillPatternRecord& pattern);
  // The widest label (vertical) or the line height (horizontal), in the current port's text.
  virtual int16_t GetLabelSize();
  virtual void SetUpDrawing();
  virtual void EndDrawing() {}
  virtual void DrawCurrentTick() {}
  virtual bool HasMoreTicks() { return false; }
  virtual void DrawAxisLine() {}

  void SetResultsItem(TAnalysisResults* item) override;
  bool TakesResults(TAnalysisResults* item) override { return IsGraphResultsOrNone(item); }
  int16_t GetSelectionKind() override { return IsHorizontalCode() ? 2 : 3; }
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;

  TAxisFormat* GetAxisFormat() const { return fFormat; }
  const NumericFormat& GetNumericFormat() const { return fNumeric; }
  const NumericFormat& GetWorkingFormat() const { return fWorking; }
  void SetNumericFormat(const NumericFormat& format) { fNumeric = fWorking = format; }
  void SetTextStyle(const CPartTextStyle& style) { fStyle = style; }

 protected:
  TAxisFormat* fFormat = nullptr;
  Rect fAxisRect{0, 0, 0, 0};
  CPartTextStyle fStyle = CPartTextStyle::OfSize(10);
  NumericFormat fNumeric = kAxisNumericFormat;
  NumericFormat fWorking = kAxisNumericFormat;
};

class TGeneralAxis : public TGraphAxis {
 public:
  TGeneralAxis();
  TGeneralAxis(const TGeneralAxis& other, TEventHandler* handler);
  ~TGeneralAxis() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TGeneralAxis(*this, handler); }

  int16_t GetOverhang() override;
  void SetUpDrawing() override;
  void EndDrawing() override;
  void DrawCurrentTick() override;
  bool HasMoreTicks() override;
  void DrawAxisLine() override;
  virtual void DrawTick(int16_t pixel, bool major);
  // A label that would come nearer than a digit's width to the label drawn before it is left out
  // (its tick stays): long axes, whose labels are wide, keep them apart. Ticks outside the shown
  // range (the first of a round alignment) are not drawn, but their labels take their places in
  // that spacing.
  virtual void DrawTickLabel(int16_t pixel, const Str255& label, bool major);

 private:
  // The box a tick's label is drawn in, and the span it takes along the axis.
  void PlaceTickLabel(int16_t pixel, const Str255& label, bool major, Rect& box, int32_t& start, int32_t& end);
  // Takes the span for a label unless it comes too near the last one taken.
  bool ClaimLabelSpace(int32_t start, int32_t end);
  int16_t fHalfFontHeight = 0;
  int16_t fLinePosition = 0;
  std::unique_ptr<CAxisTickIterator> fTicks;
  // Where the last label drawn lies along the axis (left to right, or top to bottom).
  bool fHasDrawnLabel = false;
  int32_t fDrawnLabelStart = 0;
  int32_t fDrawnLabelEnd = 0;
};

class TGraphGrid : public TOutputPart {
 public:
  TGraphGrid() = default;
  TGraphGrid(const TGraphGrid& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TGraphGrid(*this, handler); }

  void Draw(const VRect& area) override;
  // The colour and pattern of the axis beside the grid ('xaxs' or 'yaxs'); left as given without.
  virtual void GetColor(RGBColor& color);
  virtual void GetPattern(FillPatternRecord& pattern);
  virtual void DrawGrid(const VRect& area, bool highlighted);

  void SetResultsItem(TAnalysisResults* item) override;
  bool TakesResults(TAnalysisResults* item) override { return IsGraphResultsOrNone(item); }
  void GetContentRect(Rect& rect) override;
  // Clicks pass through the grid to the plot under it.
  bool ContainsPoint(const VPoint& where) override { (void)where; return false; }
  void DoHighlightSelection(HLState fromHL, HLState toHL) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;

 private:
  class TGraphAxis* FindAxis() const;

  TAxisFormat* fFormat = nullptr;
  CPartPen fPen;
};

// The plot area of a group: its extent inset by the larger margin on each side, less the
// overhang of its x axis 'xaxs' on the right. Plots and grids take it.
VRect PlotAreaOf(TView* group, const LayoutMargins& stacked, const LayoutMargins& overhang);

// The parts inside a container: the first with the identifier, depth first from it, checked-cast.
template <class Part>
Part* FindPart(TView* container, IDType id) {
  if (container == nullptr) return nullptr;
  TView* view = container->FindSubView(id);
  if (view == nullptr) return nullptr;
  auto* part = dynamic_cast<Part*>(view);
  if (part == nullptr) RequireThrow();
  return part;
}
