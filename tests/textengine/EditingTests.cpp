// Typing, editing keys, deletion, data insertion and styles over ranges, over the fixed-metrics
// port (every character 7 pixels wide, lines 13 pixels tall).
#include "tests/textengine/EditingTestSupport.h"

namespace {

TEST_F(EditingTest, TypedKeysGoInAtTheCaretOneChangeEach) {
  Type("Hello");
  EXPECT_EQ(Text(), "Hello");
  EXPECT_EQ(Caret(), 5);
  EXPECT_EQ(DocRecord(fDoc)->changeCount, 5);
  SetCaretOffset(fDoc, 0);
  Type(">");
  EXPECT_EQ(Text(), ">Hello");
  EXPECT_EQ(Caret(), 1);
  ExpectConsistent();
}

TEST_F(EditingTest, EmptyInsertionChangesNothing) {
  Insert("abc");
  int32_t changes = DocRecord(fDoc)->changeCount;
  EXPECT_EQ(InsertStyledText(fDoc, nullptr, 0, -1, kInsertTyped, 0, 1), 0);
  EXPECT_EQ(DocRecord(fDoc)->changeCount, changes);
}

TEST_F(EditingTest, BackspaceAndForwardDeleteAcrossStyleRuns) {
  Insert("plain bold");
  SetAttribute(6, 10, kAttrBold, 1);
  EXPECT_EQ(AttributeMap(kAttrBold), "0000001111");
  // Backspace at the boundary removes the last plain character; the bold run keeps its characters.
  SetCaretOffset(fDoc, 6);
  Key(kCharBackspace);
  EXPECT_EQ(Text(), "plainbold");
  EXPECT_EQ(AttributeMap(kAttrBold), "000001111");
  EXPECT_EQ(Caret(), 5);
  // Forward delete from the boundary removes the first bold character.
  Key(kCharForwardDelete);
  EXPECT_EQ(Text(), "plainold");
  EXPECT_EQ(AttributeMap(kAttrBold), "00000111");
  // Deleting the rest of the bold run leaves one run of plain text.
  Key(kCharForwardDelete);
  Key(kCharForwardDelete);
  Key(kCharForwardDelete);
  EXPECT_EQ(Text(), "plain");
  EXPECT_EQ(AttributeMap(kAttrBold), "00000");
  ExpectConsistent();
}

TEST_F(EditingTest, TypingTakesTheStyleBeforeTheCaret) {
  Insert("ab");
  SetAttribute(0, 1, kAttrItalic, 1);
  SetCaretOffset(fDoc, 1);
  Type("X");
  EXPECT_EQ(Text(), "aXb");
  EXPECT_EQ(AttributeMap(kAttrItalic), "110");
  // At offset 0 the new characters take the first run's style.
  SetCaretOffset(fDoc, 0);
  Type("Y");
  EXPECT_EQ(AttributeMap(kAttrItalic), "1110");
  ExpectConsistent();
}

TEST_F(EditingTest, CaretStyleChangeAppliesToTheNextTypedCharacters) {
  Insert("ab");
  SetCaretOffset(fDoc, 1);
  SetAttribute(1, 1, kAttrBold, 1);  // an empty pair at the caret changes the insertion style
  EXPECT_EQ(AttributeMap(kAttrBold), "00");
  Type("XY");
  EXPECT_EQ(Text(), "aXYb");
  EXPECT_EQ(AttributeMap(kAttrBold), "0110");
  ExpectConsistent();
}

TEST_F(EditingTest, BackspaceAtTheStartAndDeleteAtTheEndChangeNothing) {
  Insert("abc");
  SetCaretOffset(fDoc, 0);
  int32_t changes = DocRecord(fDoc)->changeCount;
  Key(kCharBackspace);
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(DocRecord(fDoc)->changeCount, changes);
  SetCaretOffset(fDoc, 3);
  Key(kCharForwardDelete);
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(DocRecord(fDoc)->changeCount, changes);
}

TEST_F(EditingTest, TypingReplacesTheSelection) {
  Insert("one two three");
  Select(4, 7);
  Type("2");
  EXPECT_EQ(Text(), "one 2 three");
  EXPECT_EQ(CountSelectionRanges(fDoc), 0);
  EXPECT_EQ(Caret(), 5);
  Select(0, 4);
  Key(kCharBackspace);
  EXPECT_EQ(Text(), "2 three");
  EXPECT_EQ(Caret(), 0);
}

TEST_F(EditingTest, ArrowsMoveAndCollapse) {
  Insert("abcdef");
  SetCaretOffset(fDoc, 3);
  Key(kCharLeft);
  EXPECT_EQ(Caret(), 2);
  Key(kCharRight);
  Key(kCharRight);
  EXPECT_EQ(Caret(), 4);
  // Shift-arrows extend from the caret.
  Key(kCharRight, kSelectExtend);
  Key(kCharRight, kSelectExtend);
  int32_t lo = 0;
  int32_t hi = 0;
  GetStyledDocSelection(fDoc, &lo, &hi);
  EXPECT_EQ(lo, 4);
  EXPECT_EQ(hi, 6);
  // A left arrow at offset 0 with a selection collapses it to a caret at 0.
  Select(0, 3);
  Key(kCharLeft);
  EXPECT_EQ(CountSelectionRanges(fDoc), 0);
  EXPECT_EQ(Caret(), 0);
}

// Shift+arrows move the free end of the selection one character and leave the anchor where the
// selection began, whichever way the selection runs.
TEST_F(EditingTest, ShiftArrowsMoveTheFreeEndAndKeepTheAnchor) {
  struct Case {
    const char* text;
    int32_t caret;
    const char* keys;  // L and R: shift+left and shift+right, in order
    std::pair<int32_t, int32_t> expected;
  };
  const Case cases[] = {
      {"abcdefgh", 6, "L", {5, 6}},
      {"abcdefgh", 6, "LL", {4, 6}},
      {"abcdefgh", 6, "LLL", {3, 6}},
      {"abcdefgh", 6, "LLR", {5, 6}},
      {"abcdefgh", 6, "LR", {6, 6}},
      {"abcdefgh", 6, "LRR", {6, 7}},
      {"abcdefgh", 2, "RRL", {2, 3}},
      {"abcdefgh", 2, "RLL", {1, 2}},
      {"abcdefgh", 1, "LLL", {0, 1}},
      // At the text end the anchor decides: the free end at the end cannot go further, the free end
      // at the start can.
      {"abcdef", 6, "LLLR", {4, 6}},
      {"abcdef", 3, "RRRR", {3, 6}},
      {"abcdef", 3, "RRRRL", {3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.caret) + " " + c.keys);
    SetCaretOffset(fDoc, 0);
    DeleteStyledRange(fDoc, 0, GetStyledDocTextLength(fDoc), 0);
    Insert(c.text);
    SetCaretOffset(fDoc, c.caret);
    for (const char* k = c.keys; *k != 0; ++k) Key(*k == 'L' ? kCharLeft : kCharRight, kSelectExtend);
    int32_t lo = 0;
    int32_t hi = 0;
    GetStyledDocSelection(fDoc, &lo, &hi);
    EXPECT_EQ(std::make_pair(lo, hi), c.expected);
    EXPECT_EQ(CountSelectionRanges(fDoc), lo != hi ? 1 : 0);
  }
}

// The keys extend the last range of a discontiguous selection and leave the others alone.
TEST_F(EditingTest, ShiftArrowsKeepTheOtherRangesOfADiscontiguousSelection) {
  Insert("one two three four");
  SetStyledDocSelection(fDoc, 0, 3, 0, 0);
  SetStyledDocSelection(fDoc, 8, 13, kSelectAddRange, 0);
  ASSERT_EQ(CountSelectionRanges(fDoc), 2);
  auto ranges = [&]() {
    std::vector<int32_t> out;
    const SelectionRecord* r = RecordsOf<SelectionRecord>(DocRecord(fDoc)->selection);
    for (int32_t i = 0; i < 2 * CountSelectionRanges(fDoc); ++i) out.push_back(r[i].offset);
    return out;
  };
  Key(kCharRight, kSelectExtend);
  EXPECT_EQ(ranges(), (std::vector<int32_t>{0, 3, 8, 14}));
  Key(kCharLeft, kSelectExtend);
  Key(kCharLeft, kSelectExtend);
  EXPECT_EQ(ranges(), (std::vector<int32_t>{0, 3, 8, 12}));
}

TEST_F(EditingTest, UpAndDownArrowsKeepTheColumn) {
  Insert("0123456789\r0123456789\r0123");
  SetCaretOffset(fDoc, 5);
  Key(kCharDown);
  EXPECT_EQ(Caret(), 16);
  Key(kCharDown);
  EXPECT_EQ(Caret(), 26);  // the short last line: its end
  Key(kCharUp);
  EXPECT_EQ(Caret(), 15);
}

// A caret at the end of a wrapped line (as End leaves it) stays on that line: Up and Down, with
// Shift or without, go from there to the lines above and below it.
TEST_F(EditingTest, ACaretAtASoftLineEndMovesFromItsOwnLine) {
  const char pe = char(SpecialCharCode(&fGlobals, kCharParagraphEnd));
  std::string text = std::string("0123456789") + pe;
  for (int i = 0; i < 12; ++i) text += "abcdefghi ";
  // The second paragraph's lines: [11, 61), [61, 111), [111, 131).
  Insert(text);
  struct Case {
    SpecialChar key;
    int16_t modifiers;
    std::pair<int32_t, int32_t> expected;
    int32_t caretTop;  // of the line the caret shows on (-1 for a range)
  };
  // Lines 13 pixels tall: the first paragraph's at 0, the second's at 13, 26 and 39.
  const Case cases[] = {
      {kCharUp, 0, {10, 10}, 0},
      {kCharDown, 0, {111, 111}, 26},
      {kCharUp, kSelectExtend, {10, 61}, -1},
      {kCharDown, kSelectExtend, {61, 111}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key == kCharUp ? "up" : "down") + (c.modifiers != 0 ? " with shift" : ""));
    SetCaretOffset(fDoc, 30);
    MoveCaretToUnit(fDoc, 3, 0);
    ASSERT_EQ(Caret(), 61);
    Key(c.key, c.modifiers);
    int32_t lo = 0;
    int32_t hi = 0;
    GetStyledDocSelection(fDoc, &lo, &hi);
    EXPECT_EQ(std::make_pair(lo, hi), c.expected);
    if (c.caretTop >= 0) {
      LongRect caret;
      GetCaretRect(fDoc, -1, &caret);
      EXPECT_EQ(caret.top, c.caretTop);
    }
  }
}

