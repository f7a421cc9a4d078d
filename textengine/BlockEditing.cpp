// Characters in and out of one text block: the gap opened or closed in the block's characters and
// every structure that holds text offsets kept in step with it (later blocks, style and paragraph
// runs, anchors, selection, copy ranges, markers, the position cache and the line records), and
// the changed lines reported for the redisplay.
#include <algorithm>
#include <cstring>

#include "textengine/Layout.h"

namespace {

LineRecord* LinesOf(const TextBlock* block) { return RecordsOf<LineRecord>(block->lines); }

// The pointer leads into the block array and is good only until that array changes. The editing
// routines therefore hold on to the index and fetch the block again after calls that may touch the
// array.
TextBlock* BlockAt(StyledDoc doc, int32_t index) { return &BlocksOf(DocRecord(doc)->textBlocks)[index]; }

struct Anchor {
  int32_t offset;
  int16_t number;
};

// Anchors are stored packed, 6 bytes each: the offset in 4, the number in 2. Record 1 starts at
// byte 6 and its number at byte 10, so the fields are copied out bytewise; indexing an array of
// Anchor would use the padded size and misaligned addresses.
Anchor ReadAnchor(RecordArray anchors, int32_t i) {
  Anchor a{};
  std::memcpy(&a.offset, anchors->records + size_t(i) * 6, 4);
  std::memcpy(&a.number, anchors->records + size_t(i) * 6 + 4, 2);
  return a;
}

void WriteAnchorOffset(RecordArray anchors, int32_t i, int32_t offset) {
  std::memcpy(anchors->records + size_t(i) * 6, &offset, 4);
}

// The character information of the character at offset (0 at or beyond the text end).
uint32_t InfoAt(StyledDoc doc, int32_t offset, uint32_t wanted) {
  if (offset < 0 || offset >= DocRecord(doc)->textLength) return 0;
  return CharInfoAt(doc, offset, wanted);
}

// Shifts the selection records for an edit at offset: an insertion moves the records at or after
// it, a deletion those after it (records inside the removed characters land on its start).
void ShiftSelection(StyledDoc doc, int32_t offset, int32_t distance) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray selection = d->selection;
  // Without ranges only record 0 counts, as the caret; otherwise there are two records for each
  // range, never more than the array holds.
  int32_t n = d->rangeCount == 0 ? 1 : std::min(selection->count, 2 * int32_t(d->rangeCount));
  SelectionRecord* s = RecordsOf<SelectionRecord>(selection);
  for (int32_t i = 0; i < n; ++i) {
    s[i].state |= kSelectionStale;
    if (distance > 0) {
      if (s[i].offset >= offset) s[i].offset += distance;
    } else if (s[i].offset > offset) {
      // Deleting 5 characters at 10 takes a record at 20 to 15, while one at 12 would go to 7 and
      // is held at 10.
      s[i].offset = std::max(offset, s[i].offset + distance);
    }
  }
  // A caret keeps both ends equal: the second record and the stored pair follow the first, which
  // alone was shifted above.
  if (d->rangeCount == 0 && selection->count >= 2) {
    s[1] = s[0];
    d->storedPair[1] = s[0].offset;
  }
}

// The ranges are read as one flat list of numbers, starts at even and ends at odd positions. An
// insertion at either edge widens the range: with 5 to 9, two characters put in at 5 or at 9 both
// give 5 to 11, since a start equal to the offset stays and an end equal to it moves.
void ShiftCopyRanges(StyledDoc doc, int32_t offset, int32_t distance) {
  RecordArray ranges = DocRecord(doc)->copyRanges;
  if (ranges == nullptr) return;
  int32_t* p = RecordsOf<int32_t>(ranges);
  int32_t n = ranges->count * (ranges->recordSize / 4);
  for (int32_t i = 0; i < n; ++i) {
    bool isEnd = (i & 1) != 0;
    if (distance < 0) {
      if (p[i] > offset) p[i] = std::max(offset, p[i] + distance);
    } else if (isEnd ? p[i] >= offset : p[i] > offset) {
      p[i] += distance;
    }
  }
}

