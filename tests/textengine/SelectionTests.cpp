// Clicks, double-clicks, shift-clicks and drags become selections; the caret and the range bounds
// are where the layout puts the characters (every character 7 pixels wide, lines 13 tall).
#include "tests/textengine/EditingTestSupport.h"

namespace {

class SelectionTest : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    Insert("The quick brown fox jumps over\rthe lazy dog");
  }
  // A window point on line `line` (0-based) at the left edge of character column `column`.
  static LongPoint At(int line, int column, int dh = 1) { return LongPoint{line * 13 + 5, column * 7 + dh}; }
  void Click(const LongPoint& p, int16_t flags = 0) {
    TrackTextClick(fDoc, p, kClickPress, flags, 0, 0);
    TrackTextClick(fDoc, p, kClickRelease, flags, 0, 0);
  }
  std::pair<int32_t, int32_t> Selection() {
    int32_t lo = 0;
    int32_t hi = 0;
    GetStyledDocSelection(fDoc, &lo, &hi);
    return {lo, hi};
  }
};

TEST_F(SelectionTest, ClicksDragsAndUnits) {
  struct Case {
    const char* name;
    int16_t flags;
    LongPoint press;
    LongPoint release;
    std::pair<int32_t, int32_t> expected;
  };
  const Case cases[] = {
      {"click", 0, At(0, 4), At(0, 4), {4, 4}},
      {"click right of a character's middle", 0, At(0, 4, 5), At(0, 4, 5), {5, 5}},
      {"click below the last line", 0, LongPoint{200, 30}, LongPoint{200, 30}, {43, 43}},
      {"drag", 0, At(0, 4), At(0, 12), {4, 12}},
      {"drag onto the next line", 0, At(0, 10), At(1, 4), {10, 35}},
      {"double click selects the word with its blanks", kSelectWords, At(0, 6), At(0, 6), {4, 10}},
      {"double-click drag extends by whole words", kSelectWords, At(0, 6), At(0, 12), {4, 16}},
      {"double-click drag backwards keeps the first word", kSelectWords, At(0, 12), At(0, 5), {4, 16}},
      {"triple click selects the paragraph", kSelectParagraphs, At(0, 3), At(0, 3), {0, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCaretOffset(fDoc, 0);
    TrackTextClick(fDoc, c.press, kClickPress, c.flags, 0, 0);
    if (!(c.release == c.press)) TrackTextClick(fDoc, c.release, kClickMove, c.flags, 0, 0);
    TrackTextClick(fDoc, c.release, kClickRelease, c.flags, 0, 0);
    EXPECT_EQ(Selection(), c.expected);
    EXPECT_EQ((DocRecord(fDoc)->stateFlags & kStateTrackingClick), 0u);
  }
}

TEST_F(SelectionTest, DraggingBackOverTheAnchorCollapsesAndReopens) {
  TrackTextClick(fDoc, At(0, 8), kClickPress, 0, 0, 0);
  TrackTextClick(fDoc, At(0, 12), kClickMove, 0, 0, 0);
  EXPECT_EQ(CountSelectionRanges(fDoc), 1);
  TrackTextClick(fDoc, At(0, 8), kClickMove, 0, 0, 0);
  EXPECT_EQ(CountSelectionRanges(fDoc), 0);
  TrackTextClick(fDoc, At(0, 3), kClickMove, 0, 0, 0);
  TrackTextClick(fDoc, At(0, 3), kClickRelease, 0, 0, 0);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{3, 8}));
}

TEST_F(SelectionTest, ShiftClickMovesTheNearerEnd) {
  Select(10, 20);
  Click(At(0, 12), kSelectExtend);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{12, 20}));
  Select(10, 20);
  Click(At(0, 18), kSelectExtend);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{10, 18}));
  // From a caret, shift-click makes a range to the click.
  SetCaretOffset(fDoc, 4);
  Click(At(0, 9), kSelectExtend);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{4, 9}));
}

TEST_F(SelectionTest, ShiftClickWithTheAnchorMovesTheEndAwayFromIt) {
  Select(10, 20);
  DocRecord(fDoc)->storedPair[1] = 10;
  Click(At(0, 12), int16_t(kSelectExtend | kSelectByAnchor));
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{10, 12}));
}

