// Copy and paste between documents, and undo and redo of typing, deleting keys, cuts, pastes and
// style changes: text and styles come back exactly.
#include <algorithm>
#include <random>

#include "tests/textengine/EditingTestSupport.h"

namespace {

// Collects the extra documents and undo records of a test and frees them in TearDown, so a test
// that an ASSERT ends early leaves none behind. The base goes last, because they were made with
// its globals. In these tests the second argument of PrepareStyledUndo names the coming action: 1
// typing, 2 backspace, 3 cut, 4 forward delete, 5 paste, 6 style change.
class CopyUndoTest : public EditingTest {
 protected:
  void TearDown() override {
    for (StyledDoc d : fOthers) DisposeStyledDoc(d);
    for (UndoHandle u : fUndos) DisposeStyledUndo(u);
    EditingTest::TearDown();
  }
  // Hand in each document once: there is no check for duplicates, and a second entry would be
  // disposed twice. Null passes through, so the caller can still test for it.
  StyledDoc Keep(StyledDoc d) {
    if (d != nullptr) fOthers.push_back(d);
    return d;
  }
  // PrepareStyledUndo can return the record it was given, as it does when a typing run goes on.
  // The search keeps such a record from being listed, and later disposed, more than once.
  UndoHandle KeepUndo(UndoHandle u) {
    if (u != nullptr && std::find(fUndos.begin(), fUndos.end(), u) == fUndos.end()) fUndos.push_back(u);
    return u;
  }
  // A record is 8 bytes, the start and end of one range. Give an even number of values: the array
  // has room for half as many records as there are values, but the loop stores every value. The
  // caller disposes the list.
  RecordArray Pairs(std::initializer_list<int32_t> values) {
    RecordArray list = NewRecordArray(&fMemory, 8, int32_t(values.size() / 2), 0, 0);
    int32_t i = 0;
    for (int32_t v : values) RecordsOf<int32_t>(list)[i++] = v;
    return list;
  }
  static const UndoRecord& Rec(UndoHandle u) { return RecordsOf<UndoRecord>(u)[0]; }
  // Each character shows its offset modulo 10, so the text itself tells where a copied piece came
  // from.
  static std::string Digits(int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; ++i) s += char('0' + i % 10);
    return s;
  }
  // Every style record of a document (without bookkeeping) at each offset: a fingerprint.
  std::vector<std::string> StyleFingerprint(StyledDoc doc) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < GetStyledDocTextLength(doc); ++i) {
      StyleInfo* s = StyleInfoAt(doc, i);
      // The bytes are copied before the style array is unlocked, since the pointer leads into it.
      // They stop at hooks, and what follows that field is not compared.
      out.emplace_back(reinterpret_cast<const char*>(s), size_t(offsetof(StyleInfo, hooks)));
      UnlockRecordArray(DocRecord(doc)->styles);
    }
    return out;
  }
  std::vector<StyledDoc> fOthers;
  std::vector<UndoHandle> fUndos;
};