std::vector<int32_t> gShifts;

TEST_F(EditingTest, TenThousandCharactersGoInAsBlocksOfAtMostTheBlockLength) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += char('a' + i % 26);
  // Every chunk inserted shifts the text after it: the hook hears each chunk's length.
  DocumentHooks hooks = DocRecord(fDoc)->hooks;
  hooks.textShifted = [](StyledDoc, int32_t, int32_t distance) { gShifts.push_back(distance); };
  SetStyledDocHooks(fDoc, &hooks, 0);
  gShifts.clear();
  Port()->Log().clear();
  InsertStyledText(fDoc, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), -1, kInsertData, 0,
                   1);
  EXPECT_EQ(Text(), text);
  EXPECT_EQ(gShifts, (std::vector<int32_t>{4096, 4096, 1808}));
  RecordArray blocks = DocRecord(fDoc)->textBlocks;
  EXPECT_GE(blocks->count, 3);
  ExpectConsistent();
  // The redraw went from the top with erased bands (draw mode 5).
  bool erasedTop = false;
  for (const std::string& entry : Port()->Log())
    if (entry.rfind("erase 0 ", 0) == 0) erasedTop = true;
  EXPECT_TRUE(erasedTop);
}

TEST_F(EditingTest, DataModeInsertsEveryCharacterAsText) {
  std::string data = "a\bb\x1c" "c";
  Insert(data);
  EXPECT_EQ(Text(), data);
}

