// Laying out text blocks: which blocks need their lines, full or incremental layout of one block
// (stopping at the first old line that comes out the same), moving the lines of blocks that only
// changed position, empty and hidden blocks, and keeping later blocks in place.
#include <algorithm>
#include <cstring>
#include <vector>

#include "textengine/Layout.h"

namespace {

// The result is a raw pointer into the block array, so callers fetch it again by index after hooks
// or nested layout calls instead of holding on to it.
TextBlock* BlockAt(StyledDoc doc, int32_t index) {
  return &BlocksOf(DocRecord(doc)->textBlocks)[index];
}

LineRecord* Lines(const TextBlock* block) { return RecordsOf<LineRecord>(block->lines); }

// The first box replaces the bounds rather than joining them. With a zeroed rectangle and a first
// box of 100 to 112, a plain union would stretch the result to 0 to 112.
void UnionBox(LongRect* bounds, bool* set, const LongRect& box) {
  if (!*set) {
    *bounds = box;
    *set = true;
  } else {
    UnionLongRectsInclusive(*bounds, box, bounds);
  }
}

// Walks the style runs that cover the block and stops at the first visible one. Without
// kAttrHideHidden the answer is false at once, so hidden text is then laid out like other text.
bool AllHidden(StyledDoc doc, const TextBlock* block) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->attributes & kAttrHideHidden) == 0) return false;
  int32_t index = 0;
  RunRecord* run = FindRun(d->styleRuns, block->start, &index);
  const StyleInfo* styles = StylesOf(doc);
  bool hidden = true;
  for (; run->start < block->end && run->start < d->textLength + 1; ++run) {
    if (styles[run->index].attributes[kAttrHidden] == 0) {
      // Leaves by break, not return, so that the unlock below the loop is reached for either
      // answer.
      hidden = false;
      break;
    }
    // Looks ahead before the step: a next run that starts past the text length belongs to no text,
    // so the walk ends here.
    if (run[1].start > d->textLength) break;
  }
  UnlockRecordArray(d->styleRuns);
  return hidden;
}

// The block's last-record copy: its last record that is not hidden.
void RefreshLastRecord(StyledDoc doc, TextBlock* block, bool lastBlock) {
  const LineRecord* lines = Lines(block);
  int32_t n = 0;
  while (n < block->lines->count && lines[n].flags != kLineTerminator) ++n;
  // With no records, or when all of them are hidden, k ends at 0, so the copy falls back to the
  // first record.
  int32_t k = std::max(0, n - 1);
  while (k > 0 && (lines[k].flags & kLineHiddenText) != 0) --k;
  // This is a copy by value. It goes stale whenever the records change, which is why each layout
  // path refreshes or rewrites it before finishing.
  block->lastRecord = lines[k];
  block->lastRecord.flags |= kLineLast;
  // The 0xC000 bits go on the copy alone, not on the stored record, and are left off when the line
  // runs on into the next block.
  if (!lastBlock && (block->flags & kBlockContinues) == 0) block->lastRecord.flags |= 0xC000;
  (void)doc;
}

// Everything one block layout needs, set up and torn down around it.
class BlockLayoutScope {
 public:
  // Lines are computed from the block's cached positions; moving lines needs none (measure false).
  BlockLayoutScope(StyledDoc doc, int32_t index, bool measure = true) : fDoc(doc) {
    TextBlock* block = BlockAt(doc, index);
    // Bit 8 is set before the load hook runs, and LayOutTextBlock clears it as its very last step,
    // so it covers the whole layout of the block.
    block->state |= 8;
    DocRecord(doc)->hooks.loadBlock(doc, block);
    // The hook may change the block array, so the pointer is taken again; the same is done after
    // GetLayoutPositions.
    block = BlockAt(doc, index);
    StartStyleWalk(doc, block->start, &fWalker, 1);
    fWalking = true;
    fState = LineLayoutState{};
    fState.doc = doc;
    fState.walker = &fWalker;
    if (measure) {
      fPositions = GetLayoutPositions(doc, block, &fPositionArray, &fTypeArray);
      block = BlockAt(doc, index);
      fState.blockTypes = RecordsOf<uint16_t>(fTypeArray);
    }
    fState.block = block;
    fState.blockPositions = fPositions;
    fState.lineArray = block->lines;
    StyledDocRecord* d = DocRecord(doc);
    OwnerScope owner(DocMemory(doc), d->docId);
    fState.segments = NewRecordArray(DocMemory(doc), sizeof(LineSegment), 4, 16, 1);
    GetRectShapeBounds(d->pageArea, &fState.pageBounds);
  }
  // Ends the style walk and gives back what the constructor took. The position arrays are released
  // only if they were fetched, so a scope opened with measure false skips that part.
  ~BlockLayoutScope() {
    if (fWalking) EndStyleWalk(fDoc, &fWalker);
    DisposeRecordArrayIfAny(fState.segments);
    DisposeRecordArrayIfAny(fState.spans);
    if (fPositionArray != nullptr) {
      UnlockRecordArray(fPositionArray);
      UnlockRecordArray(fTypeArray);
      ReleasePositionSlot(fDoc, fPositionArray);
    }
  }
  BlockLayoutScope(const BlockLayoutScope&) = delete;
  BlockLayoutScope& operator=(const BlockLayoutScope&) = delete;
  LineLayoutState& State() { return fState; }
  // Points the state at one record and at the text it starts with. For a block covering 200 to 260
  // and a record at offset 25, positions and types start at entry 25 and remaining is 35. Callers
  // do this before StartBlockLayoutState.
  void SetRecord(int32_t index) {
    LineRecord* r = RecordsOf<LineRecord>(fState.lineArray) + index;
    fState.record = r;
    int32_t length = fState.block->end - fState.block->start;
    // Without measured positions the pointers stay null instead of becoming null plus an offset.
    fState.positions = fPositions != nullptr ? fPositions + r->offset : nullptr;
    fState.types = fState.blockTypes != nullptr ? fState.blockTypes + r->offset : nullptr;
    fState.remaining = uint32_t(length - r->offset);
  }

