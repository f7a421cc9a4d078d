// Plots: the parts of a graph results view that draw one point set of a graph result through the
// result's axis formats. TGraphPlot draws a dot at each point; its kinds draw lines, bars,
// horizontal bars, coloured bands of set bits, tick marks, lines whose pen follows each point's
// tag, and lines with a reference line.
//
// Drawing costs what the pixels cost, not what the points cost: a plot draws only the points
// whose x falls in the area being drawn (found by bisection, plus 5 on each side for lines), and
// when more than two points share a pixel column it draws one vertical stroke per column from the
// lowest to the highest y of the points in that column. A whole genome's profile (millions of
// points) therefore draws as quickly as a short one in the same width.
//
// Plots grow while their run posts points: the next index remembers how far the plot has drawn,
// and change 1202 (points added) draws the new ones at once at 100 %, or invalidates their area in
// the results view's cached picture at other magnifications.
//
// Coordinates: a point (x, y) is drawn at h = plot left + pixel of x, v = plot bottom - pixel of y
// in the plot's own QuickDraw coordinates. Format data record (big-endian, no version): int16 pen
// size, red, green, blue, uint8 pattern flag, 8 pattern bytes (17 bytes).
#pragma once

#include <cstdint>

#include "analysis/OutputParts.h"
#include "ui/FormatString.h"

#include <memory>

class TAxisFormat;
class TGraphPoints;
struct GraphPoint;
class CPointSummary;
struct FinePoint;

// Patterns of reference lines (1 horizontal, 2 vertical).
constexpr ResID kReferenceLinePatterns = 1001;
// The alert of a plot whose data could not be read.
constexpr int32_t kPlotReadFailedError = -24999;
constexpr int32_t kPlotReadFailedMessage = -156071;

class TGraphPlot : public TOutputPart {
 public:
  TGraphPlot();
  TGraphPlot(const TGraphPlot& other, TEventHandler* handler);
  ~TGraphPlot() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TGraphPlot(*this, handler); }

  // Invalidates, in the results view's cached picture, the area of the points not drawn yet.
  virtual void DrawNewPoints();
  // The plot rectangle less the x axis overhang, narrowed to the pixels of points from and to.
  virtual void GetPlotRect(Rect& rect, int32_t from, int32_t to);
  virtual void DrawPoints(bool all, const VRect& area);
  // The points, and on the curve of a finished run that holds none, the note that says why.
  void Draw(const VRect& area) override;
  void DrawNothingFoundNote();
  // One vertical stroke per pixel column from fromH to toH (plot coordinates).
  virtual void DrawCondensed(int16_t fromH, int16_t toH);
  virtual void DrawRange(int32_t first, int32_t last);
  virtual bool CanDrawByArea() { return true; }
  virtual void GetIndexRange(const Rect& area, int32_t& first, int32_t& last);
  virtual void SetUpMapping();
  virtual void EndDraw() {}
  virtual void DrawPoint(int16_t h, int16_t v);
  virtual void DrawSegment(int16_t h, int16_t firstV, int16_t secondV);
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;

  void DidCreateFromResource() override;
  void SetResultsItem(TAnalysisResults* item) override;
  bool TakesResults(TAnalysisResults* item) override { return IsGraphResultsOrNone(item); }
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
  int16_t GetSelectionKind() override { return 4; }
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;

  TGraphPoints* GetPoints() const { return fPoints; }
  int32_t GetNextIndex() const { return fNextIndex; }
  const RGBColor& GetColor() const { return fPen.color; }
  const FillPatternRecord& GetPattern() const { return fPen.pattern; }
  int16_t GetPenSize() const { return fPenSize; }
  void SetPen(const RGBColor& color, const FillPatternRecord& pattern, int16_t size) {
    fPen.color = color;
    fPen.pattern = pattern;
    fPenSize = size;
  }
  const Rect& GetPlotRectangle() const { return fPlotRect; }

 protected:
  // The point's pixel position in the plot, and its exact position between pixels.
  Point PixelOf(const GraphPoint& point) const;
  FinePoint ExactPixelOf(const GraphPoint& point) const;
  int16_t XPixel(float x) const;
  int16_t YPixel(float y) const;
  TGraphResults& RequireGraph() const;
  // Points that could not be read while drawing (a damaged document): the run is marked failed and
  // the user told once, when the drawing is over (ShowAnalysisErrorAfterDrawing).
  void TellUnreadablePointsOnce();
  // The plot's extent in QuickDraw coordinates, less the overhang of the x axis beside it.
  Rect ExtentLessOverhang() const;
  void ForgetData();

  int32_t fNextIndex = 1;
  Rect fPlotRect{0, 0, 0, 0};
  TGraphPoints* fPoints = nullptr;
  TAxisFormat* fXAxis = nullptr;
  TAxisFormat* fYAxis = nullptr;
  CPartPen fPen;
  int16_t fPenSize = 1;
  // The smallest and largest y of every block of points, kept while the points grow, so that a
  // dense drawing reads blocks instead of points.
  std::unique_ptr<CPointSummary> fSummary;
};

