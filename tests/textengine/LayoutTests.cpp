// Line layout, block layout, offsets and points, exclusions, sub-documents and table rows, over
// the fixed-metrics port: every character 7 pixels wide, ascent 9, descent 3, leading 1 (lines
// 13 pixels tall).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/textengine/EngineTestSupport.h"
#include "tests/textengine/PlainEdits.h"
#include "tests/textengine/StyleEdits.h"
#include "textengine/Layout.h"

namespace {

struct LineInfo {
  int32_t start;
  int32_t end;
  uint16_t flags;  // of the line's last record
  LongRect box;    // first record's top-left to last record's bottom-right
  uint32_t container;
};

class LayoutTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fDoc = NewStyledDoc(&fGlobals);
  }
  void TearDown() override {
    if (fDoc != nullptr) DisposeStyledDoc(fDoc);
    EngineTest::TearDown();
  }
  void SetPage(const std::vector<LongRect>& rects) {
    RectShape page = NewRectShape(&fMemory, &rects[0]);
    for (size_t i = 1; i < rects.size(); ++i) AppendRectMerging(page, rects[i]);
    if (rects.size() > 1) {
      ResizeRecordArray(page, int32_t(rects.size()) + 1);
      for (size_t i = 0; i < rects.size(); ++i) SetShapeRect(page, int32_t(i) + 1, rects[i]);
      RecomputeShapeBounds(page);
    }
    SetStyledDocAreas(fDoc, nullptr, page, nullptr);
    DisposeRectShape(page);
  }
  // Document-information flags (set before the page area, so that the area keeps its size) and
  // the gap between repeated pages.
  void SetPageFlags(uint32_t flags, int32_t verticalGap = 0) {
    StyledDocInfo info;
    GetStyledDocInfo(fDoc, &info);
    info.flags = flags;
    info.vRepeatGap = verticalGap;
    SetStyledDocInfo(fDoc, &info, 1, 0);
  }
  void SetWidth(int32_t width) { SetPage({LongRect{0, 0, 1000, width}}); }
  uint8_t Special(SpecialChar c) const { return uint8_t(SpecialCharCode(&fGlobals, c)); }
  void SetParagraph(const ParagraphInfo& p) {
    int32_t index = AddParagraphInfo(fDoc, nullptr, 9, &p);
    ReplaceRuns(fDoc, true, 0, GetStyledDocTextLength(fDoc), index);
    InvalidateLayoutFrom(fDoc, 0, GetStyledDocTextLength(fDoc));
  }
  ParagraphInfo DefaultParagraph() const {
    ParagraphInfo p;
    std::memcpy(static_cast<void*>(&p), &ParagraphsOf(fDoc)[0], sizeof(p));
    return p;
  }
  std::vector<LineInfo> Lines(int32_t blockIndex = -1) {
    LayOutStyledDocThrough(fDoc, GetStyledDocTextLength(fDoc), 0);
    std::vector<LineInfo> out;
    RecordArray blocks = DocRecord(fDoc)->textBlocks;
    for (int32_t b = 0; b < blocks->count; ++b) {
      if (blockIndex >= 0 && b != blockIndex) continue;
      const TextBlock& block = BlocksOf(blocks)[b];
      const LineRecord* r = RecordsOf<LineRecord>(block.lines);
      for (int32_t i = 0; r[i].flags != kLineTerminator;) {
        int32_t j = i;
        while ((r[j].flags & kLineLast) == 0 && r[j + 1].flags != kLineTerminator) ++j;
        out.push_back(LineInfo{block.start + r[i].offset, block.start + r[j + 1].offset, r[j].flags,
                               LongRect{r[i].box.top, r[i].box.left, r[j].box.bottom, r[j].box.right},
                               r[i].container});
        i = j + 1;
      }
    }
    return out;
  }
  std::vector<int32_t> Starts() {
    std::vector<int32_t> s;
    for (const LineInfo& l : Lines()) s.push_back(l.start);
    return s;
  }
  void InsertChars(int32_t offset, const std::string& chars) { InsertPlainChars(fDoc, offset, chars); }
  // Makes [start, end) a table row of cells of the widths (0: the default width), lays the text
  // out and answers the first block's line records.
  const LineRecord* LayOutTableRow(int32_t defaultWidth, const std::vector<int32_t>& widths,
                                   int32_t start, int32_t end, ParagraphInfo* rowOut = nullptr) {
    ParagraphInfo row = DefaultParagraph();
    row.columnCount = int32_t(widths.size());
    row.tableWords1[0] = defaultWidth;
    row.tabCount = uint16_t(widths.size());
    for (size_t i = 0; i < widths.size(); ++i) row.tabs[i] = TabStop{1, widths[i], 0, 0};
    ReplaceRuns(fDoc, true, start, end, AddParagraphInfo(fDoc, nullptr, 9, &row));
    InvalidateLayoutFrom(fDoc, 0, GetStyledDocTextLength(fDoc));
    if (rowOut != nullptr) *rowOut = row;
    Lines();
    return RecordsOf<LineRecord>(BlocksOf(DocRecord(fDoc)->textBlocks)[0].lines);
  }
  // A new sub-document holding the text, in the style the document makes (edit lets a test
  // change the nested text while it is entered).
  template <class Edit>
  SubDocHandle MakeSubDocument(const std::string& text, Edit edit) {
    SubDocHandle sub = NewSubDocument(&fMemory);
    EnterSubDocument(fDoc, sub);
    TextBlock block;
    InitTextBlock(fDoc, 0, nullptr, &block, 0);
    std::memcpy(AppendRecords(DocRecord(fDoc)->textBlocks, 1, 0), &block, sizeof(block));
    UnlockRecordArray(DocRecord(fDoc)->textBlocks);
    if (!text.empty()) SetText(fDoc, text);
    edit();
    LeaveSubDocument(fDoc);
    return sub;
  }
  SubDocHandle MakeSubDocument(const std::string& text) {
    return MakeSubDocument(text, [] {});
  }
  // Gives the first block's next character 7 the sub-document and lays the text out again.
  void Embed(SubDocHandle sub) {
    TextBlock* b = &BlocksOf(DocRecord(fDoc)->textBlocks)[0];
    *static_cast<SubDocHandle*>(AppendRecords(b->subDocuments, 1, 0)) = sub;
    UnlockRecordArray(b->subDocuments);
    InvalidateDocPositions(fDoc);
    InvalidateLayoutFrom(fDoc, 0, GetStyledDocTextLength(fDoc));
  }
  StyledDoc fDoc = nullptr;
};

// ---- one line -----------------------------------------------------------------------------------

// Hook that forbids ')' at a line start and '-' at a line end.
uint32_t TestNoStart(StyledDoc, const uint8_t* ch, int16_t, const StyleInfo*, const FontInfo*,
                     uint32_t bits) {
  return ch[0] == ')' ? bits | 0x20000 : bits;
}
uint32_t TestNoEnd(StyledDoc, const uint8_t* ch, int16_t, const StyleInfo*, const FontInfo*,
                   uint32_t bits) {
  return ch[0] == '-' ? bits | 0x10000 : bits;
}