TEST_F(EditingTest, TypedKeysAreRefusedWhileAClickIsTracked) {
  Insert("ab");
  DocRecord(fDoc)->stateFlags |= kStateTrackingClick;
  Type("x");
  EXPECT_EQ(Text(), "ab");
  DocRecord(fDoc)->stateFlags &= ~kStateTrackingClick;
  SetStyledDocAttributes(fDoc, GetStyledDocAttributes(fDoc) | kAttrNoEditing);
  Type("x");
  EXPECT_EQ(Text(), "ab");
}

TEST_F(EditingTest, BufferedKeysWaitForTheFlush) {
  Insert("ab");
  SetCaretOffset(fDoc, 2);
  for (char c : std::string("xyz")) {
    uint8_t k = uint8_t(c);
    EXPECT_EQ(InsertStyledText(fDoc, &k, 1, -1, kInsertTypedBuffered, 0, 1), 0);
  }
  EXPECT_EQ(Text(), "ab");
  EXPECT_NE(FlushStyledKeyBuffer(fDoc), 0);
  EXPECT_EQ(Text(), "abxyz");
  EXPECT_EQ(FlushStyledKeyBuffer(fDoc), 0);
}

TEST_F(EditingTest, TableCellsTakeLineBreaksAndTabMovesToTheNextCell) {
  Insert("a\tb\tc\r");
  ParagraphInfo p;
  std::memcpy(static_cast<void*>(&p), &ParagraphsOf(fDoc)[0], sizeof(p));
  p.columnCount = 3;
  p.tableId = 1;
  int32_t index = AddParagraphInfo(fDoc, nullptr, 9, &p);
  ReplaceRuns(fDoc, true, 0, 6, index);
  SetCaretOffset(fDoc, 1);
  Type("\r");
  EXPECT_EQ(Text(), "a\n\tb\tc\r");
  Type("\t");
  EXPECT_EQ(Text(), "a\n\tb\tc\r");
  EXPECT_EQ(Caret(), 3);
}

