// Text-block upkeep, counting, invalidation, extents, character conversions, the position cache,
// hidden text and positioned items, and the magnification codes that cannot map.
#include <cctype>
#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "tests/textengine/EngineTestSupport.h"
#include "textengine/Layout.h"

namespace {

// Holds one document per test, made from the globals and memory that EngineTest sets up. That is
// why the base is set up before NewDoc runs and torn down only after the document is gone. The
// block helpers read the document's own records, so a test can compare them or alter them by hand.
class BlockPathTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NewDoc();
  }
  // A new document 140 pixels (20 characters) wide.
  void NewDoc() {
    // Tests call NewDoc again for a clean document, so the one before it is disposed first and
    // TearDown has a single document left to free.
    if (fDoc != nullptr) DisposeStyledDoc(fDoc);
    fDoc = NewStyledDoc(&fGlobals);
    // The order is top, left, bottom, right. At 7 pixels a character, the 140 pixels hold 20
    // characters, and the line offsets expected below rest on that.
    LongRect page{0, 0, 1000, 140};
    RectShape area = NewRectShape(&fMemory, &page);
    SetStyledDocAreas(fDoc, nullptr, area, nullptr);
    DisposeRectShape(area);
  }
  void TearDown() override {
    if (fDoc != nullptr) DisposeStyledDoc(fDoc);
    EngineTest::TearDown();
  }
  // Looks the block up afresh on each call. MaintainTextBlocks can add, join and remove blocks, so
  // a reference kept across it may no longer mean the same block.
  TextBlock& Block(int32_t i) { return BlocksOf(DocRecord(fDoc)->textBlocks)[i]; }
  int32_t BlockCount() { return DocRecord(fDoc)->textBlocks->count; }
  std::string Text() { return GetStyledDocText(fDoc, 0, GetStyledDocTextLength(fDoc)); }
  // Blocks start where the previous ends, the last ends at the text length, none too long.
  void ExpectConsistentBlocks() {
    // Runs along the text: every block must start at the end of the one before, and its range must
    // be as long as its character array. A gap, an overlap or a stale length shows up with the
    // index of its block.
    int32_t at = 0;
    for (int32_t i = 0; i < BlockCount(); ++i) {
      EXPECT_EQ(Block(i).start, at) << i;
      EXPECT_EQ(Block(i).end - Block(i).start, Block(i).chars->count) << i;
      EXPECT_LE(Block(i).end - Block(i).start, MaxBlockLength(&fGlobals)) << i;
      at = Block(i).end;
    }
    EXPECT_EQ(at, GetStyledDocTextLength(fDoc));
  }
  // The length counts the closing CR. Blanks stand at offsets 9, 19, 29 and so on, so a
  // 20-character line ends just behind a blank and wraps without a remainder: a paragraph of 300
  // gives exactly 15 lines.
  static std::string Paragraphs(int count, int length) {
    std::string text;
    for (int p = 0; p < count; ++p) {
      std::string para(size_t(length - 1), 'a');
      for (size_t i = 9; i < para.size(); i += 10) para[i] = ' ';
      text += para + '\r';
    }
    return text;
  }
  StyledDoc fDoc = nullptr;
};

TEST_F(BlockPathTest, LargeTextIsSplitUntilNoBlockIsTooLong) {
  // 20,000 characters put into one block: a single split would leave 7,500 in the first block.
  SetText(fDoc, Paragraphs(50, 400));
  // With the block limit of 4,096 that the next test puts back into limits[1], four blocks hold at
  // most 16,384 characters, so 20,000 need five or more.
  EXPECT_GE(BlockCount(), 5);
  ExpectConsistentBlocks();
  EXPECT_EQ(Text(), Paragraphs(50, 400));
}