TEST_F(LayoutTest, LineBreakEdgeCases) {
  const uint8_t sh = Special(kCharSoftHyphen);
  struct Case {
    const char* name;
    std::string text;
    int32_t width;
    uint32_t attributes;
    LineBreakRulesHook rules;
    std::vector<int32_t> starts;
  } cases[] = {
      // 9 characters fit in 70 pixels (the 10th would end exactly at the edge).
      {"overlong word", "abcdefghijklmnopqrstuvwxy", 70, 0, nullptr, {0, 9, 18}},
      {"hanging blanks", "aaaa bbbb   cccc", 70, 0, nullptr, {0, 12}},
      {"soft hyphen", "aaaaaa" + std::string(1, char(sh)) + "bbbbbb", 70, 0, nullptr, {0, 7}},
      {"soft hyphen off", "aaaaaa" + std::string(1, char(sh)) + "bbbbbbb", 70, 0x2000, nullptr, {0, 10}},
      {"break after hyphen", "aaa-)bbbbbbbb", 70, 0, nullptr, {0, 4}},
      {"no line start", "aaa-)bbbbbbbb", 70, 0, TestNoStart, {0, 3, 12}},
      {"no line end", "aaa-bbbbbbbbbb", 70, 0, TestNoEnd, {0, 3, 12}},
      {"no wrap", "aaaa bbbb cccc dddd", 70, kAttrNoWrap, nullptr, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisposeStyledDoc(fDoc);
    fDoc = NewStyledDoc(&fGlobals);
    SetText(fDoc, c.text);
    SetWidth(c.width);
    if (c.attributes != 0) SetStyledDocAttributes(fDoc, GetStyledDocAttributes(fDoc) | c.attributes);
    if (c.rules != nullptr) {
      DocumentHooks hooks = DocRecord(fDoc)->hooks;
      hooks.lineBreakRules = c.rules;
      SetStyledDocHooks(fDoc, &hooks, 1);
    }
    EXPECT_EQ(Starts(), c.starts);
  }
}

TEST_F(LayoutTest, SoftHyphenAtBreakStaysAndFlagsTheLine) {
  const uint8_t sh = Special(kCharSoftHyphen);
  SetText(fDoc, "aaaaaaaa" + std::string(1, char(sh)) + "bb aa" + std::string(1, char(sh)) + "aa");
  SetWidth(70);
  std::vector<LineInfo> lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].flags & kLineHyphen, 0);
  // The hyphen shows at the line end: 8 letters and the hyphen.
  EXPECT_EQ(lines[0].end, 9);
  EXPECT_EQ(lines[0].box.right, 63);
  // Inside a line a soft hyphen takes no room.
  EXPECT_EQ(lines[1].box.right - lines[1].box.left, 7 * 7);
}

TEST_F(LayoutTest, BreakCharactersEndLinesWithTheirFlags) {
  const char pe = char(Special(kCharParagraphEnd));
  const char lb = char(Special(kCharLineBreak));
  SetText(fDoc, std::string("ab") + pe + "cd" + lb + "ef" + pe);
  SetWidth(500);
  std::vector<LineInfo> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);  // the text ends with a paragraph end: an empty last line
  EXPECT_EQ(lines[0].flags & 0x6000, kLineParagraphEnd);
  EXPECT_EQ(lines[1].flags & 0x6000, kLineBreakEnd);
  EXPECT_EQ(lines[3].start, 9);
  EXPECT_EQ(lines[3].box.top, 39);
  // With attribute 0x2 a line break does not end the line.
  SetStyledDocAttributes(fDoc, GetStyledDocAttributes(fDoc) | kAttrLineBreakJoins);
  InvalidateLayoutFrom(fDoc, 0, GetStyledDocTextLength(fDoc));
  EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(LayoutTest, TabStopsOfEachKind) {
  const char tab = char(Special(kCharTab));
  SetText(fDoc, std::string("a") + tab + "bb.cc");
  SetWidth(700);
  struct Case {
    int32_t kind;
    int32_t left;
  } cases[] = {{1, 100}, {2, 100 - 35 / 2}, {3, 100 - 35}, {4, 100 - 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ParagraphInfo p = DefaultParagraph();
    p.tabCount = 1;
    p.tabs[0] = TabStop{c.kind, 100, 0, 0};
    SetParagraph(p);
    Lines();
    const LineRecord* r = RecordsOf<LineRecord>(BlocksOf(DocRecord(fDoc)->textBlocks)[0].lines);
    EXPECT_EQ(r[0].flags & kLineTab, kLineTab);
    EXPECT_EQ(r[0].extraFlags, int16_t(0x8000));
    EXPECT_EQ(r[0].box.right, c.left);
    EXPECT_EQ(r[1].box.left, c.left);
  }
  // Without stops the pen goes to the next multiple of the default spacing.
  ParagraphInfo p = DefaultParagraph();
  p.tabCount = 0;
  p.defaultTabSpacing = 24;
  SetParagraph(p);
  Lines();
  EXPECT_EQ(RecordsOf<LineRecord>(BlocksOf(DocRecord(fDoc)->textBlocks)[0].lines)[1].box.left, 24);
}

TEST_F(LayoutTest, ATabStopSetAtTheCaretGoesToTheCaretsParagraph) {
  const char pe = char(Special(kCharParagraphEnd));
  SetText(fDoc, std::string("first") + pe + "second" + pe + "third");
  SetCaretOffset(fDoc, 8);  // in "second"
  TabStop stop{1, 60, 0, 0};
  SetTabOverRange(fDoc, nullptr, &stop, 0);
  auto count = [&](int32_t offset) {
    const int32_t n = ParagraphInfoAt(fDoc, offset)->tabCount;
    UnlockRecordArray(DocRecord(fDoc)->paragraphs);
    UnlockRecordArray(DocRecord(fDoc)->paragraphRuns);
    return n;
  };
  EXPECT_EQ(count(2), 0);
  EXPECT_EQ(count(8), 1);
  EXPECT_EQ(count(15), 0);
  // So does an empty range given.
  const int32_t at[2] = {15, 15};
  SetTabOverRange(fDoc, at, &stop, 0);
  EXPECT_EQ(count(15), 1);
}

TEST_F(LayoutTest, JustificationSharesTheExtraWidth) {
  // Two records [0, 30) and [30, 40) justified to a right edge of 48.
  SetText(fDoc, "aaaa bbbb cccc");
  SetWidth(500);
  Lines();
  LineLayoutState state{};
  TextBlock block = BlocksOf(DocRecord(fDoc)->textBlocks)[0];
  LineRecord end{};
  end.offset = 1;
  state.block = &block;
  state.record = &end;
  LineRecord r[2] = {};
  r[0].flags = kLineFirst;
  r[0].box = LongRect{0, 0, 13, 30};
  r[1].flags = kLineLast;
  r[1].box = LongRect{0, 30, 13, 40};
  ParagraphInfo p = DefaultParagraph();
  p.alignment = 3;
  LongRect line{0, 0, 13, 48};
  DefaultLineAdjustHook(fDoc, &state, r, 2, &line, &p);
  EXPECT_EQ(r[0].box, (LongRect{0, 0, 13, 30}));
  EXPECT_EQ(r[0].extraFlags, 6);
  EXPECT_EQ(r[1].box, (LongRect{0, 36, 13, 48}));
  EXPECT_EQ(r[1].extraFlags, 2);
  // A line ending with a paragraph end gets nothing.
  r[1].flags |= kLineParagraphEnd;
  r[0].extraFlags = r[1].extraFlags = 0;
  DefaultLineAdjustHook(fDoc, &state, r, 2, &line, &p);
  EXPECT_EQ(r[0].extraFlags, 0);
}

TEST_F(LayoutTest, ExclusionSplitsALineIntoTwoStretches) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "aa ";
  SetText(fDoc, text);
  SetWidth(210);
  LongRect hole{0, 80, 20, 120};
  InsertExclusionRect(fDoc, &hole, 0, 0, 0);
  std::vector<LineInfo> lines = Lines();
  const LineRecord* r = RecordsOf<LineRecord>(BlocksOf(DocRecord(fDoc)->textBlocks)[0].lines);
  // The first line: a stretch ending before the hole, then one after it on the same line.
  int32_t i = 0;
  while ((r[i].flags & kLineSoftEnd) == 0 && (r[i].flags & kLineLast) == 0) ++i;
  ASSERT_NE(r[i].flags & kLineSoftEnd, 0);
  EXPECT_LE(r[i].box.right, 80 + 7);  // its trailing blank may hang into the hole
  EXPECT_EQ(r[i + 1].box.top, r[0].box.top);
  EXPECT_GE(r[i + 1].box.left, 120);
  // Lines below the hole use the whole width again.
  EXPECT_GE(lines[2].box.top, 20);
  EXPECT_EQ(lines[2].box.left, 0);
  // A hole too wide to leave 16 pixels on either side pushes the line below it.
  DeleteExclusionRect(fDoc, 1, 0);
  LongRect wide{0, 10, 30, 200};
  InsertExclusionRect(fDoc, &wide, 0, 0, 0);
  EXPECT_GE(Lines()[0].box.top, 30);
}

