// Copy and paste between styled-text documents: a copy is a new document holding the copied
// ranges with their styles, paragraphs, markers and sub-documents and the ranges it came from;
// pasting inserts such a document at an offset, adding the records it needs, each piece at its
// place relative to the first. Also the text of ranges alone, and tables kept whole in copies and
// pastes.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/core/ScopeGuard.h"
#include "textengine/Layout.h"

namespace {

// Moves text and its formatting from one document to another. For each range the characters go in
// first, since the style, paragraph and marker copies that follow work on offsets in the target;
// each of them shifts source positions by the distance between the two ranges. CopyStyledDocRange
// stores its ranges, counted from the first one, in the new document's copyRanges, and
// PasteStyledDocWithUndoFlag reads them to spread the pieces out again. Both set kStateCopying
// while pieces go in and normalize the runs afterwards. Records are added to the target before a
// run refers to them, because indexes belong to one document.
constexpr int32_t kWaitThreshold = 24000;

void Wait(StyledDoc doc, int16_t verb, int32_t done, int32_t total) {
  // The hook is called only for totals above the threshold, so small copies run without progress
  // calls.
  if (total > kWaitThreshold) DocRecord(doc)->hooks.wait(doc, verb, done, total);
}

bool BlockHasSubDocuments(StyledDoc doc, int32_t offset) {
  TextBlock* block = FindTextBlock(doc, offset, nullptr, 0, 0);
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  return block->subDocuments != nullptr && block->subDocuments->count > 0;
}

bool HiddenAllowed(StyledDoc doc, const StyleInfo& style) {
  // Hidden text is refused only if the document also has the attribute that hides it.
  return (DocRecord(doc)->attributes & kAttrHideHidden) == 0 || style.attributes[kAttrHidden] == 0;
}

// Whether a piece of a style run passes the copy-kind test of CopyStyledDocText.
bool PassesKind(StyledDoc doc, StyleWalker& walker, const uint8_t* chars, int32_t count, int16_t kind) {
  const StyleInfo& s = *walker.style;
  auto kind1 = [&]() { return s.unitLength == 0; };
  auto kind2 = [&]() {
    // One character with either bit rejects the whole piece. The text offset is passed as -1, so
    // DefaultCharInfoHook does not look for a change of script after the character.
    for (int32_t i = 0; i < count; ++i)
      if ((s.hooks.charInfo(doc, &walker, chars, -1, 0, count, i, 0x3000000) & 0x3000000) != 0) return false;
    return true;
  };
  switch (kind) {
    case 1: return kind1();
    case 2: return kind2();
    case 3: return HiddenAllowed(doc, s);
    case 4: return HiddenAllowed(doc, s) && kind1();
    case 5: return HiddenAllowed(doc, s) && kind2();
    // Kinds outside 1 to 5 let everything through.
    default: return true;
  }
}

// Inserts source characters [from, to) into the target at offset, block piece by block piece.
int32_t InsertSourceChars(StyledDoc target, StyledDoc source, int32_t from, int32_t to, int32_t at,
                          int16_t verb, int32_t* done, int32_t total, bool cells) {
  // The result is the sum of the pieces handled, which is less than the range when the source
  // gives no more text. Callers build their target range from it.
  int32_t inserted = 0;
  while (from < to) {
    RecordArray chars = nullptr;
    int32_t count = 0;
    if (BlockHasSubDocuments(source, from)) InvalidateDocPositions(target);
    const uint8_t* p = GetTextPointerAt(source, from, &chars, &count);
    if (p == nullptr || count <= 0) break;
    // A step ends with the source block or the range, whichever comes first: with 300 bytes left
    // in the block and 1000 wanted, it takes 300 and goes on in the next block.
    int32_t n = std::min(count, to - from);
    // The bytes are copied out so that the source array can be unlocked before the insertion, and
    // no pointer into it is used after that.
    std::vector<uint8_t> piece(p, p + n);
    UnlockRecordArray(chars);
    // A copy (verb 1) reports on the source before the insertion; a paste (verb 2) reports on the
    // target after it.
    if (verb == 1) Wait(source, 1, *done, total);
    // Only pastes pass cells as true. Text that lands in a table cell is spread over the cells
    // instead of adding its separators to the row.
    if (cells && IsInTableCell(target, at)) {
      PasteIntoTableCells(target, at, piece.data(), n);
    } else {
      InsertStyledText(target, piece.data(), n, at, kInsertData, 0, 0);
    }
    *done += n;
    if (verb == 2) Wait(target, 2, *done, total);
    from += n;
    at += n;
    inserted += n;
  }
  return inserted;
}

}  // namespace

