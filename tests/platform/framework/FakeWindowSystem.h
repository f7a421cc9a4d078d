// A window system without windows, for testing the framework headless: it records what the
// framework asks of it, and nested loops run queued actions until they are done.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/framework/Dispatcher.h"
#include "platform/framework/Window.h"
#include "platform/framework/WindowSystem.h"

namespace frameworktest {

// Stands in for a window on the screen by storing the last value or counting the calls, for tests
// to read. The fake window system makes one for each window and registers itself as the current
// system, and the functions at the end pass events straight to the dispatcher, so their effects
// can be checked as soon as they return.
class FakeHost : public MWindowHost {
 public:
  void SetTitle(const std::string& t) override { title = t; }
  void SetContentBounds(const VPoint& loc, const VPoint& sz) override {
    location = loc;
    size = sz;
  }
  void Show(bool v) override { visible = v; }
  void Raise() override { ++raised; }
  void Repaint(const Rect32& r) override { repaints.push_back(r); }
  void SetCursor(int16_t id) override { cursor = id; }

  std::string title;
  VPoint location, size;
  bool visible = false;
  int raised = 0;
  int16_t cursor = -100;
  std::vector<Rect32> repaints;
};

class FakeWindowSystem : public MWindowSystem {
 public:
  // Registered for exactly its own lifetime, so it must be made before the windows that need it.
  FakeWindowSystem() { SetWindowSystem(this); }
  ~FakeWindowSystem() override { SetWindowSystem(nullptr); }
  MWindowHost* CreateWindowHost(TWindow*) override { return new FakeHost(); }
  void RunEventLoop() override { RunNestedLoop([this] { return quit; }); }
  void QuitEventLoop() override { quit = true; }
  void RunNestedLoop(const std::function<bool()>& done) override {
    // An empty queue ends the loop even if the condition never holds, so a test cannot hang.
    while (!done() && !actions.empty()) {
      // Copied and removed before it runs, since an action may queue more or start a nested loop
      // itself.
      auto a = actions.front();
      actions.pop_front();
      a();
    }
  }
  void ProcessPendingEvents() override {}
  void ScheduleUpdates() override { updatesAsked = true; }
  void ScheduleIdle(uint32_t ticks) override { idleAsked = ticks; }
  void Beep() override { ++beeps; }
  void RegisterCursorImage(int16_t, const CursorImage&) override {}

  std::deque<std::function<void()>> actions;
  bool quit = false;
  bool updatesAsked = false;
  uint32_t idleAsked = 0;
  int beeps = 0;
};

// The cast is unchecked: the window's host must come from FakeWindowSystem.
inline FakeHost* HostOf(TWindow* w) { return static_cast<FakeHost*>(w->GetHost()); }

// Mouse and key events as the window system delivers them.
inline void SendMouse(EventKind what, TWindow* w, VPoint where, uint16_t modifiers = 0) {
  TToolboxEvent e;
  e.fWhat = what;
  e.fWindow = w;
  e.fWhere = where;
  // btnState set means the button is up, so presses and moves leave it clear and moves read as
  // drags.
  e.fModifiers = uint16_t(modifiers | (what == mouseUp ? btnState : 0));
  TDispatcher::Get()->HandleToolboxEvent(e);
}

inline void SendKey(TWindow* w, uint8_t ch, uint16_t modifiers = 0) {
  TToolboxEvent e;
  e.fWhat = keyDown;
  e.fWindow = w;
  e.fCharacter = ch;
  e.fModifiers = uint16_t(modifiers | btnState);
  TDispatcher::Get()->HandleToolboxEvent(e);
}

}  // namespace frameworktest
