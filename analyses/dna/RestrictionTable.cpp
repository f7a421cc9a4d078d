// The table of a restriction map: the cell drawer that answers the result table's questions
// from the match list (one row per enzyme; the map of its sites, or its number of sites and cut
// positions), its row filter, and the results view with the filter command.
#include <algorithm>
#include <memory>
#include <vector>

#include "analyses/dna/Restriction.h"
#include "analysis/Analysis.h"
#include "analysis/AxisFormat.h"
#include "analysis/ResultCellDrawers.h"
#include "analysis/ResultTableView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Resources.h"
#include "ui/DependentControls.h"
#include "ui/WorkPort.h"

namespace {

enum : int16_t {
  kNumberOfSitesText = 1,
  kCutSiteText = 2,
  kRecognitionSiteText = 3,
  kNotInListText = 4,
  kWidestNumberText = 5,
  kNameMeasureText = 6,
  kMoreCutsText = 7,
  kSitesWithoutCutText = 11,
  kSitesWithOneCutText = 12,
  kSitesWithCutsText = 13,
  kNoCutText = 14,
};

constexpr int16_t kCellTextMargin = 8;
constexpr RGBColor kMapLineColor{0x7FBC, 0x7FBC, 0x7FBC};
constexpr int16_t kTickAbove = 3;
constexpr int16_t kTickLength = 5;
constexpr int16_t kAxisTitleSpace = 5;

Str255 Text(int16_t item) { return GetIndString(kRestrictionStrings, item); }

int16_t LineHeight(const CellTextStyle& style) {
  ApplyCellTextStyle(style);
  FontInfo info;
  GetFontInfo(&info);
  return int16_t(info.ascent + info.descent + info.leading);
}

// Text widths in the cell's style, measured in the work port (outline fonts, as drawn).
int16_t TextWidthIn(const Str255& text, const CellTextStyle& style) {
  CPortSaver port(GetWorkPort());
  const bool saved = GetOutlinePreferred();
  SetOutlinePreferred(true);
  ApplyCellTextStyle(style);
  const int16_t width = StringWidth(text);
  SetOutlinePreferred(saved);
  return width;
}

int16_t MeasureLineHeight(const CellTextStyle& style) {
  CPortSaver port(GetWorkPort());
  return LineHeight(style);
}

bool IsNotInList(const Str255& name, int16_t kind) { return kind == kEnzymeNotInList && !name.empty(); }

// The number of sites, with the number of cuts beside it when some sites cut outside the
// molecule (near the ends of a linear sequence or range): "2 (no cut)", "3 (1 cut)".
Str255 SitesText(int32_t sites, int32_t cuts) {
  if (cuts >= sites) return std::to_string(sites);
  const int16_t item = cuts == 0 ? kSitesWithoutCutText : cuts == 1 ? kSitesWithOneCutText : kSitesWithCutsText;
  const std::string params[4] = {std::to_string(sites), std::to_string(cuts), {}, {}};
  return TruncatePString(SubstituteParams(Text(item), params));
}

}  // namespace

TDnaRestrictionCellDrawer::TDnaRestrictionCellDrawer(TDnaRestrictionResults* results)
    : TResultCellDrawer(results), fResults(results) {}

int32_t TDnaRestrictionCellDrawer::CountRows() { return fResults != nullptr ? fResults->CountEnzymes() : 0; }

bool TDnaRestrictionCellDrawer::IsRowShown(int32_t row) {
  const int16_t mask = int16_t((fFilter.showBlunt ? kBluntEnds : 0) | (fFilter.show3Prime ? kThreePrimeOverhang : 0) |
                               (fFilter.show5Prime ? kFivePrimeOverhang : 0));
  Str255 name;
  int16_t kind = 0;
  int32_t count = 0;
  if (fResults != nullptr) fResults->ReadEnzymeEntry(row, name, kind, count);
  return (!fFilter.useMinimum || count >= fFilter.minimum) && (!fFilter.useMaximum || count <= fFilter.maximum) &&
         (kind == 0 || (kind & mask) != 0);
}