// ---- records between documents ------------------------------------------------------------------

int32_t MergeStyleIntoDoc(StyledDoc source, StyledDoc target, int16_t verb, const StyleInfo* style) {
  // Works on a copy, so the source's record stays as it is while the font, named style and flags
  // are changed to suit the target. The result is the style's index in the target.
  StyleInfo s;
  std::memcpy(static_cast<void*>(&s), style, sizeof(StyleInfo));
  int32_t named = s.attributes[kAttrNamedStyle];
  if (named != 0) {
    StyleInfo* definition = FindNamedStyle(source, named, nullptr);
    if (definition != nullptr) {
      StyleInfo n;
      std::memcpy(static_cast<void*>(&n), definition, sizeof(StyleInfo));
      FontInfo f = *StyleFont(source, &n);
      // The font index has to be the target's before the search for a matching named style, which
      // looks among the target's records. A negative result from AddFontInfo becomes font 0.
      n.fontIndex = int16_t(std::max<int32_t>(0, AddFontInfo(target, &f)));
      // A matching definition already in the target is used again; a new one is added only when
      // there is none.
      int32_t id = FindMatchingNamedStyle(target, nullptr, &n);
      if (id == 0) id = AddNamedStyle(target, &n, nullptr);
      s.attributes[kAttrNamedStyle] = int16_t(id);
    }
  }
  // Read through the untouched style, whose font index still belongs to the source.
  FontInfo font = *StyleFont(source, style);
  s.fontIndex = int16_t(std::max<int32_t>(0, AddFontInfo(target, &font)));
  // Of the record flags only the kept ones go along; the others belong to the record in its old
  // document.
  s.recordFlags &= kRecordFlagsKept;
  return AddStyleInfo(target, source, verb, &s);
}

void CopyStyleRuns(StyledDoc target, StyledDoc source, const StyleInfo* fallback, int16_t verb,
                   const int32_t* sourceRange, const int32_t* targetRange) {
  const int32_t sourceStart = sourceRange[0];
  const int32_t sourceEnd = sourceRange[1];
  const int32_t targetStart = targetRange[0];
  const int32_t shift = targetStart - sourceStart;
  CopySubDocumentsOfRange(source, target, sourceRange, targetStart);
  MaintainTextBlocks(target);
  // Maps source style indexes to target ones, so a style used by several runs is merged once per
  // call.
  std::map<int32_t, int32_t> translated;
  const std::vector<RunPiece> pieces = RunPiecesIn(source, false, sourceStart, sourceEnd);
  for (const RunPiece& p : pieces) {
    auto it = translated.find(p.index);
    int32_t index = 0;
    if (it == translated.end()) {
      StyleInfo s;
      // An index past the end of the style list falls back to record 0.
      int32_t sourceIndex = p.index < DocRecord(source)->styles->count ? p.index : 0;
      std::memcpy(static_cast<void*>(&s), &StylesOf(source)[sourceIndex], sizeof(StyleInfo));
      index = MergeStyleIntoDoc(source, target, verb, &s);
      translated[p.index] = index;
    } else {
      index = it->second;
    }
    // With a source range starting at 100 and a target range at 40 the shift is -60, so a run from
    // 120 to 150 sets the target's 60 to 90.
    ReplaceRuns(target, false, p.start + shift, p.end + shift, index);
    StyleInfo& added = StylesOf(target)[index];
    if ((added.styleFlags & 0x0200) != 0) {
      TextBlock* block = FindTextBlock(target, p.start + shift, nullptr, 0, 1);
      UnlockRecordArray(DocRecord(target)->textBlocks);
      const uint8_t* chars = block->chars->records + (p.start + shift - block->start);
      // The characters are passed as a pointer into one block, so the count is cut off at the
      // block's end even when the run goes on.
      int32_t count = std::min(p.end - p.start, block->end - (p.start + shift));
      added.hooks.runNotice0(0, target, verb, &added, p.start + shift, p.start + shift, chars, count);
    }
  }
  (void)fallback;
}

