// Between text offsets, laid-out lines and points: the offset under a point (the default
// point-to-offset hook), the rectangle of the character at an offset, the line of a record,
// the positions of one record's characters, and the selection ranges.
#include <algorithm>
#include <cstring>

#include "textengine/Layout.h"

namespace {

LineRecord* LinesOf(const TextBlock* block) { return RecordsOf<LineRecord>(block->lines); }

// Counts up to the terminator record, or to the array's end if none comes first. The terminator is
// left out of the count, but its offset is still read elsewhere as the end of the last line.
int32_t RecordCount(const TextBlock* block) {
  const LineRecord* lines = LinesOf(block);
  int32_t n = 0;
  while (n < block->lines->count && lines[n].flags != kLineTerminator) ++n;
  return n;
}

// Index of the block holding a point's vertical position, laying blocks out as needed.
int32_t BlockAtPoint(StyledDoc doc, const LongPoint& point) {
  int32_t n = DocRecord(doc)->textBlocks->count;
  for (int32_t i = 0; i < n; ++i) {
    // The layout has to be current before the bounds are compared. The block array is fetched from
    // the document again after the call instead of being held across it.
    UpdateBlockLayout(doc, i, nullptr, 1);
    const TextBlock& b = BlocksOf(DocRecord(doc)->textBlocks)[i];
    // The bottom edge is exclusive: with a block ending at 200, a point at 199 is in it and a
    // point at 200 goes on to the next block. A point below them all falls through to the last
    // index.
    if (point.v < b.bounds.bottom) return i;
  }
  return n - 1;
}

// The x of a block-relative character position within a record.
int32_t XInRecord(const LineRecord& r, const int32_t* positions, int32_t rel) {
  // Positions run through the whole block, so the value at the record's start is taken off first.
  // With box.left 100, r.offset 10, positions[10] = 240 and positions[13] = 270, character 13 lies
  // at 130.
  return r.box.left + positions[rel] - positions[r.offset];
}

}  // namespace

// Widens a record index to the whole line around it. On return index names the line's first
// record, the result is its number of records, and start and end are relative to the block. With
// offsets 0, 4, 9, 12 and kLineLast first set on the third record, index 1 becomes 0, the result
// is 3 and the range is 0 to 12.
int32_t GetLineOfRecord(StyledDoc doc, TextBlock* block, int32_t* index, int32_t* start,
                        int32_t* end) {
  const LineRecord* lines = LinesOf(block);
  int32_t i = *index;
  // An empty record at the end of the text is a line of its own. Without this case the scans below
  // could join it to its neighbours.
  if (block->start + lines[i].offset >= DocRecord(doc)->textLength && lines[i].offset == lines[i + 1].offset) {
    if (start != nullptr) *start = lines[i].offset;
    if (end != nullptr) *end = lines[i].offset;
    return 1;
  }
  while (i > 0 && lines[i].offset != 0 && (lines[i - 1].flags & kLineLast) == 0) --i;
  // The forward scan stops at a record marked kLineLast. If it meets the terminator first, the
  // step back below keeps the terminator out of the line.
  int32_t j = i;
  while (lines[j].flags != kLineTerminator && (lines[j].flags & kLineLast) == 0) ++j;
  if (lines[j].flags == kLineTerminator) --j;
  *index = i;
  if (start != nullptr) *start = lines[i].offset;
  // The end is the offset of the following record, which may be the terminator, so that record
  // must hold a valid offset too.
  if (end != nullptr) *end = lines[j + 1].offset;
  return j - i + 1;
}

