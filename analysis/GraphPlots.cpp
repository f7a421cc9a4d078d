/*
 * Draws the point sets of graph results as dots, lines, bars, bands, ticks or coloured runs. A
 * plot takes its points and axis formats from the results item; each drawing then sets pixel spans
 * and pen in SetUpMapping, narrows the indexes to the area where the plot allows it, and goes
 * through DrawRange, or through DrawCondensed when points far outnumber pixel columns. Subclasses
 * replace single steps of that path. Points that arrive later are drawn from fNextIndex on, or
 * their area is invalidated. The axis formats hold the pixel span, so it must be set before
 * positions are converted.
 */
#include "analysis/GraphPlots.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/GraphAxes.h"
#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Toolbox.h"
#include "platform/gfx/FineLines.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/PictView.h"

// ---- The block summary of a point set -------------------------------------------------------------

// Blocks of kBlockPoints points in order: the x of each block's first point, the smallest and the
// largest y of the block and the y of its last point. Built from the data stream in large reads
// and extended as points are added; a point set that shrank (cleared) is summarised again.
class CPointSummary {
 public:
  static constexpr int32_t kBlockPoints = 64;
  // Used when a pixel column holds at least this many points.
  static constexpr int32_t kDensePointsPerColumn = 4 * kBlockPoints;

  // Brings the summary up to the current point count. With 100 points there are two blocks, 1 to
  // 64 and 65 to 100; when the count grows to 130, the second is dropped and read again as 65 to
  // 128, and a third holds 129 and 130. The point set is recognised by its address and count
  // alone.
  void Update(TGraphPoints& points) {
    const int32_t count = points.GetCount();
    if (&points != fPoints || count < fCount) {
      fPoints = &points;
      fCount = 0;
      fFirstX.clear();
      fMinY.clear();
      fMaxY.clear();
      fLastY.clear();
    }
    if (count == fCount) return;
    // The last, partial block is summarised again with the new points.
    int32_t start = int32_t(fFirstX.size());
    if (fCount % kBlockPoints != 0) --start;
    fFirstX.resize(size_t(start));
    fMinY.resize(size_t(start));
    fMaxY.resize(size_t(start));
    fLastY.resize(size_t(start));
    std::vector<GraphPoint> block;
    for (int32_t first = start * kBlockPoints + 1; first <= count; first += kBlockPoints) {
      const int32_t n = std::min(kBlockPoints, count - first + 1);
      points.GetPoints(first, n, block);
      auto low = float(block[0].y), high = low;
      for (const GraphPoint& p : block) {
        low = std::min(low, float(p.y));
        high = std::max(high, float(p.y));
      }
      fFirstX.push_back(block[0].x);
      fMinY.push_back(low);
      fMaxY.push_back(high);
      fLastY.push_back(float(block.back().y));
    }
    fCount = count;
  }

  int32_t BlockCount() const { return int32_t(fFirstX.size()); }
  // The first block from `from` on whose first x is not below the value.
  int32_t FirstBlockAtOrAbove(double x, int32_t from) const {
    // The binary search needs the first x values in ascending order, and from must not exceed
    // BlockCount().
    return int32_t(std::lower_bound(fFirstX.begin() + from, fFirstX.end(), x) - fFirstX.begin());
  }
  float MinY(int32_t b) const { return fMinY[size_t(b)]; }
  float MaxY(int32_t b) const { return fMaxY[size_t(b)]; }
  float LastY(int32_t b) const { return fLastY[size_t(b)]; }

 private:
  TGraphPoints* fPoints = nullptr;
  int32_t fCount = 0;
  std::vector<double> fFirstX;
  std::vector<float> fMinY, fMaxY, fLastY;
};

namespace {

// The results view that holds the part, through its groups.
TResultsView* EnclosingResultsView(TView* part) {
  for (TView* v = part != nullptr ? part->GetSuperView() : nullptr; v != nullptr; v = v->GetSuperView())
    if (auto* results = dynamic_cast<TResultsView*>(v)) return results;
  return nullptr;
}

}  // namespace

// Goes up from the part to its results view, down to group n there, and takes the 'grph' plot in
// that group. A missing view, group or plot gives null, which callers must expect.
TGraphPlot* FindGroupPlot(TView* part, int32_t n) {
  TResultsView* results = EnclosingResultsView(part);
  if (results == nullptr) return nullptr;
  TOutputGroup* group = results->FindPartByID(n, 1);
  return group != nullptr ? FindPart<TGraphPlot>(group, 'grph') : nullptr;
}