void CopyParagraphRuns(StyledDoc target, StyledDoc source, const int32_t* sourceRange,
                       const int32_t* targetRange, int16_t undoFlag) {
  // Formatting is set on whole target paragraphs, so each piece is first widened or narrowed to
  // paragraph bounds. Pieces for which no whole paragraph remains are skipped.
  const int32_t sourceStart = sourceRange[0];
  const int32_t sourceEnd = sourceRange[1];
  const int32_t shift = targetRange[0] - sourceStart;
  const bool forUndo = (DocRecord(source)->stateFlags & kStatePreparingUndo) != 0;
  const std::vector<RunPiece> pieces = RunPiecesIn(source, true, sourceStart, sourceEnd);
  bool firstPiece = true;
  for (const RunPiece& p : pieces) {
    int32_t at = p.start + shift;
    int32_t last = p.end + shift - 1;
    int32_t ps = 0;
    int32_t pe = 0;
    GetParagraphBounds(target, at, &ps, &pe);
    int32_t from = ps;
    // A piece that begins inside a paragraph starts with the next one, so the paragraph it joins
    // keeps its formatting. Suppose target paragraphs 0 to 50 and 50 to 80, and a piece from 20 to
    // 80: only 50 to 80 is set. With undoFlag the first piece takes the joined paragraph as well.
    if (ps < at && (!firstPiece || undoFlag == 0)) from = pe;
    int32_t lastStart = 0;
    int32_t to = 0;
    GetParagraphBounds(target, last, &lastStart, &to);
    firstPiece = false;
    // A last paragraph that reaches past the inserted range also holds text of the target, so the
    // piece is passed over unless the source was made for undo.
    const bool endsInside = to <= targetRange[1];
    if (!(forUndo || endsInside) || to <= from) continue;
    ParagraphInfo paragraph;
    int32_t sourceIndex = p.index < DocRecord(source)->paragraphs->count ? p.index : 0;
    std::memcpy(static_cast<void*>(&paragraph), &ParagraphsOf(source)[sourceIndex], sizeof(ParagraphInfo));
    paragraph.recordFlags &= kRecordFlagsKept;
    int32_t index = AddParagraphInfo(target, source, 9, &paragraph);
    ReplaceRuns(target, true, from, to, index);
  }
  // A copy made for undo that ends at a paragraph start carries that paragraph too.
  if (forUndo && sourceEnd < DocRecord(source)->textLength) {
    int32_t ps = 0;
    GetParagraphBounds(source, sourceEnd, &ps, nullptr);
    if (ps == sourceEnd) {
      ParagraphInfo* p = ParagraphInfoAt(source, sourceEnd);
      UnlockRecordArray(DocRecord(source)->paragraphs);
      ParagraphInfo paragraph;
      std::memcpy(static_cast<void*>(&paragraph), p, sizeof(ParagraphInfo));
      paragraph.recordFlags &= kRecordFlagsKept;
      int32_t index = AddParagraphInfo(target, source, 9, &paragraph);
      int32_t end = targetRange[1];
      StyledDocRecord* t = DocRecord(target);
      // At the end of the target there are no characters for ReplaceRuns to cover, so the run list
      // is changed directly, and the use counts have to be kept here too.
      if (end >= t->textLength) {
        RecordArray tr = t->paragraphRuns;
        RunRecord& lastRun = RunsOf(tr)[tr->count - 2];
        if (lastRun.start == end || t->textLength == end) {
          int32_t k = 0;
          RunRecord* r = FindRun(tr, end, &k);
          UnlockRecordArray(tr);
          if (r->start == end) {
            // The old use is given up before the index is overwritten, since the old index is
            // needed for it.
            AddParagraphUse(target, r->index, -1);
            r->index = uint16_t(index);
            AddParagraphUse(target, index, 1);
          } else if ((t->attributes & kAttrEndsWithParagraph) != 0) {
            // The new run goes right after the one that covers the end, which keeps the list in
            // order of start.
            auto* fresh = static_cast<RunRecord*>(InsertRecords(tr, k + 1, 1));
            fresh->start = end;
            fresh->index = uint16_t(index);
            UnlockRecordArray(tr);
            AddParagraphUse(target, index, 1);
          }
        }
      } else {
        int32_t pe = 0;
        GetParagraphBounds(target, end, nullptr, &pe);
        // With text after the end, the paragraph that starts there takes the formatting as a
        // whole.
        ReplaceRuns(target, true, end, pe, index);
      }
    }
  }
}