// Completes a selection record's line index and caret position from its offset.
void ComputeCaretPosition(StyledDoc doc, SelectionRecord* sel) {
  int32_t o = PinTextOffset(doc, sel->offset);
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, o, &index, 1, 1);
  // The array is unlocked right after the lookup, so the returned pointer is dropped and the block
  // is taken again by index.
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  const LineRecord* lines = LinesOf(block);
  int32_t n = RecordCount(block);
  int32_t rel = o - block->start;
  // Finds the last record that starts at or before the offset. Where records share an offset the
  // later one wins: with offsets 0, 5, 5, 9 and rel 5, r ends at 2.
  int32_t r = 0;
  while (r + 1 < n && lines[r + 1].offset <= rel) ++r;
  // At the end of a wrapped line the caret may stay on that line.
  if ((sel->state & 0x02) != 0 && r > 0 && lines[r].offset == rel && (lines[r].flags & kLineFirst) != 0)
    --r;
  RecordArray positions = nullptr;
  RecordArray types = nullptr;
  const int32_t* P = GetBlockPositions(doc, block, &positions, &types);
  block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  // Keeps both indexes into the positions inside the block, so a record offset beyond the clamped
  // one gives a width of 0.
  int32_t clamped = std::min(rel, block->end - block->start);
  int32_t x = P[clamped] - P[std::min<int32_t>(lines[r].offset, clamped)];
  // The offset reaches the next record's start only in the last record or after the step back
  // above. For a tab or soft end the caret then goes to the right edge of the box, whatever the
  // measured positions say.
  if (rel >= lines[r + 1].offset && r + 1 <= n && (lines[r].flags & (kLineTab | kLineSoftEnd)) != 0)
    x = lines[r].box.right - lines[r].box.left;
  UnlockRecordArray(positions);
  UnlockRecordArray(types);
  ReleasePositionSlot(doc, positions);
  sel->offset = o;
  // This is the index of a record within the block, not of a visual line; a line may consist of
  // several records.
  sel->lineIndex = uint16_t(r);
  sel->caretPosition = x;
  sel->lineStart = block->start + lines[r].offset;
  // The point lies on the baseline, vertical coordinate first: a box bottom of 120 with a baseline
  // of 4 gives 116.
  sel->point = LongPoint{lines[r].box.bottom - lines[r].baseline, lines[r].box.left + x};
  // Clears the stale bit alone. The 0x02 bit survives, so computing again from the same record
  // chooses the same line.
  sel->state &= uint16_t(~kSelectionStale);
}

// Returns the caret's x and fills in whichever of rect and baseline is not null. The selection's
// line index and caret position must have been computed before, as ComputeCaretPosition does.
int32_t GetSelectionLineRect(StyledDoc doc, TextBlock* block, const SelectionRecord* sel,
                             LongRect* rect, int16_t* baseline) {
  const LineRecord* lines = LinesOf(block);
  // The stored index may exceed the records the block has now, so it is held to the last one, or
  // to 0 when there are none.
  int32_t r = std::min<int32_t>(sel->lineIndex, std::max(0, RecordCount(block) - 1));
  int32_t caret = lines[r].box.left + sel->caretPosition;
  if (baseline != nullptr) *baseline = lines[r].baseline;
  if (rect != nullptr) {
    // The rectangle covers the whole line, from its first record's top left to its last record's
    // bottom right, while the baseline above comes from the caret's own record.
    int32_t first = r;
    int32_t count = GetLineOfRecord(doc, block, &first, nullptr, nullptr);
    const LineRecord& a = lines[first];
    const LineRecord& b = lines[first + count - 1];
    *rect = LongRect{a.box.top, a.box.left, b.box.bottom, b.box.right};
  }
  return caret;
}