TEST_F(CopyUndoTest, TwoRangesCopiedKeepTheirPlacesAndStyles) {
  Insert(Digits(50));
  SetAttribute(10, 15, kAttrBold, 1);
  SetAttribute(30, 35, kAttrItalic, 1);
  // The ranges are given last first. The copy still holds them in text order, which the attribute
  // maps show: the bold piece from 10 leads.
  RecordArray pairs = Pairs({30, 35, 10, 15});
  StyledDoc copy = Keep(CopyStyledDocRange(fDoc, pairs));
  DisposeRecordArray(pairs);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Text(copy), "0123401234");
  RecordArray ranges = DocRecord(copy)->copyRanges;
  ASSERT_NE(ranges, nullptr);
  ASSERT_EQ(ranges->count, 2);
  const int32_t* r = RecordsOf<int32_t>(ranges);
  // The ranges are kept relative to the start of the first one: 10 to 15 becomes 0 to 5, and 30 to
  // 35 becomes 20 to 25. The gap of 15 characters between them is remembered but not copied.
  EXPECT_EQ((std::vector<int32_t>{r[0], r[1], r[2], r[3]}), (std::vector<int32_t>{0, 5, 20, 25}));
  EXPECT_EQ(AttributeMap(kAttrBold, copy), "1111100000");
  EXPECT_EQ(AttributeMap(kAttrItalic, copy), "0000011111");
  ExpectConsistent(copy);

  // Pasted into another 200-character text at 100: the pieces land at 100 and 120.
  StyledDoc target = Keep(NewStyledDoc(&fGlobals));
  std::string base(200, '.');
  InsertStyledText(target, reinterpret_cast<const uint8_t*>(base.data()), 200, 0, kInsertData, 0, 0);
  int32_t changes = DocRecord(target)->changeCount;
  // The first piece goes to 100 + 0 and the second to 100 + 20, counted in the text that already
  // holds the first. Ten of the target's own characters or more thus stay between them, and both
  // insertions count as one change.
  PasteStyledDoc(target, copy, 100, 0, 0);
  std::string text = Text(target);
  ASSERT_EQ(text.size(), 210u);
  EXPECT_EQ(text.substr(100, 5), "01234");
  EXPECT_EQ(text.substr(120, 5), "01234");
  EXPECT_EQ(AttributeMap(kAttrBold, target).substr(100, 5), "11111");
  EXPECT_EQ(AttributeMap(kAttrItalic, target).substr(120, 5), "11111");
  EXPECT_EQ(AttributeMap(kAttrBold, target).find('1', 105), std::string::npos);
  EXPECT_EQ(AttributeMap(kAttrItalic, target).substr(0, 120).find('1'), std::string::npos);
  EXPECT_EQ(DocRecord(target)->changeCount, changes + 1);
  ExpectConsistent(target);
}

TEST_F(CopyUndoTest, PastingAnEmptyDocumentCountsOneChange) {
  Insert("abcdef");
  StyledDoc empty = Keep(NewStyledDoc(&fGlobals));
  SetCaretOffset(fDoc, 2);
  int32_t changes = DocRecord(fDoc)->changeCount;
  // The offset -1 stands for the caret or selection. With just a caret the text stays as it is,
  // yet the change is counted; with the selection 1 to 3, the b and c go and that is still one
  // change.
  PasteStyledDoc(fDoc, empty, -1, 0, 0);
  EXPECT_EQ(Text(), "abcdef");
  EXPECT_EQ(DocRecord(fDoc)->changeCount, changes + 1);
  Select(1, 3);
  changes = DocRecord(fDoc)->changeCount;
  PasteStyledDoc(fDoc, empty, -1, 0, 0);
  EXPECT_EQ(Text(), "adef");
  EXPECT_EQ(DocRecord(fDoc)->changeCount, changes + 1);
}

TEST_F(CopyUndoTest, PastedParagraphsKeepTheirFormats) {
  Insert("one\rtwo\r");
  ParagraphInfo p;
  std::memcpy(static_cast<void*>(&p), &ParagraphsOf(fDoc)[0], sizeof(p));
  p.leftIndent = 40;
  int32_t index = AddParagraphInfo(fDoc, nullptr, 9, &p);
  // With true the paragraph runs are replaced; with false, as in the calls with AddStyleInfo, it
  // is the style runs. The range 4 to 8 is the second paragraph with its CR.
  ReplaceRuns(fDoc, true, 4, 8, index);
  Select(0, 8);
  StyledDoc copy = Keep(CopyStyledDocRange(fDoc, nullptr));
  ASSERT_NE(copy, nullptr);
  StyledDoc target = Keep(NewStyledDoc(&fGlobals));
  PasteStyledDoc(target, copy, 0, 0, 0);
  EXPECT_EQ(Text(target), "one\rtwo\r");
  EXPECT_EQ(ParagraphInfoAt(target, 0)->leftIndent, 0);
  EXPECT_EQ(ParagraphInfoAt(target, 5)->leftIndent, 40);
}

TEST_F(CopyUndoTest, CopyTextHonoursTheKind) {
  Insert("abcdef");
  SetAttribute(2, 4, kAttrHidden, 1);
  RecordArray pairs = Pairs({0, 6});
  RecordArray all = CopyStyledDocText(fDoc, pairs, 3);
  EXPECT_EQ(std::string(all->records, all->records + all->count), "abcdef");
  DisposeRecordArray(all);
  // Both calls ask for kind 3, so only this attribute makes the difference: the hidden c and d are
  // copied while hidden text is shown and left out once it is not.
  SetStyledDocAttributes(fDoc, GetStyledDocAttributes(fDoc) | kAttrHideHidden);
  RecordArray shown = CopyStyledDocText(fDoc, pairs, 3);
  EXPECT_EQ(std::string(shown->records, shown->records + shown->count), "abef");
  DisposeRecordArray(shown);
  DisposeRecordArray(pairs);
}

