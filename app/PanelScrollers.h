// Scrollers with side panels: a main area (the primary scroller) and panels (row and column
// headers, secondary scrollers) that scroll in step with it along one axis. The primary scroller
// places its scroll bars along the outside of the main area and its panels together; panels as
// long as their contents size themselves to them.
//
// From 'View' resources: a TPanelPrimaryScroller names its scroll bars by identifier (fields
// 'vbar' and 'hbar'); a TPanelSecondaryScroller names its primary scroller ('prim') and the axes
// it follows ('folh', 'folv': 1 to follow), and joins it once the views are made.
#pragma once

#include <vector>

#include "platform/framework/Environments.h"
#include "platform/framework/ViewResource.h"

class TScrollBar;
class TPanelSecondaryScroller;

enum : OSType {
  kFieldVerticalBar = 'vbar',
  kFieldHorizontalBar = 'hbar',
  kFieldPrimaryScroller = 'prim',
  kFieldFollowsHorizontally = 'folh',
  kFieldFollowsVertically = 'folv',
};

class TPanelPrimaryScroller : public TPrimaryScroller, public MReadsViewFields {
 public:
  // No place, no size, sizes set by the view itself, no scroll bars, no panels.
  TPanelPrimaryScroller();
  ~TPanelPrimaryScroller() override;
  void ReadViewFields(const CViewFields& fields) override;
  void DidCreateFromResource() override;

  // The union of this scroller's frame and its panels' frames (superview coordinates).
  void GetPanelsBounds(VRect& bounds) const;
  // Adds or removes a panel; the scroll-bar insets change by the panels' bounds before the change
  // less those after it, so that the bars keep their place next to the main area.
  void AddSecondaryScroller(TScroller* panel, bool horizontally, bool vertically);
  void RemoveSecondaryScroller(TScroller* panel);
  const std::vector<TScroller*>& GetPanels() const { return fPanels; }

  // The scroll bar of an axis (not owned; a view beside the scroller), linked to this scroller,
  // which places and sizes it from then on (the bar's own size rules are set to fixed).
  void SetScrollBar(VHSelect axis, TScrollBar* bar);
  TScrollBar* GetScrollBar(VHSelect axis) const { return fScrollBars[axis]; }
  // Start and end insets of the bars: top and bottom for the vertical bar, left and right for the
  // horizontal one.
  const VRect& GetScrollBarInsets() const { return fScrollBarInsets; }
  void SetScrollBarInsets(const VRect& insets, bool redraw);
  // Places the bars along the outside of the panels' bounds, each moved in by its insets.
  virtual void SyncScrollBars(bool redraw);

  void SetFrame(const VRect& frame, bool invalidate) override;
  void Draw(const VRect& area) override;
  // A scroller of the same shape and insets without panels or bars; its insets are adjusted as
  // if the panels had been removed.
  TEventHandler* Clone() override;

 private:
  bool IsAlive(const TView* view) const;
  void ForgetDeadViews();

  std::vector<TScroller*> fPanels;
  VRect fScrollBarInsets;
  TScrollBar* fScrollBars[2] = {nullptr, nullptr};
  IDType fBarIDs[2] = {kNoIdentifier, kNoIdentifier};
};

class TPanelSecondaryScroller : public TSecondaryScroller, public MReadsViewFields {
 public:
  TPanelSecondaryScroller();
  ~TPanelSecondaryScroller() override;
  void ReadViewFields(const CViewFields& fields) override;
  void DidCreateFromResource() override;

  TPanelPrimaryScroller* GetPrimaryScroller() const { return fPrimary; }
  bool FollowsHorizontally() const { return fFollowsH; }
  bool FollowsVertically() const { return fFollowsV; }
  // Set by the primary scroller when the panel joins or leaves it.
  void SetPrimaryScroller(TPanelPrimaryScroller* primary, bool horizontally, bool vertically);

  // On each axis whose size the view sets itself, the far edge is where its contents end.
  void SetFrame(const VRect& frame, bool invalidate) override;
  void ChildAdded(TView* child) override;
  void ChildRemoved(TView* child) override;
  void ChildFrameChanged(TView* child, const VRect& oldFrame) override;
  // Passed to the primary scroller.
  void SyncScrollBars(bool redraw);
  void Draw(const VRect& area) override;
  // A panel of the same shape following the same axes, with no primary scroller.
  TEventHandler* Clone() override;

 private:
  // The frame with its far edges where the contents end (a subview on its way out not counted).
  VRect FitToContents(const VRect& frame, const TView* leaving) const;
  void SetFrameFitted(const VRect& frame, bool invalidate, const TView* leaving);
  void Refit(const TView* leaving = nullptr);

  TPanelPrimaryScroller* fPrimary = nullptr;
  VRect fSetFrame;  // the frame as set, before the contents decide the panel's length
  bool fFollowsH = false;
  bool fFollowsV = false;
  IDType fPrimaryID = kNoIdentifier;
};

// Registers both classes by name for view resources.
void RegisterPanelScrollerClasses();
