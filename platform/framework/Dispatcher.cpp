/*
 * Turns what the window system reports into calls on windows, views, trackers and the target
 * chain, then does the work that handling left behind. Input goes through Guarded, which counts
 * the dispatch depth, reports failures and, once the outermost dispatch is done, performs posted
 * commands, deletes closed windows and reports late failures, in that order. A tracker posted
 * during a mouse press becomes the active tracker, is fed presses, moves and idle steps, and ends
 * at the release by yielding a command to perform. The window list runs front to back, and the
 * active window in it supplies the target for keys and idle time.
 */
#include "platform/framework/Dispatcher.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Exceptions.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Command.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Tracker.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"
#include "platform/framework/WindowSystem.h"

namespace {
TDispatcher* gDispatcher = nullptr;
// Ticks between steps fed to a tracker while the mouse is still (auto-scrolling).
constexpr uint32_t kTrackerIdleTicks = 3;
}  // namespace

TDispatcher::TDispatcher() { gDispatcher = this; }

// WindowClosing erases from fWindows, so the windows are deleted from a copy. The copy is merged
// with the waiting ones without duplicates, so that each window is deleted once. gDispatcher is
// cleared last, which lets Get still answer while commands, trackers and windows go.
TDispatcher::~TDispatcher() {
  for (TCommand* c : fPosted) delete c;
  fPosted.clear();
  delete fTracker;
  fTracker = nullptr;
  delete fPendingTracker;
  fPendingTracker = nullptr;
  std::vector<TWindow*> windows = fWindows;
  for (TWindow* w : fDeferredDeletes)
    if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
  fDeferredDeletes.clear();
  for (TWindow* w : windows) delete w;
  if (gDispatcher == this) gDispatcher = nullptr;
}

TDispatcher* TDispatcher::Get() { return gDispatcher; }

TWindow* TDispatcher::GetFrontWindow() const {
  for (TWindow* w : fWindows)
    if (w->IsShown() && !w->IsFloating()) return w;
  return nullptr;
}

TWindow* TDispatcher::GetFrontModalWindow() const {
  for (TWindow* w : fWindows)
    if (w->IsShown() && w->IsModal()) return w;
  return nullptr;
}

// A new window goes to the front of the list, while one already listed keeps its place. Nothing is
// activated here; that takes SelectWindow.
void TDispatcher::WindowOpened(TWindow* window) {
  if (std::find(fWindows.begin(), fWindows.end(), window) == fWindows.end()) fWindows.insert(fWindows.begin(), window);
}

// The window leaves the list before the activation is passed on; while listed and still shown it
// could be found by GetFrontWindow and selected again.
void TDispatcher::WindowClosing(TWindow* window) {
  auto it = std::find(fWindows.begin(), fWindows.end(), window);
  bool wasListed = it != fWindows.end();
  if (wasListed) fWindows.erase(it);
  if (fLastMouseWindow == window) fLastMouseWindow = nullptr;
  if (fTracker && fTracker->GetView() && fTracker->GetView()->GetWindow() == window) CancelTracker();
  PassActivationOn(window);
}

void TDispatcher::WindowHidden(TWindow* window) { PassActivationOn(window); }

void TDispatcher::PassActivationOn(TWindow* window) {
  if (fActiveWindow != window) return;
  window->ActivateWindow(false);
  // Cleared before the next window is selected, so that SelectWindow does not deactivate the old
  // one a second time.
  fActiveWindow = nullptr;
  // Selected on the screen too: the window system would give the keyboard to whichever window it
  // likes (the main window, say), while the menus and keys belong to this one. A window closes
  // also from destructors (a document's, a figure's): what fails in the window activated next is
  // told later and does not stop the close.
  if (TWindow* next = GetFrontWindow()) RunReportingLater([next] { next->Select(); });
}

void TDispatcher::SelectWindow(TWindow* window) {
  if (window == nullptr) return;
  auto it = std::find(fWindows.begin(), fWindows.end(), window);
  if (it != fWindows.end()) {
    fWindows.erase(it);
    fWindows.insert(fWindows.begin(), window);
  }
  // A floating window comes to the front of the list but never becomes active, so the window being
  // worked in keeps the keyboard target.
  if (window->IsFloating() || fActiveWindow == window) return;
  if (fActiveWindow) fActiveWindow->ActivateWindow(false);
  // Set before the activation call, so that GetTarget already answers for the new window while it
  // activates.
  fActiveWindow = window;
  window->ActivateWindow(true);
}