TEST_F(CopyUndoTest, TypingIsUndoneInOneStepAndRedone) {
  Insert("Hello world");
  SetAttribute(6, 11, kAttrBold, 1);
  SetCaretOffset(fDoc, 6);
  UndoHandle undo = nullptr;
  for (char c : std::string("big ")) {
    // Called before each key, with the record of the key before. That lets the four characters
    // gather in one record, whose range grows from 6 to 10.
    undo = KeepUndo(PrepareStyledUndo(fDoc, 1, undo));
    Type(std::string(1, c));
  }
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(Rec(undo).rangeStart, 6);
  EXPECT_EQ(Rec(undo).rangeEnd, 10);
  EXPECT_EQ(Text(), "Hello big world");
  const std::vector<std::string> typedStyles = StyleFingerprint(fDoc);
  int32_t changes = DocRecord(fDoc)->changeCount;
  // The third argument 1 asks for a record that reverses the undo. The redo calls below pass 0 and
  // use no result.
  UndoHandle redo = KeepUndo(PerformStyledUndo(fDoc, undo, 1, 0));
  EXPECT_EQ(Text(), "Hello world");
  EXPECT_EQ(AttributeMap(kAttrBold), "00000011111");
  // Undoing takes the change count down again, so a document can get back to the count it had
  // before the typing.
  EXPECT_EQ(DocRecord(fDoc)->changeCount, changes - 1);
  ASSERT_NE(redo, nullptr);
  PerformStyledUndo(fDoc, redo, 0, 0);
  EXPECT_EQ(Text(), "Hello big world");
  EXPECT_EQ(StyleFingerprint(fDoc), typedStyles);
  ExpectConsistent();
}

TEST_F(CopyUndoTest, BackspacesOverTwoStylesComeBackWithTheirStyles) {
  Insert("abcdef");
  SetAttribute(3, 6, kAttrItalic, 1);
  const std::vector<std::string> before = StyleFingerprint(fDoc);
  SetCaretOffset(fDoc, 5);
  UndoHandle undo = nullptr;
  for (int i = 0; i < 3; ++i) {
    // The record must be prepared while the character is still there, since its text and style are
    // saved from the document. The keys take away e, then d, then c, and the record has to put
    // them back in reading order.
    undo = KeepUndo(PrepareStyledUndo(fDoc, 2, undo));
    Key(kCharBackspace);
  }
  EXPECT_EQ(Text(), "abf");
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(Rec(undo).deletedChars->count, 3);
  // The c is plain, while d and e share the italic style: three characters but only two style
  // runs.
  EXPECT_EQ(Rec(undo).savedStyles->count, 2);
  UndoHandle redo = KeepUndo(PerformStyledUndo(fDoc, undo, 1, 0));
  EXPECT_EQ(Text(), "abcdef");
  EXPECT_EQ(StyleFingerprint(fDoc), before);
  ASSERT_NE(redo, nullptr);
  PerformStyledUndo(fDoc, redo, 0, 0);
  EXPECT_EQ(Text(), "abf");
  ExpectConsistent();
}

TEST_F(CopyUndoTest, ForwardDeletesAreUndoneInOrder) {
  Insert("abcdef");
  SetAttribute(0, 2, kAttrBold, 1);
  const std::vector<std::string> before = StyleFingerprint(fDoc);
  SetCaretOffset(fDoc, 1);
  UndoHandle undo = nullptr;
  for (int i = 0; i < 3; ++i) {
    // Here the caret stays at 1 and b, c and d go in reading order, so each new character belongs
    // behind those already saved, the reverse of backspacing. The b is bold and the others are
    // not, which would show a wrong order in the styles too.
    undo = KeepUndo(PrepareStyledUndo(fDoc, 4, undo));
    Key(kCharForwardDelete);
  }
  EXPECT_EQ(Text(), "aef");
  PerformStyledUndo(fDoc, undo, 0, 0);
  EXPECT_EQ(Text(), "abcdef");
  EXPECT_EQ(StyleFingerprint(fDoc), before);
}