// Chooses a block, then a line, then a record, then a character boundary, each within the one
// before. The caret data is worked out last by ComputeCaretPosition, which may also pin the
// offset, so the result is read back from sel.
int32_t DefaultPointToOffsetHook(StyledDoc doc, const LongPoint* given, int16_t mode, SelectionRecord* sel) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t index = BlockAtPoint(doc, *given);
  // A point below the text goes to its end, one above it to its start; the horizontal position
  // stays within the page (or the entered sub-document).
  LongPoint clamped = *given;
  {
    d = DocRecord(doc);
    RecordArray all = d->textBlocks;
    LongRect clamp;
    bool have = false;
    if (d->currentSubDoc != nullptr) {
      clamp = CurrentSubDocRecord(d->currentSubDoc)->bounds;
      have = true;
    } else if (!IsRectShapeEmpty(d->pageArea) && CountShapeRects(d->pageArea) == 1) {
      GetRectShapeBounds(d->pageArea, &clamp);
      // The page area gives the sides, but top and bottom come from the laid-out blocks, so "below
      // the text" means below the last block and not below the page.
      clamp.bottom = BlocksOf(all)[all->count - 1].bounds.bottom;
      clamp.top = BlocksOf(all)[0].bounds.top;
      have = clamp.right > clamp.left;
    }
    if (have) {
      if (clamped.v >= clamp.bottom && index == all->count - 1) {
        // Moves the point to the right end of the last line as well as up. With a bottom of 500
        // and a right of 300, a point at v 700, h 20 becomes 499, 299, so it finds the end of the
        // text and not the start of its last line.
        clamped = LongPoint{clamp.bottom - 1, clamp.right - 1};
      } else if (clamped.v < clamp.top) {
        clamped = LongPoint{clamp.top + 1, clamp.left + 1};
      }
      // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
      // requires, when the area has no width.
      clamped.h = std::clamp(clamped.h, clamp.left, std::max(clamp.left, clamp.right - 1));
    }
  }
  const LongPoint* point = &clamped;
  TextBlock* block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  const LineRecord* lines = LinesOf(block);
  int32_t n = RecordCount(block);
  // The line under the point: the nearest line in height, then the nearest horizontally.
  int32_t best = -1;
  int64_t bestScore = INT64_MAX;
  for (int32_t i = 0; i < n; ++i) {
    // Lines are scored once, at their first record. Record 0 is accepted even without kLineFirst,
    // so a block with records has a candidate.
    if ((lines[i].flags & kLineFirst) == 0 && !(i == 0)) continue;
    int32_t j = i;
    while (j + 1 < n && (lines[j].flags & kLineLast) == 0) ++j;
    int32_t top = lines[i].box.top;
    int32_t bottom = lines[j].box.bottom;
    int64_t dv = point->v < top ? top - point->v : point->v >= bottom ? point->v - bottom + 1 : 0;
    int32_t left = lines[i].box.left;
    int32_t right = lines[j].box.right;
    int64_t dh = point->h < left ? left - point->h : point->h > right ? point->h - right : 0;
    int64_t score = dv * 100000 + dh;
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  if (best < 0) best = 0;
  int32_t first = best;
  int32_t lineStart = 0;
  int32_t lineEnd = 0;
  int32_t count = GetLineOfRecord(doc, block, &first, &lineStart, &lineEnd);
  // Steps over records whose right edge the point has reached. It stops at the line's last record,
  // so a point beyond the line is still resolved there.
  int32_t r = first;
  while (r + 1 < first + count && point->h >= lines[r].box.right) ++r;
  RecordArray positions = nullptr;
  RecordArray types = nullptr;
  const int32_t* P = GetBlockPositions(doc, block, &positions, &types);
  const uint16_t* T = RecordsOf<uint16_t>(types);
  // The block and its lines are taken again, because the pointers from before the positions were
  // fetched are not relied on.
  block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  lines = LinesOf(block);
  int32_t recEnd = lines[r + 1].offset;
  int32_t rel = lines[r].offset;
  // The nearest boundary; in the at-or-before mode (flag 0x1) the last one not right of the point.
  for (int32_t k = lines[r].offset; k < recEnd; ++k) {
    // With boundaries at 100, 110 and 130 the midpoints are 105 and 120: a point at 104 stays
    // before the first character and one at 106 goes after it. In the at-or-before mode the edges
    // are 110 and 130, so 109 still gives the first boundary.
    int32_t edge = (mode & 0x1) != 0 ? XInRecord(lines[r], P, k + 1)
                                     : (XInRecord(lines[r], P, k) + XInRecord(lines[r], P, k + 1)) / 2;
    if (point->h < edge) break;
    rel = k + 1;
  }
  bool wrappedEnd = false;
  if (rel >= lineEnd && lineEnd > lineStart && block->start + lineEnd <= d->textLength) {
    // If the line's last character has one of the 0xC340 type bits and not 0x0001, the caret stops
    // in front of it. Otherwise, with more text to follow, the end offset is also the start of the
    // next line, and 0x02 records which of the two places was meant.
    uint16_t t = T[lineEnd - 1];
    if ((t & 0xC340) != 0 && (t & 0x0001) == 0) {
      rel = lineEnd - 1;
    } else if (lineEnd < block->end - block->start || index + 1 < DocRecord(doc)->textBlocks->count) {
      wrappedEnd = true;
    }
  }
  UnlockRecordArray(positions);
  UnlockRecordArray(types);
  ReleasePositionSlot(doc, positions);
  *sel = SelectionRecord{};
  sel->offset = block->start + rel;
  sel->state = uint16_t(wrappedEnd ? 0x02 : 0);
  sel->point = *given;
  ComputeCaretPosition(doc, sel);
  return sel->offset;
}

