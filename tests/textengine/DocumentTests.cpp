/*
 * Checks the text engine by building documents and reading their records directly. A style change
 * follows one path: a style record goes into the document's table, the index it gets goes into
 * runs, and normalising merges equal neighbours and drops records out of use. Run and marker lists
 * end in a sentinel that starts two past the text length, so their counts are one higher than the
 * real entries. Arrays that a lookup leaves locked are unlocked here by the caller, and position
 * arrays are released as well.
 */
#include "EngineTestSupport.h"

TEST_F(EngineTest, NewDocumentHasOneRunSentinelAndDefaults) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  ASSERT_NE(doc, nullptr);
  StyledDocRecord* d = DocRecord(doc);
  EXPECT_EQ(GetStyledDocTextLength(doc), 0);
  EXPECT_EQ(d->styleRuns->count, 2);
  EXPECT_EQ(int32_t{RunsOf(d->styleRuns)[1].start}, 2);
  EXPECT_EQ(int32_t{RunsOf(d->paragraphRuns)[1].start}, 2);
  EXPECT_EQ(d->rangeCount, 0);
  EXPECT_EQ(d->insertionStyle, 0);
  EXPECT_EQ(d->scrollGranules[0], -1);
  EXPECT_EQ(d->info.flags, 64u);
  // The result tells whether anything changed: writing back the attributes just read gives false,
  // new bits give true.
  EXPECT_FALSE(SetStyledDocAttributes(doc, GetStyledDocAttributes(doc)));
  EXPECT_TRUE(SetStyledDocAttributes(doc, kAttrLazyLayout | kAttrDefaultDevice));
  EXPECT_EQ(GetStyledDocAttributes(doc) & 0x3u, 0x3u);
  // 0x00FF00FF is 255 over 255, full size. The document keeps that as code 0, and the getter turns
  // 0 back into the full code, so a reader of the raw record must expect 0.
  ScaleRecord scale{0, 0, 0x00FF00FF};
  SetStyledDocScale(doc, &scale, 0);
  EXPECT_EQ(DocRecord(doc)->scale.code, 0);
  GetStyledDocScale(doc, &scale);
  EXPECT_EQ(scale.code, 0x00FF00FF);
  EXPECT_EQ(GetStyledDocUserRef(doc, 5), 0);
  SetStyledDocUserRef(doc, 77, 1);
  EXPECT_EQ(DocRecord(doc)->userRefs->count, 18);  // indices -16 to 1
  EXPECT_EQ(GetStyledDocUserRef(doc, 1), 77);
  // The id has to be read while the document exists; it is the key under which its memory is
  // summed after disposal.
  int32_t id = GetStyledDocId(doc);
  DisposeStyledDoc(doc);
  EXPECT_EQ(SumOwnerMemory(&fMemory, id, 0), 0);
}