TEST_F(BlockPathTest, JoiningAndRemovingBlocks) {
  SetText(fDoc, Paragraphs(30, 400));
  int32_t before = BlockCount();
  ASSERT_GE(before, 3);
  std::string text = Text();
  // A deletion reached the end of block 0: its rest joins block 1 (allowed to stay that long).
  fGlobals.machine.limits[1] = 100000;
  Block(0).flags |= kBlockJoinNext;
  EXPECT_TRUE(MaintainTextBlocks(fDoc));
  EXPECT_EQ(BlockCount(), before - 1);
  EXPECT_EQ(Block(0).flags & kBlockNew, kBlockNew);
  EXPECT_EQ(Text(), text);
  ExpectConsistentBlocks();
  // An emptied middle block goes away; the one after it is flagged for layout.
  int32_t removed = Block(1).end - Block(1).start;
  // The block is emptied by hand, so everything that depends on its length has to follow: its end,
  // the ranges of all later blocks and the text length. If one were left out, the ranges would no
  // longer join up.
  ResizeRecordArray(Block(1).chars, 0);
  Block(1).end = Block(1).start;
  for (int32_t i = 2; i < BlockCount(); ++i) {
    Block(i).start -= removed;
    Block(i).end -= removed;
  }
  DocRecord(fDoc)->textLength -= removed;
  // The flags are overwritten, not added to, so a kBlockNew found afterwards can only come from
  // MaintainTextBlocks. By then the block has moved from index 2 to index 1.
  Block(2).flags = kBlockLinesValid;
  int32_t count = BlockCount();
  EXPECT_TRUE(MaintainTextBlocks(fDoc));
  EXPECT_EQ(BlockCount(), count - 1);
  EXPECT_EQ(Block(1).flags & kBlockNew, kBlockNew);
  ExpectConsistentBlocks();
  // The last block keeps its characters when flagged to join.
  Block(BlockCount() - 1).flags |= kBlockJoinNext;
  count = BlockCount();
  MaintainTextBlocks(fDoc);
  EXPECT_EQ(BlockCount(), count);
  EXPECT_EQ(Text().size(), text.size() - size_t(removed));
  fGlobals.machine.limits[1] = 4096;
}

TEST_F(BlockPathTest, CountingLines) {
  SetText(fDoc, Paragraphs(30, 300));
  ASSERT_GE(BlockCount(), 2);
  // Not laid out: the counts come from the paragraph ends.
  CountBlockLines(fDoc, &Block(0));
  int32_t crs = 0;
  for (int32_t i = 0; i < Block(0).chars->count; ++i) crs += Block(0).chars->records[i] == '\r';
  // A paragraph counts as one line as long as no line breaks are known, hence the same number for
  // both counts.
  EXPECT_EQ(Block(0).lineCount, crs);
  EXPECT_EQ(Block(0).paragraphCount, crs);
  // Laid out with line counting: each 300-character paragraph takes 15 lines of 20 characters.
  SetStyledDocAttributes(fDoc, GetStyledDocAttributes(fDoc) | kAttrCountLines);
  LayOutStyledDocThrough(fDoc, GetStyledDocTextLength(fDoc), 0);
  // This holds because block 0 ends with a paragraph: a paragraph cut by the block boundary would
  // add only some of its 15 lines.
  EXPECT_EQ(Block(0).lineCount, crs * 15);
  EXPECT_EQ(Block(0).paragraphCount, crs);
  // Each block carries the totals of the blocks before it. For block 1 that is block 0 alone, so
  // the real counts must have replaced the estimates there too.
  EXPECT_EQ(Block(1).linesBefore, Block(0).lineCount);
  EXPECT_EQ(Block(1).paragraphsBefore, Block(0).paragraphCount);
  EXPECT_EQ(Block(0).flags & kBlockEstimated, 0);
}

TEST_F(BlockPathTest, InvalidatingLinesFromAnEdit) {
  SetText(fDoc, Paragraphs(3, 300));
  LayOutStyledDocThrough(fDoc, GetStyledDocTextLength(fDoc), 0);
  TextBlock& b = Block(0);
  // The pointer leads into the block's line array. It is used only up to the next layout, which
  // may resize that array.
  const LineRecord* r = RecordsOf<LineRecord>(b.lines);
  // Lines of 20 characters: an edit at 65 touches the line starting at 60.
  EXPECT_EQ(InvalidateBlockLines(fDoc, &b, 65, 1), 60);
  EXPECT_EQ(b.flags & kBlockNew, kBlockNew);
  int32_t i = 0;
  for (; r[i].offset < 60; ++i) EXPECT_NE(r[i].flags & kLineValid, 0) << i;
  EXPECT_EQ(r[i].flags & kLineValid, 0);
  EXPECT_NE(r[i + 1].flags & kLineValid, 0);  // the next line stays
  // A block that is not laid out is left alone.
  LayOutStyledDocThrough(fDoc, GetStyledDocTextLength(fDoc), 0);
  // Replacing all flags takes the valid mark away, so there are no lines to invalidate and the
  // answer is 0.
  b.flags = kBlockNew;
  EXPECT_EQ(InvalidateBlockLines(fDoc, &b, 65, 1), 0);
  // An edit of a one-line block that reaches its end drops the block's valid mark.
  NewDoc();
  SetText(fDoc, "abc");
  LayOutStyledDocThrough(fDoc, 3, 0);
  // The edit covers offsets 1 to 3 of a three-character text. No line behind it remains to be
  // kept, so the whole block must be laid out again.
  EXPECT_EQ(InvalidateBlockLines(fDoc, &Block(0), 1, 2), 0);
  EXPECT_EQ(Block(0).flags & kBlockLinesValid, 0);
}