// Takes a point in view coordinates back to document coordinates. The scale is undone first and
// the scroll added after, since the scroll is in unscaled units; GetCharBoundsAt goes the other
// way in the opposite order.
int32_t OffsetAtPoint(StyledDoc doc, const LongPoint* point, const LongPoint* pair) {
  StyledDocRecord* d = DocRecord(doc);
  LongPoint p = *point;
  if (pair != nullptr) {
    p.v += pair->v;
    p.h += pair->h;
  }
  ScaleRecord inverse = d->scale;
  inverse.code = -inverse.code;
  MapPointThroughScale(inverse, pair, &p);
  p.v += d->scroll.v;
  p.h += d->scroll.h;
  SelectionRecord sel{};
  // Goes through the document's hook and not straight to the default function, so a replaced hook
  // decides here too.
  DocRecord(doc)->hooks.pointToOffset(doc, &p, 0, &sel);
  return sel.offset;
}

int16_t GetCharBoundsAt(StyledDoc doc, int32_t offset, int16_t scroll, int16_t scale, LongRect* rect) {
  DocRecord(doc)->hooks.preparePort(doc, 0);
  int32_t o = PinTextOffset(doc, offset);
  // The text has to be laid out as far as the offset before the caret can be computed from line
  // records.
  LayOutStyledDocThrough(doc, o, 0);
  SelectionRecord sel{};
  sel.offset = o;
  ComputeCaretPosition(doc, &sel);
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, o, &index, 1, 1);
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  int16_t baseline = 0;
  LongRect r;
  int32_t caret = GetSelectionLineRect(doc, block, &sel, &r, &baseline);
  const LineRecord& rec = LinesOf(block)[sel.lineIndex];
  // GetSelectionLineRect gave the height of the whole line; the character takes that of its own
  // record. The width starts at zero and stays so at the end of the text.
  r.top = rec.box.top;
  r.bottom = rec.box.bottom;
  r.left = r.right = caret;
  StyledDocRecord* d = DocRecord(doc);
  if (o < d->textLength) {
    RecordArray positions = nullptr;
    RecordArray types = nullptr;
    const int32_t* P = GetBlockPositions(doc, block, &positions, &types);
    block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
    StyleWalkScope scope(doc, o, false);
    int32_t rel = o - block->start;
    // unitLength is one less than the bytes in a character: 0 gives 1 byte and 1 gives 2. The next
    // line keeps a two-byte step from passing the block's end.
    int32_t unit = std::max(1, scope.Walker().style->unitLength + 1);
    int32_t to = std::min(rel + unit, block->end - block->start);
    r.right = caret + P[to] - P[rel];
    UnlockRecordArray(positions);
    UnlockRecordArray(types);
    ReleasePositionSlot(doc, positions);
  }
  d = DocRecord(doc);
  LongPoint minus{-d->scroll.v, -d->scroll.h};
  // Scroll and scale are applied independently on request, scroll first. The scaling is also told
  // of the scroll offset when one was applied.
  if (scroll != 0) OffsetLongRect(&r, minus.h, minus.v);
  if (scale != 0) MapRectThroughScale(d->scale, scroll != 0 ? &minus : nullptr, &r);
  *rect = r;
  DocRecord(doc)->hooks.preparePort(doc, 1);
  return baseline;
}

uint32_t GetCharInfoAt(StyledDoc doc, int32_t offset, uint32_t mask) {
  int32_t o = PinTextOffset(doc, offset);
  if (o >= DocRecord(doc)->textLength) return 0;
  return CharInfoAt(doc, o, mask);
}