// An anchor exactly at the offset moves behind inserted text. In a deletion the result is held at
// the offset; DeleteBlockChars has by then dropped the anchors inside the removed characters.
void ShiftAnchors(StyledDoc doc, int32_t offset, int32_t distance) {
  RecordArray anchors = DocRecord(doc)->anchors;
  if (anchors == nullptr) return;
  for (int32_t i = 0; i < anchors->count; ++i) {
    Anchor a = ReadAnchor(anchors, i);
    if (a.offset >= offset) WriteAnchorOffset(anchors, i, std::max(offset, a.offset + distance));
  }
}

// Drops the runs that start within the removed characters and gives back their use of the style or
// paragraph record. With openStart a run at from stays and one at to goes; without it, the
// reverse. For 10 to 15, openStart keeps a run at 10 and removes one at 15.
void RemoveRunsInside(StyledDoc doc, bool paragraphs, int32_t from, int32_t to, bool openStart) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray runs = paragraphs ? d->paragraphRuns : d->styleRuns;
  if (runs->count <= 2) return;
  // Backwards, so that a deletion does not move records still to be visited. The first record and
  // the closing one are outside the loop and survive.
  for (int32_t i = runs->count - 2; i >= 1; --i) {
    int32_t s = RunsOf(runs)[i].start;
    bool inside = openStart ? (s > from && s <= to) : (s >= from && s < to);
    if (!inside || s == 0) continue;
    if (paragraphs) {
      AddParagraphUse(doc, RunsOf(runs)[i].index, -1);
    } else {
      AddStyleUse(doc, RunsOf(runs)[i].index, -1);
    }
    DeleteRecords(runs, i, 1);
  }
}

// The end is exclusive: an anchor at to belongs to the character that stays, and ShiftAnchors
// later brings it to from.
void RemoveAnchorsInside(StyledDoc doc, int32_t from, int32_t to) {
  RecordArray anchors = DocRecord(doc)->anchors;
  if (anchors == nullptr) return;
  for (int32_t i = anchors->count - 1; i >= 0; --i) {
    Anchor a = ReadAnchor(anchors, i);
    if (a.offset >= from && a.offset < to) DeleteRecords(anchors, i, 1);
  }
}

void AdjustInsertionStyle(StyledDoc doc) {
  if (DocRecord(doc)->rangeCount == 0) RefreshInsertionStyle(doc);
}

// Whether the change record's one changed line may take the typed characters drawn over it.
bool MayDrawOver(StyledDoc doc, int32_t offset, int32_t insertedEnd, const ChangeRecord* change) {
  StyledDocRecord* d = DocRecord(doc);
  // Each test below refuses on its own, and a refusal only means that the line is not marked for
  // drawing over.
  if ((d->attributes & kAttrShowInvisibles) != 0) return false;
  {
    StyleWalkScope scope(doc, std::max(0, offset), true);
    const StyleInfo* s = scope.Walker().style;
    if (s->charExtra != 0 || (s->styleFlags & kStyleScript) != 0) return false;
    for (int16_t a : s->attributes)
      if (a != 0) return false;
    // From the style of the first new character the walk moves on to the one after the insertion,
    // or to the last character of the text, to read the paragraph.
    MoveStyleWalkTo(&scope.Walker(), std::min(insertedEnd, std::max(0, d->textLength - 1)));
    const ParagraphInfo* p = scope.Walker().paragraph;
    if (p != nullptr && (p->alignment != 0 || GetParagraphDirection(doc, p) == -1)) return false;
  }
  // What follows on the line must carry bit 0x1 up to the end of the change; nothing following
  // passes.
  for (int32_t o = insertedEnd; o < change->last; ++o)
    if ((InfoAt(doc, o, 0x1) & 0x1) == 0) return false;
  return true;
}

}  // namespace

// ---- shifting offsets -------------------------------------------------------------------------

void ShiftRunOffsets(int32_t offset, RecordArray runs, int32_t distance, int16_t flag) {
  // Moves the starts of the runs behind offset, and the closing record in any case. The flag
  // decides about a run starting exactly there: with runs at 0, 10 and 20, inserting 3 at 10 gives
  // 0, 10, 23 for flag 0, so the run at 10 takes the new text, and 0, 13, 23 for flag 1, so the
  // run before it does.
  if (runs == nullptr || distance == 0) return;
  RunRecord* r = RunsOf(runs);
  int32_t n = runs->count;
  int32_t limit = flag != 0 ? offset - 1 : offset;
  int32_t i = 0;
  while (i < n - 1 && r[i].start <= limit) ++i;
  // The run at 0 must stay at 0 even for an insertion there with the flag set. Of two runs with
  // the same start the first stays too, so an empty run grows to hold the new text.
  if (i < n - 1 && ((i + 1 < n && r[i].start == r[i + 1].start) || r[i].start == 0)) ++i;
  for (; i < n; ++i) r[i].start = std::max(0, r[i].start + distance);
}

