// Ticks (1/60 s) from a monotonic clock, and short waits; whether what is drawn on the clock moves.
#pragma once

#include <cstdint>

uint32_t TickCount();
void Delay(uint32_t ticks);
// Caret blink interval in ticks.
uint32_t GetCaretTime();
uint32_t GetDoubleTime();

// What TickCount() reads: the monotonic clock, or (set by a test that must see time pass without
// waiting for it) a clock that the test moves on itself. Returns the source it replaces; nullptr
// is the monotonic clock.
using TickSource = uint32_t (*)();
TickSource SetTickSource(TickSource source);

// Whether what is drawn on the clock moves on: a caret's blinking (and the blinking text's
// phase), a selection's marching outline, a caret's marching pattern. It does in the program.
// Stopped, each keeps the state it is in (a caret that is shown stays shown, an outline keeps its
// pattern), so two pictures of a window agree however much time passes between them: the test
// suites stop it (tests/support/TestMain.cpp), and a test of the movement itself lets it move.
enum class ClockDrawing : uint8_t { kMoves, kStopped };
void SetClockDrawing(ClockDrawing drawing);
bool ClockDrawingMoves();