TEST_F(BlockPathTest, ExtentFollowsTheLineRecords) {
  SetText(fDoc, Paragraphs(2, 100));
  LayOutStyledDocThrough(fDoc, GetStyledDocTextLength(fDoc), 0);
  TextBlock& b = Block(0);
  LineRecord* r = RecordsOf<LineRecord>(b.lines);
  // The two boxes are pushed beyond the 140-pixel page on either side. Only a pass over the line
  // records can yield -30 and 400; the page or the old bounds could not. kBlockExtent asks for
  // that pass and is cleared by it.
  r[1].box.left = -30;
  r[2].box.right = 400;
  b.flags |= kBlockExtent;
  RecomputeBlockExtent(fDoc, &b);
  EXPECT_EQ(b.bounds.left, -30);
  EXPECT_EQ(b.bounds.right, 400);
  EXPECT_EQ(b.flags & kBlockExtent, 0);
}

TEST_F(BlockPathTest, HighCharactersAreTranslatedByTheFontsTable) {
  SetText(fDoc, std::string("a\x80\x81z"));
  // One byte for each character from 0x80 to 0xFF, so the entry of a character is its code less
  // 0x80.
  RecordArray table = NewRecordArray(&fMemory, 1, 128, 0, 1);
  table->records[0] = 'A';  // 0x80 -> 'A'; 0x81 has no entry
  DocRecord(fDoc)->translation[0] = table;
  Block(0).characterSet = 2;
  RecordArray missing = NewRecordArray(&fMemory, 4, 0, 4, 0);
  TranslateBlockHighChars(fDoc, &Block(0), missing);
  EXPECT_EQ(Text(), std::string("aA\x81z"));
  ASSERT_EQ(missing->count, 1);
  // The list receives the offsets of characters without an entry. Here that is offset 2, the 0x81,
  // which also stays in the text as it was.
  EXPECT_EQ(RecordsOf<int32_t>(missing)[0], 2);
  EXPECT_EQ(Block(0).characterSet, 1);
  // Already in the engine's set: nothing more happens.
  Block(0).chars->records[1] = 0x80;
  TranslateBlockHighChars(fDoc, &Block(0), nullptr);
  EXPECT_EQ(uint8_t(Block(0).chars->records[1]), 0x80);
  DisposeRecordArray(missing);
  // The table belongs to this test. It is taken out of the document before it is disposed, or the
  // document would hold a freed array when TearDown disposes it.
  DocRecord(fDoc)->translation[0] = nullptr;
  DisposeRecordArray(table);
}

