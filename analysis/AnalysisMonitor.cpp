/*
 * Shows the scheduler's runs in a list window and aborts those the user selects. The list is a
 * dependent of the scheduler and redraws a cell, a row or everything according to the notice,
 * while the window is a dependent of the list and enables its cancel button by the selection. Rows
 * are unowned run addresses that can outlast their runs, so code that follows one first checks
 * that the scheduler still holds it.
 */
#include "analysis/AnalysisMonitor.h"

#include <algorithm>

#include "analysis/Analysis.h"
#include "analysis/AnalysisScheduler.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/DrawingUtilities.h"

namespace {

// In the order of the column numbers, state first. The title column is 20 pixels wider than the
// width its text is cut to.
constexpr int32_t kColumnWidths[] = {50, 300, 70, 60};

// The list learns of a run that left the queues only when the scheduler's delayed notice
// arrives; until then the run may already be gone. A run is used only while the scheduler still
// holds it (its address is compared, never followed).
bool IsQueued(const TAnalysis* run) {
  if (gAnalysisScheduler == nullptr) return false;
  const auto& runs = gAnalysisScheduler->GetDisplayRuns();
  return std::find(runs.begin(), runs.end(), run) != runs.end();
}

}  // namespace

// ---- TMonitorListView ----

void TMonitorListView::DidCreateFromResource() {
  VoidListView::DidCreateFromResource();
  // Several rows may be selected, so one press of the cancel button can abort several runs.
  fSingleSelection = false;
  // Columns that came with the view are removed first; otherwise the four added below would not
  // get the numbers 1 to 4 that GetText relies on.
  if (GetNumberOfColumns() > 0) DelColAt(1, GetNumberOfColumns());
  for (int32_t width : kColumnWidths) InsColBefore(GetNumberOfColumns() + 1, 1, width);
}

// Rows count from 1, so row 1 is list element 0. The pointer answered may belong to a run that is
// gone; check it with IsQueued before following it.
TAnalysis* TMonitorListView::RunAt(int32_t row) const {
  const auto& list = GetList();
  if (row < 1 || row > int32_t(list.size())) RequireThrow();
  return static_cast<TAnalysis*>(list[size_t(row - 1)]);
}

std::vector<TAnalysis*> TMonitorListView::GetSelectedRuns() const {
  std::vector<TAnalysis*> runs;
  // A row counts as selected when its state or its title cell is, and it is added once even when
  // both are. Runs that have left the scheduler are skipped.
  for (int32_t row = 1; row <= int32_t(GetList().size()); ++row)
    if (IsCellSelected(GridCell{row, kMonitorStateColumn}) || IsCellSelected(GridCell{row, kMonitorTitleColumn}))
      if (TAnalysis* run = RunAt(row); IsQueued(run)) runs.push_back(run);
  return runs;
}

std::string TMonitorListView::GetText(const GridCell& cell) const {
  const TAnalysis* run = RunAt(cell.row);
  // A row whose run is gone stays blank until the list is refreshed.
  if (!IsQueued(run)) return {};
  switch (cell.column) {
    case kMonitorStateColumn:
      // A run that is neither running nor suspended, such as one still waiting, shows no state.
      return run->GetState() == kRunRunning ? "Run" : run->GetState() == kRunSuspended ? "Pause" : "";
    case kMonitorTitleColumn: return run->GetTitle();
    case kMonitorStatusColumn: {
      Str255 text;
      int32_t color = 0;
      run->GetStatusText(text, color);
      return text;
    }
    case kMonitorPriorityColumn: return run->GetPriority() != 0 ? "High" : "Low";
    default: return "Unused";
  }
}

void TMonitorListView::DrawCell(const GridCell& cell, const VRect& rect) {
  if (cell.column != kMonitorTitleColumn) return VoidListView::DrawCell(cell, rect);
  // The title is cut to its column, in the list's own text style (the drawing environment).
  Str255 title = GetText(cell);
  TruncateStringToWidth(title, kMonitorTitleWidth, true, true);
  FontInfo info;
  GetFontInfo(&info);
  // Centres the line of text in the cell: with a height of 20, ascent 9 and descent 3, the
  // baseline lies 4 + 9 = 13 below the top.
  const int32_t baseline = rect.top + (rect.Height() - (info.ascent + info.descent)) / 2 + info.ascent;
  // The vertical coordinate comes first in the point.
  const Point p = ViewToQDPt(VPoint{baseline, rect.left + fTextInset});
  MoveTo(p.h, p.v);
  DrawString(title);
}

