// The text of a notebook flowing around a rectangle: the exclusion rectangle of each text-flow
// mode, the standoff, the floating figures and where the characters end up.
#include <gtest/gtest.h>

#include <string>

#include "notebook/PageLayout.h"
#include "notebook/ProseEngine.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/FormatString.h"

namespace quillon::test {
namespace {

class TextFlow : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    fDocument = NewNotebook();
    fView = ViewOf(fDocument);
    PageLayout layout;
    InitPageLayout(layout);
    layout.margins = VRect{36, 36, -36, -36};  // one column from 36 to 576
    fView->SetPageLayout(layout);
    std::string text;
    for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i % 10) + " ";
    text = text + text + text;
    fView->ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), true, false);
  }
  // The exclusion entries of the text: (rectangle, reference), first to last.
  std::vector<std::pair<VRect, int32_t>> Entries() const {
    std::vector<std::pair<VRect, int32_t>> entries;
    for (int32_t n = 1; n <= CountProseExclusions(fView->GetDoc()); ++n)
      entries.emplace_back(VRect(GetProseExclusion(fView->GetDoc(), n)), GetProseExclusionRef(fView->GetDoc(), n));
    return entries;
  }
  // The layout rectangle of every visible character of the text (a space at the edge of a figure
  // spans the gap the figure leaves).
  std::vector<VRect> CharacterBoxes() const {
    std::vector<VRect> boxes;
    const std::string text = fView->GetText(0, fView->GetTextLength());
    for (int32_t i = 0; i < fView->GetTextLength(); ++i) {
      if (text[size_t(i)] == ' ') continue;
      LongRect r;
      if (ProseRangeBounds(fView->GetDoc(), i, i + 1, r) && r.right > r.left) boxes.push_back(VRect(r));
    }
    return boxes;
  }
  static bool Meets(const VRect& a, const VRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }

  TNotebookDocument* fDocument = nullptr;
  TNotebookView* fView = nullptr;
};

TEST_F(TextFlow, ModeTwoKeepsTheOuterBoundsAndTheStandoffFreeAndTheTextFlowsOnBothSides) {
  TChildView* rect = MakeRectangleFigure(fView, VRect{100, 200, 200, 360});
  ASSERT_EQ(rect->GetTextFlow(), 2);
  const VRect outer = rect->GetOuterBounds();
  const VRect expected{outer.top - 2, outer.left - 6, outer.bottom + 2, outer.right + 6};
  EXPECT_EQ(fView->GetChildExclusionRect(rect), expected);
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, expected);
  EXPECT_EQ(entries[0].second, rect->GetID());
  bool left = false, right = false;
  for (const VRect& box : CharacterBoxes()) {
    EXPECT_FALSE(Meets(box, expected)) << box.top << " " << box.left;
    if (box.top >= expected.top && box.bottom <= expected.bottom) {
      left = left || box.right <= expected.left;
      right = right || box.left >= expected.right;
    }
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
}

TEST_F(TextFlow, ModesThreeToSixExtendTheRectangleToTheColumnEdges) {
  TChildView* rect = MakeRectangleFigure(fView, VRect{100, 150, 200, 300});  // nearer the left edge
  const VRect r = fView->GetChildExclusionRect(rect);
  struct Case {
    int32_t mode;
    int32_t left, right;
  } cases[] = {{3, r.left, 576}, {4, 36, r.right}, {5, 36, r.right}, {6, 36, 576}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    fView->SetChildTextFlow(rect, c.mode, true);
    const VRect e = fView->GetChildExclusionRect(rect);
    EXPECT_EQ(e.left, c.left);
    EXPECT_EQ(e.right, c.right);
    EXPECT_EQ(Entries().size(), 1u);
    for (const VRect& box : CharacterBoxes()) {
      if (box.bottom <= e.top || box.top >= e.bottom) continue;
      // Beside the figure the text keeps only to the sides the mode leaves open.
      EXPECT_FALSE(Meets(box, e));
      if (c.mode == 3) EXPECT_LE(box.right, e.left);
      if (c.mode == 4 || c.mode == 5) EXPECT_GE(box.left, e.right);
      if (c.mode == 6) ADD_FAILURE() << "text beside a figure of mode 6";
    }
  }
  // Equal gaps on both sides: mode 5 extends to the right edge.
  TChildView* middle = MakeRectangleFigure(fView, VRect{400, 246, 450, 366});
  const VRect m = fView->GetChildExclusionRect(middle);
  ASSERT_EQ(m.left - 36, 576 - m.right);
  fView->SetChildTextFlow(middle, 5, true);
  EXPECT_EQ(fView->GetChildExclusionRect(middle), (VRect{m.top, m.left, m.bottom, 576}));
}

