/*
 * Draws the axes and grid lines of a graph and works out the room the axes need beside the plot.
 * Axis and grid both take the horizontal or vertical axis format from the graph results, fix its
 * scale with SetPixelSpan, then walk a tick iterator and turn tick values into pixel offsets. An
 * axis draws by SetUpDrawing, DrawAxisLine, DrawCurrentTick while HasMoreTicks holds, and
 * EndDrawing. On a vertical axis, measuring the labels also settles their digits in fWorking,
 * which drawing then reads, so GetLabelSize has to run before a draw. The layout methods of axis
 * and grid use matching arithmetic, so a change to one must be carried to the others.
 */
#include "analysis/GraphAxes.h"

#include <algorithm>
#include <cmath>

#include "analysis/AxisFormat.h"
#include "analysis/GraphResults.h"
#include "platform/core/Streams.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/WorkPort.h"

namespace {

// Whether a fixed-point label of a numeric axis shows its tick's value rounded (0.75 written 0.8
// with one digit): such a label misstates where the tick stands, so it takes more digits too.
bool RoundsItsValue(const AxisTick& tick, const CAxisTickIterator& ticks, const NumericFormat& format,
                    const TAxisFormat& axis) {
  // Only linear ticks in fixed notation are judged; with other iterators or styles the label is
  // not compared with the tick's value.
  if (format.style != kFixedNumbers || dynamic_cast<const CLinearTickIterator*>(&ticks) == nullptr) return false;
  // The clamp keeps the scale between 1 and 1e9. For 0.75 with one digit, 7.5 rounds to 8 and
  // shows 0.8, off by 0.05; with a major step of 0.25 the tolerance is 0.00025, so the label
  // counts as rounded. With two digits the difference vanishes.
  const double scale = std::pow(10.0, std::clamp<int>(format.digits, 0, kMaxAxisLabelDigits));
  const double shown = std::round(double(tick.value) * scale) / scale;
  // Far below a tick step: what float steps add up to is not a rounding of the label.
  const double tolerance = 1e-3 * std::max(std::fabs(double(axis.GetMajorStep())), 1e-9);
  return std::fabs(shown - double(tick.value)) > tolerance;
}

// Space between a label and the tick or line beside it. GetThickness reserves it and
// PlaceTickLabel spends it, so both must use the same value.
constexpr int16_t kLabelGap = 5;
constexpr int16_t kVerticalLabelSizeWithoutFormat = 30;
// The fixed numeric format with which grids walk their ticks (labels are not drawn).
constexpr NumericFormat kGridNumericFormat{kNumbersAsEntered, 0, 3};

bool LabelShown(const TAxisFormat& format, const AxisTick& tick) {
  return tick.major ? format.fMajorLabels : format.fMinorLabels;
}

// Whether a tick lies within the shown range: the first tick of a step above 1 is aligned to a
// round value that may lie below the range, and drawn there it would stand beside the next part
// of the figure, apart from its axis.
bool TickInRange(const TAxisFormat& format, const AxisTick& tick) {
  float minimum = 0, maximum = 0;
  format.GetRange(minimum, maximum);
  // The range may run either way, so its ends are sorted first. The slack lets float error pass at
  // the ends: for 0 to 10 it is 0.001, and a last tick at 10.0005 still counts as inside.
  const double low = std::min(minimum, maximum), high = std::max(minimum, maximum);
  const double slack = 1e-4 * std::max(high - low, 1e-9);
  return tick.value >= low - slack && tick.value <= high + slack;
}

}  // namespace

// ---- TGraphAxis -----------------------------------------------------------------------------------

TGraphAxis::TGraphAxis(const TGraphAxis& other, TEventHandler* handler)
    : TOutputPart(other, handler),
      fFormat(other.fFormat),
      fAxisRect(other.fAxisRect),
      fStyle(other.fStyle),
      fNumeric(other.fNumeric),
      fWorking(other.fWorking) {}

void TGraphAxis::SetResultsItem(TAnalysisResults* item) {
  // The results may have replaced (and so destroyed) the format since.
  StopDependingOn(fFormat);
  // With no format kept, Draw and GetThickness return early when the new item is not a graph
  // result.
  fFormat = nullptr;
  TOutputPart::SetResultsItem(item);
  if (TGraphResults* graph = AsGraphResults(item)) {
    fFormat = IsHorizontalCode() ? graph->GetXAxis() : graph->GetYAxis();
    if (fFormat != nullptr) fFormat->AddDependent(this);
  }
  ForceRedraw();
}