TEST_F(CopyUndoTest, BackspaceAtTheStartRecordsNothing) {
  Insert("abc");
  SetCaretOffset(fDoc, 0);
  // There is no character before offset 0, so there is nothing to save and the result is null.
  EXPECT_EQ(PrepareStyledUndo(fDoc, 2, nullptr), nullptr);
}

TEST_F(CopyUndoTest, CutAndPasteAreUndoneAndRedone) {
  Insert("one two three");
  SetAttribute(4, 7, kAttrBold, 1);
  const std::vector<std::string> original = StyleFingerprint(fDoc);
  Select(4, 8);
  // The undo record and the clip are both made before the deletion, because both take their text
  // from the selection 4 to 8.
  UndoHandle cut = KeepUndo(PrepareStyledUndo(fDoc, 3, nullptr));
  StyledDoc clip = Keep(CopyStyledDocRange(fDoc, nullptr));
  DeleteStyledText(fDoc, nullptr, 0);
  EXPECT_EQ(Text(), "one three");
  UndoHandle recut = KeepUndo(PerformStyledUndo(fDoc, cut, 1, 0));
  EXPECT_EQ(Text(), "one two three");
  EXPECT_EQ(StyleFingerprint(fDoc), original);
  ASSERT_NE(recut, nullptr);
  PerformStyledUndo(fDoc, recut, 0, 0);
  EXPECT_EQ(Text(), "one three");

  // Paste the cut text at the end; undo removes it, redo puts it back with its style.
  SetCaretOffset(fDoc, 9);
  // For a paste, the last argument is the document about to be pasted; for typing and deleting
  // keys, it is the record to carry on.
  UndoHandle paste = KeepUndo(PrepareStyledUndo(fDoc, 5, clip));
  PasteStyledDoc(fDoc, clip, -1, 0, 0);
  EXPECT_EQ(Text(), "one threetwo ");
  // The cut text was "two " with only the word in bold, so its blank comes back plain.
  EXPECT_EQ(AttributeMap(kAttrBold).substr(9), "1110");
  UndoHandle repaste = KeepUndo(PerformStyledUndo(fDoc, paste, 1, 0));
  EXPECT_EQ(Text(), "one three");
  ASSERT_NE(repaste, nullptr);
  PerformStyledUndo(fDoc, repaste, 0, 0);
  EXPECT_EQ(Text(), "one threetwo ");
  EXPECT_EQ(AttributeMap(kAttrBold).substr(9), "1110");
  ExpectConsistent();
}

TEST_F(CopyUndoTest, StyleChangeUndoneAndRedone) {
  Insert("abcdef");
  // PrepareStyledUndo has no argument for a range. The selection tells it which styles to save
  // before SetAttribute alters them.
  Select(1, 4);
  UndoHandle undo = KeepUndo(PrepareStyledUndo(fDoc, 6, nullptr));
  SetAttribute(1, 4, kAttrBold, 1);
  const std::vector<std::string> after = StyleFingerprint(fDoc);
  EXPECT_EQ(AttributeMap(kAttrBold), "011100");
  UndoHandle redo = KeepUndo(PerformStyledUndo(fDoc, undo, 1, 0));
  EXPECT_EQ(AttributeMap(kAttrBold), "000000");
  ASSERT_NE(redo, nullptr);
  PerformStyledUndo(fDoc, redo, 0, 0);
  EXPECT_EQ(StyleFingerprint(fDoc), after);
  ExpectConsistent();
}

}  // namespace

