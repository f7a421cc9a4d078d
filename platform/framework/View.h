// Views: the rectangles that make up a window's content, in a tree.
//
// Every view has a location in its superview's coordinates and a size, both 32-bit, so views may
// be far larger than any drawing port (a whole genome laid out in one view). A view's own
// coordinates have (0, 0) at its top-left; a scroller moves its subviews by its translation.
// Drawing happens in the window's port after Focus: the port's origin is set so that the view's
// coordinates, less the view's QuickDraw offset (GetQDOrigin, 0 unless the view is too far from
// its origin for 16-bit coordinates), are the port's local coordinates, and the clip is the
// visible part of the view (within the part of the window being updated). ViewToQDRect and
// QDToViewRect convert between the two. Views own their subviews and delete them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "platform/framework/EventHandler.h"
#include "platform/gfx/QDTypes.h"

class TAdorner;
class TCommand;
class TDocument;
class TDragSession;
class TMenu;
class TScroller;
class TWindow;

enum VHSelect : int16_t { vSel = 0, hSel = 1 };

// How a view's size follows its superview's (one rule per axis).
enum SizeDeterminer : int16_t {
  sizeSuperView = 0,     // the superview's size
  sizeRelSuperView = 1,  // keeps its distance to the superview's far edge
  sizePage = 2,          // the printed page's size (as variable here)
  sizeFillPages = 3,     // whole pages (as variable here)
  sizeVariable = 4,      // set by the view itself
  sizeFixed = 5,         // never changes
};

// Highlight states of a view's selection.
enum HLState : int16_t { hlOff = 1, hlDim = 2, hlOn = 4 };

// The priority at which a view's own drawing happens among its adorners: adorners with a lower
// priority draw before it (an erasing background at 0), higher ones after (selection, dimming
// at 127).
constexpr int16_t kDrawViewPriority = 100;

class TView : public TEventHandler {
 public:
  TView();
  TView(TView* superView, const VPoint& location, const VPoint& size, SizeDeterminer hDeterminer = sizeVariable,
        SizeDeterminer vDeterminer = sizeVariable);
  ~TView() override;

  // ---- The tree ----
  TView* GetSuperView() const { return fSuperView; }
  // Whether the view is this one or lies inside it in the view tree.
  bool Encloses(const TView* view) const;
  // Adds a subview at the front (end of the list); the view becomes its owner.
  virtual void AddSubView(TView* view);
  // Adds a subview (as AddSubView) and places it in the list directly before another subview, so
  // that it is drawn below it; a null or foreign `before` leaves it at the front.
  void InsertSubViewBefore(TView* view, TView* before);
  // Takes a subview out without deleting it.
  virtual void RemoveSubView(TView* view);
  const std::vector<TView*>& GetSubViews() const { return fSubViews; }
  int32_t CountSubViews() const { return int32_t(fSubViews.size()); }
  TView* GetSubViewAt(int32_t index) const;  // 1-based
  // The view with the identifier in this view's tree (this one included), depth first.
  TView* FindSubView(IDType id);
  // The direct subview that contains the point (this view's coordinates), front to back.
  TView* DirectSubViewAt(const VPoint& where) const;
  // The deepest shown view under the point (this view's coordinates), or this view.
  TView* DeepestViewAt(const VPoint& where);
  virtual TWindow* GetWindow() const;
  // The scroller that encloses this view (the nearest one, or only the direct superview).
  virtual TScroller* GetScroller(bool immediateSuperViewOnly = false) const;
  TDocument* GetDocument() const { return fDocument; }
  virtual void SetDocument(TDocument* document) { fDocument = document; }
  // Hooks: a subview was added / is about to be removed / changed its frame.
  virtual void ChildAdded(TView* child) { (void)child; }
  virtual void ChildRemoved(TView* child) { (void)child; }
  virtual void ChildFrameChanged(TView* child, const VRect& oldFrame) { (void)child; (void)oldFrame; }