// ---- TGraphPlot -----------------------------------------------------------------------------------

TGraphPlot::TGraphPlot() = default;

TGraphPlot::TGraphPlot(const TGraphPlot& other, TEventHandler* handler)
    : TOutputPart(other, handler),
      fNextIndex(other.fNextIndex),
      fPlotRect(other.fPlotRect),
      fPoints(other.fPoints),
      fXAxis(other.fXAxis),
      fYAxis(other.fYAxis),
      fPen(other.fPen),
      fPenSize(other.fPenSize) {}

// Defined here because deleting the summary needs the complete CPointSummary, whose definition
// lies above.
TGraphPlot::~TGraphPlot() = default;

void TGraphPlot::DidCreateFromResource() {
  TOutputPart::DidCreateFromResource();
  fPen = CPartPen();
}

TGraphResults& TGraphPlot::RequireGraph() const {
  TGraphResults* graph = AsGraphResults(fItem);
  if (graph == nullptr) RequireThrow();
  return *graph;
}

void TGraphPlot::ForgetData() {
  // The results may have replaced (and so destroyed) an axis format or the points since.
  StopDependingOn(fPoints);
  StopDependingOn(fXAxis);
  StopDependingOn(fYAxis);
  fPoints = nullptr;
  fXAxis = fYAxis = nullptr;
  // The summary knows its point set by address, and a new set could come to lie where the old one
  // was, so it must go with the points.
  fSummary.reset();
  fNextIndex = 1;
}

// Lets go of the old data before taking the new item, then registers as a dependent of the points
// and both axis formats, so that their changes arrive in DoUpdate. Without graph results the plot
// is left without data and just redraws.
void TGraphPlot::SetResultsItem(TAnalysisResults* item) {
  ForgetData();
  TOutputPart::SetResultsItem(item);
  TGraphResults* graph = AsGraphResults(item);
  if (graph == nullptr) {
    ForceRedraw();
    return;
  }
  // The low 16 bits of fUserValue name the data set, so 0x10002 means set 2; a value of 0 leaves
  // the choice to the enclosing output group, which must then exist.
  int32_t index = fUserValue & 0xFFFF;
  if (fUserValue == 0) {
    auto* group = dynamic_cast<TOutputGroup*>(GetSuperView());
    if (group == nullptr) RequireThrow();
    index = group->GetDataSetIndex();
  }
  // An index out of range leaves fPoints null and the plot empty, whereas a set of another type is
  // an error.
  if (index >= 1 && index <= graph->DataSets().GetCount()) {
    TDataSet* set = graph->GetDataSet(index);
    fPoints = dynamic_cast<TGraphPoints*>(set);
    if (fPoints == nullptr && set != nullptr) RequireThrow();
    if (fPoints != nullptr) fPoints->AddDependent(this);
  }
  fXAxis = graph->GetXAxis();
  fYAxis = graph->GetYAxis();
  if (fXAxis != nullptr) fXAxis->AddDependent(this);
  if (fYAxis != nullptr) fYAxis->AddDependent(this);
  ForceRedraw();
  fPlotRect = ViewToQDRect(GetExtent());
  if (fXAxis != nullptr) fXAxis->SetPixelSpan(fPlotRect, true);
  if (fYAxis != nullptr) fYAxis->SetPixelSpan(fPlotRect, false);
}

Rect TGraphPlot::ExtentLessOverhang() const {
  Rect r = ViewToQDRect(GetExtent());
  if (auto* axis = FindPart<TGraphAxis>(GetSuperView(), 'xaxs')) r.right = int16_t(r.right - axis->GetOverhang());
  return r;
}

void TGraphPlot::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  if (TView* super = GetSuperView()) SetFrame(PlotAreaOf(super, stacked, overhang), true);
}

void TGraphPlot::GetPlotRect(Rect& rect, int32_t from, int32_t to) {
  RequireGraph();
  rect = ExtentLessOverhang();
  if (fXAxis == nullptr || fPoints == nullptr) return;
  fXAxis->SetPixelSpan(rect, true);
  // Kept apart because rect.left is overwritten before the right edge is worked out from it.
  const int16_t left = rect.left;
  rect.left = int16_t(left + fXAxis->PositionToPixel(fPoints->GetPoint(from).x));
  rect.right = int16_t(left + fXAxis->PositionToPixel(fPoints->GetPoint(to).x));
}