void TGraphAxis::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kResultsViewResized || change == kResultsFormatChanged || change == kSettingsItemReadBack ||
      change == kListItemRefreshed) {
    ForceRedraw();
    return;
  }
  TOutputPart::DoUpdate(change, changedObject, changeData);
}

void TGraphAxis::GetGridPattern(FillPatternRecord& pattern) {
  pattern.filled = 1;
  pattern.zero = 0;
  GetQDGlobalsGray(&pattern.pattern);
}

// Adds up label size, gap and tick length, each only if shown; a hidden axis takes no room. A line
// height of 13 with ticks of length 6 gives 13 + 5 + 6 = 24.
int16_t TGraphAxis::GetThickness() {
  if (fFormat == nullptr || !fFormat->fShowAxis) return 0;
  CPortSaver saver(GetWorkPort());
  int32_t b = 0;
  if (fFormat->fMajorLabels || fFormat->fMinorLabels) {
    // GetLabelSize measures in the port's current font, so the style has to be set before it is
    // called.
    fStyle.SetUp();
    b = GetLabelSize() + kLabelGap;
  }
  // Major and minor ticks start from the same line, so the longer one decides: lengths 6 and 3
  // take 6, not 9.
  if (fFormat->fMajorTicks && fFormat->fMinorTicks) b += std::max(fFormat->fMajorTickLength, fFormat->fMinorTickLength);
  else if (fFormat->fMajorTicks) b += fFormat->fMajorTickLength;
  else if (fFormat->fMinorTicks) b += fFormat->fMinorTickLength;
  // The sum is kept in 32 bits and capped, as a plain narrowing could turn a large thickness
  // negative.
  return int16_t(std::min<int32_t>(b, INT16_MAX));
}

int16_t TGraphAxis::GetLabelSize() {
  FontInfo info;
  GetFontInfo(&info);
  if (IsHorizontalCode()) return int16_t(info.ascent + info.descent + info.leading);
  if (fFormat == nullptr) return kVerticalLabelSizeWithoutFormat;
  // Each search starts from the stored digits, so that digits raised for an earlier range do not
  // linger.
  fWorking = fNumeric;
  for (;;) {
    std::unique_ptr<CAxisTickIterator> ticks = fFormat->NewTickIterator(fWorking);
    // Raising the digits is tried only while it can still tell labels apart; past the cap the
    // pass is finished with the labels as they are.
    const bool mayRaise = fWorking.digits < kMaxAxisLabelDigits;
    // A start value that no number is written as, so the first numeric label is not taken for a
    // repeat.
    Str255 previous(1, char(0xA5));
    int16_t widest = 0;
    bool raised = false;
    AxisTick tick;
    while (ticks->HasMore()) {
      ticks->GetTickAndNext(tick);
      // Ticks whose labels are not drawn neither widen the band nor count as neighbours. The tick
      // was fetched above, so skipping it still moves the iterator on.
      if (!LabelShown(*fFormat, tick) || !TickInRange(*fFormat, tick)) continue;
      widest = std::max(widest, StringWidth(tick.label));
      if ((tick.label == previous || RoundsItsValue(tick, *ticks, fWorking, *fFormat)) && mayRaise) {
        ++fWorking.digits;
        raised = true;
        // The width measured so far belongs to labels with fewer digits and is dropped with the
        // pass. Each restart adds a digit, so the cap ends the loop: from 0 digits there are at
        // most ten passes.
        break;
      }
      previous = tick.label;
    }
    if (!raised) return widest;
  }
}

// Fetches the format anew from the results for each draw, and throws if the item is not a graph
// result. Overrides call this first, since they build on fFormat and fAxisRect.
void TGraphAxis::SetUpDrawing() {
  TGraphResults* graph = AsGraphResults(fItem);
  if (graph == nullptr) RequireThrow();
  fFormat = IsHorizontalCode() ? graph->GetXAxis() : graph->GetYAxis();
  fAxisRect = ViewToQDRect(GetExtent());
  PenNormal();
}

void TGraphAxis::Draw(const VRect& area) {
  (void)area;
  if (fItem == nullptr || fFormat == nullptr) return;
  SetUpDrawing();
  if (fFormat->fShowAxis) {
    DrawAxisLine();
    while (HasMoreTicks()) DrawCurrentTick();
  }
  // Also reached when the axis is hidden, because SetUpDrawing has made the iterator by then.
  EndDrawing();
}

