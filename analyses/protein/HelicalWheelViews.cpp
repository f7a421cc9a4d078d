/*
 * Draws a helical wheel and its two legend entries, and carries their formats to and from format
 * strings and streams. The plot takes its points from the results item, watches them for changes,
 * and hands everything to DrawHelicalWheel, which works from its arguments alone. The colour and
 * fill of each sign live in the results, so the legend entries write them there and the plot reads
 * them back at its next draw. A legend entry finds the plot through their common superview and
 * sizes itself from the plot's ring spacing. The results view runs the formatting dialog over the
 * legend, options and title settings, then lays the parts out again.
 */
#include "analyses/protein/HelicalWheelViews.h"

#include <algorithm>
#include <cmath>

#include "analyses/protein/HelicalWheel.h"
#include "analysis/Analysis.h"
#include "analysis/GraphResults.h"
#include "analysis/SequenceInputStream.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "ui/ControlPanelWindow.h"

namespace {

// Three longs in the order applicable, set, uniform; ReadFace must take them in the same order.
// The casts just carry the 32 bits through the signed stream call and back.
void WriteFace(CStream_AC& stream, const TextFaceRecord& face) {
  stream.WriteLong(int32_t(face.applicable));
  stream.WriteLong(int32_t(face.set));
  stream.WriteLong(int32_t(face.uniform));
}

void ReadFace(CStream_AC& stream, TextFaceRecord& face) {
  face.applicable = uint32_t(stream.ReadLong());
  face.set = uint32_t(stream.ReadLong());
  face.uniform = uint32_t(stream.ReadLong());
}

Pattern BlackPattern() {
  Pattern black;
  GetQDGlobalsBlack(&black);
  return black;
}

// Rect's fields run top, left, bottom, right, so v comes before h. A radius of 5 gives a box 10
// pixels on a side, and a radius of 0 gives an empty one.
Rect CircleAround(Point centre, int16_t radius) {
  return Rect{int16_t(centre.v - radius), int16_t(centre.h - radius), int16_t(centre.v + radius),
              int16_t(centre.h + radius)};
}

// A mark: painted in its colour (with its fill pattern when the fill is on, else the pen's), then
// framed with the black pattern in the same colour.
void DrawMark(const Rect& circle, const RGBColor& color, const FillPatternRecord* fill) {
  const Pattern black = BlackPattern();
  RGBForeColor(&color);
  // A null fill skips the painting, so the mark is an outline and whatever was drawn beneath it,
  // such as guide dots, stays visible inside.
  if (fill != nullptr) FillOval(&circle, fill->filled != 0 ? &fill->pattern : &black);
  PenPat(&black);
  FrameOval(&circle);
}

}  // namespace

// ---- The wheel ------------------------------------------------------------------------------------

THelicalPlot::THelicalPlot() : fOptions(std::make_unique<THelicalPrefs>()), fPattern(BlackPattern()) {}

// The options are cloned, so changing the copy's settings leaves the source alone. The points are
// not: both plots refer to the same set, which belongs to the results.
THelicalPlot::THelicalPlot(const THelicalPlot& other, TEventHandler* handler)
    : TOutputPart(other, handler),
      fOptions(other.fOptions->Clone(nullptr)),
      fPoints(other.fPoints),
      fText(other.fText),
      fPenColor(other.fPenColor),
      fPattern(other.fPattern),
      fRingSpacing(other.fRingSpacing) {}

THelicalPlot::~THelicalPlot() = default;

// Puts back the starting style after the base has finished. The options object is replaced, not
// reset, so a reference to the earlier one must not be kept across this call.
void THelicalPlot::DidCreateFromResource() {
  TOutputPart::DidCreateFromResource();
  fText = CPartTextStyle::OfSize(9);
  fPenColor = RGBColor{0, 0, 0};
  fPattern = BlackPattern();
  fOptions = std::make_unique<THelicalPrefs>();
}

// Null is acceptable and stands for having no results; anything else must be a THelicalResults,
// the type Results casts fItem to.
bool THelicalPlot::TakesResults(TAnalysisResults* item) {
  return item == nullptr || dynamic_cast<THelicalResults*>(item) != nullptr;
}

THelicalResults* THelicalPlot::Results() const { return RequireCast<THelicalResults>(fItem); }

