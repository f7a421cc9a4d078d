// When and how analysis runs execute. One scheduler, made at start-up, keeps the queued runs in a
// foreground queue (nonzero priority) and a background queue (priority 0) and schedules whenever
// they change: while foreground runs wait, every background run is marked suspended (display
// only); the first local run and the first network request of the foreground queue, or else of
// the background queue, are started. A run stays first in its queue until its body ends.
//
// Starting a run gives it a task (CAnalysisTask), whose whole work is to have the event loop
// execute the run's body on the main thread; the body runs when the event loop next has idle
// time (or when RunPendingTasks is called, as tests and tools without an event loop do). One body
// runs at a time: a task due while another body yields waits until that body has returned.
//
// The scheduler also delivers the program's delayed change notifications from its idle time.
// Its idle time comes from a timer that idles every 10 seconds while there is nothing to do, and
// at once when a task or a notification is waiting.
//
// Change codes it posts to its dependents (the monitor), delayed: 1302 the queues changed (with
// the display list), 1506 a run's progress (with the run), 1507 a run's state (with the run).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/framework/EventHandler.h"
#include "platform/framework/Yield.h"

class TAnalysis;

enum : ChangeID_AC {
  kRunQueuesChanged = 1302,
  kRunProgressChanged = 1506,
  kRunStateChanged = 1507,
};

// The run's task: the stop request the body's yield points test, and the run it executes (let go
// when the run is destroyed before its body began, and after the body).
class CAnalysisTask {
 public:
  explicit CAnalysisTask(TAnalysis* run) : fRun(run) {}
  TAnalysis* GetRun() const { return fRun; }
  void ForgetRun() { fRun = nullptr; }
  void RequestStop() { fStopRequested = true; }
  bool IsStopRequested() const { return fStopRequested; }
  bool HasStarted() const { return fStarted; }
  void MarkStarted() { fStarted = true; }

 private:
  TAnalysis* fRun;
  bool fStopRequested = false;
  bool fStarted = false;
};

// Yields at most once every interval (12 ticks); shared by a run and its copies.
class CAnalysisYielder {
 public:
  explicit CAnalysisYielder(uint32_t interval = 12);
  // Yields when more than the interval passed since this yielder last yielded.
  void YieldIfDue();

 private:
  uint32_t fInterval;
  uint32_t fNextDue;
};

class TAnalysisScheduler : public TEventHandler {
 public:
  // Becomes gAnalysisScheduler.
  TAnalysisScheduler();
  // Clears gAnalysisScheduler; waiting tasks are let go (their runs never execute).
  ~TAnalysisScheduler() override;

  void AddRun(TAnalysis* run);
  void RemoveRun(TAnalysis* run);
  // Aborts every queued run (the program is ending).
  void AbortAllRuns();
  // Posts 1506 when progress is set, else 1507.
  void NotifyRunChanged(TAnalysis* run, bool progress);

  const std::vector<TAnalysis*>& GetForegroundRuns() const { return fForegroundRuns; }
  const std::vector<TAnalysis*>& GetBackgroundRuns() const { return fBackgroundRuns; }
  const std::vector<TAnalysis*>& GetDisplayRuns() const { return fDisplayRuns; }

  // A task asks for its run's body to be executed.
  void QueueTask(std::shared_ptr<CAnalysisTask> task);
  // Executes the bodies of the tasks waiting, in order (nothing while a body runs); answers how
  // many ran. Delayed notifications are delivered before and after each.
  int32_t RunPendingTasks();
  bool HasPendingTasks() const { return !fPendingTasks.empty(); }
  bool IsRunningBody() const { return fRunningBody; }

  // Gives the scheduler idle time of the application's event loop (through a timer of its own,
  // which the application does not delete), in which it runs the waiting tasks.
  void Install();
  // Asks the event loop for idle time soon.
  void WakeUp();
  // What the idle time does: notifications, then the tasks waiting.
  void DoIdleWork();

 private:
  friend class TAnalysis;
  void Schedule();
  void RebuildDisplayList();
  void PostChange(ChangeID_AC change, void* data);

  std::vector<TAnalysis*> fForegroundRuns;
  std::vector<TAnalysis*> fBackgroundRuns;
  std::vector<TAnalysis*> fDisplayRuns;
  std::deque<std::shared_ptr<CAnalysisTask>> fPendingTasks;
  bool fRunningBody = false;
  std::unique_ptr<TTimer> fTimer;
};

extern TAnalysisScheduler* gAnalysisScheduler;
