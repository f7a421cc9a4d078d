// A document for the editing tests: a 350-pixel wide page (50 characters of the fixed-metrics
// port) seen through a 350 x 400 visible area, with helpers to type, read the text and styles
// back and make ranges bold or italic.
#pragma once

#include <string>
#include <vector>

#include "tests/textengine/EngineTestSupport.h"
#include "tests/textengine/StyleEdits.h"

class EditingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LongRect page{0, 0, 1000, 350};
    LongRect visible{0, 0, 400, 350};
    RectShape pageShape = NewRectShape(&fMemory, &page);
    RectShape visibleShape = NewRectShape(&fMemory, &visible);
    fDoc = NewStyledDocWithAreas(&fGlobals, Port(), visibleShape, pageShape, nullptr, 0);
    DisposeRectShape(pageShape);
    DisposeRectShape(visibleShape);
  }
  void TearDown() override {
    if (fDoc != nullptr) DisposeStyledDoc(fDoc);
    EngineTest::TearDown();
  }
  std::string Text(StyledDoc doc = nullptr) const {
    StyledDoc d = doc != nullptr ? doc : fDoc;
    return GetStyledDocText(d, 0, GetStyledDocTextLength(d));
  }
  void Insert(const std::string& text, int32_t offset = -1, int16_t mode = kInsertData, int16_t draw = 0) {
    InsertStyledText(fDoc, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), offset, mode,
                     0, draw);
  }
  // Types one key at a time, as the text view does.
  void Type(const std::string& keys, int16_t modifiers = 0, int16_t draw = 0) {
    for (char c : keys) {
      uint8_t k = uint8_t(c);
      InsertStyledText(fDoc, &k, 1, -1, kInsertTyped, modifiers, draw);
    }
  }
  void Key(SpecialChar which, int16_t modifiers = 0, int16_t draw = 0) {
    uint8_t k = uint8_t(SpecialCharCode(&fGlobals, which));
    InsertStyledText(fDoc, &k, 1, -1, kInsertTyped, modifiers, draw);
  }
  void Select(int32_t start, int32_t end) { SetStyledDocSelection(fDoc, start, end, 0, 0); }
  int32_t Caret() const { return GetCaretOffset(fDoc); }
  // Sets an attribute slot (bold 0, italic 1, ...) over a range.
  void SetAttribute(int32_t start, int32_t end, int attribute, int16_t value, StyledDoc doc = nullptr) {
    SetAttributeOverRange(doc != nullptr ? doc : fDoc, start, end, attribute, value);
  }
  int16_t AttributeAt(int32_t offset, int attribute, StyledDoc doc = nullptr) const {
    StyledDoc d = doc != nullptr ? doc : fDoc;
    StyleInfo* s = StyleInfoAt(d, offset);
    int16_t v = s->attributes[attribute];
    UnlockRecordArray(DocRecord(d)->styles);
    return v;
  }
  // The attribute of every character, as a string of '0' and '1'.
  std::string AttributeMap(int attribute, StyledDoc doc = nullptr) const {
    StyledDoc d = doc != nullptr ? doc : fDoc;
    std::string out;
    for (int32_t i = 0; i < GetStyledDocTextLength(d); ++i) out += AttributeAt(i, attribute, d) != 0 ? '1' : '0';
    return out;
  }
  // Style runs as (start, index) pairs up to the text end, for consistency checks.
  std::vector<int32_t> RunStarts(StyledDoc doc = nullptr) const {
    StyledDoc d = doc != nullptr ? doc : fDoc;
    std::vector<int32_t> out;
    RecordArray runs = DocRecord(d)->styleRuns;
    for (int32_t i = 0; i + 1 < runs->count; ++i) out.push_back(RunsOf(runs)[i].start);
    return out;
  }
  // Every block holds its characters; blocks follow each other from 0; use counts match runs.
  void ExpectConsistent(StyledDoc doc = nullptr) const {
    StyledDoc d = doc != nullptr ? doc : fDoc;
    StyledDocRecord* r = DocRecord(d);
    int32_t at = 0;
    for (int32_t b = 0; b < r->textBlocks->count; ++b) {
      const TextBlock& block = BlocksOf(r->textBlocks)[b];
      EXPECT_EQ(block.start, at) << "block " << b;
      EXPECT_EQ(block.end - block.start, block.chars->count) << "block " << b;
      EXPECT_LE(block.end - block.start, MaxBlockLength(r->globals));
      at = block.end;
    }
    EXPECT_EQ(at, r->textLength);
    for (RecordArray runs : {r->styleRuns, r->paragraphRuns}) {
      const RunRecord* run = RunsOf(runs);
      // The packed records' fields are copied: the checks take their operands by reference.
      EXPECT_EQ(int32_t(run[0].start), 0);
      EXPECT_EQ(int32_t(run[runs->count - 1].start), r->textLength + 2);
      for (int32_t i = 1; i + 1 < runs->count; ++i) EXPECT_LT(int32_t(run[i - 1].start), int32_t(run[i].start));
    }
    std::vector<int32_t> uses(size_t(r->styles->count), 0);
    for (int32_t i = 0; i < r->styleRuns->count; ++i) ++uses[RunsOf(r->styleRuns)[i].index];
    for (int32_t i = 0; i < r->styles->count; ++i) {
      const StyleInfo& s = RecordsOf<StyleInfo>(r->styles)[i];
      if (s.namedStyleId > 0 || s.companion != 0) continue;
      EXPECT_EQ(s.useCount, uses[size_t(i)]) << "style " << i;
    }
  }
  StyledDoc fDoc = nullptr;
};