// The plot stops watching the old point set while fPoints still names it, and clears the pointer
// before the base changes the item. fPoints stays null when there are no results or they hold no
// point set, and the sizing and drawing methods test for that.
void THelicalPlot::SetResultsItem(TAnalysisResults* item) {
  if (fPoints != nullptr) StopDependingOn(fPoints);
  fPoints = nullptr;
  TOutputPart::SetResultsItem(item);
  if (THelicalResults* results = Results()) {
    fPoints = results->GetPoints();
    if (fPoints != nullptr) fPoints->AddDependent(this);
  }
  ForceRedraw();
}

void THelicalPlot::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  TOutputPart::DoUpdate(change, changedObject, changeData);
  // The null test matters when the plot has no points: a change that names no object would
  // otherwise equal the null fPoints and force a redraw.
  if (changedObject != nullptr && changedObject == fPoints) ForceRedraw();
}

// Takes the side as an argument so that a legend entry can ask for the spacing before the plot's
// frame is settled. Without points the spacing is 1.
int16_t THelicalPlot::RingSpacingFor(int16_t side) const {
  return fPoints != nullptr ? HelicalRingSpacing(fPoints->GetCount(), side) : int16_t(1);
}

int16_t THelicalPlot::GetRingSpacing() {
  const VRect extent = GetExtent();
  return RingSpacingFor(int16_t(std::min(extent.Width(), extent.Height())));
}

int16_t THelicalPlot::GetInnerRadius() {
  if (fPoints == nullptr) return 1;
  const VRect extent = GetExtent();
  return HelicalInnerRadius(fPoints->GetCount(), int16_t(std::min(extent.Width(), extent.Height())));
}

void THelicalPlot::Draw(const VRect& area) {
  (void)area;
  THelicalResults* results = Results();
  VRect visible;
  if (results == nullptr || fPoints == nullptr || !GetVisibleRect(visible)) return;
  // The value kept is the spacing before any shrinking to fit, which can be larger than the one
  // the rings were drawn with.
  fRingSpacing = DrawHelicalWheel(ViewToQDRect(GetExtent()), *fPoints, *results, *fOptions, fText);
}

