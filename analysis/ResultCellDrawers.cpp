/*
 * Measures and draws the cells of result tables with QuickDraw text calls. Measuring applies the
 * style in the work port, while drawing applies it in whatever port is current and leaves it set
 * there. Widths are taken with outline fonts preferred, as the texts are drawn, so that a measured
 * column fits what is later drawn in it. The base drawer keeps a list of shown rows, built when
 * first needed and reused until marked stale, and passes stored column widths on to the results.
 * The text drawer both measures and draws the string that CellText picks.
 */
#include "analysis/ResultCellDrawers.h"

#include <algorithm>

#include "analysis/AxisFormat.h"
#include "analysis/TableResults.h"
#include "platform/core/Exceptions.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "ui/DrawingUtilities.h"
#include "ui/NumericFormat.h"
#include "ui/WorkPort.h"

namespace {

// Space added to a measured text, so that it does not touch its neighbours.
constexpr int16_t kCellTextMargin = 8;
constexpr int16_t kLabelBoxWidth = 200;
constexpr int16_t kLabelOffset = 5;

// A tick's label as the axis draws it (outline fonts preferred), in the current port's font.
int32_t LabelWidth(const Str255& label) {
  // The outline preference is global, not part of a port, so restoring the port would not bring it
  // back: it is put back by hand.
  const bool saved = GetOutlinePreferred();
  SetOutlinePreferred(true);
  const int32_t width = StringWidth(label);
  SetOutlinePreferred(saved);
  return width;
}

// A minor label needs both flags, as fMajorLabels switches off the labels of minor ticks too. The
// test must agree with the ones in DrawResidueAxis, or GetAxisLabelHalfWidth would keep room for
// labels that are not drawn.
bool LabelDrawn(const TResidueAxisFormat& format, const AxisTick& tick) {
  return format.fMajorLabels && (tick.major || format.fMinorLabels);
}

// Leaves the style set in the current port. The measuring functions enter the work port first for
// that reason; DrawResidueAxis relies on it.
int16_t LineHeightOf(const CellTextStyle& style) {
  ApplyCellTextStyle(style);
  FontInfo info;
  GetFontInfo(&info);
  return int16_t(info.ascent + info.descent + info.leading);
}

}  // namespace

int16_t MeasureStyleLineHeight(const CellTextStyle& style) {
  CPortSaver port(GetWorkPort());
  return LineHeightOf(style);
}

int16_t MeasureStyledTextWidth(const Str255& text, const CellTextStyle& style) {
  CPortSaver port(GetWorkPort());
  const bool saved = GetOutlinePreferred();
  SetOutlinePreferred(true);
  ApplyCellTextStyle(style);
  const int32_t width = StringWidth(text);
  SetOutlinePreferred(saved);
  // The sum is made in 32 bits and capped at 32767, as a wider text would otherwise turn into a
  // negative width.
  return int16_t(std::min<int32_t>(width + kCellTextMargin, INT16_MAX));
}

int16_t MeasureResidueNumbers(const TTableResults& results, const CellTextStyle& style) {
  const ResidueNumbering& numbering = results.GetNumbering();
  const int32_t count = results.GetResidueCount();
  // Numbers rise through each part of the numbering, so the widest stands at an end of a part.
  int16_t widest = MeasureStyledTextWidth("0", style);
  // With 100 residues and a first part of 30, the indices tried are 0, 29, 30 and 99. An empty
  // first part gives -1, which the range test drops; with no residues every index fails and the
  // width of "0" remains.
  for (int64_t index : {int64_t(0), int64_t(numbering.firstPartLength) - 1, int64_t(numbering.firstPartLength),
                        int64_t(count) - 1})
    if (index >= 0 && index < count)
      widest = std::max(widest, MeasureStyledTextWidth(std::to_string(ResidueNumberAt(numbering, int32_t(index))), style));
  return widest;
}

// The former settings are lost, so a caller that still needs them saves them first, as
// TResultPane::DrawCell does.
void ApplyCellTextStyle(const CellTextStyle& style) {
  TextFont(style.font);
  TextFace(StyleParameter(style.face));
  TextSize(style.size);
  RGBForeColor(&style.color);
}