FinePoint TGraphPlot::ExactPixelOf(const GraphPoint& point) const {
  return FinePoint{fPlotRect.bottom - fYAxis->PositionToExactPixel(point.y),
                   fPlotRect.left + fXAxis->PositionToExactPixel(point.x)};
}

int16_t TGraphPlot::XPixel(float x) const { return fXAxis->PositionToPixel(x); }
int16_t TGraphPlot::YPixel(float y) const { return fYAxis->PositionToPixel(y); }

Point TGraphPlot::PixelOf(const GraphPoint& point) const {
  // Axis pixels count upwards from the bottom while QuickDraw counts downwards: with the bottom at
  // 200 and a y pixel of 50, v is 150.
  return Point{int16_t(fPlotRect.bottom - YPixel(point.y)), int16_t(fPlotRect.left + XPixel(point.x))};
}

// Overrides call this first and then add reference lines, bar sizes or colours. The axis formats
// are fetched anew because the results may have replaced them, and the spans are set again because
// GetPlotRect sets the x span from a rectangle that leaves out the overhang.
void TGraphPlot::SetUpMapping() {
  fPlotRect = ViewToQDRect(GetExtent());
  TGraphResults& graph = RequireGraph();
  fXAxis = graph.GetXAxis();
  fYAxis = graph.GetYAxis();
  if (fXAxis == nullptr || fYAxis == nullptr) RequireThrow();
  fXAxis->SetPixelSpan(fPlotRect, true);
  fYAxis->SetPixelSpan(fPlotRect, false);
  PenNormal();
  PenSize(fPenSize, fPenSize);
  RGBForeColor(&fPen.color);
  PenPat(&fPen.pattern.pattern);
}

void TGraphPlot::DrawPoints(bool all, const VRect& area) {
  if (fItem == nullptr || fPoints == nullptr) return;
  // Results read without an axis format (a damaged notebook or clipboard) give the points no place
  // in the plot: nothing is drawn, as for results without points.
  const TGraphResults& graph = RequireGraph();
  if (graph.GetXAxis() == nullptr || graph.GetYAxis() == nullptr) return;
  const int32_t count = fPoints->GetCount();
  if (count == 0) return;
  SetUpMapping();
  // A partial drawing starts at the last point drawn before, not the one after it, so that a line
  // plot joins on without a gap.
  int32_t first = all ? 1 : fNextIndex;
  int32_t last = count;
  if (CanDrawByArea()) {
    Rect r = ViewToQDRect(area);
    // SectRect zeroes the result when the rectangles do not meet; an empty one at the plot's left
    // edge keeps the index lookup on the axis.
    if (!SectRect(&r, &fPlotRect, &r)) r = Rect{fPlotRect.top, fPlotRect.left, fPlotRect.top, fPlotRect.left};
    GetIndexRange(r, first, last);
    // Above about two points per pixel column the points are condensed: 1 to 1001 over 400 pixels
    // gives 500 > 400, while over 600 pixels they are drawn one by one.
    if ((last - first) / 2 > int32_t(r.right) - r.left) DrawCondensed(r.left, r.right);
    else DrawRange(first, last);
    fNextIndex = last;
  } else {
    DrawRange(first, count);
    fNextIndex = count;
  }
  EndDraw();
}

void TGraphPlot::Draw(const VRect& area) {
  try {
    DrawPoints(true, area);
    DrawNothingFoundNote();
  } catch (const CException_AC& failure) {
    if (failure.GetError() != eofErr) throw;
    // The point set's stream ended early: the view shows what it could draw, and the user hears
    // of it once.
    TellUnreadablePointsOnce();
  }
}

void TGraphPlot::TellUnreadablePointsOnce() {
  // The failed state serves as the mark that the user has been told; it is set before the message
  // goes out, so later redraws return here.
  if (fAnalysis == nullptr || fAnalysis->GetState() == kRunFailed) return;
  fAnalysis->SetState(kRunFailed);
  ShowAnalysisErrorAfterDrawing(kPlotDataUnreadableError, fAnalysis->GetArgsName());
}

void TGraphPlot::DrawNothingFoundNote() {
  // The result's first point set is its curve (later ones hold marks, which may well be empty).
  TGraphResults* graph = AsGraphResults(fItem);
  if (graph == nullptr || fPoints == nullptr || fPoints->GetCount() != 0 || graph->DataSets().GetCount() < 1 ||
      graph->GetDataSet(1) != fPoints)
    return;
  DrawCentredNote(NothingFoundNote(fAnalysis, fItem), ExtentLessOverhang());
}

