// Windows: the root view of a view tree, with its own backing image.
//
// Every window draws into one 32-bit port as large as its content (its backing image); the
// window system's native window only shows that image. Updates (the invalid region redrawn by
// the views) and immediate drawing (XOR feedback, carets, tracking) both go into the image; after
// each event the changed pixels are handed to the native window. Window coordinates are the
// window's view coordinates: (0, 0) is the content's top-left.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/View.h"
#include "platform/gfx/Regions.h"

class MWindowHost;
class MWindowSystem;

enum WindowKind : int16_t {
  kDocumentWindow = 0,  // a document's window: title, close box, resizable
  kDialogWindow = 1,    // modeless dialog: title and close box, fixed size
  kModalWindow = 2,     // modal dialog: stays in front of its application, no close box
  kFloatingWindow = 3,  // palette: floats above document windows, never the active window
  kPlainWindow = 4,     // no frame (menus torn off, notices)
};

class TWindow : public TView {
 public:
  TWindow(const VPoint& size, const std::string& title = {}, WindowKind kind = kDocumentWindow);
  // A document window of 100 x 100 (windows made by name from view resources).
  TWindow();
  ~TWindow() override;
  TWindow* AsWindow() const override { return const_cast<TWindow*>(this); }
  TWindow* GetWindow() const override { return const_cast<TWindow*>(this); }

  CGrafPtr GetPort() const { return fPort; }
  MWindowHost* GetHost() const { return fHost; }
  WindowKind GetKind() const { return fKind; }
  // Changes the kind; only before the window is first shown (its native window is made then).
  void SetKind(WindowKind kind);
  bool IsFloating() const { return fKind == kFloatingWindow; }
  bool IsModal() const { return fKind == kModalWindow; }
  // A modal window whose own commands are in the menus (the analysis set-up's Add Analysis…,
  // Remove Analysis, Save Setup As…): while it is posed the menu bar stays open to the user, and
  // the menus offer only what it and its views enable (the commands of the windows behind it and
  // of the application wait, as those windows do). Other modal windows keep the menu bar waiting.
  virtual bool KeepsTheMenuBar() const { return false; }
  bool LendsTheMenuBarNow() const { return IsModal() && KeepsTheMenuBar(); }

  // Title in Mac OS Roman.
  void SetTitle(const std::string& title);
  const std::string& GetTitle() const { return fTitle; }

  // Placement on the screen (content's top-left, screen coordinates). Setting it turns the
  // automatic placement off.
  VPoint GetScreenLocation() const { return fScreenLocation; }
  void SetScreenLocation(const VPoint& location);
  // A document window with automatic placement takes the next cascade place below the main window
  // when it first shows; one placed otherwise, and a modeless dialog, keeps its place unless that
  // covers the main window's menu bar (WindowPlacement.h). Automatic placement is on for windows made from a view resource
  // that gives them no location, until something sets their location.
  void SetAutomaticPlacement(bool automatic) { fAutomaticPlacement = automatic; }
  bool HasAutomaticPlacement() const { return fAutomaticPlacement; }
  // How large a document window placed automatically opens: at the size it was made with, or
  // using the screen (RoomyWindowSize, WindowPlacement.h), as a document's main window does.
  enum class OpeningSize { kAsMade, kUsesTheScreen };
  void SetOpeningSize(OpeningSize size) { fOpeningSize = size; }
  // Where a window with automatic placement opens: a document window in the cascade below the
  // main window, a palette beside the front document window (PaletteBounds, WindowPlacement.h).
  // A window that watches the documents rather than being one (the analysis monitor) opens
  // beside the front document as a palette does, so that it covers none of the document.
  enum class OpeningPlace { kByKind, kBesideTheFrontDocument };
  void SetOpeningPlace(OpeningPlace place) { fOpeningPlace = place; }

  // The smallest and largest content size the user may resize the window to (by default 1 x 1
  // and kMaxWindowSize in each direction).
  static constexpr int32_t kMaxWindowSize = 0x3FFF;
  void SetResizeLimits(const VPoint& minSize, const VPoint& maxSize);
  VPoint GetMinSize() const { return fMinSize; }
  VPoint GetMaxSize() const { return fMaxSize; }