void DrawTextFittedInRect(const Str255& text, const Rect& rect, int16_t justification, bool outlinePreferred) {
  const bool saved = GetOutlinePreferred();
  SetOutlinePreferred(outlinePreferred);
  Str255 fitted = text;
  TruncateStringToWidth(fitted, int16_t(rect.right - rect.left), justification != -1, outlinePreferred);
  FontInfo info;
  GetFontInfo(&info);
  const int16_t height = int16_t(info.ascent + info.descent);
  // The text is centred by height without its leading. In a rectangle 20 high, with ascent 9 and
  // descent 3, the baseline offset is (20 - 12) / 2 + 9 = 13.
  DrawJustifiedString(fitted, rect, int16_t((rect.bottom - rect.top - height) / 2 + info.ascent), justification, 0,
                      outlinePreferred);
  SetOutlinePreferred(saved);
}

void DrawResidueAxis(const TResidueAxisFormat* format, const CellTextStyle& style, const Rect& rect) {
  if (format == nullptr) return;
  // The caller's format is changed although it comes in as const: it takes this rectangle's pixel
  // span, on which the tick positions from PositionToPixel depend.
  auto* axis = const_cast<TResidueAxisFormat*>(format);
  std::unique_ptr<CAxisTickIterator> ticks = format->NewTickIterator(kDefaultNumericFormat);
  axis->SetPixelSpan(rect, true);
  const int16_t baseline = rect.bottom;
  MoveTo(rect.left, baseline);
  LineTo(rect.right, baseline);
  // This also sets the text style for the labels drawn in the loop, so it has to stay ahead of
  // them even if the height were known.
  const int16_t labelHeight = LineHeightOf(style);
  AxisTick tick;
  while (ticks != nullptr && ticks->HasMore()) {
    ticks->GetTickAndNext(tick);
    const int16_t x = int16_t(rect.left + format->PositionToPixel(tick.value));
    if (tick.major) {
      if (format->fMajorTicks) {
        MoveTo(x, baseline);
        LineTo(x, int16_t(baseline - format->fMajorTickLength));
      }
    } else {
      if (format->fMinorTicks) {
        MoveTo(x, baseline);
        LineTo(x, int16_t(baseline - format->fMinorTickLength));
      }
      if (!format->fMinorLabels) continue;
      if (format->fMajorTicks) {
        MoveTo(x, baseline);
        LineTo(x, int16_t(baseline + format->fMinorTickLength));
      }
    }
    if (!format->fMajorLabels) continue;
    // The label keeps clear of its own tick: with major ticks 6 long its box ends 5 + 6 = 11 above
    // the baseline, without them 5 above it.
    int16_t offset = kLabelOffset;
    if (tick.major && format->fMajorTicks) offset = int16_t(offset + format->fMajorTickLength);
    if (!tick.major && format->fMinorTicks) offset = int16_t(offset + format->fMinorTickLength);
    const int16_t bottom = int16_t(baseline - offset);
    // The box is centred on the tick, for example from 200 to 400 for x = 300. A label wider than
    // the box is shortened.
    const Rect box{int16_t(bottom - labelHeight), int16_t(x - kLabelBoxWidth / 2), bottom, int16_t(x + kLabelBoxWidth / 2)};
    DrawTextFittedInRect(tick.label, box, 1, true);
  }
}

// ---- TResultCellDrawer ---------------------------------------------------------------------------

TResultCellDrawer::~TResultCellDrawer() = default;

void TResultCellDrawer::MakeShownRows() {
  // A negative count is taken as no rows; cast to size_t for the reserve it would become a huge
  // number.
  const int32_t rows = std::max(CountRows(), 0);
  fShownRows.clear();
  fShownRows.reserve(size_t(rows));
  for (int32_t row = 1; row <= rows; ++row)
    if (IsRowShown(row)) fShownRows.push_back(row);
  fShownRowsMade = true;
}

int32_t TResultCellDrawer::CountShownRows() {
  if (!fShownRowsMade) MakeShownRows();
  return int32_t(fShownRows.size());
}

int32_t TResultCellDrawer::GetShownRow(int32_t n) {
  if (!fShownRowsMade) MakeShownRows();
  // With rows 2 and 3 of 5 hidden the list is 1, 4, 5, so n = 2 gives 4. Row 0, the titles, is
  // outside the list and comes back as 0.
  return n >= 1 && n <= int32_t(fShownRows.size()) ? fShownRows[size_t(n - 1)] : n;
}