void CopyMarkerRuns(StyledDoc target, RecordArray targetList, RecordArray sourceList, const int32_t* sourceRange,
                    const int32_t* targetRange) {
  const int32_t shift = targetRange[0] - sourceRange[0];
  // Copies are collected first, so the insertions below cannot disturb the records being read.
  std::vector<MarkerRun> copies;
  // The last record closes the list and is not a marker, so it is left out.
  for (int32_t i = 0; i + 1 < sourceList->count; ++i) {
    const MarkerRun& m = RecordsOf<MarkerRun>(sourceList)[i];
    // Only markers that lie wholly inside the range go along: for a range from 100 to 200, one
    // from 90 to 120 is dropped.
    if (m.start < sourceRange[0] || m.end > sourceRange[1]) continue;
    copies.push_back(m);
  }
  for (MarkerRun m : copies) {
    m.start += shift;
    m.end += shift;
    // The long name is a separate array, so the copy needs its own, owned by the target document.
    // The key is also made new, for the target's list.
    if (m.longName != nullptr) m.longName = DuplicateRecordArrayForOwner(m.longName, DocRecord(target)->docId);
    m.key = NewMarkerKey(targetList);
    int32_t at = 0;
    // The new marker goes after those with the same or a smaller start and before the closing
    // record, so the list stays sorted and equal starts keep their order.
    FindMarkerRun(targetList, m.start, &at);
    UnlockRecordArray(targetList);
    while (at < targetList->count - 1 && RecordsOf<MarkerRun>(targetList)[at].start <= m.start) ++at;
    auto* slot = static_cast<MarkerRun*>(InsertRecords(targetList, at, 1));
    *slot = m;
    UnlockRecordArray(targetList);
  }
}

// ---- tables in copies and pastes ----------------------------------------------------------------

bool PasteIntoTableCells(StyledDoc doc, int32_t offset, const uint8_t* chars, int32_t length) {
  // Separators in the pasted text are not inserted; each one moves the position past a separator
  // that the table already has. The result is false when the table has no further cell, and the
  // rest of the text is then left out.
  StyledTextGlobals* g = DocGlobals(doc);
  const uint8_t tab = uint8_t(SpecialCharCode(g, kCharTab));
  const uint8_t pe = uint8_t(SpecialCharCode(g, kCharParagraphEnd));
  int32_t table[2] = {0, 0};
  GetTableRange(doc, offset, table);
  int32_t at = offset;
  int32_t i = 0;
  while (i < length) {
    int32_t j = i;
    while (j < length && chars[j] != tab && chars[j] != pe) ++j;
    if (j > i) InsertStyledText(doc, chars + i, j - i, at, kInsertData, 0, 0);
    at += j - i;
    // The table's end moves with each insertion, so that the search below still reaches its last
    // cell.
    table[1] += j - i;
    if (j >= length) break;
    // Past the target's next separator: the next paragraph end after a source paragraph end.
    const bool rowEnd = chars[j] == pe;
    std::string rest = GetStyledDocText(doc, at, table[1]);
    // Pasting x, tab, y at the start of a row A, tab, B: after x the position is 1, the tab is
    // found 1 further on, and the position becomes 3, just before B. A source tab also stops at a
    // paragraph end, so a row that is too long goes on in the next one.
    size_t k = rowEnd ? rest.find(char(pe)) : rest.find_first_of(std::string{char(tab), char(pe)});
    if (k == std::string::npos) return false;
    at += int32_t(k) + 1;
    i = j + 1;
    if (at >= table[1]) return false;
  }
  return true;
}

