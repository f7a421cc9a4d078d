/*
 * Implements the tree of views: ownership, layout, coordinate conversion, focus, drawing,
 * invalidation and mouse dispatch. Each view has its own 32-bit coordinates, and conversions go
 * through window coordinates by adding up offsets along the superviews. Drawing starts at
 * DrawContents and descends through DrawTree, where Focus points the port, origin and clip at one
 * view before its Draw runs. The focused view, the port override and the offscreen state are
 * globals shared by all views, so code that changes focus for a while wraps itself in FocusSaver.
 * GetVisibleRect decides what may be drawn or invalidated.
 */
#include "platform/framework/View.h"

#include <algorithm>
#include <limits>

#include "platform/core/Exceptions.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Window.h"
#include "platform/framework/WindowSystem.h"
#include "platform/gfx/QuickDraw.h"

namespace {
TView* gFocusedView = nullptr;
// While its port is set, every view focuses into that port instead of its window's.
framework::FocusPortOverride gFocusOverride;
framework::OffscreenDrawingState gOffscreen;
bool gIntoPicture = false;

// In 64 bits: a view near the far end of the 32-bit coordinates (past a grid as wide as they go)
// overflowed the rounding. The result lies between INT32_MIN, itself a multiple of the steps
// used, and v.
int32_t FloorTo(int32_t v, int32_t step) {
  const int64_t w = v;
  // Division truncates towards zero, so negative values are rounded up in size first: with a step
  // of 1024, -1500 gives -2048 and 1500 gives 1024. The step must be positive.
  return int32_t(w >= 0 ? (w / step) * step : -((-w + step - 1) / step) * step);
}
}  // namespace

namespace framework {
TView* GetFocusedView() { return gFocusedView; }
void SetFocusedView(TView* view) { gFocusedView = view; }
FocusPortOverride SetFocusPortOverride(const FocusPortOverride& o) {
  // The old override is handed back so that the caller can restore it and uses can nest.
  FocusPortOverride old = gFocusOverride;
  gFocusOverride = o;
  return old;
}
FocusPortOverride GetFocusPortOverride() { return gFocusOverride; }
OffscreenDrawingState GetOffscreenDrawingState() { return gOffscreen; }
void SetOffscreenDrawingState(const OffscreenDrawingState& s) { gOffscreen = s; }
bool IsDrawingIntoPicture() { return gIntoPicture; }
void SetDrawingIntoPicture(bool drawing) { gIntoPicture = drawing; }
}  // namespace framework

bool SectVRect(const VRect& a, const VRect& b, VRect& dst) {
  // The result is built apart from dst, so dst may be the same rectangle as a or b, as it is in
  // GetVisibleRect.
  VRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
  if (r.IsEmpty()) {
    dst = VRect{};
    return false;
  }
  dst = r;
  return true;
}

