/*
 * Keeps a row of attached windows beside a primary window and lets a drag in nested scrollers
 * scroll the outer one. The attachment records are created by the first AttachWindow and shared by
 * three walks: one lines the windows up and opens them, one moves the visible ones along, one puts
 * them back on closing. The first two do nothing while the primary window is hidden, so opening
 * has to show it before they run. The tracker scrolls the outer scroller first, then hands the
 * same mouse point to the ordinary tracking step.
 */
#include "ui/PrimaryWindow.h"

#include <algorithm>

#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/gfx/Ports.h"

// ---- TPrimaryWindow ----

TPrimaryWindow::TPrimaryWindow() { SetKind(kDialogWindow); }

TPrimaryWindow::TPrimaryWindow(const VPoint& size, const std::string& title, WindowKind kind)
    : TWindow(size, title, kind) {}

TPrimaryWindow::~TPrimaryWindow() {
  WindowLeavingGroups(this);
  ReleaseWindowGroup(fGroup);
}

void TPrimaryWindow::ReadViewFields(const CViewFields& fields) {
  fFreeOnClosing = fields.GetInt(kFieldFreeOnClosing, fFreeOnClosing ? 1 : 0) != 0;
}

// The base class opens first because PlaceAttachedWindows returns early unless IsShown is true.
void TPrimaryWindow::Open() {
  TWindow::Open();
  if (fAttached && !fAttached->empty()) PlaceAttachedWindows();
}

// Restoring leaves the records in place, so a window that is only hidden lines up the same
// palettes when it opens again.
void TPrimaryWindow::Close() {
  if (fAttached && !fAttached->empty()) RestoreAttachedWindows();
  if (fFreeOnClosing) {
    TWindow::Close();
  } else {
    Show(false, false);
  }
}

void TPrimaryWindow::SetFrame(const VRect& frame, bool invalidate) {
  TWindow::SetFrame(frame, invalidate);
  MoveAttachedWindows(invalidate);
}

void TPrimaryWindow::MovedByHost(const VPoint& screenLocation) {
  TWindow::MovedByHost(screenLocation);
  MoveAttachedWindows(true);
}

void TPrimaryWindow::Select() {
  TWindow::Select();
  RaiseGroupsInFrontOf(this);
}

bool TPrimaryWindow::IsWindowAttached(const TWindow* window) const {
  if (!fAttached) return false;
  return std::any_of(fAttached->begin(), fAttached->end(), [&](auto& r) { return r.window == window; });
}

// The first attachment creates the group and puts it behind that palette's group; later ones only
// add a record.
void TPrimaryWindow::AttachWindow(TWindow* window) {
  if (window == nullptr || window == this) return;
  if (!fAttached) {
    fGroup = CreateWindowGroup();
    SetWindowGroup(this, fGroup);
    SendWindowGroupBehind(fGroup, GetWindowGroup(window));
    fAttached = std::make_unique<std::vector<AttachedWindowRecord>>();
  }
  if (IsWindowAttached(window)) return;
  // Visibility and location are recorded before PlaceAttachedWindows changes both;
  // RestoreAttachedWindows depends on these values.
  fAttached->push_back({window, window->IsShown(), window->GetScreenLocation()});
  PlaceAttachedWindows();
}

void TPrimaryWindow::PlaceAttachedWindows() {
  if (!fAttached || !IsShown()) return;
  // With the window at h 100 and 400 wide, the first palette goes to 516; if that is 200 wide, the
  // next goes to 516 + 200 + 12 = 728.
  VPoint place{GetScreenLocation().v, GetScreenLocation().h + GetSize().h + 16};
  for (AttachedWindowRecord& r : *fAttached) {
    TWindow* w = r.window;
    if (!(w->GetScreenLocation() == place)) {
      w->SetScreenLocation(place);
      if (w->IsShown()) w->ForceRedraw();
    }
    // The next place is worked out before ForceWindowOnScreen may shift this palette, so one
    // pulled back onto the screen does not disturb the row.
    place.h = w->GetScreenLocation().h + w->GetSize().h + 12;
    ForceWindowOnScreen(w);
    // The palette belongs to this window while it stands beside it: it takes clicks while this
    // window is a modal dialog.
    w->SetOwnerWindow(this);
    if (!w->IsShown()) w->Open();
  }
}

void TPrimaryWindow::MoveAttachedWindows(bool redraw) {
  if (!fAttached || !IsShown()) return;
  VPoint place{GetScreenLocation().v, GetScreenLocation().h + GetSize().h + 16};
  for (AttachedWindowRecord& r : *fAttached) {
    TWindow* w = r.window;
    if (!w->IsShown()) continue;  // hidden palettes take no room
    if (!(w->GetScreenLocation() == place)) {
      w->SetScreenLocation(place);
      if (redraw) w->ForceRedraw();
    }
    place.h = w->GetScreenLocation().h + w->GetSize().h + 12;
    ForceWindowOnScreen(w);
  }
}

