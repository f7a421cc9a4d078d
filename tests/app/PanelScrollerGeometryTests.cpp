/*
 * Checks the rectangle arithmetic behind panel scrollers on plain values, with no window or view
 * made. The first test follows bounds into insets and insets into scroll bar frames, then runs the
 * inset step backwards; the second sizes panels from their subviews' rectangles.
 */
#include <gtest/gtest.h>

#include "app/PanelScrollerGeometry.h"

namespace {

TEST(PanelScrollers, AddingAndRemovingAPanelRestoresTheInsets) {
  VRect main{20, 40, 220, 340};
  VRect rowHeaders{20, 0, 220, 40};
  VRect columnHeaders{0, 40, 20, 340};
  VRect insets{0, 0, 0, 0};
  VRect before = PanelsBounds(main, {});
  VRect with = PanelsBounds(main, {rowHeaders, columnHeaders});
  EXPECT_EQ(with, (VRect{0, 0, 220, 340}));
  // Each inset changes by as much as its edge moved: the top went from 20 to 0 and the left from
  // 40 to 0, giving 20 and 40.
  AdjustInsetsForPanels(insets, before, with);
  EXPECT_EQ(insets, (VRect{20, 40, 0, 0}));
  // The bars keep their place beside the main area.
  EXPECT_EQ(PanelScrollBarFrame(with, insets, true), (VRect{19, 340, 221, 356}));
  EXPECT_EQ(PanelScrollBarFrame(with, insets, false), (VRect{220, 39, 236, 341}));
  EXPECT_EQ(PanelScrollBarFrame(before, VRect{}, true), PanelScrollBarFrame(with, insets, true));
  AdjustInsetsForPanels(insets, with, before);
  EXPECT_EQ(insets, (VRect{}));
}

TEST(PanelScrollers, PanelsAreAsLongAsTheirContents) {
  VRect frame{10, 0, 30, 500};
  std::vector<VRect> cells{{0, 0, 20, 80}, {0, 80, 20, 170}};
  // The furthest right edge among the cells, 170, sets the width.
  EXPECT_EQ(PanelFrameForContents(frame, cells, true, false), (VRect{10, 0, 30, 170}));
  EXPECT_EQ(PanelFrameForContents(frame, cells, false, true), (VRect{10, 0, 30, 500}));
  EXPECT_EQ(PanelFrameForContents(frame, {}, true, true), (VRect{10, 0, 10, 0}));
  // Subviews above or left of the origin do not shorten the panel below its origin.
  EXPECT_EQ(PanelFrameForContents(frame, {{-5, -5, -1, -1}}, true, true), (VRect{10, 0, 10, 0}));
}

}  // namespace