TEST_F(EngineTest, ApplyingAStyleSplitsRunsAndNormalisingMergesThem) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  SetText(doc, "0123456789");
  StyleInfo bold;
  // Starting from a copy of record 0 makes the new style differ in one attribute only, so the
  // table gets exactly one new entry.
  std::memcpy(static_cast<void*>(&bold), &StylesOf(doc)[0], sizeof(StyleInfo));
  bold.attributes[kAttrBold] = -1;
  int32_t b = AddStyleInfo(doc, nullptr, 9, &bold);
  ReplaceRuns(doc, false, 5, 10, b);
  NormalizeStyledDocRuns(doc, 1, 0);
  StyledDocRecord* d = DocRecord(doc);
  ASSERT_EQ(d->styleRuns->count, 3);
  EXPECT_EQ(int32_t{RunsOf(d->styleRuns)[1].start}, 5);
  // The same style again over the half that has it: nothing splits, the count stays.
  ReplaceRuns(doc, false, 2, 5, b);
  // Bold now covers 2 to 5 as well as 5 to 10. Both stretches name the same record, so normalising
  // leaves runs at 0 and 2 plus the sentinel, not a further run at 5.
  NormalizeStyledDocRuns(doc, 1, 0);
  d = DocRecord(doc);
  ASSERT_EQ(d->styleRuns->count, 3);
  EXPECT_EQ(int32_t{RunsOf(d->styleRuns)[1].start}, 2);
  int32_t runIndex = -1;
  // Offset 2 is the exact start of the bold run, and a boundary belongs to the run that begins
  // there. The lookup leaves the run array locked, hence the unlock that follows.
  FindRun(d->styleRuns, 2, &runIndex);
  UnlockRecordArray(d->styleRuns);
  EXPECT_EQ(runIndex, 1);
  // Use counts equal the runs naming each record (sentinel included).
  int32_t boldIndex = RunsOf(d->styleRuns)[1].index;
  // One use is the bold run at 2, the other the sentinel, which names the same style as the last
  // run of text.
  EXPECT_EQ(StylesOf(doc)[boldIndex].useCount, 2);
  // Everything back to plain: the bold record falls out of use and is dropped.
  ReplaceRuns(doc, false, 0, 10, 0);
  NormalizeStyledDocRuns(doc, 1, 0);
  d = DocRecord(doc);
  EXPECT_EQ(d->styleRuns->count, 2);
  // The style table has no sentinel, so a count of 1 is record 0 alone.
  EXPECT_EQ(d->styles->count, 1);
  DisposeStyledDoc(doc);
}

TEST_F(EngineTest, RecordRulesOfFontsStylesAndParagraphs) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  FontInfo none;
  FillFontInfo(&none, 0);
  // A font record without a name is refused with -1 instead of getting an index.
  EXPECT_EQ(AddFontInfo(doc, &none), -1);
  StyleInfo caps;
  std::memcpy(static_cast<void*>(&caps), &StylesOf(doc)[0], sizeof(StyleInfo));
  caps.attributes[kAttrSmallCaps] = -1;
  caps.pointSize = 13 << 16;
  int32_t i = AddStyleInfo(doc, nullptr, 9, &caps);
  // Adding a small-caps style also creates a second record for the reduced letters, reached
  // through this index. Sizes are 16.16 fixed point, but the reduced one is cut to whole points:
  // 9.75 becomes 9.
  int32_t companion = StylesOf(doc)[i].companion;
  ASSERT_GT(companion, 0);
  EXPECT_EQ(StylesOf(doc)[companion].pointSize, 9 << 16);  // 13 x 75 / 100 truncated
  // Adding an equal record finds the existing one, so the same index comes back and the table does
  // not grow.
  EXPECT_EQ(AddStyleInfo(doc, nullptr, 9, &caps), i);
  ParagraphInfo p;
  std::memcpy(static_cast<void*>(&p), &ParagraphsOf(doc)[0], sizeof(ParagraphInfo));
  p.leftIndent = 10;
  p.firstIndent = -20;
  int32_t pi = AddParagraphInfo(doc, nullptr, 9, &p);
  EXPECT_EQ(ParagraphsOf(doc)[pi].firstIndent, -10);
  DisposeStyledDoc(doc);
}

TEST_F(EngineTest, AFontThatStandsInTheDefaultFontStaysSoWhenCompletedAgain) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  FontInfo font;
  FillFontInfo(&font, 0);
  const std::string name = "No Such Font Anywhere";
  // The name is a length byte followed by the characters, with no terminator.
  font.name[0] = uint8_t(name.size());
  std::memcpy(font.name + 1, name.data(), name.size());
  font.version = 1;
  DefaultFontHook(doc, &font);
  // Of the two bits masked here, 0x0002 must be set and 0x0008 clear once the default font stands
  // in.
  EXPECT_EQ(font.flags & 0x000A, 0x0002);
  EXPECT_EQ(font.altFamily, fGlobals.defaultFont.family);
  const FontInfo once = font;
  DefaultFontHook(doc, &font);  // as reading the stored record back does
  EXPECT_EQ(std::memcmp(&font, &once, sizeof(FontInfo)), 0);
  DisposeStyledDoc(doc);
}