TEST_F(EditingTest, DeletingRangesShiftsTheLaterOnes) {
  Insert("0123456789abcdefghij");
  RecordArray list = NewRecordArray(&fMemory, 8, 2, 0, 0);
  int32_t* p = RecordsOf<int32_t>(list);
  p[0] = 12;
  p[1] = 15;
  p[2] = 2;
  p[3] = 5;
  DeleteStyledText(fDoc, list, 0);
  DisposeRecordArray(list);
  EXPECT_EQ(Text(), "0156789abfghij");
  ExpectConsistent();
}

TEST_F(EditingTest, DeletingAParagraphRemovesItsRun) {
  Insert("first\rsecond\rthird");
  ParagraphInfo p;
  std::memcpy(static_cast<void*>(&p), &ParagraphsOf(fDoc)[0], sizeof(p));
  p.leftIndent = 20;
  int32_t index = AddParagraphInfo(fDoc, nullptr, 9, &p);
  ReplaceRuns(fDoc, true, 6, 13, index);
  NormalizeStyledDocRuns(fDoc, 0, 1);
  EXPECT_EQ(DocRecord(fDoc)->paragraphRuns->count, 4);
  DeleteStyledRange(fDoc, 6, 13, 0);
  EXPECT_EQ(Text(), "first\rthird");
  EXPECT_EQ(DocRecord(fDoc)->paragraphRuns->count, 2);
  ExpectConsistent();
}

TEST_F(EditingTest, BoldOverAHalfBoldRangeKeepsTheBoldHalf) {
  Insert("aaaabbbb");
  SetAttribute(4, 8, kAttrBold, 1);
  SetAttribute(2, 6, kAttrItalic, 1);
  EXPECT_EQ(AttributeMap(kAttrBold), "00001111");
  EXPECT_EQ(AttributeMap(kAttrItalic), "00111100");
  SetAttribute(0, 8, kAttrBold, 1);
  EXPECT_EQ(AttributeMap(kAttrBold), "11111111");
  EXPECT_EQ(AttributeMap(kAttrItalic), "00111100");
  ExpectConsistent();
  // Reading back: the mask says where the runs agree.
  StyleInfo style;
  StyleMask mask;
  int32_t pair[2] = {0, 8};
  GetStyleInfoOverRange(fDoc, pair, 0, &style, &mask);
  EXPECT_NE(mask.attributes[kAttrBold], 0);
  EXPECT_EQ(mask.attributes[kAttrItalic], 0);
}