int16_t DrawHelicalWheel(const Rect& box, T2DGraphPoints& points, THelicalResults& results, const THelicalPrefs& options,
                         const CPartTextStyle& text) {
  const int16_t cx = int16_t(box.left + (box.right - box.left) / 2);
  const int16_t cy = int16_t(box.top + (box.bottom - box.top) / 2);
  const int16_t side = int16_t(std::min(box.right - box.left, box.bottom - box.top));
  PenNormal();
  // The font has to be current before GetFontInfo and StringWidth below, since both measure in the
  // port's current font.
  text.SetUp();
  const int32_t n = points.GetCount();
  // Just the return value; everything drawn below uses fit.spacing and fit.inner instead, which
  // are smaller when the wheel had to be shrunk.
  const int16_t s = HelicalRingSpacing(n, side);
  // Drawn at the size that keeps every ring and mark inside the box.
  const HelicalWheelSize fit = HelicalWheelFit(n, side);
  RGBForeColor(&text.color);
  if (options.fGuideRings) {
    // One dot every 5 degrees makes 72 dots a ring. The rings run from 0 to the number of extra
    // rings inclusive, so 19 residues, with one extra ring, get two circles.
    for (int32_t v = 0; v <= HelicalExtraRings(n); ++v)
      for (int32_t a = 0; a < 360; a += 5) {
        const Point dot = HelicalPoint(cx, cy, fit.inner + 2.0 * fit.spacing * v, a);
        const Rect pixel{dot.v, dot.h, int16_t(dot.v + 1), int16_t(dot.h + 1)};
        PaintRect(&pixel);
      }
  }
  FontInfo metrics{};
  GetFontInfo(&metrics);
  const int16_t textHeight = int16_t(metrics.ascent + metrics.descent);
  const RGBColor black{0, 0, 0};
  // Points are read a block at a time: a wheel of a whole protein redraws without a wait.
  constexpr int32_t kBlock = 4096;
  std::vector<GraphPoint> block;
  for (int32_t i = 1; i <= n; ++i) {
    // Refills at i = 1, 4097, 8193 and so on. Points count from 1 while the block counts from 0,
    // so residue 4097 is entry 0 of the second block.
    if ((i - 1) % kBlock == 0) {
      block.clear();
      for (int32_t j = i; j <= std::min(n, i + kBlock - 1); ++j) block.push_back(points.GetPoint(j));
    }
    const GraphPoint& point = block[size_t((i - 1) % kBlock)];
    const int32_t angle = HelicalAngle(i);
    // Residue 20 gives k = 19 / 18 = 1 and an angle of 1900 - 5 x 360 = 100 degrees, so it stands
    // directly outside residue 2.
    const int32_t k = (i - 1) / kResiduesPerRing;
    const Point p = HelicalPoint(cx, cy, fit.inner + 2.0 * fit.spacing * k, angle);
    // A zero normaliser or a quotient that is not finite counts as ratio 0, so a bad point gets a
    // mark of no size and never reaches the integer conversion. With x = 4, y = -2 and a spacing
    // of 10 the ratio is 0.5 and the radius 5; the sign only picks the colour and fill.
    const double ratio = point.x != 0 && std::isfinite(point.y / point.x) ? std::fabs(point.y / point.x) : 0.0;
    // The normaliser covers just the twenty amino acids, so another letter's ratio may exceed 1.
    // The cap keeps the conversion within int16.
    const int16_t radius = int16_t(std::min(ratio * fit.spacing, 32767.0));
    const Rect circle = CircleAround(p, radius);
    if (point.y != 0) {
      const bool positive = point.y > 0;
      const FillPatternRecord& fill = results.Fill(positive);
      DrawMark(circle, results.Color(positive), fill.filled != 0 ? &fill : nullptr);
    } else {
      DrawMark(circle, black, nullptr);
    }
    if (!options.fNumbers) continue;
    // The residue's own number, counted from the first as the sequence counts (no 0), and held
    // within int32 whatever first number a document stores.
    const Str255 number = std::to_string(IndexToResidueNumber(results.fFirst, i - 1, false));
    const int16_t width = StringWidth(number);
    Rect where;
    if (options.fNumbersOnMarks) {
      where = Rect{p.v, p.h, int16_t(p.v + textHeight), int16_t(p.h + width)};
      // Clears a background one pixel wider than the number on either side, so the digits stay
      // readable over the mark. The number's top left corner is at the mark's centre.
      const Rect erase{where.top, int16_t(where.left - 1), where.bottom, int16_t(where.right + 1)};
      EraseRect(&erase);
    } else {
      // Off the marks only the first two rings are numbered: further rings have no room.
      if (k > 1) continue;
      const Point centre = HelicalPoint(cx, cy, std::trunc(fit.inner / 3) + 2.0 * k * radius, angle);
      where = Rect{int16_t(centre.v - textHeight / 2), int16_t(centre.h - width / 2),
                   int16_t(centre.v - textHeight / 2 + textHeight), int16_t(centre.h - width / 2 + width)};
    }
    // DrawMark left the mark's colour in the port, so the text colour has to be set again for each
    // number.
    RGBForeColor(&text.color);
    DrawStringInBox(number, where, -2);
  }
  PenNormal();
  return s;
}

void THelicalPlot::GetSelectionFormat(TFormatString& format, int16_t part) {
  TOutputPart::GetSelectionFormat(format, part);
  SetFormatRGB(format, kFormatPenColor, fPenColor);
  fText.AddTo(format, kFormatTextForeColor);
  SetFormatByte(format, kFormatHelicalOptions, fOptions->OptionBits());
}

// Takes over the values the format holds and keeps the current ones for the rest. A null format
// changes nothing here, and a redraw is forced only when some value was present and the caller
// asked for it.
void THelicalPlot::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TOutputPart::ApplyFormat(format, part, redraw);
  if (format == nullptr) return;
  bool any = false, has = false;
  RGBColor pen = fPenColor;
  if (GetFormatRGB(*format, kFormatPenColor, pen, has) && has) {
    fPenColor = pen;
    any = true;
  }
  // TakeFrom stands on the left so that it always runs; with any first, a pen colour found above
  // would short-circuit it and the text style would be lost.
  any = fText.TakeFrom(*format, kFormatTextForeColor) || any;
  uint8_t bits = 0;
  if (GetFormatByte(*format, kFormatHelicalOptions, bits, has) && has) {
    fOptions->SetOptionBits(bits);
    any = true;
  }
  if (any && redraw) ForceRedraw();
}

