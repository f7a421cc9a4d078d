// Ticks (1/60 s) from a monotonic clock, and short waits.
#pragma once

#include <cstdint>

uint32_t TickCount();
void Delay(uint32_t ticks);
// Caret blink interval in ticks.
uint32_t GetCaretTime();
uint32_t GetDoubleTime();