VRect UnionVRect(const VRect& a, const VRect& b) {
  // An empty rectangle adds nothing; otherwise one at (0, 0) would stretch the union to the
  // origin.
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return VRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

bool VPtInRect(const VPoint& p, const VRect& r) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// A coordinate moved by a distance, pinned to the coordinates' range: a view laid out to the far
// end of the range (a table as wide as they go) keeps its edge there when it is moved into its
// window's coordinates, instead of wrapping round to the other end.
static VCoordinate MovedCoordinate(VCoordinate c, VCoordinate by) {
  const int64_t moved = int64_t(c) + by;
  return VCoordinate(std::clamp<int64_t>(moved, std::numeric_limits<VCoordinate>::min(),
                                         std::numeric_limits<VCoordinate>::max()));
}

void OffsetVRect(VRect& r, VCoordinate dh, VCoordinate dv) {
  r.left = MovedCoordinate(r.left, dh);
  r.right = MovedCoordinate(r.right, dh);
  r.top = MovedCoordinate(r.top, dv);
  r.bottom = MovedCoordinate(r.bottom, dv);
}

void InsetVRect(VRect& r, VCoordinate dh, VCoordinate dv) {
  r.left += dh;
  r.right -= dh;
  r.top += dv;
  r.bottom -= dv;
  // Insetting too far would cross the edges: a width of 10 inset by 6 gives left 6 and right 4.
  // Such a result becomes the zero rectangle.
  if (r.IsEmpty()) r = VRect{};
}

// ---- TView ----

TView::TView() = default;

TView::TView(TView* superView, const VPoint& location, const VPoint& size, SizeDeterminer h, SizeDeterminer v)
    : fLocation(location), fSize(size) {
  fSizeDeterminer[hSel] = h;
  fSizeDeterminer[vSel] = v;
  // This runs in the base constructor, so the superview's ChildAdded meets a view whose derived
  // part is not built yet.
  if (superView) superView->AddSubView(this);
}

TView::~TView() {
  if (gFocusedView == this) gFocusedView = nullptr;
  if (gOffscreen.view == this) gOffscreen = framework::OffscreenDrawingState{};
  for (AdornerEntry& e : fAdorners) e.adorner->AdornerRemoved(this);
  fAdorners.clear();
  // Leaves the superview while the subviews are still attached. RemoveSubView can then find a
  // target anywhere below this view and clear it before the subviews are deleted.
  if (fSuperView) fSuperView->RemoveSubView(this);
  DeleteSubViews();
}

void TView::DeleteSubViews() {
  std::vector<TView*> subs;
  // The list is emptied and each superview link cut before deleting, so a subview's destructor
  // does not call back into RemoveSubView while the loop runs.
  subs.swap(fSubViews);
  for (TView* v : subs) {
    v->fSuperView = nullptr;
    delete v;
  }
}

bool TView::Encloses(const TView* view) const {
  for (const TView* v = view; v != nullptr; v = v->GetSuperView())
    if (v == this) return true;
  return false;
}

void TView::AddSubView(TView* view) {
  Require(view != nullptr && view != this);
  // A view has one superview at a time, so it leaves the old one first.
  if (view->fSuperView) view->fSuperView->RemoveSubView(view);
  // The end of the list is the front: subviews are drawn in list order and searched for clicks in
  // reverse.
  fSubViews.push_back(view);
  view->fSuperView = this;
  view->SetNextHandler(this);
  ChildAdded(view);
}

void TView::InsertSubViewBefore(TView* view, TView* before) {
  AddSubView(view);
  auto at = std::find(fSubViews.begin(), fSubViews.end(), before);
  // When before is null, the view itself or not a subview here, the view stays in front, where
  // AddSubView put it.
  if (before == nullptr || before == view || at == fSubViews.end()) return;
  // AddSubView has just appended the view, so the last entry is taken off and put in again at its
  // place.
  fSubViews.pop_back();
  fSubViews.insert(std::find(fSubViews.begin(), fSubViews.end(), before), view);
}

// Detaches the view without deleting it; from then on the caller is responsible for it.
void TView::RemoveSubView(TView* view) {
  auto it = std::find(fSubViews.begin(), fSubViews.end(), view);
  if (it == fSubViews.end()) return;
  ChildRemoved(view);
  // Looked up again because ChildRemoved may have changed the list and made the first iterator
  // invalid.
  fSubViews.erase(std::find(fSubViews.begin(), fSubViews.end(), view));
  if (view->GetNextHandler() == this) view->SetNextHandler(nullptr);
  // A target leaving the tree stops being the window's target.
  if (TWindow* w = GetWindow()) {
    // Follows the handler chain up from the target, so a target deep inside the removed view is
    // found as well as the view itself.
    for (TEventHandler* t = w->GetTarget(); t != nullptr; t = t->GetNextHandler())
      if (t == view) {
        w->SetTarget(nullptr);
        break;
      }
  }
  view->fSuperView = nullptr;
}

TView* TView::GetSubViewAt(int32_t index) const {
  Require(index >= 1 && index <= CountSubViews());
  return fSubViews[size_t(index - 1)];
}

// Searches depth first and tests a view before its subviews, so with duplicate identifiers the
// first one in that order wins.
TView* TView::FindSubView(IDType id) {
  if (GetIdentifier() == id) return this;
  for (TView* v : fSubViews)
    if (TView* found = v->FindSubView(id)) return found;
  return nullptr;
}

TView* TView::DirectSubViewAt(const VPoint& where) const {
  // Goes from the front subview to the back, so where subviews overlap the one drawn on top is
  // found.
  for (auto it = fSubViews.rbegin(); it != fSubViews.rend(); ++it) {
    VPoint p = where;
    (*it)->SuperToLocal(p);
    if ((*it)->ContainsMouse(p)) return *it;
  }
  return nullptr;
}

TView* TView::DeepestViewAt(const VPoint& where) {
  TView* v = this;
  VPoint p = where;
  for (;;) {
    TView* sub = v->DirectSubViewAt(p);
    if (sub == nullptr) return v;
    // The point is carried into each subview's coordinates on the way down, since DirectSubViewAt
    // expects those of the view it is called on.
    sub->SuperToLocal(p);
    v = sub;
  }
}

TWindow* TView::GetWindow() const {
  const TView* v = this;
  while (v->fSuperView) v = v->fSuperView;
  // A tree whose root is not a window gives null, which is how callers learn that the view is not
  // in a window.
  return v->AsWindow();
}

TScroller* TView::GetScroller(bool immediateSuperViewOnly) const {
  for (TView* v = fSuperView; v != nullptr; v = v->fSuperView) {
    if (auto* s = dynamic_cast<TScroller*>(v)) return s;
    if (immediateSuperViewOnly) return nullptr;
  }
  return nullptr;
}

VRect TView::GetFrame() const {
  return VRect{fLocation.v, fLocation.h, fLocation.v + fSize.v, fLocation.h + fSize.h};
}

VRect TView::GetExtent() const {
  // A translation of -30 on a height of 100 gives an extent from 30 to 130: the frame stays put
  // and the content shown in it moves.
  return VRect{-fTranslation.v, -fTranslation.h, fSize.v - fTranslation.v, fSize.h - fTranslation.h};
}

void TView::SetTranslation(const VPoint& translation, bool invalidate) {
  if (translation == fTranslation) return;
  // Both the old and the new state are marked for redrawing, since ForceRedraw works from the
  // current translation.
  if (invalidate) ForceRedraw();
  fTranslation = translation;
  if (invalidate) ForceRedraw();
}

void TView::SetFrame(const VRect& frame, bool invalidate) {
  VRect old = GetFrame();
  if (old == frame) return;
  // The area is invalidated before the change and again after it, because ForceRedraw only knows
  // the present frame.
  if (invalidate) ForceRedraw();
  // A frame set directly is a new starting point for relative sizing, so any size still owed is
  // dropped. SuperViewChangedSize puts its own value back after resizing.
  fSizeShortfall = VPoint{0, 0};
  const VPoint size{std::max(0, frame.Height()), std::max(0, frame.Width())};
  // The subviews follow the size the view takes, not a negative one asked for.
  VPoint delta{size.v - fSize.v, size.h - fSize.h};
  fLocation = VPoint{frame.top, frame.left};
  fSize = size;
  // Runs after fSize is set, because subviews read the new size from here. The loop uses a copy,
  // so a subview may change the list meanwhile.
  if (delta.v != 0 || delta.h != 0)
    for (TView* v : std::vector<TView*>(fSubViews)) v->SuperViewChangedSize(delta, invalidate);
  if (invalidate) ForceRedraw();
  if (fSuperView) fSuperView->ChildFrameChanged(this, old);
}

void TView::SetLocation(const VPoint& location, bool invalidate) {
  SetFrame(VRect{location.v, location.h, location.v + fSize.v, location.h + fSize.h}, invalidate);
}

void TView::Resize(const VPoint& size, bool invalidate) {
  SetFrame(VRect{fLocation.v, fLocation.h, fLocation.v + size.v, fLocation.h + size.h}, invalidate);
}

void TView::SetSizeDeterminer(SizeDeterminer h, SizeDeterminer v) {
  fSizeDeterminer[hSel] = h;
  fSizeDeterminer[vSel] = v;
}

void TView::SuperViewChangedSize(const VPoint& delta, bool invalidate) {
  if (!fSuperView) return;
  VPoint size = fSize;
  VPoint shortfall = fSizeShortfall;
  const VPoint& super = fSuperView->GetSize();
  auto apply = [&](VHSelect vhs, VCoordinate& s, VCoordinate& owed, VCoordinate superSize, VCoordinate d) {
    switch (fSizeDeterminer[vhs]) {
      case sizeSuperView:
        s = superSize;
        owed = 0;
        break;
      case sizeRelSuperView: {
        // The size keeps its difference to the superview's, also through sizes below 0.
        const VCoordinate wanted = s + owed + d;
        // The part below 0 is remembered instead of lost. A width of 30 whose superview shrinks by
        // 50 becomes 0 and owes -20; when the superview grows by 50 again, 0 - 20 + 50 gives back
        // 30.
        s = std::max(0, wanted);
        owed = std::min(0, wanted);
        break;
      }
      default: break;
    }
  };
  apply(vSel, size.v, shortfall.v, super.v, delta.v);
  apply(hSel, size.h, shortfall.h, super.h, delta.h);
  if (!(size == fSize)) Resize(size, invalidate);
  // Stored last because Resize goes through SetFrame, which resets the shortfall to zero.
  fSizeShortfall = shortfall;
}

void TView::LocalToSuper(VPoint& pt) const {
  if (!fSuperView) return;
  VPoint t = fSuperView->GetSubViewTranslation();
  // With location 20, own translation -5 and a subview translation of 3 in the superview, a local
  // 10 becomes 10 + 20 - 5 - 3 = 22. SuperToLocal must stay the exact inverse.
  pt.h += fLocation.h + fTranslation.h - t.h;
  pt.v += fLocation.v + fTranslation.v - t.v;
}

void TView::SuperToLocal(VPoint& pt) const {
  if (!fSuperView) return;
  VPoint t = fSuperView->GetSubViewTranslation();
  pt.h -= fLocation.h + fTranslation.h - t.h;
  pt.v -= fLocation.v + fTranslation.v - t.v;
}

VPoint TView::GetWindowOffset() const {
  VPoint off;
  // Each level only adds a constant, so carrying (0, 0) up gives one offset that serves every
  // point. The root adds nothing, as it has no superview.
  for (const TView* v = this; v->fSuperView != nullptr; v = v->fSuperView) v->LocalToSuper(off);
  return off;
}

void TView::LocalToWindow(VPoint& pt) const {
  VPoint o = GetWindowOffset();
  pt.h += o.h;
  pt.v += o.v;
}

void TView::WindowToLocal(VPoint& pt) const {
  VPoint o = GetWindowOffset();
  pt.h -= o.h;
  pt.v -= o.v;
}

void TView::LocalToWindow(VRect& r) const {
  VPoint o = GetWindowOffset();
  OffsetVRect(r, o.h, o.v);
}

void TView::WindowToLocal(VRect& r) const {
  VPoint o = GetWindowOffset();
  OffsetVRect(r, -o.h, -o.v);
}

VPoint TView::GetQDOrigin() const {
  VPoint off = GetWindowOffset();
  // View coordinates of the window's top-left.
  VPoint wtl{-off.v, -off.h};
  // Keeps drawing coordinates within 16 bits. Up to 8192 either way the origin is 0 and both
  // systems agree. At 20000 the origin is 19456, so the window's edge is drawn at 544; at -9000 it
  // is -9216.
  auto axis = [](VCoordinate c) { return (c >= -8192 && c <= 8192) ? 0 : FloorTo(c, 1024); };
  return VPoint{axis(wtl.v), axis(wtl.h)};
}

Point TView::ViewToQDPt(const VPoint& pt) const {
  VPoint o = GetQDOrigin();
  // Subtracted in 64 bits and then pinned, so a point far outside the 16-bit range stays on its
  // own side instead of wrapping. Pinned points do not convert back to where they were.
  return Point{ClampToShort(int64_t(pt.v) - o.v), ClampToShort(int64_t(pt.h) - o.h)};
}

VPoint TView::QDToViewPt(const Point& pt) const {
  VPoint o = GetQDOrigin();
  return VPoint{pt.v + o.v, pt.h + o.h};
}

Rect TView::ViewToQDRect(const VRect& r) const {
  VPoint o = GetQDOrigin();
  return Rect{ClampToShort(int64_t(r.top) - o.v), ClampToShort(int64_t(r.left) - o.h),
              ClampToShort(int64_t(r.bottom) - o.v), ClampToShort(int64_t(r.right) - o.h)};
}

VRect TView::QDToViewRect(const Rect& r) const {
  VPoint o = GetQDOrigin();
  return VRect{r.top + o.v, r.left + o.h, r.bottom + o.v, r.right + o.h};
}

void TView::LocalToGlobal(VPoint& pt) const {
  LocalToWindow(pt);
  if (TWindow* w = GetWindow()) {
    pt.h += w->GetScreenLocation().h;
    pt.v += w->GetScreenLocation().v;
  }
}

void TView::GlobalToLocal(VPoint& pt) const {
  // Takes the steps of LocalToGlobal in reverse. Outside a window both conversions stop at the
  // root's coordinates.
  if (TWindow* w = GetWindow()) {
    pt.h -= w->GetScreenLocation().h;
    pt.v -= w->GetScreenLocation().v;
  }
  WindowToLocal(pt);
}

void TView::Show(bool state, bool redraw) {
  if (fShown == state) return;
  // InvalidateVRect does nothing for a hidden view, so hiding must invalidate before the flag
  // changes and showing after it.
  if (!state && redraw) ForceRedraw();
  fShown = state;
  if (state && redraw) ForceRedraw();
}

bool TView::IsVisible() const {
  if (gOffscreen.drawing && gOffscreen.view) {
    // In offscreen drawing, the view being drawn and all views below it count as visible, whatever
    // their fShown flags say.
    for (const TView* v = this; v != nullptr; v = v->fSuperView)
      if (v == gOffscreen.view) return true;
  }
  for (const TView* v = this; v != nullptr; v = v->fSuperView) {
    if (!v->fShown) return false;
    // Being shown is not enough: the root of the tree must be a window.
    if (v->fSuperView == nullptr) return v->AsWindow() != nullptr;
  }
  return false;
}

void TView::SetEnabled(bool state, bool redraw) {
  if (fEnabled == state) return;
  fEnabled = state;
  if (redraw) ForceRedraw();
}

void TView::Activate(bool active) {
  fActive = active;
  // The view itself goes first and its subviews follow, from a copy of the list taken after
  // DoActivate has run.
  DoActivate(active);
  for (TView* v : std::vector<TView*>(fSubViews)) v->Activate(active);
}

bool TView::ContainsMouse(const VPoint& where) const { return fShown && VPtInRect(where, GetExtent()); }

bool TView::GetVisibleRect(VRect& visible) const {
  // Drawn offscreen, the tree counts as shown from the view drawn down: its extent is cut by the
  // enclosing views up to that view, not beyond (not by the window, where it may lie partly
  // outside or not be at all).
  const TView* top = nullptr;
  if (gOffscreen.drawing && gOffscreen.view) {
    for (const TView* v = this; v != nullptr && top == nullptr; v = v->fSuperView)
      if (v == gOffscreen.view) top = v;
  }
  if (top == nullptr && !IsVisible()) {
    visible = VRect{};
    return false;
  }
  // Cut the extent by every enclosing view's extent, in window coordinates.
  VRect r = GetExtent();
  LocalToWindow(r);
  // The view drawn offscreen still cuts the views below it, but the loop ends there. Without one
  // it goes on up to the root.
  for (const TView* v = this; v != top && v->fSuperView != nullptr; ) {
    v = v->fSuperView;
    VRect e = v->GetExtent();
    v->LocalToWindow(e);
    if (!SectVRect(r, e, r)) {
      visible = VRect{};
      return false;
    }
  }
  // The cut was made in window coordinates, where all extents can be compared; callers expect this
  // view's own.
  WindowToLocal(r);
  visible = r;
  return !r.IsEmpty();
}

CGrafPtr TView::GetFocusPort() const {
  if (gFocusOverride.port) return gFocusOverride.port;
  TWindow* w = GetWindow();
  return w ? w->GetPort() : nullptr;
}

// Returns false without touching the port when there is no port or nothing of the view is visible.
// Callers must check the answer before drawing.
bool TView::Focus() {
  CGrafPtr port = GetFocusPort();
  if (port == nullptr) return false;
  VRect vis;
  if (!GetVisibleRect(vis)) return false;
  SetPort(port);
  VPoint off = GetWindowOffset();
  VPoint qo = GetQDOrigin();
  // Names the window point that falls on pixel (0, 0) of the override port. A window's own port
  // starts at the window's corner.
  VPoint pixel0 = gFocusOverride.port ? gFocusOverride.windowPixel : VPoint{};
  // The local coordinates of the port's pixel (0, 0): that window point in view coordinates, less
  // the QuickDraw offset.
  int32_t dh = -off.h - qo.h, dv = -off.v - qo.v;
  // A view 50 pixels into the window gets origin -50, so its local 0 falls on pixel 50.
  SetOrigin(ClampToShort(int64_t(pixel0.h) + dh), ClampToShort(int64_t(pixel0.v) + dv));
  // The clip: the visible part, within the part of the window being updated.
  MacRegion clip(Rect32{vis.top - qo.v, vis.left - qo.h, vis.bottom - qo.v, vis.right - qo.h});
  TWindow* w = GetWindow();
  if (w && !gFocusOverride.port && w->GetUpdatingRegion()) {
    // The updating region is kept in window coordinates, so a copy is shifted into the port's
    // local ones before it narrows the clip.
    MacRegion upd = *w->GetUpdatingRegion();
    upd.Offset(dh, dv);
    clip.SectWith(upd);
  }
  SetClip(&clip);
  // Set only once port, origin and clip are all in place, so IsFocused does not answer true for a
  // half-done focus.
  gFocusedView = this;
  return true;
}

bool TView::IsFocused() const { return gFocusedView == this; }

bool TView::CanFocusSuperview() const {
  VRect vis;
  return fSuperView != nullptr && fSuperView->GetVisibleRect(vis);
}

void TView::UpdateScrollerLimits(bool redraw) {
  // Only a direct superview that is a scroller is told. Its content reaches to this view's far
  // edges, location plus size.
  if (TScroller* s = GetScroller(true))
    s->SetContentSize(VPoint{fLocation.v + fSize.v, fLocation.h + fSize.h}, redraw);
}

void TView::SetDrawingEnvironment() {
  // Every view starts from the same pen, colours and font, so nothing set by the view drawn before
  // leaks into its Draw.
  PenNormal();
  ForeColor(blackColor);
  BackColor(whiteColor);
  TextFont(applFont);
  TextFace(normal);
  TextSize(12);
  TextMode(srcOr);
}

void TView::Draw(const VRect&) {}

void TView::ReportValidationError(int32_t) {
  if (MWindowSystem* ws = GetWindowSystem()) ws->Beep();
}

void TView::DrawTree(const VRect& area) {
  if (!fShown) return;
  VRect vis, a;
  // When nothing of the area is visible the whole subtree is skipped, which holds because subviews
  // are cut by this view's extent too.
  if (!GetVisibleRect(vis) || !SectVRect(area, vis, a)) return;
  if (Focus()) {
    SetDrawingEnvironment();
    // DrawAdorners calls Draw itself at the right point in the order, so only one of the two is
    // called here.
    if (HasAdorners()) DrawAdorners(a);
    else Draw(a);
  }
  // Subviews come after the view's own drawing and so lie on top of it. The area reaches each of
  // them by way of window coordinates.
  for (TView* v : std::vector<TView*>(fSubViews)) {
    VRect sub = a;
    LocalToWindow(sub);
    v->WindowToLocal(sub);
    v->DrawContents(sub);
  }
}

void TView::DrawContents(const VRect& area) { DrawTree(area); }

void TView::Update(const VRect& area) {
  // Drawing moves the focus from view to view, so the caller's port, origin, clip and focused view
  // are saved first.
  FocusSaver saver;
  DrawContents(area);
}

void TView::ForceRedraw() { InvalidateVRect(GetExtent()); }

void TView::DropPendingEdits() {
  // Does nothing for this view itself; it only passes the call down for subviews that hold edits.
  for (TView* sub : std::vector<TView*>(GetSubViews())) sub->DropPendingEdits();
}

void TView::InvalidateVRect(const VRect& area) {
  TWindow* w = GetWindow();
  if (w == nullptr) return;
  VRect vis, a;
  // Only the visible part reaches the window, so areas scrolled out of sight or covered by a
  // superview's edge cause no update.
  if (!GetVisibleRect(vis) || !SectVRect(area, vis, a)) return;
  LocalToWindow(a);
  w->InvalidateWindowRect(a);
}

void TView::InvalidateRect(const Rect& qdRect) { InvalidateVRect(QDToViewRect(qdRect)); }

void TView::InvalidateRegion(RgnHandle qdRegion) {
  TWindow* w = GetWindow();
  if (w == nullptr || qdRegion == nullptr) return;
  VRect vis;
  if (!GetVisibleRect(vis)) return;
  VPoint off = GetWindowOffset(), qo = GetQDOrigin();
  // Works on a copy, so the caller's region stays unchanged. It is cut in drawing coordinates and
  // then moved by the window offset plus the drawing origin.
  MacRegion r = *qdRegion;
  r.SectRect(Rect32{vis.top - qo.v, vis.left - qo.h, vis.bottom - qo.v, vis.right - qo.h});
  r.Offset(off.h + qo.h, off.v + qo.v);
  w->InvalidateWindowRegion(r);
}

void TView::ValidateVRect(const VRect& area) {
  TWindow* w = GetWindow();
  if (w == nullptr) return;
  VRect a = area;
  LocalToWindow(a);
  w->ValidateWindowRect(a);
}

void TView::SetHighlightState(HLState state, bool redraw) {
  if (state == fHLState) return;
  HLState old = fHLState;
  // Stored before drawing and also when redraw is false, so later drawing sees the new state.
  fHLState = state;
  if (redraw) {
    FocusSaver saver;
    VRect vis;
    // The drawing step covers only the change from old to new, which is why both states are passed
    // on.
    if (GetVisibleRect(vis) && Focus()) {
      DoHighlightSelection(old, state);
      HiliteAdorners(vis, old, state);
    }
  }
}

void TView::AddAdorner(TAdorner* adorner, int16_t priority, bool invalidate) {
  if (adorner == nullptr || FindAdorner(adorner->GetIdentifier()) == adorner) return;
  // Keeps the list sorted by priority, which DrawAdorners relies on. upper_bound puts equals after
  // those already there: a new 5 added to 1, 5, 9 goes between 5 and 9.
  auto it = std::upper_bound(fAdorners.begin(), fAdorners.end(), priority,
                             [](int16_t p, const AdornerEntry& e) { return p < e.priority; });
  fAdorners.insert(it, AdornerEntry{adorner, priority});
  adorner->AdornerAdded(this);
  if (invalidate) ForceRedraw();
}

void TView::RemoveAdorner(TAdorner* adorner, bool invalidate) {
  auto it = std::find_if(fAdorners.begin(), fAdorners.end(), [&](const AdornerEntry& e) { return e.adorner == adorner; });
  if (it == fAdorners.end()) return;
  // Taken out of the list before AdornerRemoved runs, so the adorner no longer finds itself
  // attached.
  fAdorners.erase(it);
  adorner->AdornerRemoved(this);
  if (invalidate) ForceRedraw();
}

TAdorner* TView::FindAdorner(IDType id) const {
  for (const AdornerEntry& e : fAdorners)
    if (e.adorner->GetIdentifier() == id) return e.adorner;
  return nullptr;
}

void TView::DrawAdorners(const VRect& area) {
  bool drawn = false;
  // A copy: adorners may change the list while drawing.
  std::vector<AdornerEntry> entries = fAdorners;
  for (const AdornerEntry& e : entries) {
    // The view's own content is drawn just before the first adorner at or above kDrawViewPriority.
    // Adorners of lower priority therefore end up beneath it.
    if (!drawn && e.priority >= kDrawViewPriority) {
      Draw(area);
      drawn = true;
    }
    e.adorner->Draw(this, area);
  }
  // Reached when there are no adorners or all of them belong beneath the content.
  if (!drawn) Draw(area);
}

void TView::HiliteAdorners(const VRect& area, HLState fromHL, HLState toHL) {
  std::vector<AdornerEntry> entries = fAdorners;
  for (const AdornerEntry& e : entries) e.adorner->Hilite(this, area, fromHL, toHL);
}

bool TView::DispatchMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam, int16_t phase) {
  if (DispatchClicksToSubviews()) {
    std::vector<TView*> subs = fSubViews;
    // Asks the front subview first. One that declines the click lets the next one under the same
    // point try, so an overlapping view does not block those behind it.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
      VPoint p = where;
      (*it)->SuperToLocal(p);
      if ((*it)->ContainsMouse(p) && (*it)->DispatchMouseDown(p, event, clickParam, phase)) return true;
    }
  }
  // Phase 1 ends here once the subviews have been asked. A disabled view takes no click itself
  // either, though its subviews have had their turn.
  if (phase == 1 || !fEnabled) return false;
  // Behaviors come before the view's own handling, and the first one that answers true keeps the
  // click from it.
  for (TBehavior* b : std::vector<TBehavior*>(fBehaviors))
    if (b->IsEnabled() && b->DoMouseDown(where, event)) return true;
  return HandleMouseDown(where, event, clickParam);
}