int32_t TDnaRestrictionCellDrawer::CountColumns() { return IsCutSiteTable() ? 2 : 1; }

void TDnaRestrictionCellDrawer::SetFilter(const Filter& filter) {
  fFilter = filter;
  MarkShownRowsStale();
}

bool TDnaRestrictionCellDrawer::IsCutSiteTable() const { return fResults != nullptr && fResults->HasTextCells(); }

int32_t TDnaRestrictionCellDrawer::CutNumber(int32_t cut) const {
  return ResidueNumberAt(fResults->GetNumbering(), cut);
}

int16_t TDnaRestrictionCellDrawer::NumberBoxWidth(const CellTextStyle& style) const {
  // Nine digits, or the widest residue number of the input and a digit's room before the next, so
  // that the cuts of a sequence of any length show whole.
  const int16_t sample = TextWidthIn(Text(kWidestNumberText), style);
  const int16_t numbers = int16_t(MeasureResidueNumbers(*fResults, style) - kCellTextMargin + TextWidthIn("0", style));
  return std::max<int16_t>({sample, numbers, 1});
}

int32_t TDnaRestrictionCellDrawer::NumbersPerLine(int32_t width, const CellTextStyle& style) const {
  return std::max(width / NumberBoxWidth(style), 1);
}

void TDnaRestrictionCellDrawer::DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style,
                                         uint32_t extraStyleBits, int16_t justification) {
  (void)extraStyleBits;
  ApplyCellTextStyle(style);
  if (cell.row == 0 && cell.column != 0 && cell.column != -1)
    DrawColumnTitle(cell, rect, style, justification);
  else if (cell.row >= 1 && cell.column != 0 && cell.column != -1)
    DrawSitesCell(cell, rect, style, justification);
  else if (cell.column == 0 && cell.row >= 1)
    DrawRowTitle(cell, rect, justification);
}

int16_t TDnaRestrictionCellDrawer::GetRowHeight(TableCell cell, const CellTextStyle& style) {
  if (fResults == nullptr) return 10;
  const int16_t line = MeasureLineHeight(style);
  if (IsCutSiteTable()) {
    if (cell.row < 1 || cell.column == 0 || cell.column == 1) return line;
    const int32_t perLine = NumbersPerLine(GetStoredColumnWidth(cell.column), style);
    Str255 name;
    int16_t kind = 0;
    int32_t count = 0;
    GetRowData(cell.row, name, kind, count);
    // A row without sites is as high as its name; none is taller than a table row can be (a
    // frequent cutter's cuts beyond that are reached by copying the row).
    if (count <= 0) return line;
    const int64_t height = int64_t((count - 1) / perLine + 1) * line;
    return int16_t(std::min<int64_t>(height, kTallestRestrictionRow - kTallestRestrictionRow % std::max<int16_t>(line, 1)));
  }
  if (cell.row == 0 && cell.column != 0) {
    const TResidueAxisFormat* axis = fResults->GetAxisFormat();
    if (axis == nullptr) return 30;
    return int16_t(std::max(axis->fMajorTickLength, axis->fMinorTickLength) + line + kAxisTitleSpace);
  }
  return line;
}

int16_t TDnaRestrictionCellDrawer::MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) {
  last = true;
  if (fResults == nullptr) return 10;
  const Str255 text = cell.column == 1   ? Text(kNumberOfSitesText)
                      : cell.column == 0 ? Text(kNameMeasureText)
                                         : Text(kRecognitionSiteText);
  const int16_t width = int16_t(std::max(TextWidthIn(text, style) + kCellTextMargin, 10));
  // The cuts' column holds at least one cut position whole.
  if (cell.column >= 2 && IsCutSiteTable()) return std::max<int16_t>(width, int16_t(NumberBoxWidth(style) + kCellTextMargin));
  return width;
}