// The layout has no tags or lengths: font, size, face, text colour, pen colour, options.
// ReadFormatData must read the same fields in the same order, or every later value shifts.
void THelicalPlot::WriteFormatData(CStream_AC& stream, int16_t part) {
  (void)part;
  stream.WriteShort(fText.font);
  stream.WriteShort(fText.size);
  WriteFace(stream, fText.face);
  WritePartColor(stream, fText.color);
  WritePartColor(stream, fPenColor);
  fOptions->WriteFormat(stream);
}

void THelicalPlot::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  (void)part;
  fText.font = stream.ReadShort();
  fText.size = stream.ReadShort();
  ReadFace(stream, fText.face);
  ReadPartColor(stream, fText.color);
  ReadPartColor(stream, fPenColor);
  fOptions->ReadFormat(stream);
  if (redraw) ForceRedraw();
}

// The flag lives in the results, which write it with the document. The superview is redrawn too,
// not just the wheel.
void THelicalPlot::MarkEdited() {
  if (THelicalResults* results = Results()) results->fEdited = true;
  if (TView* super = GetSuperView()) super->ForceRedraw();
  ForceRedraw();
}

// ---- Legend entries -------------------------------------------------------------------------------

bool THelicalLegend::TakesResults(TAnalysisResults* item) {
  return item == nullptr || dynamic_cast<THelicalResults*>(item) != nullptr;
}

THelicalResults* THelicalLegend::HelicalResults() const { return RequireCast<THelicalResults>(fItem); }

// Returns null when the results, the plot or the legend description is missing, or when the legend
// is switched off. Callers take null to mean hidden: the height becomes 0, the frame empty, and
// nothing is drawn.
THelicalPlot* THelicalLegend::ShownPlot() const {
  THelicalResults* results = HelicalResults();
  TView* super = GetSuperView();
  auto* plot = super != nullptr ? dynamic_cast<THelicalPlot*>(super->FindSubView(kHelicalPlotID)) : nullptr;
  if (results == nullptr || plot == nullptr || results->GetLegendSpec() == nullptr || !results->GetLegendSpec()->IsShown())
    return nullptr;
  return plot;
}

void THelicalLegend::SetResultsItem(TAnalysisResults* item) {
  TOutputLabel::SetResultsItem(item);
  // fColor is the entry's own copy of a colour that belongs to the results, so it is refreshed
  // whenever the item changes. ApplyFormat and ReadFormatData keep the two equal in the other
  // direction.
  if (THelicalResults* results = HelicalResults()) fColor = results->Color(IsPositiveEntry());
  ForceRedraw();
}

Str255 THelicalLegend::GetText() {
  THelicalResults* results = HelicalResults();
  const THelicalLegendSpec* spec = results != nullptr ? results->GetLegendSpec() : nullptr;
  if (spec == nullptr) return Str255();
  return IsPositiveEntry() ? spec->GetPositiveText() : spec->GetNegativeText();
}

int16_t THelicalLegend::GetTextHeight() {
  THelicalPlot* plot = ShownPlot();
  if (plot == nullptr) return 0;
  // The wheel's spacing for the room the view gives it: the legend's height is part of the
  // layout that decides the wheel's frame, so the view's own size stands in for it.
  const VRect room = ContainerRect(GetSuperView());
  const int16_t spacing = plot->RingSpacingFor(int16_t(std::min(room.Width(), room.Height())));
  // Tall enough for the largest regular mark, whose diameter is twice the spacing, and for a line
  // of text: a spacing of 15 and a line height of 12 give 30.
  return int16_t(std::max<int32_t>(2 * spacing, fStyle.LineHeight()));
}

// The text, a mark as wide as the entry is high, and the gap of 4 that Draw leaves between them.
// The style is set up first because StringWidth measures in the current font.
int16_t THelicalLegend::GetLegendWidth() {
  if (HelicalResults() == nullptr) return 20;
  fStyle.SetUp();
  return int16_t(StringWidth(GetText()) + GetTextHeight() + 4);
}

bool THelicalLegend::ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
  (void)overhang;
  // Both entries share one row, so only the negative one reserves its height; adding it for each
  // would double the space. A hidden legend adds 0.
  if (!IsPositiveEntry()) stacked.bottom = int16_t(stacked.bottom + GetTextHeight());
  return true;
}