// Serves deletions as well, with a negative distance. The characters and the text length are
// changed by the caller, and so are the cached positions and line starts of the edited block
// itself; this covers what holds document offsets.
void ShiftOffsetsAfterInsert(TextBlock* block, StyledDoc doc, int32_t blockIndex, int32_t offset,
                             int32_t distance, int16_t styleFlag, int16_t paragraphFlag) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray blocks = d->textBlocks;
  block->end += distance;
  PositionCacheSlot* slots = d->globals->positionCache;
  for (int32_t b = blockIndex + 1; b < blocks->count; ++b) {
    TextBlock& later = BlocksOf(blocks)[b];
    for (int i = 0; i < 4; ++i) {
      if (slots[i].document == d->docId && slots[i].blockStart == later.start && slots[i].blockStart >= 0) {
        slots[i].blockStart += distance;
        slots[i].blockEnd += distance;
      }
    }
    later.start += distance;
    later.end += distance;
  }
  ShiftRunOffsets(offset, d->styleRuns, distance, styleFlag);
  ShiftRunOffsets(offset, d->paragraphRuns, distance, paragraphFlag);
  ShiftAnchors(doc, offset, distance);
  ShiftSelection(doc, offset, distance);
  ShiftCopyRanges(doc, offset, distance);
  for (RecordArray markers : DocRecord(doc)->markers) ShiftMarkerRuns(doc, markers, offset, distance);
  d = DocRecord(doc);
  d->caretAnchor[0] = d->caretAnchor[1] = 0;
  // The hook comes last, when blocks, runs, anchors, selection and markers already agree on the
  // new offsets.
  d->hooks.textShifted(doc, offset, distance);
}

// Line starts are 16-bit offsets from the block's start, and so is index. The block's end must
// already include the edit, as ShiftOffsetsAfterInsert leaves it, because the terminator is set
// from it.
void ShiftLineStartsInBlock(TextBlock* block, StyledDoc doc, int32_t index, int32_t distance) {
  if (block->lines == nullptr || block->end == block->start) return;
  if ((block->flags & kBlockLinesValid) == 0 || (block->flags & kBlockFullLayout) != 0) return;
  LineRecord* lines = LinesOf(block);
  int32_t n = block->lines->count;
  int32_t t = 0;
  while (t < n && lines[t].flags != kLineTerminator) ++t;
  // Without a terminator record the line list has no known end and is left alone.
  if (t >= n) return;
  for (int32_t i = 0; i <= t; ++i) {
    LineRecord& r = lines[i];
    // A line that begins right at the edit, other than a paragraph's first, may now break
    // elsewhere: it and the line before it lose their validity.
    if (i < t && r.offset == index && index != 0 && (r.flags & kLineParagraphStart) == 0) {
      r.flags &= uint16_t(~kLineValid);
      if (i > 0) lines[i - 1].flags &= uint16_t(~kLineValid);
    }
    if (i < t && r.offset > index) {
      int32_t moved = std::max(0, int32_t(r.offset) + distance);
      // Line starts must not run backwards. With lines at 0, 10 and 20, deleting 15 at 5 would
      // take the second to 0, level with the first, so it is marked invalid; the third goes to 5.
      if (distance < 0 && i > 0 && moved <= lines[i - 1].offset) {
        moved = lines[i - 1].offset;
        r.flags &= uint16_t(~kLineValid);
      }
      r.offset = uint16_t(std::min(moved, 0xFFFF));
    }
  }
  lines[t].offset = uint16_t(std::clamp(block->end - block->start, 0, 0xFFFF));
  if (distance >= 0) return;
  // Paragraphs whose lines depend on one another (kept together, justified) are laid out again
  // from their start.
  StyleWalkScope scope(doc, std::min(block->start + index, std::max(0, DocRecord(doc)->textLength - 1)), true);
  const ParagraphInfo* p = scope.Walker().paragraph;
  // Bits 0x0403 pick those paragraphs out; for others the invalidation above is enough.
  if (p == nullptr || (p->paragraphFlags & 0x0403) == 0) return;
  int32_t paragraphStart = 0;
  GetParagraphBounds(doc, block->start + index, &paragraphStart, nullptr);
  for (int32_t i = 0; i < t; ++i)
    if (block->start + lines[i].offset >= paragraphStart && lines[i].offset <= index)
      lines[i].flags &= uint16_t(~kLineValid);
}