void TDnaRestrictionCellDrawer::GetCellString(TableCell cell, Str255& text) {
  text.clear();
  if (fResults == nullptr) return;
  if (cell.column == 0) {
    if (cell.row >= 1) {
      int16_t kind = 0;
      int32_t count = 0;
      GetRowData(cell.row, text, kind, count);
    }
    return;
  }
  if (!IsCutSiteTable()) return;
  if (cell.row == 0) {
    text = Text(cell.column == 1 ? kNumberOfSitesText : kCutSiteText);
    return;
  }
  Str255 name;
  int16_t kind = 0;
  int32_t count = 0;
  GetRowData(cell.row, name, kind, count);
  if (IsNotInList(name, kind)) {
    if (cell.column == 1) text = Text(kNotInListText);
    return;
  }
  if (cell.column == 1) {
    text = SitesText(count, CountCuts());
    return;
  }
  int32_t position = 0, cut = 0;
  while (fResults->ReadNextSite(position, cut)) {
    if (!IsStoredCut(cut)) continue;
    if (!text.empty()) text += '/';
    text += std::to_string(CutNumber(cut));
  }
  if (text.empty() && count > 0) text = Text(kNoCutText);
}

int32_t TDnaRestrictionCellDrawer::CountCuts() {
  int32_t cuts = 0;
  for (int32_t position = 0, cut = 0; fResults->ReadNextSite(position, cut);)
    if (IsStoredCut(cut)) ++cuts;
  return cuts;
}

int16_t TDnaRestrictionCellDrawer::PositionToPixel(const Rect& rect, int32_t position) const {
  const int64_t length = fResults != nullptr ? fResults->GetResidueCount() : 0;
  if (length <= 0) return rect.left;
  return int16_t(rect.left + (int64_t(rect.right - rect.left) * position) / length);
}

void TDnaRestrictionCellDrawer::GetRowData(int32_t n, Str255& name, int16_t& kind, int32_t& count) {
  if (fResults != nullptr && CountShownRows() >= 1) {
    fResults->ReadEnzymeEntry(GetShownRow(n), name, kind, count);
    return;
  }
  name.clear();
  kind = 0;
  count = 0;
}

void TDnaRestrictionCellDrawer::DrawRowTitle(TableCell cell, const Rect& rect, int16_t justification) {
  Str255 name;
  int16_t kind = 0;
  int32_t count = 0;
  GetRowData(cell.row, name, kind, count);
  // Beside a row of several lines of cuts, the name stands on the first line with the count.
  Rect line = rect;
  if (IsCutSiteTable()) {
    FontInfo info;
    GetFontInfo(&info);
    line.bottom = int16_t(std::min<int32_t>(rect.bottom, rect.top + info.ascent + info.descent + info.leading));
  }
  DrawTextFittedInRect(name, line, justification, true);
}

void TDnaRestrictionCellDrawer::DrawSitesCell(TableCell cell, const Rect& rect, const CellTextStyle& style,
                                              int16_t justification) {
  Str255 name;
  int16_t kind = 0;
  int32_t count = 0;
  GetRowData(cell.row, name, kind, count);
  if (IsCutSiteTable()) {
    DrawCutSites(cell, rect, style, justification, name, kind, count);
    return;
  }
  if (IsNotInList(name, kind)) {
    DrawTextFittedInRect(Text(kNotInListText), rect, 0, true);
    return;
  }
  Rect inset = rect;
  const int16_t half = GetAxisLabelHalfWidth(style);
  inset.left = int16_t(inset.left + half);
  inset.right = int16_t(inset.right - half);
  const int16_t y = int16_t((rect.top + rect.bottom) / 2);
  RGBColor saved;
  GetForeColor(&saved);
  Pattern pattern;
  PenSize(1, 1);
  PenPat(GetQDGlobalsGray(&pattern));
  RGBForeColor(&kMapLineColor);
  MoveTo(inset.left, y);
  LineTo(inset.right, y);
  RGBForeColor(&saved);
  PenPat(GetQDGlobalsBlack(&pattern));
  int32_t position = 0, cut = 0;
  while (fResults->ReadNextSite(position, cut)) {
    const int16_t x = PositionToPixel(inset, position);
    MoveTo(x, int16_t(y - kTickAbove));
    LineTo(x, int16_t(y - kTickAbove + kTickLength - 1));
  }
}