void CompleteTableRows(StyledDoc doc) {
  // Makes a copy's first and last rows whole by adding empty cells, then puts a plain paragraph
  // after the table. Does nothing for an empty document.
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  const uint8_t tab = uint8_t(SpecialCharCode(g, kCharTab));
  const uint8_t pe = uint8_t(SpecialCharCode(g, kCharParagraphEnd));
  if (d->textLength == 0) return;
  // A copy that starts in a row: the cells before it come back as empty cells.
  if (ParagraphInfo* p = TableParagraphAt(doc, 0)) {
    int32_t cells = TableCellCount(p);
    UnlockRecordArray(DocRecord(doc)->paragraphs);
    int32_t end = 0;
    GetParagraphBounds(doc, 0, nullptr, &end);
    std::string line = GetStyledDocText(doc, 0, end);
    int32_t tabs = int32_t(std::count(line.begin(), line.end(), char(tab)));
    // A whole row has one tab fewer than cells. With 4 cells and one tab in the line, 2 tabs are
    // missing; the number is held between 0 and 32.
    int32_t missing = std::clamp(cells - 1 - tabs, 0, 32);
    if (missing > 0) {
      std::vector<uint8_t> fill(size_t(missing), tab);
      InsertStyledText(doc, fill.data(), missing, 0, kInsertData, 0, 0);
    }
  }
  // Fetched again because the text may have grown; last has to be taken from the new length.
  d = DocRecord(doc);
  int32_t last = d->textLength - 1;
  if (ParagraphInfo* p = TableParagraphAt(doc, last)) {
    int32_t cells = TableCellCount(p);
    ParagraphInfo plain;
    // Copied while the record is still locked, to serve later as the base of the closing
    // paragraph.
    std::memcpy(static_cast<void*>(&plain), p, sizeof(ParagraphInfo));
    UnlockRecordArray(DocRecord(doc)->paragraphs);
    int32_t start = 0;
    GetParagraphBounds(doc, last, &start, nullptr);
    std::string line = GetStyledDocText(doc, start, DocRecord(doc)->textLength);
    bool ended = !line.empty() && uint8_t(line.back()) == pe;
    int32_t tabs = int32_t(std::count(line.begin(), line.end(), char(tab)));
    // The tabs added above are counted here. If the copy lies within one row, the first step has
    // already filled it and nothing is missing now.
    int32_t missing = std::clamp(cells - 1 - tabs, 0, 32);
    std::vector<uint8_t> fill(size_t(missing), tab);
    // Empty cells go before the row's paragraph end when there is one: with 3 cells, a row holding
    // only A and its end becomes A, tab, tab, end.
    int32_t at = DocRecord(doc)->textLength - (ended ? 1 : 0);
    if (missing > 0) InsertStyledText(doc, fill.data(), missing, at, kInsertData, 0, 0);
    if (!ended) {
      InsertStyledText(doc, &pe, 1, DocRecord(doc)->textLength, kInsertData, 0, 0);
    }
    // A last paragraph without tab stops, columns or borders ends the copy.
    int32_t end = DocRecord(doc)->textLength;
    InsertStyledText(doc, &pe, 1, end, kInsertData, 0, 0);
    plain.tabCount = 0;
    std::memset(plain.tabs, 0, sizeof(plain.tabs));
    plain.columnCount = 0;
    plain.tableWord = 0;
    plain.tabSum = 0;
    std::memset(plain.tableWords1, 0, sizeof(plain.tableWords1));
    plain.tableId = 0;
    std::memset(plain.tableWords2, 0, sizeof(plain.tableWords2));
    plain.recordFlags &= kRecordFlagsKept;
    int32_t index = AddParagraphInfo(doc, nullptr, 9, &plain);
    // The range runs from the old end to the new one, so it covers just the paragraph end added
    // last, and the table's rows keep their formatting.
    ReplaceRuns(doc, true, end, DocRecord(doc)->textLength, index);
    NormalizeStyledDocRuns(doc, 0, 1);
  }
}

// ---- copying ------------------------------------------------------------------------------------