TEST_F(LayoutTest, PageAndColumnBreaksMoveToTheirContainers) {
  const char page = char(Special(kCharPageBreak));
  const char column = char(Special(kCharContainerBreak));
  SetText(fDoc, std::string("aaa") + column + "bbb" + page + "ccc");
  // Two columns a page, repeating downward, of fixed size (set before the page area, so that
  // the area does not shrink to the text).
  SetPageFlags(kInfoRepeatDown | kInfoFixedSize, 20);
  SetPage({LongRect{0, 0, 100, 100}, LongRect{0, 110, 100, 210}});
  std::vector<LineInfo> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].container, 0u);
  EXPECT_EQ(lines[1].container, 1u);
  EXPECT_EQ(lines[1].box.left, 110);
  // The page break skips the second column: the first rectangle of the next page.
  EXPECT_EQ(lines[2].container, 2u);
  EXPECT_EQ(lines[2].box.top, 120);
  EXPECT_EQ(lines[2].box.left, 0);
  EXPECT_EQ(GetStyledDocPageAt(fDoc, 9), 3);
}

TEST_F(LayoutTest, PageInsetsAreAskedPerContainer) {
  static std::vector<int16_t> asked;
  asked.clear();
  DocumentHooks hooks = DocRecord(fDoc)->hooks;
  hooks.pageInsets = [](StyledDoc, int16_t container, LongRect* insets) {
    asked.push_back(container);
    *insets = LongRect{0, 5, 0, 7};
  };
  SetStyledDocHooks(fDoc, &hooks, 1);
  const char column = char(Special(kCharContainerBreak));
  SetText(fDoc, std::string("aa") + column + "bb" + column + "cc");
  SetPageFlags(kInfoRepeatDown | kInfoFixedSize);
  SetPage({LongRect{0, 0, 100, 100}, LongRect{0, 110, 100, 210}});
  std::vector<LineInfo> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].box.left, 5);    // left inset on the page's first rectangle
  EXPECT_EQ(lines[1].box.left, 110);  // none on its second
  EXPECT_EQ(lines[2].box.left, 5);
  EXPECT_EQ(asked, (std::vector<int16_t>{1, 2, 3}));
}

TEST_F(LayoutTest, RightToLeftParagraphsAreMirroredInThePage) {
  const char pe = char(Special(kCharParagraphEnd));
  SetText(fDoc, std::string("abc") + pe);
  SetWidth(140);
  ParagraphInfo p = DefaultParagraph();
  p.reserved1 = -1;  // the paragraph's direction: right to left
  SetParagraph(p);
  std::vector<LineInfo> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].box.right, 140);
  EXPECT_EQ(lines[0].box.left, 140 - 28);
  EXPECT_EQ(lines[1].box.right, 140);  // the empty last line too
}

TEST_F(LayoutTest, TallStyleAndDeepStyleMakeATallerLine) {
  SetText(fDoc, "aaaa bbbb");
  SetWidth(500);
  EXPECT_EQ(Lines()[0].box.Height(), 13);
  // A paragraph minimum height above that makes the line exactly that tall.
  ParagraphInfo p = DefaultParagraph();
  p.spacing[2] = 30;
  SetParagraph(p);
  EXPECT_EQ(Lines()[0].box.Height(), 30);
}

// ---- blocks -------------------------------------------------------------------------------------

TEST_F(LayoutTest, EmptyDocumentHasOneLineOfItsStyle) {
  SetWidth(200);
  std::vector<LineInfo> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].box.Height(), 13);
  EXPECT_EQ(GetStyledDocHeight(fDoc, 1), 13);
}

TEST_F(LayoutTest, TypingRelaysOnlyTheChangedLines) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i % 10) + " ";
  SetText(fDoc, text);
  SetWidth(140);  // 20 characters a line: 3 words
  std::vector<int32_t> before = Starts();
  ASSERT_GT(before.size(), 10u);
  int32_t measured = Port()->MeasuredChars();
  // One character in the middle of the fifth line.
  int32_t at = before[4] + 2;
  InsertChars(at, "x");
  ChangeRecord change{};
  UpdateBlockLayout(fDoc, 0, &change, 1);
  EXPECT_LE(Port()->MeasuredChars() - measured, 2);  // the new character (and the chunk probe)
  EXPECT_GE(change.first, before[3]);
  EXPECT_LE(change.last, before[7] + 1);
  EXPECT_LE(change.lineCount, 2);
  // The result is the layout of the new text from scratch.
  std::vector<int32_t> incremental = Starts();
  std::string now = GetStyledDocText(fDoc, 0, GetStyledDocTextLength(fDoc));
  DisposeStyledDoc(fDoc);
  fDoc = NewStyledDoc(&fGlobals);
  SetText(fDoc, now);
  SetWidth(140);
  EXPECT_EQ(incremental, Starts());
}

TEST_F(LayoutTest, TallerBlockMovesLaterBlocksWithoutBreakingThem) {
  const char pe = char(Special(kCharParagraphEnd));
  std::string paragraph(300, 'a');
  for (size_t i = 20; i < paragraph.size(); i += 21) paragraph[i] = ' ';
  std::string text;
  for (int i = 0; i < 40; ++i) text += paragraph + pe;
  SetText(fDoc, text);
  SetWidth(140);
  Lines();
  RecordArray blocks = DocRecord(fDoc)->textBlocks;
  ASSERT_GE(blocks->count, 3);
  int32_t oldTop2 = BlocksOf(blocks)[2].bounds.top;
  // An empty paragraph before the second one: one more line.
  InsertChars(301, std::string(1, pe));
  UpdateBlockLayout(fDoc, 0, nullptr, 1);
  blocks = DocRecord(fDoc)->textBlocks;
  EXPECT_NE(BlocksOf(blocks)[1].flags & kBlockMoved, 0);
  EXPECT_NE(BlocksOf(blocks)[2].flags & kBlockMoved, 0);
  Lines();
  blocks = DocRecord(fDoc)->textBlocks;
  EXPECT_EQ(BlocksOf(blocks)[2].bounds.top, oldTop2 + 13);
}