// Clears the attribute first, so empty text ends up without it. InsertBlockChars reads it to
// choose the paragraph flag for text added at the very end, so edits reaching the end must renew
// it.
void UpdateTrailingBreakFlag(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  d->attributes &= ~kAttrEndsWithParagraph;
  if (d->textLength > 0 && (InfoAt(doc, d->textLength - 1, 0x100) & 0x100) != 0)
    DocRecord(doc)->attributes |= kAttrEndsWithParagraph;
}

// Removes paragraph runs that no longer start where a paragraph starts, as happens when a deletion
// joins two paragraphs. The search begins with the run before offset and stops one character past
// end.
void ClipParagraphRuns(int32_t offset, StyledDoc doc, int32_t end) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray runs = d->paragraphRuns;
  int32_t first = 0;
  FindRun(runs, std::max(0, offset - 1), &first);
  UnlockRecordArray(runs);
  int32_t limit = std::min(end + 1, d->textLength);
  for (int32_t i = std::max(1, first); i < runs->count - 1;) {
    int32_t s = RunsOf(runs)[i].start;
    if (s > limit) break;
    int32_t pair[2] = {s, 0};
    DocRecord(doc)->hooks.paragraphBounds(doc, pair);
    // After a deletion the next record slides into place i, so i advances only when the run is
    // kept.
    if (pair[0] != s && s < DocRecord(doc)->textLength) {
      AddParagraphUse(doc, RunsOf(runs)[i].index, -1);
      DeleteRecords(runs, i, 1);
      continue;
    }
    ++i;
  }
}

// Makes the character at offset carry the given records; a negative index leaves that kind of run
// alone. The caller must already have counted a use for each record passed, and that use goes to
// the run written here.
void SetRunsAt(StyledDoc doc, int32_t styleIndex, int32_t paragraphIndex, int32_t offset) {
  StyledDocRecord* d = DocRecord(doc);
  OwnerScope owner(DocMemory(doc), d->docId);
  for (bool paragraphs : {false, true}) {
    int32_t record = paragraphs ? paragraphIndex : styleIndex;
    if (record < 0) continue;
    RecordArray runs = paragraphs ? DocRecord(doc)->paragraphRuns : DocRecord(doc)->styleRuns;
    auto addUse = [&](int32_t index, int32_t delta) {
      if (paragraphs) {
        AddParagraphUse(doc, index, delta);
      } else {
        AddStyleUse(doc, index, delta);
      }
    };
    if (offset >= DocRecord(doc)->textLength) {
      // At the text end only the counts change: the use taken for the record is given back.
      addUse(record, -1);
      continue;
    }
    int32_t i = 0;
    RunRecord* r = FindRun(runs, offset, &i);
    UnlockRecordArray(runs);
    // A run starting here is taken over, giving back the use of its old record. Otherwise a new
    // one is put in behind the run that contains offset, cutting it in two.
    if (r->start == offset) {
      addUse(r->index, -1);
      r->index = uint16_t(record);
    } else {
      auto* fresh = static_cast<RunRecord*>(InsertRecords(runs, i + 1, 1));
      fresh->start = offset;
      fresh->index = uint16_t(record);
      UnlockRecordArray(runs);
    }
  }
}

// ---- changed lines ----------------------------------------------------------------------------

