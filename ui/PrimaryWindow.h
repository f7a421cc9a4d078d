// Dialog-like windows that stay open beside documents, with palette windows attached, and the
// mouse tracker of views inside a scroller that is itself inside another scroller.
//
// TPrimaryWindow: palettes attached to it (AttachWindow) stand in a row at its right-hand side
// while it is open (the first 16 pixels right of it, then 12 pixels apart, all level with its
// top), follow it when it moves, and go back where they were when it closes. Palettes are not
// owned: an attached palette stays until the primary window goes (a palette's close box should
// only hide it, as TPaletteWindow's does). The window's group is kept behind the palettes' group,
// so bringing the window to the front leaves its palettes in front of it. While they stand beside
// it the palettes belong to it (TWindow::SetOwnerWindow), so that they take clicks while it is a
// modal dialog.
//
// TOuterScrollerTracker: while dragging, the outer scroller scrolls too when the mouse leaves it,
// as long as the point pinned into it still falls inside the inner scroller.
#pragma once

#include <memory>
#include <vector>

#include "platform/framework/Scroller.h"
#include "platform/framework/Tracker.h"
#include "platform/framework/ViewResource.h"
#include "platform/framework/Window.h"
#include "platform/framework/WindowGroups.h"

struct AttachedWindowRecord {
  TWindow* window;      // not owned
  bool wasVisible;      // when it was attached
  VPoint location;      // its screen location when it was attached
};

enum : OSType {
  kFieldFreeOnClosing = 'free',  // int: 0 = closing only hides the window (it is kept)
};

class TPrimaryWindow : public TWindow, public MReadsViewFields {
 public:
  TPrimaryWindow();
  TPrimaryWindow(const VPoint& size, const std::string& title, WindowKind kind = kDialogWindow);
  ~TPrimaryWindow() override;
  void ReadViewFields(const CViewFields& fields) override;

  // Primary windows are not copied.
  TEventHandler* Clone() override { return nullptr; }
  // Opened: the attached palettes are lined up (hidden ones shown).
  void Open() override;
  // Closing puts the palettes back first. A window that is not freed on closing is only hidden,
  // and keeps its palettes for the next opening.
  void Close() override;
  void SetFrame(const VRect& frame, bool invalidate) override;
  // The window system moved the window: the visible palettes follow.
  void MovedByHost(const VPoint& screenLocation) override;
  // Brought to the front: the palettes' group comes in front again.
  void Select() override;

  // Attaches a palette (null and one already attached are ignored).
  void AttachWindow(TWindow* window);
  bool IsWindowAttached(const TWindow* window) const;
  const std::vector<AttachedWindowRecord>* GetAttachedWindows() const { return fAttached.get(); }
  WindowGroupRef GetGroup() const { return fGroup; }
  bool fFreeOnClosing = true;

  // The three walks over the attached palettes.
  void PlaceAttachedWindows();
  void MoveAttachedWindows(bool redraw);
  void RestoreAttachedWindows();

 private:
  std::unique_ptr<std::vector<AttachedWindowRecord>> fAttached;
  WindowGroupRef fGroup = nullptr;
};

// Moves a window that lies wholly off the desktop back onto it.
void ForceWindowOnScreen(TWindow* window);

class TOuterScrollerTracker : public TTracker {
 public:
  TOuterScrollerTracker(TView* view, const VPoint& mouse);
  TScroller* GetOuterScroller() const { return fOuterScroller; }
  TTracker* RunTrackingLoop(TrackPhase phase, const VPoint& windowPoint, const TToolboxEvent* event) override;

 private:
  TScroller* fOuterScroller = nullptr;
};

// Registers "TPrimaryWindow" by name for view resources.
void RegisterPrimaryWindowClasses();