void TGraphPlot::GetIndexRange(const Rect& area, int32_t& first, int32_t& last) {
  RequireGraph();
  const float a = fXAxis->PixelToPosition(area.left - fPlotRect.left);
  const float b = fXAxis->PixelToPosition(area.right + 1 - fPlotRect.left);
  // Both ends stay within the caller's range, and first never passes last, even if the lookup
  // falls outside it.
  first = std::min(std::max(first, fPoints->FindIndexOfX(a)), last);
  last = std::min(std::max(first, fPoints->FindIndexOfX(b)), last);
}

void TGraphPlot::DrawRange(int32_t first, int32_t last) {
  RequireGraph();
  const Point start = PixelOf(fPoints->GetPoint(first));
  MoveTo(start.h, start.v);
  for (int32_t i = first; i <= last; ++i) {
    const Point p = PixelOf(fPoints->GetPoint(i));
    DrawPoint(p.h, p.v);
  }
}

// Draws each pixel column as one stroke between its smallest and largest y, so narrow peaks stay
// visible however many points share the column. A column starts from the last y of the one before,
// which joins the strokes and fills columns that have no point of their own.
void TGraphPlot::DrawCondensed(int16_t fromH, int16_t toH) {
  RequireGraph();
  if (fromH >= toH) return;
  const int32_t count = fPoints->GetCount();
  const int32_t left = fPlotRect.left;
  int32_t i = fPoints->FindIndexOfX(fXAxis->PixelToPosition(fromH - left));
  GraphPoint last = fPoints->GetPoint(i);
  MoveTo(fromH, int16_t(fPlotRect.bottom - YPixel(last.y)));
  const int32_t columns = toH - fromH;
  const int32_t end = fPoints->FindIndexOfX(fXAxis->PixelToPosition(toH - left));
  // At 256 points per column or more the block summary replaces single reads: 100000 points over
  // 200 columns make 500 each, but over 500 columns only 200, which are read point by point below.
  if ((end - i) / std::max(columns, 1) >= CPointSummary::kDensePointsPerColumn) {
    // Dense: every column takes the blocks whose first point lies below its threshold.
    if (fSummary == nullptr) fSummary = std::make_unique<CPointSummary>();
    fSummary->Update(*fPoints);
    // Point 130 lies in block 2, counted from 0, which holds points 129 to 192, so a few points
    // left of the area may be taken in.
    int32_t block = (i - 1) / CPointSummary::kBlockPoints;
    float lastY = last.y;
    for (int32_t c = fromH - left + 1; c <= toH - left; ++c) {
      const float threshold = fXAxis->PixelToPosition(c);
      float low = lastY, high = lastY;
      // Blocks are not split: one that begins in this column counts here even if its end reaches
      // into the next.
      const int32_t next = fSummary->FirstBlockAtOrAbove(threshold, std::min(block, fSummary->BlockCount()));
      for (; block < next; ++block) {
        low = std::min(low, fSummary->MinY(block));
        high = std::max(high, fSummary->MaxY(block));
        lastY = fSummary->LastY(block);
      }
      DrawSegment(int16_t(left + c), int16_t(fPlotRect.bottom - YPixel(low)), int16_t(fPlotRect.bottom - YPixel(high)));
    }
    return;
  }
  ++i;
  for (int32_t c = fromH - left + 1; c <= toH - left; ++c) {
    const float threshold = fXAxis->PixelToPosition(c);
    float low = last.y, high = last.y;
    while (i < count && last.x < threshold) {
      last = fPoints->GetPoint(i);
      low = std::min(low, float(last.y));
      high = std::max(high, float(last.y));
      ++i;
    }
    DrawSegment(int16_t(left + c), int16_t(fPlotRect.bottom - YPixel(low)), int16_t(fPlotRect.bottom - YPixel(high)));
  }
}

void TGraphPlot::DrawPoint(int16_t h, int16_t v) {
  MoveTo(h, v);
  Line(0, 0);
}

// Takes the pen from where the previous column left it, so the strokes form one connected line.
void TGraphPlot::DrawSegment(int16_t h, int16_t firstV, int16_t secondV) {
  LineTo(h, firstV);
  LineTo(h, secondV);
}