  // ---- Geometry ----
  const VPoint& GetLocation() const { return fLocation; }
  const VPoint& GetSize() const { return fSize; }
  VRect GetFrame() const;   // superview coordinates
  // Own coordinates: (0, 0, height, width), moved by minus the translation.
  VRect GetExtent() const;
  // Where the view's coordinate origin lies from the top-left of its frame: with a translation
  // (v, h), the view point (0, 0) is v below and h right of the frame's top-left, so the frame's
  // top-left is the view point (-v, -h). Figures use it to keep decorations around their bounds
  // at negative coordinates.
  const VPoint& GetTranslation() const { return fTranslation; }
  virtual void SetTranslation(const VPoint& translation, bool invalidate);
  // Moves and sizes the view; with invalidate, the old and new areas are redrawn.
  virtual void SetFrame(const VRect& frame, bool invalidate);
  void SetLocation(const VPoint& location, bool invalidate);
  void Resize(const VPoint& size, bool invalidate);
  SizeDeterminer GetSizeDeterminer(VHSelect vhs) const { return fSizeDeterminer[vhs]; }
  void SetSizeDeterminer(SizeDeterminer h, SizeDeterminer v);
  // The superview changed size by delta: the rules are applied.
  virtual void SuperViewChangedSize(const VPoint& delta, bool invalidate);
  // What a scroller moves its subviews by (0 for other views).
  virtual VPoint GetSubViewTranslation() const { return VPoint{}; }

  // ---- Coordinates ----
  void LocalToSuper(VPoint& pt) const;
  void SuperToLocal(VPoint& pt) const;
  void LocalToWindow(VPoint& pt) const;
  void WindowToLocal(VPoint& pt) const;
  void LocalToWindow(VRect& r) const;
  void WindowToLocal(VRect& r) const;
  // The window coordinates of this view's (0, 0).
  VPoint GetWindowOffset() const;
  // The offset subtracted from view coordinates to give the port's local coordinates after
  // Focus: (0, 0) while the visible part of the view lies within +/-8192 of its origin, else a
  // multiple of 1024 near the visible part (patterns stay aligned with view coordinates).
  virtual VPoint GetQDOrigin() const;
  Point ViewToQDPt(const VPoint& pt) const;
  VPoint QDToViewPt(const Point& pt) const;
  Rect ViewToQDRect(const VRect& r) const;  // clamped to 16 bits
  VRect QDToViewRect(const Rect& r) const;
  // Screen coordinates.
  void LocalToGlobal(VPoint& pt) const;
  void GlobalToLocal(VPoint& pt) const;

  // ---- Visibility ----
  bool IsShown() const { return fShown; }
  virtual void Show(bool state, bool redraw);
  // Shown, and every superview shown, up to a window; or named by the offscreen-drawing state.
  bool IsVisible() const;
  bool IsEnabled() const { return fEnabled; }
  virtual void SetEnabled(bool state, bool redraw);
  bool IsActive() const { return fActive; }
  // The window was activated or deactivated: every view of the tree is told.
  virtual void Activate(bool active);
  virtual void DoActivate(bool active) { (void)active; }
  // Whether the point (this view's coordinates) is in the view: shown and inside the extent.
  virtual bool ContainsMouse(const VPoint& where) const;
  // The part of the view that can be seen in its window, in its coordinates (false when none).
  virtual bool GetVisibleRect(VRect& visible) const;

  // ---- Drawing ----
  // Makes the window's port (or the focus port override) current with this view's origin and clip.
  virtual bool Focus();
  bool IsFocused() const;
  // Whether the superview can be focused (it is visible in a window).
  bool CanFocusSuperview() const;
  // The port Focus draws into.
  virtual CGrafPtr GetFocusPort() const;
  // Draws the view's own content for the area (view coordinates). Default: nothing.
  virtual void Draw(const VRect& area);
  // Draws the view (through its adorners) and then its subviews, for the area (view coordinates).
  // Every view of a tree is drawn through it, so a view may draw its whole subtree another way
  // (figures drawn from a cached picture).
  virtual void DrawContents(const VRect& area);
  // Draws the view and its subviews now, focused, limited to the area (view coordinates).
  virtual void Update(const VRect& area);
  // Sets the drawing state every view starts its drawing with (pen normal, black on white,
  // the application font at 12 points, text mode srcOr).
  virtual void SetDrawingEnvironment();
  virtual void ForceRedraw();
  virtual void InvalidateVRect(const VRect& area);
  void InvalidateRect(const Rect& qdRect);  // port coordinates of this view's focus
  void InvalidateQDRect(const Rect& qdRect) { InvalidateRect(qdRect); }
  void InvalidateRegion(RgnHandle qdRegion);
  virtual void ValidateVRect(const VRect& area);
  // Highlighting of the selection between highlight states (hlOff, hlDim, hlOn).
  virtual void DoHighlightSelection(HLState fromHL, HLState toHL) { (void)fromHL; (void)toHL; }
  HLState GetHighlightState() const { return fHLState; }
  virtual void SetHighlightState(HLState state, bool redraw);