StyledDoc CopyStyledDocRange(StyledDoc doc, RecordArray pairs) {
  RecordMemoryGlobals* memory = DocMemory(doc);
  RecordArray ranges = nullptr;
  StyledDoc copy = nullptr;
  // The frame is popped on the early return, on success and in the handler, before the function
  // returns.
  StyledTryFrame frame(memory);
  try {
    ranges = RangeListOf(doc, pairs);
    if (ranges == nullptr || ranges->count == 0) {
      frame.Pop();
      DisposeRecordArrayIfAny(ranges);
      return nullptr;
    }
    int32_t total = 0;
    for (int32_t i = 0; i < ranges->count; ++i)
      total += RecordsOf<int32_t>(ranges)[2 * i + 1] - RecordsOf<int32_t>(ranges)[2 * i];
    copy = NewStyledDoc(DocRecord(doc)->globals);
    if (copy == nullptr) ThrowStyledError(memory, kStyledMemFull, nullptr);
    StyledDocRecord* c = DocRecord(copy);
    c->insertionStyle = -1;
    // The copy takes over kStatePreparingUndo because CopyParagraphRuns tests its source: when the
    // copy is pasted later, it is the source.
    c->stateFlags |= DocRecord(doc)->stateFlags & (kStatePreparingUndo | kStateCopying);
    c->stateFlags |= kStateCopying;
    int32_t done = 0;
    // Read before the loop, which turns the first pair's own start into 0.
    const int32_t first = RecordsOf<int32_t>(ranges)[0];
    for (int32_t i = 0; i < ranges->count; ++i) {
      int32_t* pair = RecordsOf<int32_t>(ranges) + 2 * i;
      int32_t sourceRange[2] = {pair[0], pair[1]};
      // Each range goes to the end of the copy, so the ranges lie there without gaps; the
      // distances between them survive only in the range list.
      int32_t at = DocRecord(copy)->textLength;
      int32_t n = InsertSourceChars(copy, doc, sourceRange[0], sourceRange[1], at, 1, &done, total, false);
      int32_t targetRange[2] = {at, at + n};
      CopyStyleRuns(copy, doc, nullptr, 5, sourceRange, targetRange);
      CopyParagraphRuns(copy, doc, sourceRange, targetRange, 0);
      CopyMarkerRuns(copy, DocRecord(copy)->markers[0], DocRecord(doc)->markers[0], sourceRange, targetRange);
      CopyMarkerRuns(copy, DocRecord(copy)->markers[1], DocRecord(doc)->markers[1], sourceRange, targetRange);
      NormalizeStyledDocRuns(copy, 1, 1);
      // The pointer is taken again after the calls above, which may have moved the array. Ranges
      // 100 to 120 and 300 to 310 become 0 to 20 and 200 to 210.
      pair = RecordsOf<int32_t>(ranges) + 2 * i;
      pair[0] -= first;
      pair[1] -= first;
    }
    c = DocRecord(copy);
    c->stateFlags &= ~kStateCopying;
    c->insertionStyle = -1;
    NormalizeStyledDocRuns(copy, 1, 1);
    Wait(doc, 1, total, total);
    c = DocRecord(copy);
    DisposeRecordArrayIfAny(c->copyRanges);
    // The list now belongs to the copy. Clearing the local pointer keeps the handler from
    // disposing of it a second time.
    SetRecordArrayOwner(ranges, c->docId);
    c->copyRanges = ranges;
    ranges = nullptr;
    frame.Pop();
    bool startsInRow = IsInTableCell(copy, 0);
    bool endsInRow = DocRecord(copy)->textLength > 0 && IsInTableCell(copy, DocRecord(copy)->textLength - 1);
    if (startsInRow || endsInRow) CompleteTableRows(copy);
    DocRecord(copy)->insertionStyle = 0;
    RefreshInsertionStyle(copy);
  } catch (const CException_AC&) {
    frame.Pop();
    DisposeRecordArrayIfAny(ranges);
    // A failed copy leaves no half-made document: it is disposed of, the source's arrays are
    // unlocked and the caller gets null.
    if (copy != nullptr) DisposeStyledDoc(copy);
    UnlockOwnerRecordArraysFully(memory, DocRecord(doc)->docId);
    return nullptr;
  }
  return copy;
}