// Returns a new array of count + 1 positions measured from the record's start, which passes to the
// caller. The record must lie in the block's line array, because the record after it is read as
// well.
RecordArray MeasureRecordPositions(StyledDoc doc, TextBlock* block, const LineRecord* record,
                                   int16_t count, int16_t extra, int32_t scaleExtra) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray out = NewRecordArray(DocMemory(doc), 4, count + 1, 0, 1);
  int32_t* x = RecordsOf<int32_t>(out);
  d->hooks.loadBlock(doc, block);
  int32_t rel = record->offset;
  int32_t length = block->end - block->start;
  if (count <= 0) return out;
  // A character 7 that stands for a sub-document is not measured as text: its width is that of the
  // sub-document, chosen by its ordinal among the block's characters 7.
  if (block->chars->records[rel] == 7 && HasSubDocumentAt(block, rel)) {
    x[1] = SubDocumentWidth(block, doc, CountChar7(block, rel));
    return out;
  }
  StyleWalkScope scope(doc, block->start + rel, true);
  StyleWalker& w = scope.Walker();
  int32_t n = std::min<int32_t>(count, length - rel);
  bool lastOfLine = (record->flags & kLineLast) != 0 && (record->flags & kLineParagraphEnd) == 0;
  const LineRecord* lines = LinesOf(block);
  bool lastLineOfBlock = (record + 1)->flags == kLineTerminator;
  // On a wrapped line that is right to left or not at alignment 0, trailing characters with info
  // bit 0x1 are left out of the measuring, so they add no width at the line's end.
  if (lastOfLine && !lastLineOfBlock &&
      ((record->flags & kLineRightToLeft) != 0 || (w.paragraph != nullptr && w.paragraph->alignment != 0))) {
    int32_t unit = std::max(1, w.style->unitLength + 1);
    while (n > 0 && (CharInfoAt(doc, block->start + rel + n - 1, 0x1) & 0x1) != 0) n -= unit;
    // Steps of two bytes can overshoot: n = 1 with a unit of 2 becomes -1, which is brought back
    // to 0.
    n = std::max(0, n);
  }
  (void)lines;
  if ((d->attributes & kAttrHideHidden) != 0 && w.style->attributes[kAttrHidden] != 0) {
    FillEqualPositions(nullptr, x, count);
    return out;
  }
  if (n > 0) {
    BeginMeasuringPort(d->globals);
    // The style must be installed in the port before its measure hook runs, and both happen
    // between the begin and end calls.
    w.style->hooks.install(doc, w.style, w.font, nullptr, w.overlay, 0);
    w.style->hooks.measure(doc, &w, block->chars->records + rel, n, extra, x, nullptr,
                           int16_t((record->flags & kLineStretch) != 0 ? 1 : -1), rel, int16_t(scaleExtra),
                           0);
    EndMeasuringPort(d->globals);
  }
  // Characters that were trimmed, or lie past the block's end, get the last measured position and
  // so have no width.
  for (int32_t i = n + 1; i <= count; ++i) x[i] = x[n];
  return out;
}

void SetSelectionRanges(StyledDoc doc, const int32_t* pairs, int32_t count, int32_t shift,
                        int16_t redraw) {
  StyledDocRecord* d = DocRecord(doc);
  // At least two records are kept even for a plain caret, which uses the first one.
  int32_t records = std::max<int32_t>(2, 2 * count);
  ResizeRecordArray(d->selection, records);
  d = DocRecord(doc);
  SelectionRecord* s = RecordsOf<SelectionRecord>(d->selection);
  std::memset(static_cast<void*>(s), 0, size_t(records) * sizeof(SelectionRecord));
  for (int32_t i = 0; i < 2 * count; ++i) {
    // Offsets are pinned after the shift, so a shift past either end of the text cannot leave a
    // range outside it. The stale mark leaves the caret position to be computed later.
    s[i].offset = PinTextOffset(doc, pairs[i] + shift);
    s[i].state = kSelectionStale;
  }
  d->rangeCount = int16_t(count);
  if (count == 0) s[0].state = kSelectionStale;
  if (redraw != 0 && (d->attributes & 0x3) == 0) RedisplayStyledDoc(doc, 0, d->textLength, 0);
}