TEST_F(EngineTest, MarkerRunsShiftWithInsertionsAndDeletions) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  SetText(doc, "abcdefghijklmnop");
  // A positive distance inserts at the offset, a negative one deletes forward from it. For the
  // marker 2 to 8, text inserted at either edge stays outside: at 2 it moves to 5 to 11, at 8 it
  // is unchanged. Deleting 5 to 10 cuts it to 2 to 5, and deleting 1 to 11 removes it.
  struct Case {
    int32_t offset, distance, start, end;  // result; start -1: the marker was deleted
  } cases[] = {{2, 3, 5, 11}, {8, 3, 2, 8}, {5, -5, 2, 5}, {1, -10, -1, -1}, {0, -1, 1, 7}};
  for (const Case& c : cases) {
    RecordArray list = DocRecord(doc)->markers[0];
    ResizeRecordArray(list, 2);
    std::memset(list->records, 0, 2 * sizeof(MarkerRun));
    MarkerRun* m = RecordsOf<MarkerRun>(list);
    m[0].start = 2;
    m[0].end = 8;
    m[0].stateValues[1] = 3;
    // The sentinel stands at 16 + 2 for the sixteen characters.
    m[1].start = m[1].end = 18;
    ShiftMarkerRuns(doc, list, c.offset, c.distance);
    if (c.start < 0) {
      EXPECT_EQ(list->count, 1);
    } else {
      EXPECT_EQ(RecordsOf<MarkerRun>(list)[0].start, c.start) << c.offset << " " << c.distance;
      EXPECT_EQ(RecordsOf<MarkerRun>(list)[0].end, c.end) << c.offset << " " << c.distance;
    }
  }
  // The overlay: inside the marker in state 1 the walker overlays 3.
  RecordArray list = DocRecord(doc)->markers[0];
  ResizeRecordArray(list, 2);
  MarkerRun* m = RecordsOf<MarkerRun>(list);
  m[0] = MarkerRun{};
  m[0].start = 2;
  m[0].end = 8;
  // State 1 selects this entry, so the overlay is 3 only while the marker is in that state, which
  // SetMarkerState sets below through offset 4.
  m[0].stateValues[1] = 3;
  m[0].key = 2;
  m[1] = MarkerRun{};
  m[1].start = m[1].end = 18;
  SetMarkerState(0, doc, 4, 1, 0);
  StyleWalkScope scope(doc, 0, false);
  EXPECT_EQ(scope.Walker().overlay, 0);
  AdvanceStyleWalk(&scope.Walker(), 3);
  EXPECT_EQ(scope.Walker().overlay, 3);
  // Moving back past the beginning stops at offset 0 rather than going negative.
  AdvanceStyleWalk(&scope.Walker(), -100);
  EXPECT_EQ(scope.Walker().offset, 0);
  EXPECT_EQ(MarkerAtOffset(0, doc, 10), -1);
  // The new key is one above the 2 in use, although 1 is free.
  EXPECT_EQ(NewMarkerKey(list), 3);
}

TEST_F(EngineTest, BlocksSplitAtTheRulesBoundary) {
  struct Case {
    std::string text;
    int32_t firstBlock;  // length of the first block after upkeep; 0: not split
  };
  std::string para(4097, 'a');
  para[2000] = '\r';
  std::string late(4097, 'a');
  late[1100] = '\r';
  std::string words(4097, 'a');
  words[2000] = ' ';
  // 4096 characters stay in one block and one more splits it. The cut falls just after a return or
  // a space, so one at 2000 gives 2001 and one at 1100 gives 1101. With neither, the text is
  // halved: 5000 gives 2500.
  Case cases[] = {{std::string(4096, 'a'), 0},
                  {para, 2001},
                  {late, 1101},
                  {words, 2001},
                  {std::string(5000, 'a'), 2500}};
  for (const Case& c : cases) {
    StyledDoc doc = NewStyledDoc(&fGlobals);
    SetText(doc, c.text);
    StyledDocRecord* d = DocRecord(doc);
    if (c.firstBlock == 0) {
      EXPECT_EQ(d->textBlocks->count, 1);
    } else {
      ASSERT_EQ(d->textBlocks->count, 2);
      EXPECT_EQ(BlocksOf(d->textBlocks)[0].end, c.firstBlock);
      EXPECT_EQ(BlocksOf(d->textBlocks)[1].start, c.firstBlock);
      int32_t index = -1;
      FindTextBlock(doc, c.firstBlock, &index, 0, 0);
      UnlockRecordArray(d->textBlocks);
      EXPECT_EQ(index, 1);
      EXPECT_EQ(GetStyledDocText(doc, 0, d->textLength), c.text);
    }
    // No character stands at the text length, so the pointer is null there.
    EXPECT_EQ(GetTextPointerAt(doc, d->textLength, nullptr, nullptr), nullptr);
    DisposeStyledDoc(doc);
  }
}

