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
// Runs that compute in steps (the network requests) never hold the main thread: their body only
// begins the work, and the scheduler then looks in on it at every idle time (ContinueWaitingTasks)
// until it is done. So a request that waits minutes for its service keeps no local run waiting,
// and the event loop stays free. Their steps never yield, so they may also begin and go on while a
// local body yields; no step or body begins while a step runs (a step's alert is modal).
//
// The scheduler also delivers the program's delayed change notifications from its idle time.
// Its idle time comes from a timer that idles every 10 seconds while there is nothing to do, every
// tick while work in steps waits, and at once when a task or a notification is waiting.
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
  // The body began work in steps, which the scheduler continues.
  bool IsWaiting() const { return fWaiting; }
  void StartWaiting() { fWaiting = true; }
  void EndWaiting() { fWaiting = false; }

 private:
  TAnalysis* fRun;
  bool fStopRequested = false;
  bool fStarted = false;
  bool fWaiting = false;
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
  // Executes the bodies of the tasks due, in order, and answers how many ran: nothing while a
  // step runs, and while a body yields only those of runs in steps. Delayed notifications are
  // delivered before and after each.
  int32_t RunPendingTasks();
  bool HasPendingTasks() const { return !fPendingTasks.empty(); }
  bool IsRunningBody() const { return fRunningBody; }
  // A run's body began work in steps: the task waits until the work is done.
  void AddWaitingTask(std::shared_ptr<CAnalysisTask> task);
  // Looks in on the work of every waiting task once (nothing while a step runs); the tasks whose
  // runs ended, or went, stop waiting. Answers how many still wait.
  int32_t ContinueWaitingTasks();
  bool HasWaitingTasks() const { return !fWaitingTasks.empty(); }

  // Gives the scheduler idle time of the application's event loop (through a timer of its own,
  // which the application does not delete), in which it runs the waiting tasks.
  void Install();
  // Asks the event loop for idle time soon.
  void WakeUp();
  // What the idle time does: notifications, the tasks due, then the work that waits.
  void DoIdleWork();

 private:
  friend class TAnalysis;
  void Schedule();
  void RebuildDisplayList();
  void PostChange(ChangeID_AC change, void* data);
  // The next task that may execute now (null when none): the first one, or while a body yields
  // the first of a run in steps. It leaves the list.
  std::shared_ptr<CAnalysisTask> TakeTaskDue();
  void RestIdle();

  std::vector<TAnalysis*> fForegroundRuns;
  std::vector<TAnalysis*> fBackgroundRuns;
  std::vector<TAnalysis*> fDisplayRuns;
  std::deque<std::shared_ptr<CAnalysisTask>> fPendingTasks;
  std::vector<std::shared_ptr<CAnalysisTask>> fWaitingTasks;
  bool fRunningBody = false;  // a body is on the stack (it may yield)
  bool fRunningStep = false;  // a step of a run in steps is on the stack
  std::unique_ptr<TTimer> fTimer;
};

extern TAnalysisScheduler* gAnalysisScheduler;