// Goes from an offset to its record and from there to the line. The state is zero, so an offset
// where a line wraps gives the line that starts there, not the one that ends there.
void GetLineBounds(StyledDoc doc, int32_t offset, int32_t* start, int32_t* end) {
  DocRecord(doc)->hooks.preparePort(doc, 0);
  SelectionRecord sel{};
  sel.offset = PinTextOffset(doc, offset);
  ComputeCaretPosition(doc, &sel);
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, sel.offset, &index, 1, 1);
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  int32_t r = sel.lineIndex;
  int32_t s = 0;
  int32_t e = 0;
  GetLineOfRecord(doc, block, &r, &s, &e);
  *start = block->start + s;
  *end = block->start + e;
  DocRecord(doc)->hooks.preparePort(doc, 1);
}

// ---- caret movement by units ------------------------------------------------------------------------

namespace {

// A caret at offset, or a range from the anchor to it (extend). The state goes to the record at
// offset: the caret's, or the moving end's (0x02 shows it at the end of its line).
void PlaceSelection(StyledDoc doc, int32_t anchor, int32_t offset, bool extend, uint16_t state) {
  StyledDocRecord* d = DocRecord(doc);
  offset = std::clamp(offset, 0, d->textLength);
  if (extend && anchor != offset) {
    int32_t pair[2] = {std::min(anchor, offset), std::max(anchor, offset)};
    SetSelectionRanges(doc, pair, 1, 0, 0);
    d = DocRecord(doc);
    // MoveCaretToUnit reads this back to tell the anchor from the moving end, as the ranges
    // themselves are stored in ascending order.
    d->storedPair[1] = anchor;
    // With anchor 10 and offset 4 the pair is 4, 10 and the moving end is record 0; with offset 15
    // it is record 1.
    RecordsOf<SelectionRecord>(d->selection)[offset < anchor ? 0 : 1].state |= state;
    return;
  }
  int32_t pair[2] = {offset, offset};
  // A count of 0 clears the records and ignores the pair, so the caret's offset has to be written
  // afterwards.
  SetSelectionRanges(doc, pair, 0, 0, 0);
  SelectionRecord* s = RecordsOf<SelectionRecord>(DocRecord(doc)->selection);
  s[0].offset = offset;
  s[0].state = uint16_t(kSelectionStale | state);
}

bool IsSecondByte(StyledDoc doc, int32_t offset) {
  return offset > 0 && offset < GetStyledDocTextLength(doc) && (GetCharInfoAt(doc, offset, 0x1000) & 0x1000) != 0;
}

}  // namespace

