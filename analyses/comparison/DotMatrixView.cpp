/*
 * Draws a dot matrix, the comparison of two sequences as a grid of scored cells, and handles what
 * the user does with it. The plot paints the grid once into a 32-bit pixel image and copies that
 * image on each draw; resizing, zooming or a format change drops the image, and the next draw
 * paints it anew. A dragged selection is kept as a marching-ants frame, whose rectangle the axes
 * turn into sequence positions for zooming or for setting up a global alignment. The results view
 * routes the menu commands, keeps the cells square, and can freeze itself: its picture is kept,
 * the result data is deleted, and from then on the plot has no item to draw from.
 */
#include "analyses/comparison/DotMatrixView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/GlobalAlign.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisServer.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/GraphSelection.h"
#include "analysis/InputArgs.h"
#include "analysis/OutputArgs.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStreamDocument.h"
#include "app/GeneralInfo.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Regions.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
#include "ui/ColorState.h"
#include "ui/ChildView.h"
#include "ui/ControlPanelWindow.h"

namespace {

// The freeze dialog's items.
constexpr IDType kFreezeView = 'dlog';
constexpr IDType kGiveUpDataBox = 'data';
constexpr IDType kDataSizeText = 'dsiz';
constexpr IDType kCancelButton = 'cncl';
// Looked up in the results view by GetPlot, ReadFrom and Freeze, not in the dialog.
constexpr IDType kPlotID = 'grph';
// The busy notice shows when the first quarter of the rows takes longer than this.
constexpr uint32_t kBusyTicks = 15;
// Images wider or higher than a pixel map's row can say are not made.
constexpr int32_t kMaxImageSide = 8000;

// A position of an axis as a whole int32 (truncated): the shown and full ranges are floats a
// document stores, and one far off the residues (or no number) is held at int32's ends (0 for a
// NaN) before the conversion.
int32_t WholePosition(float value) {
  // Truncation is toward zero, so 12.9 gives 12 and -0.5 gives 0. The comparison of whole with
  // itself fails only for a NaN.
  const double whole = std::trunc(double(value));
  return whole == whole ? int32_t(std::clamp(whole, double(INT32_MIN), double(INT32_MAX))) : 0;
}

// QuickDraw colour components have 16 bits; the high byte of each is kept and packed as
// 0x00RRGGBB. Red 0xFFFF, green 0x8000, blue 0 becomes 0x00FF8000.
uint32_t ColorPixel(const RGBColor& color) {
  return (uint32_t(color.red >> 8) << 16) | (uint32_t(color.green >> 8) << 8) | uint32_t(color.blue >> 8);
}

constexpr uint32_t kWhitePixel = 0x00FFFFFF;

}  // namespace

// ---- TAntIdler ------------------------------------------------------------------------------------

TAntIdler::TAntIdler(TView* view, const VRect& rect) : fView(view), fRect(rect) {
  // The frame shows at once instead of waiting for the first idle call. fInstalled records whether
  // a dispatcher took the idler, so that Stop removes only what was installed.
  ToggleFrame();
  SetIdleFreq(int32_t(kAntsStepTicks));
  if (TDispatcher* dispatcher = TDispatcher::Get()) {
    dispatcher->InstallCohandler(this, true);
    fInstalled = true;
  }
}

// Stop erases the frame through fView, so the view must still exist when the idler is destroyed.
TAntIdler::~TAntIdler() { Stop(); }

// Draws the frame in the current phase's pattern with the given transfer mode and puts the port's
// pen state back. It leaves fDrawn alone; callers keep that in step.
void TAntIdler::FrameWithPattern(int16_t mode) {
  FocusSaver focus;
  if (fView == nullptr || !fView->Focus()) return;
  PenState saved;
  GetPenState(&saved);
  Pattern pattern;
  GetIndPattern(&pattern, kAntsPatternList, fPhase);
  PenNormal();
  ForeColor(blackColor);
  PenMode(mode);
  PenPat(&pattern);
  const Rect r = fView->ViewToQDRect(fRect);
  FrameRect(&r);
  SetPenState(&saved);
}

// XOR drawing undoes itself: a second call with the same phase restores the pixels. The focus is
// tried first because FrameWithPattern draws nothing without it, and flipping fDrawn then would
// leave the flag out of step with the screen.
void TAntIdler::ToggleFrame() {
  if (fView == nullptr) return;
  {
    FocusSaver focus;
    if (!fView->Focus()) return;
  }
  FrameWithPattern(patXor);
  fDrawn = !fDrawn;
}

// The old frame has to be erased before fPhase changes, as XOR with another pattern would leave
// stray pixels. Phases run from 1 to kAntsPatternCount, and the last one is followed by 1.
bool TAntIdler::DoIdle(IdlePhase phase) {
  if (phase != idleContinue || !ClockDrawingMoves()) return false;
  ToggleFrame();
  fPhase = int16_t(fPhase % kAntsPatternCount + 1);
  ToggleFrame();
  return false;
}