// Adds to the margins it is given, so several parts can share them: the thickness goes to the side
// where the axis lies, the overhang to both ends of its line.
bool TGraphAxis::ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
  const int16_t o = GetOverhang(), t = GetThickness();
  if (IsHorizontalCode()) {
    overhang.left = int16_t(overhang.left + o);
    overhang.right = int16_t(overhang.right + o);
    stacked.bottom = int16_t(stacked.bottom + t);
  } else {
    overhang.top = int16_t(overhang.top + o);
    overhang.bottom = int16_t(overhang.bottom + o);
    stacked.left = int16_t(stacked.left + t);
  }
  return true;
}

// Makes the frame longer than the axis line, leaving room for the end labels;
// TGeneralAxis::SetUpDrawing insets it by the same overhang, which brings the line back to the
// edges that PlotAreaOf computes.
void TGraphAxis::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  TView* super = GetSuperView();
  if (super == nullptr) return;
  const VRect e = super->GetExtent();
  const int32_t o = GetOverhang(), t = GetThickness();
  VRect frame;
  if (IsHorizontalCode()) {
    frame.left = e.left + std::max(stacked.left, overhang.left) - o;
    // The overhang is not added here as it is at the bottom of a vertical axis. The inset line
    // therefore ends one overhang short of the margin, which PlotAreaOf allows for.
    frame.right = e.right - std::max(stacked.right, overhang.right);
    frame.top = e.bottom - std::max(stacked.bottom, overhang.bottom);
    frame.bottom = frame.top + t;
  } else {
    frame.top = e.top + std::max(stacked.top, overhang.top) - o;
    frame.bottom = e.bottom + o - std::max(stacked.bottom, overhang.bottom);
    // The extra pixel puts the axis line, drawn at the right edge less 1, exactly on the plot's
    // left edge.
    frame.right = e.left + std::max(stacked.left, overhang.left) + 1;
    frame.left = frame.right - t;
  }
  SetFrame(frame, true);
}

void TGraphAxis::GetSelectionFormat(TFormatString& format, int16_t part) {
  TOutputPart::GetSelectionFormat(format, part);
  SetFormatNumeric(format, fNumeric);
  fStyle.AddTo(format, kFormatPenColor);
}

void TGraphAxis::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TOutputPart::ApplyFormat(format, part, redraw);
  if (format == nullptr) return;
  bool any = false, has = false;
  // Works on a copy, so fNumeric changes only when the format really supplies a numeric part.
  NumericFormat numeric = fNumeric;
  if (GetFormatNumeric(*format, numeric, has) && has) {
    fNumeric = numeric;
    any = true;
  }
  fWorking = fNumeric;
  // TakeFrom stands first so that it runs even when the numeric format has already set the flag.
  any = fStyle.TakeFrom(*format, kFormatPenColor) || any;
  {
    CPortSaver saver(GetWorkPort());
    fStyle.SetUp();
    // Called for its effect on fWorking, not its result: a vertical axis needs its digits raised
    // again after the reset above.
    GetLabelSize();
  }
  if (redraw && any) ForceRedraw();
}

// ReadFormatData takes the fields in this same order and width. The record holds no version, so a
// change here makes stored data unreadable.
void TGraphAxis::WriteFormatData(CStream_AC& stream, int16_t part) {
  (void)part;
  stream.WriteByte(fNumeric.style);
  stream.WriteByte(fNumeric.affix);
  stream.WriteShort(fNumeric.digits);
  fStyle.Write(stream);
}

void TGraphAxis::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  (void)part;
  fNumeric.style = stream.ReadByte();
  fNumeric.affix = stream.ReadByte();
  fNumeric.digits = stream.ReadShort();
  fStyle.Read(stream);
  if (redraw) ForceRedraw();
}

// ---- TGeneralAxis ---------------------------------------------------------------------------------

TGeneralAxis::TGeneralAxis() = default;
// Defined here, where the iterator's full type is included, because the unique_ptr member must be
// able to delete it.
TGeneralAxis::~TGeneralAxis() = default;

// The iterator and the label spacing are not copied; they belong to a draw in progress, and
// SetUpDrawing makes them anew.
TGeneralAxis::TGeneralAxis(const TGeneralAxis& other, TEventHandler* handler)
    : TGraphAxis(other, handler), fHalfFontHeight(other.fHalfFontHeight), fLinePosition(other.fLinePosition) {}