void TDnaRestrictionCellDrawer::DrawColumnTitle(TableCell cell, const Rect& rect, const CellTextStyle& style,
                                                int16_t justification) {
  if (IsCutSiteTable()) {
    DrawTextFittedInRect(Text(cell.column == 1 ? kNumberOfSitesText : kCutSiteText), rect, justification, true);
    return;
  }
  const int16_t half = GetAxisLabelHalfWidth(style);
  if (2 * half >= rect.right - rect.left) return;
  Rect inset = rect;
  inset.left = int16_t(inset.left + half);
  inset.right = int16_t(inset.right - half);
  DrawResidueAxis(fResults->GetAxisFormat(), style, inset);
}

void TDnaRestrictionCellDrawer::DrawCutSites(TableCell cell, const Rect& rect, const CellTextStyle& style,
                                             int16_t justification, const Str255& name, int16_t kind,
                                             int32_t count) {
  const int16_t line = LineHeight(style);
  Rect first = rect;
  first.bottom = int16_t(first.top + line);
  if (IsNotInList(name, kind)) {
    if (cell.column == 1) DrawTextFittedInRect(Text(kNotInListText), first, justification, true);
    return;
  }
  if (cell.column == 1) {
    DrawTextFittedInRect(SitesText(count, CountCuts()), first, justification, true);
    return;
  }
  const int16_t width = NumberBoxWidth(style);
  ApplyCellTextStyle(style);
  const int32_t perLine = (rect.right - rect.left) / width;
  const int32_t lines = std::max((rect.bottom - rect.top) / std::max<int16_t>(line, 1), 1);
  const int32_t room = std::max(perLine, 1) * lines;
  Rect box{first.top, first.left, first.bottom, int16_t(first.left + width)};
  // The cuts the cell has room for, and one more if there is one (sites whose cut falls outside a
  // linear molecule list none).
  std::vector<int32_t> cuts;
  int32_t position = 0, cut = 0;
  while (int32_t(cuts.size()) <= room && fResults->ReadNextSite(position, cut))
    if (IsStoredCut(cut)) cuts.push_back(cut);
  // Sites that all cut outside the molecule: the cell says so, where a blank would read as a
  // list not drawn.
  if (cuts.empty() && count > 0) {
    DrawTextFittedInRect(Text(kNoCutText), first, justification, true);
    return;
  }
  for (int32_t k = 1; k <= int32_t(cuts.size()); ++k) {
    // The last place of a full cell says that more cuts follow than it shows.
    if (k == room && k < int32_t(cuts.size())) {
      DrawTextFittedInRect(Text(kMoreCutsText), box, justification, true);
      break;
    }
    cut = cuts[size_t(k - 1)];
    DrawTextFittedInRect(std::to_string(CutNumber(cut)), box, justification, true);
    if (perLine <= 1 || k % perLine == 0) {
      box.top = int16_t(box.top + line);
      box.bottom = int16_t(box.bottom + line);
      box.left = first.left;
      box.right = int16_t(first.left + width);
    } else {
      box.left = int16_t(box.left + width);
      box.right = int16_t(box.right + width);
    }
  }
}