// For use after the picture under the frame was painted again. OR leaves frame pixels that are
// still there as they are, where a second XOR would wipe them while fDrawn still says they are
// shown.
void TAntIdler::Redraw() {
  if (fDrawn) FrameWithPattern(patOr);
}

// Can be called repeatedly: the erase depends on fDrawn and the removal on fInstalled, and both
// end up false.
void TAntIdler::Stop() {
  if (fDrawn) ToggleFrame();
  // ToggleFrame leaves the flag set when the view can't be focused, so it is cleared here in any
  // case.
  fDrawn = false;
  SetIdleFreq(0x7FFFFFFF);
  if (fInstalled) {
    if (TDispatcher* dispatcher = TDispatcher::Get()) dispatcher->InstallCohandler(this, false);
    fInstalled = false;
  }
}

// ---- TDotMatrixShortPlot --------------------------------------------------------------------------

TDotMatrixShortPlot::TDotMatrixShortPlot(const TDotMatrixShortPlot& other, TEventHandler* handler)
    : TGraphPlot(other, handler) {}

TDotMatrixShortPlot::~TDotMatrixShortPlot() {
  // The marker goes first, while the plot is still whole, because its destructor focuses the plot
  // to erase the frame.
  fMarker.reset();
  DropImage();
}

void TDotMatrixShortPlot::DidCreateFromResource() {
  TGraphPlot::DidCreateFromResource();
  if (TGraphSelectorBehavior* selector = GetSelector()) selector->SetAntsMode(true);
}

// A marker already present stays as it is, since SetSelectionMarker creates one only when there is
// none; a new selection needs the old one cleared first.
void TDotMatrixShortPlot::SelectionTracked(TAntsTracker& tracker) { SetSelectionMarker(true, tracker.GetTrackedRect()); }

// Turning on while a marker exists, or off while none does, changes nothing.
void TDotMatrixShortPlot::SetSelectionMarker(bool on, const VRect& rect) {
  if (on && fMarker == nullptr) {
    // A click without a drag selects nothing.
    if (rect.right - rect.left < 2 || rect.bottom - rect.top < 2) return;
    // Constructing the idler draws the frame and starts its animation.
    fMarker = std::make_unique<TAntIdler>(this, rect);
  } else if (!on && fMarker != nullptr) {
    fMarker->Stop();
    fMarker.reset();
  }
}

void TDotMatrixShortPlot::DeselectAll(bool redraw) {
  SetSelectionMarker(false, VRect());
  TGraphPlot::DeselectAll(redraw);
}

void TDotMatrixShortPlot::SetFrame(const VRect& frame, bool invalidate) {
  const VRect old = GetFrame();
  TGraphPlot::SetFrame(frame, invalidate);
  // The frame is compared after the inherited call, so the image survives a call that ends with
  // the same frame.
  if (!(GetFrame() == old)) DropImage();
}

void TDotMatrixShortPlot::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  // A change of the axes (a zoom, a new range typed in) or of the plot's format draws anew.
  if (change == kAxisFormatChanged || change == kPlotFormatChanged) DropImage();
  TGraphPlot::DoUpdate(change, changedObject, changeData);
}

// An empty fImage is what tells DrawPoints to render again. clear alone would keep the allocation,
// hence the request to shrink.
void TDotMatrixShortPlot::DropImage() {
  fImage.clear();
  fImage.shrink_to_fit();
  fImageWidth = fImageHeight = 0;
}

// Points outside the image read as white, and so does every point when there is no image, as both
// sizes are then 0.
uint32_t TDotMatrixShortPlot::ImagePixel(int32_t h, int32_t v) const {
  if (h < 0 || v < 0 || h >= fImageWidth || v >= fImageHeight) return kWhitePixel;
  return fImage[size_t(v) * size_t(fImageWidth) + size_t(h)];
}

TDotMatrixArgs* TDotMatrixShortPlot::DotArgs() const {
  return fAnalysis != nullptr ? dynamic_cast<TDotMatrixArgs*>(fAnalysis->GetArgs()) : nullptr;
}