// Long paragraphs that the block upkeep cuts into many blocks (after a blank), laid out at many
// widths: a line goes on in the next block right after what it holds there (not after a second
// left indent, nor over it when a figure stands beside the line), and a word is broken only when
// it is wider than the line, also when a block starts with it (the block boundary is no break
// point: the word moves to the next line whole).
TEST_F(LayoutTest, WordsAtBlockBoundariesWrapWhole) {
  const char pe = char(Special(kCharParagraphEnd));
  fGlobals.machine.limits[1] = 200;
  const std::string words[] = {"Sequence", "lanes", "of", "a", "restriction", "EcoRI", "GAATTCGG", "at"};
  std::string text;
  uint32_t seed = 7;
  for (int i = 0; i < 2500; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % 8] + std::to_string(i % 10);
    text += (seed >> 8) % 89 == 0 ? pe : ' ';
  }
  auto inWord = [&](int32_t p) { return text[size_t(p)] != ' ' && text[size_t(p)] != pe; };
  const struct {
    const char* name;
    int32_t indent;
    bool figures;  // exclusions beside the middle of the lines now and then
  } cases[] = {{"plain", 0, false}, {"indented", 21, false}, {"beside figures", 0, true}};
  for (const auto& c : cases) {
    DisposeStyledDoc(fDoc);
    fDoc = NewStyledDoc(&fGlobals);
    SetText(fDoc, text);
    ParagraphInfo paragraph = DefaultParagraph();
    paragraph.leftIndent = c.indent;
    SetParagraph(paragraph);
    ASSERT_GT(DocRecord(fDoc)->textBlocks->count, 50);
    for (int32_t width = 40; width <= 400; width += 9) {
      SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
      SetPage({LongRect{0, 0, 1000000, width}});
      while (c.figures && CountShapeRects(DocRecord(fDoc)->exclusionArea) > 0) DeleteExclusionRect(fDoc, 1, 0);
      for (int32_t top = 100; c.figures && top < 40000; top += 700) {
        LongRect figure{top, width / 2, top + 300, width / 2 + 20};
        InsertExclusionRect(fDoc, &figure, 0, 0, 0);
      }
      const std::vector<LineInfo> lines = Lines();
      for (size_t k = 0; k + 1 < lines.size(); ++k) {
        const LineInfo& line = lines[k];
        const LineInfo& next = lines[k + 1];
        if ((line.flags & kLineContinues) != 0 && next.box.top == line.box.top) {
          // Past a figure the line may go on further right.
          if (c.figures) EXPECT_GE(next.box.left, line.box.right) << "the line going on at " << next.start;
          else EXPECT_EQ(next.box.left, line.box.right) << "the line going on at " << next.start;
          continue;
        }
        const int32_t p = next.start;
        if (p <= 0 || p >= int32_t(text.size()) || !inWord(p - 1) || !inWord(p)) continue;
        int32_t start = p, end = p;
        while (start > 0 && inWord(start - 1)) --start;
        while (end < int32_t(text.size()) && inWord(end)) ++end;
        EXPECT_GT((end - start) * 7, width - c.indent)
            << "\"" << text.substr(size_t(start), size_t(end - start)) << "\" broken at " << p;
      }
    }
  }
}

// ---- offsets and points -----------------------------------------------------------------------------

TEST_F(LayoutTest, OffsetsAndPointsAgreeOnAScaledScrolledDocument) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "ab cd ef ";
  SetText(fDoc, text);
  SetWidth(150);
  ScaleRecord scale{0, 0, MakeScaleCode(2, 1)};
  SetStyledDocScale(fDoc, &scale, 0);
  DocRecord(fDoc)->scroll = LongPoint{40, 8};
  for (int32_t o : {0, 1, 5, 23, 24, 100, 200, 300}) {
    SCOPED_TRACE(o);
    LongRect r;
    GetCharBoundsAt(fDoc, o, 1, 1, &r);
    // Characters are 14 pixels wide and lines 26 tall at twice the size.
    EXPECT_EQ(r.right - r.left, 14);
    EXPECT_EQ(r.bottom - r.top, 26);
    LongPoint inside{r.top + 3, r.left + 3};
    EXPECT_EQ(OffsetAtPoint(fDoc, &inside, nullptr), o);
    // The unscaled, unscrolled point of the same character.
    LongPoint plain{(r.top + 80) / 2 + 1, (r.left + 16) / 2 + 1};
    ScaleRecord none{0, 0, 0};
    SetStyledDocScale(fDoc, &none, 0);
    LongPoint scroll = DocRecord(fDoc)->scroll;
    DocRecord(fDoc)->scroll = LongPoint{0, 0};
    EXPECT_EQ(OffsetAtPoint(fDoc, &plain, nullptr), o);
    DocRecord(fDoc)->scroll = scroll;
    SetStyledDocScale(fDoc, &scale, 0);
  }
  // Every point maps to an offset whose character bounds map back to that offset.
  for (int32_t v = 0; v < 200; v += 17) {
    for (int32_t h = 0; h < 280; h += 23) {
      LongPoint p{v, h};
      int32_t o = OffsetAtPoint(fDoc, &p, nullptr);
      LongRect r;
      GetCharBoundsAt(fDoc, o, 1, 1, &r);
      LongPoint back{r.top + 3, r.left + 3};
      EXPECT_EQ(OffsetAtPoint(fDoc, &back, nullptr), o) << v << "," << h;
      EXPECT_LT(std::abs(r.top - p.v), 60) << v << "," << h;
    }
  }
}

TEST_F(LayoutTest, LineOfRecordAndLineBounds) {
  const char tab = char(Special(kCharTab));
  SetText(fDoc, std::string("ab") + tab + "cd" + tab + "ef next line words here");
  SetWidth(140);
  Lines();
  TextBlock* block = &BlocksOf(DocRecord(fDoc)->textBlocks)[0];
  for (int32_t k = 0; k < 3; ++k) {
    int32_t index = k;
    int32_t start = -1;
    int32_t end = -1;
    EXPECT_EQ(GetLineOfRecord(fDoc, block, &index, &start, &end), 3);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(start, 0);
  }
  int32_t s = 0;
  int32_t e = 0;
  GetLineBounds(fDoc, 4, &s, &e);
  EXPECT_EQ(s, 0);
  EXPECT_GT(e, 6);
}

// ---- sub-documents and table rows ---------------------------------------------------------------------

TEST_F(LayoutTest, SubDocumentSitsOnItsCharactersLine) {
  SetText(fDoc, std::string("ab") + char(7) + "cd");
  SetWidth(300);
  SubDocHandle sub = MakeSubDocument("nested");
  Embed(sub);
  std::vector<LineInfo> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  const LineRecord* r = RecordsOf<LineRecord>(BlocksOf(DocRecord(fDoc)->textBlocks)[0].lines);
  // "ab", the embedded record, "cd".
  EXPECT_EQ(r[1].extraFlags, 0x2000);
  EXPECT_EQ(r[1].box.left, 14);
  EXPECT_EQ(r[1].box.right, 14 + 42);  // the nested text is 6 characters wide
  EXPECT_EQ(r[2].box.left, 56);
  const SubDocument* s = RecordsOf<SubDocument>(sub);
  EXPECT_NE(s->flags & 0x20000000u, 0u);
  EXPECT_EQ(s->bounds.left, 14);
  EXPECT_EQ(GetSubDocumentAt(fDoc, 2), sub);
  EXPECT_EQ(GetSubDocumentOffset(fDoc, sub), 2);
  TextBlock* block = &BlocksOf(DocRecord(fDoc)->textBlocks)[0];
  EXPECT_EQ(SubDocumentWidth(block, fDoc, 0), 42);
}

