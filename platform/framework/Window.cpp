/*
 * Keeps a window as the root of a view tree, with its own pixel port and, once one has been made,
 * a native window behind fHost. Until then, and where there is no window system, fHost is null and
 * the methods only record state, which MakeHost passes on later. Open registers the window with
 * the dispatcher, makes the host, shows and selects; Close hides it and has it deleted. Drawing is
 * deferred: invalidated areas gather in fInvalid, UpdateNow draws them into the port, and
 * FlushToScreen hands the changed pixels to the host.
 */
#include "platform/framework/Window.h"

#include <algorithm>

#include "platform/core/TextUtils.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Events.h"
#include "platform/framework/WindowPlacement.h"
#include "platform/framework/WindowSystem.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/QuickDraw.h"

// A new window is hidden and has no native window, and its whole content is marked invalid so that
// the first update draws everything. Sizes are raised to at least 1 by 1.
TWindow::TWindow(const VPoint& size, const std::string& title, WindowKind kind) : fTitle(title), fKind(kind) {
  fSize = VPoint{std::max(1, size.v), std::max(1, size.h)};
  fShown = false;
  fPort = CreateNewPort();
  fPort->AttachPixels(32, Rect{0, 0, ClampToShort(fSize.v), ClampToShort(fSize.h)});
  fPort->refCon = this;
  fPort->screenOffset = Point{ClampToShort(fScreenLocation.v), ClampToShort(fScreenLocation.h)};
  fInvalid.SetRect(Rect32{0, 0, fSize.v, fSize.h});
}

// The registry makes windows without arguments; the template's frame then replaces this size.
TWindow::TWindow() : TWindow(VPoint{100, 100}) {}

void TWindow::SetKind(WindowKind kind) {
  // The host is created for the kind the window has at that moment, so a later change is ignored.
  if (fHost == nullptr) fKind = kind;
}

TWindow::~TWindow() {
  if (TDispatcher* d = TDispatcher::Get()) {
    // Passing the activation on may fail in the window activated next: that is told later.
    TDispatcher::RunReportingLater([&] { d->WindowClosing(this); });
    // Windows that belong to this one are set free, or they would keep a pointer to a deleted
    // owner.
    for (TWindow* w : d->GetWindows())
      if (w->fOwner == this) w->SetOwnerWindow(nullptr);
  }
  // The subviews go first, while this is still a window.
  DeleteSubViews();
  delete fHost;
  fHost = nullptr;
  GrafPtr cur;
  ::GetPort(&cur);
  // The current port must not be one that is about to be disposed of, or later drawing would go
  // into freed memory.
  if (cur == fPort) SetPort(nullptr);
  DisposePort(fPort);
}

namespace {

// Where a palette that nothing placed goes: beside the front document window, clear of the
// palettes showing (WindowPlacement.h).
VRect PlacePalette(const TWindow& palette, const DesktopLayout& desk) {
  VRect front;
  std::vector<VRect> palettes;
  auto bounds = [](const TWindow* w) {
    const VPoint at = w->GetScreenLocation(), size = w->GetSize();
    return VRect{at.v, at.h, at.v + size.v, at.h + size.h};
  };
  if (TDispatcher* d = TDispatcher::Get())
    for (TWindow* w : d->GetWindows()) {
      // The palette being placed is left out, as are windows that are hidden or have no native
      // window, since they cover nothing.
      if (w == &palette || w->GetHost() == nullptr || !w->IsShown()) continue;
      if (w->IsFloating()) palettes.push_back(bounds(w));
      else if (w->GetKind() == kDocumentWindow && front.IsEmpty()) front = bounds(w);
    }
  return PaletteBounds(desk, palette.GetSize(), front, palettes);
}

}  // namespace