TEST_F(TextFlow, AFloatingFigureHasNoEntryAndTheTextRunsUnderIt) {
  TChildView* rect = MakeRectangleFigure(fView, VRect{100, 200, 200, 360});
  fView->SetChildTextFlow(rect, 1, true);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(fView->GetChildExclusionRect(rect), VRect{});
  ASSERT_EQ(fView->GetFloatingChildren().size(), 1u);
  EXPECT_EQ(fView->GetFloatingChildren()[0], rect);
  bool under = false;
  for (const VRect& box : CharacterBoxes()) under = under || Meets(box, rect->GetBounds());
  EXPECT_TRUE(under);
  // Back to mode 2: one entry keyed by the figure, in front of the others.
  TChildView* other = MakeRectangleFigure(fView, VRect{400, 100, 450, 200});
  fView->SetChildTextFlow(rect, 2, true);
  EXPECT_TRUE(fView->GetFloatingChildren().empty());
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].second, rect->GetID());
  EXPECT_EQ(entries[1].second, other->GetID());
}

TEST_F(TextFlow, ANegativeStandoffLeavesTheOuterBoundsUngrown) {
  TChildView* rect = MakeRectangleFigure(fView, VRect{100, 200, 200, 360});
  fView->SetChildStandoff(rect, VPoint{-1, 20}, true);
  EXPECT_EQ(fView->GetChildExclusionRect(rect), rect->GetOuterBounds());
  EXPECT_EQ(Entries()[0].first, rect->GetOuterBounds());
  fView->SetChildStandoff(rect, VPoint{10, 20}, true);
  const VRect o = rect->GetOuterBounds();
  EXPECT_EQ(Entries()[0].first, (VRect{o.top - 10, o.left - 20, o.bottom + 10, o.right + 20}));
}

TEST_F(TextFlow, FiguresOutsideThePageAreMovedInAndNarrowedToThePage) {
  TChildView* off = MakeRectangleFigure(fView, VRect{-10, -20, 40, 80});
  EXPECT_EQ(off->GetBounds(), (VRect{0, 0, 50, 100}));
  TChildView* wide = MakeRectangleFigure(fView, VRect{300, 10, 350, 1000});
  EXPECT_EQ(wide->GetBounds(), (VRect{300, 10, 350, 10 + 612}));
  // Narrowed from beyond the farthest place a figure may reach, it stays where it starts (it is
  // not moved back by its old width).
  TChildView* huge = MakeRectangleFigure(fView, VRect{400, 100, 450, 14614788});
  EXPECT_EQ(huge->GetBounds(), (VRect{400, 100, 450, 100 + 612}));
}

TEST_F(TextFlow, RemovingAFigureGivesItsPlaceBackToTheText) {
  TChildView* rect = MakeRectangleFigure(fView, VRect{100, 36, 200, 576});
  const VRect e = fView->GetChildExclusionRect(rect);
  for (const VRect& box : CharacterBoxes()) EXPECT_FALSE(Meets(box, e));
  fView->RemoveSubView(rect);
  delete rect;
  EXPECT_TRUE(Entries().empty());
  bool inside = false;
  for (const VRect& box : CharacterBoxes()) inside = inside || Meets(box, e);
  EXPECT_TRUE(inside);
}

