/*
 * Runs the hit-count filter dialog and supplies the measuring and drawing helpers for tables whose
 * rows are entries with hits. THitTableDrawer keeps the filter that the dialog edits; rows it
 * accepts become the shown rows, and ShownEntry turns a displayed row back into an entry before
 * anything of it is drawn. Whether the results have text cells decides between two text columns
 * and a single graphic column under a residue axis. The measuring helpers work in the work port,
 * apart from the port being drawn in.
 */
#include "analyses/protein/ProteinTableCells.h"

#include <algorithm>
#include <memory>

#include "analyses/protein/ProteinMatches.h"
#include "analysis/Analysis.h"
#include "analysis/AxisFormat.h"
#include "analysis/TableResults.h"
#include "analysis/TableResultsView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Alerts.h"
#include "ui/DependentControls.h"
#include "ui/WorkPort.h"

namespace {

constexpr ResID kMessageAlert = 1002;
constexpr IDType kOKButton = 'okbt';
constexpr int16_t kCellTextMargin = 8;
constexpr int16_t kTickHeight = 5;
constexpr int16_t kTickRise = 3;
constexpr int16_t kAxisTitleGap = 5;
constexpr uint16_t kHitLineGrey = 32700;
constexpr int16_t kRefusalBeep = 3;

// The check box of a bound and the views that follow it: its texts, and its number field when the
// field is one that can be dimmed.
TDependentCheck* LinkBound(TWindow& window, IDType box, IDType field, IDType text1, IDType text2) {
  // The check box must exist, but the texts and the number field are optional: a missing one is
  // passed over. The number field is probed with dynamic_cast, so a field of another class stays
  // unlinked instead of failing the dialog.
  auto* check = RequireCast<TDependentCheck>(window.FindSubView(box));
  FailNIL(check);
  for (IDType id : {text1, text2})
    if (auto* text = RequireCast<TDependentStat>(window.FindSubView(id))) check->AddDependent(text);
  if (auto* number = dynamic_cast<TDependentNum*>(window.FindSubView(field))) check->AddDependent(number);
  return check;
}

TNumberText* NumberField(TWindow& window, IDType id) {
  auto* field = RequireCast<TNumberText>(window.FindSubView(id));
  FailNIL(field);
  return field;
}

}  // namespace

bool RunHitCountFilterDialog(ResID viewID, HitCountFilter& filter, FilterBounds bounds) {
  std::unique_ptr<TWindow> window(NewTemplateWindow(viewID, nullptr));
  FailNIL(window.get());
  // Declared after the window pointer, so it runs first on every way out, exceptions included. The
  // pointer is released once Close has run, which keeps unique_ptr from deleting the window as
  // well.
  ScopeGuard close([&] {
    window->Close();
    window.release();
  });
  TNumberText* minimum = NumberField(*window, 'minH');
  TNumberText* maximum = NumberField(*window, 'maxH');
  TDependentCheck* minimumBox = LinkBound(*window, 'chk1', 'minH', 'tex2', 'tex4');
  TDependentCheck* maximumBox = LinkBound(*window, 'chk2', 'maxH', 'tex5', 'tex3');
  minimum->SetValue(filter.minimum, false);
  maximum->SetValue(filter.maximum, false);
  // The boxes are set only after LinkBound has attached the dependents, so that the announcement
  // finds the views that follow each box.
  minimumBox->SetStateAndAnnounce(filter.minimumOn ? 1 : 0, false);
  maximumBox->SetStateAndAnnounce(filter.maximumOn ? 1 : 0, false);
  // The values are read into a copy: the filter changes only when the dialog is confirmed with
  // values it accepts, so that cancelling after a refusal keeps the ones the table shows.
  HitCountFilter read = filter;
  for (;;) {
    if (PoseModally(window.get()) != kOKButton) return false;
    // A bound that is off keeps its earlier number, since its field is read only while its box is
    // on.
    read.minimumOn = minimumBox->IsOn();
    if (read.minimumOn) read.minimum = minimum->GetValue();
    read.maximumOn = maximumBox->IsOn();
    if (read.maximumOn) read.maximum = maximum->GetValue();
    // Equal bounds pass: 3 and 3 is accepted, a minimum of 5 with a maximum of 3 is refused. With
    // one box off the numbers are not compared. After a refusal the same window is posed again.
    if (bounds == FilterBounds::MinimumNotAboveMaximum && read.minimumOn && read.maximumOn &&
        read.maximum < read.minimum) {
      SysBeep(kRefusalBeep);
      ParamText(kMinimumAboveMaximumText);
      Alert(kMessageAlert);
      continue;
    }
    filter = read;
    return true;
  }
}