// Paints the grid into fImage: grid rows run along the x axis, grid columns along the y axis.
// Leaving before fImage is assigned keeps it empty, so nothing is drawn and the next draw tries
// again; leaving later keeps a white or partly painted image.
void TDotMatrixShortPlot::Render() {
  TDotMatrixArgs* args = DotArgs();
  if (fItem == nullptr || fAnalysis == nullptr || args == nullptr) return;
  TGraphResults& graph = RequireGraph();
  auto* result = dynamic_cast<TDotMatrixResults*>(&graph);
  TAxisFormat* xAxis = graph.GetXAxis();
  TAxisFormat* yAxis = graph.GetYAxis();
  if (xAxis == nullptr || yAxis == nullptr) RequireThrow();
  const Rect plot = ViewToQDRect(GetExtent());
  const int32_t width = int32_t(plot.right) - plot.left;
  const int32_t height = int32_t(plot.bottom) - plot.top;
  // The spans tie the axes to the plot's present size and must be set before positions are
  // converted to pixels below.
  xAxis->SetPixelSpan(plot, true);
  yAxis->SetPixelSpan(plot, false);
  // The dot size of the result wins; the parameters' one serves when the results are of another
  // type.
  const int32_t dot = result != nullptr ? result->GetDotSize() : args->GetDotSize();
  // A dot is painted to the right of and below its pixel, so the image gets dot - 1 extra columns
  // and rows. With a width of 300 and a dot of 3 it is 302 wide, and a dot at pixel 299 fills 299
  // to 301.
  const int32_t extra = std::max(dot - 1, 0);
  if (width <= 0 || height <= 0 || width + extra > kMaxImageSide || height + extra > kMaxImageSide) return;
  fImageWidth = width + extra;
  fImageHeight = height + extra;
  // A failure while the image is painted keeps what was painted so far.
  fImage.assign(size_t(fImageWidth) * size_t(fImageHeight), kWhitePixel);
  auto* points = dynamic_cast<T3DGraphPoints*>(fPoints);
  const TThresholdArray& thresholds = args->GetThresholds();
  if (points == nullptr || points->GetCount() == 0 || thresholds.IsEmpty() || dot <= 0) return;
  const int32_t rowLength = points->GetRowLength();
  // Rows and columns are counted in doubles: past 2^24 a float would merge neighbouring ones.
  const double firstRow = points->GetMinX();
  const double firstColumn = points->GetMinY();
  // The divisor is held to at least 1, so a row length of 0 doesn't divide by zero.
  const int32_t rowCount = points->GetCount() / std::max(rowLength, 1);
  // The rows and columns the shown ranges reach, as indexes into the grid (from 0): held to the
  // grid in doubles before any conversion, so that a range far off the grid, or none at all (a
  // NaN), draws nothing instead of reading past a row.
  float xFrom, xTo, yA, yB;
  xAxis->GetRange(xFrom, xTo);
  yAxis->GetRange(yA, yB);
  // Rows are widened outward and r1 is included: a shown range of 10.4 to 20.2 with firstRow 1
  // gives rows 9 to 20. Columns are truncated and c1 is left out: 5.7 to 12.9 with firstColumn 1
  // gives columns 4 to 10.
  const double rowFrom = std::max(std::floor(double(std::min(xFrom, xTo))) - firstRow, 0.0);
  const double rowTo = std::min(std::ceil(double(std::max(xFrom, xTo))) - firstRow, double(rowCount - 1));
  const double columnFrom = std::max(std::trunc(double(std::min(yA, yB))) - firstColumn, 0.0);
  const double columnTo = std::min(std::trunc(double(std::max(yA, yB))) - firstColumn, double(rowLength));
  // Written as negations so that a NaN bound, for which every comparison is false, also leaves
  // here, before the conversions to int32_t.
  if (!(rowFrom <= rowTo) || !(columnFrom < columnTo)) return;
  const auto r0 = int32_t(rowFrom), r1 = int32_t(rowTo), c0 = int32_t(columnFrom), c1 = int32_t(columnTo);
  // Thresholds are numbered from 1 and must run from the highest value to the lowest; the last one
  // decides whether a cell is painted at all.
  const float lowest = thresholds.At(thresholds.GetCount()).value;
  std::vector<int32_t> bits(static_cast<size_t>(rowLength));
  const uint32_t deadline = TickCount() + kBusyTicks;
  // One past the first quarter of the rows: r0 = 0 and r1 = 99 give 25.
  const int32_t quarter = r0 + (r1 + 1 - r0) / 4;
  bool busyShown = false, deadlineChecked = false;
  // The guard takes the notice down on an exception too.
  ScopeGuard hideBusy([&] {
    if (busyShown) HideBusyDialog();
  });
  // The pixel of each colour, found once per threshold.
  std::vector<uint32_t> colors;
  // colors counts from 0, so threshold k + 1 has its pixel at colors[k].
  for (const ThresholdPair& pair : thresholds) colors.push_back(ColorPixel(pair.color));
  for (int32_t r = r0; r <= r1; ++r) {
    const int32_t xPixel = xAxis->PositionToPixel(float(firstRow + r));
    // Rows that fall outside the plot are skipped before their data is fetched.
    if (xPixel < 0 || xPixel >= width) continue;
    points->GetRow(firstRow + r, bits.data());
    for (int32_t c = c0; c < c1; ++c) {
      float v;
      // GetRow delivers the cells as 32-bit words that hold the bits of floats. Copying the bytes
      // reinterprets them, while a cast would convert the integer's value.
      std::memcpy(&v, &bits[size_t(c)], sizeof v);
      // The negated test also skips NaN cells. It guarantees too that the search below ends by the
      // last threshold.
      if (!(v >= lowest)) continue;
      // Finds the first threshold that v reaches. With thresholds 90, 70 and 50 and v = 75, the
      // loop passes 90, stops at 70 with k = 1 and takes the second colour.
      int32_t k = 0;
      while (thresholds.At(k + 1).value > v) ++k;
      // The axis counts pixels upward from the bottom, the image downward from the top: in a
      // height of 200, axis pixel 1 is image row 199, while axis pixel 0 gives 200 and is skipped.
      const int32_t yPixel = height - yAxis->PositionToPixel(float(firstColumn + c));
      if (yPixel < 0 || yPixel >= height) continue;
      const uint32_t pixel = colors[size_t(k)];
      // Dots overwrite one another, so where they overlap the cell painted last shows. The extra
      // columns and rows keep a dot at the last pixel inside fImage.
      for (int32_t dy = 0; dy < dot; ++dy) {
        uint32_t* row = fImage.data() + size_t(yPixel + dy) * size_t(fImageWidth) + size_t(xPixel);
        std::fill(row, row + dot, pixel);
      }
    }
    // The clock is read only in the first quarter, and once the deadline has passed it isn't
    // looked at again, so the notice is asked for at most once.
    if (!deadlineChecked && r < quarter && TickCount() > deadline) {
      deadlineChecked = true;
      busyShown = ShowBusyDialog() != nullptr;
    }
  }
}