TEST_F(EditingTest, SizesReadBackMixedAndFontIndexIsNotChangedByStyles) {
  Insert("abcd");
  StyleInfo style;
  FillStyleInfo(&style, 0);
  style.pointSize = 18 << 16;
  style.fontIndex = 5;
  StyleMask mask;
  FillStyleInfo(&mask, 0);
  mask.pointSize = -1;
  mask.fontIndex = -1;
  int32_t pair[2] = {0, 2};
  SetStyleInfoOverRange(fDoc, pair, &style, &mask, 0);
  StyleInfo read;
  StyleMask readMask;
  int32_t all[2] = {0, 4};
  GetStyleInfoOverRange(fDoc, all, 0, &read, &readMask);
  EXPECT_EQ(readMask.pointSize, 0);
  EXPECT_NE(readMask.fontIndex, 0);
  EXPECT_EQ(read.fontIndex, 0);
}

TEST_F(EditingTest, FontOverARangeIsFoundByName) {
  Insert("abcd");
  FontInfo font = MakeFontInfo(fDoc, "Courier");
  FontMask mask;
  FillFontInfo(&mask, 0);
  mask.name[0] = 0xFF;
  int32_t pair[2] = {1, 3};
  SetFontOverRange(fDoc, pair, &font, &mask, 0);
  StyleInfo* s = StyleInfoAt(fDoc, 1);
  FontInfo used;
  GetFontInfoAt(fDoc, s->fontIndex, &used);
  EXPECT_EQ(GetFontInfoName(&used), "Courier");
  EXPECT_EQ(StyleInfoAt(fDoc, 0)->fontIndex, 0);
}

TEST_F(EditingTest, IndentsChangeWholeParagraphs) {
  Insert("one\rtwo two\rthree");
  int32_t indents[3] = {10, 5, 30};
  int32_t mask[3] = {-1, 0, -1};
  int32_t pair[2] = {5, 6};
  SetParagraphIndents(fDoc, pair, indents, mask, 0);
  int32_t read[3] = {};
  int32_t readMask[3] = {};
  int32_t at[2] = {4, 11};
  GetParagraphIndents(fDoc, at, read, readMask, nullptr, nullptr);
  EXPECT_EQ(read[0], 10);
  EXPECT_EQ(read[2], 30);
  EXPECT_EQ(read[1], 0);
  EXPECT_EQ(ParagraphInfoAt(fDoc, 0)->leftIndent, 0);
  EXPECT_EQ(ParagraphInfoAt(fDoc, 13)->leftIndent, 0);
  // A first-line indent further left than the left indent is kept at minus the left indent.
  int32_t hanging[3] = {10, 0, -40};
  SetParagraphIndents(fDoc, pair, hanging, mask, 0);
  EXPECT_EQ(ParagraphInfoAt(fDoc, 5)->firstIndent, -10);
}

TEST_F(EditingTest, FindStyleRunFindsConsecutiveMatchingRuns) {
  Insert("aabbccdd");
  SetAttribute(2, 4, kAttrBold, 1);
  SetAttribute(4, 6, kAttrBold, 1);
  SetAttribute(4, 6, kAttrItalic, 1);
  StyleInfo pattern;
  FillStyleInfo(&pattern, 0);
  pattern.attributes[kAttrBold] = 1;
  StyleMask significance;
  FillStyleInfo(&significance, 0);
  significance.attributes[kAttrBold] = -1;
  int32_t offset = 0;
  int32_t end = 0;
  ASSERT_EQ(FindStyleRun(fDoc, &offset, &end, &pattern, &significance, nullptr), 1);
  EXPECT_EQ(offset, 2);
  EXPECT_EQ(end, 6);
  offset = 6;
  EXPECT_EQ(FindStyleRun(fDoc, &offset, &end, &pattern, &significance, nullptr), 0);
}

