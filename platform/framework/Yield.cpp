/*
 * Lets long work run the event loop now and then. CYielder limits how often it calls
 * YieldToEventLoop and turns a cancel flag into an exception; gYielding, shared by the whole
 * program, stops yields from nesting. TTimer works the other way round, called from the
 * dispatcher's idle time.
 */
#include "platform/framework/Yield.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/WindowSystem.h"

namespace {
bool gYielding = false;
}

bool IsYielding() { return gYielding; }

bool YieldToEventLoop() {
  TDispatcher* d = TDispatcher::Get();
  if (gYielding || d == nullptr || GetWindowSystem() == nullptr) return false;
  gYielding = true;
  try {
    d->ProcessPendingEvents();
  } catch (...) {
    // Without this reset every later yield would be refused.
    gYielding = false;
    throw;
  }
  gYielding = false;
  return true;
}

CYielder::CYielder(const bool* cancel, uint32_t intervalTicks)
    : fCancel(cancel), fInterval(intervalTicks), fLast(TickCount()) {}

void CYielder::CheckCancel() const {
  if (fCancel && *fCancel) ThrowCException(userCanceledErr);
}

void CYielder::YieldAndCheckCancel() {
  CheckCancel();
  uint32_t now = TickCount();
  if (now - fLast < fInterval) return;
  // Set before yielding, so time spent handling events counts towards the next interval.
  fLast = now;
  YieldToEventLoop();
  CheckCancel();
}

TTimer::TTimer(uint32_t ticks, std::function<void()> action) : fAction(std::move(action)) {
  SetIdleFreq(int32_t(ticks == 0 ? 1 : ticks));
}

TTimer::~TTimer() { Stop(); }

void TTimer::Start() {
  if (fRunning) return;
  TDispatcher* d = TDispatcher::Get();
  if (d == nullptr) return;
  fRunning = true;
  // Counts the first period from now, not from an earlier run.
  fLastIdle = TickCount();
  d->InstallCohandler(this, true);
  if (MWindowSystem* ws = GetWindowSystem()) ws->ScheduleIdle(d->TicksUntilIdle());
}

void TTimer::Stop() {
  if (!fRunning) return;
  fRunning = false;
  if (TDispatcher* d = TDispatcher::Get()) d->InstallCohandler(this, false);
}

bool TTimer::DoIdle(IdlePhase phase) {
  if (phase == idleContinue && fRunning && fAction) fAction();
  return false;
}