TEST_F(EngineTest, CharacterClassMasks) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  SetText(doc, "a, -(\x07");
  // A narrower mask is not always a subset of the wider answer. The hyphen at 3 gives 0x32 under
  // 0x36, but without bit 0x02 in the mask it gives 0x14, the same as the comma.
  struct Case {
    int32_t offset;
    uint32_t mask, expected;
  } cases[] = {{0, 0x36, 0x30}, {1, 0x36, 0x14}, {2, 0x36, 0x06}, {3, 0x02, 0x02},
               {3, 0x36, 0x32}, {3, 0x34, 0x14}, {4, 0x30000, 0}, {5, 0x01, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CharInfoAt(doc, c.offset, c.mask), c.expected) << c.offset << " " << std::hex << c.mask;
  // A Japanese font applies the line-break rules.
  Port()->AddFont(200, "Osaka", 1);
  FontInfo osaka = MakeFontInfo(doc, "Osaka");
  StyleInfo s;
  std::memcpy(static_cast<void*>(&s), &StylesOf(doc)[0], sizeof(StyleInfo));
  // Each step needs the index from the one before: font into style, style into runs.
  s.fontIndex = int16_t(AddFontInfo(doc, &osaka));
  ReplaceRuns(doc, false, 0, 6, AddStyleInfo(doc, nullptr, 9, &s));
  EXPECT_EQ(CharInfoAt(doc, 4, 0x30000), 0x10000u);
  // Units of three characters.
  StyledDoc units = NewStyledDoc(&fGlobals);
  SetText(units, "abc");
  std::memcpy(static_cast<void*>(&s), &StylesOf(units)[0], sizeof(StyleInfo));
  // The stored length is one less than the characters in a unit, so 2 means three.
  s.unitLength = 2;
  ReplaceRuns(units, false, 0, 3, AddStyleInfo(units, nullptr, 9, &s));
  // All three characters carry 0x2000000; 0x800 marks the first, 0x2000 the middle and 0x1000 the
  // last. The middle one has none of the low class bits.
  EXPECT_EQ(CharInfoAt(units, 0, 0x2003FFF), 0x2000806u);
  EXPECT_EQ(CharInfoAt(units, 1, 0x2003FFF), 0x2002000u);
  EXPECT_EQ(CharInfoAt(units, 2, 0x2003FFF), 0x2001036u);
  DisposeStyledDoc(units);
  DisposeStyledDoc(doc);
}

