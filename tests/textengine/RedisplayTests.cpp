// Redisplay on the recording port: which lines are drawn where, what is erased in each draw mode,
// the highlight of a range, the caret, typed characters drawn straight onto their line, and the
// line primitives while a highlight is collected.
#include <algorithm>

#include "tests/textengine/EditingTestSupport.h"

namespace {

class RedisplayTest : public EditingTest {
 protected:
  std::vector<std::string>& Log() { return Port()->Log(); }
  int Count(const std::string& prefix) {
    return int(std::count_if(Log().begin(), Log().end(),
                             [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
  }
  bool Has(const std::string& entry) { return std::find(Log().begin(), Log().end(), entry) != Log().end(); }
};

TEST_F(RedisplayTest, DrawingTheDocumentDrawsEachLineOnItsBaseline) {
  Insert("first line\rsecond");
  Log().clear();
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  // Baselines: line bottom 13 less descent 3 and leading 1.
  EXPECT_TRUE(Has("text 0 9 first line"));
  EXPECT_TRUE(Has("text 0 22 second"));
}

TEST_F(RedisplayTest, BandModeErasesEachLineAndOrModeErasesNothing) {
  Insert("one\rtwo\rthree");
  Log().clear();
  RedisplayStyledDoc(fDoc, nullptr, 0, GetStyledDocTextLength(fDoc), nullptr, nullptr, nullptr, kDrawBandErased, 0);
  EXPECT_TRUE(Has("erase 0 0 13 350"));
  EXPECT_TRUE(Has("erase 13 0 26 350"));
  EXPECT_TRUE(Has("text 0 9 one"));
  Log().clear();
  RedisplayStyledDoc(fDoc, nullptr, 0, GetStyledDocTextLength(fDoc), nullptr, nullptr, nullptr, kDrawOr, 0);
  EXPECT_EQ(Count("erase"), 0);
  EXPECT_TRUE(Has("text 0 22 two"));
}

TEST_F(RedisplayTest, DeletedLastLinesAreErasedInBandModeOnly) {
  Insert("one\rtwo\rthree");
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  Log().clear();
  DeleteStyledRange(fDoc, 3, 13, kDrawOr);
  EXPECT_EQ(Count("erase"), 0);
  // Drawn again with erasing: the strip the old lines took is cleared.
  Insert("\rtwo\rthree", 3);
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  Log().clear();
  DeleteStyledRange(fDoc, 3, 13, kDrawBandErased);
  bool erasedBelow = false;
  for (const std::string& e : Log())
    if (e.rfind("erase 13 ", 0) == 0) erasedBelow = true;
  EXPECT_TRUE(erasedBelow);
}

TEST_F(RedisplayTest, EmptyTextInModeEightErasesTheVisibleArea) {
  Log().clear();
  RedisplayStyledDoc(fDoc, nullptr, 0, 0, nullptr, nullptr, nullptr, 8, 0);
  EXPECT_GE(Count("erase"), 1);
}

TEST_F(RedisplayTest, DrawModeZeroDrawsNothing) {
  Log().clear();
  Insert("abc", -1, kInsertData, 0);
  Type("x", 0, 0);
  DrawPageBackground(fDoc, nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(RedisplayTest, TypedCharactersAtTheEndAreDrawnStraightOntoTheirLine) {
  Insert("abc");
  SetCaretOffset(fDoc, 3);
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  Log().clear();
  Type("d", 0, kDrawEngineChoice);
  EXPECT_EQ(Text(), "abcd");
  // Only the new character, at its place, without erasing.
  EXPECT_TRUE(Has("text 21 9 d"));
  EXPECT_EQ(Count("erase"), 0);
  EXPECT_EQ(Count("text"), 1);
  // In the middle of a line the rest of the line is drawn again in a band.
  SetCaretOffset(fDoc, 1);
  Log().clear();
  Type("X", 0, kDrawEngineChoice);
  EXPECT_TRUE(Has("erase 0 0 13 350"));
  EXPECT_TRUE(Has("text 0 9 aXbcd"));
}

TEST_F(RedisplayTest, RangeHighlightIsInvertedAndCollected) {
  Insert("0123456789\r0123456789");
  Select(3, 14);
  Log().clear();
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  EXPECT_TRUE(Has("hilite 0 21 13 350"));
  EXPECT_TRUE(Has("hilite 13 0 26 21"));
  RectShape shape = GetRangeHighlightShape(fDoc, nullptr);
  LongRect bounds;
  GetRectShapeBounds(shape, &bounds);
  EXPECT_EQ(bounds, (LongRect{0, 0, 26, 350}));
  EXPECT_EQ(CountShapeRects(shape), 2);
  DisposeRectShape(shape);
  // Inactive, the selection draws no highlight.
  SetHighlightStates(fDoc, 2, 2, 0);
  Log().clear();
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  EXPECT_EQ(Count("hilite"), 0);
}

// A shift+arrow redraws the lines between the old and the new free end, not the whole range, and
// leaves the lines of the other ranges of a discontiguous selection alone.
TEST_F(RedisplayTest, ShiftArrowsRedrawOnlyTheLinesThatChanged) {
  Insert("0\r1\r2\r3\r4\r5\r6\r7");
  auto drewLine = [&](int line) {
    const std::string prefix = "text 0 " + std::to_string(line * 13 + 9) + " ";
    return Count(prefix) > 0;
  };
  SetCaretOffset(fDoc, 0);
  for (int i = 0; i < 6; ++i) Key(kCharRight, kSelectExtend);
  Log().clear();
  Key(kCharRight, kSelectExtend);
  EXPECT_TRUE(drewLine(3));
  EXPECT_FALSE(drewLine(0));
  EXPECT_FALSE(drewLine(1));
  // Leftwards from a caret at the end: the first presses redraw their own line only.
  SetCaretOffset(fDoc, 15);
  for (int i = 0; i < 6; ++i) Key(kCharLeft, kSelectExtend);
  Log().clear();
  Key(kCharLeft, kSelectExtend);
  EXPECT_TRUE(drewLine(4));
  EXPECT_FALSE(drewLine(7));
  EXPECT_FALSE(drewLine(6));
  // The first range of two stays drawn as it was.
  SetStyledDocSelection(fDoc, 0, 1, 0, 0);
  SetStyledDocSelection(fDoc, 10, 11, kSelectAddRange, 0);
  Log().clear();
  Key(kCharRight, kSelectExtend);
  EXPECT_TRUE(drewLine(5));
  EXPECT_FALSE(drewLine(0));
  EXPECT_EQ(CountSelectionRanges(fDoc), 2);
}

// When the text needs fewer pages, what lay below the last page still needed is erased: with two
// columns a page, from the bottom of that page's last column (placed on its page).
TEST_F(RedisplayTest, FewerPagesEraseBelowTheLastPageStillNeeded) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "x\r";
  Insert(text);
  StyledDocInfo info;
  GetStyledDocInfo(fDoc, &info);
  info.flags = kInfoRepeatDown | kInfoFixedSize;
  info.vRepeatGap = 20;
  SetStyledDocInfo(fDoc, &info, 1, 0);
  // A tall first column and a short second one: eleven lines a page, pages 120 pixels apart.
  LongRect columns[] = {{0, 0, 100, 100}, {0, 110, 60, 210}};
  RectShape page = NewRectShape(&fMemory, &columns[0]);
  ResizeRecordArray(page, 3);
  for (int i = 0; i < 2; ++i) SetShapeRect(page, i + 1, columns[i]);
  RecomputeShapeBounds(page);
  SetStyledDocAreas(fDoc, nullptr, page, nullptr);
  DisposeRectShape(page);
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  ASSERT_EQ(DocRecord(fDoc)->info.words[3], 6);  // three pages of two columns
  Log().clear();
  // Down to the lines of the first page and a few of the second.
  DeleteStyledRange(fDoc, 30, GetStyledDocTextLength(fDoc), kDrawBandErased);
  ASSERT_EQ(CountPagesNeeded(fDoc), 4);
  // The second page's last column ends at 120 + 60.
  EXPECT_TRUE(Has("erase 180 0 400 350"));
}

TEST_F(RedisplayTest, CaretIsAnXorLineOfTheStyleHeight) {
  Insert("abc");
  SetCaretOffset(fDoc, 2);
  Log().clear();
  DrawCaretWithVerb(fDoc, 3);
  EXPECT_TRUE(IsCaretShown(fDoc));
  // From the baseline's ascent (9) above down to the descent: one line at x = 14, mode 10.
  EXPECT_TRUE(Has("line 14 0 14 11 10"));
  DrawCaretWithVerb(fDoc, 4);
  EXPECT_FALSE(IsCaretShown(fDoc));
  EXPECT_EQ(Count("line"), 2);
}

TEST_F(RedisplayTest, LinePrimitivesAddNothingToACollectedRectangleShape) {
  DrawingDevice& device = DocRecord(fDoc)->device;
  RectShape shape = NewRectShape(&fMemory, nullptr);
  LongRect r{0, 0, 10, 10};
  UnionRectIntoShape(shape, &r);
  int32_t count = shape->count;
  device.collectedHighlight = shape;
  DrawColorLine(&device, LongPoint{0, 0}, LongPoint{0, 50}, 0, 1);
  FrameBorderShape(&device, LongRect{0, 0, 20, 20}, 0, 0, 1);
  EXPECT_EQ(shape->count, count);
  EXPECT_EQ(GetShapeRect(shape, 1), r);
  // A collected line list takes the segments.
  RecordArray lines = NewRecordArray(&fMemory, 1, 0, 64, 0);
  device.collectedHighlight = lines;
  DrawColorLine(&device, LongPoint{1, 2}, LongPoint{3, 4}, 0, 1);
  EXPECT_EQ(lines->count, 8 + 16);
  device.collectedHighlight = nullptr;
  DisposeRecordArray(lines);
  DisposeRectShape(shape);
}

TEST_F(RedisplayTest, ScrollingMovesPixelsAndDrawsTheUncoveredStrip) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r";
  Insert(text);
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  Log().clear();
  int32_t dh = 0;
  int32_t dv = -26;
  ScrollStyledDocByDistance(&dh, fDoc, &dv, 1, 1, 1, kDrawCopy, 0);
  EXPECT_EQ(dv, -26);
  EXPECT_EQ(DocRecord(fDoc)->scroll.v, 26);
  EXPECT_TRUE(Has("scroll 0 0 400 350 0 -26"));
  // The lines that came into view at the bottom are drawn (line 30 starts at 390, now at 364).
  EXPECT_TRUE(Has("text 0 373 line 30"));
  // A positive line unit at the top does nothing once back at 0.
  ScrollStyledDocBy(fDoc, 0, 3, 0);
  EXPECT_EQ(DocRecord(fDoc)->scroll.v, 0);
  dv = 16;
  ScrollStyledDocByDistance(&dh, fDoc, &dv, 1, 1, 1, 0, 0);
  EXPECT_EQ(dv, 0);
}

TEST_F(RedisplayTest, ScrollLimitsAndGranules) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line\r";
  Insert(text);
  LayOutStyledDocThrough(fDoc, GetStyledDocTextLength(fDoc), 0);
  int32_t h = 0;
  int32_t v = 0;
  GetScrollLimits(fDoc, &h, &v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 61 * 13 - 400);
  ScrollStyledDocBy(fDoc, 0, 4 * -1, 0);
  EXPECT_EQ(DocRecord(fDoc)->scroll.v, v);
  ScrollStyledDocBy(fDoc, 0, 3, 0);
  EXPECT_EQ(DocRecord(fDoc)->scroll.v, 0);
  DocRecord(fDoc)->scrollGranules[1] = ~0xF;
  int32_t dh = 0;
  int32_t dv = -5;
  ScrollStyledDocByDistance(&dh, fDoc, &dv, 0, 0, 0, 0, 0);
  EXPECT_EQ(dv, -16);
}

}  // namespace

namespace {

class EmbeddedObjectTest : public RedisplayTest {
 protected:
  int32_t Draw(RecordArray object, const LongRect& r) {
    DocRecord(fDoc)->hooks.preparePort(fDoc, 0);
    int32_t result = DefaultEmbeddedObjectProc(fDoc, object, RecordsOf<EmbeddedObject>(object)->typeWord & 0xFFFF, 1,
                                               0, const_cast<LongRect*>(&r), 0);
    DocRecord(fDoc)->hooks.preparePort(fDoc, 1);
    return result;
  }
  std::string Labels() {
    std::string out;
    for (const std::string& e : Log())
      if (e.rfind("text ", 0) == 0) out += e.substr(e.rfind(' ') + 1) + ";";
    return out;
  }
};

TEST_F(EmbeddedObjectTest, PlaceholdersArePaintedWithTheirLabels) {
  struct Case {
    int32_t type;
    const char* label;
  };
  for (Case c : {Case{16, "bmp;"}, Case{17, "ddbmp;"}, Case{40, "Unkn;"}, Case{9, "Meta;"}, Case{7, "Obj;"}}) {
    SCOPED_TRACE(c.type);
    RecordArray object = NewEmbeddedObject(fDoc, c.type);
    Log().clear();
    Draw(object, LongRect{10, 10, 40, 110});
    EXPECT_EQ(Labels(), c.label);
    DisposeEmbeddedObjectRecord(fDoc, object);
  }
}

TEST_F(EmbeddedObjectTest, ALabelWiderThanTheRectangleIsShortened) {
  RecordArray object = NewEmbeddedObject(fDoc, 17);
  Log().clear();
  Draw(object, LongRect{0, 0, 20, 25});  // four characters of 7 pixels are 28 wide, three 21
  EXPECT_EQ(Labels(), "ddb;");
  Log().clear();
  Draw(object, LongRect{0, 0, 20, 6});  // narrower than one character: nothing remains
  EXPECT_EQ(Labels(), "");
  DisposeEmbeddedObjectRecord(fDoc, object);
}

TEST_F(EmbeddedObjectTest, ReleasingTakesTheDisplayCopyAlongAndSharedImagesStay) {
  RecordArray object = NewEmbeddedObject(fDoc, 0);
  RecordArray copy = NewEmbeddedObject(fDoc, 1);
  RecordsOf<EmbeddedObject>(object)->displayCopy = copy;
  DefaultEmbeddedObjectProc(fDoc, object, 0, 12, 0, nullptr, 0);
  EXPECT_EQ(RecordsOf<EmbeddedObject>(object)->displayCopy, nullptr);
  DisposeEmbeddedObjectRecord(fDoc, object);

  // One image shown by two objects: the first release keeps it.
  RecordArray image = NewRecordArray(&fMemory, sizeof(ImageRecord), 1, 0, 1);
  RecordsOf<ImageRecord>(image)->shareCount = 2;
  RecordArray a = NewEmbeddedObject(fDoc, 33);
  RecordArray b = NewEmbeddedObject(fDoc, 33);
  RecordsOf<EmbeddedObject>(a)->data = image;
  RecordsOf<EmbeddedObject>(b)->data = image;
  DisposeEmbeddedObjectRecord(fDoc, a);
  EXPECT_EQ(RecordsOf<ImageRecord>(image)->shareCount, 1);
  Log().clear();
  Draw(b, LongRect{0, 0, 30, 100});
  EXPECT_EQ(Labels(), "image;");
  DisposeEmbeddedObjectRecord(fDoc, b);
}

}  // namespace

namespace {

TEST_F(EmbeddedObjectTest, APositionedItemDrawsItsObjectInItsFrame) {
  Insert("text around a figure");
  DocRecord(fDoc)->stateFlags |= kStatePositionedItems;
  RecordArray itemArray = NewRecordArray(&fMemory, sizeof(PositionedItem), 1, 0, 1);
  PositionedItem* item = RecordsOf<PositionedItem>(itemArray);
  item->proc = DefaultPositionedItemProc;
  item->object = NewEmbeddedObject(fDoc, 16);
  item->outer = item->inner = LongRect{0, 0, 50, 150};
  LongRect frame{100, 50, 150, 200};
  InsertExclusionRect(fDoc, &frame, 1, reinterpret_cast<intptr_t>(itemArray), 0);
  Log().clear();
  DrawPositionedItems(fDoc, 1);
  EXPECT_EQ(Labels(), "bmp;");
  EXPECT_TRUE(Has("paint 100 50 150 200"));
  DisposePositionedItems(fDoc);
}

}  // namespace

namespace {

TEST_F(RedisplayTest, InvisiblesShowTheirSymbolsAndRulesTheirLine) {
  Insert("ab\rcd\rrule");
  SetAttribute(6, 10, kAttrRule, 2);
  SetStyledDocAttributes(fDoc, GetStyledDocAttributes(fDoc) | kAttrShowInvisibles);
  Log().clear();
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  int paragraphSymbols = 0;
  bool endOfText = false;
  for (const std::string& e : Log()) {
    if (e.rfind("text ", 0) == 0 && e.find("\xC2\xB6") != std::string::npos) ++paragraphSymbols;
    if (e.rfind("text ", 0) == 0 && e.find("\xE2\x88\x9E") != std::string::npos) endOfText = true;
  }
  EXPECT_EQ(paragraphSymbols, 2);
  EXPECT_TRUE(endOfText);
  // The rule's characters are not drawn; a line of pen 2 crosses the line's middle.
  EXPECT_FALSE(Has("text 0 35 rule"));
  bool ruled = false;
  for (const std::string& e : Log()) ruled = ruled || e.rfind("line 0 31 ", 0) == 0;
  EXPECT_TRUE(ruled);
}

}  // namespace

namespace {

TEST_F(RedisplayTest, ABulletedParagraphShowsItsBulletLeftOfItsFirstLine) {
  Insert("item one that wraps on and on and on and on and on\rplain");
  ParagraphInfo p;
  std::memcpy(static_cast<void*>(&p), &ParagraphsOf(fDoc)[0], sizeof(p));
  p.paragraphFlags |= 0x0010;
  int32_t index = AddParagraphInfo(fDoc, nullptr, 9, &p);
  ReplaceRuns(fDoc, true, 0, 51, index);
  InvalidateLayoutFrom(fDoc, 0, GetStyledDocTextLength(fDoc));
  Log().clear();
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  // The text moves right by the bullet (6) and 5; the bullet, a 6-pixel oval, sits before it.
  EXPECT_TRUE(Has("text 11 9 item one that wraps on and on and on and on and"));
  EXPECT_TRUE(Has("text 11 22 on"));
  EXPECT_TRUE(Has("text 0 35 plain"));
  EXPECT_TRUE(Has("oval 2 0 8 6"));
  EXPECT_EQ(Count("oval"), 1);
}

}  // namespace