TEST_F(BlockPathTest, SixteenBitConversionsRoundTrip) {
  SetText(fDoc, std::string("a\x8E"));  // a, e acute in Mac OS Roman
  ConvertBlockTextToUTF16(fDoc, &Block(0));
  const uint8_t expected[] = {0xFE, 0xFF, 0x00, 'a', 0x00, 0xE9};
  // Two bytes of byte order mark and two for each of the two characters make 6.
  ASSERT_EQ(Block(0).chars->count, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Block(0).chars->records), 6),
            std::string(reinterpret_cast<const char*>(expected), 6));
  ResetRecordArray(Block(0).chars, 1, 32);
  ResizeRecordArray(Block(0).chars, 6);
  std::memcpy(Block(0).chars->records, expected, 6);
  // The end of the block must match the six raw bytes before the call. The conversion then drops
  // the mark and halves the rest: (6 - 2) / 2 = 2 characters.
  Block(0).end = 6;
  ConvertLoadedUTF16(fDoc, &Block(0));
  EXPECT_EQ(Block(0).end, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Block(0).chars->records), 2), "a\x8E");
  // Little-endian data behind its mark.
  const uint8_t little[] = {0xFF, 0xFE, 'b', 0x00};
  ResizeRecordArray(Block(0).chars, 4);
  std::memcpy(Block(0).chars->records, little, 4);
  Block(0).end = 4;
  ConvertLoadedUTF16(fDoc, &Block(0));
  // By the same sum, (4 - 2) / 2 = 1. The mark FF FE says that the low byte comes first, so 62 00
  // is read as b.
  EXPECT_EQ(Block(0).end, 1);
  EXPECT_EQ(Block(0).chars->records[0], 'b');
}

TEST_F(BlockPathTest, DeletingFromThePositionCache) {
  SetText(fDoc, "abcdefghij");
  RecordArray positions = nullptr;
  RecordArray types = nullptr;
  GetBlockPositions(fDoc, &Block(0), &positions, &types);
  // Both arrays come back locked and their slot in use. They are unlocked and released here,
  // because DeleteBlockPositions passes over a slot in use, as the end of this test shows. The
  // cache keeps the arrays, so the pointers still serve.
  UnlockRecordArray(positions);
  UnlockRecordArray(types);
  ReleasePositionSlot(fDoc, positions);
  // Ten characters have eleven positions, the last being the right edge of the text, but only ten
  // types. After two are deleted, 9 and 8 remain.
  ASSERT_EQ(positions->count, 11);
  // Characters 3 and 4 go: the later positions close up by their width.
  DeleteBlockPositions(fDoc, &Block(0), 3, 2);
  ASSERT_EQ(positions->count, 9);
  ASSERT_EQ(types->count, 8);
  const int32_t* p = RecordsOf<int32_t>(positions);
  // What stood at 35 and beyond moves left by 2 x 7 = 14 pixels, so the positions are again
  // multiples of 7, up to 56.
  for (int32_t i = 0; i <= 8; ++i) EXPECT_EQ(p[i], 7 * i) << i;
  // A slot in use is not touched.
  ASSERT_EQ(FindPositionSlot(fDoc, &Block(0), nullptr, nullptr, 1, 0), positions);
  DeleteBlockPositions(fDoc, &Block(0), 0, 1);
  EXPECT_EQ(positions->count, 9);
  ReleasePositionSlot(fDoc, positions);
}

TEST_F(BlockPathTest, HiddenTextTakesNoRoom) {
  SetText(fDoc, "abcdefghij");
  StyleInfo hidden;
  std::memcpy(static_cast<void*>(&hidden), &StylesOf(fDoc)[0], sizeof(hidden));
  hidden.attributes[kAttrHidden] = 1;
  ReplaceRuns(fDoc, false, 2, 5, AddStyleInfo(fDoc, nullptr, 9, &hidden));
  // The hidden style alone does not take text out of the line; the document must also be told to
  // hide it. CopyTextHonoursTheKind shows the same for copied text.
  SetStyledDocAttributes(fDoc, GetStyledDocAttributes(fDoc) | kAttrHideHidden);
  RecordArray positions = nullptr;
  RecordArray types = nullptr;
  const int32_t* p = GetBlockPositions(fDoc, &Block(0), &positions, &types);
  // Characters 2 to 4 are hidden, so positions 2 to 5 all stay at 2 x 7 = 14. The five characters
  // behind them bring the end to 14 + 35 = 49.
  EXPECT_EQ(p[2], 14);
  EXPECT_EQ(p[5], 14);
  EXPECT_EQ(p[10], 49);
  EXPECT_EQ(RecordsOf<uint16_t>(types)[3], 0);
  UnlockRecordArray(positions);
  UnlockRecordArray(types);
  ReleasePositionSlot(fDoc, positions);
  LayOutStyledDocThrough(fDoc, 10, 0);
  const LineRecord* r = RecordsOf<LineRecord>(Block(0).lines);
  // The hidden stretch gets a line record of its own. Its left and right edges meet, so it takes
  // no width.
  EXPECT_EQ(r[1].offset, 2);
  EXPECT_NE(r[1].flags & kLineHiddenText, 0);
  EXPECT_EQ(r[1].box.left, r[1].box.right);
}