void TDispatcher::WindowActivated(TWindow* window, bool active) {
  Guarded([&] {
    if (active) {
      SelectWindow(window);
    } else if (fActiveWindow == window && window->IsShown()) {
      // A window going out of sight is not deactivated by the window system's report: hiding or
      // closing it passes the activation on to the frontmost window left (WindowHidden).
      window->ActivateWindow(false);
      fActiveWindow = nullptr;
    }
  });
}

// The window is taken over for deletion. Listing it once matters: a second entry would make
// DeleteDeferredWindows delete it twice.
void TDispatcher::DeleteWindowSoon(TWindow* window) {
  if (fDispatchDepth > 0 || fNesting > 0) {
    if (std::find(fDeferredDeletes.begin(), fDeferredDeletes.end(), window) == fDeferredDeletes.end())
      fDeferredDeletes.push_back(window);
  } else {
    delete window;
  }
}

void TDispatcher::DeleteWaitingWindow(TWindow* window) {
  // A command waiting to be performed, or a tracker to be started, may name the window: it then
  // goes when they have run, as any other window does.
  if (!fPosted.empty() || fPendingTracker != nullptr) return;
  auto it = std::find(fDeferredDeletes.begin(), fDeferredDeletes.end(), window);
  if (it == fDeferredDeletes.end()) return;
  // Taken off the list first, so that the deferred pass cannot delete it again.
  fDeferredDeletes.erase(it);
  delete window;
}

void TDispatcher::DeleteDeferredWindows() {
  // Each window is popped before its deletion and the list is tested afresh every turn, so windows
  // added by a destructor are deleted in the same pass.
  while (!fDeferredDeletes.empty()) {
    TWindow* w = fDeferredDeletes.back();
    fDeferredDeletes.pop_back();
    delete w;
  }
}