void ReportChangedLines(int32_t offset, StyledDoc doc, ChangeRecord* change) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t index = 0;
  FindTextBlock(doc, offset, &index, 0, 0);
  UnlockRecordArray(d->textBlocks);
  if (d->currentSubDoc == nullptr) {
    UpdateBlockLayout(doc, index, change, 1);
    return;
  }
  // Inside a sub-document: when its size changes, the line of its character in the enclosing
  // text is laid out again, up to the main text.
  SubDocHandle inner = d->currentSubDoc;
  // Taken before the layout, which may change the size it is compared with.
  LongRect before = CurrentSubDocRecord(inner)->bounds;
  UpdateBlockLayout(doc, index, change, 1);
  RecordArray entered = LeaveAllSubDocuments(doc, 0);
  while (DocRecord(doc)->currentSubDoc != nullptr) {
    SubDocHandle sub = DocRecord(doc)->currentSubDoc;
    const LongRect& now = CurrentSubDocRecord(sub)->bounds;
    // The same size means that the enclosing lines need no new layout, so the climb ends here; in
    // the main text the sub-documents of the block are still placed again.
    if (now.Height() == before.Height() && now.Width() == before.Width()) {
      LeaveSubDocument(doc);
      int32_t at = GetSubDocumentOffset(doc, sub);
      int32_t b = 0;
      FindTextBlock(doc, at, &b, 0, 0);
      UnlockRecordArray(DocRecord(doc)->textBlocks);
      if (DocRecord(doc)->currentSubDoc == nullptr) PlaceSubDocuments(doc, b);
      break;
    }
    LeaveSubDocument(doc);
    int32_t at = GetSubDocumentOffset(doc, sub);
    int32_t b = 0;
    TextBlock* block = FindTextBlock(doc, at, &b, 0, 0);
    UnlockRecordArray(DocRecord(doc)->textBlocks);
    InvalidateBlockLines(doc, block, at, 1);
    // The enclosing sub-document's size is noted before its own layout on the next line, ready for
    // the comparison one level up.
    if (DocRecord(doc)->currentSubDoc != nullptr) before = CurrentSubDocRecord(DocRecord(doc)->currentSubDoc)->bounds;
    // Only the main text fills the caller's record; layouts on levels between pass none.
    UpdateBlockLayout(doc, b, DocRecord(doc)->currentSubDoc == nullptr ? change : nullptr, 1);
  }
  RestoreSubDocuments(doc, entered);
  (void)inner;
}

void ExtendChangedLines(TextBlock* block, StyledDoc doc, ChangeRecord* change) {
  // Carries the report into the next block when the changed lines reach the end of a block that
  // continues there. The block pointer must lie in the current block array, as the index is
  // computed from it.
  StyledDocRecord* d = DocRecord(doc);
  if ((block->flags & kBlockContinues) == 0 || change->last != block->end || block->end >= d->textLength)
    return;
  int32_t index = int32_t(block - BlocksOf(d->textBlocks));
  if (index + 1 >= d->textBlocks->count || (BlockAt(doc, index + 1)->flags & 0x0083) == 0) return;
  ChangeRecord next{};
  UpdateBlockLayout(doc, index + 1, &next, 1);
  change->last = std::max(change->last, next.last);
  // A count of -1 stands for an unknown number of lines and outweighs a known one: 2 and 3 give 5,
  // 2 and -1 give -1.
  if (next.lineCount < 0 || change->lineCount < 0) {
    change->lineCount = -1;
  } else {
    change->lineCount = int16_t(change->lineCount + next.lineCount);
  }
  change->recordCount = int16_t(change->recordCount + next.recordCount);
  change->flags &= ~0x1;
}

// ---- insertion and deletion -------------------------------------------------------------------