// ---- mended faults ------------------------------------------------------------------------------

TEST_F(BlockPathTest, MagnificationWithAZeroPartMapsNothing) {
  // Either part of the ratio can be zero, and the code can be negated or zero as a whole. None of
  // these may reach a division, so the value 10 must come back unchanged.
  for (int32_t code : {MakeScaleCode(0, 2), MakeScaleCode(3, 0), -MakeScaleCode(0, 4), int32_t(0)}) {
    int32_t v = 10;
    MapValueThroughScale(code, 0, &v);
    EXPECT_EQ(v, 10) << std::hex << code;
    ScaleRecord scale{0, 0, code};
    SetStyledDocScale(fDoc, &scale, 0);
    // The document keeps two codes: the one it works with, which becomes 0, and the one it was
    // given, which GetStyledDocScale returns so that nothing is lost when it is stored.
    EXPECT_EQ(DocRecord(fDoc)->scale.code, 0);
    ScaleRecord back;
    GetStyledDocScale(fDoc, &back);
    EXPECT_EQ(back.code, code);
  }
  // The same read from stored data.
  SetText(fDoc, "abc");
  // Written straight into the record, so the stored data carry the code without SetStyledDocScale
  // having seen it. The reader has to set the working code to 0 by itself.
  DocRecord(fDoc)->magnificationAsSet = MakeScaleCode(5, 0);
  CMemoryStream_AC out;
  int32_t position = 0;
  const int16_t keys[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15};
  ASSERT_EQ(WriteStyledDoc(fDoc, &position, keys, int32_t(std::size(keys)), WriteFileIOProc, &out, 0), 0);
  StyledDoc copy = NewStyledDoc(&fGlobals);
  CMemoryStream_AC in(out.BytesAsString());
  // The writer was given the address of position, so it is set back to 0 before the reader starts
  // at the front of the data.
  position = 0;
  ASSERT_EQ(ReadStyledDoc(copy, &position, keys, int32_t(std::size(keys)), ReadFileIOProc, &in), 0);
  EXPECT_EQ(DocRecord(copy)->magnificationAsSet, MakeScaleCode(5, 0));
  EXPECT_EQ(DocRecord(copy)->scale.code, 0);
  LongRect r;
  GetCharBoundsAt(copy, 1, 0, 1, &r);
  // Character 1 starts one unmagnified character width, 7 pixels, from the left.
  EXPECT_EQ(r.left, 7);
  DisposeStyledDoc(copy);
}

TEST_F(BlockPathTest, PositionedItemReadBackDrawsAPlaceholderAndReleasesNothing) {
  // With this flag the references of the exclusion rectangles are taken as PositionedItem arrays.
  // ExclusionRectsKeepTheirAnchorsNumbered leaves it off and can use plain numbers as references.
  DocRecord(fDoc)->stateFlags |= kStatePositionedItems;
  RecordArray item = NewRecordArray(&fMemory, sizeof(PositionedItem), 1, 0, 1);
  PositionedItem* p = RecordsOf<PositionedItem>(item);
  p->proc = DefaultPositionedItemProc;
  p->outer = LongRect{0, 0, 40, 60};
  p->inner = LongRect{0, 0, 40, 60};
  p->flags = 0x00020000;  // a margin of 2
  p->object = nullptr;
  // The object is null and only the stored number is set, which is how an item looks after it has
  // been read. Drawing must then frame a placeholder and must not use the number as a pointer.
  p->storedObject = 0x7F001234;  // a number from another session
  LongRect r{10, 10, 50, 70};
  InsertExclusionRect(fDoc, &r, 0, reinterpret_cast<intptr_t>(item), 0);
  auto* port = static_cast<CFixedMetricsTextPort*>(DocRecord(fDoc)->device.port);
  ASSERT_NE(port, nullptr);
  // Cleared so that a frame found below can only come from DrawPositionedItems.
  port->Log().clear();
  DrawPositionedItems(fDoc, 1);
  bool framed = false;
  // The margin of 2 moves each side inwards: 10, 10, 50, 70 becomes 12, 12, 48, 68. Only the start
  // of the log line is compared, so what follows the coordinates does not matter.
  for (const std::string& line : port->Log()) framed = framed || line.rfind("frame 12 12 48 68", 0) == 0;
  EXPECT_TRUE(framed);
  // Read back from stored data: the number stays a number.
  CMemoryStream_AC out;
  int32_t position = 0;
  const int16_t keys[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 17};
  ASSERT_EQ(WriteStyledDoc(fDoc, &position, keys, int32_t(std::size(keys)), WriteFileIOProc, &out, 0), 0);
  StyledDoc copy = NewStyledDoc(&fGlobals);
  // The flag is set before the read, so that the references are treated as items when they come in
  // and again when the copy is disposed.
  DocRecord(copy)->stateFlags |= kStatePositionedItems;
  CMemoryStream_AC in(out.BytesAsString());
  position = 0;
  ASSERT_EQ(ReadStyledDoc(copy, &position, keys, int32_t(std::size(keys)), ReadFileIOProc, &in), 0);
  ASSERT_EQ(DocRecord(copy)->exclusionRefs->count, 1);
  auto read = reinterpret_cast<RecordArray>(RecordsOf<intptr_t>(DocRecord(copy)->exclusionRefs)[0]);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(RecordsOf<PositionedItem>(read)->object, nullptr);
  EXPECT_EQ(RecordsOf<PositionedItem>(read)->storedObject, 0x7F001234);
  DisposeStyledDoc(copy);  // releases the item without touching the stored number
}

