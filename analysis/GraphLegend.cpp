/*
 * Divides the legend's extent into equal columns and uses that one division for drawing, hit
 * testing and the highlight region, so the three agree. A click sets fSelectedEntry, counted from
 * 1 with 0 for none, and the selection adorner shows that an entry is chosen. Reading and applying
 * a format goes through the base class first and then to the plot of the selected entry; a plot
 * format notice brings a redraw here. For layout, the same text height is first reserved and then
 * occupied.
 */
#include "analysis/GraphLegend.h"

#include "analysis/GraphAxes.h"
#include "analysis/GraphPlots.h"
#include "analysis/GraphSelection.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"

namespace {

constexpr int16_t kSampleInset = 5;
constexpr int16_t kSampleLength = 20;
constexpr int16_t kTextInset = 30;

}  // namespace

void TGraphLegend::DidCreateFromResource() {
  TOutputLabel::DidCreateFromResource();
  if (TBehavior* selector = GetBehaviorWithIdentifier(kGraphSelectorID)) {
    RemoveBehavior(selector);
    delete selector;
  }
}

void TGraphLegend::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kPlotFormatChanged) ForceRedraw();
  else TOutputLabel::DoUpdate(change, changedObject, changeData);
}

TGraphPlot* TGraphLegend::GetPlot(int32_t n) {
  const IDType id = n == 1 ? 'grph' : n == 2 ? 'grp2' : 'grp3';
  return FindPart<TGraphPlot>(GetSuperView(), id);
}

bool TGraphLegend::IsPartSelected() { return FindAdorner(kGraphSelectionAdornerID) != nullptr; }

void TGraphLegend::SetPartSelected(bool on) {
  // Acts only on a real change, so repeated calls cannot stack a second adorner, which is also
  // what IsPartSelected looks for.
  const bool active = IsPartSelected();
  if (on && !active) AddAdorner(MakeGraphSelectionAdorner(), kSelectionAdornerPriority, true);
  else if (!on && active) RemoveAdorner(MakeGraphSelectionAdorner(), true);
}

void TGraphLegend::DeselectAll(bool redraw) {
  (void)redraw;
  if (IsPartSelected()) SetPartSelected(false);
  fSelectedEntry = 0;
}

void TGraphLegend::SetResultsItem(TAnalysisResults* item) {
  TOutputLabel::SetResultsItem(item);
  if (fItem != nullptr) fHorizontal = true;
  ForceRedraw();
}

Str255 TGraphLegend::GetText() { return GetStringListID() != 0 ? GetIndString(GetStringListID(), 1) : Str255(); }

void TGraphLegend::GetContentRect(Rect& rect) { rect = ViewToQDRect(GetExtent()); }

Rect TGraphLegend::GetEntryRect(int32_t n) {
  const Rect e = ViewToQDRect(GetExtent());
  // An entry count of 0 is taken as 1, or the division would fail.
  const int32_t count = std::max<int32_t>(GetEntryCount(), 1);
  const int32_t column = (int32_t(e.right) - e.left) / count;
  // With a width of 301 and three entries a column is 100 wide: entry 2 runs from left + 100 to
  // left + 200, and the odd pixel stays unused at the right.
  return Rect{e.top, int16_t(e.left + column * (n - 1)), e.bottom, int16_t(e.left + column * n)};
}

void TGraphLegend::GetHighlightRegion(RgnHandle region) {
  if (fSelectedEntry == 0) {
    SetEmptyRgn(region);
    return;
  }
  const Rect entry = GetEntryRect(fSelectedEntry);
  RectRgn(region, &entry);
}

bool TGraphLegend::ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
  (void)overhang;
  stacked.bottom = int16_t(stacked.bottom + GetTextHeight());
  return true;
}

void TGraphLegend::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  (void)stacked;
  (void)overhang;
  VRect frame = ContainerRect(GetSuperView());
  frame.top = frame.bottom - GetTextHeight();
  SetFrame(frame, true);
}

void TGraphLegend::Draw(const VRect& area) {
  (void)area;
  VRect visible;
  if (fItem == nullptr || !GetVisibleRect(visible)) return;
  for (int32_t n = GetEntryCount(); n >= 1; --n) {
    const Str255 text = GetStringListID() != 0 ? GetIndString(GetStringListID(), int16_t(n)) : Str255();
    const Rect entry = GetEntryRect(n);
    Rect box = entry;
    box.left = int16_t(box.left + kTextInset);
    PenNormal();
    TGraphPlot* plot = GetPlot(n);
    int16_t penSize = 1;
    if (plot != nullptr) {
      RGBForeColor(&plot->GetColor());
      PenPat(&plot->GetPattern().pattern);
      penSize = plot->GetPenSize();
    }
    PenSize(1, penSize);
    {
      // The text in the legend's own colour; the sample in the plot's pen.
      PenState pen;
      GetPenState(&pen);
      RGBColor sample;
      // A PenState holds no colour, so the foreground colour is saved apart from it; both are put
      // back before the sample line is drawn.
      GetForeColor(&sample);
      RGBForeColor(&fStyle.color);
      fStyle.SetUp();
      DrawStringInBox(text, box, -2);
      RGBForeColor(&sample);
      SetPenState(&pen);
    }
    // Centres the sample in the row: from top 0 to bottom 20 with a pen of 4, the line starts at 8
    // and covers rows 8 to 11, as the pen hangs below its position.
    MoveTo(int16_t(entry.left + kSampleInset), int16_t((entry.top + entry.bottom) / 2 - penSize / 2));
    Line(kSampleLength, 0);
  }
  PenNormal();
}

bool TGraphLegend::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  (void)clickParam;
  const int16_t clicks = event != nullptr ? event->fClickCount : 1;
  if (clicks == 2) {
    HandleMenuCommand(cEditResultsFormat);
    return true;
  }
  if (clicks != 1) return false;
  // The old selection goes before the hit test, so that clearing it cannot wipe out the entry
  // found below.
  DispatchEvent(kDeselectAllPartsEvent, this, nullptr);
  const Point p = ViewToQDPt(where);
  fSelectedEntry = 0;
  for (int32_t n = GetEntryCount(); n >= 1; --n) {
    const Rect r = GetEntryRect(n);
    // Right and bottom edges are excluded, so a point on the border of two columns belongs to one
    // of them.
    if (p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right) {
      fSelectedEntry = int16_t(n);
      break;
    }
  }
  SetPartSelected(fSelectedEntry != 0);
  return true;
}

void TGraphLegend::GetSelectionFormat(TFormatString& format, int16_t part) {
  TOutputLabel::GetSelectionFormat(format, part);
  if (fSelectedEntry == 0) return;
  if (TGraphPlot* plot = GetPlot(fSelectedEntry)) plot->GetSelectionFormat(format, part);
}

void TGraphLegend::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TOutputLabel::ApplyFormat(format, part, redraw);
  if (fSelectedEntry == 0) return;
  if (TGraphPlot* plot = GetPlot(fSelectedEntry)) plot->ApplyFormat(format, part, redraw);
}