// Labels are centred on their ticks, so half of an end label can stick out. On a horizontal axis
// the wider of the first and last labels counts: widths 7 and 28 give 14. On a vertical axis it is
// half the line height.
int16_t TGeneralAxis::GetOverhang() {
  if (fItem == nullptr || fFormat == nullptr) return 0;
  CPortSaver saver(GetWorkPort());
  fStyle.SetUp();
  int32_t value = 0;
  if (IsHorizontalCode()) {
    std::unique_ptr<CAxisTickIterator> ticks = fFormat->NewTickIterator(fNumeric);
    AxisTick tick;
    // The -1 marks that no label has been measured yet, so an empty first label of width 0 still
    // counts as the first. Without ticks the overhang is 0.
    int32_t first = -1, last = 0;
    while (ticks->HasMore()) {
      ticks->GetTickAndNext(tick);
      last = StringWidth(tick.label);
      if (first < 0) first = last;
    }
    value = std::max(std::max<int32_t>(first, 0), last);
  } else {
    FontInfo info;
    GetFontInfo(&info);
    value = info.ascent + info.descent + info.leading;
  }
  return int16_t(value / 2);
}

void TGeneralAxis::SetUpDrawing() {
  TGraphAxis::SetUpDrawing();
  if (fFormat == nullptr) RequireThrow();
  // Uses the working digits, so the labels drawn are those the thickness was measured for.
  fTicks = fFormat->NewTickIterator(fWorking);
  const int16_t o = GetOverhang();
  if (IsHorizontalCode()) {
    InsetRect(&fAxisRect, o, 0);
    fLinePosition = fAxisRect.top;
  } else {
    InsetRect(&fAxisRect, 0, o);
    fLinePosition = int16_t(fAxisRect.right - 1);
  }
  // GetOverhang sets the style only within its own port saver, so it is set again here before the
  // font is measured for drawing.
  fStyle.SetUp();
  RGBForeColor(&fStyle.color);
  FontInfo info;
  GetFontInfo(&info);
  fHalfFontHeight = int16_t((info.ascent + info.descent + info.leading) / 2);
  // Must follow the inset, so that offsets run along the line and not the longer frame. The grid
  // sets a span on the same format, so this is repeated for each draw.
  fFormat->SetPixelSpan(fAxisRect, IsHorizontalCode());
  // Otherwise the last label of the previous draw could crowd out one of this draw.
  fHasDrawnLabel = false;
}

void TGeneralAxis::EndDrawing() { fTicks.reset(); }

bool TGeneralAxis::HasMoreTicks() { return fTicks != nullptr && fTicks->HasMore(); }

void TGeneralAxis::DrawAxisLine() {
  if (IsHorizontalCode()) {
    MoveTo(fAxisRect.left, fLinePosition);
    LineTo(fAxisRect.right, fLinePosition);
  } else {
    MoveTo(fLinePosition, fAxisRect.top);
    LineTo(fLinePosition, fAxisRect.bottom);
  }
}

void TGeneralAxis::DrawCurrentTick() {
  AxisTick tick;
  // Fetching also advances, so the early return below cannot keep the drawing loop on one tick.
  fTicks->GetTickAndNext(tick);
  const int16_t p = fFormat->PositionToPixel(tick.value);
  if (!TickInRange(*fFormat, tick)) {
    // Not drawn, but its label keeps its place in the spacing of the labels, so that the labels
    // drawn stay on the round values the ticks were aligned to.
    if (LabelShown(*fFormat, tick)) {
      Rect box;
      int32_t start = 0, end = 0;
      PlaceTickLabel(p, tick.label, tick.major, box, start, end);
      ClaimLabelSpace(start, end);
    }
    return;
  }
  const bool showTick = tick.major ? fFormat->fMajorTicks : fFormat->fMinorTicks;
  if (showTick) DrawTick(p, tick.major);
  if (LabelShown(*fFormat, tick)) DrawTickLabel(p, tick.label, tick.major);
}