  // ---- Adorners ----
  void AddAdorner(TAdorner* adorner, int16_t priority, bool invalidate);
  void RemoveAdorner(TAdorner* adorner, bool invalidate);
  TAdorner* FindAdorner(IDType id) const;
  bool HasAdorners() const { return !fAdorners.empty(); }
  int32_t CountAdorners() const { return int32_t(fAdorners.size()); }
  // The adorner at index (1-based, in priority order); null out of range.
  TAdorner* GetAdornerAt(int32_t index) const {
    return index >= 1 && index <= CountAdorners() ? fAdorners[size_t(index - 1)].adorner : nullptr;
  }
  // Draws the adorners and the view's own drawing in priority order.
  virtual void DrawAdorners(const VRect& area);
  virtual void HiliteAdorners(const VRect& area, HLState fromHL, HLState toHL);

  // ---- Mouse and keys ----
  // The per-view mouse-down entry, called by the window and by enclosing views. phase: 0 a click
  // in the active window, 1 a click that only activates the window, 2 one that activates it and
  // acts too. Default: offered to the subviews (front first) when DispatchClicksToSubviews, then
  // to the enabled behaviours, then HandleMouseDown.
  virtual bool DispatchMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam, int16_t phase);
  virtual bool DispatchClicksToSubviews() { return true; }
  // Whether the click that activates the window also acts on this view.
  virtual bool DoesFirstClick() const { return false; }
  virtual bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam);
  // The view's own click: start a tracker (PostCommand) or act. hysteresis: the drag threshold.
  virtual bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis);
  // Wheel turns: the default passes them to the superview (scrollers scroll).
  virtual bool DoMouseWheel(const VPoint& where, TToolboxEvent* event);
  // Whether wheel turns over a subview start at that subview (and scroll what it holds) or at
  // this view, which then passes them on to what holds it: a figure that is not being worked in
  // keeps them from the scrollers inside it, so that the wheel scrolls the page it lies on.
  virtual bool PassesWheelToSubviews() { return true; }
  // The cursor for a point (view coordinates): answers a cursor id, or -1 for the arrow.
  virtual int16_t GetCursorId(const VPoint& where) const;
  // ---- Clipboard ----
  // As the clipboard view (Clipboard.h): whether the view gives the flavour, and putting its
  // flavours on the scrap (PutScrapFlavor) when it claims the clipboard.
  virtual bool HasScrapFlavor(OSType type) { (void)type; return false; }
  virtual void PutOnScrap() {}

  // ---- Drag and drop (DragDrop.h) ----
  // Whether a press at the point may start a drag of the view's data.
  virtual bool CanStartDragAt(const VPoint& where) { (void)where; return false; }
  // As a listed drop view of its window: whether it takes this drag (asked once per drag), the
  // mouse entering, moving in and leaving it (view coordinates), and the drop's command (351 a
  // drop, 352 a move within the source window; 350 to the source for a move elsewhere).
  virtual bool WillAcceptDrag(TDragSession& drag) { (void)drag; return false; }
  virtual void DragEnter(TDragSession& drag, const VPoint& where) { (void)drag; (void)where; }
  virtual void DragWithin(TDragSession& drag, const VPoint& where) { (void)drag; (void)where; }
  virtual void DragLeave(TDragSession& drag) { (void)drag; }
  virtual TCommand* MakeDropCommand(CommandNumber number, TDragSession& drag) {
    (void)number; (void)drag;
    return nullptr;
  }

  // The menu a contextual click at the point (view coordinates) shows; null when the view has
  // none (its superview is asked next).
  virtual TMenu* GetContextualMenu(const VPoint& where, TToolboxEvent* event) {
    (void)where; (void)event;
    return nullptr;
  }
  // The enclosing scroller (direct superview) takes this view's bottom-right corner (location plus
  // size) as the extent of what it scrolls.
  virtual void UpdateScrollerLimits(bool redraw);
  // Scrolls enclosing scrollers so that the rectangle (view coordinates) shows, at least minToSee.
  virtual void RevealRect(const VRect& r, const VPoint& minToSee, bool redraw);

  TWindow* GetTargetWindow() override { return GetWindow(); }
  // A view's next handler is its superview (set when it is added).

  // A number kept with the view for its users (the view resources' user value).
  int32_t fUserValue = 0;

  // ---- Views made from 'View' resources (ViewServer.h) ----
  // Called once the view server has made the view and its whole subtree from a resource (the
  // view is in its window, its fields read); views find their subviews here.
  virtual void DidCreateFromResource() {}
  // Whether the view takes the keyboard target (the resources' wants-target flag).
  bool fWantsTarget = false;
  bool WantsToBeTarget() override { return fWantsTarget && fShown && fEnabled; }
  // Whether Tab stops at the view: the views that take the keyboard target (fields, lists), and
  // controls that the user works from the keyboard (Controls.h).
  virtual bool IsTabStop() { return WantsToBeTarget(); }

  // ---- Validation of entries (dialogs check their fields before they are dismissed) ----
  // 0 when what the view holds is acceptable, else a code the view's report understands.
  virtual int32_t Validate() { return 0; }
  // Tells the user why Validate refused (the default beeps).
  virtual void ReportValidationError(int32_t code);

  // The window when this view is one (the root of a tree), else null.
  virtual TWindow* AsWindow() const { return nullptr; }

  // The view's document closes or reverts: what the view holds edited and not yet in the
  // document's data (residues typed into a pane, which go into their sequence's storage only
  // when the typing ends) is dropped, never written, so that nothing of the view reaches the
  // document's storage once the document lets go of it. By default the subviews drop theirs.
  virtual void DropPendingEdits();
  // Deletes every subview.
  void DeleteSubViews();

 protected:
  // Draws this view and its subviews in the area; focus is made for each.
  void DrawTree(const VRect& area);

  TView* fSuperView = nullptr;
  std::vector<TView*> fSubViews;
  VPoint fLocation;
  VPoint fSize;
  VPoint fTranslation;
  SizeDeterminer fSizeDeterminer[2] = {sizeVariable, sizeVariable};
  // How far below 0 a size that follows its superview's (sizeRelSuperView) would have gone: a
  // superview shrunk past what such a view has, and grown back, gives it back its old size
  // instead of one grown by what it could not lose. Cleared when the size is set otherwise.
  VPoint fSizeShortfall{0, 0};
  bool fShown = true;
  bool fEnabled = true;
  bool fActive = false;
  HLState fHLState = hlOff;
  TDocument* fDocument = nullptr;

 private:
  struct AdornerEntry {
    TAdorner* adorner;
    int16_t priority;
  };
  std::vector<AdornerEntry> fAdorners;
};