int32_t InsertBlockChars(StyledDoc doc, const uint8_t* chars, int32_t count, int32_t offset,
                         ChangeRecord* change, int16_t insertMode) {
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  // Read before the insertion, since ShiftSelection moves the caret behind the new text.
  const int32_t caret = RecordsOf<SelectionRecord>(d->selection)[0].offset;
  d->insertedCount += count;
  offset = std::clamp(offset, 0, d->textLength);
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, offset, &index, 0, 1);
  UnlockRecordArray(d->textBlocks);
  block->state |= 1;
  // With nothing to insert, or a leading extraCode outside mode 2, the text stays as it is, but
  // the lines at offset are still invalidated and reported.
  const bool skip = count <= 0 || (insertMode != 2 && chars[0] == g->machine.extraCode);
  bool styled = false;
  // Saved because the flags are rewritten below; bit 0x80 from the caller rules out drawing over
  // the line.
  const int16_t oldFlags = change != nullptr ? change->flags : 0;
  if (!skip) {
    const bool atEnd = offset == d->textLength && (d->attributes & kAttrEndsWithParagraph) == 0;
    const int32_t rel = offset - block->start;
    {
      OwnerScope owner(DocMemory(doc), d->docId);
      void* p = InsertRecords(block->chars, rel, count);
      std::memcpy(p, chars, size_t(count));
      UnlockRecordArray(block->chars);
    }
    d->textLength += count;
    // Style flag 1 lets text put in at a style boundary continue the style before it. A paragraph
    // run starting at offset normally keeps its start.
    ShiftOffsetsAfterInsert(block, doc, index, offset, count, 1, atEnd ? 1 : 0);
    d = DocRecord(doc);
    // A style chosen for the caret applies only to text inserted at the caret. The new characters
    // have just joined the run before them, so they get a run of their own if that style differs.
    if (offset == caret && d->insertionStyle != -1) {
      int32_t before = StyleRunAt(doc, std::max(0, offset - 1), nullptr)->index;
      UnlockRecordArray(d->styleRuns);
      if (before != d->insertionStyle && d->insertionStyle < d->styles->count) {
        ReplaceRuns(doc, false, offset, offset + count, d->insertionStyle);
        NormalizeStyledDocRuns(doc, 1, 0);
        styled = true;
      }
    }
    block = BlockAt(doc, index);
    InsertBlockPositions(doc, block, rel, count);
    block = BlockAt(doc, index);
    // Works with the block-relative offset and needs the block's end as already shifted.
    ShiftLineStartsInBlock(block, doc, rel, count);
  }
  block = BlockAt(doc, index);
  // The result is the block's length including the new characters.
  const int32_t length = block->end - block->start;
  InvalidateBlockLines(doc, block, offset, count);
  if (change != nullptr) {
    ReportChangedLines(offset, doc, change);
    ExtendChangedLines(BlockAt(doc, index), doc, change);
    d = DocRecord(doc);
    change->flags = change->lineCount == 1 && change->subDocument == d->currentSubDoc ? 0x1 : 0;
    // Typed characters are drawn straight onto the line only where nothing before them moved. In
    // text laid out around exclusions a word that grows too wide for its stretch of the line goes
    // whole to the next stretch, moving the characters typed before: the line is drawn again.
    if (change->flags == 0x1 && (oldFlags & 0x80) == 0 && !skip && (BlockAt(doc, index)->flags & kBlockExcluded) == 0 &&
        MayDrawOver(doc, offset, offset + count, change))
      change->flags |= 0x2;
  }
  if (!skip && offset + count >= DocRecord(doc)->textLength) UpdateTrailingBreakFlag(doc);
  if (styled) RefreshInsertionStyle(doc);
  return length;
}