// Draws the whole image whatever area is asked for, rendering it first when there is none. After a
// freeze fItem is null and nothing is drawn here.
void TDotMatrixShortPlot::DrawPoints(bool all, const VRect& area) {
  (void)all;
  (void)area;
  if (fItem == nullptr) return;
  if (fImage.empty()) {
    try {
      Render();
    } catch (const std::bad_alloc&) {
      // Render sets the sizes before it allocates, so they have to return to 0 along with the
      // pixels.
      DropImage();
    } catch (const CException_AC& e) {
      // Only a lack of memory is tolerated; other errors go on to the caller.
      if (e.GetError() != memFullErr) throw;
      // Out of memory: what was painted so far is drawn, or nothing when no image could be made.
    }
  }
  if (fImage.empty()) return;
  PixMapHandle map = NewPixMap();
  // The map only borrows fImage's memory: DisposePixMap frees the map's own structures and leaves
  // the pixels, which the vector owns.
  ScopeGuard dispose([&] { DisposePixMap(map); });
  (*map)->baseAddr = reinterpret_cast<Ptr>(fImage.data());
  (*map)->rowBytes = int16_t((fImageWidth * 4) | kPixMapFlag);
  (*map)->bounds = Rect{0, 0, int16_t(fImageHeight), int16_t(fImageWidth)};
  (*map)->pixelSize = 32;
  (*map)->pixelType = RGBDirect;
  (*map)->cmpCount = 3;
  (*map)->cmpSize = 8;
  (*map)->pmVersion = 4;
  const Rect plot = ViewToQDRect(GetExtent());
  const Rect source = (*map)->bounds;
  // The target is as large as the image, so nothing is scaled; it reaches dot - 1 pixels past the
  // plot's right and bottom edges.
  const Rect target{plot.top, plot.left, int16_t(plot.top + fImageHeight), int16_t(plot.left + fImageWidth)};
  CColorState colors;
  // CopyBits tints the copy with the port's foreground and background colours; black and white
  // keep the pixels' own colours.
  ForeColor(blackColor);
  BackColor(whiteColor);
  GrafPtr port = nullptr;
  GetPort(&port);
  CopyBits(reinterpret_cast<const BitMap*>(*map), GetPortBitMapForCopyBits(port), &source, &target, srcCopy, nullptr);
  // The copy has just covered the ants, so they are put back on top.
  if (fMarker != nullptr) fMarker->Redraw();
}

// Converts a rectangle of the view to axis values at its four edges. Vertical distances are
// measured up from the plot's bottom, matching the flip in Render.
void TDotMatrixShortPlot::AxisValuesOf(const VRect& rect, float& xLeft, float& xRight, float& yTop, float& yBottom) {
  TGraphResults& graph = RequireGraph();
  TAxisFormat* xAxis = graph.GetXAxis();
  TAxisFormat* yAxis = graph.GetYAxis();
  if (xAxis == nullptr || yAxis == nullptr) RequireThrow();
  const Rect plot = ViewToQDRect(GetExtent());
  xAxis->SetPixelSpan(plot, true);
  yAxis->SetPixelSpan(plot, false);
  const Rect r = ViewToQDRect(rect);
  xLeft = xAxis->PixelToPosition(r.left - plot.left);
  xRight = xAxis->PixelToPosition(r.right - plot.left);
  yTop = yAxis->PixelToPosition(plot.bottom - r.top);
  yBottom = yAxis->PixelToPosition(plot.bottom - r.bottom);
}

// All four results are 0 when there is no marker. yFrom comes from the top edge because the
// smaller y positions lie at the top.
void TDotMatrixShortPlot::GetSelectionRange(int32_t& xFrom, int32_t& xTo, int32_t& yFrom, int32_t& yTo) {
  xFrom = xTo = yFrom = yTo = 0;
  if (fMarker == nullptr) return;
  float xLeft, xRight, yTop, yBottom;
  AxisValuesOf(fMarker->GetRect(), xLeft, xRight, yTop, yBottom);
  xFrom = WholePosition(xLeft);
  xTo = WholePosition(xRight);
  yFrom = WholePosition(yTop);
  yTo = WholePosition(yBottom);
}