bool TDnaRestrictionCellDrawer::ShowOptionsDialog() {
  std::unique_ptr<TWindow> window(NewTemplateWindow(kRestrictionFilterView, nullptr));
  FailNIL(window.get());
  ScopeGuard close([&] { window.release()->Close(); });
  auto* minimum = RequireCast<TNumberText>(window->FindSubView('minH'));
  auto* maximum = RequireCast<TNumberText>(window->FindSubView('maxH'));
  auto* useMinimum = RequireCast<TDependentCheck>(window->FindSubView('chk1'));
  auto* useMaximum = RequireCast<TDependentCheck>(window->FindSubView('chk2'));
  auto* show3 = RequireCast<TCheckBox>(window->FindSubView('3prm'));
  auto* show5 = RequireCast<TCheckBox>(window->FindSubView('5prm'));
  auto* blunt = RequireCast<TCheckBox>(window->FindSubView('blnt'));
  if (minimum == nullptr || maximum == nullptr || useMinimum == nullptr || useMaximum == nullptr || show3 == nullptr ||
      show5 == nullptr || blunt == nullptr)
    RequireThrow();
  minimum->SetValue(fFilter.minimum, false);
  maximum->SetValue(fFilter.maximum, false);
  // The limits and their words are dimmed while their box is off.
  for (IDType id : {IDType('tex2'), IDType('tex4'), IDType('minH')})
    if (TView* dependent = window->FindSubView(id)) useMinimum->AddDependent(dependent);
  for (IDType id : {IDType('tex5'), IDType('tex3'), IDType('maxH')})
    if (TView* dependent = window->FindSubView(id)) useMaximum->AddDependent(dependent);
  useMinimum->SetStateAndAnnounce(fFilter.useMinimum ? 1 : 0, false);
  useMaximum->SetStateAndAnnounce(fFilter.useMaximum ? 1 : 0, false);
  show3->SetOn(fFilter.show3Prime, false);
  show5->SetOn(fFilter.show5Prime, false);
  blunt->SetOn(fFilter.showBlunt, false);
  if (PoseModally(window.get()) != 'okbt') return false;
  Filter filter = fFilter;
  filter.useMinimum = useMinimum->IsOn();
  if (filter.useMinimum) filter.minimum = minimum->GetValue();
  filter.useMaximum = useMaximum->IsOn();
  if (filter.useMaximum) filter.maximum = maximum->GetValue();
  filter.show5Prime = show5->IsOn();
  filter.show3Prime = show3->IsOn();
  filter.showBlunt = blunt->IsOn();
  SetFilter(filter);
  return true;
}

std::unique_ptr<TResultCellDrawer> TDnaRestrictionResults::MakeCellDrawer() {
  return std::make_unique<TDnaRestrictionCellDrawer>(this);
}

// ---- TRestrictionResultsView ---------------------------------------------------------------------

void TRestrictionResultsView::AttachAnalysis(TAnalysis* analysis, bool adoptStyles) {
  if (analysis != nullptr)
    if (auto* results = dynamic_cast<TTableResults*>(analysis->GetResultsItem(1))) results->AttachRun(*analysis);
  TTableResultsView::AttachAnalysis(analysis, adoptStyles);
}

void TRestrictionResultsView::EnableMenuCommands() {
  TTableResultsView::EnableMenuCommands();
  TAnalysis* run = GetAnalysis();
  Enable(cFilterEnzymes, run != nullptr && run->GetState() == kRunFinished);
}

bool TRestrictionResultsView::HandleMenuCommand(CommandNumber command) {
  if (command == cFilterEnzymes) {
    FilterRows();
    return true;
  }
  return TTableResultsView::HandleMenuCommand(command);
}

bool TRestrictionResultsView::FilterRows() {
  TTableObject* table = GetTableObject();
  if (table == nullptr || !table->EditDrawOptions()) return false;
  table->ConfigureTable();
  table->ResetTable();
  // The filter belongs to the table's drawer and is not stored with the notebook: the rows shown
  // change, the notebook does not.
  if (TDocument* document = GetDocument()) document->TellDependents(cFilterEnzymes, this);
  return true;
}

void TRestrictionResultsView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  TTableResultsView::DoUpdate(change, changedObject, changeData);
  TTableObject* table = GetTableObject();
  TResultTableView* view = table != nullptr ? table->GetTableView() : nullptr;
  if (view == nullptr) return;
  // Rows of cut positions grow and shrink with the width of their column.
  if (change == kResultsPosted) view->SetSavesWidths(true);
  // The filled table's last column stretches to the view's width: its rows are measured with the
  // width it shows, not the width its title asked for (a fresh run's table has no stored widths).
  if (change == kRunEnded && GetAnalysis() != nullptr && GetAnalysis()->GetState() == kRunFinished) {
    view->SaveColumnWidths();
    table->ResetTable();
  }
}