 private:
  StyledDoc fDoc;
  StyleWalker fWalker;
  bool fWalking = false;
  LineLayoutState fState;
  int32_t* fPositions = nullptr;
  RecordArray fPositionArray = nullptr;
  RecordArray fTypeArray = nullptr;
};

// Sets up or closes the table row state for the line about to be computed.
void PrepareTableState(StyledDoc doc, LineLayoutState* st) {
  const ParagraphInfo* p = st->walker->paragraph;
  bool row = p != nullptr && p->columnCount != 0;
  if (row) {
    // The middle argument is 0 on the line that enters a row, 1 on further lines while a row is
    // open, and -1 below, when the paragraph has no columns but a row is still open.
    TableRowState(doc, st->inRow == 0 ? 0 : 1, st);
  } else if (st->inRow != 0) {
    TableRowState(doc, -1, st);
  }
}

// Computes one line (repeating until the fit hook accepts it) and moves on.
void LayOutOneLine(StyledDoc doc, LineLayoutState* st, LongRect* bounds, bool* boundsSet) {
  TextBlock* block = st->block;
  // The walker must stand at the line's first character before PrepareTableState, which reads the
  // paragraph from it.
  MoveStyleWalkTo(st->walker, block->start + st->record->offset);
  PrepareTableState(doc, st);
  StyledDocRecord* d = DocRecord(doc);
  d->hooks.linePhase(doc, st, 1);
  for (int guard = 0;; ++guard) {
    // Repeated on every try, because the line hook may have moved the walker and a retry has to
    // begin at the start of the line again.
    MoveStyleWalkTo(st->walker, block->start + st->record->offset);
    const ParagraphInfo* p = st->walker->paragraph;
    LineHook hook = p != nullptr && p->hooks.line != nullptr ? p->hooks.line : DefaultLineHook;
    hook(doc, st);
    // The guard ends a line that never fits: after 202 tries the last result is kept although the
    // fit hook still rejects it.
    if (d->hooks.lineFit(doc, st) != 0 || guard > 200) break;
    RestoreLineLayoutState(st);
  }
  // The hook leaves record just past what it wrote and recordCount says how many records that was.
  // Both must be read before AdvanceToNextLine prepares the following line.
  LineRecord* first = st->record - st->recordCount;
  for (LineRecord* r = first; r < st->record; ++r) UnionBox(bounds, boundsSet, r->box);
  if (st->inRow != 0) UnionLongRectsInclusive(st->rowRect, st->line, &st->rowRect);
  AdvanceToNextLine(doc, st);
}

}  // namespace

// Writes one record of full line height and no width, followed by a terminator. LayOutTextBlock
// also uses it for wholly hidden blocks and then collapses the box.
void LayOutEmptyBlock(StyledDoc doc, LineLayoutState* st) {
  StyledDocRecord* d = DocRecord(doc);
  TextBlock* block = st->block;
  MoveStyleWalkTo(st->walker, block->start);
  StyleInfo scratch;
  const StyleInfo* s = StyleAsDrawn(doc, st->walker, &scratch);
  if (block->lines->count < 2) ResizeRecordArray(block->lines, 2);
  st->lineArray = block->lines;
  LineRecord* r = Lines(block);
  std::memset(static_cast<void*>(r), 0, 2 * sizeof(LineRecord));
  r->flags = 0x8E00;
  r->container = uint32_t(st->container);
  LongRect line = st->available;
  ApplyParagraphIndents(st, doc, &line, r);
  // The size values count by their upper 16 bits. Ascent 12, descent 3, leading 1 and upper halves
  // 2 and 4 give a height of 22; the baseline below takes 3 + 1 + 4 = 8 of it.
  int32_t height = s->ascent + s->descent + s->leading + (s->sizeValues[0] >> 16) +
                   (s->sizeValues[1] >> 16);
  r->box = LongRect{st->available.top, line.left, st->available.top + height, line.left};
  r->baseline = int16_t(s->descent + s->leading + (s->sizeValues[1] >> 16));
  block->bounds = r->box;
  LineRecord& t = r[1];
  t.flags = kLineTerminator;
  t.offset = 0;
  t.box = LongRect{r->box.bottom, r->box.right, r->box.bottom, r->box.right};
  st->record = r + 1;
  st->recordCount = 1;
  d->hooks.linePhase(doc, st, 1);
  LongRect adjust = st->available;
  // Falls back to the document's first paragraph entry when the walker has none, so the adjust
  // hook is handed a paragraph in both cases.
  ParagraphInfo* p = st->walker->paragraph != nullptr ? st->walker->paragraph : ParagraphsOf(doc);
  d->hooks.lineAdjust(doc, st, r, 1, &adjust, p);
  // The record pointer is fetched again after the hook and again after the placement, since either
  // may have moved the line array.
  r = Lines(block);
  PlaceEmptyLineRecord(doc, r, st);
  r = Lines(block);
  // Bounds, terminator and last-record copy are all rewritten from the placed box; the values set
  // earlier describe the line before it was adjusted.
  block->bounds = r->box;
  r[1].box = LongRect{r->box.bottom, r->box.right, r->box.bottom, r->box.right};
  block->lastRecord = *r;
  st->flags = r->flags;
  st->line = r->box;
}