namespace {

class TableCopyTest : public CopyUndoTest {
 protected:
  // Makes [start, end) a three-cell table row.
  void MakeRow(StyledDoc doc, int32_t start, int32_t end) {
    ParagraphInfo p;
    std::memcpy(static_cast<void*>(&p), &ParagraphsOf(doc)[0], sizeof(p));
    p.columnCount = 3;
    p.tableId = 1;
    int32_t index = AddParagraphInfo(doc, nullptr, 9, &p);
    ReplaceRuns(doc, true, start, end, index);
    NormalizeStyledDocRuns(doc, 0, 1);
  }
};

TEST_F(TableCopyTest, ACopyOfPartOfARowIsCompletedToTheWholeRow) {
  Insert("a\tb\tc\rafter");
  MakeRow(fDoc, 0, 6);
  // The range 2 to 5 is "b\tc", the second and third cells without the row's end.
  RecordArray pairs = Pairs({2, 5});
  StyledDoc copy = Keep(CopyStyledDocRange(fDoc, pairs));
  DisposeRecordArray(pairs);
  ASSERT_NE(copy, nullptr);
  // The missing first cell comes back empty, the row gets its end and a plain paragraph follows.
  EXPECT_EQ(Text(copy), "\tb\tc\r\r");
  EXPECT_NE(ParagraphInfoAt(copy, 0)->columnCount, 0);
  EXPECT_EQ(ParagraphInfoAt(copy, 5)->columnCount, 0);
}

TEST_F(TableCopyTest, PastingIntoARowFillsCellAfterCell) {
  Insert("a\tb\tc\r");
  MakeRow(fDoc, 0, 6);
  StyledDoc source = Keep(NewStyledDoc(&fGlobals));
  InsertStyledText(source, reinterpret_cast<const uint8_t*>("X\tY"), 3, 0, kInsertData, 0, 0);
  SetCaretOffset(fDoc, 0);
  PasteStyledDoc(fDoc, source, -1, 0, 0);
  // The tab in the pasted text moves on to the next cell and is not inserted. X goes before the a
  // and Y before the b, and the row keeps its two tabs and three cells.
  EXPECT_EQ(Text(), "Xa\tYb\tc\r");
}

}  // namespace

