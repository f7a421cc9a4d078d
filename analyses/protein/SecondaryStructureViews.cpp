/*
 * Shows the results of a finished prediction either as graphs or as one squiggle drawing with a
 * legend, and switches between the two by a menu command. Which display is on is kept in no field:
 * the visibility of graph part 1 is the state, and the menu text, the toggle and the stored byte
 * are derived from it. Posted results make the view a dependent of the first result's formats, and
 * later format changes come back through DoUpdate and end in a new layout that aligns the plots.
 * An older squiggle view can only replace itself by a newly created view on the same run.
 */
#include "analyses/protein/SecondaryStructureViews.h"

#include <algorithm>
#include <memory>

#include "analysis/Analysis.h"
#include "analysis/AnalysisArgs.h"
#include "analysis/AxisFormat.h"
#include "analysis/GraphPlots.h"
#include "analysis/GraphResults.h"
#include "analysis/NotebookPlacement.h"
#include "analysis/TitleFormat.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "ui/ControlPanelWindow.h"
#include "ui/StyleSheet.h"
#include "ui/ViewKinds.h"

namespace {

constexpr IDType kGraphPlotID = 'grph';
constexpr IDType kLegendPartID = 'Lege';
// The pens of graphs 1 to 4 in a new view: they colour the states in the squiggle drawing and the
// state strip, so each state has its own colour (helix red, sheet blue, turn green, coil grey).
constexpr RGBColor kStateColors[4] = {{0xC800, 0x1000, 0x1000}, {0x1000, 0x3800, 0xC000},
                                      {0x0800, 0x8800, 0x2000}, {0x5000, 0x5000, 0x5000}};

// Accepts null, so the result of a part lookup can be passed in unchecked; null also comes back
// when the part holds no plot.
TView* GraphPlotOf(TView* part) {
  return part != nullptr ? part->FindSubView(kGraphPlotID) : nullptr;
}

}  // namespace

// Item 0 means the command is not in the menu. Testing it first makes repeated calls harmless: a
// second activation appends no duplicate, and a deactivation without the item deletes nothing.
void ShowResultsMenuCommand(int16_t menuID, CommandNumber command, const char* text, bool active) {
  TMenu* menu = GetMenuById(menuID);
  if (menu == nullptr) return;
  const int16_t item = menu->FindCommand(command);
  if (active && item == 0) menu->AppendItem(text, command);
  if (!active && item != 0) menu->DeleteItem(item);
}

// ---- The twins ------------------------------------------------------------------------------------

void TSecondaryStructureResultsView::DidCreateFromResource() {
  TGraphResultsView::DidCreateFromResource();
  // Whatever a graph plot announces (a new pen, new points) reaches the last graph's plot too.
  TOutputGroup* lastPart = FindPartByID(LastGraphPart(), 1);
  auto* last = lastPart != nullptr ? RequireCast<TGraphPlot>(GraphPlotOf(lastPart)) : nullptr;
  if (last == nullptr) ThrowCException(memFullErr);
  for (int32_t n = 1; n <= LastGraphPart(); ++n) {
    auto* plot = RequireCast<TGraphPlot>(GraphPlotOf(FindPartByID(n, 1)));
    if (plot == nullptr) ThrowCException(memFullErr);
    plot->AddDependent(last);
    // The colour table has four entries, so graphs from the fifth on must keep their own pen; only
    // the colour changes, while pattern and size are passed back as they were.
    if (n <= 4) plot->SetPen(kStateColors[n - 1], plot->GetPattern(), plot->GetPenSize());
  }
}

void TSecondaryStructureResultsView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  TGraphResultsView::DoUpdate(change, changedObject, changeData);
  // The format objects belong to the results, so the view can only register with them once results
  // are posted. The title is watched whenever it exists, the x axis only if WatchesXAxis agrees.
  if (change == kResultsPosted) {
    TAnalysis* run = GetAnalysis();
    if (run == nullptr) RequireThrow();
    if (auto* first = dynamic_cast<TGraphResults*>(run->GetResultsItem(1))) {
      if (TTitleFormat* title = first->GetTitleFormat()) title->AddDependent(this);
      if (WatchesXAxis())
        if (TAxisFormat* x = first->GetXAxis()) x->AddDependent(this);
    }
  } else if (change == kResultsFormatChanged || change == kSettingsItemReadBack) {
    LayoutParts(false);
  }
}

// Graph 1 stands for the whole display, so anything that hides or shows it alone would flip this
// answer. Without a part 1 the answer is false.
bool TSecondaryStructureResultsView::AreSquigglesShown() const {
  TOutputGroup* first = FindPartByID(1, 1);
  return first != nullptr && !first->IsShown();
}