class TLinePlot : public TGraphPlot {
 public:
  TLinePlot() = default;
  TLinePlot(const TLinePlot& other, TEventHandler* handler) : TGraphPlot(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TLinePlot(*this, handler); }
  void GetIndexRange(const Rect& area, int32_t& first, int32_t& last) override;
  void DrawPoint(int16_t h, int16_t v) override;
  // The line through the points' pixels; a picture being recorded (a printed page) also keeps
  // their exact places, so that the curve prints as smoothly as the printer draws.
  void DrawRange(int32_t first, int32_t last) override;
};

class TThinLinePlot : public TLinePlot {
 public:
  TThinLinePlot() = default;
  TThinLinePlot(const TThinLinePlot& other, TEventHandler* handler) : TLinePlot(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TThinLinePlot(*this, handler); }
  void SetUpMapping() override;
};

class TLinePlotWithRef : public TLinePlot {
 public:
  TLinePlotWithRef() = default;
  TLinePlotWithRef(const TLinePlotWithRef& other, TEventHandler* handler) : TLinePlot(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TLinePlotWithRef(*this, handler); }
  void SetUpMapping() override;
};

class TLinePlotWithVerticalRef : public TLinePlot {
 public:
  TLinePlotWithVerticalRef() = default;
  TLinePlotWithVerticalRef(const TLinePlotWithVerticalRef& other, TEventHandler* handler) : TLinePlot(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TLinePlotWithVerticalRef(*this, handler); }
  void SetUpMapping() override;
};

class TBarPlot : public TGraphPlot {
 public:
  TBarPlot() = default;
  TBarPlot(const TBarPlot& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TBarPlot(*this, handler); }
  void DidCreateFromResource() override;
  void SetUpMapping() override;
  void DrawPoint(int16_t h, int16_t v) override;
  void DrawSegment(int16_t h, int16_t firstV, int16_t secondV) override;
  int16_t GetHalfWidth() const { return fHalfWidth; }
  int16_t GetGap() const { return fGap; }

 protected:
  // The bar step in pixels of the axis along which the bars stand side by side.
  void SetUpBars(const TAxisFormat& along);
  void FillAndFrame(const Rect& bar);

  int16_t fBaseline = 0;
  int16_t fHalfWidth = 0;
  int16_t fGap = 0;
  int16_t fPreviousEdge = 0;
  bool fFirstBar = false;
};

class THorizontalBarPlot : public TBarPlot {
 public:
  THorizontalBarPlot() = default;
  THorizontalBarPlot(const THorizontalBarPlot& other, TEventHandler* handler) : TBarPlot(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new THorizontalBarPlot(*this, handler); }
  void SetUpMapping() override;
  void DrawRange(int32_t first, int32_t last) override;
  void DrawPoint(int16_t h, int16_t v) override;
  void DrawCondensed(int16_t fromH, int16_t toH) override;
  bool CanDrawByArea() override { return false; }
};

class TBinaryPlot : public TGraphPlot {
 public:
  TBinaryPlot() = default;
  TBinaryPlot(const TBinaryPlot& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TBinaryPlot(*this, handler); }
  void SetUpMapping() override;
  void DrawRange(int32_t first, int32_t last) override;
  bool CanDrawByArea() override { return false; }
  // Also listens to the 'grph' plots of groups (1, 1) to (4, 1), whose colours its bands take.
  void SetResultsItem(TAnalysisResults* item) override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  virtual void DrawRun(int16_t h, int16_t flags, bool joined);
  const RGBColor& GetBandColor(int32_t n) const { return fColors[n - 1]; }

 private:
  void TakeBandColors();

  int16_t fHalfWidth = 0;
  int16_t fBands[5] = {0, 0, 0, 0, 0};
  RGBColor fColors[4] = {};
  int16_t fPreviousEdge = 0;
};

class TAmbiguousPlot : public TGraphPlot {
 public:
  TAmbiguousPlot() = default;
  TAmbiguousPlot(const TAmbiguousPlot& other, TEventHandler* handler) : TGraphPlot(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TAmbiguousPlot(*this, handler); }
  void DrawRange(int32_t first, int32_t last) override;
  bool CanDrawByArea() override { return false; }
};

// The chain of a secondary-structure prediction drawn as squiggles, each run in the colour of its
// state's curve, kept kChainMargin pixels inside its part.
class TColoredLinePlot : public TGraphPlot {
 public:
  static constexpr int16_t kChainMargin = 8;
  TColoredLinePlot() = default;
  TColoredLinePlot(const TColoredLinePlot& other, TEventHandler* handler) : TGraphPlot(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TColoredLinePlot(*this, handler); }
  void SetUpMapping() override;
  void DrawRange(int32_t first, int32_t last) override;
  bool CanDrawByArea() override { return false; }
  virtual void LineToInColor(int16_t h, int16_t v, const RGBColor& color);

 private:
  TGraphPlot* fSources[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The 'grph' plot of output group (n, 1) of the results view that holds the part; null when the
// view, the group or the plot is missing.
TGraphPlot* FindGroupPlot(TView* part, int32_t n);
