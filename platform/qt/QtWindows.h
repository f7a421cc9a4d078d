// The window system of the Qt layer (no Qt type in this header).
#pragma once

#include <memory>

#include "platform/framework/WindowSystem.h"

class CQtWindowSystem : public MWindowSystem {
 public:
  CQtWindowSystem();
  ~CQtWindowSystem() override;
  MWindowHost* CreateWindowHost(TWindow* window) override;
  void RunEventLoop() override;
  void QuitEventLoop() override;
  void RunNestedLoop(const std::function<bool()>& done) override;
  void ProcessPendingEvents() override;
  void ScheduleUpdates() override;
  void ScheduleIdle(uint32_t ticks) override;
  void Beep() override;
  // Beeps sounded since the program started (the tests check that a refusal is heard).
  static int CountBeeps();
  std::string ProgramDisplayName() const override;
  bool GetDesktopLayout(DesktopLayout& desk) const override;
  void RegisterCursorImage(int16_t cursorId, const CursorImage& image) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
  bool fQuit = false;
  int fLoopDepth = 0;  // event loops running (the main loop and nested ones)
  int fMainLoops = 0;  // of those, main loops (Qt's exec)
};