TEST_F(BlockPathTest, ExclusionRectsKeepTheirAnchorsNumbered) {
  LongRect a{0, 0, 10, 10}, b{20, 0, 30, 10}, c{40, 0, 50, 10}, d{60, 0, 70, 10};
  // The third argument is the number of the rectangle to insert after, with 0 for the front.
  // Numbers count from 1.
  InsertExclusionRect(fDoc, &a, 0, 1, 0);
  EXPECT_EQ(CountExclusionRects(fDoc), 1);
  InsertExclusionRect(fDoc, &b, 1, 2, 0);
  InsertExclusionRect(fDoc, &c, 2, 3, 0);
  // Anchors pair a text offset with a rectangle number. They must be renumbered whenever a
  // rectangle is inserted or deleted before theirs, or they would point to a neighbour.
  AddExclusionAnchor(fDoc, 5, 1);
  AddExclusionAnchor(fDoc, 7, 3);
  // After rectangle 2 of 3: the anchor of 3 becomes 4, that of 1 stays.
  InsertExclusionRect(fDoc, &d, 2, 9, 0);
  EXPECT_EQ(GetExclusionRectAnchor(fDoc, 1), 5);
  EXPECT_EQ(GetExclusionRectAnchor(fDoc, 4), 7);
  EXPECT_EQ(GetExclusionRectRef(fDoc, 3), 9);
  // Deleting rectangle 3 renumbers the anchor of 4 to 3.
  DeleteExclusionRect(fDoc, 3, 0);
  EXPECT_EQ(GetExclusionRectAnchor(fDoc, 3), 7);
  EXPECT_EQ(CountExclusionRects(fDoc), 3);
  LongRect bounds;
  // Number 0 asks for the bounds of all rectangles together: the tops start at 0 and the last
  // bottom is 50.
  GetExclusionRect(fDoc, 0, 0, 0, &bounds);
  EXPECT_EQ(bounds, (LongRect{0, 0, 50, 10}));
  // An anchor after the line's own offset keeps the rectangle from narrowing it.
  LongRect line{40, 0, 53, 140};
  RecordArray spans = NewRecordArray(&fMemory, sizeof(LongRect), 0, 4, 1);
  int32_t nearest = 0;
  EXPECT_EQ(ExclusionSpansForLine(fDoc, &line, 16, &nearest, 0, 0, spans), 0);
  EXPECT_EQ(ExclusionSpansForLine(fDoc, &line, 16, &nearest, 8, 0, spans), 1);
  DisposeRecordArray(spans);
  while (CountExclusionRects(fDoc) > 0) DeleteExclusionRect(fDoc, 1, 0);
  EXPECT_EQ(DocRecord(fDoc)->exclusionRefs->count, 0);
}