// Walks each range in pieces that lie in one text block and one style run, so that PassesKind can
// judge a piece by a single style. Without ranges the result is an empty array; null means
// failure.
RecordArray CopyStyledDocText(StyledDoc doc, RecordArray pairs, int16_t kind) {
  RecordMemoryGlobals* memory = DocMemory(doc);
  RecordArray ranges = nullptr;
  RecordArray out = nullptr;
  StyledTryFrame frame(memory);
  try {
    ranges = RangeListOf(doc, pairs);
    out = NewRecordArray(memory, 1, 0, 512, 0);
    for (int32_t i = 0; ranges != nullptr && i < ranges->count; ++i) {
      int32_t at = RecordsOf<int32_t>(ranges)[2 * i];
      int32_t end = RecordsOf<int32_t>(ranges)[2 * i + 1];
      while (at < end) {
        StyleWalkScope scope(doc, at, false);
        StyleWalker& w = scope.Walker();
        RecordArray chars = nullptr;
        int32_t count = 0;
        const uint8_t* p = GetTextPointerAt(doc, at, &chars, &count);
        if (p == nullptr || count <= 0) break;
        // With 50 bytes left in the block, 30 in the range and 20 in the style run, the step is
        // 20. The lower bound of 1 on the run's part keeps the loop moving.
        int32_t n = std::min({count, end - at, std::max(1, w.nextStyleRun->start - at)});
        if (PassesKind(doc, w, p, n, kind)) {
          void* dst = AppendRecords(out, n, 0);
          std::memcpy(dst, p, size_t(n));
          UnlockRecordArray(out);
        }
        UnlockRecordArray(chars);
        // A piece that does not pass is stepped over in the same way, so the texts on both sides
        // of it meet in the result.
        at += n;
      }
    }
    DisposeRecordArrayIfAny(ranges);
    frame.Pop();
  } catch (const CException_AC&) {
    frame.Pop();
    DisposeRecordArrayIfAny(ranges);
    DisposeRecordArrayIfAny(out);
    UnlockOwnerRecordArraysFully(memory, DocRecord(doc)->docId);
    return nullptr;
  }
  return out;
}

// ---- pasting ------------------------------------------------------------------------------------