// Ticks point away from the plot, down or to the left. The offset counts from the left end, or
// upwards from the bottom, hence the subtraction on a vertical axis.
void TGeneralAxis::DrawTick(int16_t pixel, bool major) {
  const int16_t length = major ? fFormat->fMajorTickLength : fFormat->fMinorTickLength;
  if (IsHorizontalCode()) {
    MoveTo(int16_t(fAxisRect.left + pixel), fLinePosition);
    Line(0, length);
  } else {
    MoveTo(fLinePosition, int16_t(fAxisRect.bottom - pixel));
    Line(int16_t(-length), 0);
  }
}

void TGeneralAxis::PlaceTickLabel(int16_t pixel, const Str255& label, bool major, Rect& box, int32_t& start,
                                  int32_t& end) {
  const bool ticksShown = major ? fFormat->fMajorTicks : fFormat->fMinorTicks;
  const int16_t gap = int16_t(kLabelGap + (ticksShown ? (major ? fFormat->fMajorTickLength : fFormat->fMinorTickLength) : 0));
  // The span the label takes along the axis: centred on its tick, across the box on a
  // horizontal axis, the font's height on a vertical one.
  if (IsHorizontalCode()) {
    box.top = int16_t(fLinePosition + gap);
    box.bottom = int16_t(box.top + 2 * fHalfFontHeight);
    // The box is 200 wide, which the centring below relies on. A label 30 wide on a tick at 150
    // gets the box 50 to 250 and the span 135 to 165.
    box.left = int16_t(fAxisRect.left + pixel - 100);
    box.right = int16_t(fAxisRect.left + pixel + 100);
    const int32_t width = StringWidth(label);
    start = box.left + (200 - width) / 2;
    end = start + width;
  } else {
    const int16_t y = int16_t(fAxisRect.bottom - pixel);
    box.top = int16_t(y - fHalfFontHeight);
    box.bottom = int16_t(y + fHalfFontHeight);
    // Far wider than a label needs: the text is set against the right edge, so only that edge
    // fixes its place.
    box.left = int16_t(fLinePosition - 10000);
    box.right = int16_t(fLinePosition - gap + 1);
    start = box.top;
    end = box.bottom;
  }
}

// Looks at both sides of the last span because labels advance rightwards on a horizontal axis but
// upwards, to smaller coordinates, on a vertical one. A refusal leaves the stored span alone, so
// the next label is still measured against the last one taken.
bool TGeneralAxis::ClaimLabelSpace(int32_t start, int32_t end) {
  const int32_t space = CharWidth('0');
  // With a digit 6 wide and the last span at 100 to 130, a label starting at 134 is refused and
  // one starting at 136 is taken.
  if (fHasDrawnLabel && start < fDrawnLabelEnd + space && end + space > fDrawnLabelStart) return false;
  fHasDrawnLabel = true;
  fDrawnLabelStart = start;
  fDrawnLabelEnd = end;
  return true;
}

void TGeneralAxis::DrawTickLabel(int16_t pixel, const Str255& label, bool major) {
  Rect box;
  int32_t start = 0, end = 0;
  PlaceTickLabel(pixel, label, major, box, start, end);
  if (ClaimLabelSpace(start, end)) DrawStringInBox(label, box, IsHorizontalCode() ? 1 : -1);
}

// ---- TGraphGrid -----------------------------------------------------------------------------------

TGraphGrid::TGraphGrid(const TGraphGrid& other, TEventHandler* handler)
    : TOutputPart(other, handler), fFormat(other.fFormat), fPen(other.fPen) {}

// Looks the axis up on each call and keeps no pointer to it. The result is null when the group has
// no such axis; a view of another type under that identifier makes FindPart throw.
TGraphAxis* TGraphGrid::FindAxis() const {
  return FindPart<TGraphAxis>(GetSuperView(), IsHorizontalCode() ? 'xaxs' : 'yaxs');
}

void TGraphGrid::GetColor(RGBColor& color) {
  if (TGraphAxis* axis = FindAxis()) axis->GetColor(color);
}

void TGraphGrid::GetPattern(FillPatternRecord& pattern) {
  if (TGraphAxis* axis = FindAxis()) axis->GetGridPattern(pattern);
}

void TGraphGrid::SetResultsItem(TAnalysisResults* item) {
  fFormat = nullptr;
  TOutputPart::SetResultsItem(item);
  if (TGraphResults* graph = AsGraphResults(item)) fFormat = IsHorizontalCode() ? graph->GetXAxis() : graph->GetYAxis();
  ForceRedraw();
}

void TGraphGrid::GetContentRect(Rect& rect) {
  const Rect e = ViewToQDRect(GetExtent());
  rect = Rect{e.top, e.left, int16_t(e.top + 10), int16_t(e.left + 10)};
}