// Gives the block a single record outside the page without measuring its text. With a page bottom
// of 800 the box runs from 801 to 802, and the terminator's offset is the full block length.
void LayOutBlockBeyondPage(StyledDoc doc, LineLayoutState* st) {
  StyledDocRecord* d = DocRecord(doc);
  TextBlock* block = st->block;
  if (block->lines->count < 2) ResizeRecordArray(block->lines, 2);
  LineRecord* r = Lines(block);
  std::memset(static_cast<void*>(r), 0, 2 * sizeof(LineRecord));
  LongRect b;
  GetRectShapeBounds(d->pageArea, &b);
  r[0].flags = 0x8C00;
  r[0].container = uint32_t(st->container);
  r[0].box = LongRect{b.bottom + 1, b.left, b.bottom + 2, b.right};
  r[1] = r[0];
  r[1].flags = kLineTerminator;
  r[1].offset = uint16_t(block->end - block->start);
  block->bounds = r[0].box;
  block->lastRecord = r[0];
  block->flags |= kBlockBelowPages;
  ResizeRecordArray(block->lines, 2);
}

// Closes the record list after the last computed line. It needs st->record to stand one past that
// line's final record, with at least one record before it.
void FinishBlockLines(StyledDoc doc, LineLayoutState* st) {
  StyledDocRecord* d = DocRecord(doc);
  TextBlock* block = st->block;
  RecordArray blocks = d->textBlocks;
  int32_t index = int32_t(block - BlocksOf(blocks));
  bool lastBlock = index == blocks->count - 1;
  LineRecord* last = st->record - 1;
  // A record that ends a paragraph inside a table cell neither continues into the next block nor
  // gets an extra empty line.
  if (!((last->flags & kLineParagraphEnd) != 0 && last->cell != 0)) {
    // None of the 0x600C bits means the text ran to the block's end without a break, so the line
    // goes on in the next block. RefreshLastRecord and UpdateBlockLayout both act on this mark.
    if (!lastBlock && (st->flags & 0x600C) == 0) {
      last->flags |= kLineContinues;
      block->flags |= kBlockContinues;
    }
    if (lastBlock && (st->flags & 0x600C) != 0 && (d->attributes & 0x4000) == 0) {
      // The empty line after the final break.
      MoveStyleWalkTo(st->walker, d->textLength);
      // Zero remaining text makes the hook produce a line without characters at the end of the
      // document.
      st->remaining = 0;
      const ParagraphInfo* p = st->walker->paragraph;
      LineHook hook = p != nullptr && p->hooks.line != nullptr ? p->hooks.line : DefaultLineHook;
      hook(doc, st);
      LineRecord* empty = st->record - 1;
      PlaceEmptyLineRecord(doc, empty, st);
      empty = st->record - 1;
      // This line did not go through LayOutOneLine, so its box has to be added to the block's
      // bounds here.
      UnionLongRectsInclusive(block->bounds, empty->box, &block->bounds);
    }
  }
  LineRecord* t = st->record;
  t->flags = kLineTerminator;
  t->offset = uint16_t(block->end - block->start);
  // Taken again from the terminator, because the extra empty line may have become the last one.
  last = t - 1;
  last->flags |= kLineLast;
  t->box = LongRect{last->box.bottom, last->box.right, last->box.bottom, last->box.right};
  t->container = last->container;
  // The index is worked out before the resize, which may move the array. It also cuts off records
  // left over from a longer earlier layout.
  int32_t terminator = int32_t(t - Lines(block));
  ResizeRecordArray(block->lines, terminator + 1);
  RefreshLastRecord(doc, block, lastBlock);
}