// Decorations drawn around or over a view (erase, selection, dimming, badges), in priority order.
// Adorners may be shared between views; they are not owned.
class TAdorner : public TObject {
 public:
  explicit TAdorner(IDType id = kNoIdentifier) : fIdentifier(id) {}
  IDType GetIdentifier() const { return fIdentifier; }
  virtual void Draw(TView* view, const VRect& area) { (void)view; (void)area; }
  virtual void Hilite(TView* view, const VRect& area, HLState fromHL, HLState toHL) {
    (void)view; (void)area; (void)fromHL; (void)toHL;
  }
  // The adorner was added to or removed from a view.
  virtual void AdornerAdded(TView* view) { (void)view; }
  virtual void AdornerRemoved(TView* view) { (void)view; }

 private:
  IDType fIdentifier;
};

// The framework's drawing state, shared by every view.
namespace framework {
// The view that was focused last (null when none is).
TView* GetFocusedView();
void SetFocusedView(TView* view);
// While set, views focus into this port instead of their window's (offscreen rendering,
// printing); the old value is given back.
// windowPixel: the window coordinates that the override port's pixel (0, 0) stands for.
struct FocusPortOverride {
  CGrafPtr port = nullptr;
  VPoint windowPixel;
};
FocusPortOverride SetFocusPortOverride(const FocusPortOverride& override);
FocusPortOverride GetFocusPortOverride();
// While set, the named view counts as shown and wholly visible (drawing a view tree into a
// picture or an offscreen world).
struct OffscreenDrawingState {
  bool drawing = false;
  TView* view = nullptr;
};
OffscreenDrawingState GetOffscreenDrawingState();
void SetOffscreenDrawingState(const OffscreenDrawingState& state);
// Whether views are being drawn into a picture rather than onto the screen.
bool IsDrawingIntoPicture();
void SetDrawingIntoPicture(bool drawing);
}  // namespace framework

// Saves and restores the focused view and the port state Focus changes.
class FocusSaver {
 public:
  FocusSaver() { Save(); }
  ~FocusSaver() { Restore(); }
  FocusSaver(const FocusSaver&) = delete;
  FocusSaver& operator=(const FocusSaver&) = delete;
  void Save();
  void Restore();

 private:
  TView* fView = nullptr;
  CGrafPtr fPort = nullptr;
  Point fOrigin;
  RgnHandle fClip = nullptr;
};

// Rectangle helpers of the view system.
bool SectVRect(const VRect& a, const VRect& b, VRect& dst);
VRect UnionVRect(const VRect& a, const VRect& b);
bool VPtInRect(const VPoint& p, const VRect& r);
void OffsetVRect(VRect& r, VCoordinate dh, VCoordinate dv);
void InsetVRect(VRect& r, VCoordinate dh, VCoordinate dv);