void TGraphPlot::DrawNewPoints() {
  if (fPoints == nullptr || fNextIndex >= fPoints->GetCount()) return;
  Rect r;
  GetPlotRect(r, fNextIndex, fPoints->GetCount());
  // Wide enough for the pen and the line into the first new point.
  r.left = int16_t(r.left - fPenSize - 1);
  r.right = int16_t(r.right + fPenSize + 1);
  r.top = fPlotRect.top;
  r.bottom = int16_t(fPlotRect.bottom + fPenSize);
  TResultsView* results = EnclosingResultsView(this);
  if (results == nullptr) return;
  VRect area = QDToViewRect(r);
  LocalToWindow(area);
  results->WindowToLocal(area);
  RgnHandle region = NewRgn();
  SetRectRgn(region, int16_t(area.left), int16_t(area.top), int16_t(area.right), int16_t(area.bottom));
  results->InvalidateCache(region, true);
  DisposeRgn(region);
}

void TGraphPlot::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  switch (change) {
    case kResultsViewResized:
    case kResultsFormatChanged:
    case kSettingsItemReadBack:
    case kListItemRefreshed:
      ForceRedraw();
      return;
    case kPointsAdded: {
      TResultsView* results = EnclosingResultsView(this);
      const bool atFullSize = results == nullptr || results->GetMagnification() == kMagnification100;
      VRect visible;
      // At full size new points are added straight onto the picture already there. At another
      // magnification, or when the superview cannot be focused, their area is invalidated instead.
      if (atFullSize && CanFocusSuperview()) {
        FocusSaver focus;
        if (Focus()) {
          SetDrawingEnvironment();
          if (GetVisibleRect(visible)) DrawPoints(false, visible);
        }
      } else {
        DrawNewPoints();
      }
      return;
    }
    default:
      TOutputPart::DoUpdate(change, changedObject, changeData);
  }
}

void TGraphPlot::GetSelectionFormat(TFormatString& format, int16_t part) {
  TOutputPart::GetSelectionFormat(format, part);
  SetFormatShort(format, kFormatPenWidth, fPenSize);
  fPen.AddTo(format);
}

void TGraphPlot::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TOutputPart::ApplyFormat(format, part, redraw);
  if (format == nullptr) return;
  bool any = false, has = false;
  int16_t size = fPenSize;
  if (GetFormatShort(*format, kFormatPenWidth, size, has) && has) {
    fPenSize = size;
    any = true;
  }
  // TakeFrom stands first because || would skip it once the width had changed, and the pen
  // settings in the same format would be lost.
  any = fPen.TakeFrom(*format) || any;
  if (redraw && any) {
    ForceRedraw();
    // The legend and the binary plot answer this notice by redrawing with the new pen; without
    // redraw no notice goes out.
    Changed(kPlotFormatChanged, this);
  }
}

void TGraphPlot::WriteFormatData(CStream_AC& stream, int16_t part) {
  (void)part;
  stream.WriteShort(fPenSize);
  fPen.Write(stream);
}

void TGraphPlot::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  (void)part;
  fPenSize = stream.ReadShort();
  fPen.Read(stream);
  if (redraw) ForceRedraw();
}

// ---- Lines ----------------------------------------------------------------------------------------

void TLinePlot::GetIndexRange(const Rect& area, int32_t& first, int32_t& last) {
  const int32_t callersLast = last;
  TGraphPlot::GetIndexRange(area, first, last);
  // Five points more on each side let the lines that enter the area from outside be drawn: 40 to
  // 60 out of 100 becomes 35 to 65.
  last = std::clamp(last + 5, 1, std::max(callersLast, 1));
  first = std::clamp(first - 5, 1, last);
}

void TLinePlot::DrawPoint(int16_t h, int16_t v) { LineTo(h, v); }

void TLinePlot::DrawRange(int32_t first, int32_t last) {
  RequireGraph();
  // As the plain plot draws them: from the first point's pixel, a line to each point's pixel.
  CFinePolyline line;
  const GraphPoint start = fPoints->GetPoint(first);
  line.MoveTo(PixelOf(start), ExactPixelOf(start));
  for (int32_t i = first; i <= last; ++i) {
    const GraphPoint p = fPoints->GetPoint(i);
    line.LineTo(PixelOf(p), ExactPixelOf(p));
  }
}

namespace {

// A horizontal line across the plot at the y-axis reference value, in reference pattern 1.
void DrawHorizontalReference(const Rect& plot, const TAxisFormat& yAxis) {
  // Needs the y span already set, and leaves the pen black with the reference pattern, so callers
  // must restore their own pen.
  PenNormal();
  ForeColor(blackColor);
  Pattern pattern;
  GetIndPattern(&pattern, kReferenceLinePatterns, 1);
  PenPat(&pattern);
  const int16_t v = int16_t(plot.bottom - yAxis.PositionToPixel(yAxis.GetReferenceValue()));
  MoveTo(plot.left, v);
  LineTo(plot.right, v);
}

}  // namespace

