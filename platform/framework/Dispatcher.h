// The event loop of the framework: what the window system reports becomes events handed to
// windows, views, trackers and handlers; posted commands are performed; idle time and updates
// are given out.
//
// There is one dispatcher; the application object derives from it. Everything runs on the main
// thread. Handlers may run nested loops (RunModalLoop) and windows may close while they handle an
// event: windows closed during an event are deleted when the outermost dispatch returns.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <vector>

#include "platform/framework/EventHandler.h"
#include "platform/framework/Tracker.h"

class TCommand;
class TTracker;
class TView;
class TWindow;

class TDispatcher : public TEventHandler {
 public:
  TDispatcher();
  ~TDispatcher() override;
  static TDispatcher* Get();

  // ---- Windows, front to back ----
  const std::vector<TWindow*>& GetWindows() const { return fWindows; }
  // The frontmost visible window that is not floating.
  TWindow* GetFrontWindow() const;
  // The frontmost shown modal window (a dialog or alert being posed), or null.
  TWindow* GetFrontModalWindow() const;
  TWindow* GetActiveWindow() const { return fActiveWindow; }
  void WindowOpened(TWindow* window);
  virtual void WindowClosing(TWindow* window);
  // Brings a window to the front and makes it the active one.
  void SelectWindow(TWindow* window);
  // The window system reports a window as activated or deactivated.
  void WindowActivated(TWindow* window, bool active);
  // A window was hidden: when it was the active one, the frontmost visible window left is
  // selected (brought forward and activated on the screen too), as when the active window closes.
  void WindowHidden(TWindow* window);
  // Deletes a window now, or after the event being handled when one is.
  void DeleteWindowSoon(TWindow* window);
  // Deletes now a closed window that waits to be deleted (DeleteWindowSoon), however deep the
  // dispatch runs: for the code that made and posed the window, once nothing else holds it (an
  // alert whose loop is over; a modal session may go on for long after it). While commands wait
  // to be performed it waits with them. Any other window is left alone.
  void DeleteWaitingWindow(TWindow* window);

  // ---- Input from the window system ----
  // Mouse down/up/moved, keys, wheel; fWindow and fWhere set for mouse events.
  virtual void HandleToolboxEvent(TToolboxEvent& event);
  virtual void DispatchMouseDown(TToolboxEvent& event);
  virtual void DispatchMouseUp(TToolboxEvent& event);
  virtual void DispatchMouseMoved(TToolboxEvent& event);
  virtual void DispatchKeyDown(TToolboxEvent& event);
  virtual void DispatchWheel(TToolboxEvent& event);
  // A key that nothing along the target chain took (menu shortcuts are matched here by the menu
  // layer); the default beeps for command keys.
  virtual bool HandleUnclaimedKey(TToolboxEvent& event);
  void WindowResized(TWindow* window, const VPoint& size);
  void WindowMoved(TWindow* window, const VPoint& screenLocation);
  virtual void WindowCloseRequested(TWindow* window);

  // ---- Targets ----
  // The handler that gets keys and menu commands first: the active window's target, else the
  // application's own target, else the dispatcher.
  TEventHandler* GetTarget() const;
  TEventHandler* GetApplicationTarget() const { return fApplicationTarget; }
  void SetApplicationTarget(TEventHandler* handler) { fApplicationTarget = handler; }

  // ---- Commands ----
  // A tracker posted while a mouse press is handled starts tracking that press; other commands
  // are performed when the current event is done.
  void PostCommand(TCommand* command) override;
  // Performs a command now.
  virtual void PerformCommand(TCommand* command);
  // After a command was performed: the application keeps undoable ones for Undo; this default
  // deletes every command.
  virtual void CommandPerformed(TCommand* command);
  TTracker* GetActiveTracker() const { return fTracker; }

  // ---- Idle time and co-handlers ----
  // Co-handlers get idle time (and see keys before the target) as long as they are installed.
  void InstallCohandler(TEventHandler* handler, bool install);
  const std::vector<TEventHandler*>& GetCohandlers() const { return fCohandlers; }
  // Gives idle time to the co-handlers and the target chain (each behaviour before its owner),
  // or, while the mouse is tracked, only to the tracker; answers the ticks until the next handler
  // wants idle time.
  virtual uint32_t DoIdleTime(IdlePhase phase = idleContinue);
  // Ticks until some handler wants idle time (0xFFFFFFFF when none does; 0 while work of the
  // dispatcher's own waits and may be done now).
  uint32_t TicksUntilIdle() const;