  // Opens the window (its native window is made) and brings it to the front. A window opened
  // while a modal window is posed (a documentation window that a dialog's button opens) belongs
  // to that window unless it has an owner already: modal windows stay in front of the other
  // windows, and only what belongs to them comes in front of them (and takes input meanwhile).
  virtual void Open();
  bool IsOpen() const { return fOpen; }
  // Hides the window and deletes it (later, when it is in the middle of handling an event).
  virtual void Close();
  // Applies what the window holds edited and not yet applied to what it shows (an Info window's
  // name and comment), so that a document about to close knows of it. Nothing by default.
  virtual void ApplyPendingEdits() {}
  // The user asked to close the window (the close box); the default closes it.
  virtual void CloseByUser();
  // Shows or hides the native window.
  void Show(bool state, bool redraw) override;
  // Brings the window to the front and activates it.
  virtual void Select();
  bool IsActiveWindow() const { return fActiveWindow; }
  // The window system says the window became active or inactive.
  virtual void ActivateWindow(bool active);
  // The window this one belongs to, as a palette belongs to the dialog it is attached to (null:
  // none). It takes clicks and keys while that window is modal, where every other window waits.
  // A window that goes is forgotten by the windows it owns.
  void SetOwnerWindow(TWindow* owner);
  TWindow* GetOwnerWindow() const { return fOwner; }

  // The handler that receives keys and menu commands first while the window is active (the
  // window itself when none is set).
  TEventHandler* GetTarget() const { return fTarget ? fTarget : const_cast<TWindow*>(this); }
  // Virtual so that windows can tell the old target before it changes.
  virtual void SetTarget(TEventHandler* target) { fTarget = target == this ? nullptr : target; }
  // Tab (Shift-Tab) while nothing holds the keyboard gives it to the first (last) Tab stop of
  // the window; the fields and controls move it on from there themselves.
  bool DoKeyEvent(TToolboxEvent* event) override;
  // While the window lends the menu bar (above), or any modal window is posed, the enabling stops
  // at the window.
  void EnableMenuCommands() override;

  // Invalid area (window coordinates), redrawn by UpdateNow.
  void InvalidateWindowRect(const VRect& r);
  void InvalidateWindowRegion(const MacRegion& r);
  void ValidateWindowRect(const VRect& r);
  bool NeedsUpdate() const { return !fInvalid.IsEmpty(); }
  const MacRegion& GetInvalidRegion() const { return fInvalid; }
  // Redraws the invalid area now, then shows the changed pixels.
  virtual void UpdateNow();
  // The region being redrawn while UpdateNow runs (window coordinates), else null.
  const MacRegion* GetUpdatingRegion() const { return fUpdating; }
  // Hands the pixels drawn since the last call to the native window.
  void FlushToScreen();

  // The content was resized by the user (or the window system).
  virtual void SizeChangedByHost(const VPoint& newSize);
  // The native window moved.
  virtual void MovedByHost(const VPoint& screenLocation);
  void SetFrame(const VRect& frame, bool invalidate) override;
  // Erases the area with the window's background (white).
  void Draw(const VRect& area) override;

  // ---- Drag and drop (DragDrop.h) ----
  // The views that take part in drag and drop, in order, with their state for the current drag:
  // 0 accepts, 1 refuses, 2 not asked yet.
  struct CDropView {
    TView* view;
    int16_t state;
    const TEventHandler* handler;  // the same object, for forgetting it while it is destroyed
  };
  void AddDropView(TView* view);
  void RemoveDropView(const TEventHandler* view);
  std::vector<CDropView>& GetDropViews() { return fDropViews; }
  // Every listed view is "not asked yet" (a new drag).
  void ResetDropStates();
  // The listed view that takes the drag at a screen point (the innermost of nested accepting
  // views); where: the point in its coordinates. A view is a hit when the point lies in its
  // visible extent and ContainsMouse accepts it.
  virtual TView* FindListedViewAt(TDragSession& drag, const VPoint& global, VPoint& where);

 private:
  void MakeHost();
  // Where a document window goes on the desktop when it first shows.
  void PlaceOnTheDesktop(const MWindowSystem& windowSystem);

  std::vector<CDropView> fDropViews;

  CGrafPtr fPort = nullptr;
  MWindowHost* fHost = nullptr;
  std::string fTitle;
  WindowKind fKind;
  VPoint fScreenLocation{60, 60};
  VPoint fMinSize{1, 1};
  VPoint fMaxSize{kMaxWindowSize, kMaxWindowSize};
  bool fOpen = false;
  bool fAutomaticPlacement = false;
  OpeningSize fOpeningSize = OpeningSize::kAsMade;
  OpeningPlace fOpeningPlace = OpeningPlace::kByKind;
  bool fActiveWindow = false;
  TEventHandler* fTarget = nullptr;
  TWindow* fOwner = nullptr;
  MacRegion fInvalid;
  const MacRegion* fUpdating = nullptr;
};