void TThinLinePlot::SetUpMapping() {
  TGraphPlot::SetUpMapping();
  DrawHorizontalReference(fPlotRect, *fYAxis);
  PenNormal();
  PenSize(fPenSize, fPenSize);
  RGBForeColor(&fPen.color);
  // The data line of a thin plot is always one pixel and solid.
  PenSize(1, 1);
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
}

void TLinePlotWithRef::SetUpMapping() {
  TGraphPlot::SetUpMapping();
  DrawHorizontalReference(fPlotRect, *fYAxis);
  PenNormal();
  PenSize(fPenSize, fPenSize);
  RGBForeColor(&fPen.color);
  PenPat(&fPen.pattern.pattern);
}

void TLinePlotWithVerticalRef::SetUpMapping() {
  TGraphPlot::SetUpMapping();
  PenNormal();
  ForeColor(blackColor);
  Pattern pattern;
  GetIndPattern(&pattern, kReferenceLinePatterns, 2);
  PenPat(&pattern);
  const int16_t h = int16_t(fPlotRect.left + XPixel(fXAxis->GetReferenceValue()));
  MoveTo(h, fPlotRect.bottom);
  LineTo(h, int16_t(fPlotRect.bottom - YPixel(0.0f)));
  PenNormal();
  PenSize(fPenSize, fPenSize);
  RGBForeColor(&fPen.color);
  PenPat(&fPen.pattern.pattern);
}

// ---- Bars -----------------------------------------------------------------------------------------

TBarPlot::TBarPlot(const TBarPlot& other, TEventHandler* handler)
    : TGraphPlot(other, handler),
      fBaseline(other.fBaseline),
      fHalfWidth(other.fHalfWidth),
      fGap(other.fGap),
      fPreviousEdge(other.fPreviousEdge),
      fFirstBar(other.fFirstBar) {}

void TBarPlot::DidCreateFromResource() {
  TGraphPlot::DidCreateFromResource();
  fBaseline = 0;
  fHalfWidth = 1;
  fGap = 1;
}

// Takes the bar width from the distance between the first two points, so it suits evenly spaced
// points; with fewer than three points a step of 1 is assumed. A step of 10 pixels gives a half
// width of 5 and a gap of 1. At one pixel or less the gap is dropped and the half width held at 1.
void TBarPlot::SetUpBars(const TAxisFormat& along) {
  float step = 1.0f;
  if (fPoints != nullptr && fPoints->GetCount() >= 3) step = fPoints->GetPoint(2).x - fPoints->GetPoint(1).x;
  const int32_t d = int32_t(along.PositionToPixel(step)) - along.PositionToPixel(0.0f);
  fHalfWidth = int16_t(d / 2);
  if (d >= -1 && d <= 1) {
    fHalfWidth = 1;
    fGap = 0;
  } else {
    fGap = 1;
  }
  fPreviousEdge = 0;
  // Must be set again for each drawing, or the first bar would start at the edge of a bar from the
  // last one.
  fFirstBar = true;
}

void TBarPlot::SetUpMapping() {
  TGraphPlot::SetUpMapping();
  fBaseline = int16_t(fPlotRect.bottom - YPixel(fYAxis->GetReferenceValue()));
  MoveTo(fPlotRect.left, fBaseline);
  LineTo(fPlotRect.right, fBaseline);
  SetUpBars(*fXAxis);
}

void TBarPlot::FillAndFrame(const Rect& bar) {
  // FillRect takes its pattern as an argument and leaves the pen alone, whereas FrameRect uses the
  // pen; hence the black pattern for a solid outline, with the plot's own put back after it.
  FillRect(&bar, &fPen.pattern.pattern);
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  PenSize(fPenSize, fPenSize);
  FrameRect(&bar);
  PenPat(&fPen.pattern.pattern);
}

void TBarPlot::DrawPoint(int16_t h, int16_t v) {
  Rect bar;
  // Later bars start from the edge of the bar before, so rounding cannot change the gap: with half
  // width 5 and gap 1, bars at 20 and 30 cover 15 to 25 and 26 to 35.
  bar.left = fFirstBar ? int16_t(h - fHalfWidth) : int16_t(fPreviousEdge + fGap);
  fFirstBar = false;
  bar.right = int16_t(h + fHalfWidth);
  bar.top = std::min(v, fBaseline);
  bar.bottom = std::max(v, fBaseline);
  fPreviousEdge = bar.right;
  FillAndFrame(bar);
}