void TWindow::MakeHost() {
  // Both Open and Show call this, and the first call to get a host wins.
  if (fHost) return;
  if (MWindowSystem* ws = GetWindowSystem()) {
    // Modal dialogs and alerts are left where they are: the menus wait while they show.
    if (fKind == kDocumentWindow || fKind == kDialogWindow || fKind == kFloatingWindow) PlaceOnTheDesktop(*ws);
    fHost = ws->CreateWindowHost(this);
    fHost->SetTitle(MacRomanToUTF8(fTitle));
    fHost->SetContentBounds(fScreenLocation, fSize);
    fHost->SetSizeLimits(fMinSize, fMaxSize);
    // The owner may have no host yet; the loop in its own MakeHost makes the link then.
    if (fOwner != nullptr) fHost->SetOwner(fOwner->GetHost());
    // Windows given to this one before it had a native window belong to it now.
    if (TDispatcher* d = TDispatcher::Get())
      for (TWindow* w : d->GetWindows())
        if (w->fOwner == this && w->fHost != nullptr) w->fHost->SetOwner(fHost);
  }
}

void TWindow::PlaceOnTheDesktop(const MWindowSystem& windowSystem) {
  // The wish for automatic placement is used up by the first attempt, even when the desktop is not
  // known and the location stays as it was.
  const bool automatic = fAutomaticPlacement;
  fAutomaticPlacement = false;
  DesktopLayout desk;
  if (!windowSystem.GetDesktopLayout(desk)) return;
  const VRect now{fScreenLocation.v, fScreenLocation.h, fScreenLocation.v + fSize.v, fScreenLocation.h + fSize.h};
  // The document windows showing now hold their places.
  std::vector<VPoint> taken;
  // Only document windows other than this one count, by their top left corners.
  if (TDispatcher* d = TDispatcher::Get())
    for (TWindow* w : d->GetWindows())
      if (w != this && w->fHost != nullptr && w->fShown && w->fKind == kDocumentWindow) taken.push_back(w->fScreenLocation);
  VRect placed;
  // Automatic placement comes first: palettes beside the front document, documents in the cascade.
  // A location that was set is only corrected, away from shown windows for a document and away
  // from the menu bar for the rest.
  if (automatic && (fKind == kFloatingWindow || fOpeningPlace == OpeningPlace::kBesideTheFrontDocument)) {
    placed = PlacePalette(*this, desk);
  } else if (automatic && fKind == kDocumentWindow) {
    VPoint size = fSize;
    if (fOpeningSize == OpeningSize::kUsesTheScreen) {
      size = RoomyWindowSize(desk, fSize);
      // The roomy size is cut to the maximum here, because only the minimum is passed on to the
      // cascade.
      size = VPoint{std::min(size.v, fMaxSize.v), std::min(size.h, fMaxSize.h)};
    }
    placed = CascadedWindowBounds(desk, size, fMinSize, FirstFreeCascadeSlot(desk, size, fMinSize, taken));
  } else if (fKind == kDocumentWindow) {
    placed = ClearOfShownWindows(desk, now, fMinSize, taken);
  } else {
    placed = ClearOfTheMenuBar(desk, now, fMinSize);
  }
  // This runs before the host exists, so SetFrame changes only the window's own state, and
  // MakeHost then gives the host the final bounds.
  if (!(placed == now)) SetFrame(placed, false);
}

void TWindow::SetOwnerWindow(TWindow* owner) {
  // A window cannot own itself; asking for that leaves it without an owner.
  if (owner == this) owner = nullptr;
  fOwner = owner;
  if (fHost) fHost->SetOwner(owner != nullptr ? owner->GetHost() : nullptr);
}

void TWindow::SetResizeLimits(const VPoint& minSize, const VPoint& maxSize) {
  // The minimum is settled first because it is the lower bound for the maximum: a minimum of 200
  // with a maximum of 100 gives 200 for both. The present size is not changed.
  fMinSize = VPoint{std::clamp(minSize.v, 1, kMaxWindowSize), std::clamp(minSize.h, 1, kMaxWindowSize)};
  fMaxSize = VPoint{std::clamp(maxSize.v, fMinSize.v, kMaxWindowSize), std::clamp(maxSize.h, fMinSize.h, kMaxWindowSize)};
  if (fHost) fHost->SetSizeLimits(fMinSize, fMaxSize);
}