TEST_F(LayoutTest, TableRowPlacesCellsInTheirColumns) {
  const char tab = char(Special(kCharTab));
  const char pe = char(Special(kCharParagraphEnd));
  SetText(fDoc, std::string("a") + tab + "b" + tab + "c" + pe + "after");
  SetWidth(400);
  ParagraphInfo row;
  const LineRecord* r = LayOutTableRow(80, {100, 0, 50}, 0, 6, &row);
  EXPECT_EQ(r[0].box.left, 0);
  EXPECT_EQ(r[0].cell & 0xFF, 1);
  EXPECT_EQ(r[1].box.left, 100);
  EXPECT_EQ(r[1].cell & 0xFF, 2);
  EXPECT_EQ(r[2].box.left, 180);
  EXPECT_EQ(r[2].cell & 0xFF, 3);
  EXPECT_EQ(r[0].box.top, r[2].box.top);
  // The paragraph after the row starts below it at the left edge.
  EXPECT_GE(r[3].box.top, r[0].box.bottom);
  EXPECT_EQ(r[3].box.left, 0);
  EXPECT_TRUE(IsInTableCell(fDoc, 2));
  EXPECT_EQ(GetTableColumnAt(fDoc, 4), 2);
  EXPECT_EQ(TableCellCount(&row), 3);
  ParagraphInfo centred = row;
  centred.alignment = 1;
  EXPECT_EQ(TableRowOffset(&centred, 400), (400 - 230) / 2);
  centred.tabs[0].kind = 1 | (2 << 8);
  EXPECT_EQ(TableCellCount(&centred), 2);
}

}  // namespace

namespace {

// ---- more of the line, block and offset rules ----------------------------------------------------------

TEST_F(LayoutTest, OrphansWidowsAndKeptParagraphsMoveToTheNextPage) {
  const char pe = char(Special(kCharParagraphEnd));
  // Pages of four lines (52 pixels), 20 characters a line.
  auto layOut = [&](int16_t orphans, int16_t widows, bool keep) {
    DisposeStyledDoc(fDoc);
    fDoc = NewStyledDoc(&fGlobals);
    std::string first(50, 'a');
    std::string second(50, 'b');
    for (std::string* s : {&first, &second})
      for (size_t i = 9; i < s->size(); i += 10) (*s)[i] = ' ';
    SetText(fDoc, first + pe + second + pe);
    StyledDocInfo info;
    GetStyledDocInfo(fDoc, &info);
    info.flags = kInfoRepeatDown | kInfoFixedSize;
    info.words[0] = orphans;
    info.words[1] = widows;
    SetStyledDocInfo(fDoc, &info, 1, 0);
    SetPage({LongRect{0, 0, 52, 140}});
    if (keep) {
      ParagraphInfo p = DefaultParagraph();
      p.paragraphFlags |= 0x0001;
      int32_t index = AddParagraphInfo(fDoc, nullptr, 9, &p);
      ReplaceRuns(fDoc, true, 51, 102, index);
      InvalidateLayoutFrom(fDoc, 0, 102);
    }
    std::vector<LineInfo> lines = Lines();
    for (const LineInfo& l : lines)
      if (l.start == 51) return l.container;
    return 99u;
  };
  // Three lines of the first paragraph, then the second's first line ends page 1.
  EXPECT_EQ(layOut(0, 0, false), 0u);
  EXPECT_EQ(layOut(2, 0, false), 1u);  // one line alone at the bottom: an orphan
  EXPECT_EQ(layOut(0, 3, false), 1u);  // two lines alone on the next page: widows
  EXPECT_EQ(layOut(0, 0, true), 1u);   // kept together
}

TEST_F(LayoutTest, LazyLayoutEstimatesWhatIsNotNeeded) {
  const char pe = char(Special(kCharParagraphEnd));
  std::string text;
  for (int i = 0; i < 60; ++i) text += std::string(199, 'a') + pe;
  SetText(fDoc, text);
  SetWidth(140);
  SetStyledDocAttributes(fDoc, GetStyledDocAttributes(fDoc) | kAttrLazyLayout);
  InvalidateLayoutFrom(fDoc, 0, GetStyledDocTextLength(fDoc));
  RecordArray blocks = DocRecord(fDoc)->textBlocks;
  ASSERT_GE(blocks->count, 3);
  // Estimates only: every block keeps needing its lines, but has a height.
  LayOutStyledDocThrough(fDoc, GetStyledDocTextLength(fDoc), 1);
  blocks = DocRecord(fDoc)->textBlocks;
  for (int32_t b = 0; b < blocks->count; ++b) {
    EXPECT_NE(BlocksOf(blocks)[b].flags & kBlockRelayout, 0) << b;
    EXPECT_EQ(BlocksOf(blocks)[b].bounds.Height(), 13 * BlocksOf(blocks)[b].paragraphCount) << b;
  }
  // Needed now: the block of the offset is laid out for real, the others stay estimates.
  int32_t middle = BlocksOf(blocks)[1].start + 5;
  LayOutStyledDocThrough(fDoc, middle, 0);
  blocks = DocRecord(fDoc)->textBlocks;
  EXPECT_EQ(BlocksOf(blocks)[1].flags & kBlockRelayout, 0);
  EXPECT_NE(BlocksOf(blocks)[0].flags & kBlockRelayout, 0);
  EXPECT_NE(BlocksOf(blocks)[2].flags & kBlockRelayout, 0);
  // Suspended layout does nothing.
  SetStyledDocAttributes(fDoc, GetStyledDocAttributes(fDoc) | 0x08000000);
  LayOutStyledDocThrough(fDoc, 0, 0);
  EXPECT_NE(BlocksOf(DocRecord(fDoc)->textBlocks)[0].flags & kBlockRelayout, 0);
}

TEST_F(LayoutTest, CaretMovesByLinesAndWords) {
  const char pe = char(Special(kCharParagraphEnd));
  SetText(fDoc, std::string("alpha beta gamma delta epsilon") + pe + "zeta");
  SetWidth(140);  // "alpha beta gamma " on the first line
  Lines();
  int32_t caret[2] = {3, 3};
  SetSelectionRanges(fDoc, caret, 0, 0, 0);
  RecordsOf<SelectionRecord>(DocRecord(fDoc)->selection)[0].offset = 3;
  // Line end of a wrapped line: the end of that line, shown there.
  MoveCaretToUnit(fDoc, 3, 0);
  EXPECT_EQ(GetCaretOffset(fDoc), 17);
  EXPECT_NE(RecordsOf<SelectionRecord>(DocRecord(fDoc)->selection)[0].state & 0x02, 0);
  LongRect r;
  GetCharBoundsAt(fDoc, 17, 0, 0, &r);
  // On a line ended by a paragraph end: before it.
  RecordsOf<SelectionRecord>(DocRecord(fDoc)->selection)[0] = SelectionRecord{};
  RecordsOf<SelectionRecord>(DocRecord(fDoc)->selection)[0].offset = 20;
  MoveCaretToUnit(fDoc, 3, 0);
  EXPECT_EQ(GetCaretOffset(fDoc), 30);
  MoveCaretToUnit(fDoc, 2, 0);
  EXPECT_EQ(GetCaretOffset(fDoc), 17);
  // Words.
  MoveCaretToUnit(fDoc, 4, 0);
  EXPECT_EQ(GetCaretOffset(fDoc), 23);
  MoveCaretToUnit(fDoc, 5, 0);
  EXPECT_EQ(GetCaretOffset(fDoc), 17);
  // Extending to the text end makes a range from the caret.
  MoveCaretToUnit(fDoc, int16_t(0x8001), 0);
  EXPECT_EQ(DocRecord(fDoc)->rangeCount, 1);
  EXPECT_EQ(GetCaretOffset(fDoc), 17);
  MoveCaretToUnit(fDoc, 0, 0);
  EXPECT_EQ(DocRecord(fDoc)->rangeCount, 0);
  EXPECT_EQ(GetCaretOffset(fDoc), 0);
}

TEST_F(LayoutTest, RecordPositionsLeaveHangingBlanksOfAlignedLines) {
  SetText(fDoc, "aaaa bbbb cccc dddd eeee ffff gggg");
  SetWidth(100);  // "aaaa bbbb cccc " on the first line
  auto measureFirstLine = [&]() {
    Lines();
    TextBlock* block = &BlocksOf(DocRecord(fDoc)->textBlocks)[0];
    const LineRecord* r = RecordsOf<LineRecord>(block->lines);
    int16_t count = int16_t(r[1].offset - r[0].offset);
    RecordArray x = MeasureRecordPositions(fDoc, block, &r[0], count, 0, 0);
    std::vector<int32_t> v(RecordsOf<int32_t>(x), RecordsOf<int32_t>(x) + x->count);
    DisposeRecordArray(x);
    return v;
  };
  std::vector<int32_t> left = measureFirstLine();
  ASSERT_EQ(left.size(), 16u);
  EXPECT_EQ(left[15], 105);  // the blank is measured
  ParagraphInfo p = DefaultParagraph();
  p.alignment = 1;
  SetParagraph(p);
  std::vector<int32_t> centred = measureFirstLine();
  EXPECT_EQ(centred[15], 98);  // the hanging blank is left out
  EXPECT_EQ(centred[14], 98);
  // At the text end the character bounds have no width.
  LongRect r;
  GetCharBoundsAt(fDoc, GetStyledDocTextLength(fDoc), 0, 0, &r);
  EXPECT_EQ(r.left, r.right);
}

TEST_F(LayoutTest, EmptyLineStepsAroundAnExclusion) {
  const char pe = char(Special(kCharParagraphEnd));
  SetText(fDoc, std::string("aa") + pe);
  SetWidth(200);
  LongRect hole{10, 0, 40, 30};
  InsertExclusionRect(fDoc, &hole, 0, 0, 0);
  std::vector<LineInfo> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // The empty last line would start inside the hole: it moves right of it.
  EXPECT_GE(lines[1].box.left, 30);
  EXPECT_EQ(FirstOffsetNearRect(fDoc, &hole), 0);
}

// Two rectangles that touch make one shape: the line that crosses from the wide one into the
// narrower one below it is fitted once, within the width both share.
TEST_F(LayoutTest, ALineAcrossTouchingRectanglesTakesTheirSharedWidth) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "a ";  // 21 words a line in 300 pixels, 20 in 275
  SetText(fDoc, text);
  SetPageFlags(kInfoFixedSize);
  SetPage({LongRect{0, 0, 45, 300}, LongRect{45, 0, 400, 275}});
  static int fits;
  fits = 0;
  DocumentHooks hooks = DocRecord(fDoc)->hooks;
  hooks.lineFit = [](StyledDoc doc, LineLayoutState* state) {
    ++fits;
    return DefaultLineFitHook(doc, state);
  };
  SetStyledDocHooks(fDoc, &hooks, 1);
  std::vector<LineInfo> lines = Lines();
  ASSERT_GT(lines.size(), 4u);
  for (const LineInfo& l : lines) {
    SCOPED_TRACE(l.start);
    // Blanks hang past the edge; the characters stay inside the rectangles they cross.
    const int32_t right = l.box.bottom > 45 ? 275 : 300;
    EXPECT_LE(l.box.right, right + 7);
  }
  // The line from 39 to 52 crosses the boundary and is shortened to the shared width.
  EXPECT_EQ(lines[3].box.top, 39);
  EXPECT_LE(lines[3].box.right, 275 + 7);
  EXPECT_LT(fits, 3 * int(lines.size()));
}