void TBarPlot::DrawSegment(int16_t h, int16_t firstV, int16_t secondV) {
  // Each column starts from the baseline, unlike the base class's, so condensed bars stay filled
  // down to it.
  MoveTo(h, fBaseline);
  LineTo(h, firstV);
  LineTo(h, secondV);
}

void THorizontalBarPlot::SetUpMapping() {
  TGraphPlot::SetUpMapping();
  SetUpBars(*fYAxis);
}

void THorizontalBarPlot::DrawRange(int32_t first, int32_t last) {
  RequireGraph();
  for (int32_t i = first; i <= last; ++i) {
    const GraphPoint p = fPoints->GetPoint(i);
    // The roles are swapped: y gives the length along the x axis and x the place on the y axis.
    DrawPoint(int16_t(fPlotRect.left + XPixel(p.y)), int16_t(fPlotRect.bottom - YPixel(p.x)));
  }
}

void THorizontalBarPlot::DrawPoint(int16_t h, int16_t v) {
  Rect bar;
  bar.top = int16_t(v - fHalfWidth);
  bar.left = fPlotRect.left;
  bar.right = h;
  // With x ascending, bars follow one another upwards, so the next bar's bottom sits just above
  // the previous bar's top.
  bar.bottom = fFirstBar ? int16_t(v + fHalfWidth) : int16_t(fPreviousEdge - fGap);
  fFirstBar = false;
  fPreviousEdge = bar.top;
  FillAndFrame(bar);
}

void THorizontalBarPlot::DrawCondensed(int16_t, int16_t) {
  // Condensing works by columns along x, but these bars are stacked along the y axis, so the whole
  // set is drawn bar by bar.
  if (fPoints != nullptr && fPoints->GetCount() > 0) DrawRange(1, fPoints->GetCount());
}

// ---- Binary, tick and coloured plots --------------------------------------------------------------

TBinaryPlot::TBinaryPlot(const TBinaryPlot& other, TEventHandler* handler)
    : TGraphPlot(other, handler), fHalfWidth(other.fHalfWidth), fPreviousEdge(other.fPreviousEdge) {
  std::copy(std::begin(other.fColors), std::end(other.fColors), std::begin(fColors));
}

void TBinaryPlot::SetUpMapping() {
  TGraphPlot::SetUpMapping();
  fHalfWidth = int16_t(std::max(1, (int32_t(XPixel(1.0f)) - XPixel(0.0f)) / 2));
  fPreviousEdge = 0;
  // Five edges make four bands: band n lies between edges n - 1 and n.
  for (int32_t k = 0; k <= 4; ++k) fBands[k] = YPixel(float(k));
}

void TBinaryPlot::DrawRange(int32_t first, int32_t last) {
  float previousX = 0.0f;
  for (int32_t i = first; i <= last; ++i) {
    const GraphPoint p = fPoints->GetPoint(i);
    // Points up to 1 apart in x form one run: 5 and 6 join, 9 starts afresh.
    const bool joined = p.x - previousX <= 1.0f;
    // A NaN in stored points sets no band (the pixel mapping screens it the same way).
    const double flags = p.y == p.y ? std::clamp(double(p.y), -32768.0, 32767.0) : 0.0;
    DrawRun(XPixel(p.x), int16_t(int32_t(flags)), joined);
    previousX = p.x;
  }
}

void TBinaryPlot::DrawRun(int16_t h, int16_t flags, bool joined) {
  Rect band;
  // A joined run starts at the previous right edge, which leaves no seam from rounding. That edge
  // is kept up even for a point with no flags.
  band.left = joined ? fPreviousEdge : int16_t(h - fHalfWidth);
  band.right = int16_t(h + fHalfWidth);
  fPreviousEdge = band.right;
  Pattern black;
  GetQDGlobalsBlack(&black);
  for (int32_t n = 1; n <= 4; ++n) {
    // Bit n - 1 switches band n on: flags of 5 fill bands 1 and 3.
    if ((flags & (1 << (n - 1))) == 0) continue;
    band.top = fBands[n - 1];
    band.bottom = int16_t(fBands[n] - 2);
    RGBForeColor(&fColors[n - 1]);
    FillRect(&band, &black);
  }
}

