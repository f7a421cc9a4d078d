// Scrollers: views that show part of a larger subview, moved by a translation.
//
// A scroller's subviews are drawn shifted by its translation (the scroll position, 32-bit), so a
// subview may be far taller than any drawing port or native widget. The translation runs from
// (0, 0) to the scroll limit. Scrolling moves the pixels already drawn and invalidates only what
// came into view. Scroll bars and other listeners hear of every change; secondary scrollers
// linked on an axis scroll with this one on that axis.
#pragma once

#include <optional>
#include <vector>

#include "platform/framework/View.h"

class TScroller;

class MScrollerListener {
 public:
  virtual ~MScrollerListener();
  // The translation or the limits changed.
  virtual void ScrollerChanged(TScroller* scroller, bool redraw) = 0;
  // The scroller is being destroyed: a listener that keeps it lets go of it (a scroll bar and its
  // scroller are siblings in a window, and either may be deleted first).
  virtual void ScrollerDestroyed(TScroller* scroller) { (void)scroller; }
};

class TScroller : public TView {
 public:
  TScroller();
  TScroller(TView* superView, const VPoint& location, const VPoint& size, SizeDeterminer h = sizeVariable,
            SizeDeterminer v = sizeVariable);
  ~TScroller() override;

  VPoint GetSubViewTranslation() const override { return fTranslation; }
  const VPoint& GetTranslation() const { return fTranslation; }
  const VPoint& GetScrollLimit() const { return fScrollLimit; }
  // The largest translation on each axis (not below 0).
  virtual void SetScrollLimits(const VPoint& limit, bool redraw);
  // Sets the limits so that content of this size can be scrolled into view.
  void SetContentSize(const VPoint& contentSize, bool redraw);
  // The amount one arrow click scrolls on each axis.
  VPoint fScrollUnit{16, 16};

  // Scrolls by delta (pinned to the limits); with redraw the pixels move and the uncovered part is
  // redrawn at the next update, else the scroller is only invalidated.
  virtual void ScrollBy(const VPoint& delta, bool redraw);
  void ScrollTo(const VPoint& translation, bool redraw);
  // Scrolls so that the rectangle (this scroller's coordinates, i.e. as shown) comes into view,
  // at least minToSee of it on each axis.
  virtual void RevealRectInScroller(const VRect& r, const VPoint& minToSee, bool redraw);
  // How far to scroll for the mouse at a point (this scroller's coordinates) outside its
  // extent while tracking: towards the point, more the farther it is; (0, 0) inside.
  virtual VPoint AutoScrollDelta(const VPoint& mouse) const;

  void AddListener(MScrollerListener* listener);
  void RemoveListener(MScrollerListener* listener);
  // Links a secondary scroller: it follows this one's scrolling on the chosen axes.
  void LinkSecondary(TScroller* secondary, bool horizontally, bool vertically);
  void UnlinkSecondary(TScroller* secondary);

  bool DoMouseWheel(const VPoint& where, TToolboxEvent* event) override;
  void SuperViewChangedSize(const VPoint& delta, bool invalidate) override;
  // Scrolls for a navigation key: Home and End (with or without Ctrl) to the first and the last
  // line, Page Up and Page Down by a page that keeps a strip of the lines it leaves in sight (so
  // that the reader keeps their place). False for any other character.
  bool ScrollForNavigationKey(uint8_t character);

 protected:
  // Moves the pixels and invalidates what came into view (the translation is already set).
  virtual void DoScroll(const VPoint& delta, bool redraw);
  void NotifyListeners(bool redraw);

  VPoint fTranslation;
  VPoint fScrollLimit;

 private:
  struct Link {
    TScroller* scroller;
    bool h, v;
  };
  std::vector<MScrollerListener*> fListeners;
  std::vector<Link> fSecondaries;
  bool fFollowing = false;  // guards against loops of linked scrollers
  std::optional<VPoint> fContentExtent;  // as the last limits set asked for it
};