TEST_F(EngineTest, PositionCacheMeasuresOnceAndShiftsOnInsertion) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  SetText(doc, "abcdefghij");
  TextBlock* block = FindTextBlock(doc, 0, nullptr, 0, 0);
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  RecordArray positions = nullptr, types = nullptr;
  // Ten characters have eleven positions, the last being the block's full width. The call locks
  // both arrays and occupies a slot, so both unlocks and the release must follow.
  int32_t* p = GetBlockPositions(doc, block, &positions, &types);
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(p[i], 7 * i);
  UnlockRecordArray(positions);
  UnlockRecordArray(types);
  ReleasePositionSlot(doc, positions);
  // A character typed at 3: only it is measured, the rest shift by its width.
  RecordArray chars = block->chars;
  *static_cast<uint8_t*>(InsertRecords(chars, 3, 1)) = 'x';
  UnlockRecordArray(chars);
  // Inserting the record changes only the character array; the block end and text length are
  // brought into line by hand before the positions are updated.
  block->end += 1;
  DocRecord(doc)->textLength += 1;
  int32_t measured = Port()->MeasuredChars();
  InsertBlockPositions(doc, block, 3, 1);
  EXPECT_LE(Port()->MeasuredChars() - measured, 2);  // the character (and the W of the chunk size)
  p = GetBlockPositions(doc, block, &positions, &types);
  EXPECT_EQ(p[11], 77);
  EXPECT_EQ(p[4], 28);
  UnlockRecordArray(positions);
  UnlockRecordArray(types);
  ReleasePositionSlot(doc, positions);
  StyleWalkScope scope(doc, 0, false);
  Port()->SetCharWidth('W', 100);
  // The chunk shrinks as W widens: 325 characters of 100 are 32500 wide. At width 7 it stops at
  // 4096 characters, which take only 28672.
  EXPECT_EQ(MeasureChunkSize(doc, &scope.Walker()), 325);
  Port()->SetCharWidth('W', 7);
  EXPECT_EQ(MeasureChunkSize(doc, &scope.Walker()), 4096);
}

TEST_F(EngineTest, ADuplicateKeepsItsOwnInformationArraysWhenTheSourceGoes) {
  StyledDoc source = NewStyledDoc(&fGlobals);
  RecordArray bytes = nullptr;
  {
    // The array is charged to the owner in force when it is made, so it belongs to the source
    // document and goes with it.
    OwnerScope owner(&fMemory, GetStyledDocId(source));
    bytes = NewRecordArray(&fMemory, 1, 4, 0, 0);
  }
  std::memcpy(bytes->records, "Note", 4);
  DocRecord(source)->info.byteArrays[2] = bytes;
  StyledDoc copy = NewStyledDocLike(source);
  RecordArray copied = DocRecord(copy)->info.byteArrays[2];
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, bytes);
  DisposeStyledDoc(source);
  // The source's arrays are gone; the duplicate's copy is whole and still its own.
  EXPECT_EQ(std::string(copied->records, copied->records + copied->count), "Note");
  // A copy still owned by the source's id would count as the source's memory, not the duplicate's.
  EXPECT_EQ(GetRecordArrayOwner(copied), GetStyledDocId(copy));
  DisposeStyledDoc(copy);
}

TEST_F(EngineTest, AFourthUserOfThePositionSlotsGetsPositionsOfItsOwn) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  std::string text(13000, 'w');
  InsertStyledText(doc, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0, 2, 0, 0);
  RecordArray blocks = DocRecord(doc)->textBlocks;
  // Blocks hold at most 4096 characters, so 13000 need at least four.
  ASSERT_GE(blocks->count, 4);
  RecordArray held[3];
  RecordArray types[3];
  // These three are kept locked and unreleased, so the fourth request cannot take over a slot in
  // use.
  for (int i = 0; i < 3; ++i) GetBlockPositions(doc, &BlocksOf(blocks)[i], &held[i], &types[i]);
  TextBlock* fourth = &BlocksOf(blocks)[3];
  RecordArray positions = nullptr;
  RecordArray fourthTypes = nullptr;
  const int32_t* p = GetBlockPositions(doc, fourth, &positions, &fourthTypes);
  ASSERT_NE(p, nullptr);
  int32_t length = fourth->end - fourth->start;
  EXPECT_EQ(positions->count, length + 1);
  EXPECT_EQ(p[length], length * 7);
  UnlockRecordArray(positions);
  UnlockRecordArray(fourthTypes);
  ReleasePositionSlot(doc, positions);
  for (int i = 0; i < 3; ++i) {
    UnlockRecordArray(held[i]);
    UnlockRecordArray(types[i]);
    ReleasePositionSlot(doc, held[i]);
  }
  DisposeStyledDoc(doc);
}
