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

void WakeScheduler() {
  if (gAnalysisScheduler != nullptr) gAnalysisScheduler->WakeUp();
}

bool IsNetworkRequest(TAnalysis* run) { return run->GetArgs() != nullptr && run->GetArgs()->IsInternetRequest(); }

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
  if (int32_t(now - fNextDue) <= 0) return;
  fNextDue = now + fInterval;
  YieldNow();
}

// ---- Scheduler -----------------------------------------------------------------------------------

TAnalysisScheduler::TAnalysisScheduler() {
  gAnalysisScheduler = this;
  SetDelayedNotifyWaker(&WakeScheduler);
}

TAnalysisScheduler::~TAnalysisScheduler() {
  fTimer.reset();
  for (const auto& task : fPendingTasks) task->ForgetRun();
  fPendingTasks.clear();
  CancelDelayedNotifies(this);
  SetDelayedNotifyWaker(nullptr);
  if (gAnalysisScheduler == this) gAnalysisScheduler = nullptr;
}

void TAnalysisScheduler::RebuildDisplayList() {
  fDisplayRuns.clear();
  fDisplayRuns.insert(fDisplayRuns.end(), fForegroundRuns.begin(), fForegroundRuns.end());
  fDisplayRuns.insert(fDisplayRuns.end(), fBackgroundRuns.begin(), fBackgroundRuns.end());
}

void TAnalysisScheduler::PostChange(ChangeID_AC change, void* data) { PostDelayedNotify(change, this, data); }

void TAnalysisScheduler::AddRun(TAnalysis* run) {
  (run->GetPriority() != 0 ? fForegroundRuns : fBackgroundRuns).push_back(run);
  RebuildDisplayList();
  PostChange(kRunQueuesChanged, &fDisplayRuns);
  Schedule();
}

void TAnalysisScheduler::RemoveRun(TAnalysis* run) {
  std::erase(fForegroundRuns, run);
  std::erase(fBackgroundRuns, run);
  RebuildDisplayList();
  PostChange(kRunQueuesChanged, &fDisplayRuns);
  Schedule();
}

void TAnalysisScheduler::AbortAllRuns() {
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

int32_t TAnalysisScheduler::RunPendingTasks() {
  if (fRunningBody) return 0;
  int32_t count = 0;
  PerformDelayedNotifies();
  while (!fPendingTasks.empty() && !fRunningBody) {
    std::shared_ptr<CAnalysisTask> task = std::move(fPendingTasks.front());
    fPendingTasks.pop_front();
    fRunningBody = true;
    TAnalysis::ExecuteTask(task);
    fRunningBody = false;
    ++count;
    PerformDelayedNotifies();
  }
  return count;
}

void TAnalysisScheduler::Install() {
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
  RunPendingTasks();
  PerformDelayedNotifies();
  if (fPendingTasks.empty() && fTimer != nullptr) fTimer->SetIdleFreq(kRestingIdleFrequency);
}