// Picks one of several ways to lay out block k and reports the outcome as kind: 1 for empty or
// hidden, 3 for below the page, 4 for incremental, 5 for full. The change record is cleared first,
// so earlier contents are lost.
void LayOutTextBlock(StyledDoc doc, int32_t k, ChangeRecord* change) {
  StyledDocRecord* d = DocRecord(doc);
  TextBlock* K = BlockAt(doc, k);
  // Clearing kBlockLinesValid closes the incremental branch below, so old lines are not reused for
  // such a block.
  if ((K->flags & kBlockFullLayout) != 0)
    K->flags = uint16_t((K->flags & ~(kBlockRelayout | kBlockLinesValid)) | kBlockRelayout);
  ChangeRecord local;
  // Callers may pass null; the local record lets every branch write its results without testing.
  ChangeRecord* C = change != nullptr ? change : &local;
  std::memset(C, 0, sizeof(*C));
  C->subDocument = d->currentSubDoc;
  int16_t kind = 5;
  int32_t first = K->start;
  int32_t endOffset = d->textLength;
  {
    BlockLayoutScope scope(doc, k);
    LineLayoutState& st = scope.State();
    K = st.block;
    const int32_t length = K->end - K->start;
    LongRect bounds{};
    bool boundsSet = false;
    if (length == 0) {
      scope.SetRecord(0);
      StartBlockLayoutState(doc, &st);
      LayOutEmptyBlock(doc, &st);
      kind = 1;
      bounds = K->bounds;
      boundsSet = true;
    } else if (AllHidden(doc, K)) {
      scope.SetRecord(0);
      StartBlockLayoutState(doc, &st);
      LayOutEmptyBlock(doc, &st);
      LineRecord* r = Lines(K);
      // The box shrinks to a point so hidden text takes up no height, while the terminator's
      // offset still spans the block's whole text.
      r->box.bottom = r->box.top;
      r->box.right = r->box.left;
      r->flags = 0x0E02;
      r[1].offset = uint16_t(length);
      K->bounds = LongRect{K->bounds.top, K->bounds.left, K->bounds.top, K->bounds.left};
      K->lastRecord.box = K->bounds;
      K->flags |= kBlockHidden;
      endOffset = DocRecord(doc)->textLength;
      kind = 1;
      bounds = K->bounds;
      boundsSet = true;
    } else if (d->currentSubDoc == nullptr && (K->flags & (kBlockMoved | kBlockLinesValid)) == kBlockLinesValid &&
               K->lines->count >= 2) {
      // Incremental: from the first line an edit touched.
      K->flags &= uint16_t(~kBlockBelowPages);
      K->flags &= uint16_t(~kBlockHidden);
      LineRecord* lines = Lines(K);
      int32_t n = K->lines->count;
      int32_t r = 0;
      while (r < n && lines[r].flags != kLineTerminator && (lines[r].flags & kLineValid) != 0) ++r;
      // If every line is still valid the search runs to the end; it then steps back so the last
      // line is computed again. With four records and a terminator at 4, r goes from 4 to 3.
      if (r >= n || lines[r].flags == kLineTerminator) r = std::max(0, r - 1);
      // A line can consist of several records, so the start is moved back to the record that opens
      // the line, and inside a table to the record whose cell word has both 0x8800 bits.
      int32_t startRec = r;
      while (startRec > 0 && (lines[startRec].flags & kLineFirst) == 0) --startRec;
      if (uint16_t(lines[startRec].cell) != 0) {
        while (startRec > 0 && !((lines[startRec].flags & kLineFirst) != 0 &&
                                 (uint16_t(lines[startRec].cell) & 0x8800) == 0x8800))
          --startRec;
      }
      // A line just after a container break depends on what came before the break, so layout
      // restarts further back. With one record per line, a break after record 4 moves the start
      // from 5 to 3, and the test is then repeated there.
      while (startRec > 0) {
        int32_t prev = startRec - 1;
        if (!BreaksToNextContainer(doc, &st, lines[prev].flags, K->start + lines[startRec].offset)) break;
        --prev;
        while (prev > 0 && (lines[prev].flags & kLineFirst) == 0) --prev;
        startRec = std::max(0, prev);
      }
      // The lines kept in front are not computed again, so their boxes must be counted here or the
      // block's bounds would lose them.
      for (int32_t i = 0; i < startRec; ++i) UnionBox(&bounds, &boundsSet, lines[i].box);
      // New lines are written over the same array, so the old ones are copied out first for
      // comparison and for putting back.
      std::vector<LineRecord> old(lines + startRec, lines + n);
      scope.SetRecord(startRec);
      StartBlockLayoutState(doc, &st);
      st.line = st.previousBox;
      if (startRec > 0 && BreaksToNextContainer(doc, &st, st.flags, K->start + lines[startRec].offset))
        AdvanceToNextLine(doc, &st);
      first = K->start + Lines(K)[startRec].offset;
      bool diverged = false;
      size_t cursor = 0;
      int16_t changedLines = 0;
      int16_t changedRecords = 0;
      uint16_t lastLineFlags = 0;
      bool synced = false;
      StyledDocRecord* dr = DocRecord(doc);
      // Shifting old lines vertically is right only if their width does not depend on height: one
      // page rectangle, no repeated containers and no excluded area.
      const bool movable = CountShapeRects(dr->pageArea) <= 1 &&
                           (dr->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) == 0 &&
                           IsRectShapeEmpty(dr->exclusionArea);
      while (st.record->offset < length) {
        int32_t lineStart = st.record->offset;
        LayOutOneLine(doc, &st, &bounds, &boundsSet);
        LineRecord* lineFirst = st.record - st.recordCount;
        // Lines that came out as before are not reported.
        while (cursor < old.size() && old[cursor].flags != kLineTerminator &&
               old[cursor].offset < lineStart)
          ++cursor;
        // The old line that started here: same top, flags, end and right edge?
        bool same = false;
        if (cursor < old.size() && old[cursor].offset == lineStart &&
            old[cursor].box.top == lineFirst->box.top &&
            (old[cursor].flags & ~kLineValid) == (lineFirst->flags & ~kLineValid)) {
          // Moves to the old line's closing record, so its end offset and right edge can be
          // compared with those of the new line.
          size_t j = cursor;
          while (j + 1 < old.size() && (old[j].flags & kLineLast) == 0) ++j;
          const LineRecord* newLast = st.record - 1;
          same = j + 1 < old.size() && (old[j].flags & kLineValid) != 0 &&
                 old[j + 1].offset == st.record->offset && old[j].box.right == newLast->box.right &&
                 old[j].flags == newLast->flags;
        }
        // Matching lines push the start of the change forward only until the first difference.
        // After that every computed line counts as changed, even one that matches again.
        if (!diverged && same) {
          first = K->start + st.record->offset;
        } else {
          diverged = true;
          ++changedLines;
          changedRecords = int16_t(changedRecords + st.recordCount);
          lastLineFlags = (st.record - 1)->flags;
        }
        // Inside a table row the old lines are not picked up again; the row is computed to its end
        // first.
        if (st.inRow != 0) continue;
        // Where the old lines agree again, the rest of the block stays.
        int32_t next = st.record->offset;
        while (cursor < old.size() && old[cursor].flags != kLineTerminator && old[cursor].offset < next)
          ++cursor;
        if (cursor >= old.size() || old[cursor].flags == kLineTerminator ||
            old[cursor].offset != next || next >= length)
          continue;
        const LineRecord& o = old[cursor];
        // The old line must be valid, open a line, and have the same container and cell word as
        // the state now has; otherwise the lines after it could not follow on.
        bool fits = (o.flags & (kLineValid | kLineFirst)) == (kLineValid | kLineFirst) &&
                    int32_t(o.container) == st.container && o.cell == st.cellWord;
        if (!fits) continue;
        // If the next line would start at 130 and the old one stood at 116, dv is 14 and the
        // remaining old lines move down by 14.
        int32_t dv = st.available.top - o.box.top;
        if (dv != 0 && !movable) continue;
        // Copy the old records back behind the new lines, moved by dv.
        int32_t at = int32_t(st.record - Lines(K));
        int32_t need = at + int32_t(old.size() - cursor);
        // The array grows before its address is taken, because the resize may move it.
        if (K->lines->count < need) ResizeRecordArray(K->lines, need);
        LineRecord* out = Lines(K) + at;
        for (size_t j = cursor; j < old.size(); ++j, ++out) {
          *out = old[j];
          if (out->flags == kLineTerminator) {
            // The terminator moves along with the lines but is left out of the bounds, as it holds
            // no text.
            OffsetLongRect(&out->box, 0, dv);
            ++out;
            break;
          }
          OffsetLongRect(&out->box, 0, dv);
          UnionBox(&bounds, &boundsSet, out->box);
        }
        ResizeRecordArray(K->lines, int32_t(out - Lines(K)));
        st.lineArray = K->lines;
        st.record = Lines(K) + at;  // the array may have moved
        synced = true;
        break;
      }
      K = st.block;
      K->bounds = bounds;
      if (!synced) {
        FinishBlockLines(doc, &st);
        K->bounds.bottom = std::max(K->bounds.bottom, Lines(K)[K->lines->count - 1].box.bottom);
      } else {
        // The copied records already include their terminator, so FinishBlockLines is not needed
        // and only the last-record copy is renewed.
        RecordArray blocks = DocRecord(doc)->textBlocks;
        RefreshLastRecord(doc, K, k == blocks->count - 1);
      }
      bounds = K->bounds;
      // After a match, record stands on the first reused line, so its offset is where the computed
      // text ends. The minimum keeps the result within the block.
      int32_t lastComputed = K->start + std::min<int32_t>(st.record->offset, length);
      C->first = std::min(first, lastComputed);
      C->last = lastComputed;
      C->lineCount = changedLines;
      C->recordCount = changedRecords;
      // The tab flag is passed on only when exactly one line changed, since it describes that
      // single line.
      if (changedLines == 1) C->flags = int16_t(lastLineFlags & kLineTab);
      first = C->first;
      endOffset = C->last;
      kind = 4;
    } else {
      // Full layout.
      C->first = K->start;
      C->last = DocRecord(doc)->textLength;
      K->flags &= uint16_t(~(kBlockBelowPages | kBlockForceLayout | kBlockHidden | kBlockContinues));
      scope.SetRecord(0);
      Lines(K)[0].offset = 0;
      StartBlockLayoutState(doc, &st);
      StyledDocRecord* dr = DocRecord(doc);
      // Only with a fixed page size, no repetition, the last container reached and its bottom
      // already passed does the block skip line layout.
      if ((dr->info.flags & kInfoFixedSize) != 0 && st.repeating == 0 &&
          st.container >= st.lastContainer && st.available.top > st.lastBottom) {
        LayOutBlockBeyondPage(doc, &st);
        kind = 3;
        bounds = K->bounds;
        boundsSet = true;
      } else {
        st.line = st.previousBox;
        if (k > 0 && BreaksToNextContainer(doc, &st, st.flags, K->start)) {
          AdvanceToNextLine(doc, &st);
          // When the previous block ends in a container break, the reported change reaches back to
          // that block's start.
          C->first = BlockAt(doc, k - 1)->start;
        }
        while (st.record->offset < length) LayOutOneLine(doc, &st, &bounds, &boundsSet);
        // A row still open at the end of the block is closed before the bounds are stored and the
        // lines finished.
        if (st.inRow != 0) TableRowState(doc, -1, &st);
        K = st.block;
        K->bounds = bounds;
        FinishBlockLines(doc, &st);
        bounds = K->bounds;
        kind = 5;
        // Every line of the block was laid out: they are the changed lines.
        int16_t visual = 0;
        int16_t records = 0;
        for (const LineRecord* r = Lines(K); r->flags != kLineTerminator; ++r) {
          ++records;
          // A line counts once, at its closing record: one made of three records adds 3 to records
          // and 1 to visual.
          if ((r->flags & kLineLast) != 0) ++visual;
        }
        C->lineCount = visual;
        C->recordCount = records;
      }
      first = C->first;
      endOffset = C->last;
    }
    K = st.block;
    K->bounds = bounds;
    EndBlockLayoutState(doc, &st);
  }
  // The scope has ended, so the style walk is closed and the positions are released before the
  // layoutDone hook runs.
  K = BlockAt(doc, k);
  // The mask drops bits 0x08CF, among them the 0x0883 that UpdateBlockLayout tests for pending
  // work.
  K->flags = uint16_t((K->flags & 0xF730) | kBlockLinesValid);
  DocRecord(doc)->hooks.layoutDone(doc, K, C, first, endOffset, kind);
  K = BlockAt(doc, k);
  SetTableRowFill(doc, K);
  if ((DocRecord(doc)->attributes & (kAttrCountLines | kAttrLazyLayout)) != 0) CountBlockLines(doc, K);
  CompactRecordArray(K->lines);
  K->state = uint8_t(K->state & ~8);
}