// A table row that does not fit at the foot of a page goes to the next page whole: its cells stay
// side by side, and the text after it follows it there.
TEST_F(LayoutTest, ARowThatDoesNotFitOnThePageMovesWhole) {
  const char tab = char(Special(kCharTab));
  const char pe = char(Special(kCharParagraphEnd));
  // Three lines, then a row whose first cell wraps to two lines in its 100 pixels.
  const std::string before = std::string("p1") + pe + "p2" + pe + "p3" + pe;
  const std::string row = std::string("aa bb cc dd ee ff") + tab + "x" + pe;
  SetText(fDoc, before + row + "after");
  SetPageFlags(kInfoRepeatDown | kInfoFixedSize, 10);
  SetPage({LongRect{0, 0, 52, 300}});  // four lines a page
  const int32_t rowStart = int32_t(before.size());
  const LineRecord* r =
      LayOutTableRow(100, {100, 100}, rowStart, rowStart + int32_t(row.size()));
  int32_t i = 0;
  while (r[i].cell == 0) ++i;
  ASSERT_EQ(r[i - 1].box.top, 26);  // p3 stays on the first page
  int32_t rowBottom = 0;
  for (; r[i].cell != 0; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].container, 1u);
    EXPECT_GE(r[i].box.top, 62);
    rowBottom = std::max(rowBottom, r[i].box.bottom);
  }
  // The cells start together at the top of the second page.
  const LineRecord* first = r;
  while (first->cell == 0) ++first;
  const LineRecord* second = first;
  while ((second->cell & 0xFF) == 1) ++second;
  EXPECT_EQ(first->box.top, 62);
  EXPECT_EQ(second->box.top, 62);
  EXPECT_EQ(second->box.left, 100);
  EXPECT_NE(first->cell & 0x2000, 0);
  // The text after the row follows it.
  EXPECT_GE(r[i].box.top, rowBottom);
  EXPECT_EQ(r[i].container, 1u);
}

TEST_F(LayoutTest, RepeatingPagesPlaceTheThirdPage) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "aaaa bbbb cccc ";
  SetText(fDoc, text);
  SetPageFlags(kInfoRepeatDown | kInfoFixedSize, 10);
  SetPage({LongRect{0, 0, 52, 140}});  // four lines a page
  std::vector<LineInfo> lines = Lines();
  ASSERT_GT(lines.size(), 9u);
  EXPECT_EQ(lines[8].container, 2u);
  EXPECT_EQ(lines[8].box.top, 2 * (52 + 10));
  EXPECT_EQ(GetStyledDocPageAt(fDoc, lines[8].start), 3);
}