void TSecondaryStructureResultsView::EnableMenuCommands() {
  TGraphResultsView::EnableMenuCommands();
  TAnalysis* run = GetAnalysis();
  if (run == nullptr || run->GetState() != kRunFinished || FindPartByID(1, 1) == nullptr) return;
  // The text names the display the command leads to, not the current one. It is set anew each time
  // because DoActivate appends the item with a fixed text, which is wrong while squiggles are
  // shown.
  SetMenuCommandText(cToggleSquiggles, AreSquigglesShown() ? "View As Graph" : "View As Squiggles");
  Enable(cToggleSquiggles, true);
}

void TSecondaryStructureResultsView::DoActivate(bool active) {
  TGraphResultsView::DoActivate(active);
  ShowResultsMenuCommand(GetResultsMenuID(), cToggleSquiggles, "View As Squiggles", active);
}

// Graphs and squiggle are always switched in opposite directions, the legend together with the
// squiggle. The layout must come last, since LayoutParts skips parts that are not shown.
void TSecondaryStructureResultsView::SetSquigglesShown(bool shown) {
  DeselectAll(true);
  for (int32_t n = 1; n <= LastGraphPart(); ++n)
    if (TOutputGroup* part = FindPartByID(n, 1)) part->Show(!shown, n != 1 || !shown);
  if (TOutputGroup* squiggle = FindPartByID(kSquigglePart, 1)) squiggle->Show(shown, true);
  if (TView* legend = FindSubView(kLegendPartID)) legend->Show(shown, true);
  LayoutParts(true);
}

bool TSecondaryStructureResultsView::HandleMenuCommand(CommandNumber command) {
  if (command != cToggleSquiggles) return TGraphResultsView::HandleMenuCommand(command);
  SetSquigglesShown(!AreSquigglesShown());
  if (TDocument* document = GetDocument()) document->StoredDataChanged(cToggleSquiggles, this);
  return true;
}

// Aligns the plot areas after the base class has placed the parts. The common area is the overlap
// of all counted plots: the largest left and the smallest right edge. With plots at 40 to 500 and
// 55 to 480 it is 55 to 480, so the first part's frame moves its left edge by +15 and its right
// edge by -20, and the second stays.
void TSecondaryStructureResultsView::LayoutParts(bool invalidate) {
  TGraphResultsView::LayoutParts(invalidate);
  // Only shown, flexible parts holding a plot count; their plot areas get a common left and right.
  std::vector<TOutputView*> counted;
  // Starting values that any ordinary plot edge replaces; if no part is counted they are never
  // used, because the second loop is then empty.
  int32_t left = 0, right = 1000000;
  LayoutMargins a, b;
  for (TOutputView* part : Parts()) {
    if (!part->IsShown() || GraphPlotOf(part) == nullptr) continue;
    LayoutMargins scratchA, scratchB;
    if (part->ReserveLayoutSpace(scratchA, scratchB)) continue;
    const VRect plot = GraphPlotOf(part)->GetFrame();
    left = std::max<int32_t>(left, plot.left);
    right = std::min<int32_t>(right, plot.right);
    counted.push_back(part);
  }
  (void)a;
  (void)b;
  // A second pass is needed because the common edges are known only after every part has been
  // measured.
  for (TOutputView* part : counted) {
    const VRect plot = GraphPlotOf(part)->GetFrame();
    VRect frame = part->GetFrame();
    frame.left += left - plot.left;
    frame.right += right - plot.right;
    part->SetFrame(frame, invalidate);
  }
}

bool TSecondaryStructureResultsView::EditResultsFormat() {
  TAnalysis* run = GetAnalysis();
  const int32_t part = ResultsFormatPart();
  // The requested part is read once and reset to 1 before any return, so a cancelled or impossible
  // edit leaves no stale choice for the next call.
  ResultsFormatPart() = 1;
  auto* first = run != nullptr ? dynamic_cast<TGraphResults*>(run->GetResultsItem(1)) : nullptr;
  if (first == nullptr) return false;
  // The x axis offered for editing is that of the last graph; the title is that of the first.
  auto* source = dynamic_cast<TGraphResults*>(run->GetResultsItem(LastGraphPart()));
  TAxisFormat* xAxis = source != nullptr ? source->GetXAxis() : nullptr;
  std::unique_ptr<TControlPanelWindow> window(MakeControlPanelWindow(kResultFormattingWindowKind));
  if (window == nullptr) ThrowCException(memFullErr);
  if (xAxis != nullptr) window->AddItem(xAxis, false);
  if (first->GetTitleFormat() != nullptr) window->AddItem(first->GetTitleFormat(), false);
  TControlPanelItem* selected = nullptr;
  if (part == kFormatXAxisPart) selected = xAxis;
  else if (part == kFormatTitlePart) selected = first->GetTitleFormat();
  const bool confirmed = window->RunModal(selected);
  window.reset();
  // Leaving here on cancel keeps the other graphs' axes untouched, as the copying below has not
  // begun.
  if (!confirmed) return false;
  if (xAxis != nullptr) {
    float minimum = 0, maximum = 0;
    xAxis->GetRange(minimum, maximum);
    // Carries range, grids and ticks from the last graph to all graphs before it, so they keep one
    // x scale. A graph using the very same axis object needs no copy and is skipped.
    for (int32_t n = 1; n < LastGraphPart(); ++n) {
      auto* result = dynamic_cast<TGraphResults*>(run->GetResultsItem(n));
      TAxisFormat* x = result != nullptr ? result->GetXAxis() : nullptr;
      if (x == nullptr || x == xAxis) continue;
      x->SetRange(minimum, maximum);
      x->fMajorGrid = xAxis->fMajorGrid;
      x->fMinorGrid = xAxis->fMinorGrid;
      x->SetTicks(xAxis->GetMajorStep(), xAxis->GetMinorCount());
      x->SetAutomaticTicks(xAxis->GetAutomaticTicks());
      result->Changed(kAxisFormatChanged, result);
    }
  }
  LayoutParts(false);
  ForceRedraw();
  return true;
}

