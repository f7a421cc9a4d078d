// How long analysis work lets the rest of the program run. Analyses run on the main thread; at
// their yield points the program delivers the change notifications waiting (progress, results
// posted) and lets the event loop handle what is pending, so windows stay live and the user can
// cancel. The program installs the yield at start-up; tests install their own to act "while the
// event loop runs".
#pragma once

#include <cstdint>
#include <functional>

// Yields once every 12 ticks at most.
constexpr uint32_t kAnalysisYieldInterval = 12;

using AnalysisYieldFunction = std::function<void()>;
// An empty function restores the default: the delayed notifications waiting are delivered, then
// the event loop handles pending events (nothing more without a window system).
void SetAnalysisYieldFunction(AnalysisYieldFunction function);
// Yields now.
void YieldNow();
// Yields when 12 ticks have passed since the last yield of this program-wide timer (the cheap
// yield between chunks of stream copies).
void YieldToOtherWork();