bool TView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  (void)clickParam;
  return DoMouseCommand(where, event, VPoint{2, 2});
}

bool TView::DoMouseCommand(const VPoint&, TToolboxEvent*, const VPoint&) { return false; }

bool TView::DoMouseWheel(const VPoint& where, TToolboxEvent* event) {
  if (!fSuperView) return false;
  VPoint p = where;
  LocalToSuper(p);
  // The wheel passes up from superview to superview, with the point converted at each level, until
  // one handles it or the root answers false.
  return fSuperView->DoMouseWheel(p, event);
}

int16_t TView::GetCursorId(const VPoint&) const { return -1; }

void TView::RevealRect(const VRect& r, const VPoint& minToSee, bool redraw) {
  TScroller* s = GetScroller(true);
  // Without a scroller directly above, the rectangle is moved into the superview's coordinates and
  // the request goes on from there.
  if (s == nullptr) {
    if (fSuperView) {
      VRect sr = r;
      VPoint o;
      // Converting the point (0, 0) gives the offset between the two systems, which then moves the
      // whole rectangle.
      LocalToSuper(o);
      OffsetVRect(sr, o.h, o.v);
      fSuperView->RevealRect(sr, minToSee, redraw);
    }
    return;
  }
  // The rectangle in the scroller's coordinates (as shown).
  VRect sr = r;
  LocalToWindow(sr);
  s->WindowToLocal(sr);
  s->RevealRectInScroller(sr, minToSee, redraw);
  // An outer scroller may have to show the scroller itself.
  VRect shown = sr;
  VRect ext = s->GetExtent();
  // Only the part inside the scroller's extent can be seen, so only that part is asked of outer
  // scrollers. With no overlap SectVRect empties the rectangle and the search ends.
  SectVRect(shown, ext, shown);
  if (!shown.IsEmpty()) s->RevealRect(shown, minToSee, redraw);
}

void FocusSaver::Save() {
  fView = gFocusedView;
  GetPort(&fPort);
  // The top left of portRect is the port's current origin, which Focus changes through SetOrigin.
  fOrigin = Point{fPort->portRect.top, fPort->portRect.left};
  // The region is made once and reused if Save runs again before Restore.
  if (fClip == nullptr) fClip = NewRgn();
  GetClip(fClip);
}

void FocusSaver::Restore() {
  // A null region means that nothing is saved, so a second Restore does nothing.
  if (fClip == nullptr) return;
  // The port comes first because SetOrigin and SetClip act on the current one. The origin comes
  // before the clip, which was read in coordinates of that origin.
  SetPort(fPort);
  SetOrigin(fOrigin.h, fOrigin.v);
  SetClip(fClip);
  DisposeRgn(fClip);
  fClip = nullptr;
  gFocusedView = fView;
}