TEST_F(BlockPathTest, QuotesOpenAfterBlanksAndCloseAfterLetters) {
  SetText(fDoc, "a b");
  uint8_t chars[4] = {};
  int16_t count = 0;
  uint32_t doubleQuote = 0x04000000;
  // The hook looks at the character before the offset. Before offset 2 stands the blank, so the
  // quote opens; before offset 1 stands the a, so it closes. The result is 1 when a character was
  // put into chars, and 0 when there is nothing to replace.
  ASSERT_EQ(DefaultQuoteSubstituteHook(fDoc, 2, doubleQuote, chars, &count), 1);
  EXPECT_EQ(chars[0], SpecialStringChar(&fGlobals, kStrLeftDoubleQuote));
  ASSERT_EQ(DefaultQuoteSubstituteHook(fDoc, 1, doubleQuote, chars, &count), 1);
  EXPECT_EQ(chars[0], SpecialStringChar(&fGlobals, kStrRightDoubleQuote));
  ASSERT_EQ(DefaultQuoteSubstituteHook(fDoc, 3, 0x0C000000, chars, &count), 1);
  EXPECT_EQ(chars[0], SpecialStringChar(&fGlobals, kStrRightSingleQuote));
  EXPECT_EQ(DefaultQuoteSubstituteHook(fDoc, 3, 0, chars, &count), 0);
}

TEST_F(BlockPathTest, WordBoundsAndUnits) {
  SetText(fDoc, "alpha beta, gamma");
  int32_t s = 0;
  int32_t e = 0;
  GetWordBounds(fDoc, 8, &s, &e, 0, 0);
  // The word beta covers offsets 6 to 9 and the end is exclusive. The comma at 10 does not belong
  // to it.
  EXPECT_EQ(s, 6);
  EXPECT_EQ(e, 10);
  GetWordBounds(fDoc, 1, &s, &e, 0, 1);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 6);  // with its trailing blank
  // A style with unit length 2 groups characters by three.
  StyleInfo units;
  std::memcpy(static_cast<void*>(&units), &StylesOf(fDoc)[0], sizeof(units));
  units.unitLength = 2;
  ReplaceRuns(fDoc, false, 0, 17, AddStyleInfo(fDoc, nullptr, 9, &units));
  GetWordBounds(fDoc, 4, &s, &e, 0, 0);
  // The groups run 0 to 3, 3 to 6 and so on: a unit length of 2 means two characters beyond the
  // first. Offset 4 therefore lies in the second group, whatever the word bounds say.
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 6);
}

}  // namespace

namespace {

// Writing and reading share this list. It adds key 3 to the keys used in the magnification test.
const int16_t kKeysWithLines[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15};

// Uses EXPECT_EQ because ASSERT_EQ returns without a value, which a function that returns a string
// cannot do. After a failure the bytes written so far still come back.
std::string WriteWithLines(StyledDoc doc) {
  CMemoryStream_AC out;
  int32_t position = 0;
  EXPECT_EQ(WriteStyledDoc(doc, &position, kKeysWithLines, int32_t(std::size(kKeysWithLines)),
                           WriteFileIOProc, &out, 0),
            0);
  return out.BytesAsString();
}

// Hands the result on unchecked: one test demands 0, while the test with damaged data accepts a
// refusal.
int16_t ReadWithLines(StyledDoc doc, const std::string& bytes) {
  CMemoryStream_AC in(bytes);
  int32_t position = 0;
  return ReadStyledDoc(doc, &position, kKeysWithLines, int32_t(std::size(kKeysWithLines)),
                       ReadFileIOProc, &in);
}

}  // namespace