void TBinaryPlot::TakeBandColors() {
  for (int32_t n = 1; n <= 4; ++n)
    if (TGraphPlot* plot = FindGroupPlot(this, n)) fColors[n - 1] = plot->GetColor();
}

void TBinaryPlot::SetResultsItem(TAnalysisResults* item) {
  TGraphPlot::SetResultsItem(item);
  // Depending on the other group plots brings their format changes to DoUpdate, which takes the
  // colours again.
  for (int32_t n = 1; n <= 4; ++n)
    if (TGraphPlot* plot = FindGroupPlot(this, n); plot != nullptr && plot != this) plot->AddDependent(this);
  TakeBandColors();
}

void TBinaryPlot::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change != kPlotFormatChanged) return TGraphPlot::DoUpdate(change, changedObject, changeData);
  TakeBandColors();
  ForceRedraw();
}

// Marks each point by a tick three pixels up from the bottom edge; the y value plays no part.
void TAmbiguousPlot::DrawRange(int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i) {
    const GraphPoint p = fPoints->GetPoint(i);
    MoveTo(XPixel(p.x), fPlotRect.bottom);
    Line(0, -3);
  }
}

void TColoredLinePlot::SetUpMapping() {
  TGraphPlot::SetUpMapping();
  // The chain keeps a margin inside its part: its runs reach the ends of its ranges, and drawn
  // to the edge they would touch the title above, the legend below and the figure's sides.
  if (fPlotRect.right - fPlotRect.left > 4 * kChainMargin && fPlotRect.bottom - fPlotRect.top > 4 * kChainMargin) {
    InsetRect(&fPlotRect, kChainMargin, kChainMargin);
    // PixelOf combines fPlotRect with the spans, so both must follow the inset.
    fXAxis->SetPixelSpan(fPlotRect, true);
    fYAxis->SetPixelSpan(fPlotRect, false);
  }
  for (int32_t n = 1; n <= 4; ++n) fSources[n - 1] = FindGroupPlot(this, n);
}

void TColoredLinePlot::LineToInColor(int16_t h, int16_t v, const RGBColor& color) {
  RGBForeColor(&color);
  LineTo(h, v);
}

// Joins each point to the previous one with the pen of the plot its tag names. Where that plot is
// missing, the pen of the previous point is kept, or at the start a white pattern of width 1.
void TColoredLinePlot::DrawRange(int32_t first, int32_t last) {
  RequireGraph();
  Point previous = PixelOf(fPoints->GetPoint(first));
  MoveTo(previous.h, previous.v);
  RGBColor color{0, 0, 0};
  Pattern pattern;
  GetQDGlobalsWhite(&pattern);
  int16_t size = 1;
  for (int32_t i = first; i <= last; ++i) {
    const GraphPoint p = fPoints->GetPoint(i);
    // The tag holds the bits of a float; a value other than 1, 2 or 3 takes source 4.
    const float tag = std::bit_cast<float>(p.tag);
    const int32_t source = tag == 1.0f ? 1 : tag == 2.0f ? 2 : tag == 3.0f ? 3 : 4;
    if (TGraphPlot* pen = fSources[source - 1]) {
      color = pen->GetColor();
      pattern = pen->GetPattern().pattern;
      size = pen->GetPenSize();
    }
    RGBForeColor(&color);
    PenPat(&pattern);
    const Point at = PixelOf(p);
    // The pen hangs right of and below its position, so moving it back by half its width centres
    // the run on the points.
    const int16_t half = int16_t(size / 2);
    int32_t d = half;
    if (at.h == previous.h) {
      if (at.h - half < fPlotRect.left) d = fPlotRect.left - previous.h;
      // Keeps a thick run inside the right edge: with the edge at 200, size 4 and h 199, d becomes
      // 3 and the run covers 196 to 199.
      if (at.h + size - d > fPlotRect.right) d = previous.h + size - fPlotRect.right;
      // Thick across the run but one pixel along it, so a run does not reach past its end points
      // by the pen's width.
      PenSize(size, 1);
      MoveTo(int16_t(previous.h - d), previous.v);
      LineTo(int16_t(previous.h - d), at.v);
    } else {
      if (at.v - half < fPlotRect.top) d = fPlotRect.top - at.v;
      if (at.v + size - d > fPlotRect.bottom) d = at.v + size - fPlotRect.bottom;
      PenSize(1, size);
      MoveTo(previous.h, int16_t(previous.v - d));
      LineTo(at.h, int16_t(at.v - d));
    }
    previous = at;
  }
}
