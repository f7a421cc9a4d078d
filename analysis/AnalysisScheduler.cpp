/*
 * Decides which queued runs start and drives their work from the event loop's idle time. A queue
 * change leads to Schedule, which starts runs; their tasks arrive through QueueTask, are executed
 * by RunPendingTasks and, when they work in steps, are looked in on by ContinueWaitingTasks. Two
 * flags, one for a body and one for a step on the stack, keep nested idle calls from starting work
 * that may not overlap. Timer speed follows the two task lists: at once, every tick, or resting.
 */
#include "analysis/AnalysisScheduler.h"

#include <algorithm>

#include "analysis/Analysis.h"
#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisYield.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/WindowSystem.h"
#include "sequence/SequenceSupport.h"

TAnalysisScheduler* gAnalysisScheduler = nullptr;

namespace {

// Idle every 10 seconds when there is nothing to do: queue changes and notifications wake it.
constexpr int32_t kRestingIdleFrequency = 600;
// Work in steps is looked in on every tick: its transfers end on a thread of their own.
constexpr int32_t kWaitingIdleFrequency = 1;

void WakeScheduler() {
  if (gAnalysisScheduler != nullptr) gAnalysisScheduler->WakeUp();
}

// A run without parameters counts as local.
bool IsNetworkRequest(TAnalysis* run) { return run->GetArgs() != nullptr && run->GetArgs()->IsInternetRequest(); }

// Runs at every queue change, so the same first run can be told to start again while it is still
// queued; StartTask has to cope with that.
void StartFirst(const std::vector<TAnalysis*>& queue, bool network) {
  for (TAnalysis* run : queue) {
    if (IsNetworkRequest(run) == network) {
      run->StartTask();
      return;
    }
  }
}

}  // namespace

// ---- Yielder -------------------------------------------------------------------------------------

CAnalysisYielder::CAnalysisYielder(uint32_t interval) : fInterval(interval), fNextDue(TickCount() + interval) {}

void CAnalysisYielder::YieldIfDue() {
  const uint32_t now = TickCount();
  // The signed difference keeps working when the tick counter wraps: with the due time at 4 and
  // the clock at 0xFFFFFFFE it is -6, so no yield yet. Made at tick 100 with interval 12, a
  // yielder is due at 113, not 112.
  if (int32_t(now - fNextDue) <= 0) return;
  // Set before yielding, so that code run during the yield and sharing this yielder does not find
  // it due again.
  fNextDue = now + fInterval;
  YieldNow();
}

// ---- Scheduler -----------------------------------------------------------------------------------

TAnalysisScheduler::TAnalysisScheduler() {
  gAnalysisScheduler = this;
  SetDelayedNotifyWaker(&WakeScheduler);
}

TAnalysisScheduler::~TAnalysisScheduler() {
  // The timer goes first, since its callback uses this object. Tasks are shared and may outlive
  // the lists, so each is made to forget its run before it is dropped.
  fTimer.reset();
  for (const auto& task : fPendingTasks) task->ForgetRun();
  fPendingTasks.clear();
  for (const auto& task : fWaitingTasks) task->ForgetRun();
  fWaitingTasks.clear();
  CancelDelayedNotifies(this);
  SetDelayedNotifyWaker(nullptr);
  // Another scheduler may have taken the global since; only this one's own entry is cleared.
  if (gAnalysisScheduler == this) gAnalysisScheduler = nullptr;
}

void TAnalysisScheduler::RebuildDisplayList() {
  fDisplayRuns.clear();
  fDisplayRuns.insert(fDisplayRuns.end(), fForegroundRuns.begin(), fForegroundRuns.end());
  fDisplayRuns.insert(fDisplayRuns.end(), fBackgroundRuns.begin(), fBackgroundRuns.end());
}

// Delivery comes later, so a receiver of &fDisplayRuns sees the list as it is then, not as it was
// when posted.
void TAnalysisScheduler::PostChange(ChangeID_AC change, void* data) { PostDelayedNotify(change, this, data); }

void TAnalysisScheduler::AddRun(TAnalysis* run) {
  (run->GetPriority() != 0 ? fForegroundRuns : fBackgroundRuns).push_back(run);
  RebuildDisplayList();
  PostChange(kRunQueuesChanged, &fDisplayRuns);
  Schedule();
}

void TAnalysisScheduler::RemoveRun(TAnalysis* run) {
  // Both queues are searched, so removal does not depend on the priority the run has now.
  std::erase(fForegroundRuns, run);
  std::erase(fBackgroundRuns, run);
  RebuildDisplayList();
  PostChange(kRunQueuesChanged, &fDisplayRuns);
  Schedule();
}

void TAnalysisScheduler::AbortAllRuns() {
  // Iterates over a copy, because removing a run rebuilds fDisplayRuns and would invalidate the
  // loop.
  const std::vector<TAnalysis*> runs = fDisplayRuns;
  for (TAnalysis* run : runs) run->Abort();
}