// The low 12 bits of the verb choose the move: 0 and 1 go to the start and end of the text, 2 and
// 3 to those of the line, 4 and 5 forward and back by word. Bit 0x8000 extends the selection.
// Other values move nothing.
void MoveCaretToUnit(StyledDoc doc, int16_t verb, int16_t draw) {
  StyledDocRecord* d = DocRecord(doc);
  d->hooks.preparePort(doc, 0);
  const int32_t u = verb & 0xFFF;
  const bool extend = (verb & 0x8000) != 0;
  const int32_t length = d->textLength;
  // The selection is read before the old highlight goes: taking it away collapses a range to its
  // start, and an extending key would then start from there, its anchor lost.
  const SelectionRecord* sel = RecordsOf<SelectionRecord>(d->selection);
  const bool range = d->rangeCount > 0;
  const int32_t low = range ? std::min(sel[0].offset, sel[1].offset) : sel[0].offset;
  const int32_t high = range ? std::max(sel[0].offset, sel[1].offset) : sel[0].offset;
  int32_t c = GetCaretOffset(doc);
  // For a range of 4 to 10 a stored anchor of 10 makes 4 the free end; any other stored value
  // makes 4 the anchor.
  const int32_t anchor = range ? (d->storedPair[1] == high ? high : low) : c;
  // Extending, the free end moves (the end that is not the anchor), whichever way it goes.
  if (range && extend) c = anchor == low ? high : low;
  // The record the line keys start from: the free end's when extending (its line-end state says
  // on which line it shows), else the range's start, where the caret goes.
  const SelectionRecord record = sel[range && sel[1].offset == (extend ? c : low) ? 1 : 0];
  // Drawn, the old caret or highlight goes before the selection moves and the new one shows
  // after: nothing of the old one may stay on the screen.
  const bool drawing = draw != 0 && (d->attributes & (kAttrSelectionInactive | kAttrCaretInactive)) == 0;
  if (drawing) RedrawSelectionRange(doc, 1, nullptr, 4);
  d = DocRecord(doc);
  switch (u) {
    case 0:
      PlaceSelection(doc, anchor, 0, extend, 0);
      break;
    case 1:
      PlaceSelection(doc, anchor, length, extend, 0);
      break;
    case 4: {
      int32_t target = std::min(length, c + 1);
      while (target < length && IsSecondByte(doc, target)) ++target;
      int32_t us = 0;
      int32_t ue = 0;
      FindUnitBounds(target, doc, 0x40, &us, &ue, 0);
      // A target inside a unit goes on to the farther of the two word ends, found with different
      // last arguments. A target that already starts a unit, or is at the text's end, stays.
      if (target != us && target < length) {
        int32_t ws = 0;
        int32_t we = 0;
        int32_t bs = 0;
        int32_t be = 0;
        GetWordBounds(doc, target, &ws, &we, 0, 0);
        GetWordBounds(doc, target, &bs, &be, 0, 1);
        target = we < be ? be : we;
      }
      PlaceSelection(doc, anchor, target, extend, 0);
      break;
    }
    case 5: {
      int32_t target = std::max(0, c - 1);
      while (target > 0 && IsSecondByte(doc, target)) --target;
      int32_t ws = 0;
      int32_t we = 0;
      // If the word found begins at the caret itself, the loop below looks again from one
      // character earlier, so the caret moves back unless it has reached 0.
      GetWordBounds(doc, target, &ws, &we, 1, 0);
      while (ws > 0 && ws == c) GetWordBounds(doc, ws - 1, &ws, &we, 1, 0);
      PlaceSelection(doc, anchor, ws, extend, 0);
      break;
    }
    case 2:
    case 3: {
      SelectionRecord s = record;
      ComputeCaretPosition(doc, &s);
      int32_t index = 0;
      TextBlock* block = FindTextBlock(doc, s.offset, &index, 1, 1);
      UnlockRecordArray(DocRecord(doc)->textBlocks);
      block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
      const LineRecord* lines = RecordsOf<LineRecord>(block->lines);
      int32_t r = s.lineIndex;
      int32_t target;
      uint16_t state = 0;
      if (u == 2) {
        while (r > 0 && (lines[r].flags & kLineFirst) == 0) --r;
        target = block->start + lines[r].offset;
      } else {
        while (lines[r + 1].flags != kLineTerminator && (lines[r].flags & kLineLast) == 0) ++r;
        target = block->start + lines[r + 1].offset;
        // When the record has one of the 0x600C bits, the caret stops one before the line's end,
        // but not before the record's own start.
        if ((lines[r].flags & 0x600C) != 0) {
          target = std::max(block->start + lines[r].offset, target - 1);
        } else if (target < length) {
          state = 0x02;  // shown at the end of this line, not at the start of the next
        }
      }
      PlaceSelection(doc, anchor, target, extend, state);
      break;
    }
    default:
      break;
  }
  MarkSelectionsStale(doc);
  // The caret hook is signalled for a plain caret only, after the new selection is drawn.
  if (drawing) {
    RedrawSelectionRange(doc, 0, nullptr, 8);
    if (DocRecord(doc)->rangeCount == 0) {
      DocRecord(doc)->caretAnchor[0] = DocRecord(doc)->caretAnchor[1] = 0;
      SignalCaretHook(doc, 3);
    }
  }
  if (DocRecord(doc)->rangeCount == 0) RefreshInsertionStyle(doc);
  DocRecord(doc)->hooks.preparePort(doc, 1);
}