void TGarnierRobsonResultsView::ReadFrom(CStream_AC& stream) {
  TSecondaryStructureResultsView::ReadFrom(stream);
  // Streams up to this version hold no choice byte; reading one would consume data that belongs to
  // whatever follows. Such views keep the display they were created with.
  if (gStreamVersion <= kLastStreamWithoutSquiggleChoice) return;
  if (stream.ReadByte() != 0) SetSquigglesShown(true);
}

void TGarnierRobsonResultsView::WriteTo(CStream_AC& stream) {
  TSecondaryStructureResultsView::WriteTo(stream);
  // Must stay one byte directly after the base class data, since ReadFrom expects it there.
  stream.WriteByte(AreSquigglesShown() ? 1 : 0);
}

// ---- Legend ---------------------------------------------------------------------------------------

TGraphPlot* TSquigglesLegend::GetPlot(int32_t n) {
  TGraphPlot* plot = FindGroupPlot(this, n);
  if (plot == nullptr) ThrowCException(memFullErr);
  return plot;
}

// ---- The older squiggle view ----------------------------------------------------------------------

void TSquigglesResultsView::EnableMenuCommands() {
  TResultsView::EnableMenuCommands();
  TAnalysis* run = GetAnalysis();
  Enable(cReplaceSquiggleView, run != nullptr && run->GetState() == kRunFinished);
}

void TSquigglesResultsView::DoActivate(bool active) {
  TResultsView::DoActivate(active);
  ShowResultsMenuCommand(GetResultsMenuID(), cReplaceSquiggleView, "Update Squiggle View", active);
}

bool TSquigglesResultsView::HandleMenuCommand(CommandNumber command) {
  if (command != cReplaceSquiggleView) return TResultsView::HandleMenuCommand(command);
  // The view has deleted itself when this returns, so no member may be used after it.
  ReplaceByCurrentView();
  return true;
}

// Puts a new view of the current kind in this view's place and deletes this one. The style sheet
// is stored in the run's parameters before the new view is created.
void TSquigglesResultsView::ReplaceByCurrentView() {
  TAnalysis* run = GetAnalysis();
  Require(run != nullptr);
  if (TAnalysisArgs* args = run->GetArgs()) {
    TStyleSheet sheet;
    AddToStyleSheet(sheet, 0);
    args->SetStoredStyleSheet(&sheet);
  }
  std::unique_ptr<TView> replacement(DoCreateViews(ViewKindToResourceID(kTripletResultsViewKind), nullptr, nullptr));
  auto* view = dynamic_cast<TResultsView*>(replacement.get());
  // Throwing here is still harmless to the display: the old view is in place and the unique_ptr
  // frees the replacement.
  if (view == nullptr) ThrowCException(memFullErr);
  MNotebookServices& notebooks = RequireNotebookServices();
  ViewPlacement placement;
  notebooks.CaptureViewPlacement(placement, this);
  // Detaching works on a copy, so the captured placement stays as it was for the restore below.
  ViewPlacement detached = placement;
  notebooks.DetachPlacedView(detached);
  // The new view joins the run before this one lets go, so the run is not left without a view in
  // between.
  run->AddDependent(view);
  ReleaseRun();
  notebooks.RestorePlacedView(placement, replacement.release());
  // The replacement was not yet a dependent when the results were first posted, so they are
  // announced again for it. This uses the local pointer, as ReleaseRun has already given up the
  // view's own hold.
  run->Changed(kResultsPosted, run);
  delete this;
}

void RegisterSecondaryStructureViewClasses() {
  RegisterClass<TChouFasmanResultsView>("TChouFasmanResultsView");
  RegisterClass<TSquigglesLegend>("TSquigglesLegend");
  RegisterClass<TSquigglesResultsView>("TSquigglesResultsView");
  RegisterClass<TGarnierRobsonResultsView>("TGarnierRobsonResultsView");
}