// Mend: a line that did not fit beside a figure at the foot of a page went on to the next page,
// and the lines there were taken without asking whether they fit: the last line of that page lay
// across its foot, shown on the screen and cut in half in print. With figures beside and below the
// lines at the foot of a page, and on top of the next page, every line lies within its page's text
// column, whatever its font size and line spacing.
TEST_F(TextFlow, EveryLineBesideOrBelowAFigureNearTheFootOfAPageLiesWithinTheColumn) {
  std::string words;
  for (int i = 0; i < 2400; ++i)
    words += (i % 7 == 0 ? "Sequence" : i % 3 == 0 ? "of" : "lanes") + std::to_string(i % 10) + " ";
  fView->ReplaceText(0, fView->GetTextLength(), reinterpret_cast<const uint8_t*>(words.data()), int32_t(words.size()),
                     false, false);
  const VRect column = fView->GetPageRect(1, false);
  struct Figure {
    const char* name;
    int32_t top, left, bottom, right;  // from the column's foot (top, bottom) and left edge
  };
  const Figure figures[] = {
      {"beside the foot, on the left", -70, 0, -4, 200},
      {"beside the foot, in the middle", -50, 200, -12, 340},
      {"ending above the foot, full width", -90, 0, -21, 540},
      {"beside, the next page's top covered", -40, 300, -8, 540},
  };
  struct Text {
    int16_t size;
    Fixed spacing;
  };
  const Text texts[] = {{9, 0x10000}, {12, 0x10000}, {14, 0x18000}, {18, 0x10000}, {24, 0x20000}, {11, 0x14000}};
  for (const Figure& f : figures) {
    for (int32_t shift = 0; shift < 24; shift += 4) {
      TChildView* figure = MakeRectangleFigure(
          fView, VRect{column.bottom + f.top - shift, column.left + f.left, column.bottom + f.bottom - shift,
                       column.left + f.right});
      // A figure across the next page's top, beside which nothing fits.
      const VRect next = fView->GetPageRect(2, false);
      TChildView* top = std::string(f.name).find("next page") != std::string::npos
                            ? MakeRectangleFigure(fView, VRect{next.top, next.left, next.top + 30, next.right})
                            : nullptr;
      for (const Text& t : texts) {
        SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(shift) + " up, size " + std::to_string(t.size) +
                     ", spacing " + std::to_string(t.spacing));
        TFormatString format;
        SetFormatShort(format, kFormatSize, t.size);
        SetFormatLong(format, kFormatLineSpacing, t.spacing);
        fView->ApplyFormat(&format, 0, false);
        LayOutProseThrough(fView->GetDoc(), fView->GetTextLength(), false);
        // The first and last letters of each word on the first two pages lie in their page's
        // column (every line starts or ends with one).
        const std::string text = fView->GetText(0, fView->GetTextLength());
        const int32_t secondFoot = fView->GetPageRect(2, false).bottom;
        bool inside = true;
        for (size_t i = 0; i < text.size() && inside; i = text.find(' ', i) + 1) {
          const auto last = int32_t(std::min(text.find(' ', i), text.size())) - 1;
          for (const int32_t at : {int32_t(i), last}) {
            LongRect r;
            if (!ProseRangeBounds(fView->GetDoc(), at, at + 1, r) || r.top >= secondFoot || !inside) continue;
            const int16_t page = r.top >= fView->GetPageRect(1, false).bottom ? 2 : 1;
            const VRect c = fView->GetPageRect(page, false);
            inside = r.top >= c.top && r.bottom <= c.bottom;
            EXPECT_TRUE(inside) << "the letter at " << at << " lies at " << r.top << "-" << r.bottom
                                << ", the column of page " << page << " at " << c.top << "-" << c.bottom;
          }
          if (text.find(' ', i) == std::string::npos) break;
        }
      }
      for (TChildView* v : {figure, top}) {
        if (v == nullptr) continue;
        fView->RemoveSubView(v);
        delete v;
      }
    }
  }
}

}  // namespace
}  // namespace quillon::test