int16_t TResultCellDrawer::GetRowHeight(TableCell cell, const CellTextStyle& style) {
  (void)style;
  return cell.row % 2 != 0 ? 24 : 16;
}

int16_t TResultCellDrawer::MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) {
  (void)cell, (void)style;
  // Ends the column at the first cell asked, so a subclass that wants more rows measured must
  // override this.
  last = true;
  return 10;
}

int16_t TResultCellDrawer::GetStoredColumnWidth(int32_t column) {
  return fResults != nullptr ? fResults->GetStoredColumnWidth(column) : 0;
}

void TResultCellDrawer::SetStoredColumnWidth(int32_t column, int16_t width) {
  if (fResults != nullptr) fResults->SetStoredColumnWidth(column, width);
}

int16_t TResultCellDrawer::GetAxisLabelHalfWidth(const CellTextStyle& style) {
  const TResidueAxisFormat* format = fResults != nullptr ? fResults->GetAxisFormat() : nullptr;
  // Also reached when there are no results at all, as the format is then null too.
  if (format == nullptr) ThrowCException(memFullErr);
  std::unique_ptr<CAxisTickIterator> ticks = format->NewTickIterator(kDefaultNumericFormat);
  if (ticks == nullptr) return 0;
  CPortSaver port(GetWorkPort());
  // LabelWidth measures in the current port's font, so the style must be set before the labels are
  // measured below.
  ApplyCellTextStyle(style);
  // The labels stand centred on their ticks, the first and the last at the ends of the axis: the
  // wider of those two decides how far the axis keeps from the cell's edges, so that the last one
  // (the longest number, a genome's length) fits there as well as the first.
  Str255 first, last;
  bool any = false;
  AxisTick tick;
  while (ticks->HasMore()) {
    ticks->GetTickAndNext(tick);
    if (!LabelDrawn(*format, tick)) continue;
    if (!any) first = tick.label;
    last = tick.label;
    any = true;
  }
  if (!any) return 0;
  const int32_t widest = std::max(LabelWidth(first), LabelWidth(last));
  // Half of an odd width is rounded up, 41 giving 21, so that no pixel of the label is cut off.
  return int16_t(std::min<int32_t>((widest + 1) / 2, INT16_MAX));
}

// ---- TTextResultCellDrawer -----------------------------------------------------------------------

int32_t TTextResultCellDrawer::CountRows() { return fTable != nullptr ? fTable->GetSize().row : 5; }

int32_t TTextResultCellDrawer::CountColumns() { return fTable != nullptr ? fTable->GetSize().column : 5; }

Str255 TTextResultCellDrawer::CellText(TableCell cell) const {
  Str255 text;
  // Without a table the text stays empty, as it does for negative rows or columns.
  if (fTable == nullptr) return text;
  if (cell.column > 0 && cell.row == 0)
    fTable->GetColumnTitle(cell.column, text);
  else if (cell.column > 0 && cell.row > 0)
    fTable->GetCellText(cell, text);
  else if (cell.column == 0 && cell.row > 0)
    fTable->GetRowTitle(cell.row, text);
  return text;
}

void TTextResultCellDrawer::DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                                     int16_t justification) {
  (void)extraStyleBits;
  // The style is not undone here; the pane that asks for the cell saves and restores the text
  // settings around the call.
  ApplyCellTextStyle(style);
  DrawTextFittedInRect(CellText(cell), rect, justification, true);
}

int16_t TTextResultCellDrawer::GetRowHeight(TableCell cell, const CellTextStyle& style) {
  (void)cell;
  return LineHeightOf(style);
}

int16_t TTextResultCellDrawer::MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) {
  // Set before the table is checked, so the measuring of the column ends here in either case.
  last = true;
  if (fTable == nullptr) return 10;
  CPortSaver port(GetWorkPort());
  const bool saved = GetOutlinePreferred();
  SetOutlinePreferred(true);
  ApplyCellTextStyle(style);
  const int16_t width = StringWidth(CellText(cell));
  SetOutlinePreferred(saved);
  return int16_t(width + kCellTextMargin);
}

void TTextResultCellDrawer::GetCellString(TableCell cell, Str255& text) {
  // The corner title is given only here. Drawing and measuring go through CellText, which leaves
  // the corner empty.
  if (fTable != nullptr && cell.row == 0 && cell.column == 0) return fTable->GetCornerTitle(text);
  text = CellText(cell);
}