void TMonitorListView::ShowRuns(const std::vector<TAnalysis*>& runs) {
  // The addresses are copied into a new vector, so later changes to the scheduler's own list do
  // not alter the rows. RunAt casts them back to the same type.
  SetList(std::vector<void*>(runs.begin(), runs.end()));
  ForceRedraw();
}

void TMonitorListView::ListChanged(void* list) {
  if (list != nullptr) ShowRuns(*static_cast<const std::vector<TAnalysis*>*>(list));
}

void TMonitorListView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kRunProgressChanged) {
    // The run is looked up by its address, and a notice about a run that is not listed is ignored.
    // Redrawing one cell keeps frequent progress notices cheap.
    if (const int32_t row = RowOf(changeData); row > 0) InvalidateCell(GridCell{row, kMonitorStatusColumn});
    return;
  }
  if (change == kRunStateChanged) {
    // A change of state can alter more than the state column, so the whole row is redrawn.
    if (const int32_t row = RowOf(changeData); row > 0)
      for (int32_t column = 1; column <= GetNumberOfColumns(); ++column) InvalidateCell(GridCell{row, column});
    return;
  }
  VoidListView::DoUpdate(change, changedObject, changeData);
}

// ---- TAnalysisMonitorView ----

TAnalysisMonitorView::TAnalysisMonitorView() { fFreeOnClosing = false; }

TAnalysisMonitorView::~TAnalysisMonitorView() {
  // The scheduler must not go on notifying a list that is about to disappear with its window.
  // Either pointer can be null, if the setup did not finish or the scheduler is gone.
  if (fList != nullptr && gAnalysisScheduler != nullptr) gAnalysisScheduler->RemoveDependent(fList);
}

void TAnalysisMonitorView::DidCreateFromResource() {
  TPrimaryWindow::DidCreateFromResource();
  fFreeOnClosing = false;
  // It watches the documents' runs: it opens beside the document worked in, as the palettes do,
  // not over its ruler and text.
  SetOpeningPlace(OpeningPlace::kBesideTheFrontDocument);
  fList = RequireCast<TMonitorListView>(FindSubView(kMonitorListID));
  FailNIL(fList);
  fList->AddDependent(this);
  if (gAnalysisScheduler != nullptr) {
    // The notices report changes, so the runs that exist already are shown here before the list
    // starts to follow the scheduler.
    fList->ShowRuns(gAnalysisScheduler->GetDisplayRuns());
    gAnalysisScheduler->AddDependent(fList);
  }
  // Nothing is selected yet; from here on the list's selection notices switch the button.
  EnableCancel(false);
}

void TAnalysisMonitorView::EnableCancel(bool runSelected) {
  if (auto* cancel = dynamic_cast<TControl*>(FindSubView(kMonitorCancelButton))) cancel->SetEnabled(runSelected, true);
}

void TAnalysisMonitorView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kSelectionAnnounced && changedObject == fList) return EnableCancel(changeData != nullptr);
  TPrimaryWindow::DoUpdate(change, changedObject, changeData);
}

void TAnalysisMonitorView::CancelSelectedRuns() {
  if (fList == nullptr) return;
  // GetSelectedRuns answers a vector of its own, so the loop does not walk the scheduler's list
  // while aborting changes it.
  for (TAnalysis* run : fList->GetSelectedRuns()) run->Abort();
  fList->DeselectAll(true);
  // The rows are taken again at once, since the scheduler's own notice arrives with a delay and
  // aborted runs could stay listed until then.
  if (gAnalysisScheduler != nullptr) fList->ShowRuns(gAnalysisScheduler->GetDisplayRuns());
}

void TAnalysisMonitorView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == mButtonHit && source != nullptr && source->GetIdentifier() == kMonitorCancelButton)
    return CancelSelectedRuns();
  TPrimaryWindow::HandleEvent(eventNumber, source, event);
}

// With fFreeOnClosing false the object survives the closing and can be shown again, still
// following the scheduler.
void TAnalysisMonitorView::CloseByUser() { Close(); }

// The names must match those in the view resources, and both classes must be registered before the
// monitor's view is read.
void RegisterAnalysisMonitorClasses() {
  RegisterClass<TMonitorListView>("TMonitorListView");
  RegisterClass<TAnalysisMonitorView>("TAnalysisMonitorView");
}