TEST_F(LayoutTest, SpreadingJustificationAndLineDescent) {
  Fixed space = 0;
  Fixed chars = 0;
  const uint8_t text[] = "ab cd ef";
  SpreadJustification(text, 8, 6, 0, &space, &chars);
  EXPECT_EQ(space, 3 << 16);
  EXPECT_EQ(chars, 0);
  SpreadJustification(text, 8, 4, 1, &space, &chars);
  EXPECT_EQ(chars, 1 << 15);
  SpreadJustification(text, 8, 0, 0, &space, &chars);
  EXPECT_EQ(space, 0);
  // A style with a larger descent makes the line deeper.
  SetText(fDoc, "aaaa bbbb");
  SetWidth(500);
  StyleInfo deep;
  std::memcpy(static_cast<void*>(&deep), &StylesOf(fDoc)[0], sizeof(deep));
  deep.attributes[kAttrSubscript] = 4;
  ReplaceRuns(fDoc, false, 5, 9, AddStyleInfo(fDoc, nullptr, 9, &deep));
  InvalidateLayoutFrom(fDoc, 0, 9);
  std::vector<LineInfo> lines = Lines();
  EXPECT_EQ(lines[0].box.Height(), 17);
  StyleWalkScope scope(fDoc, 0, false);
  const LineRecord* r = RecordsOf<LineRecord>(BlocksOf(DocRecord(fDoc)->textBlocks)[0].lines);
  EXPECT_EQ(MaxLineDescentLeading(0, &r[1], &scope.Walker()), 3 + 4 + 1);
}

TEST_F(LayoutTest, SubDocumentsAreCopiedEnteredByPointAndDeleted) {
  SetText(fDoc, std::string("ab") + char(7) + "cd");
  SetWidth(300);
  SubDocHandle sub = MakeSubDocument("inner", [&] {
    StyleInfo bold;
    std::memcpy(static_cast<void*>(&bold), &StylesOf(fDoc)[0], sizeof(bold));
    bold.attributes[kAttrBold] = 1;
    ReplaceRuns(fDoc, false, 0, 5, AddStyleInfo(fDoc, nullptr, 9, &bold));
  });
  Embed(sub);
  Lines();
  // A click inside the placed sub-document enters it; outside, nothing is entered.
  const SubDocument* s = RecordsOf<SubDocument>(sub);
  LongPoint inside{s->bounds.top + 2, s->bounds.left + 3};
  EXPECT_TRUE(EnterSubDocumentAtPoint(fDoc, &inside));
  EXPECT_EQ(DocRecord(fDoc)->currentSubDoc, sub);
  EXPECT_EQ(GetStyledDocText(fDoc, 0, GetStyledDocTextLength(fDoc)), "inner");
  EXPECT_EQ(GetSubDocumentMainOffset(fDoc), 2);
  LongPoint outside{2, 1};
  EXPECT_TRUE(EnterSubDocumentAtPoint(fDoc, &outside));
  EXPECT_EQ(DocRecord(fDoc)->currentSubDoc, nullptr);
  // Copied into another document: its styles exist there afterwards.
  StyledDoc other = NewStyledDoc(&fGlobals);
  SubDocHandle copy = CopySubDocument(fDoc, other, sub, nullptr);
  EnterSubDocument(other, copy);
  EXPECT_EQ(GetStyledDocText(other, 0, GetStyledDocTextLength(other)), "inner");
  EXPECT_NE(StyleInfoAt(other, 1)->attributes[kAttrBold], 0);
  UnlockRecordArray(DocRecord(other)->styles);
  UnlockRecordArray(DocRecord(other)->styleRuns);
  LeaveSubDocument(other);
  DisposeSubDocument(copy);
  DisposeStyledDoc(other);
  // Deleting its character disposes it.
  TextBlock* b = &BlocksOf(DocRecord(fDoc)->textBlocks)[0];
  int32_t before = SumOwnerMemory(&fMemory, 0, 1);
  DeleteSubDocumentsInRange(b, 0, 3);
  EXPECT_EQ(b->subDocuments->count, 0);
  EXPECT_LT(SumOwnerMemory(&fMemory, 0, 1), before);
}

TEST_F(LayoutTest, SubDocumentsTakeStylesDrawAndHighlightWithTheirCharacter) {
  // Drawn into the fixed-metrics port, which logs what it draws.
  LongRect window{0, 0, 200, 300};
  RectShape visible = NewRectShape(&fMemory, &window);
  DisposeStyledDoc(fDoc);
  fDoc = NewStyledDocWithAreas(&fGlobals, Port(), visible, nullptr, nullptr, 0);
  DisposeRectShape(visible);
  SetText(fDoc, std::string("ab") + char(7) + "cd");
  SetWidth(300);
  SubDocHandle sub = MakeSubDocument("nested");
  Embed(sub);
  Lines();
  auto nested = [&](int attribute) {
    EnterSubDocument(fDoc, sub);
    std::string map;
    for (int32_t i = 0; i < GetStyledDocTextLength(fDoc); ++i) {
      map += StyleInfoAt(fDoc, i)->attributes[attribute] != 0 ? '1' : '0';
      UnlockRecordArray(DocRecord(fDoc)->styles);
    }
    LeaveSubDocument(fDoc);
    return map;
  };
  // A style over a range without the character 7 leaves the nested text alone; over it, every
  // nested character takes it.
  SetAttributeOverRange(fDoc, 3, 5, kAttrBold, 1);
  EXPECT_EQ(nested(kAttrBold), "000000");
  SetAttributeOverRange(fDoc, 1, 3, kAttrItalic, 1);
  EXPECT_EQ(nested(kAttrItalic), "111111");

  // Drawn where it was placed, between "ab" and "cd"; the hook gets the box it was drawn in.
  Port()->Log().clear();
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  const std::vector<std::string>& log = Port()->Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "text 14 9 nested"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "text 56 9 cd"), log.end());
  const SubDocument* s = RecordsOf<SubDocument>(sub);
  EXPECT_EQ(s->anchorOffset, 2);
  EXPECT_EQ(s->drawnBox.left, 14);

  // The highlight of a range holding the character takes the nested lines; one beside it does not.
  struct Case {
    int32_t start, end;
    bool holdsIt;
  };
  for (Case c : {Case{0, 1, false}, Case{3, 5, false}, Case{1, 4, true}}) {
    SCOPED_TRACE(c.start);
    int32_t pair[2] = {c.start, c.end};
    RectShape shape = GetRangeHighlightShape(fDoc, pair);
    LongRect bounds;
    GetRectShapeBounds(shape, &bounds);
    const bool overNested = bounds.left < 14 + 42 && bounds.right > 14;
    EXPECT_EQ(overNested, c.holdsIt) << bounds.left << ".." << bounds.right;
    DisposeRectShape(shape);
  }
}

TEST_F(LayoutTest, EmptySubDocumentTakesItsMinimumWidth) {
  SetText(fDoc, std::string("a") + char(7) + "b");
  SetWidth(300);
  SubDocHandle sub = MakeSubDocument("");
  RecordsOf<SubDocument>(sub)->minimumWidth = 20;
  Embed(sub);
  Lines();
  const LineRecord* r = RecordsOf<LineRecord>(BlocksOf(DocRecord(fDoc)->textBlocks)[0].lines);
  EXPECT_EQ(r[1].box.right - r[1].box.left, 20);
  EXPECT_EQ(r[2].box.left, 7 + 20);
  EXPECT_EQ(RecordsOf<SubDocument>(sub)->laidOutWidth, 20);
}