int16_t CellLineHeight(const CellTextStyle& style) {
  // Measured in the work port, so that a caller which has already set its own text style, as
  // DrawCell has, does not lose it.
  CPortSaver port(GetWorkPort());
  ApplyCellTextStyle(style);
  FontInfo info;
  GetFontInfo(&info);
  return int16_t(info.ascent + info.descent + info.leading);
}

Rect NarrowForAxisLabels(TResultCellDrawer& drawer, const CellTextStyle& style, const Rect& cell) {
  // A negative half width counts as 0. The right edge never passes the left: a cell from 0 to 30
  // with a half width of 20 becomes 20 to 20, an empty span rather than an inverted one.
  const int16_t half = std::max<int16_t>(drawer.GetAxisLabelHalfWidth(style), 0);
  Rect narrowed = cell;
  narrowed.left = int16_t(cell.left + half);
  narrowed.right = int16_t(std::max<int32_t>(cell.right - half, narrowed.left));
  return narrowed;
}

void DrawHitTicks(const Rect& narrowed, const std::vector<int64_t>& positions, int32_t inputLength,
                  const Pattern& linePattern) {
  const int16_t middle = int16_t((narrowed.top + narrowed.bottom) / 2);
  RGBColor saved;
  GetForeColor(&saved);
  const RGBColor grey{kHitLineGrey, kHitLineGrey, kHitLineGrey};
  PenSize(1, 1);
  RGBForeColor(&grey);
  PenPat(&linePattern);
  MoveTo(narrowed.left, middle);
  LineTo(narrowed.right, middle);
  // The caller's colour comes back before the ticks are drawn, so only the line is grey.
  RGBForeColor(&saved);
  Pattern black;
  GetQDGlobalsBlack(&black);
  PenPat(&black);
  const int16_t width = int16_t(narrowed.right - narrowed.left);
  for (int64_t position : positions) {
    const int16_t x = PositionToX(narrowed.left, width, position, inputLength);
    MoveTo(x, int16_t(middle - kTickRise));
    // LineTo paints its end point too, hence the - 1: with the line at y 20 a tick covers 17 to
    // 21, five pixels.
    LineTo(x, int16_t(middle - kTickRise + kTickHeight - 1));
  }
}

void DrawAxisColumnTitle(TResultCellDrawer& drawer, const CellTextStyle& style, const Rect& cell) {
  const int16_t half = std::max<int16_t>(drawer.GetAxisLabelHalfWidth(style), 0);
  // In a cell 40 pixels wide a half width of 20 leaves no room between the margins, so nothing is
  // drawn; 41 pixels still give an axis one pixel long.
  if (2 * half >= cell.right - cell.left) return;
  TTableResults* results = drawer.GetResults();
  if (results == nullptr) return;
  ApplyCellTextStyle(style);
  DrawResidueAxis(results->GetAxisFormat(), style, NarrowForAxisLabels(drawer, style, cell));
}

int16_t AxisTitleRowHeight(const TTableResults& results, const CellTextStyle& style) {
  // Results without an axis count as having ticks of length 0. A line of 12 with ticks of 6 and 3
  // gives 12 + 6 + 5 = 23.
  const TResidueAxisFormat* axis = results.GetAxisFormat();
  const int16_t ticks = axis != nullptr ? std::max(axis->fMajorTickLength, axis->fMinorTickLength) : 0;
  return int16_t(CellLineHeight(style) + ticks + kAxisTitleGap);
}

int16_t MeasuredTextWidth(const Str255& text, const CellTextStyle& style) {
  CPortSaver port(GetWorkPort());
  // The outline preference is a setting outside the port and the style, so it has to be put back
  // by hand after measuring.
  const bool saved = GetOutlinePreferred();
  SetOutlinePreferred(true);
  ApplyCellTextStyle(style);
  const int16_t width = StringWidth(text);
  SetOutlinePreferred(saved);
  // The sum is formed in 32 bits and capped, since a width of 32765 plus 8 would not fit the
  // 16-bit result.
  return int16_t(std::min<int32_t>(width + kCellTextMargin, INT16_MAX));
}

