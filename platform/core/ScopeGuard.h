// A scope guard: runs a clean-up when the scope ends, however it ends (a return, an exception),
// unless it was disarmed first. "Undo this unless we get to the end" reads as one line:
//
//   ScopeGuard restore([&] { settings = saved; });
//   ...work that may throw...
//   restore.Disarm();  // only where the clean-up must not run on success
#pragma once

#include <utility>

template <class F>
class ScopeGuard {
 public:
  explicit ScopeGuard(F cleanUp) : fCleanUp(std::move(cleanUp)) {}
  ~ScopeGuard() {
    if (fArmed) fCleanUp();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  void Disarm() { fArmed = false; }

 private:
  F fCleanUp;
  bool fArmed = true;
};