void TWindow::SetTitle(const std::string& title) {
  fTitle = title;
  if (fHost) fHost->SetTitle(MacRomanToUTF8(title));
}

void TWindow::SetScreenLocation(const VPoint& location) {
  // An explicit location ends automatic placement, so a caller who wants both must set the flag
  // afterwards.
  fAutomaticPlacement = false;
  fScreenLocation = location;
  fPort->screenOffset = Point{ClampToShort(location.v), ClampToShort(location.h)};
  if (fHost) fHost->SetContentBounds(fScreenLocation, fSize);
}

void TWindow::Open() {
  if (!fOpen) {
    fOpen = true;
    if (TDispatcher* d = TDispatcher::Get()) {
      // An ordinary window opened while a modal one is posed is given to the modal window; Show
      // takes it back when the modal window hides.
      if (fOwner == nullptr && !IsModal() && !IsFloating())
        if (TWindow* modal = d->GetFrontModalWindow(); modal != nullptr && modal != this) SetOwnerWindow(modal);
      d->WindowOpened(this);
    }
    MakeHost();
  }
  Show(true, true);
  Select();
}

// The window is hidden while the dispatcher still lists it. With a dispatcher the deletion waits,
// so methods still running on this window can return; without one the object is gone when Close
// returns. Callers should not use the pointer afterwards.
void TWindow::Close() {
  Show(false, false);
  fOpen = false;
  if (TDispatcher* d = TDispatcher::Get()) {
    d->WindowClosing(this);
    d->DeleteWindowSoon(this);
  } else {
    delete this;
  }
}

void TWindow::CloseByUser() { Close(); }

void TWindow::Show(bool state, bool redraw) {
  if (state && !fHost) MakeHost();
  // The former state is kept so that WindowHidden is sent only when a shown window goes, not when
  // Show(false) is called twice.
  const bool wasShown = fShown;
  // The windows a modal window holds (those opened while it was posed) leave it before it goes,
  // while it is still in front: leaving its layer shows them again, which must not take the
  // activation from the window worked in next (a document window that its button opened).
  if (!state && wasShown && IsModal())
    if (TDispatcher* d = TDispatcher::Get())
      for (TWindow* w : d->GetWindows())
        if (w->fOwner == this) w->SetOwnerWindow(nullptr);
  fShown = state;
  if (fHost) fHost->Show(state);
  if (state && redraw) ForceRedraw();
  if (!state && wasShown)
    if (TDispatcher* d = TDispatcher::Get()) d->WindowHidden(this);
}

void TWindow::Select() {
  if (TDispatcher* d = TDispatcher::Get()) d->SelectWindow(this);
  if (fHost && fShown) fHost->Raise();
}

void TWindow::ActivateWindow(bool active) {
  // Activate runs only on a real change, so repeated calls do not reach the views.
  if (fActiveWindow == active) return;
  fActiveWindow = active;
  Activate(active);
}

void TWindow::InvalidateWindowRect(const VRect& r) {
  // The area is cut to the content: in a window of 100 by 100, the rectangle 90, 90, 120, 120
  // becomes 90, 90, 100, 100. One that lies wholly outside asks for no update.
  Rect32 r32 = Rect32{r.top, r.left, r.bottom, r.right}.Sect(Rect32{0, 0, fSize.v, fSize.h});
  if (r32.IsEmpty()) return;
  fInvalid.UnionWith(MacRegion(r32));
  if (TDispatcher* d = TDispatcher::Get()) d->RequestUpdates();
}

void TWindow::InvalidateWindowRegion(const MacRegion& r) {
  MacRegion cut = r;
  cut.SectRect(Rect32{0, 0, fSize.v, fSize.h});
  if (cut.IsEmpty()) return;
  fInvalid.UnionWith(cut);
  if (TDispatcher* d = TDispatcher::Get()) d->RequestUpdates();
}

void TWindow::ValidateWindowRect(const VRect& r) {
  fInvalid.DiffWith(MacRegion(Rect32{r.top, r.left, r.bottom, r.right}));
}