void DrawCellText(const Str255& text, const Rect& rect, int16_t justification) {
  DrawTextFittedInRect(text, rect, justification, true);
}

Str255 ResidueNumberText(const TTableResults& results, int64_t position) {
  return std::to_string(ResidueNumberAt(results.GetNumbering(), int32_t(position)));
}

// ---- THitTableDrawer -----------------------------------------------------------------------------

THitTableDrawer::THitTableDrawer(TScratchTableResults* results, const HitCountFilter& filter, ResID filterView,
                                 FilterBounds bounds)
    : TResultCellDrawer(results), fFilter(filter), fFilterView(filterView), fBounds(bounds) {}

bool THitTableDrawer::HasTextCells() const {
  // Without results the table counts as a text table and so has two columns. The cast relies on
  // the constructor, which takes no other class of results.
  return fResults == nullptr || static_cast<TScratchTableResults*>(fResults)->HasTextCells();
}

int32_t THitTableDrawer::CountRows() { return fResults != nullptr ? CountEntries() : 1; }

bool THitTableDrawer::IsRowShown(int32_t row) {
  // The one row of a table without results is judged as an entry with 0 hits, so a minimum of 1
  // hides it.
  if (fResults == nullptr || row < 1 || row > CountEntries()) return fFilter.Accepts(0);
  return fFilter.Accepts(EntryHits(row));
}

int32_t THitTableDrawer::CountColumns() { return HasTextCells() ? 2 : 1; }

bool THitTableDrawer::EditDrawOptions() {
  // The dialog writes into fFilter itself, and only when confirmed; after a cancel the shown rows
  // still fit the filter and are kept.
  if (!RunHitCountFilterDialog(fFilterView, fFilter, fBounds)) return false;
  MarkShownRowsStale();
  return true;
}

int32_t THitTableDrawer::ShownEntry(int32_t row) {
  // With hits of 0, 3 and 1 and a minimum of 2 only entry 2 is shown, so row 1 gives 2 and row 2
  // gives 0.
  if (fResults == nullptr || row < 1 || row > CountShownRows()) return 0;
  const int32_t entry = GetShownRow(row);
  return entry >= 1 && entry <= CountEntries() ? entry : 0;
}

void THitTableDrawer::DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                               int16_t justification) {
  (void)extraStyleBits;
  ApplyCellTextStyle(style);
  // Row 0 holds the column titles and column 0 the entry names; the corner where they meet matches
  // neither branch and stays empty.
  if (cell.row == 0 && cell.column >= 1) {
    if (!HasTextCells())
      DrawAxisColumnTitle(*this, style, rect);
    else
      DrawCellText(ColumnTitle(cell.column), rect, justification);
  } else if (cell.row >= 1 && cell.column >= 0) {
    const int32_t entry = ShownEntry(cell.row);
    if (entry == 0) return;
    if (cell.column == 0)  // on the row's first line, beside the pattern or the first number
      DrawCellText(EntryName(entry), Rect{rect.top, rect.left, int16_t(std::min<int32_t>(rect.bottom, rect.top + CellLineHeight(style))), rect.right},
                   justification);
    else
      DrawBodyCell(entry, cell.column, rect, style, justification);
  }
}

int16_t THitTableDrawer::GraphicRowHeight(TableCell cell, const CellTextStyle& style) {
  return cell.row == 0 && cell.column >= 1 && fResults != nullptr ? AxisTitleRowHeight(*fResults, style)
                                                                  : CellLineHeight(style);
}

void EnableFilterCommand(TTableResultsView& view) {
  if (TAnalysis* run = view.GetAnalysis(); run != nullptr && run->GetState() == kRunFinished)
    view.Enable(cFilterTableRows, true);
}

bool HandleFilterCommand(TTableResultsView& view, CommandNumber command) {
  if (command != cFilterTableRows) return false;
  if (TTableObject* group = view.GetTableObject()) {
    group->EditDrawOptions();
    // Done after the dialog, so that the new layout is made with the filter it left behind.
    group->ConfigureTable();
    group->ResetTable();
  }
  // True says that the command was this one, even when the view had no table to filter.
  return true;
}