void TDotMatrixShortPlot::ZoomToSelection() {
  if (fMarker == nullptr) return;
  float xLeft, xRight, yTop, yBottom;
  AxisValuesOf(fMarker->GetRect(), xLeft, xRight, yTop, yBottom);
  TGraphResults& graph = RequireGraph();
  graph.GetXAxis()->SetRange(xLeft, xRight);
  // The y axis keeps running downward: its range goes from the bottom's value to the top's.
  graph.GetYAxis()->SetRange(yBottom, yTop);
  // The marker's rectangle is in view coordinates and would frame other cells once the ranges have
  // changed.
  SetSelectionMarker(false, VRect());
}

// A missing graph or axis counts as showing everything, which leaves cShowWholeMatrix disabled.
bool TDotMatrixShortPlot::ShowsAllData() {
  TGraphResults* graph = AsGraphResults(fItem);
  if (graph == nullptr) return true;
  const TAxisFormat* x = graph->GetXAxis();
  const TAxisFormat* y = graph->GetYAxis();
  return (x == nullptr || x->IsRangeValid()) && (y == nullptr || y->IsRangeValid());
}

// ---- TDotMatrixResultsView ------------------------------------------------------------------------

TDotMatrixShortPlot* TDotMatrixResultsView::GetPlot() const {
  return dynamic_cast<TDotMatrixShortPlot*>(const_cast<TDotMatrixResultsView*>(this)->FindSubView(kPlotID));
}

void TDotMatrixResultsView::WriteTo(CStream_AC& stream) {
  // The frozen flag comes ahead of the inherited data and a constant byte follows it; ReadFrom
  // must consume the bytes in the same order.
  stream.WriteByte(fFrozen ? 1 : 0);
  TGraphResultsView::WriteTo(stream);
  stream.WriteByte(1);
}

void TDotMatrixResultsView::ReadFrom(CStream_AC& stream) {
  // Newer streams carry the flag first and a trailing byte that is read and ignored. Older ones
  // have the flag after the inherited data, followed from kFirstVersionWithFrozenByte on by one
  // more byte to skip. Leaving a byte unread would shift everything read after it.
  if (gStreamVersion > kLastVersionWithTrailingFrozenByte) {
    fFrozen = stream.ReadByte() != 0;
    TGraphResultsView::ReadFrom(stream);
    stream.ReadByte();
  } else {
    TGraphResultsView::ReadFrom(stream);
    fFrozen = stream.ReadByte() != 0;
    if (gStreamVersion >= kFirstVersionWithFrozenByte) stream.ReadByte();
  }
  if (fFrozen)
    if (TView* plot = FindSubView(kPlotID))
      if (TBehavior* selector = plot->GetBehaviorWithIdentifier(kGraphSelectorID)) {
        // A frozen view has no data behind its picture, so the selector is taken off and no new
        // selection can be dragged.
        plot->RemoveBehavior(selector);
        delete selector;
      }
}

int16_t TDotMatrixResultsView::GetClipboardKind() {
  const int16_t kind = TGraphResultsView::GetClipboardKind();
  return kind != 0 ? kind : kDotMatrixViewKind;
}

// Runs after the inherited version so that its settings win. Selection commands need a finished,
// unfrozen analysis and a marker.
void TDotMatrixResultsView::EnableMenuCommands() {
  TGraphResultsView::EnableMenuCommands();
  TAnalysis* analysis = GetAnalysis();
  TDotMatrixShortPlot* plot = GetPlot();
  const bool finished = !fFrozen && analysis != nullptr && analysis->GetState() == kRunFinished;
  const bool selected = finished && plot != nullptr && plot->GetMarker() != nullptr;
  Enable(cZoomToSelection, selected);
  Enable(cAlignSelection, selected);
  Enable(cShowWholeMatrix, finished && plot != nullptr && !plot->ShowsAllData());
  Enable(cFreezeResults, CanFreeze());
  if (fFrozen) Enable(cEditResultsFormat, false);
}

// Drops both the cached picture and the plot's image, since either one would still show the old
// ranges.
void TDotMatrixResultsView::AfterZoom() {
  LayoutParts(true);
  DiscardCachedPicture();
  if (TDotMatrixShortPlot* plot = GetPlot()) plot->DropImage();
  ForceRedraw();
}

bool TDotMatrixResultsView::HandleMenuCommand(CommandNumber command) {
  TDotMatrixShortPlot* plot = GetPlot();
  switch (command) {
    case cZoomToSelection:
      if (plot != nullptr) plot->ZoomToSelection();
      AfterZoom();
      return true;
    case cAlignSelection:
      AlignSelection();
      return true;
    case cShowWholeMatrix:
      if (auto* graph = dynamic_cast<TGraphResults*>(GetAnalysis() != nullptr ? GetAnalysis()->GetResultsItem(1) : nullptr))
        graph->ResetAxes();
      AfterZoom();
      return true;
    case cFreezeResults:
      // Asked again here, so the command does nothing if it arrives while freezing isn't possible.
      if (CanFreeze()) RunFreezeDialog();
      return true;
    case cEditResultsFormat:
      // Reported as handled, so the command goes no further and the format of a frozen result
      // stays unchanged.
      if (fFrozen) return true;
      return TGraphResultsView::HandleMenuCommand(command);
    default:
      return TGraphResultsView::HandleMenuCommand(command);
  }
}