TEST_F(BlockPathTest, DocumentsReadBackAreLaidOutFromTheirStart) {
  SetText(fDoc, Paragraphs(30, 300));
  LayOutStyledDocThrough(fDoc, GetStyledDocTextLength(fDoc), 0);
  const int32_t height = GetStyledDocHeight(fDoc, 1);
  std::string bytes = WriteWithLines(fDoc);
  // Written without line data, every block comes back asking for a full layout; bringing the
  // layout up to the end lays them all out in order.
  StyledDoc copy = NewStyledDoc(&fGlobals);
  // The copy needs the same page width as the original, or its lines would break elsewhere and the
  // heights could not be compared.
  LongRect page{0, 0, 1000, 140};
  RectShape area = NewRectShape(&fMemory, &page);
  SetStyledDocAreas(copy, nullptr, area, nullptr);
  DisposeRectShape(area);
  ASSERT_EQ(ReadWithLines(copy, bytes), 0);
  LayOutStyledDocThrough(copy, GetStyledDocTextLength(copy), 0);
  RecordArray blocks = DocRecord(copy)->textBlocks;
  for (int32_t b = 0; b < blocks->count; ++b)
    EXPECT_EQ(BlocksOf(blocks)[b].flags & 0x0083, 0) << b;
  EXPECT_EQ(GetStyledDocHeight(copy, 1), height);
  // A block that claims valid lines its line records do not bear out is laid out again.
  ASSERT_GE(DocRecord(copy)->textBlocks->count, 2);
  TextBlock& b1 = BlocksOf(DocRecord(copy)->textBlocks)[1];
  ASSERT_GE(b1.lines->count, 4);
  // An offset far beyond the end of the block. CheckStoredLines must report it and ask for a full
  // layout of the block before anything follows the bad record.
  RecordsOf<LineRecord>(b1.lines)[3].offset = 60000;
  EXPECT_FALSE(CheckStoredLines(copy));
  EXPECT_NE(BlocksOf(DocRecord(copy)->textBlocks)[1].flags & kBlockFullLayout, 0);
  LongPoint p{13 * 16 + 2, 7 * 3 + 1};
  EXPECT_EQ(OffsetAtPoint(copy, &p, nullptr), 300 + 20 + 3);
  EXPECT_EQ(GetStyledDocHeight(copy, 1), height);
  DisposeStyledDoc(copy);
}

TEST_F(BlockPathTest, DamagedStoredLayoutsReadOrFailButNeverBreakLayout) {
  SetText(fDoc, Paragraphs(8, 250) + "tail");
  LayOutStyledDocThrough(fDoc, GetStyledDocTextLength(fDoc), 0);
  const std::string bytes = WriteWithLines(fDoc);
  const char hex[] = "0123456789ABCDEF";
  // The seed is fixed, so every run damages the same places and a failing round can be repeated.
  // The shift drops the lowest bits, which repeat after a few steps in a generator of this kind.
  uint32_t seed = 2024;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  int read = 0;
  for (int round = 0; round < 400; ++round) {
    std::string damaged = bytes;
    for (int k = 0, n = 1 + int(next() % 3); k < n; ++k) {
      // The first 30 bytes are left alone. Elsewhere only a hex digit is replaced, and by another
      // hex digit, so the length and the shape of the data stay and just the values change. A
      // place that holds something else is skipped.
      size_t at = 30 + next() % (damaged.size() - 30);
      if (std::isxdigit(static_cast<unsigned char>(damaged[at]))) damaged[at] = hex[next() % 16];
    }
    StyledDoc copy = NewStyledDoc(&fGlobals);
    LongRect page{0, 0, 1000, 140};
    RectShape area = NewRectShape(&fMemory, &page);
    SetStyledDocAreas(copy, nullptr, area, nullptr);
    DisposeRectShape(area);
    // A refused read is a valid outcome. The copy is disposed in either case, so a document read
    // only in part must be fit for disposal too.
    if (ReadWithLines(copy, damaged) == 0) {
      ++read;
      int32_t length = GetStyledDocTextLength(copy);
      LayOutStyledDocThrough(copy, length, 0);
      // The points run from the top of the text down to 900. Whatever the damaged records say, the
      // offset found must lie within the text, since GetCharBoundsAt is then called with it.
      for (int32_t v : {0, 40, 200, 900}) {
        LongPoint p{v, 70};
        int32_t o = OffsetAtPoint(copy, &p, nullptr);
        EXPECT_GE(o, 0);
        EXPECT_LE(o, length);
        LongRect r;
        GetCharBoundsAt(copy, o, 0, 0, &r);
      }
      RecordArray blocks = DocRecord(copy)->textBlocks;
      for (int32_t b = 0; b < blocks->count; ++b)
        EXPECT_LE(BlocksOf(blocks)[b].end - BlocksOf(blocks)[b].start, MaxBlockLength(&fGlobals));
    }
    DisposeStyledDoc(copy);
  }
  // If every read were refused, the checks in the loop would not have run at all.
  EXPECT_GT(read, 0);
}