// Removes characters from one block only and reports through endPointer where it stopped. For a
// block from 50 to 100, a request for 90 to 130 removes 90 to 100 and sets the end to 100; the
// rest is left to the caller.
int32_t DeleteBlockChars(StyledDoc doc, int32_t offset, int32_t* endPointer, ChangeRecord* change) {
  StyledDocRecord* d = DocRecord(doc);
  offset = std::clamp(offset, 0, d->textLength);
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, offset, &index, 0, 1);
  UnlockRecordArray(d->textBlocks);
  block->state |= 1;
  int32_t end = std::clamp(*endPointer, offset, block->end);
  *endPointer = end;
  const int32_t count = end - offset;
  if (count <= 0) return offset;
  // Called while the characters and all offsets are still as they were.
  d->hooks.textWillDelete(doc, offset, count);
  d = DocRecord(doc);
  uint16_t pe = SpecialCharCode(d->globals, kCharParagraphEnd);

  int32_t paragraphStart = 0;
  // Both paragraph tests need the old text, so they come before the removal.
  GetParagraphBounds(doc, offset, &paragraphStart, nullptr);
  const bool startsParagraph = paragraphStart == offset;
  block = BlockAt(doc, index);
  const bool endsParagraph = block->chars->records[end - 1 - block->start] == pe || end == DocRecord(doc)->textLength;

  int32_t firstInvalid = InvalidateBlockLines(doc, block, offset, -count);
  DispatchStyleRunHooks(doc, 0, 13, offset, count, 0);
  int32_t styleAtEnd = 0;
  int32_t paragraphAtEnd = 0;
  // Takes a use of the records in force at end, so that they stay alive while the runs inside are
  // dropped; SetRunsAt passes these uses on.
  UseRunsAt(doc, end, &styleAtEnd, &paragraphAtEnd, 1);
  d = DocRecord(doc);
  {
    // Text typed next takes the style of the first removed character, or style 0 if its index is
    // out of range.
    int32_t styleAtOffset = StyleRunAt(doc, offset, nullptr)->index;
    UnlockRecordArray(d->styleRuns);
    d->insertionStyle = int16_t(styleAtOffset < d->styles->count ? styleAtOffset : 0);
  }
  d->attributes |= kAttrPending;

  RemoveRunsInside(doc, false, offset, end, false);
  // When whole paragraphs go, the following paragraph's run at end must survive. Otherwise the
  // text is joined, and the run at offset stays instead.
  RemoveRunsInside(doc, true, offset, end, !(startsParagraph && endsParagraph));
  RemoveAnchorsInside(doc, offset, end);

  block = BlockAt(doc, index);
  const int32_t rel = offset - block->start;
  const int32_t blockLength = block->end - block->start;
  const bool last = index == DocRecord(doc)->textBlocks->count - 1;
  const bool only = DocRecord(doc)->textBlocks->count == 1;
  // Compared before the characters go, as the block's end changes with them.
  const bool wholeBlock = count == blockLength;
  const bool toBlockEnd = end == block->end && !last;
  DeleteSubDocumentsInRange(block, rel, count);
  block = BlockAt(doc, index);
  DeleteRecords(block->chars, rel, count);
  d = DocRecord(doc);
  d->textLength -= count;

  // Emptying a block or cutting off its end, with other blocks around, disturbs the block division
  // itself; other deletions can adjust positions and lines in place.
  const bool normal = only || (!wholeBlock && !toBlockEnd);
  if (normal) DeleteBlockPositions(doc, block, rel, count);
  block = BlockAt(doc, index);
  ShiftOffsetsAfterInsert(block, doc, index, offset, -count, 0, 0);
  // The character that followed the deletion now stands at offset and gets back its own formats.
  SetRunsAt(doc, styleAtEnd, paragraphAtEnd, offset);
  NormalizeStyledDocRuns(doc, 1, 0);
  ClipParagraphRuns(offset, doc, offset);
  if (offset >= DocRecord(doc)->textLength) UpdateTrailingBreakFlag(doc);
  NormalizeStyledDocRuns(doc, 0, 1);
  if (normal) {
    block = BlockAt(doc, index);
    ShiftLineStartsInBlock(block, doc, rel, -count);
    int32_t result = firstInvalid;
    if (change != nullptr) {
      ReportChangedLines(offset, doc, change);
      ExtendChangedLines(BlockAt(doc, index), doc, change);
      result = change->first;
    } else if (DocRecord(doc)->currentSubDoc != nullptr) {
      // Even with no report wanted, the lines around a sub-document must follow its size.
      ChangeRecord scratch{};
      ReportChangedLines(offset, doc, &scratch);
    }
    AdjustInsertionStyle(doc);
    return result;
  }
  block = BlockAt(doc, index);
  if (toBlockEnd && !wholeBlock) block->flags |= kBlockJoinNext;
  // The block is marked as new before MaintainTextBlocks puts the division in order; after that
  // call the old index and pointer are no longer used.
  block->flags = uint16_t((block->flags & ~0x4005) | kBlockNew);
  const int32_t blockStart = block->start;
  ClearSubDocumentPlaced(doc);
  InvalidateDocPositions(doc);
  MaintainTextBlocks(doc);
  if (change != nullptr) {
    std::memset(change, 0, sizeof(*change));
    change->subDocument = DocRecord(doc)->currentSubDoc;
    // The new division leaves no exact count of lines, so the change runs from the block's old
    // start to the end of the text.
    change->first = blockStart;
    change->last = DocRecord(doc)->textLength;
    change->lineCount = -1;
  }
  AdjustInsertionStyle(doc);
  return blockStart;
}