void PasteStyledDocWithUndoFlag(StyledDoc target, StyledDoc source, int32_t offset, int16_t textOnly,
                                int16_t drawMode, int16_t undoFlag) {
  RecordMemoryGlobals* memory = DocMemory(target);
  // Unlocks the arrays of both documents if an exception leaves the function; the normal way out
  // disarms it at the end.
  ScopeGuard unlockBoth([&] {
    UnlockOwnerRecordArraysFully(memory, DocRecord(target)->docId);
    UnlockOwnerRecordArraysFully(memory, DocRecord(source)->docId);
  });
  StyledDocRecord* t = DocRecord(target);
  // Saved so that the paste counts as one change: the steps below may raise the count, but it is
  // put back and then raised by one.
  const int32_t changes = t->changeCount;
  if (drawMode == 1) drawMode = 5;
  if (drawMode != 0 && (t->attributes & (kAttrSelectionInactive | kAttrCaretInactive)) == 0) HideCaretForEdit(target, 1);
  if (DocRecord(target)->rangeCount > 0) {
    int32_t low = 0;
    // The start of the selection is read before the deletion removes it, since an offset of -1
    // stands for that place.
    GetStyledDocSelection(target, &low, nullptr);
    DeleteStyledText(target, nullptr, 0);
    if (offset == -1) offset = low;
  }
  // Pinned only now, because the deletion may have made the text shorter than the offset.
  offset = PinTextOffset(target, offset);
  RefreshInsertionStyle(target);
  const int32_t total = DocRecord(source)->textLength;
  std::vector<std::pair<int32_t, int32_t>> pieces;
  RecordArray ranges = DocRecord(source)->copyRanges;
  if (ranges == nullptr || ranges->count == 0) {
    // A source without copy ranges is pasted as one piece.
    pieces.emplace_back(0, total);
  } else {
    for (int32_t i = 0; i < ranges->count; ++i) {
      int32_t s = RecordsOf<int32_t>(ranges)[2 * i];
      int32_t e = RecordsOf<int32_t>(ranges)[2 * i + 1];
      if (i == 0) e = std::min(e, total);
      // A range that ends before it starts becomes empty, so no negative count can come out of it.
      pieces.emplace_back(s, std::max(s, e));
    }
  }
  DocRecord(target)->stateFlags |= kStateCopying;
  int32_t consumed = 0;
  int32_t done = 0;
  for (const auto& [pieceStart, pieceEnd] : pieces) {
    if (consumed >= total) break;
    // The source holds its pieces without gaps, so consumed says where the next one begins, while
    // the ranges give only lengths and distances.
    int32_t count = std::min(pieceEnd - pieceStart, total - consumed);
    // With pieces 0 to 20 and 200 to 210 pasted at 50, the second goes to 250, or to the end of
    // the text if that comes first.
    int32_t at = std::min(offset + pieceStart - pieces[0].first, DocRecord(target)->textLength);
    Wait(target, 2, 0, total);
    StyleInfo fallback;
    int32_t fallbackIndex = -1;
    if (textOnly == 0) {
      int32_t index = StyleRunAt(target, std::max(0, at - 1), nullptr)->index;
      UnlockRecordArray(DocRecord(target)->styleRuns);
      if (index >= DocRecord(target)->styles->count) index = 0;
      // The extra use keeps the style before the insertion point counted while the text goes in;
      // it is given back below.
      AddStyleUse(target, index, 1);
      std::memcpy(static_cast<void*>(&fallback), &StylesOf(target)[index], sizeof(StyleInfo));
      fallbackIndex = index;
    }
    int16_t insertion = DocRecord(target)->insertionStyle;
    DocRecord(target)->insertionStyle = -1;
    int32_t inserted = InsertSourceChars(target, source, consumed, consumed + count, at, 2, &done, total, true);
    DocRecord(target)->insertionStyle = insertion;
    if (textOnly == 0) {
      // The style may have another index by now, so it is looked up by its contents. The result
      // counts from 1, with 0 for not found, in which case the old index is used.
      int32_t found = FindEqualRecord(DocRecord(target)->styles, &fallback, 0, 282);
      AddStyleUse(target, found > 0 ? found - 1 : fallbackIndex, -1);
      int32_t sourceRange[2] = {consumed, consumed + count};
      int32_t targetRange[2] = {at, at + inserted};
      CopyStyleRuns(target, source, &fallback, 6, sourceRange, targetRange);
      CopyParagraphRuns(target, source, sourceRange, targetRange, undoFlag);
      CopyMarkerRuns(target, DocRecord(target)->markers[0], DocRecord(source)->markers[0], sourceRange, targetRange);
      CopyMarkerRuns(target, DocRecord(target)->markers[1], DocRecord(source)->markers[1], sourceRange, targetRange);
      NormalizeStyledDocRuns(target, 1, 1);
    }
    // Needed for text-only pastes too, so it stands outside the branch that copies the formatting.
    InvalidateLayoutFrom(target, at, at + inserted);
    consumed += count;
  }
  StyledDocRecord* r = DocRecord(target);
  r->stateFlags &= ~kStateCopying;
  NormalizeStyledDocRuns(target, 1, 1);
  InvalidateDocPositions(target);
  r = DocRecord(target);
  r->changeCount = changes;
  Wait(target, 2, total, total);
  ++DocRecord(target)->changeCount;
  RefreshInsertionStyle(target);
  if (drawMode != 0)
    RedisplayStyledDoc(target, nullptr, 0, DocRecord(target)->textLength, DocRecord(target)->currentSubDoc, nullptr,
                       nullptr, drawMode, 1);
  unlockBoth.Disarm();
}

void PasteStyledDoc(StyledDoc target, StyledDoc source, int32_t offset, int16_t textOnly, int16_t drawMode) {
  // With an undo flag of 0, a first piece that starts inside a paragraph leaves that paragraph's
  // formatting alone.
  PasteStyledDocWithUndoFlag(target, source, offset, textOnly, drawMode, 0);
}
