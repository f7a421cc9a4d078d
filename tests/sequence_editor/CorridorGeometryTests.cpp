// The corridor arithmetic of the sequence editor: rows, bands, lines and pages, screen and
// paper, and hit tests checked both ways (every row's rectangle hit-tests back to that row).
#include <gtest/gtest.h>

#include <stdexcept>

#include "sequence_editor/CorridorGeometry.h"

namespace {

CorridorGeometry Screen(int32_t rows, int32_t rowHeight, int32_t lines, int32_t perLine = 50) {
  CorridorGeometry g;
  g.residuesPerLine = perLine;
  g.rowHeight = rowHeight;
  g.rowCount = rows;
  g.lineHeight = rows * rowHeight + (rows > 1 ? 1 : 0);
  g.lineCount = lines;
  g.width = 300;
  return g;
}

// Printed pages of whole bands: 3 bands of 2 rows (21 pixels) a page under a 20-pixel header.
CorridorGeometry PagedBands() {
  CorridorGeometry g = Screen(2, 10, 7);
  g.paged = true;
  g.linesPerPage = 3;
  g.pageHeaderSpace = 20;
  return g;
}

// The same pages with a 15-pixel footer below the bands of each page.
CorridorGeometry PagedBandsWithFooter() {
  CorridorGeometry g = PagedBands();
  g.pageFooterSpace = 15;
  return g;
}

// Printed pages of rows: bands of 6 rows do not fit a page of 3 rows, so each band takes two
// pages exactly.
CorridorGeometry PagedRows(int32_t rows = 6) {
  CorridorGeometry g = Screen(rows, 10, 3);
  g.paged = true;
  g.rowsPerPage = 3;
  g.pageHeaderSpace = 20;
  return g;
}

TEST(CorridorGeometry, BandsHoldOneRowPerSequenceAndASeparatorWhenThereAreSeveral) {
  struct Case {
    int32_t rows, rowHeight, lineHeight;
  };
  for (const Case& c : {Case{1, 12, 12}, Case{2, 12, 25}, Case{3, 12, 37}, Case{0, 12, 0}}) {
    EXPECT_EQ(Screen(c.rows, c.rowHeight, 1).lineHeight, c.lineHeight) << c.rows;
  }
}

TEST(CorridorGeometry, ResidueRangesAndLines) {
  const CorridorGeometry g = Screen(2, 12, 4);
  EXPECT_EQ(g.LineResidueRange(1), (ResidueSpan{0, 50}));
  EXPECT_EQ(g.LineResidueRange(3), (ResidueSpan{100, 150}));
  struct Case {
    int32_t residue, line;
  };
  for (const Case& c : {Case{0, 1}, Case{49, 1}, Case{50, 2}, Case{99, 2}, Case{100, 3}})
    EXPECT_EQ(g.LineOfResidue(c.residue), c.line) << c.residue;
  // A line that holds no residues (every shown sequence empty) puts everything on line 1.
  CorridorGeometry empty = g;
  empty.residuesPerLine = 0;
  EXPECT_EQ(empty.LineOfResidue(12), 1);
}

TEST(CorridorGeometry, RowsAndHitsOnTheScreen) {
  const CorridorGeometry g = Screen(3, 12, 4);  // bands of 37 pixels
  EXPECT_EQ(g.LineRect(2), (VRect{37, 0, 74, 300}));
  EXPECT_EQ(g.RowRect(2, 3), (VRect{61, 0, 73, 300}));
  EXPECT_EQ(g.ContentHeight(), 148);
  struct Case {
    int32_t v;
    CorridorHit hit;
  };
  for (const Case& c : {Case{0, {1, 1}}, Case{11, {1, 1}}, Case{12, {1, 2}}, Case{36, {1, 3}}, Case{37, {2, 1}},
                        Case{61, {2, 3}}, Case{500, {14, 2}}})
    EXPECT_EQ(g.HitTest(c.v), c.hit) << c.v;
  // No rows: the row is 0.
  EXPECT_EQ(Screen(0, 12, 1).HitTest(5).row, 0);
}

TEST(CorridorGeometry, PagesOfWholeBandsKeepTheirHeaderSpace) {
  const CorridorGeometry g = PagedBands();
  EXPECT_TRUE(g.Spaced());
  EXPECT_EQ(g.PagePitch(), 3 * 21 + 20);
  EXPECT_EQ(g.LineRect(1), (VRect{20, 0, 41, 300}));
  EXPECT_EQ(g.LineRect(4), (VRect{103, 0, 124, 300}));  // the first band of page 2
  EXPECT_EQ(g.PageOfRow(4, 2), 2);
  EXPECT_EQ(g.PageCount(), 3);
  EXPECT_EQ(g.PageRect(2), (VRect{83, 0, 166, 300}));
  // A point in a page's header lands on the first row of that page's first band.
  EXPECT_EQ(g.HitTest(5), (CorridorHit{1, 1}));
  EXPECT_EQ(g.HitTest(83 + 5), (CorridorHit{4, 1}));
}

// A footer adds to the pitch, and the bands of every later page lie below every page's footer
// above them; a point in a footer belongs to the next page's first band.
TEST(CorridorGeometry, PagesWithAFooterPutLaterBandsBelowEveryFooterAbove) {
  const CorridorGeometry g = PagedBandsWithFooter();
  EXPECT_EQ(g.PagePitch(), 3 * 21 + 20 + 15);
  EXPECT_EQ(g.LineRect(1), (VRect{20, 0, 41, 300}));
  EXPECT_EQ(g.LineRect(4), (VRect{118, 0, 139, 300}));  // page 2's header below page 1's footer
  EXPECT_EQ(g.LineRect(7), (VRect{216, 0, 237, 300}));  // page 3
  struct Case {
    int32_t v;
    CorridorHit hit;
  };
  for (const Case& c : {Case{5, {1, 1}}, Case{82, {3, 2}}, Case{85, {4, 1}} /* page 1's footer */,
                        Case{100, {4, 1}} /* page 2's header */, Case{127, {4, 1}}, Case{128, {4, 2}},
                        Case{196 + 5, {7, 1}}, Case{216 + 10, {7, 2}}})
    EXPECT_EQ(g.HitTest(c.v), c.hit) << c.v;
}

TEST(CorridorGeometry, ABandSplitOverPagesTakesWholePagesOfRows) {
  const CorridorGeometry g = PagedRows();
  EXPECT_EQ(g.PagesPerBand(), 2);
  // Six rows on pages of three: the band takes two pages, not three.
  EXPECT_EQ(g.BandRows(), 6);
  EXPECT_EQ(g.PageCount(), 6);
  EXPECT_EQ(g.PageOfRow(1, 3), 1);
  EXPECT_EQ(g.PageOfRow(1, 4), 2);
  EXPECT_EQ(g.PageOfRow(2, 1), 3);
  EXPECT_EQ(g.RowRect(1, 1).top, 20);
  EXPECT_EQ(g.RowRect(1, 4).top, 70);  // below page 2's header
  // The second band starts below page 3's header: it is on page 3, not on a page of blank rows.
  EXPECT_EQ(g.RowRect(2, 1).top, 120);
  EXPECT_EQ(g.LineRect(2), (VRect{120, 0, 201, 300}));
  EXPECT_EQ(g.HitTest(125), (CorridorHit{2, 1}));
  // With seven rows the last page of a band is part empty.
  const CorridorGeometry seven = PagedRows(7);
  EXPECT_EQ(seven.PagesPerBand(), 3);
  EXPECT_EQ(seven.BandRows(), 9);
  EXPECT_EQ(seven.PageOfRow(2, 1), 4);
}

// Every row's first and last pixel hit-test back to that row, on the screen and on paper.
TEST(CorridorGeometry, EveryRowHitTestsBackToItself) {
  CorridorGeometry screenSplit = Screen(6, 10, 3);
  screenSplit.rowsPerPage = 3;  // page fields on the screen only mark breaks
  CorridorGeometry footedRows = PagedRows(), footedRows7 = PagedRows(7);
  footedRows.pageFooterSpace = footedRows7.pageFooterSpace = 15;
  for (const CorridorGeometry& g : {Screen(1, 13, 5), Screen(4, 11, 5), PagedBands(), PagedRows(), PagedRows(7),
                                    PagedRows(3), screenSplit, PagedBandsWithFooter(), footedRows, footedRows7}) {
    for (int32_t line = 1; line <= g.lineCount; ++line)
      for (int32_t row = 1; row <= g.rowCount; ++row) {
        const VRect r = g.RowRect(line, row);
        EXPECT_EQ(g.HitTest(r.top), (CorridorHit{line, row})) << line << "/" << row << " rows " << g.rowCount;
        EXPECT_EQ(g.HitTest(r.bottom - 1), (CorridorHit{line, row})) << line << "/" << row << " rows " << g.rowCount;
        // And the row lies within its band and its page.
        const VRect band = g.LineRect(line);
        EXPECT_LE(band.top, r.top);
        EXPECT_LE(r.bottom, band.bottom);
        if (g.paged) {
          const VRect page = g.PageRect(g.PageOfRow(line, row));
          EXPECT_LE(page.top + g.pageHeaderSpace, r.top) << line << "/" << row;
          EXPECT_LE(r.bottom, page.bottom) << line << "/" << row;
        }
      }
  }
}

TEST(CorridorGeometry, ScreenPagesOfRowsFollowTheBands) {
  CorridorGeometry g = Screen(6, 10, 3);
  g.rowsPerPage = 3;
  EXPECT_EQ(g.PageRect(1), (VRect{0, 0, 30, 300}));
  EXPECT_EQ(g.PageRect(2), (VRect{30, 0, 61, 300}));  // ends with the band and its separator
  EXPECT_EQ(g.PageRect(3), (VRect{61, 0, 91, 300}));
}

TEST(CorridorGeometry, ASpacedRecordNeedsAPagePitch) {
  CorridorGeometry g = PagedBands();
  g.linesPerPage = 0;
  EXPECT_THROW(g.HitTest(10), std::logic_error);
}

TEST(CorridorGeometry, HugeLayoutsStopAtTheEndOfTheCoordinateSpace) {
  const CorridorGeometry g = Screen(4, 13, 200000000, 1);
  EXPECT_EQ(g.ContentHeight(), INT32_MAX);
  EXPECT_GT(g.LineRect(1000).top, 0);
}

TEST(CorridorLineWalk, WalksTheBandsBetweenTwoPositionsEitherWay) {
  const CorridorGeometry g = Screen(2, 10, 10);  // bands of 21 pixels
  auto walk = [&](int32_t top, int32_t bottom, bool forward) {
    std::vector<int32_t> lines;
    CorridorLineWalk w;
    for (w.Start(g, top, bottom, forward); !w.Done(); w.Next()) lines.push_back(w.Current());
    return lines;
  };
  EXPECT_EQ(walk(0, 50, true), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(walk(0, 50, false), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(walk(30, 30, true), (std::vector<int32_t>{2}));
  EXPECT_TRUE(walk(50, 0, true).empty());
  CorridorLineWalk w;
  w.Start(g, 21, 42, true);
  EXPECT_EQ(w.CurrentResidueRange(), (ResidueSpan{50, 100}));
  EXPECT_EQ(w.CurrentRowRect(2), g.RowRect(2, 2));
}

}  // namespace