namespace {

// Random edits against a plain string: typing, deleting keys, range deletions, styles, copies
// pasted elsewhere, and undo and redo of each typing run; the text and every run stay consistent.
class RandomEditTest : public CopyUndoTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RandomEditTest, RandomEditsKeepTextRunsAndUndoConsistent) {
  // The generator's numbers are laid down by the standard, and they are reduced with a plain
  // remainder instead of a library distribution, whose results may differ from one library to the
  // next.
  std::mt19937 random(GetParam());
  std::string model;
  // Both ends are included, so an offset can also be the end of the text. For an empty text the
  // result is 0.
  auto pick = [&](int32_t n) { return n <= 0 ? 0 : int32_t(random() % uint32_t(n + 1)); };
  for (int step = 0; step < 600; ++step) {
    const int32_t length = int32_t(model.size());
    switch (random() % 7) {
      case 0: {  // a typing run, undone and redone
        int32_t at = pick(length);
        SetCaretOffset(fDoc, at);
        std::string typed;
        // The nine characters include a blank and a CR, so typing also makes new words and new
        // paragraphs.
        for (int i = 0, n = 1 + int(random() % 12); i < n; ++i) typed += "abc de\rfg"[random() % 9];
        UndoHandle undo = nullptr;
        for (char c : typed) {
          undo = KeepUndo(PrepareStyledUndo(fDoc, 1, undo));
          Type(std::string(1, c));
        }
        model.insert(size_t(at), typed);
        ASSERT_EQ(Text(), model);
        // About half of the runs are taken back. The redo follows at once, so the model need not
        // change and serves for the check at the end of the step.
        if (random() % 2 == 0) {
          UndoHandle redo = KeepUndo(PerformStyledUndo(fDoc, undo, 1, 0));
          ASSERT_EQ(Text(), model.substr(0, size_t(at)) + model.substr(size_t(at) + typed.size()));
          PerformStyledUndo(fDoc, redo, 0, 0);
          ASSERT_EQ(Text(), model);
        }
        break;
      }
      case 1: {  // backspaces, undone and redone
        int32_t at = pick(length);
        SetCaretOffset(fDoc, at);
        const std::string before = model;
        UndoHandle undo = nullptr;
        int n = 1 + int(random() % 5);
        // Stops at the start of the text, where backspace has nothing to delete. When the caret is
        // at 0 from the outset, no record is made and the undo below is passed over.
        for (int i = 0; i < n && at > 0; ++i, --at) {
          undo = KeepUndo(PrepareStyledUndo(fDoc, 2, undo));
          Key(kCharBackspace);
          model.erase(size_t(at - 1), 1);
        }
        if (undo != nullptr && random() % 2 == 0) {
          UndoHandle redo = KeepUndo(PerformStyledUndo(fDoc, undo, 1, 0));
          ASSERT_EQ(Text(), before) << "step " << step;
          PerformStyledUndo(fDoc, redo, 0, 0);
        }
        break;
      }
      case 2: {  // forward deletes
        int32_t at = pick(length);
        SetCaretOffset(fDoc, at);
        // The offset stays the same, because the text behind it closes up after each deletion. The
        // model's current size ends the loop when the text runs out.
        for (int i = 0, n = 1 + int(random() % 5); i < n && at < int32_t(model.size()); ++i) {
          Key(kCharForwardDelete);
          model.erase(size_t(at), 1);
        }
        break;
      }
      case 3: {  // a range deleted
        int32_t a = pick(length);
        int32_t b = pick(length);
        DeleteStyledRange(fDoc, std::min(a, b), std::max(a, b), 0);
        model.erase(size_t(std::min(a, b)), size_t(std::abs(a - b)));
        break;
      }
      case 4: {  // a style over a range
        int32_t a = pick(length);
        int32_t b = pick(length);
        // Styles do not alter the text, so the model stays as it is; the runs are checked by
        // ExpectConsistent below.
        SetAttribute(std::min(a, b), std::max(a, b), int(random() % 3), int16_t(random() % 2));
        break;
      }
      case 5: {  // a range copied and pasted elsewhere
        int32_t a = pick(length);
        int32_t b = pick(length);
        // An empty range leaves nothing to copy, while the lines below need a copy that is not
        // null.
        if (a == b) break;
        Select(std::min(a, b), std::max(a, b));
        StyledDoc copy = CopyStyledDocRange(fDoc, nullptr);
        ASSERT_NE(copy, nullptr);
        int32_t at = pick(length);
        SetCaretOffset(fDoc, at);
        PasteStyledDoc(fDoc, copy, -1, 0, 0);
        DisposeStyledDoc(copy);
        // substr makes its own string before insert alters the model, so the piece is right even
        // when it is pasted into its own range. The copy in the document was likewise taken before
        // the paste.
        model.insert(size_t(at), model.substr(size_t(std::min(a, b)), size_t(std::abs(a - b))));
        break;
      }
      default: {  // data inserted in one piece
        int32_t at = pick(length);
        // Now and then enough to fill blocks, so that edits cross block boundaries.
        std::string data = Digits(int32_t(random() % 10 == 0 ? random() % 6000 : random() % 40));
        Insert(data, at);
        model.insert(size_t(at), data);
        break;
      }
    }
    ASSERT_EQ(Text(), model) << "step " << step;
    ExpectConsistent();
    // Laid out block by block (as drawing does), every block's lines cover its characters in order.
    RecordArray blocks = DocRecord(fDoc)->textBlocks;
    for (int32_t b = 0; b < blocks->count; ++b) {
      LayOutTextBlockIfNeeded(fDoc, b);
      // Fetched again after the layout, and the count is read anew on each turn, because laying
      // out a block may change the block array.
      blocks = DocRecord(fDoc)->textBlocks;
      const TextBlock& block = BlocksOf(blocks)[b];
      const LineRecord* lines = RecordsOf<LineRecord>(block.lines);
      int32_t t = 0;
      // The list of lines ends with a terminator record. Offsets count from the start of the
      // block, so the terminator's must equal the block's length; equal neighbours are allowed,
      // for a line may be empty.
      while (lines[t].flags != kLineTerminator) {
        if (t > 0) EXPECT_GE(lines[t].offset, lines[t - 1].offset) << "step " << step;
        ++t;
      }
      EXPECT_EQ(lines[t].offset, block.end - block.start) << "step " << step << " block " << b;
    }
    // The EXPECT checks do not end the test, so it stops here after the first bad step, before
    // later edits pile further failures on the one that matters.
    if (HasFailure()) return;
  }
}

// Each seed becomes a test of its own, with 600 steps on a fresh document, so one failing sequence
// can be run alone.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditTest, ::testing::Values(20261214u, 1u, 2u, 3u, 4u, 5u, 6u, 7u));

}  // namespace
