#include "platform/framework/Scroller.h"

#include <algorithm>

#include "platform/framework/Events.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"

MScrollerListener::~MScrollerListener() = default;

TScroller::TScroller() = default;

TScroller::TScroller(TView* superView, const VPoint& location, const VPoint& size, SizeDeterminer h, SizeDeterminer v)
    : TView(superView, location, size, h, v) {}

TScroller::~TScroller() {
  std::vector<MScrollerListener*> listeners;
  listeners.swap(fListeners);
  for (MScrollerListener* l : listeners) l->ScrollerDestroyed(this);
}

void TScroller::SetScrollLimits(const VPoint& limit, bool redraw) {
  // The content's extent as the limit asked for it, before the limit is held at 0: what the
  // limits keep when the scroller changes size.
  fContentExtent = VPoint{limit.v + fSize.v, limit.h + fSize.h};
  VPoint l{std::max(0, limit.v), std::max(0, limit.h)};
  fScrollLimit = l;
  // A translation past the new limit comes back within it.
  VPoint t{std::min(fTranslation.v, l.v), std::min(fTranslation.h, l.h)};
  if (!(t == fTranslation)) ScrollTo(t, redraw);
  NotifyListeners(redraw);
}

void TScroller::SetContentSize(const VPoint& contentSize, bool redraw) {
  SetScrollLimits(VPoint{contentSize.v - fSize.v, contentSize.h - fSize.h}, redraw);
}

void TScroller::ScrollTo(const VPoint& translation, bool redraw) {
  ScrollBy(VPoint{translation.v - fTranslation.v, translation.h - fTranslation.h}, redraw);
}

void TScroller::ScrollBy(const VPoint& delta, bool redraw) {
  VPoint target{std::clamp(fTranslation.v + delta.v, 0, std::max(0, fScrollLimit.v)),
                std::clamp(fTranslation.h + delta.h, 0, std::max(0, fScrollLimit.h))};
  VPoint d{target.v - fTranslation.v, target.h - fTranslation.h};
  if (d.v == 0 && d.h == 0) return;
  fTranslation = target;
  DoScroll(d, redraw);
  NotifyListeners(redraw);
  if (!fFollowing) {
    fFollowing = true;
    // A secondary takes this scroller's translation on the axes it follows, not the same step: a
    // secondary that was held at its own limit in between (its size changed before this
    // scroller's did) comes back in step instead of keeping the difference from then on.
    for (const Link& link : std::vector<Link>(fSecondaries)) {
      if (!(link.v && d.v) && !(link.h && d.h)) continue;
      const VPoint& at = link.scroller->GetTranslation();
      link.scroller->ScrollTo(VPoint{link.v ? fTranslation.v : at.v, link.h ? fTranslation.h : at.h}, redraw);
    }
    fFollowing = false;
  }
}

void TScroller::DoScroll(const VPoint& delta, bool redraw) {
  TWindow* w = GetWindow();
  VRect vis;
  if (w == nullptr || !GetVisibleRect(vis)) return;
  if (!redraw || !w->IsShown()) {
    ForceRedraw();
    return;
  }
  // Move what is drawn; what came into view is invalid. Parts already invalid move with the
  // pixels and stay invalid.
  FocusSaver saver;
  if (!Focus()) {
    ForceRedraw();
    return;
  }
  VRect winVis = vis;
  LocalToWindow(winVis);
  MacRegion pending = w->GetInvalidRegion();
  pending.SectRect(Rect32{winVis.top, winVis.left, winVis.bottom, winVis.right});
  Rect qd = ViewToQDRect(vis);
  CTempRegion update;
  ScrollRect(&qd, ClampToShort(-delta.h), ClampToShort(-delta.v), update);
  InvalidateRegion(update);
  if (!pending.IsEmpty()) {
    pending.Offset(-delta.h, -delta.v);
    pending.SectRect(Rect32{winVis.top, winVis.left, winVis.bottom, winVis.right});
    w->InvalidateWindowRegion(pending);
  }
}