// Keeps the existing line breaks and changes only positions, which is why the scope is opened
// without measuring. Where lines may fall into several containers, each is placed and tested on
// its own.
void RepositionBlockLines(StyledDoc doc, int32_t k, int32_t, ChangeRecord*) {
  StyledDocRecord* d = DocRecord(doc);
  {
    BlockLayoutScope scope(doc, k, false);
    LineLayoutState& st = scope.State();
    TextBlock* K = st.block;
    scope.SetRecord(0);
    StartBlockLayoutState(doc, &st);
    LineRecord* lines = Lines(K);
    int32_t n = K->lines->count;
    bool simple = CountShapeRects(d->pageArea) <= 1 &&
                  (d->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) == 0;
    if (simple || n < 2) {
      // The records move; the bounds (already moved with the block before) follow them.
      int32_t dv = st.available.top - lines[0].box.top;
      LongRect bounds{};
      bool set = false;
      for (int32_t i = 0; i < n; ++i) {
        OffsetLongRect(&lines[i].box, 0, dv);
        if (lines[i].flags != kLineTerminator) UnionBox(&bounds, &set, lines[i].box);
      }
      if (set) K->bounds = bounds;
    } else {
      // Line by line through the containers.
      int32_t i = 0;
      LongRect bounds{};
      bool set = false;
      while (i < n && lines[i].flags != kLineTerminator) {
        int32_t j = i;
        while (j < n && lines[j].flags != kLineTerminator && (lines[j].flags & kLineLast) == 0) ++j;
        // Steps past the closing record, so records i up to but not including j form one line.
        if (j < n && lines[j].flags != kLineTerminator) ++j;
        int32_t height = lines[i].box.Height();
        for (int guard = 0; guard < 200; ++guard) {
          int32_t dh = st.available.left - lines[i].box.left;
          int32_t dv = st.available.top - lines[i].box.top;
          // Sideways movement applies only to the block's first line and to lines that start a
          // paragraph; others keep their left edge.
          if ((lines[i].flags & kLineParagraphStart) == 0 && i > 0) dh = 0;
          for (int32_t r = i; r < j; ++r) {
            OffsetLongRect(&lines[r].box, dh, dv);
            lines[r].container = uint32_t(st.container);
          }
          st.line = LongRect{lines[i].box.top, lines[i].box.left, lines[i].box.top + height,
                             lines[j - 1].box.right};
          st.record = lines + j;
          st.recordCount = uint16_t(j - i);
          st.lineLength = 1;
          st.mode = 1;  // accepted where it falls when it fits the container's height
          // A rejected line is tried again at the position now in the state, unless repeating is
          // 0, in which case it stays where it is.
          if (DefaultLineFitHook(doc, &st) != 0 || st.repeating == 0) break;
        }
        for (int32_t r = i; r < j; ++r) UnionBox(&bounds, &set, lines[r].box);
        st.flags = lines[j - 1].flags;
        st.record = lines + j;
        AdvanceToNextLine(doc, &st);
        i = j;
      }
      if (i < n) {
        LineRecord* last = lines + std::max(0, i - 1);
        lines[i].box = LongRect{last->box.bottom, last->box.right, last->box.bottom, last->box.right};
      }
      K->bounds = bounds;
    }
    RefreshLastRecord(doc, K, k == DocRecord(doc)->textBlocks->count - 1);
    EndBlockLayoutState(doc, &st);
  }
  TextBlock* K = BlockAt(doc, k);
  if ((K->flags & kBlockExtent) != 0) RecomputeBlockExtent(doc, K);
  K->flags = uint16_t((K->flags & 0xF730) | kBlockLinesValid);
  // The null change record, the empty range and kind 0 tell the hook that no text was laid out
  // anew.
  DocRecord(doc)->hooks.layoutDone(doc, K, nullptr, K->start, K->start, 0);
  SetTableRowFill(doc, BlockAt(doc, k));
}