TEST_F(SelectionTest, TouchingRangesAreJoinedOnRelease) {
  Select(2, 5);
  TrackTextClick(fDoc, At(0, 5), kClickPress, kSelectAddRange, 0, 0);
  TrackTextClick(fDoc, At(0, 9), kClickMove, kSelectAddRange, 0, 0);
  EXPECT_EQ(CountSelectionRanges(fDoc), 2);
  TrackTextClick(fDoc, At(0, 9), kClickRelease, kSelectAddRange, 0, 0);
  EXPECT_EQ(CountSelectionRanges(fDoc), 1);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{2, 9}));
}

TEST_F(SelectionTest, SelectionOfACaretAndOfTwoRanges) {
  SetCaretOffset(fDoc, 7);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{7, 7}));
  Select(20, 25);
  SetStyledDocSelection(fDoc, 3, 6, kSelectAddRange, 0);
  EXPECT_EQ(CountSelectionRanges(fDoc), 2);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{3, 25}));
}

TEST_F(SelectionTest, CaretRectAndRangeBounds) {
  LongRect caret;
  EXPECT_TRUE(GetCaretRect(fDoc, 4, &caret));
  EXPECT_EQ(caret, (LongRect{0, 28, 13, 29}));
  LongRect bounds;
  int32_t pair[2] = {4, 9};
  ASSERT_TRUE(GetRangeBounds(fDoc, pair, 0, 0, &bounds));
  EXPECT_EQ(bounds, (LongRect{0, 28, 13, 63}));
  int32_t twoLines[2] = {26, 35};
  ASSERT_TRUE(GetRangeBounds(fDoc, twoLines, 0, 0, &bounds));
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.bottom, 26);
}

TEST_F(SelectionTest, HighlightStatesAndBlinking) {
  int16_t sel = 0;
  int16_t car = 0;
  GetHighlightStates(fDoc, &sel, &car);
  EXPECT_EQ(sel, 1);
  EXPECT_EQ(car, 1);
  SetHighlightStates(fDoc, 2, 2, 0);
  GetHighlightStates(fDoc, &sel, &car);
  EXPECT_EQ(sel, 2);
  EXPECT_EQ(car, 2);
  // With both highlights inactive, blinking neither draws the caret nor inserts waiting keys.
  uint8_t k = 'x';
  SetHighlightStates(fDoc, 1, 1, 0);
  SetCaretOffset(fDoc, 0);
  InsertStyledText(fDoc, &k, 1, -1, kInsertTypedBuffered, 0, 1);
  SetHighlightStates(fDoc, 2, 2, 0);
  DocRecord(fDoc)->caretBlinkTime = -100000;
  EXPECT_FALSE(BlinkCaret(fDoc));
  EXPECT_FALSE(IsCaretShown(fDoc));
  SetHighlightStates(fDoc, 1, 1, 0);
  EXPECT_TRUE(BlinkCaret(fDoc));
  EXPECT_EQ(Text().substr(0, 1), "x");
}

TEST_F(SelectionTest, OffsetsInsideUnitsMoveToTheUnitBoundary) {
  StyleInfo style;
  FillStyleInfo(&style, 0);
  style.unitLength = 2;  // three characters per unit
  StyleMask mask;
  FillStyleInfo(&mask, 0);
  mask.unitLength = -1;
  int32_t pair[2] = {0, 9};
  SetStyleInfoOverRange(fDoc, pair, &style, &mask, 0);
  int32_t offset = 4;
  EXPECT_TRUE(SkipUnselectableChars(fDoc, 0, &offset));
  EXPECT_EQ(offset, 3);
  offset = 5;
  SkipUnselectableChars(fDoc, 0, &offset);
  EXPECT_EQ(offset, 6);
}

}  // namespace

namespace {

TEST_F(SelectionTest, AtOrBeforeModeTakesTheBoundaryLeftOfThePoint) {
  LongPoint p{5, 4 * 7 + 5};  // right of the middle of character 4
  SelectionRecord nearest{};
  DocRecord(fDoc)->hooks.pointToOffset(fDoc, &p, 0, &nearest);
  EXPECT_EQ(nearest.offset, 5);
  SelectionRecord before{};
  DocRecord(fDoc)->hooks.pointToOffset(fDoc, &p, 0x1, &before);
  EXPECT_EQ(before.offset, 4);
}

}  // namespace
