#include "Ticks.h"

#include <chrono>
#include <thread>

namespace {
const auto gStart = std::chrono::steady_clock::now();
}

uint32_t TickCount() {
  auto elapsed = std::chrono::steady_clock::now() - gStart;
  return uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 60 /
                  1000000);
}

void Delay(uint32_t ticks) {
  std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ticks) * 1000000 / 60));
}

uint32_t GetCaretTime() { return 32; }
uint32_t GetDoubleTime() { return 30; }
