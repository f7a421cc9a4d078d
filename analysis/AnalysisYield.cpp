/*
 * Runs the installed yield function or, without one, the default yield, either at once or at most
 * once per interval of a shared timer.
 */
#include "analysis/AnalysisYield.h"

#include "platform/core/Ticks.h"
#include "platform/framework/Yield.h"
#include "sequence/SequenceSupport.h"

namespace {

AnalysisYieldFunction& YieldFunction() {
  static AnalysisYieldFunction function;
  return function;
}

uint32_t gLastYield = 0;

}  // namespace

void SetAnalysisYieldFunction(AnalysisYieldFunction function) { YieldFunction() = std::move(function); }

void YieldNow() {
  if (YieldFunction()) {
    YieldFunction()();
    return;
  }
  PerformDelayedNotifies();
  YieldToEventLoop();
  PerformDelayedNotifies();
}

void YieldToOtherWork() {
  const uint32_t now = TickCount();
  // The unsigned difference stays right when the tick count wraps to zero.
  if (now - gLastYield < kAnalysisYieldInterval) return;
  gLastYield = now;
  YieldNow();
}