void THelicalLegend::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  if (ShownPlot() == nullptr) {
    SetFrame(VRect{0, 0, 0, 0}, true);
    return;
  }
  const VRect room = ContainerRect(GetSuperView());
  VRect frame = room;
  const int32_t left = room.left + std::max(stacked.left, overhang.left);
  const int32_t right = room.right - std::max(stacked.right, overhang.right);
  // In a room from 0 to 400 with margins of 20 on both sides, the negative entry gets 20 to 200
  // and the positive one 201 to 380. Both sit against the bottom, in the space reserved above.
  if (IsPositiveEntry()) {
    frame.left = room.left + room.Width() / 2 + 1;
    frame.right = right;
  } else {
    frame.left = left;
    frame.right = left + (right - left) / 2;
  }
  frame.top = room.bottom - GetTextHeight();
  frame.bottom = room.bottom;
  SetFrame(frame, true);
}

void THelicalLegend::Draw(const VRect& area) {
  (void)area;
  THelicalPlot* plot = ShownPlot();
  THelicalResults* results = HelicalResults();
  VRect visible;
  if (plot == nullptr || results == nullptr || !GetVisibleRect(visible)) return;
  Rect box = ViewToQDRect(GetExtent());
  const int16_t width = GetLegendWidth();
  // Centres mark and text together when there is room to spare: a box of 200 and a width of 120
  // give an inset of 40. A narrower box keeps its left edge and the text gets what remains.
  if (box.right - box.left > width) {
    const int16_t inset = int16_t((box.right - box.left - width) / 2);
    box.left = int16_t(box.left + inset);
    box.right = int16_t(box.left + width);
  }
  PenNormal();
  const int16_t diameter = int16_t(2 * plot->GetRingSpacing());
  const Rect mark{int16_t(box.bottom - diameter), box.left, box.bottom, int16_t(box.left + diameter)};
  const bool positive = IsPositiveEntry();
  const FillPatternRecord& fill = results->Fill(positive);
  Pattern pen = BlackPattern();
  RGBForeColor(&results->Color(positive));
  FillOval(&mark, fill.filled != 0 ? &fill.pattern : &pen);
  PenPat(&pen);
  FrameOval(&mark);
  fStyle.SetUp();
  const int16_t line = fStyle.LineHeight();
  // The line is centred on the mark's height: with a diameter of 30 and a line of 12, the text
  // runs from 9 to 21 pixels below the mark's top.
  const int16_t middle = int16_t(mark.top + diameter / 2);
  const Rect text{int16_t(middle - line / 2), int16_t(mark.right + 4), int16_t(middle - line / 2 + line), box.right};
  DrawStringInBox(GetText(), text, -2);
}

// The wheel's marks use the same colour and fill from the results, so the plot has to be redrawn
// along with the entry.
void THelicalLegend::Redraw() {
  ForceRedraw();
  if (TView* super = GetSuperView())
    if (TView* plot = super->FindSubView(kHelicalPlotID)) plot->ForceRedraw();
}

void THelicalLegend::GetSelectionFormat(TFormatString& format, int16_t part) {
  TOutputPart::GetSelectionFormat(format, part);
  THelicalResults* results = HelicalResults();
  // The colour and fill can only come from the results, so a missing item is an error here,
  // whereas ApplyFormat and the stream methods carry on without one.
  if (results == nullptr) RequireThrow();
  const bool positive = IsPositiveEntry();
  SetFormatRGB(format, kFormatPenColor, results->Color(positive));
  SetFormatFillPattern(results->Fill(positive), format, true);
  SetFormatShort(format, kFormatFont, fStyle.font);
  SetFormatShort(format, kFormatSize, fStyle.size);
  SetFormatTextFace(format, fStyle.face);
}