void TAnalysisScheduler::NotifyRunChanged(TAnalysis* run, bool progress) {
  PostChange(progress ? kRunProgressChanged : kRunStateChanged, run);
}

void TAnalysisScheduler::Schedule() {
  if (!fForegroundRuns.empty()) {
    for (TAnalysis* run : fBackgroundRuns) {
      run->SetState(kRunSuspended);
      NotifyRunChanged(run, false);
    }
    // At most one local run and one network request start per queue. With local F1, network F2 and
    // local F3 queued, F1 and F2 start, and F3 has its turn once F1 is removed.
    StartFirst(fForegroundRuns, false);
    StartFirst(fForegroundRuns, true);
  } else if (!fBackgroundRuns.empty()) {
    StartFirst(fBackgroundRuns, false);
    StartFirst(fBackgroundRuns, true);
  }
}

void TAnalysisScheduler::QueueTask(std::shared_ptr<CAnalysisTask> task) {
  fPendingTasks.push_back(std::move(task));
  WakeUp();
}

std::shared_ptr<CAnalysisTask> TAnalysisScheduler::TakeTaskDue() {
  auto due = fPendingTasks.begin();
  // With local A ahead of network request B, a call made while a body yields takes B and leaves A
  // in front for later. A task that has lost its run is passed over here too.
  if (fRunningBody) {
    // Only a run in steps begins beside a body that yields: its step never yields in turn.
    due = std::find_if(fPendingTasks.begin(), fPendingTasks.end(), [](const auto& task) {
      return task->GetRun() != nullptr && task->GetRun()->ComputesInSteps();
    });
  }
  if (due == fPendingTasks.end()) return nullptr;
  std::shared_ptr<CAnalysisTask> task = std::move(*due);
  fPendingTasks.erase(due);
  return task;
}

int32_t TAnalysisScheduler::RunPendingTasks() {
  if (fRunningStep) return 0;
  int32_t count = 0;
  PerformDelayedNotifies();
  while (std::shared_ptr<CAnalysisTask> task = TakeTaskDue()) {
    // A task of a run in steps runs its first step; any other, a whole body.
    bool& running = task->GetRun() != nullptr && task->GetRun()->ComputesInSteps() ? fRunningStep : fRunningBody;
    // The flag is chosen before execution, as the task may let go of its run meanwhile. A nested
    // call made while a body yields can only set the step flag, so it never clears the outer
    // call's body flag.
    running = true;
    TAnalysis::ExecuteTask(task);
    running = false;
    ++count;
    PerformDelayedNotifies();
  }
  return count;
}

void TAnalysisScheduler::AddWaitingTask(std::shared_ptr<CAnalysisTask> task) {
  fWaitingTasks.push_back(std::move(task));
  WakeUp();
}

int32_t TAnalysisScheduler::ContinueWaitingTasks() {
  if (fRunningStep) return int32_t(fWaitingTasks.size());
  // Steps may add tasks (a request ends and the next one starts): the pass walks a copy.
  const std::vector<std::shared_ptr<CAnalysisTask>> waiting = std::move(fWaitingTasks);
  fWaitingTasks.clear();
  std::vector<std::shared_ptr<CAnalysisTask>> still;
  for (const auto& task : waiting) {
    fRunningStep = true;
    const bool more = TAnalysis::ContinueTask(task);
    fRunningStep = false;
    if (more) still.push_back(task);
    PerformDelayedNotifies();
  }
  // Tasks still waiting go ahead of those added during the pass. If A, B and C wait and B ends but
  // adds D, the list becomes A, C, D and the answer is 3.
  fWaitingTasks.insert(fWaitingTasks.begin(), still.begin(), still.end());
  return int32_t(fWaitingTasks.size());
}

void TAnalysisScheduler::Install() {
  // Without an event loop no timer is made and WakeUp does nothing; tasks then run only through
  // direct calls. A second call changes nothing.
  if (fTimer != nullptr || TDispatcher::Get() == nullptr) return;
  fTimer = std::make_unique<TTimer>(kRestingIdleFrequency, [this] { DoIdleWork(); });
  fTimer->Start();
}

void TAnalysisScheduler::WakeUp() {
  if (fTimer == nullptr || !fTimer->IsRunning()) return;
  fTimer->SetIdleFreq(0);
  if (MWindowSystem* ws = GetWindowSystem()) ws->ScheduleIdle(0);
}

void TAnalysisScheduler::DoIdleWork() {
  // Pending tasks come first, so work in steps begun here gets its first look in the same pass.
  // RestIdle comes last because it judges by what both lists still hold.
  RunPendingTasks();
  ContinueWaitingTasks();
  PerformDelayedNotifies();
  RestIdle();
}

void TAnalysisScheduler::RestIdle() {
  // A task held back by a yielding body is still pending; the timer then keeps its present rate
  // instead of slowing down.
  if (fTimer == nullptr || !fPendingTasks.empty()) return;
  fTimer->SetIdleFreq(fWaitingTasks.empty() ? kRestingIdleFrequency : kWaitingIdleFrequency);
}