  // ---- Updates ----
  // Redraws the invalid parts of every window and hands changed pixels to the window system
  // (not while the mouse is tracked: then at the release).
  virtual void DoUpdates();
  // Asks for DoUpdates soon.
  void RequestUpdates();

  // ---- Loops ----
  void Run();
  void Quit();
  // Handles events until done() answers true; safe to nest.
  void RunModalLoop(const std::function<bool()>& done);
  // Handles the events that are waiting, as a nested loop (windows closed meanwhile are deleted
  // when the outermost event returns).
  void ProcessPendingEvents();
  int32_t GetNestingLevel() const { return fNesting; }

  // ---- Mouse and keys ----
  const VPoint& GetLastMouseWindowPoint() const { return fLastMouse; }
  TWindow* GetLastMouseWindow() const { return fLastMouseWindow; }
  bool IsButtonDown() const { return fButtonDown; }
  uint16_t GetCurrentModifiers() const { return fModifiers; }
  // The cursor shown must be worked out again (after a click, or a view changed).
  void InvalidateCursor() { fCursorValid = false; }
  virtual bool CursorNeedsUpdate() const { return !fCursorValid; }

  // ---- Failures ----
  // A failure that reached the event loop. The default writes it to standard error; the
  // application shows an alert (silent failures show nothing).
  virtual void ReportFailure(const std::exception& e);
  // A failure met where nothing may be reported nor thrown (a destructor: the views of a closing
  // window letting go of what they hold): it is reported once the event being handled is done
  // and the windows closed meanwhile are deleted (with no event being handled, after the next).
  void ReportFailureLater(std::exception_ptr failure);
  // Runs f, reporting a failure later (ReportFailureLater) instead of throwing it: for the steps
  // of destructors, and of closing windows, that must go on whatever fails.
  static void RunReportingLater(const std::function<void()>& f) noexcept;

  // A handler is being destroyed: forget every reference to it.
  virtual void HandlerDestroyed(TEventHandler* handler);

  // Runs f as one dispatch: failures are reported, posted commands performed and deferred
  // deletions done afterwards (menu choices and other input that does not come as a toolbox
  // event go through here).
  void RunGuarded(const std::function<void()>& f);
  // Whether an event is being handled or a nested loop runs (objects on the stack must then be
  // deleted later).
  bool IsDispatching() const { return fDispatchDepth > 0 || fNesting > 0; }
  // Whether work of the dispatcher's own (not a handler's) waits for the next idle pass and may
  // be done now.
  virtual bool HasIdleWorkDue() const { return false; }

 protected:
  // Runs one dispatch with failures caught and deferred work done afterwards.
  template <class F>
  void Guarded(F f);
  void StartTracking(TTracker* tracker, TToolboxEvent& event);
  void FeedTracker(TrackPhase phase, const TToolboxEvent* event);
  void EndTracking(TTracker* result);
  // Ends tracking without a command (the tracked view or window went away).
  void CancelTracker();
  void PerformPostedCommands();
  virtual void DeleteDeferredWindows();
  // Reports the failures kept by ReportFailureLater.
  void ReportLateFailures();
  void UpdateCursor(TWindow* window, const VPoint& where);
  void FlushWindows();
  // The active window closed or was hidden: the frontmost visible window left is selected.
  void PassActivationOn(TWindow* window);

 private:
  std::vector<TWindow*> fWindows;
  std::vector<TWindow*> fDeferredDeletes;
  std::vector<std::exception_ptr> fLateFailures;
  std::vector<TEventHandler*> fCohandlers;
  std::deque<TCommand*> fPosted;
  TWindow* fActiveWindow = nullptr;
  TEventHandler* fApplicationTarget = nullptr;
  TTracker* fTracker = nullptr;
  TTracker* fPendingTracker = nullptr;  // posted during the current mouse press
  bool fFeeding = false;                // a tracker step is running
  bool fInMouseDown = false;
  TToolboxEvent fTrackEvent;
  int32_t fNesting = 0;
  int32_t fDispatchDepth = 0;
  bool fQuit = false;
  VPoint fLastMouse;
  TWindow* fLastMouseWindow = nullptr;
  bool fButtonDown = false;
  uint16_t fModifiers = 0;
  bool fCursorValid = false;
  int16_t fCursor = -1;
};