void TDotMatrixResultsView::RestoreFromPlaceholder() {
  TGraphResultsView::RestoreFromPlaceholder();
  if (TDotMatrixShortPlot* plot = GetPlot()) plot->SetSelectionMarker(false, VRect());
}

void TDotMatrixResultsView::DrawPicture() {
  TGraphResultsView::DrawPicture();
  TDotMatrixShortPlot* plot = GetPlot();
  // Puts the ants over the finished picture. If DrawPoints has already drawn them, the OR mode
  // makes the second drawing harmless.
  if (plot != nullptr && plot->GetMarker() != nullptr) {
    FocusSaver focus;
    if (plot->Focus()) plot->GetMarker()->Redraw();
  }
}

// Adjusts the figure's width so that one position takes as many pixels across as down. It does
// nothing until the view has a parent and the results have both axes.
void TDotMatrixResultsView::AttachAnalysis(TAnalysis* analysis, bool adoptStyles) {
  TGraphResultsView::AttachAnalysis(analysis, adoptStyles);
  auto* graph = analysis != nullptr ? dynamic_cast<TGraphResults*>(analysis->GetResultsItem(1)) : nullptr;
  TDotMatrixShortPlot* plot = GetPlot();
  if (graph == nullptr || plot == nullptr || GetParent() == nullptr) return;
  const TAxisFormat* x = graph->GetXAxis();
  const TAxisFormat* y = graph->GetYAxis();
  if (x == nullptr || y == nullptr) return;
  float x1, x2, y1, y2;
  x->GetRange(x1, x2);
  y->GetRange(y1, y2);
  const VRect extent = plot->GetExtent();
  const int32_t h = extent.bottom - extent.top;
  const int32_t w = extent.right - extent.left;
  // The y range starts with its larger value, as the axis runs downward, so y1 - y2 is positive;
  // otherwise the present width is kept.
  const double yRange = double(y1) - y2;
  // The width that keeps the cells square, held to what a figure's 16-bit pixels can be before
  // it becomes a whole number: the ranges are a document's floats, and a long sequence against a
  // short one asks for more.
  const double square = yRange > 0 ? (double(x2) - x1) * h / yRange : 0;
  int32_t c = square > 0 ? int32_t(std::min(square, double(INT16_MAX))) : 0;
  if (c <= 0) c = w;
  VRect bounds = GetBounds();
  // Only the difference between the wanted and present plot widths is added, so the space around
  // the plot stays the same.
  int32_t right = bounds.right + c - w;
  // The width the page leaves the figure.
  VRect page;
  if (FindContainerPage(GetParent(), VPoint{bounds.top, bounds.left}, page) && page.right > bounds.left)
    right = std::min(right, page.right);
  // Applied after the page limit, so the minimum width of 100 wins on a narrow page.
  right = std::max(right, bounds.left + 100);
  if (right == bounds.right) return;
  bounds.right = right;
  SetBounds(bounds, true);
  RememberNaturalSize();
}

bool TDotMatrixResultsView::EditResultsFormat() {
  TAnalysis* analysis = GetAnalysis();
  auto* result = analysis != nullptr ? dynamic_cast<TDotMatrixResults*>(analysis->GetResultsItem(1)) : nullptr;
  auto* args = analysis != nullptr ? dynamic_cast<TDotMatrixArgs*>(analysis->GetArgs()) : nullptr;
  const int32_t part = ResultsFormatPart();
  // Reset before any way out, so the part chosen for this edit doesn't carry over to the next one.
  ResultsFormatPart() = 1;
  if (result == nullptr || args == nullptr) return false;
  std::unique_ptr<TControlPanelWindow> window(MakeControlPanelWindow(kResultFormattingWindowKind));
  if (window == nullptr) ThrowCException(memFullErr);
  // The window is made anew for every edit: the window of a result loaded from a document has no
  // window of its own, so the parameters' one stands in.
  const int16_t resultWindow = result->GetWindow();
  // Owned here and not by the window, because the dot size is read from it after the window is
  // gone.
  auto thresholds = std::make_unique<TThresholdItem>(args, result->GetDotSize(),
                                                     resultWindow > 0 ? resultWindow : args->GetWindow());
  TTitleFormat* title = result->GetTitleFormat();
  window->AddItem(thresholds.get(), false);
  if (TAxisFormat* y = result->GetYAxis()) window->AddItem(y, false);
  if (TAxisFormat* x = result->GetXAxis()) window->AddItem(x, false);
  if (title != nullptr) window->AddItem(title, false);
  TControlPanelItem* first = nullptr;
  if (part == kFormatTitlePart) first = title;
  else if (part == kFormatXAxisPart) first = result->GetXAxis();
  else if (part == kFormatYAxisPart) first = result->GetYAxis();
  else if (part == kFormatPlotPart) first = thresholds.get();
  const bool confirmed = window->RunModal(first);
  // The window goes before thresholds does, so it never holds a destroyed item.
  window.reset();
  if (!confirmed) return false;
  DiscardCachedPicture();
  if (TDotMatrixShortPlot* plot = GetPlot()) plot->DropImage();
  // Stored in both places: Render reads the result's dot size, and the parameters' one fills in
  // where the result has none.
  args->SetDotSize(thresholds->GetDotSize());
  result->SetDotSize(thresholds->GetDotSize());
  result->Changed(kAxisFormatChanged, result);
  LayoutParts(true);
  ForceRedraw();
  return true;
}