// Brings block b up to date, usually after any pending blocks directly before it, then moves the
// blocks behind it. In lazy mode blocks get estimated heights unless b is needed now.
void UpdateBlockLayout(StyledDoc doc, int32_t b, ChangeRecord* change, int16_t neededNow) {
  StyledDocRecord* d = DocRecord(doc);
  TextBlock* B = BlockAt(doc, b);
  if ((B->flags & 0x0883) == 0) return;
  // Flags of only 0x0080 with neededNow 0 stop here, with at most the extent recomputed; the same
  // flags with neededNow 1 go on to layout.
  if (!(((B->flags & 0x0003) != 0 || neededNow != 0) && (B->flags & 0x0083) != 0)) {
    if ((B->flags & kBlockExtent) != 0) RecomputeBlockExtent(doc, B);
    return;
  }
  const bool lazy = (d->attributes & kAttrLazyLayout) != 0;
  int32_t estimated = 0;
  if (lazy) {
    const StyleInfo& s0 = StylesOf(doc)[0];
    estimated = s0.ascent + s0.descent + s0.leading;
  }
  const bool refreshBounds = (d->attributes & 0x02000000) != 0;
  // The flag is read and cleared together, so one request reaches UpdateTextBounds once.
  d->attributes &= ~0x02000000u;
  const int32_t shapeBits = ClassifyRectShape(d->pageArea);
  const bool irregular = (shapeBits & 0x12) != 0;
  const bool exclusions = !IsRectShapeEmpty(d->exclusionArea);
  int32_t f = b;
  // Blocks read from stored data carry only the full-layout flag: they count as needing layout.
  if (!(lazy && neededNow != 0)) {
    while (f > 0 && (BlockAt(doc, f - 1)->flags & 0x0083) != 0) --f;
  }
  // With several blocks involved the caller gets one summary reaching to the end of the text, with
  // a line count of -1 in place of a real count.
  if (f != b && change != nullptr) {
    std::memset(change, 0, sizeof(*change));
    change->subDocument = d->currentSubDoc;
    change->first = BlockAt(doc, f)->start;
    change->last = d->textLength;
    change->lineCount = -1;
  }
  const bool quiet = ((B->flags & kBlockLinesValid) != 0 || B->end - BlockAt(doc, f)->start <= 500) &&
                     f == b;
  const int32_t total = d->textBlocks->count;
  LongRect oldLast = B->lastRecord.box;
  for (int32_t i = f; i <= b; ++i) {
    if (!quiet) DocRecord(doc)->hooks.wait(doc, 0, i, total);
    TextBlock* K = BlockAt(doc, i);
    K->flags &= uint16_t(~kBlockExcluded);
    if (i == b) oldLast = K->lastRecord.box;
    if (!lazy || (neededNow != 0 && i == b)) {
      // An irregular page or excluded areas make line widths depend on position, so lines cannot
      // simply be shifted and are computed anew.
      bool full = (K->flags & (kBlockFullLayout | kBlockRelayout)) != 0 || irregular || exclusions ||
                  (B->flags & kBlockForceLayout) != 0;
      // LayOutTextBlock clears the record it is given, so passing it here for several blocks would
      // wipe the summary written above.
      ChangeRecord* c = f == b ? change : nullptr;
      if (full) {
        LayOutTextBlock(doc, i, c);
        SubDocHandle sub = DocRecord(doc)->currentSubDoc;
        // Flag 0x40 on the current sub-document after layout asks for another pass. It is cleared
        // first, and the second pass is not checked again, so the block is laid out at most twice
        // here.
        if (sub != nullptr && (CurrentSubDocRecord(sub)->flags & 0x40) != 0) {
          CurrentSubDocRecord(sub)->flags &= ~0x40u;
          BlockAt(doc, i)->flags |= kBlockRelayout;
          LayOutTextBlock(doc, i, c);
        }
      } else {
        RepositionBlockLines(doc, i, BlockAt(doc, i)->start, c);
      }
    } else if ((K->flags & kBlockEstimated) != 0 || (K->flags & 0x0003) != 0) {
      CountBlockLines(doc, K);
      K = BlockAt(doc, i);
      LongRect pb;
      GetRectShapeBounds(DocRecord(doc)->pageArea, &pb);
      int32_t top = i == 0 ? pb.top : BlockAt(doc, i - 1)->bounds.bottom;
      int32_t count = std::max<int32_t>(1, K->paragraphCount);
      // One default line height per paragraph: at 16 per line, 5 paragraphs below a top of 100 end
      // at 180, and the last record covers 164 to 180.
      K->bounds = LongRect{top, pb.left, top + estimated * count, pb.right};
      K->lastRecord.flags = kBlockEstimated;
      K->lastRecord.box = LongRect{K->bounds.bottom - estimated, pb.left, K->bounds.bottom, pb.right};
      K->flags |= kBlockEstimated;
    }
    if (DocRecord(doc)->currentSubDoc == nullptr) {
      K = BlockAt(doc, i);
      if (K->subDocuments != nullptr && K->subDocuments->count > 0) PlaceSubDocuments(doc, i);
    }
  }
  d = DocRecord(doc);
  B = BlockAt(doc, b);
  const LongRect& now = B->lastRecord.box;
  int32_t dv = now.bottom - oldLast.bottom;
  if ((dv != 0 || now.left != oldLast.left) && (!lazy || neededNow != 0)) {
    // If the last line's bottom went from 300 to 328, later blocks move down 28. Only their bounds
    // and last-record copies shift here; kBlockMoved also keeps them out of the incremental
    // branch, as their line records are still in the old place.
    for (int32_t i = b + 1; i < d->textBlocks->count; ++i) {
      TextBlock* K = BlockAt(doc, i);
      OffsetLongRect(&K->bounds, 0, dv);
      OffsetLongRect(&K->lastRecord.box, 0, dv);
      K->flags |= kBlockMoved;
    }
    if (change != nullptr && dv != 0) {
      change->last = d->textLength;
      change->lineCount = -1;
    }
  }
  B = BlockAt(doc, b);
  if ((B->lastRecord.flags & kLineContinues) != 0 && b + 1 < d->textBlocks->count) {
    TextBlock* next = BlockAt(doc, b + 1);
    // The next block's first line starts where this block's last line stopped, so it can no longer
    // count as valid.
    if (next->lines != nullptr && next->lines->count > 0) Lines(next)[0].flags &= uint16_t(~kLineValid);
    next->flags |= kBlockNew;
  }
  if (d->currentSubDoc == nullptr) {
    // The main text updates its bounds on each call, whereas a sub-document is sized only once its
    // last block has been handled.
    UpdateTextBounds(doc, int16_t(refreshBounds ? 1 : 0));
  } else if (b == DocRecord(doc)->textBlocks->count - 1) {
    SizeSubDocument(doc);
  }
  if (!quiet) DocRecord(doc)->hooks.wait(doc, 0, total, total);
}