void TGraphGrid::DrawGrid(const VRect& area, bool highlighted) {
  (void)area;
  if (fFormat == nullptr || (!fFormat->fMajorGrid && !fFormat->fMinorGrid)) return;
  const Rect r = ViewToQDRect(GetExtent());
  const bool horizontal = IsHorizontalCode();
  // Same scale as the axis, provided the layout has given the grid the extent that the axis line
  // covers.
  fFormat->SetPixelSpan(r, horizontal);
  std::unique_ptr<CAxisTickIterator> ticks = fFormat->NewTickIterator(kGridNumericFormat);
  PenNormal();
  if (highlighted) {
    LMSetHiliteMode(uint8_t(LMGetHiliteMode() & ~kHiliteModeBit));
    PenSize(2, 2);
  }
  // GetColor and GetPattern write nothing when there is no axis, so both values need a start:
  // black, and the white pattern.
  RGBColor color{0, 0, 0};
  GetColor(color);
  FillPatternRecord pattern;
  GetQDGlobalsWhite(&pattern.pattern);
  GetPattern(pattern);
  RGBForeColor(&color);
  PenPat(&pattern.pattern);
  AxisTick tick;
  while (ticks->HasMore()) {
    ticks->GetTickAndNext(tick);
    if (tick.major ? !fFormat->fMajorGrid : !fFormat->fMinorGrid) continue;
    const int16_t p = fFormat->PositionToPixel(tick.value);
    if (horizontal) {
      MoveTo(int16_t(r.left + p), r.top);
      LineTo(int16_t(r.left + p), r.bottom);
    } else {
      MoveTo(r.left, int16_t(r.bottom - p));
      LineTo(r.right, int16_t(r.bottom - p));
    }
  }
  // Keeps the grid's pen pattern and size from carrying over into whatever is drawn next.
  PenNormal();
}

void TGraphGrid::Draw(const VRect& area) {
  if (fItem != nullptr) DrawGrid(area, false);
}

void TGraphGrid::DoHighlightSelection(HLState fromHL, HLState toHL) {
  if (fromHL == toHL) return;
  VRect visible;
  if (!GetVisibleRect(visible)) return;
  // The sum is the same in either direction, so switching a state on and off takes the same
  // branch.
  const int32_t sum = int32_t(fromHL) + int32_t(toHL);
  if (sum == hlOff + hlDim) {
    PenNormal();
    PenMode(patXor);
    LMSetHiliteMode(uint8_t(LMGetHiliteMode() & ~kHiliteModeBit));
    DrawGrid(visible, false);
  } else if (sum == hlOff + hlOn || sum == hlDim + hlOn) {
    PenNormal();
    DrawGrid(visible, true);
  }
}

VRect PlotAreaOf(TView* group, const LayoutMargins& stacked, const LayoutMargins& overhang) {
  VRect frame = group->GetExtent();
  frame.left += std::max(stacked.left, overhang.left);
  frame.top += std::max(stacked.top, overhang.top);
  frame.right -= std::max(stacked.right, overhang.right);
  frame.bottom -= std::max(stacked.bottom, overhang.bottom);
  // The x axis ends its line one overhang inside its frame. With an extent 300 wide, a right
  // margin of 12 and an overhang of 12, the frame ends at 288, and the line and the plot both at
  // 276.
  if (auto* axis = FindPart<TGraphAxis>(group, 'xaxs')) frame.right -= axis->GetOverhang();
  return frame;
}

void TGraphGrid::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  if (TView* super = GetSuperView()) SetFrame(PlotAreaOf(super, stacked, overhang), true);
}

void TGraphGrid::GetSelectionFormat(TFormatString& format, int16_t part) {
  TOutputPart::GetSelectionFormat(format, part);
  fPen.AddTo(format);
}

void TGraphGrid::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TOutputPart::ApplyFormat(format, part, redraw);
  // TakeFrom comes before the redraw test so that the pen is taken even when no redraw is wanted.
  if (format != nullptr && fPen.TakeFrom(*format) && redraw) ForceRedraw();
}

void TGraphGrid::WriteFormatData(CStream_AC& stream, int16_t part) {
  (void)part;
  fPen.Write(stream);
}

void TGraphGrid::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  (void)part;
  fPen.Read(stream);
  if (redraw) ForceRedraw();
}