void TScroller::RevealRectInScroller(const VRect& r, const VPoint& minToSee, bool redraw) {
  VPoint delta;
  auto axis = [](VCoordinate lo, VCoordinate hi, VCoordinate size, VCoordinate minSee) -> VCoordinate {
    // How far to scroll so that [lo, hi) shows within [0, size), at least minSee of it.
    VCoordinate len = hi - lo;
    VCoordinate need = std::min(len, minSee <= 0 ? len : minSee);
    if (lo >= 0 && lo + need <= size) return 0;
    if (lo < 0 && hi >= need && hi <= size) return 0;
    if (len > size || lo < 0) return lo;  // bring the start into view
    return lo + need - size;               // bring the end into view
  };
  delta.v = axis(r.top, r.bottom, fSize.v, minToSee.v);
  delta.h = axis(r.left, r.right, fSize.h, minToSee.h);
  if (delta.v || delta.h) ScrollBy(delta, redraw);
}

VPoint TScroller::AutoScrollDelta(const VPoint& mouse) const {
  auto axis = [](VCoordinate p, VCoordinate size, VCoordinate unit) -> VCoordinate {
    if (p < 0) return -std::max<VCoordinate>(unit, std::min<VCoordinate>(-p, 4 * unit));
    if (p >= size) return std::max<VCoordinate>(unit, std::min<VCoordinate>(p - size + 1, 4 * unit));
    return 0;
  };
  return VPoint{axis(mouse.v, fSize.v, std::max(1, fScrollUnit.v)), axis(mouse.h, fSize.h, std::max(1, fScrollUnit.h))};
}

void TScroller::AddListener(MScrollerListener* listener) {
  if (std::find(fListeners.begin(), fListeners.end(), listener) == fListeners.end()) fListeners.push_back(listener);
}

void TScroller::RemoveListener(MScrollerListener* listener) {
  fListeners.erase(std::remove(fListeners.begin(), fListeners.end(), listener), fListeners.end());
}

void TScroller::NotifyListeners(bool redraw) {
  for (MScrollerListener* l : std::vector<MScrollerListener*>(fListeners)) l->ScrollerChanged(this, redraw);
}

void TScroller::LinkSecondary(TScroller* secondary, bool horizontally, bool vertically) {
  UnlinkSecondary(secondary);
  if (secondary && secondary != this) fSecondaries.push_back(Link{secondary, horizontally, vertically});
}

void TScroller::UnlinkSecondary(TScroller* secondary) {
  fSecondaries.erase(std::remove_if(fSecondaries.begin(), fSecondaries.end(),
                                    [&](const Link& l) { return l.scroller == secondary; }),
                     fSecondaries.end());
}

bool TScroller::DoMouseWheel(const VPoint& where, TToolboxEvent* event) {
  VPoint before = fTranslation;
  ScrollBy(event->fWheelDelta, true);
  if (before == fTranslation) return TView::DoMouseWheel(where, event);  // at the end: the outer one
  return true;
}

bool TScroller::ScrollForNavigationKey(uint8_t character) {
  constexpr int32_t kPageOverlap = 16;
  const int32_t page = std::max(1, fSize.v - kPageOverlap);
  switch (character) {
    case kHomeCharCode: ScrollTo(VPoint{0, 0}, true); return true;
    case kEndCharCode: ScrollTo(VPoint{fScrollLimit.v, 0}, true); return true;
    case kPageUpCharCode: ScrollTo(VPoint{std::max(0, fTranslation.v - page), fTranslation.h}, true); return true;
    case kPageDownCharCode:
      ScrollTo(VPoint{std::min(fScrollLimit.v, fTranslation.v + page), fTranslation.h}, true);
      return true;
    default: return false;
  }
}

void TScroller::SuperViewChangedSize(const VPoint& delta, bool invalidate) {
  const VPoint oldSize = fSize;
  TView::SuperViewChangedSize(delta, invalidate);
  if (fSize == oldSize) return;
  // The limits keep the content's extent at any size (content that set them for the new size
  // while the scroller took it, a view that follows its scroller, meets the same limits here).
  // Limits never set keep the same content bottom-right.
  const VPoint extent = fContentExtent.value_or(VPoint{fScrollLimit.v + oldSize.v, fScrollLimit.h + oldSize.h});
  SetScrollLimits(VPoint{extent.v - fSize.v, extent.h - fSize.h}, invalidate);
}