void LayOutTextBlockIfNeeded(StyledDoc doc, int32_t index) {
  StyledDocRecord* d = DocRecord(doc);
  if (index < 0 || index >= d->textBlocks->count) return;
  UpdateBlockLayout(doc, index, nullptr, 1);
}

void LayOutStyledDocThrough(StyledDoc doc, int32_t offset, int16_t estimateOnly) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->attributes & 0x08000000) != 0) return;
  int32_t o = PinTextOffset(doc, offset);
  RecordArray saved = nullptr;
  if (d->currentSubDoc != nullptr) {
    // The mapping takes its offset from the current sub-document, so it must happen before that is
    // left.
    if (o != d->textLength) o = GetSubDocumentMainOffset(doc);
    saved = LeaveAllSubDocuments(doc, 1);
    d = DocRecord(doc);
    if (o > d->textLength) o = d->textLength;
  }
  d = DocRecord(doc);
  RecordArray blocks = d->textBlocks;
  int32_t n = blocks->count;
  // Finds the block holding the offset, then goes back to the nearest one with pending bits. With
  // block ends 100, 250 and 400, offset 250 gives index 2, and so does 400, because the search
  // stops at the last block.
  int32_t index = 0;
  while (index < n - 1 && o >= BlocksOf(blocks)[index].end) ++index;
  while (index > 0 && (BlocksOf(blocks)[index].flags & 0x0083) == 0) --index;
  UpdateBlockLayout(doc, index, nullptr, int16_t(estimateOnly != 0 ? 0 : 1));
  // Sub-documents are entered again only after the main text is laid out, and only if some were
  // left above.
  if (saved != nullptr) RestoreSubDocuments(doc, saved);
}
