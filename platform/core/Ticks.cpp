/*
 * Counts time in sixtieths of a second since the program started, from a steady clock that a
 * caller may replace, and keeps the flag for drawn movement. The replacement changes only what
 * TickCount answers: Delay still sleeps in real time.
 */
#include "Ticks.h"

#include <chrono>
#include <thread>

namespace {
const auto gStart = std::chrono::steady_clock::now();
TickSource gTickSource = nullptr;
ClockDrawing gClockDrawing = ClockDrawing::kMoves;

uint32_t MonotonicTicks() {
  auto elapsed = std::chrono::steady_clock::now() - gStart;
  return uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 60 /
                  1000000);
}
}  // namespace

uint32_t TickCount() { return gTickSource != nullptr ? gTickSource() : MonotonicTicks(); }

TickSource SetTickSource(TickSource source) {
  const TickSource before = gTickSource;
  gTickSource = source;
  return before;
}

void Delay(uint32_t ticks) {
  // Widened first, as 32 bits would overflow from 4295 ticks.
  std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ticks) * 1000000 / 60));
}

uint32_t GetCaretTime() { return 32; }
uint32_t GetDoubleTime() { return 30; }

void SetClockDrawing(ClockDrawing drawing) { gClockDrawing = drawing; }
bool ClockDrawingMoves() { return gClockDrawing == ClockDrawing::kMoves; }
