// What the framework needs of the window system, implemented by the Qt layer (and by fakes in
// tests): native windows that show a window's backing image and report input, the event loop,
// timers for idle time and updates, cursors and the beep.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Types.h"
#include "platform/gfx/QDTypes.h"

class TWindow;
struct DesktopLayout;

// Cursor identifiers understood by every window system; other numbers name cursor images
// registered with RegisterCursorImage.
enum : int16_t {
  kHiddenCursor = -2,
  kArrowCursor = -1,
  kIBeamCursor = 1,
  kCrossCursor = 2,
  kPlusCursor = 3,
  kWatchCursor = 4,
};

// A 16 x 16 cursor: image and mask bits (2 bytes a row) and the hot spot (v, h).
struct CursorImage {
  uint8_t data[32] = {};
  uint8_t mask[32] = {};
  Point hotSpot;
};

// One native window.
class MWindowHost {
 public:
  virtual ~MWindowHost();
  virtual void SetTitle(const std::string& utf8) = 0;
  // Position (screen coordinates of the content's top-left) and size of the content.
  virtual void SetContentBounds(const VPoint& screenLocation, const VPoint& size) = 0;
  virtual void Show(bool visible) = 0;
  // Brings the window to the front and makes it active.
  virtual void Raise() = 0;
  // The backing image changed within the rectangle (pixel coordinates); show it again.
  virtual void Repaint(const Rect32& pixels) = 0;
  virtual void SetCursor(int16_t cursorId) = 0;
  // The smallest and largest content size the user may give the window.
  virtual void SetSizeLimits(const VPoint& minSize, const VPoint& maxSize) { (void)minSize; (void)maxSize; }
  // The window this one belongs to (a palette attached to a dialog), null for none: the window
  // system keeps it with that window, and it takes input while that window is modal.
  virtual void SetOwner(MWindowHost* owner) { (void)owner; }
};

class MWindowSystem {
 public:
  virtual ~MWindowSystem();
  virtual MWindowHost* CreateWindowHost(TWindow* window) = 0;
  // Runs the main event loop until QuitEventLoop.
  virtual void RunEventLoop() = 0;
  virtual void QuitEventLoop() = 0;
  // Processes events until done() answers true (modal dialogs, waits).
  virtual void RunNestedLoop(const std::function<bool()>& done) = 0;
  // Processes the events that are waiting, without blocking.
  virtual void ProcessPendingEvents() = 0;
  // Asks for TDispatcher::DoUpdates soon (after the events waiting now).
  virtual void ScheduleUpdates() = 0;
  // Asks for TDispatcher::DoIdleTime after the given number of ticks (replacing an earlier wish).
  virtual void ScheduleIdle(uint32_t ticks) = 0;
  virtual void Beep() = 0;
  virtual void RegisterCursorImage(int16_t cursorId, const CursorImage& image) = 0;
  // The program's name as the desktop shows it (UTF-8; alerts carry it as their title); empty
  // when the window system has none.
  virtual std::string ProgramDisplayName() const { return {}; }
  // The screen's free area, the main window's place and the window frames (WindowPlacement.h);
  // false when the window system has no screen to place windows on (windows then go where the
  // program puts them).
  virtual bool GetDesktopLayout(DesktopLayout& desk) const { (void)desk; return false; }
};

void SetWindowSystem(MWindowSystem* system);  // not owned
MWindowSystem* GetWindowSystem();