// Dispatches nest: when a handler calls RunGuarded, the depth goes from 1 to 2 and back to 1, and
// the deferred work is left to the outer call, which brings it to 0. A failure is reported at the
// level that caught it and does not reach the outer handler.
template <class F>
void TDispatcher::Guarded(F f) {
  ++fDispatchDepth;
  try {
    f();
  } catch (const CException_AC& e) {
    if (!e.IsSilent()) ReportFailure(e);
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
  --fDispatchDepth;
  if (fDispatchDepth == 0) {
    PerformPostedCommands();
    // Inside a nested loop started outside any dispatch, commands are performed at depth 0, but
    // windows and late failures wait for the loop to end, since the code that runs the loop may
    // still be using a window.
    if (fNesting == 0) {
      DeleteDeferredWindows();
      ReportLateFailures();
    }
    // Handling may have changed the target, the co-handlers or the tracker, so the time of the
    // next idle pass is worked out again.
    if (MWindowSystem* ws = GetWindowSystem()) ws->ScheduleIdle(TicksUntilIdle());
  }
  FlushWindows();
}

void TDispatcher::ReportFailureLater(std::exception_ptr failure) {
  if (failure) fLateFailures.push_back(std::move(failure));
}

// Nothing gets out of here, whatever its type, so destructors may call it. With no dispatcher
// left, the failure is dropped.
void TDispatcher::RunReportingLater(const std::function<void()>& f) noexcept {
  try {
    f();
  } catch (...) {
    if (gDispatcher != nullptr) gDispatcher->ReportFailureLater(std::current_exception());
  }
}

void TDispatcher::ReportLateFailures() {
  std::vector<std::exception_ptr> failures;
  // Swapped out first: a failure kept while these are being reported goes to the fresh list and
  // waits for the next time. Rethrowing each one recovers its type, so that silent failures can be
  // told apart.
  failures.swap(fLateFailures);
  for (const std::exception_ptr& failure : failures) {
    try {
      std::rethrow_exception(failure);
    } catch (const CException_AC& e) {
      if (!e.IsSilent()) ReportFailure(e);
    } catch (const std::exception& e) {
      ReportFailure(e);
    } catch (...) {
    }
  }
}

void TDispatcher::RunGuarded(const std::function<void()>& f) {
  Guarded([&] { f(); });
}

uint32_t TDispatcher::TicksUntilIdle() const {
  if (HasIdleWorkDue()) return 0;
  uint32_t now = TickCount(), next = 0xFFFFFFFFu;
  // The signed difference keeps this right when the tick counter wraps: with now at 0xFFFFFFFE and
  // due at 5, due - now is 7 ticks. With now at 103 and due at 100 it is -3, so the handler is
  // overdue and the answer is 0. Handlers with kMaxIdleTime are left out, which leaves 0xFFFFFFFF
  // when there are no others.
  auto consider = [&](const TEventHandler* h) {
    if (h->GetIdleFreq() == kMaxIdleTime) return;
    uint32_t due = h->GetLastIdle() + uint32_t(h->GetIdleFreq());
    next = std::min(next, int32_t(due - now) > 0 ? due - now : 0u);
  };
  auto withBehaviours = [&](const TEventHandler* h) {
    for (const TBehavior* b : h->GetBehaviors())
      if (b->IsEnabled()) consider(b);
    consider(h);
  };
  for (const TEventHandler* h : fCohandlers) withBehaviours(h);
  for (const TEventHandler* h = GetTarget(); h != nullptr; h = h->GetNextHandler()) withBehaviours(h);
  // A still mouse sends no moves, so a tracker with a scroller is stepped from idle time: a
  // handler due in 30 ticks would otherwise set the pace, and this lowers it to 3.
  if (fTracker && fButtonDown && fTracker->GetScroller()) next = std::min(next, kTrackerIdleTicks);
  return next;
}

void TDispatcher::HandleToolboxEvent(TToolboxEvent& event) {
  Guarded([&] {
    fModifiers = event.fModifiers;
    switch (event.fWhat) {
      case mouseDown:
      case mouseUp:
      case kMouseMovedEvent:
        // Recorded before dispatching, because FeedTracker falls back on this point when an idle
        // step brings no event.
        fLastMouse = event.fWhere;
        fLastMouseWindow = event.fWindow;
        break;
      default:
        break;
    }
    switch (event.fWhat) {
      case mouseDown:
        // Set before the press is dispatched: a mouse up handled by a nested loop during the press
        // clears it, and DispatchMouseDown tests it afterwards.
        fButtonDown = true;
        DispatchMouseDown(event);
        break;
      case mouseUp:
        fButtonDown = false;
        DispatchMouseUp(event);
        break;
      case kMouseMovedEvent:
        DispatchMouseMoved(event);
        break;
      case keyDown:
      case autoKey:
        DispatchKeyDown(event);
        break;
      case kMouseWheelEvent:
        DispatchWheel(event);
        break;
      default:
        break;
    }
  });
}

// A press is ignored while a tracker is active. A press in an inactive window that is not floating
// first selects it, and is passed on with phase 2 instead of 0.
void TDispatcher::DispatchMouseDown(TToolboxEvent& event) {
  TWindow* w = event.fWindow;
  if (w == nullptr || fTracker != nullptr) return;
  int16_t phase = 0;
  if (w != fActiveWindow && !w->IsFloating()) {
    // The click activates the window; it acts too only on a view that takes first clicks.
    w->Select();
    TView* v = w->DeepestViewAt(event.fWhere);
    if (v == nullptr || !v->DoesFirstClick()) return;
    phase = 2;
  }
  // While this is set, PostCommand keeps the first tracker posted as the pending one instead of
  // queueing it.
  fInMouseDown = true;
  fTrackEvent = event;
  try {
    w->DispatchMouseDown(event.fWhere, &event, VPoint{}, phase);
  } catch (...) {
    fInMouseDown = false;
    // The press failed, so its tracker will never start; it is deleted here because nothing else
    // owns it.
    delete fPendingTracker;
    fPendingTracker = nullptr;
    throw;
  }
  fInMouseDown = false;
  InvalidateCursor();
  if (TTracker* t = fPendingTracker) {
    fPendingTracker = nullptr;
    if (fButtonDown) {
      StartTracking(t, event);
    } else {
      // The button went up while the press was handled (a nested loop ran): track it at once.
      StartTracking(t, event);
      if (fTracker == t) FeedTracker(trackRelease, &event);
    }
  }
}

void TDispatcher::DispatchMouseUp(TToolboxEvent& event) {
  if (fTracker) FeedTracker(trackRelease, &event);
}

void TDispatcher::DispatchMouseMoved(TToolboxEvent& event) {
  // The cursor stays as it is for as long as a tracker is active, even with the button up.
  if (fTracker) {
    if (fButtonDown) FeedTracker(trackMove, &event);
    return;
  }
  if (event.fWindow) UpdateCursor(event.fWindow, event.fWhere);
}

void TDispatcher::DispatchKeyDown(TToolboxEvent& event) {
  // Co-handlers see the key before the target, and the first to answer true ends the search. A
  // copy is walked because a handler may install or remove co-handlers.
  for (TEventHandler* h : std::vector<TEventHandler*>(fCohandlers))
    if (h->HandleKeyEvent(&event)) return;
  TEventHandler* target = GetTarget();
  if (target && target->HandleKeyEvent(&event)) return;
  HandleUnclaimedKey(event);
}

bool TDispatcher::HandleUnclaimedKey(TToolboxEvent& event) {
  if (event.IsCommandKeyPressed())
    if (MWindowSystem* ws = GetWindowSystem()) ws->Beep();
  return false;
}

void TDispatcher::DispatchWheel(TToolboxEvent& event) {
  TWindow* w = event.fWindow;
  if (w == nullptr) return;
  TView* v = w->DeepestViewAt(event.fWhere);
  if (v == nullptr) return;
  // The outermost view that keeps the turns from its subviews takes them.
  for (TView* above = v->GetSuperView(); above != nullptr; above = above->GetSuperView())
    if (!above->PassesWheelToSubviews()) v = above;
  // Converted only after the receiving view is settled, since the point must be in that view's own
  // coordinates.
  VPoint p = event.fWhere;
  v->WindowToLocal(p);
  v->DoMouseWheel(p, &event);
}

void TDispatcher::WindowResized(TWindow* window, const VPoint& size) {
  Guarded([&] { window->SizeChangedByHost(size); });
}

void TDispatcher::WindowMoved(TWindow* window, const VPoint& screenLocation) { window->MovedByHost(screenLocation); }

void TDispatcher::WindowCloseRequested(TWindow* window) {
  Guarded([&] { window->CloseByUser(); });
}

// The application's target is used only with no active window; a null from the active window's
// GetTarget is answered as it is, so callers must test for it.
TEventHandler* TDispatcher::GetTarget() const {
  if (fActiveWindow) return fActiveWindow->GetTarget();
  if (fApplicationTarget) return fApplicationTarget;
  return const_cast<TDispatcher*>(this);
}

// Takes ownership of the command. A second tracker posted during one press is queued like an
// ordinary command. With no dispatch running, the command is performed before this returns, so the
// caller must not use it afterwards.
void TDispatcher::PostCommand(TCommand* command) {
  if (command == nullptr) return;
  auto* tracker = dynamic_cast<TTracker*>(command);
  if (tracker && fInMouseDown && fPendingTracker == nullptr) {
    fPendingTracker = tracker;
    return;
  }
  fPosted.push_back(command);
  if (fDispatchDepth == 0) PerformPostedCommands();
}

// A command that throws is deleted here and never reaches CommandPerformed; one that succeeds is
// handed to CommandPerformed, which then decides how long it lives.
void TDispatcher::PerformCommand(TCommand* command) {
  try {
    command->DoPerform();
  } catch (...) {
    delete command;
    throw;
  }
  CommandPerformed(command);
}

void TDispatcher::CommandPerformed(TCommand* command) { delete command; }

void TDispatcher::PerformPostedCommands() {
  while (!fPosted.empty()) {
    TCommand* c = fPosted.front();
    fPosted.pop_front();
    // The raised depth makes a command posted by this one join the queue, where the loop finds it,
    // instead of running inside it. Windows it closes wait too. A failure is reported and the
    // remaining commands still run.
    ++fDispatchDepth;
    try {
      PerformCommand(c);
    } catch (const CException_AC& e) {
      if (!e.IsSilent()) ReportFailure(e);
    } catch (const std::exception& e) {
      ReportFailure(e);
    }
    --fDispatchDepth;
  }
}

void TDispatcher::StartTracking(TTracker* tracker, TToolboxEvent& event) {
  delete fTracker;
  fTracker = tracker;
  FeedTracker(trackPress, &event);
}

// Gives the active tracker one step and acts on what it returns: the same tracker goes on, another
// replaces it, and null ends the tracking. On a release the result is performed as a command
// instead.
void TDispatcher::FeedTracker(TrackPhase phase, const TToolboxEvent* event) {
  TTracker* t = fTracker;
  if (t == nullptr) return;
  VPoint where = event ? event->fWhere : fLastMouse;
  TView* view = t->GetView();
  // Points of another window (the mouse grabbed by the tracked one) are made relative to it.
  if (event && event->fWindow && view && view->GetWindow() && event->fWindow != view->GetWindow()) {
    // With the event's window at 300 across the screen and the tracked one at 100, a point at 20
    // becomes 20 + 300 - 100 = 220 in the tracked window.
    TWindow* from = event->fWindow;
    TWindow* to = view->GetWindow();
    where.h += from->GetScreenLocation().h - to->GetScreenLocation().h;
    where.v += from->GetScreenLocation().v - to->GetScreenLocation().v;
  }
  if (phase != trackRelease && view) {
    VPoint local = where;
    view->WindowToLocal(local);
    // The tracker may end itself before the button goes up: the press or move is then handled as
    // its release.
    if (t->StopTracking(local)) phase = trackRelease;
  }
  TTracker* result;
  // Tells CancelTracker that the tracker is still running on the stack, so it only detaches it and
  // leaves the deletion to the code below.
  fFeeding = true;
  try {
    result = t->RunTrackingLoop(phase, where, event);
  } catch (...) {
    fFeeding = false;
    if (fTracker == t) fTracker = nullptr;
    delete t;
    throw;
  }
  fFeeding = false;
  if (fTracker != t) {
    // Cancelled during the step: it is deleted now that it has returned.
    if (result != t) delete result;
    delete t;
    return;
  }
  if (phase == trackRelease) {
    // Cleared before the command is performed, so that it runs with tracking over and updates,
    // held back until now, can go ahead. When the tracker returned something else, it is deleted
    // and that result, possibly null, takes its place.
    fTracker = nullptr;
    RequestUpdates();
    EndTracking(result == t ? t : (delete t, result));
    return;
  }
  if (result != t) {
    fTracker = result;
    delete t;
  }
}

void TDispatcher::CancelTracker() {
  TTracker* t = fTracker;
  fTracker = nullptr;
  RequestUpdates();
  if (!fFeeding) delete t;  // a running step's tracker is deleted when the step returns
}

void TDispatcher::EndTracking(TTracker* result) {
  if (result) PerformCommand(result);
}

void TDispatcher::InstallCohandler(TEventHandler* handler, bool install) {
  auto it = std::find(fCohandlers.begin(), fCohandlers.end(), handler);
  if (install && it == fCohandlers.end()) fCohandlers.push_back(handler);
  if (!install && it != fCohandlers.end()) fCohandlers.erase(it);
}

uint32_t TDispatcher::DoIdleTime(IdlePhase phase) {
  uint32_t next = 0xFFFFFFFFu;
  Guarded([&] {
    uint32_t now = TickCount();
    auto consider = [&](TEventHandler* h) {
      int32_t freq = h->GetIdleFreq();
      if (freq == kMaxIdleTime) return;
      uint32_t due = h->GetLastIdle() + uint32_t(freq);
      // Only idleContinue waits for the due time; in other phases each handler walked is called at
      // once. With now at 1000 and a frequency of 60, a handler answering false is next due at
      // 1060, giving 60 ticks, while one answering true is due at 1000, giving 0.
      if (phase != idleContinue || int32_t(now - due) >= 0) {
        bool again = h->HandleIdle(phase);
        due = now + uint32_t(freq);
        if (again) due = now;
      }
      next = std::min(next, due > now ? due - now : 0u);
    };
    // The list may change while handlers idle: walk copies, checking each is still there.
    std::vector<TEventHandler*> chain;
    for (TEventHandler* h : fCohandlers) chain.push_back(h);
    for (TEventHandler* h = GetTarget(); h != nullptr; h = h->GetNextHandler())
      if (std::find(chain.begin(), chain.end(), h) == chain.end()) chain.push_back(h);
    // While tracking, only the tracker gets idle time (as the classic tracking loop gave none).
    if (fTracker) chain.clear();
    std::vector<TEventHandler*> alive = chain;
    for (TEventHandler* h : chain) {
      // Only the pointer is compared, so a handler that has left the co-handlers and the target
      // chain is skipped without being touched.
      bool present = std::find(alive.begin(), alive.end(), h) != alive.end();
      if (!present) continue;
      for (TBehavior* b : std::vector<TBehavior*>(h->GetBehaviors()))
        if (b->IsEnabled()) consider(b);
      consider(h);
      // Handlers destroyed by this one's idle are dropped from the walk.
      alive.clear();
      for (TEventHandler* c : fCohandlers) alive.push_back(c);
      for (TEventHandler* c = GetTarget(); c != nullptr; c = c->GetNextHandler()) alive.push_back(c);
    }
    if (fTracker && fButtonDown && fTracker->GetScroller()) {
      // No event is passed, so the step uses the last mouse position recorded.
      FeedTracker(trackMove, nullptr);
      next = std::min(next, kTrackerIdleTicks);
    }
  });
  return next;
}

void TDispatcher::DoUpdates() {
  // While the mouse is tracked, feedback is on the screen: updates wait for the release (the
  // tracker brings its own window up to date when it scrolls).
  if (fTracker) return;
  Guarded([&] {
    // An update may close windows, so a copy is walked and each window is looked up in the live
    // list before it is used.
    for (TWindow* w : std::vector<TWindow*>(fWindows))
      if (std::find(fWindows.begin(), fWindows.end(), w) != fWindows.end() && w->IsShown() && w->NeedsUpdate())
        w->UpdateNow();
  });
}

void TDispatcher::RequestUpdates() {
  if (MWindowSystem* ws = GetWindowSystem()) ws->ScheduleUpdates();
}

void TDispatcher::FlushWindows() {
  for (TWindow* w : fWindows) w->FlushToScreen();
}

void TDispatcher::Run() {
  MWindowSystem* ws = GetWindowSystem();
  Require(ws != nullptr);
  fQuit = false;
  ws->RunEventLoop();
}

void TDispatcher::Quit() {
  // Nested loops test this flag as well, so quitting ends them along with the main loop.
  fQuit = true;
  if (MWindowSystem* ws = GetWindowSystem()) ws->QuitEventLoop();
}

// Quit also ends the loop, so on return done() need not have answered true. The nesting count is
// restored on a throw too; left raised, it would hold back window deletions for good.
void TDispatcher::RunModalLoop(const std::function<bool()>& done) {
  MWindowSystem* ws = GetWindowSystem();
  Require(ws != nullptr);
  ++fNesting;
  try {
    ws->RunNestedLoop([&] { return fQuit || done(); });
  } catch (...) {
    --fNesting;
    throw;
  }
  --fNesting;
  // Work that waited for the loop to end (files handed over meanwhile) gets its idle pass.
  if (!IsDispatching()) ws->ScheduleIdle(TicksUntilIdle());
}

void TDispatcher::ProcessPendingEvents() {
  MWindowSystem* ws = GetWindowSystem();
  if (ws == nullptr) return;
  ++fNesting;
  try {
    ws->ProcessPendingEvents();
  } catch (...) {
    --fNesting;
    throw;
  }
  --fNesting;
}

void TDispatcher::UpdateCursor(TWindow* window, const VPoint& where) {
  TView* v = window->DeepestViewAt(where);
  VPoint p = where;
  if (v) v->WindowToLocal(p);
  int16_t id = v ? v->GetCursorId(p) : int16_t(kArrowCursor);
  if (!fCursorValid || id != fCursor) {
    // A cursor id names a 'CURS' resource; its image is looked up once.
    static std::vector<int16_t> looked;
    // An id is noted before its lookup and whatever the outcome, so each resource is asked for
    // once in the life of the program.
    if (id > 0 && std::find(looked.begin(), looked.end(), id) == looked.end()) {
      looked.push_back(id);
      LoadCursorResource(id);
    }
    if (window->GetHost()) window->GetHost()->SetCursor(id);
    fCursor = id;
    fCursorValid = true;
  }
}

void TDispatcher::ReportFailure(const std::exception& e) { std::fprintf(stderr, "Quillon: %s\n", e.what()); }

// The handler is partly destroyed by now, so it is only compared by address. When it is itself a
// window, the loop skips it rather than calling its methods.
void TDispatcher::HandlerDestroyed(TEventHandler* handler) {
  fCohandlers.erase(std::remove(fCohandlers.begin(), fCohandlers.end(), handler), fCohandlers.end());
  if (fApplicationTarget == handler) fApplicationTarget = nullptr;
  for (TWindow* w : fWindows) {
    if (w != handler && w->GetTarget() == handler) w->SetTarget(nullptr);
    if (w != handler) w->RemoveDropView(handler);
  }
  if (fActiveWindow == handler) fActiveWindow = nullptr;
  if (fLastMouseWindow == handler) fLastMouseWindow = nullptr;
  if (fTracker && fTracker->GetView() == handler) CancelTracker();
}
