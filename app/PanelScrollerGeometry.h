// The geometry of scrollers with side panels (row and column headers that scroll in step with a
// main area along one axis): scroll bars placed along the outside of the main area and its panels
// together, and panels as long as their contents.
//
// Scroll-bar insets are kept as a rectangle: top and bottom are the start and end insets of the
// vertical bar, left and right those of the horizontal bar.
#pragma once

#include <vector>

#include "platform/core/Types.h"

constexpr VCoordinate kPanelScrollBarThickness = 16;

// The union of the scroller's frame and its panels' frames.
VRect PanelsBounds(const VRect& scrollerFrame, const std::vector<VRect>& panelFrames);
// Keeps the scroll bars in place relative to the main area when panels come or go: the bounds
// with the panels before the change less those after it are added to the insets, edge by edge.
void AdjustInsetsForPanels(VRect& insets, const VRect& boundsBefore, const VRect& boundsAfter);
// The frame of the vertical (vertical true) or horizontal scroll bar: along its axis the panels'
// bounds moved in by the insets (one pixel over each end), across it 16 pixels just outside the
// bounds' far edge.
VRect PanelScrollBarFrame(const VRect& panelsBounds, const VRect& insets, bool vertical);
// A panel's frame for its contents: on each axis whose size is set by the view itself, the far
// edge becomes the near edge plus the far edge of the union of the origin and the subviews' frames.
VRect PanelFrameForContents(const VRect& frame, const std::vector<VRect>& subviewFrames, bool sizeHorizontally,
                            bool sizeVertically);
