// Cooperative yielding and timers.
//
// Long work runs on the main thread and lets the event loop run now and then: YieldToEventLoop
// handles the events that are waiting (windows stay live, the user can cancel), as a nested loop
// so that nothing is deleted under the running work; a yield inside a yield returns at once.
// CYielder limits the yields to one per interval (12 ticks by default) and ends the work with the
// user-cancelled failure once its cancel flag is set.
//
// TTimer calls a function every so many ticks from the event loop's idle time.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/framework/EventHandler.h"

// Lets the event loop handle what is waiting. Answers false when it could not (no window system,
// or a yield is already running).
bool YieldToEventLoop();
// Whether a yield is running now.
bool IsYielding();

class CYielder {
 public:
  // cancel: the flag that asks the work to stop (may be null); it is read at every check.
  explicit CYielder(const bool* cancel = nullptr, uint32_t intervalTicks = 12);
  // Yields when the interval has passed since the last yield; throws the user-cancelled failure
  // (silent in the event loop) when the flag is set, before and after yielding.
  void YieldAndCheckCancel();
  void CheckCancel() const;
  void SetCancelFlag(const bool* cancel) { fCancel = cancel; }

 private:
  const bool* fCancel;
  uint32_t fInterval;
  uint32_t fLast;
};

// A co-handler of the application that calls its function every `ticks` ticks (1/60 s) while it
// is installed. Start installs it, Stop takes it out; the timer does not own itself.
class TTimer : public TEventHandler {
 public:
  TTimer(uint32_t ticks, std::function<void()> action);
  ~TTimer() override;
  void Start();
  void Stop();
  bool IsRunning() const { return fRunning; }
  bool DoIdle(IdlePhase phase) override;

 private:
  std::function<void()> fAction;
  bool fRunning = false;
};
