/*
 * Works out frames and insets from rectangles alone, holding no state and touching no view. The
 * bounds made by PanelsBounds feed both the inset adjustment and the bar placement, so all three
 * must use the same coordinates, those of the scroller's superview. PanelFrameForContents is
 * separate and serves a panel's own length.
 */
#include "app/PanelScrollerGeometry.h"

#include <algorithm>

VRect PanelsBounds(const VRect& scrollerFrame, const std::vector<VRect>& panelFrames) {
  VRect bounds = scrollerFrame;
  for (const VRect& r : panelFrames) {
    bounds.top = std::min(bounds.top, r.top);
    bounds.left = std::min(bounds.left, r.left);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
    bounds.right = std::max(bounds.right, r.right);
  }
  return bounds;
}

void AdjustInsetsForPanels(VRect& insets, const VRect& boundsBefore, const VRect& boundsAfter) {
  // For a scroller at left 100 that gains a panel reaching left to 60, the left inset grows by 40.
  // The horizontal bar then starts at 60 + 40 - 1 = 99, as it did before at 100 - 1.
  insets.top += boundsBefore.top - boundsAfter.top;
  insets.left += boundsBefore.left - boundsAfter.left;
  insets.bottom += boundsBefore.bottom - boundsAfter.bottom;
  insets.right += boundsBefore.right - boundsAfter.right;
}

VRect PanelScrollBarFrame(const VRect& panelsBounds, const VRect& insets, bool vertical) {
  VRect bar;
  if (vertical) {
    bar.top = panelsBounds.top + insets.top - 1;
    // With bounds from 0 to 200 and insets 20 and 0, the bar runs from 19 to 19 + 202 - 20 = 201.
    bar.bottom = bar.top + panelsBounds.Height() + 2 - insets.top - insets.bottom;
    bar.left = panelsBounds.left + panelsBounds.Width();
    bar.right = bar.left + kPanelScrollBarThickness;
  } else {
    bar.left = panelsBounds.left + insets.left - 1;
    bar.right = bar.left + panelsBounds.Width() + 2 - insets.left - insets.right;
    bar.top = panelsBounds.top + panelsBounds.Height();
    bar.bottom = bar.top + kPanelScrollBarThickness;
  }
  return bar;
}

VRect PanelFrameForContents(const VRect& frame, const std::vector<VRect>& subviewFrames, bool sizeHorizontally,
                            bool sizeVertically) {
  // Starting from 0 means a panel without subviews shrinks to nothing on an axis it sizes itself.
  // Subview frames count from the panel's own origin: a panel at left 50 with a subview ending at
  // 120 ends at 170.
  VCoordinate farRight = 0, farBottom = 0;
  for (const VRect& r : subviewFrames) {
    farRight = std::max(farRight, r.right);
    farBottom = std::max(farBottom, r.bottom);
  }
  VRect result = frame;
  if (sizeHorizontally) result.right = result.left + farRight;
  if (sizeVertically) result.bottom = result.top + farBottom;
  return result;
}
