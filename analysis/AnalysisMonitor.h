// The analysis monitor: a window that lists the queued and running runs with their state, title,
// progress and priority, and lets the user cancel the selected ones. The analysis server makes it
// once (view resource 29000) and shows or hides it; it follows the scheduler's display list
// through the scheduler's change notices (1302 the queues changed, 1506 a run's progress, 1507 a
// run's state).
//
// Views by identifier: 'aGrd' the run list (TMonitorListView), 'canA' the cancel button, enabled
// only while a run is selected.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/DependentControls.h"
#include "ui/PrimaryWindow.h"

class TAnalysis;

// The list's columns: state, title, progress, priority.
enum : int32_t {
  kMonitorStateColumn = 1,
  kMonitorTitleColumn = 2,
  kMonitorStatusColumn = 3,
  kMonitorPriorityColumn = 4,
};
constexpr IDType kMonitorListID = 'aGrd';
constexpr IDType kMonitorCancelButton = 'canA';
// A title is cut to this width (pixels), its end replaced by an ellipsis.
constexpr int16_t kMonitorTitleWidth = 280;

class TMonitorListView : public VoidListView {
 public:
  TEventHandler* Clone() override { return new TMonitorListView(*this); }
  // The four columns, 50, 300, 70 and 60 pixels wide.
  void DidCreateFromResource() override;
  // 1506: only the progress cell of that run is redrawn; 1302: the display list is taken.
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  void ListChanged(void* list) override;
  // "Run" for a running run, "Pause" for a suspended one; the title; the status text; "High" or
  // "Low". Another column answers "Unused"; a row outside the list is the logic error.
  std::string GetText(const GridCell& cell) const override;
  void DrawCell(const GridCell& cell, const VRect& rect) override;

  TAnalysis* RunAt(int32_t row) const;
  // The runs of the selected rows, in row order.
  std::vector<TAnalysis*> GetSelectedRuns() const;
  // Shows the runs (the scheduler's display list).
  void ShowRuns(const std::vector<TAnalysis*>& runs);
};

class TAnalysisMonitorView : public TPrimaryWindow {
 public:
  TAnalysisMonitorView();
  ~TAnalysisMonitorView() override;
  TEventHandler* Clone() override { return nullptr; }
  // Takes the list, shows the scheduler's runs and follows the scheduler.
  void DidCreateFromResource() override;
  // 1505 from the list: the cancel button follows the selection.
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // 'canA': every selected run is aborted, in row order; the selection is cleared.
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // The close box hides the window; the server keeps it.
  void CloseByUser() override;

  void EnableCancel(bool runSelected);
  void CancelSelectedRuns();
  TMonitorListView* GetList() const { return fList; }

 private:
  TMonitorListView* fList = nullptr;
};

void RegisterAnalysisMonitorClasses();