void THelicalLegend::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TOutputPart::ApplyFormat(format, part, redraw);
  if (format == nullptr) return;
  // Works on a copy that carries the entry's colour, so that TakeFrom can change it like any text
  // colour. Afterwards the colour goes to fColor and the style gets its former colour back, so
  // fStyle.color is never altered here.
  CPartTextStyle style = fStyle;
  style.color = fColor;
  bool any = style.TakeFrom(*format, kFormatTextForeColor);
  // The entry's own format values give its colour as the pen colour, and so do the style sheets
  // made of them, which a notebook keeps and applies again when it is opened: without a text
  // colour the pen colour is the entry's colour.
  RGBColor pen = fColor;
  bool hasText = false, hasPen = false;
  const bool textColour = GetFormatTextForeColor(pen, *format, hasText) && hasText;
  if (!textColour && GetFormatPenColor(pen, *format, hasPen) && hasPen) {
    style.color = pen;
    any = true;
  }
  fColor = style.color;
  style.color = fStyle.color;
  fStyle = style;
  THelicalResults* results = HelicalResults();
  if (results != nullptr) {
    const bool positive = IsPositiveEntry();
    results->Color(positive) = fColor;
    bool has = false;
    FillPatternRecord fill = results->Fill(positive);
    if (GetFormatFillPattern(fill, *format, has) && has) {
      results->Fill(positive) = fill;
      any = true;
    }
  }
  if (any && redraw) Redraw();
}

void THelicalLegend::WriteFormatData(CStream_AC& stream, int16_t part) {
  (void)part;
  WritePartColor(stream, fColor);
  stream.WriteShort(fStyle.font);
  stream.WriteShort(fStyle.size);
  WriteFace(stream, fStyle.face);
  THelicalResults* results = HelicalResults();
  // Without results a default fill is written, so the record keeps its length and the reader stays
  // in step.
  const FillPatternRecord fill = results != nullptr ? results->Fill(IsPositiveEntry()) : FillPatternRecord{};
  stream.WriteByte(fill.filled);
  stream.WriteBytes(&fill.pattern, 8);
}

void THelicalLegend::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  (void)part;
  ReadPartColor(stream, fColor);
  fStyle.font = stream.ReadShort();
  fStyle.size = stream.ReadShort();
  ReadFace(stream, fStyle.face);
  FillPatternRecord fill;
  // Any nonzero byte becomes 1. The fill is read even when there are no results to receive it,
  // because the stream must move past those bytes.
  fill.filled = stream.ReadByte() != 0 ? 1 : 0;
  stream.ReadBytes(&fill.pattern, 8);
  if (THelicalResults* results = HelicalResults()) {
    results->Color(IsPositiveEntry()) = fColor;
    results->Fill(IsPositiveEntry()) = fill;
  }
  if (redraw) Redraw();
}

// ---- Results view ---------------------------------------------------------------------------------

bool THelicalResultsView::EditResultsFormat() {
  TAnalysis* run = GetAnalysis();
  const int32_t part = ResultsFormatPart();
  // The requested part is used once: it is set back to 1 before anything can fail, so an early
  // return does not leave the old request for the next call.
  ResultsFormatPart() = 1;
  auto* results = run != nullptr ? dynamic_cast<THelicalResults*>(run->GetResultsItem(1)) : nullptr;
  if (results == nullptr) return false;
  auto* plot = dynamic_cast<THelicalPlot*>(FindSubView(kHelicalPlotID));
  std::unique_ptr<TControlPanelWindow> window(MakeControlPanelWindow(kResultFormattingWindowKind));
  if (window == nullptr) ThrowCException(memFullErr);
  TControlPanelItem* legend = results->GetLegendSpec();
  TControlPanelItem* options = plot != nullptr ? &plot->Options() : nullptr;
  TControlPanelItem* title = results->GetTitleFormat();
  for (TControlPanelItem* item : {legend, options, title})
    if (item != nullptr) window->AddItem(item, false);
  // Picks the settings item to open first from the part that was asked for. It is null for any
  // other part, or for the options when no plot was found.
  TControlPanelItem* first = part == kFormatTitlePart ? title : part == kFormatPlotPart ? options
                             : part == kFormatLegendPart ? legend : nullptr;
  const bool confirmed = window->RunModal(first);
  window.reset();
  if (!confirmed) return false;
  // The layout is redone, not just redrawn, because showing or hiding the legend changes the
  // height its entries reserve. A cancelled dialog returns before this.
  LayoutParts(true);
  ForceRedraw();
  return true;
}

void RegisterHelicalWheelViewClasses() {
  RegisterClass<THelicalPlot>("THelicalPlot");
  RegisterClass<THelicalTitle>("THelicalTitle");
  RegisterClass<THelicalLegend>("THelicalLegend");
  RegisterClass<THelicalResultsView>("THelicalResultsView");
}