TEST_F(LayoutTest, TableCellsForClicksKeysRangesAndTabs) {
  const char tab = char(Special(kCharTab));
  const char pe = char(Special(kCharParagraphEnd));
  SetText(fDoc, std::string("before") + pe + "aa" + tab + "bb" + tab + "cc" + pe + "after");
  SetWidth(400);
  ParagraphInfo row = DefaultParagraph();
  row.columnCount = 3;
  row.tableWords1[0] = 80;
  row.tableId = NewTableId(fDoc);
  row.tabCount = 3;
  for (int i = 0; i < 3; ++i) row.tabs[i] = TabStop{1, 100, 0, i == 1 ? 77 : 0};
  row.tableWords1[3] = 5;
  int32_t index = AddParagraphInfo(fDoc, nullptr, 9, &row);
  ReplaceRuns(fDoc, true, 7, 16, index);
  InvalidateLayoutFrom(fDoc, 0, GetStyledDocTextLength(fDoc));
  Lines();
  // The second cell under a point.
  int32_t range[2] = {0, 0};
  LongRect rect;
  LongPoint p{15, 105};
  EXPECT_EQ(GetTableCellAtPoint(fDoc, &p, range, &rect, nullptr), 2);
  EXPECT_EQ(range[0], 10);
  EXPECT_EQ(range[1], 13);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.right, 200);
  LongPoint above{2, 5};
  EXPECT_EQ(GetTableCellAtPoint(fDoc, &above, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(GetCellShading(fDoc, 2, &row), 77);
  EXPECT_EQ(GetCellShading(fDoc, 1, &row), 5);
  // The cell-tab key.
  int32_t caret[2] = {8, 8};
  SetSelectionRanges(fDoc, caret, 0, 0, 0);
  RecordsOf<SelectionRecord>(DocRecord(fDoc)->selection)[0].offset = 8;
  MoveCaretToNextCell(fDoc, 0);
  EXPECT_EQ(GetCaretOffset(fDoc), 10);
  MoveCaretToNextCell(fDoc, 1);
  EXPECT_EQ(GetCaretOffset(fDoc), 9);
  // A range from a cell across the table keeps the separators.
  int32_t outsideOnly[2] = {3, 6};
  RecordArray whole = SplitRangeAtCells(fDoc, outsideOnly);
  EXPECT_EQ(whole->count, 1);
  DisposeRecordArray(whole);
  int32_t across[2] = {8, 20};
  RecordArray parts = SplitRangeAtCells(fDoc, across);
  std::vector<int32_t> flat(RecordsOf<int32_t>(parts), RecordsOf<int32_t>(parts) + 2 * parts->count);
  DisposeRecordArray(parts);
  EXPECT_EQ(flat, (std::vector<int32_t>{8, 9, 10, 12, 13, 15, 16, 20}));
  int32_t s = 8;
  int32_t e = 14;
  EXPECT_TRUE(ClipRangeToCell(fDoc, &s, &e));
  EXPECT_EQ(e, 9);
  // Tab stops over a range leave the row alone; kind 0 removes a stop.
  TabStop stop{1, 50, 0, 0};
  int32_t all[2] = {0, GetStyledDocTextLength(fDoc)};
  SetTabOverRange(fDoc, all, &stop, 0);
  EXPECT_EQ(ParagraphInfoAt(fDoc, 0)->tabCount, 1);
  UnlockRecordArray(DocRecord(fDoc)->paragraphs);
  UnlockRecordArray(DocRecord(fDoc)->paragraphRuns);
  EXPECT_EQ(ParagraphInfoAt(fDoc, 8)->tabs[0].position, 100);
  UnlockRecordArray(DocRecord(fDoc)->paragraphs);
  UnlockRecordArray(DocRecord(fDoc)->paragraphRuns);
  TabStop tabs[32];
  int16_t flags[32];
  int32_t origin = -1;
  EXPECT_EQ(GetTabsOverRange(fDoc, all, tabs, flags, &origin), 1);
  EXPECT_EQ(flags[0], -1);
  EXPECT_EQ(origin, 0);
  stop.kind = 0;
  SetTabOverRange(fDoc, all, &stop, 0);
  EXPECT_EQ(ParagraphInfoAt(fDoc, 0)->tabCount, 0);
  UnlockRecordArray(DocRecord(fDoc)->paragraphs);
  UnlockRecordArray(DocRecord(fDoc)->paragraphRuns);
}

}  // namespace

namespace {

TEST_F(LayoutTest, TableCellsWrapAndTheRowTakesItsTallestCell) {
  const char tab = char(Special(kCharTab));
  const char pe = char(Special(kCharParagraphEnd));
  // The first cell holds three lines of 14-pixel words in its 100 pixels.
  SetText(fDoc, std::string("aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo") + tab + "x" + pe + "after");
  SetWidth(400);
  const LineRecord* r = LayOutTableRow(100, {100, 100}, 0, 47);
  // Cell 1: lines at 0, 13, 26, ... within [0, 100).
  int32_t i = 0;
  int32_t cellLines = 0;
  int32_t rowBottom = 0;
  for (; (r[i].cell & 0xFF) == 1; ++i) {
    EXPECT_LE(r[i].box.right, 100 + 7) << i;  // a trailing blank may hang
    if ((r[i].flags & kLineFirst) != 0) ++cellLines;
    rowBottom = std::max(rowBottom, r[i].box.bottom + r[i].rowFill);
  }
  EXPECT_GE(cellLines, 3);
  // Cell 2 stands at the row's top, filled to the row's bottom.
  ASSERT_EQ(r[i].cell & 0xFF, 2);
  EXPECT_EQ(r[i].box.top, r[0].box.top);
  EXPECT_EQ(r[i].box.left, 100);
  EXPECT_EQ(r[i].box.bottom + r[i].rowFill, rowBottom);
  EXPECT_GT(r[i].rowFill, 0);
  // The paragraph after the row starts below the tallest cell.
  while (r[i].flags != kLineTerminator && (r[i].cell & 0xFF) != 0) ++i;
  EXPECT_GE(r[i].box.top, rowBottom);
  EXPECT_EQ(r[i].box.left, 0);
}

}  // namespace

namespace {

TEST_F(LayoutTest, EachCharacterIsMeasuredOncePerLayout) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "word ";
  SetText(fDoc, text);
  SetWidth(140);
  StyleInfo bold;
  std::memcpy(static_cast<void*>(&bold), &StylesOf(fDoc)[0], sizeof(bold));
  bold.attributes[kAttrBold] = 1;
  int32_t boldIndex = AddStyleInfo(fDoc, nullptr, 9, &bold);
  for (int32_t at = 40; at < 500; at += 80) ReplaceRuns(fDoc, false, at, at + 40, boldIndex);
  InvalidateDocPositions(fDoc);
  InvalidateLayoutFrom(fDoc, 0, 500);
  int32_t before = Port()->MeasuredChars();
  Lines();
  // The 500 characters once, and one probe character per style for the chunk size.
  EXPECT_EQ(Port()->MeasuredChars() - before, 500 + 2);
}

}  // namespace
