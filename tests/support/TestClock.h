// The clock in a test's hands: time that passes without being waited for, and what is drawn on
// the clock let move. Header-only, so that it is compiled into the suite that uses it, which links
// the platform's clock (platform/core/Ticks.h).
#pragma once

#include <cstdint>

#include "platform/core/Ticks.h"

namespace quillon::test {

// While it lives, TickCount() reads a clock that stands where the monotonic clock stood when it
// was made and moves only when the test moves it on.
class TestClock {
 public:
  TestClock() {
    sNow = TickCount();
    fBefore = SetTickSource(&Now);
  }
  ~TestClock() { SetTickSource(fBefore); }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  void Advance(uint32_t ticks) const { sNow += ticks; }

 private:
  static uint32_t Now() { return sNow; }
  inline static uint32_t sNow = 0;
  TickSource fBefore = nullptr;
};

// While it lives, what is drawn on the clock (a caret's blinking, a marching outline) moves on as
// it does in the program; the suites otherwise keep it stopped (tests/support/TestMain.cpp).
class ClockDrawingMoving {
 public:
  ClockDrawingMoving() : fBefore(ClockDrawingMoves() ? ClockDrawing::kMoves : ClockDrawing::kStopped) {
    SetClockDrawing(ClockDrawing::kMoves);
  }
  ~ClockDrawingMoving() { SetClockDrawing(fBefore); }
  ClockDrawingMoving(const ClockDrawingMoving&) = delete;
  ClockDrawingMoving& operator=(const ClockDrawingMoving&) = delete;

 private:
  ClockDrawing fBefore;
};

}  // namespace quillon::test