TEST_F(EditingTest, BorderWidthsOfEachKind) {
  EXPECT_EQ(BorderWidth(0x00000000, 0), 0);
  EXPECT_EQ(BorderWidth(0x00000002, 0), 2);
  EXPECT_EQ(BorderWidth(0x0000000A, 0), 5);
  EXPECT_EQ(BorderWidth(0x00000042, 0), 4);
  EXPECT_EQ(BorderWidth(0x00000122, 0), 2 + 3);
  EXPECT_EQ(BorderWidth(0x00030000, 0xFF0000), 3);
}

}  // namespace

namespace {

// The run start that the character-information hook sees while typed characters are checked for
// substitution.
int32_t gSeenRunStart = -1;

uint32_t RecordingCharInfo(StyledDoc doc, StyleWalker* walker, const uint8_t* text, int32_t textOffset,
                           int32_t unused, int32_t length, int32_t index, uint32_t wanted) {
  if (textOffset == -1) gSeenRunStart = walker->styleRun->start;
  return DefaultCharInfoHook(doc, walker, text, textOffset, unused, length, index, wanted);
}

TEST_F(EditingTest, TypedCharactersAreCheckedAgainstTheRunOfTheInsertionStyle) {
  Insert("abcdef");
  SetAttribute(3, 6, kAttrBold, 1);
  StyleHooks hooks = StylesOf(fDoc)[0].hooks;
  hooks.charInfo = RecordingCharInfo;
  SetStyleHooks(fDoc, &hooks, nullptr, nullptr, nullptr, 0, 0, 0, 0);
  SetStyledDocAttributes(fDoc, GetStyledDocAttributes(fDoc) | kAttrSubstitute);
  // The caret's run (from 3) holds the insertion style, whose font index (0) differs from the
  // run's record index: the run keeps its start.
  SetCaretOffset(fDoc, 5);
  ASSERT_NE(DocRecord(fDoc)->insertionStyle, 0);
  ASSERT_EQ(StylesOf(fDoc)[DocRecord(fDoc)->insertionStyle].fontIndex, 0);
  gSeenRunStart = -1;
  Type("x");
  EXPECT_EQ(gSeenRunStart, 3);
  EXPECT_EQ(Text(), "abcdexf");
}

}  // namespace

namespace {

// Positions of a run measured through the document's first style with attributes set.
std::vector<int32_t> Measure(StyledDoc doc, const std::string& text, int attribute, int16_t extra = 0,
                             int16_t flags = 0) {
  StyleWalkScope scope(doc, 0, false);
  StyleWalker& w = scope.Walker();
  StyleInfo style;
  std::memcpy(static_cast<void*>(&style), w.style, sizeof(StyleInfo));
  if (attribute >= 0) style.attributes[attribute] = 1;
  StyleInfo* saved = w.style;
  w.style = &style;
  std::vector<int32_t> positions(text.size() + 1, 0);
  std::vector<uint16_t> types(text.size(), 0);
  DefaultMeasureHook(doc, &w, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), extra,
                     positions.data(), types.data(), flags, 0, 0, 0);
  w.style = saved;
  return positions;
}

TEST_F(EditingTest, MeasuringShowsTheCaseAndSpreadsTheExtra) {
  Port()->SetCharWidth('A', 10);
  Port()->SetCharWidth('a', 5);
  EXPECT_EQ(Measure(fDoc, "aA", -1), (std::vector<int32_t>{0, 5, 15}));
  EXPECT_EQ(Measure(fDoc, "aA", kAttrAllCaps), (std::vector<int32_t>{0, 10, 20}));
  EXPECT_EQ(Measure(fDoc, "Aa", kAttrLowerCase), (std::vector<int32_t>{0, 5, 10}));
  // An extra of 10 spread over five characters: 2 more after each.
  EXPECT_EQ(Measure(fDoc, "bbbbb", -1, 10, int16_t(0x8000)), (std::vector<int32_t>{0, 9, 18, 27, 36, 45}));
}

}  // namespace