// Only the disk share is returned; the memory figure is collected because AddMemorySize fills
// both.
int64_t TDotMatrixResultsView::GetDataSize() {
  TAnalysis* analysis = GetAnalysis();
  TAnalysisResults* result = analysis != nullptr ? analysis->GetResultsItem(1) : nullptr;
  if (result == nullptr) return 0;
  int64_t memory = 0, disk = 0;
  result->AddMemorySize(memory, disk, true);
  return disk;
}

// Gives up the result data for good. The picture has to be made first, as nothing can be drawn
// from the results after DeleteAll.
void TDotMatrixResultsView::Freeze() {
  if (fFrozen) return;
  if (GetPictureHandle() == nullptr) MakeWholeCachedPicture();
  if (TAnalysis* analysis = GetAnalysis()) {
    if (TCloneableList* results = analysis->GetResults()) results->DeleteAll();
  }
  // The parts still point at the deleted results and must let go of them before anything draws.
  for (TOutputView* part : Parts()) part->SetResultsItem(nullptr);
  fFrozen = true;
  if (TGeneralInfo* info = GetInfo()) info->TouchAndRefresh(true, true);
  Changed(kResultsFrozen, this);
  if (TView* plot = FindSubView(kPlotID))
    if (TBehavior* selector = plot->GetBehaviorWithIdentifier(kGraphSelectorID)) {
      plot->RemoveBehavior(selector);
      delete selector;
    }
  RememberNaturalSize();
  ForceRedraw();
}

void TDotMatrixResultsView::RunFreezeDialog() {
  TWindow* window = NewTemplateWindow(kFreezeDialogID, nullptr);
  if (window == nullptr) ThrowCException(memFullErr);
  // Closes the window on every way out, exceptions included; the check box is therefore read
  // before the function ends.
  ScopeGuard close([&] { window->Close(); });
  auto* dialog = RequireCast<TOptimizationDialog>(window->FindSubView(kFreezeView));
  if (dialog == nullptr) throw std::bad_cast();
  dialog->Attach(this);
  const IDType dismissed = PoseModally(window);
  auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(kGiveUpDataBox));
  // Freezing takes both a dismissal other than Cancel and a ticked box.
  if (dismissed != kCancelButton && box != nullptr && box->IsOn()) {
    Freeze();
    if (TDocument* document = GetDocument()) document->StoredDataChanged(cFreezeResults, this);
  }
}