void TPrimaryWindow::RestoreAttachedWindows() {
  if (!fAttached) return;
  for (AttachedWindowRecord& r : *fAttached) {
    TWindow* w = r.window;
    // A palette that has since been given another owner keeps it.
    if (w->GetOwnerWindow() == this) w->SetOwnerWindow(nullptr);
    bool shown = w->IsShown();
    if (r.wasVisible && !shown) continue;  // the user closed it meanwhile
    if (!r.wasVisible && shown) {
      // Shown for this window only: hidden again (kept for the next opening), back in its place.
      w->Show(false, false);
      w->SetScreenLocation(r.location);
      continue;
    }
    // Reached when visibility is the same as at attachment; only the location needs restoring.
    w->SetScreenLocation(r.location);
    if (shown) w->ForceRedraw();
  }
}

void ForceWindowOnScreen(TWindow* window) {
  if (window == nullptr) return;
  Rect screen = GetMainScreenBounds();
  VPoint loc = window->GetScreenLocation();
  VPoint size = window->GetSize();
  // Partly visible windows are left alone; one that merely touches an edge from outside counts as
  // off.
  bool off = loc.h >= screen.right || loc.v >= screen.bottom || loc.h + size.h <= screen.left ||
             loc.v + size.v <= screen.top;
  if (!off) return;
  // On a screen from 0 to 1000, a window 300 wide at h 1200 lands at 700. The inner max keeps the
  // upper limit from falling below the lower when the window is larger than the screen, which then
  // aligns it top left.
  VPoint inside{std::clamp<int32_t>(loc.v, screen.top, std::max<int32_t>(screen.top, screen.bottom - size.v)),
                std::clamp<int32_t>(loc.h, screen.left, std::max<int32_t>(screen.left, screen.right - size.h))};
  window->SetScreenLocation(inside);
}

// ---- TOuterScrollerTracker ----

namespace {
TEventHandler* CommandContextOf(TView* view) {
  if (view == nullptr) return nullptr;
  if (TDocument* d = view->GetDocument()) return d;
  return view->GetWindow();
}
}  // namespace

TOuterScrollerTracker::TOuterScrollerTracker(TView* view, const VPoint& mouse)
    : TTracker(cMouseCommand, CommandContextOf(view), false, false, CommandContextOf(view), view,
               view ? view->GetScroller() : nullptr, mouse) {
  if (fScroller != nullptr) fOuterScroller = fScroller->GetScroller();
}

TTracker* TOuterScrollerTracker::RunTrackingLoop(TrackPhase phase, const VPoint& windowPoint,
                                                 const TToolboxEvent* event) {
  if (phase == trackMove && fScroller != nullptr && fOuterScroller != nullptr && fOuterScroller->IsVisible()) {
    VPoint mouse = windowPoint;
    fOuterScroller->WindowToLocal(mouse);
    VRect outer = fOuterScroller->GetExtent();
    // The empty check also protects the clamps below, whose upper limit would otherwise lie under
    // the lower one.
    if (!VPtInRect(mouse, outer) && !outer.IsEmpty()) {
      // Pinning uses the last pixel inside: with an extent from 0 to 200, a mouse at 230 becomes
      // 199.
      VPoint pinned{std::clamp(mouse.v, outer.top, outer.bottom - 1), std::clamp(mouse.h, outer.left, outer.right - 1)};
      fOuterScroller->LocalToWindow(pinned);
      fScroller->WindowToLocal(pinned);
      if (VPtInRect(pinned, fScroller->GetExtent())) {
        // The delta comes from the real mouse position, not the pinned one, which serves only for
        // the test against the inner scroller.
        VPoint delta = fOuterScroller->AutoScrollDelta(mouse);
        VPoint before = fOuterScroller->GetTranslation();
        // The feedback goes first: it would move with the pixels; the tracking step draws it again.
        if (fFeedbackShown && fView->Focus()) {
          DrawFeedback(fAnchorPoint, fDrawnPrevious, fDrawnNext, false, true);
          fFeedbackShown = false;
        }
        fOuterScroller->ScrollBy(delta, true);
        // An outer scroller already at its limit does not move, and the window is then not
        // updated.
        if (!(before == fOuterScroller->GetTranslation()))
          if (TWindow* w = fOuterScroller->GetWindow()) w->UpdateNow();
      }
    }
  }
  return TTracker::RunTrackingLoop(phase, windowPoint, event);
}

void RegisterPrimaryWindowClasses() { RegisterClass<TPrimaryWindow>("TPrimaryWindow"); }