void TWindow::UpdateNow() {
  if (fInvalid.IsEmpty()) {
    FlushToScreen();
    return;
  }
  // The region is copied and fInvalid emptied before drawing, so whatever the views invalidate
  // while they draw is kept for the next update instead of being wiped out.
  MacRegion region = fInvalid;
  fInvalid.SetEmpty();
  // This points at a local variable, so it has to be null again on both ways out, by return and by
  // exception.
  fUpdating = &region;
  try {
    FocusSaver saver;
    const Rect32& b = region.Bounds();
    DrawContents(VRect{b.top, b.left, b.bottom, b.right});
  } catch (...) {
    fUpdating = nullptr;
    FlushToScreen();
    throw;
  }
  fUpdating = nullptr;
  FlushToScreen();
}

void TWindow::FlushToScreen() {
  Rect32 dirty = fPort->Pixels()->TakeDirty();
  if (!dirty.IsEmpty() && fHost && fShown) fHost->Repaint(dirty);
}

void TWindow::SizeChangedByHost(const VPoint& newSize) {
  VPoint size{std::max(1, newSize.v), std::max(1, newSize.h)};
  // An unchanged size stops here, which also ends the echo when the host reports back a size that
  // it was given.
  if (size == fSize) return;
  VPoint delta{size.v - fSize.v, size.h - fSize.h};
  fSize = size;
  fPort->ResizePixels(ClampToShort(size.h), ClampToShort(size.v));
  // The loop runs over a copy, as a subview may add or remove views while it adjusts. Going from
  // 200 by 300 to 250 by 280 passes a delta of 50, -20.
  for (TView* v : std::vector<TView*>(fSubViews)) v->SuperViewChangedSize(delta, false);
  fInvalid.SectRect(Rect32{0, 0, fSize.v, fSize.h});
  ForceRedraw();
}

// The host already knows the new place, so unlike SetScreenLocation this does not tell it again.
void TWindow::MovedByHost(const VPoint& screenLocation) {
  fScreenLocation = screenLocation;
  fPort->screenOffset = Point{ClampToShort(screenLocation.v), ClampToShort(screenLocation.h)};
}

void TWindow::SetFrame(const VRect& frame, bool invalidate) {
  // A window's frame is its place on the screen and its size.
  SetScreenLocation(VPoint{frame.top, frame.left});
  VPoint size{frame.Height(), frame.Width()};
  if (!(size == fSize)) {
    SizeChangedByHost(size);
    // SetScreenLocation has sent the host the new place with the old size, and SizeChangedByHost
    // does not call the host, so the new size is sent here.
    if (fHost) fHost->SetContentBounds(fScreenLocation, fSize);
  }
  if (invalidate) ForceRedraw();
}

void TWindow::Draw(const VRect& area) {
  Rect r = ViewToQDRect(area);
  EraseRect(&r);
}

bool TWindow::DoKeyEvent(TToolboxEvent* event) {
  // Tab moves on from the window only while the window itself is the target; with Command held, or
  // with another target, the key takes the usual path.
  if (event->fCharacter == kTabCharCode && !event->IsCommandKeyPressed() && GetTarget() == this)
    return SelectNextTarget(this, nullptr, event->IsShiftKeyPressed());
  return TView::DoKeyEvent(event);
}

void TWindow::EnableMenuCommands() {
  const TDispatcher* d = TDispatcher::Get();
  // Without a dispatcher no window counts as modal, and the full chain of handlers is asked.
  if (!LendsTheMenuBarNow() && (d == nullptr || d->GetFrontModalWindow() == nullptr)) {
    TView::EnableMenuCommands();
    return;
  }
  // The window's own behaviours, but not the handlers after it: the document and the application
  // would offer commands (New, Open…) whose windows could not be used until the posed one is gone.
  for (TBehavior* b : std::vector<TBehavior*>(GetBehaviors()))
    if (b->IsEnabled()) b->EnableMenuCommands();
}