// Sets up a global alignment of the two selected regions. It works on a clone of the input, so the
// dot matrix keeps its own ranges.
void TDotMatrixResultsView::AlignSelection() {
  TAnalysis* analysis = GetAnalysis();
  TDotMatrixShortPlot* plot = GetPlot();
  auto* dotArgs = analysis != nullptr ? dynamic_cast<TDotMatrixArgs*>(analysis->GetArgs()) : nullptr;
  if (analysis == nullptr || plot == nullptr || dotArgs == nullptr || analysis->GetInputArgs() == nullptr) return;
  std::unique_ptr<TInputArgs> input(analysis->GetInputArgs()->Clone(nullptr));
  TSequenceSpecifierList* specifiers = input->GetSpecifiers();
  TSequenceSpecifier* first = specifiers != nullptr && specifiers->GetCount() >= 1 ? specifiers->SpecifierAt(1) : nullptr;
  // With a single specifier the sequence is compared with itself, and both pointers are the same
  // until a copy is appended below.
  TSequenceSpecifier* second = specifiers != nullptr && specifiers->GetCount() >= 2 ? specifiers->SpecifierAt(2) : first;
  if (first == nullptr || second == nullptr) throw std::bad_cast();
  int32_t xFrom, xTo, yFrom, yTo;
  plot->GetSelectionRange(xFrom, xTo, yFrom, yTo);
  auto* graph = dynamic_cast<TGraphResults*>(analysis->GetResultsItem(1));
  float xMax = 0, yMax = 0, unused;
  if (graph != nullptr && graph->GetXAxis() != nullptr) graph->GetXAxis()->GetFullRange(unused, xMax);
  // The y axis runs downward, so its largest position is the first value of the full range.
  if (graph != nullptr && graph->GetYAxis() != nullptr) graph->GetYAxis()->GetFullRange(yMax, unused);
  // Positions of the selection within the compared ranges, the last one included.
  auto setRange = [](TSequenceSpecifier* specifier, int32_t from, int32_t to, int32_t last) {
    // from is clamped first, which gives the second clamp a valid lower bound and keeps to from
    // falling below it.
    from = std::clamp(from, 0, std::max(last, 0));
    to = std::clamp(to, from, std::max(last, 0));
    SequenceSummary info;
    const bool known = specifier->DescribeSequence(info);
    // A range of the sequence, or a circular sequence read from its origin, is counted from its
    // start; the new range lies inside it.
    const int32_t base = (!specifier->IsWholeRange() || (known && info.circular)) ? specifier->GetRangeStart() : 0;
    // The start counts from 0 and the end is one past the last position: base 100 with positions
    // 10 to 20 gives 110 and 121.
    int32_t start = base + from;
    int32_t end = base + to + 1;
    if (known && info.length > 0) {
      // A circular range may run over the origin: length 1000, base 950 and positions 20 to 60
      // give start 970 and end 1011 % 1000 = 11. An end of exactly 1000 wraps to 0 and is set back
      // to 1000.
      if (info.circular) {
        start %= info.length;
        end %= info.length;
        if (end == 0) end = info.length;
      } else {
        start = std::min(start, info.length);
        end = std::min(end, info.length);
      }
    }
    specifier->SetRange(false, start, end);
  };
  // The order flag tells which sequence lies along which axis; without it the first one is on x.
  TSequenceSpecifier* xSpecifier = dotArgs->GetOrderFlag() ? second : first;
  TSequenceSpecifier* ySpecifier = dotArgs->GetOrderFlag() ? first : second;
  if (xSpecifier == ySpecifier) {
    // A sequence compared with itself: the two regions need two specifiers.
    specifiers->Append(static_cast<TSequenceSpecifier*>(xSpecifier->Clone(nullptr)));
    ySpecifier = specifiers->SpecifierAt(specifiers->GetCount());
  }
  setRange(xSpecifier, xFrom, xTo, WholePosition(xMax));
  setRange(ySpecifier, yFrom, yTo, WholePosition(yMax));
  const int32_t id = dotArgs->GetSequenceKind() == 1 ? kDnaGlobalAlignID : kPeptideGlobalAlignID;
  // The new analysis takes over the input arguments, hence the release.
  auto align = std::make_unique<TAnalysis>(id, input.release());
  if (TOutputArgs* output = align->GetOutputArgs()) output->SetReplaceMode(false);
  if (auto* alignArgs = dynamic_cast<TGlobalAlignArgs*>(align->GetArgs()); alignArgs != nullptr && dotArgs->GetTableData() != nullptr) {
    const Handle data = dotArgs->GetTableData();
    // The alignment gets a new handle made from the table's bytes, so the two analyses don't share
    // one.
    alignArgs->SetTableData(NewHandleFromBytes(*data, GetHandleSize(data)));
    alignArgs->SetTableName(dotArgs->GetTableName());
    alignArgs->SetTableListKey(kCachedTableKey);
    alignArgs->SetUseTable(true);
  }
  if (gAnalysisServer != nullptr) gAnalysisServer->SetUpAnalysis(std::move(align));
}

// ---- TOptimizationDialog --------------------------------------------------------------------------

void TOptimizationDialog::Attach(TDotMatrixResultsView* view) {
  // The view and the reset size must be in place before the text is set, because GetDataSize reads
  // both. A size of -1 means not yet asked for.
  fView = view;
  fDataSize = -1;
  if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(kGiveUpDataBox))) box->SetOn(false, true);
  if (auto* text = dynamic_cast<TStaticText*>(FindSubView(kDataSizeText)))
    text->SetText(std::to_string(GetDataSize()), true);
}

// Asks the view once and keeps the answer, as the check box may be toggled many times. Sizes
// beyond int32 are held at INT32_MAX, and without a view the result is 0.
int32_t TOptimizationDialog::GetDataSize() {
  if (fDataSize < 0 && fView != nullptr)
    fDataSize = int32_t(std::min<int64_t>(fView->GetDataSize(), INT32_MAX));
  return std::max(fDataSize, 0);
}

void TOptimizationDialog::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* box = dynamic_cast<TCheckBox*>(source);
  if (eventNumber == mCheckBoxHit && box != nullptr && box->GetIdentifier() == kGiveUpDataBox)
    if (auto* text = dynamic_cast<TStaticText*>(FindSubView(kDataSizeText)))
      text->SetText(box->IsOn() ? "0" : std::to_string(GetDataSize()), true);
  TView::HandleEvent(eventNumber, source, event);
}

// TAntIdler isn't registered, as SetSelectionMarker constructs it directly.
void RegisterDotMatrixViewClasses() {
  RegisterClass<TOptimizationDialog>("TOptimizationDialog");
  RegisterClass<TDotMatrixShortPlot>("TDotMatrixShortPlot");
  RegisterClass<TDotMatrixResultsView>("TDotMatrixResultsView");
}
