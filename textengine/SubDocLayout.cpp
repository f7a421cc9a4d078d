// Sub-documents in the layout: entering and leaving (the nested text's state swapped into the
// document record), the character-7 bookkeeping, sizing and placing a sub-document on the line of
// its character, and its width for the position cache.
#include <algorithm>
#include <cstring>

#include "textengine/Layout.h"

namespace {

LineRecord* LinesOf(const TextBlock* block) { return RecordsOf<LineRecord>(block->lines); }

// Moves every line of a sub-document (and of the sub-documents nested in it) by (dh, dv).
void OffsetSubDocument(SubDocHandle handle, int32_t dh, int32_t dv) {
  // Stops at a null handle, so the recursion below can pass list entries on unchecked. Line boxes
  // and nested bounds share one coordinate space with the outer text, so every level gets the same
  // shift.
  if (handle == nullptr || (dh == 0 && dv == 0)) return;
  SubDocument* s = CurrentSubDocRecord(handle);
  OffsetLongRect(&s->bounds, dh, dv);
  RecordArray blocks = s->textBlocks;
  for (int32_t b = 0; b < blocks->count; ++b) {
    TextBlock& block = BlocksOf(blocks)[b];
    OffsetLongRect(&block.bounds, dh, dv);
    OffsetLongRect(&block.lastRecord.box, dh, dv);
    if (block.lines != nullptr)
      for (int32_t i = 0; i < block.lines->count; ++i) OffsetLongRect(&LinesOf(&block)[i].box, dh, dv);
    if (block.subDocuments != nullptr)
      for (int32_t k = 0; k < block.subDocuments->count; ++k)
        OffsetSubDocument(RecordsOf<SubDocHandle>(block.subDocuments)[k], dh, dv);
  }
}

// Block-relative position of the k-th character 7 of a block; -1 when there is none.
int32_t PositionOfChar7(const TextBlock* block, int32_t k) {
  // k counts down only when a 7 is met, because && skips the decrement for other characters. With
  // characters a, 7, b, 7 and k = 1, the 7 at 1 lowers k to 0 and the 7 at 3 is returned.
  if (block->chars == nullptr) return -1;
  for (int32_t i = 0; i < block->chars->count; ++i)
    if (block->chars->records[i] == 7 && k-- == 0) return i;
  return -1;
}

}  // namespace

// A handle is an array of SubDocument records, and currentIndex in the first one selects the
// active record. The result points into that array, so callers fetch it again after work that may
// allocate or swap state.
SubDocument* CurrentSubDocRecord(SubDocHandle handle) {
  SubDocument* records = RecordsOf<SubDocument>(handle);
  return &records[records->currentIndex];
}

// Makes the nested text the document's current text by two swaps through a new stack entry. With
// outer state O, entry E and nested state S, the first swap leaves O in the entry and E in the
// document; the second leaves S in the document and E in the sub-document's record. While entered,
// that record therefore does not hold its own text state.
void EnterSubDocument(StyledDoc doc, SubDocHandle handle) {
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  RecordMemoryGlobals* memory = DocMemory(doc);
  SubDocument* sub = CurrentSubDocRecord(handle);
  // The position slot is created on first entry, under the sub-document's own owner id.
  // CopySubDocument leaves the slot's arrays null, so a copy gets fresh ones here instead of
  // sharing the source's.
  if (sub->slot.positions == nullptr) {
    OwnerScope owner(memory, sub->ownerId);
    RecordArray positions = NewRecordArray(memory, 4, 0, 16, 0);
    RecordArray types = NewRecordArray(memory, 2, 0, 0, 0);
    sub = CurrentSubDocRecord(handle);
    sub->slot = PositionCacheSlot{positions, types, -1, 0, sub->ownerId, 0};
  }
  auto* entry = static_cast<SubDocument*>(AppendRecords(d->subDocStack, 1, 1));
  UnlockRecordArray(d->subDocStack);
  // Null when entering from the main text, which is how the bottom stack entry always looks.
  entry->saved = d->currentSubDoc;
  entry->slot = g->positionCache[3];
  SwapRunStateRecord(doc, entry);
  sub = CurrentSubDocRecord(handle);
  SwapRunStateRecord(doc, sub);
  // The outer slot was already kept in the stack entry, and LeaveSubDocument restores it from
  // there. This swap only has to bring in the nested slot and give it a place to return to.
  std::swap(g->positionCache[3], sub->slot);
  g->positionCache[3].document = d->docId;
  d->currentSubDoc = handle;
  // LeaveSubDocument tests the same flag before counting down, so the flag must not change while
  // the sub-document is entered or nestingCount drifts.
  if ((sub->flags & 0x00400000) == 0) ++d->nestingCount;
}

// Undoes the latest EnterSubDocument and returns the handle left, or null when the main text is
// already current. The swaps must run in reverse order: first the nested state goes back to its
// record, edits included, then the outer state comes out of the stack entry.
SubDocHandle LeaveSubDocument(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  SubDocHandle handle = d->currentSubDoc;
  if (handle == nullptr || d->subDocStack->count == 0) return nullptr;
  StyledTextGlobals* g = d->globals;
  SubDocument* sub = CurrentSubDocRecord(handle);
  if ((sub->flags & 0x00400000) == 0 && d->nestingCount > 0) --d->nestingCount;
  SwapRunStateRecord(doc, sub);
  std::swap(g->positionCache[3], sub->slot);
  SubDocument* entry = &RecordsOf<SubDocument>(d->subDocStack)[d->subDocStack->count - 1];
  SwapRunStateRecord(doc, entry);
  g->positionCache[3] = entry->slot;
  d->currentSubDoc = entry->saved;
  // Removed last, because entry points into this stack and is read just above.
  DeleteRecords(d->subDocStack, d->subDocStack->count - 1, 1);
  return handle;
}

// Returns the path of entered sub-documents, outermost first, in the form RestoreSubDocuments
// takes; null means the main text was current. With leave equal to 0 the path is only reported and
// nothing is left. The caller owns the list.
RecordArray LeaveAllSubDocuments(StyledDoc doc, int16_t leave) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->currentSubDoc == nullptr) return nullptr;
  int32_t n = d->subDocStack->count;
  RecordArray list = NewRecordArray(DocMemory(doc), sizeof(SubDocHandle), n, 2, 1);
  SubDocHandle* out = RecordsOf<SubDocHandle>(list);
  const SubDocument* entries = RecordsOf<SubDocument>(d->subDocStack);
  int32_t k = 0;
  // Entry 0 saved the null of the main text, so it is skipped. After entering A and then B, the
  // saved handles are null and A and the current one is B, which gives the list A, B.
  for (int32_t i = 1; i < n; ++i) out[k++] = entries[i].saved;
  out[k++] = d->currentSubDoc;
  ResizeRecordArray(list, k);
  if (leave != 0)
    while (DocRecord(doc)->currentSubDoc != nullptr) LeaveSubDocument(doc);
  return list;
}

// Returns to the main text first, since the path in the list starts there, then enters each handle
// in order. The list is disposed of here, so a caller must not use it again.
void RestoreSubDocuments(StyledDoc doc, RecordArray list) {
  while (DocRecord(doc)->currentSubDoc != nullptr) LeaveSubDocument(doc);
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->count; ++i) EnterSubDocument(doc, RecordsOf<SubDocHandle>(list)[i]);
  DisposeRecordArray(list);
}

// Counts in the first n characters, not including the one at n, so for a character 7 at n the
// result is its index in the block's sub-document list. With 7, a, 7 and n = 2 the result is 1,
// the second handle. An n beyond the block is cut to its length.
int32_t CountChar7(const TextBlock* block, int32_t n) {
  if (block->chars == nullptr) return 0;
  int32_t k = 0;
  for (int32_t i = 0; i < std::min(n, block->chars->count); ++i)
    if (block->chars->records[i] == 7) ++k;
  return k;
}

// Limited by the list's length, because a block may hold more character 7s than handles.
int32_t CountEmbeddedBefore(const TextBlock* block, int32_t n) {
  if (block->end == block->start || block->subDocuments == nullptr) return 0;
  return std::min(CountChar7(block, n), block->subDocuments->count);
}

// True only when the character is a 7 and its list entry exists and is not null. A 7 without a
// handle therefore counts as ordinary text, and GetSubDocumentAt returns null for it.
bool HasSubDocumentAt(const TextBlock* block, int32_t n) {
  if (block->chars == nullptr || n < 0 || n >= block->chars->count || block->chars->records[n] != 7 ||
      block->subDocuments == nullptr)
    return false;
  int32_t k = CountChar7(block, n);
  return k < block->subDocuments->count && RecordsOf<SubDocHandle>(block->subDocuments)[k] != nullptr;
}

SubDocHandle GetSubDocumentAt(StyledDoc doc, int32_t offset) {
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, offset, &index, 0, 1);
  SubDocHandle h = nullptr;
  // The character array and the counting functions use positions relative to the block, while
  // offset is relative to the current text.
  int32_t rel = offset - block->start;
  if (HasSubDocumentAt(block, rel))
    h = RecordsOf<SubDocHandle>(block->subDocuments)[CountChar7(block, rel)];
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  return h;
}

// Finds the handle in the lists of the text that contains it and turns its list index back into a
// character position. The offset is relative to that containing text, which is the main text only
// when parent is null.
int32_t GetSubDocumentOffset(StyledDoc doc, SubDocHandle handle) {
  SubDocument* s = CurrentSubDocRecord(handle);
  RecordArray blocks = s->parent != nullptr ? CurrentSubDocRecord(s->parent)->textBlocks
                                            : DocRecord(doc)->mainTextBlocks;
  // When the parent is the entered sub-document, its blocks have been swapped into the document
  // record, so they must be read from there and not from the parent's own record.
  if (s->parent != nullptr && s->parent == DocRecord(doc)->currentSubDoc)
    blocks = DocRecord(doc)->textBlocks;
  for (int32_t b = 0; b < blocks->count; ++b) {
    const TextBlock& block = BlocksOf(blocks)[b];
    if (block.subDocuments == nullptr) continue;
    for (int32_t k = 0; k < block.subDocuments->count; ++k) {
      if (RecordsOf<SubDocHandle>(block.subDocuments)[k] != handle) continue;
      int32_t p = PositionOfChar7(&block, k);
      // A listed handle with no matching character 7 is reported at the start of its block.
      return p < 0 ? block.start : block.start + p;
    }
  }
  return 0;
}

// Climbs the parent links to the outermost sub-document, whose character stands in the main text.
// For C inside B inside A the result is A's offset; with nothing entered it is the caret offset.
int32_t GetSubDocumentMainOffset(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->currentSubDoc == nullptr) return GetCaretOffset(doc);
  SubDocHandle outer = d->currentSubDoc;
  while (CurrentSubDocRecord(outer)->parent != nullptr) outer = CurrentSubDocRecord(outer)->parent;
  return GetSubDocumentOffset(doc, outer);
}

// Enters the nested text, brings its layout and size up to date if needed, and leaves again. The
// swaps touch the document's textBlocks, so PlaceSubDocuments takes its block pointer anew after
// calling this. A missing or null entry has width 0.
int32_t SubDocumentWidth(TextBlock* block, StyledDoc doc, int32_t listIndex) {
  if (block->subDocuments == nullptr || listIndex >= block->subDocuments->count) return 0;
  SubDocHandle sub = RecordsOf<SubDocHandle>(block->subDocuments)[listIndex];
  if (sub == nullptr) return 0;
  EnterSubDocument(doc, sub);
  try {
    StyledDocRecord* d = DocRecord(doc);
    int32_t n = d->textBlocks->count;
    bool needs = false;
    for (int32_t i = 0; i < n; ++i) needs = needs || (BlocksOf(d->textBlocks)[i].flags & 0x0883) != 0;
    if (needs) UpdateBlockLayout(doc, n - 1, nullptr, 1);
    // The flag 0x20000000 is set by PlaceSubDocuments and cleared on copies and by
    // ResetSubDocumentLayout, so those are sized even when no block asks for layout.
    if (needs || (CurrentSubDocRecord(sub)->flags & 0x20000000) == 0) SizeSubDocument(doc);
  } catch (...) {
    // Without this, an exception would leave the nested text swapped in as the document's current
    // text.
    LeaveSubDocument(doc);
    throw;
  }
  LeaveSubDocument(doc);
  const SubDocument* s = CurrentSubDocRecord(sub);
  // A grid may have raised stretchedWidth since the bounds were computed, so the larger of the two
  // counts.
  return std::max(s->bounds.right - s->bounds.left, s->stretchedWidth);
}

// Works on the entered sub-document and does nothing in the main text. It joins the line boxes
// into one rectangle, derives the bounds from it, and splits the height at the baseline into
// sixValues[0] below and sixValues[1] above, which PlaceSubDocuments uses.
void SizeSubDocument(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  SubDocHandle handle = d->currentSubDoc;
  if (handle == nullptr) return;
  RecordArray blocks = d->textBlocks;
  LongRect u{};
  bool set = false;
  for (int32_t b = 0; b < blocks->count; ++b) {
    const TextBlock& block = BlocksOf(blocks)[b];
    for (int32_t i = 0; i < block.lines->count; ++i) {
      const LineRecord& r = LinesOf(&block)[i];
      if (r.flags == kLineTerminator) break;
      // The union starts from the first real box; starting from the zero rectangle would stretch
      // it to the origin.
      if (!set) {
        u = r.box;
        set = true;
      } else {
        UnionLongRectsInclusive(u, r.box, &u);
      }
    }
  }
  SubDocument* s = CurrentSubDocRecord(handle);
  if (d->textLength == 0) {
    s->laidOutWidth = s->minimumWidth;
  } else {
    s->laidOutWidth = u.Width();
    if ((s->flags & 0x03000000) != 0) {
      for (int32_t b = 0; b < blocks->count; ++b) {
        TextBlock& block = BlocksOf(blocks)[b];
        LineRecord* lines = LinesOf(&block);
        int32_t i = 0;
        while (i < block.lines->count && lines[i].flags != kLineTerminator) {
          // One visual line can consist of several records, so i to j spans them up to the one
          // marked kLineLast, and all of them move together.
          int32_t j = i;
          while (j < block.lines->count - 1 && (lines[j].flags & kLineLast) == 0) ++j;
          int32_t width = lines[j].box.right - lines[i].box.left;
          int32_t spare = s->laidOutWidth - width;
          int32_t shift = (s->flags & 0x01000000) != 0 ? spare / 2 : spare;
          for (int32_t k = i; k <= j; ++k) OffsetLongRect(&lines[k].box, shift, 0);
          i = j + 1;
        }
      }
    }
  }
  // A table row's columns give the width.
  for (int32_t i = 0; i < d->paragraphRuns->count - 1; ++i) {
    const ParagraphInfo& p = ParagraphsOf(doc)[RunsOf(d->paragraphRuns)[i].index];
    // The first run with columns decides and ends the search. The tab positions are added up as
    // column widths, so 100 and 150 give 250; a sum of 0 keeps the width found from the lines.
    if (p.columnCount == 0) continue;
    int32_t sum = 0;
    for (int c = 0; c < std::min<int>(p.tabCount, 32); ++c) sum += p.tabs[c].position;
    if (sum > 0) s->laidOutWidth = sum;
    break;
  }
  s->bounds.top = u.top;
  s->bounds.left = u.left;
  // stretchedWidth is a lower limit. Side values of 4 and 4 around a width of 100 give 108, but a
  // stretchedWidth of 150 makes it 150.
  s->bounds.right = u.left + std::max(s->sixValues[2] + s->laidOutWidth + s->sixValues[3],
                                      s->stretchedWidth);
  s->bounds.bottom = u.top + s->sixValues[4] + u.Height() + s->sixValues[5];
  int32_t height = s->bounds.Height();
  int32_t baseline = 0;
  if (blocks->count > 0) {
    const TextBlock& firstBlock = BlocksOf(blocks)[0];
    baseline = firstBlock.lastRecord.baseline;
  }
  int32_t descent = s->sixValues[5] + baseline + s->verticalShift;
  if ((s->flags & 0x00810000) != 0) {
    // The low 12 bits act as an adjustment only when both bits of 0x00030000 are set.
    int32_t lineNumber = (s->flags & 0x00030000) == 0x00030000 ? int32_t(s->flags & 0xFFF) : 0;
    // With height 40, descent 10 and sixValues[5] = 2, the result is 20 + 0 - 5 + 2 = 17.
    descent = height / 2 + lineNumber - descent / 2 + s->sixValues[5];
  } else if ((s->flags & 0x000C0000) != 0) {
    // Here the low 12 bits are a zero-based line number, and that line's baseline becomes the
    // baseline of the whole. If there are fewer lines, the descent computed above stays.
    int32_t n = int32_t(s->flags & 0xFFF);
    int32_t seen = 0;
    for (int32_t b = 0; b < blocks->count && seen <= n; ++b) {
      const TextBlock& block = BlocksOf(blocks)[b];
      for (int32_t i = 0; i < block.lines->count && LinesOf(&block)[i].flags != kLineTerminator; ++i) {
        const LineRecord& r = LinesOf(&block)[i];
        if ((r.flags & kLineFirst) == 0) continue;
        // The increment also takes seen past n, which ends the outer loop after the break leaves
        // the inner one.
        if (seen++ == n) {
          // A record's baseline is measured up from its box bottom. With bounds.bottom 100, box
          // bottom 60 and baseline 5, the descent is 100 - 55 = 45.
          descent = s->bounds.bottom - (r.box.bottom - r.baseline);
          break;
        }
      }
    }
  }
  s->sixValues[0] = int16_t(descent);
  // The two parts add up to height plus verticalShift: height 40, shift 0 and descent 12 give 12
  // below and 28 above.
  s->sixValues[1] = int16_t(height + s->verticalShift - descent);
}

// Moves each sub-document of the block to the line record of its character. The block's own lines
// must be laid out first, since their boxes supply the target position.
void PlaceSubDocuments(StyledDoc doc, int32_t blockIndex) {
  StyledDocRecord* d = DocRecord(doc);
  TextBlock* block = &BlocksOf(d->textBlocks)[blockIndex];
  if (block->subDocuments == nullptr || block->chars == nullptr) return;
  for (int32_t k = 0; k < block->subDocuments->count; ++k) {
    SubDocHandle h = RecordsOf<SubDocHandle>(block->subDocuments)[k];
    if (h == nullptr) continue;
    // A nested text edited since it was measured (the block's cached positions still hold its
    // width) is laid out and sized before it is moved, or it would be moved from stale bounds.
    SubDocumentWidth(block, doc, k);
    // Measuring entered and left the nested text, so the block, and the lines taken from it, are
    // fetched again.
    block = &BlocksOf(DocRecord(doc)->textBlocks)[blockIndex];
    const LineRecord* lines = LinesOf(block);
    const int32_t n = block->lines->count;
    int32_t rel = PositionOfChar7(block, k);
    if (rel < 0) continue;
    const LineRecord* rec = nullptr;
    for (int32_t i = 0; i < n && lines[i].flags != kLineTerminator; ++i) {
      // A record must both start at the character and carry 0x2000, the mark of an embedded
      // character. If no line has such a record, the sub-document keeps its old position and
      // flags.
      if (lines[i].offset == rel && (lines[i].extraFlags & 0x2000) != 0) {
        rec = &lines[i];
        break;
      }
    }
    if (rec == nullptr) continue;
    SubDocument* s = CurrentSubDocRecord(h);
    int32_t left = rec->box.left + s->sixValues[2];
    if (s->laidOutWidth == 0 && s->textLength == 0) left += s->minimumWidth / 2;
    if ((s->placementFlags & 0x18) != 0)
      left += std::max(0, s->stretchedWidth - (s->bounds.right - s->bounds.left));
    int32_t baselineY = rec->box.bottom - rec->baseline;
    // Puts the nested baseline on the line's baseline. With box bottom 200, baseline 10 and
    // sixValues[1] = 28, the top is 190 - 28 = 162.
    int32_t top = baselineY - s->sixValues[1];
    // For these flags the sub-document is centred in the line's height instead of standing on the
    // baseline.
    if ((s->flags & 0x00810000) != 0) top = rec->box.top + (rec->box.Height() - s->bounds.Height()) / 2;
    top += s->offsets[0];
    left += s->offsets[1];
    // Takes out the sixValues[2] added to left above, so bounds.left itself lands on the record's
    // left edge plus the other adjustments.
    int32_t dh = left - s->bounds.left - s->sixValues[2];
    int32_t dv = top - s->bounds.top;
    OffsetSubDocument(h, dh, dv);
    s = CurrentSubDocRecord(h);
    s->bounds.right = s->bounds.left + (s->bounds.right - s->bounds.left);
    // From here on FindSubDocumentAtPoint can hit it, and SubDocumentWidth no longer sizes it
    // unless its blocks need layout.
    s->flags |= 0x20000000;
  }
}

// ---- clicks -----------------------------------------------------------------------------------------

SubDocHandle FindSubDocumentAtPoint(StyledDoc doc, const LongPoint& point) {
  // Searches only the current text, so deeper levels are reached by entering the hit and calling
  // again.
  RecordArray blocks = DocRecord(doc)->textBlocks;
  for (int32_t b = 0; b < blocks->count; ++b) {
    const TextBlock& block = BlocksOf(blocks)[b];
    if (block.subDocuments == nullptr) continue;
    for (int32_t k = 0; k < block.subDocuments->count; ++k) {
      SubDocHandle h = RecordsOf<SubDocHandle>(block.subDocuments)[k];
      if (h == nullptr) continue;
      const SubDocument* s = CurrentSubDocRecord(h);
      // Bounds not yet placed are not in final coordinates, so such sub-documents are passed over.
      if ((s->flags & 0x20000000) != 0 && PtInLongRect(point, s->bounds)) return h;
    }
  }
  return nullptr;
}

// Redraws the line that holds a sub-document's character in the main text.
void RedrawSubDocumentLine(StyledDoc doc, SubDocHandle handle) {
  if (handle == nullptr) return;
  int32_t offset = GetSubDocumentOffset(doc, handle);
  int32_t start = 0;
  int32_t end = 0;
  GetLineBounds(doc, offset, &start, &end);
  RedisplayStyledDoc(doc, start, end, 5);
}

// Starts from the main text and enters whatever lies under the point, level by level, until
// nothing more is hit. Returns whether the resulting sub-document differs from lastSubDoc, which
// it updates; null stands for the main text.
bool EnterSubDocumentAtPoint(StyledDoc doc, const LongPoint* point) {
  StyledDocRecord* d = DocRecord(doc);
  SubDocHandle old = d->lastSubDoc;
  RecordArray left = LeaveAllSubDocuments(doc, 1);
  DisposeRecordArrayIfAny(left);
  d = DocRecord(doc);
  // The point comes in view coordinates, while bounds are in document coordinates, hence the added
  // scroll.
  LongPoint p{point->v + d->scroll.v, point->h + d->scroll.h};
  for (int depth = 0; depth < 64; ++depth) {
    SubDocHandle h = FindSubDocumentAtPoint(doc, p);
    if (h == nullptr) break;
    EnterSubDocument(doc, h);
  }
  // A sub-document with 0x00400000 cannot be where a click ends, so this backs out to the nearest
  // enclosing one without the flag, or to the main text.
  while (DocRecord(doc)->currentSubDoc != nullptr &&
         (CurrentSubDocRecord(DocRecord(doc)->currentSubDoc)->flags & 0x00400000) != 0)
    LeaveSubDocument(doc);
  d = DocRecord(doc);
  SubDocHandle now = d->currentSubDoc;
  d->lastSubDoc = now;
  bool changed = now != old;
  if (changed && (d->info.flags & 0x08000000) == 0) {
    // The redraw works with offsets in the current text, so it runs from the main text and the
    // path is entered again afterwards.
    RecordArray saved = LeaveAllSubDocuments(doc, 1);
    RedrawSubDocumentLine(doc, old);
    RedrawSubDocumentLine(doc, now);
    RestoreSubDocuments(doc, saved);
  }
  return changed;
}

// Makes handle current from any starting point and returns the former path, which the caller
// passes to RestoreSubDocuments or disposes of. A null handle selects the main text.
RecordArray EnterSubDocumentPath(StyledDoc doc, SubDocHandle handle, int16_t redraw) {
  RecordArray saved = LeaveAllSubDocuments(doc, 1);
  SubDocHandle chain[64];
  int32_t n = 0;
  // Parents are collected from the inside out and entered in reverse: for C inside B inside A the
  // chain is C, B, A and the entries run A, B, C.
  for (SubDocHandle h = handle; h != nullptr && n < 64; h = CurrentSubDocRecord(h)->parent) chain[n++] = h;
  while (n > 0) EnterSubDocument(doc, chain[--n]);
  DocRecord(doc)->lastSubDoc = handle;
  if (redraw != 0) RedisplayStyledDoc(doc, 0, DocRecord(doc)->textLength, 5);
  return saved;
}

// ---- copies and deletions ---------------------------------------------------------------------------

namespace {

void CopyBlockSubDocuments(StyledDoc source, StyledDoc destination, RecordArray blocks,
                           SubDocHandle parent);

// Adds the records a copied run array names to the destination and counts their new uses.
void CarryRunRecords(StyledDoc source, StyledDoc destination, RecordArray runs, bool paragraphs) {
  // A run's index refers to its own document's table. Between two documents the record is added to
  // the destination and the index rewritten; within one document the index stays. Either way the
  // destination's use count rises, since the copied run is a further user.
  for (int32_t i = 0; i < runs->count; ++i) {
    RunRecord& run = RunsOf(runs)[i];
    int32_t index = run.index;
    if (source != destination) {
      if (paragraphs) {
        ParagraphInfo p;
        std::memcpy(static_cast<void*>(&p), &ParagraphsOf(source)[run.index], sizeof(p));
        index = AddParagraphInfo(destination, source, 13, &p);
      } else {
        StyleInfo s;
        std::memcpy(static_cast<void*>(&s), &StylesOf(source)[run.index], sizeof(s));
        // The style's fontIndex is also specific to its document, so the font is added first and
        // the local copy of the style gets the new index. A negative result from AddFontInfo
        // becomes 0.
        FontInfo f = *StyleFont(source, &s);
        s.fontIndex = int16_t(std::max<int32_t>(0, AddFontInfo(destination, &f)));
        index = AddStyleInfo(destination, source, 13, &s);
      }
      run.index = uint16_t(index);
    }
    if (paragraphs) {
      AddParagraphUse(destination, index, 1);
    } else {
      AddStyleUse(destination, index, 1);
    }
  }
}

RecordArray DuplicateMarkers(RecordArray markers) {
  RecordArray copy = DuplicateRecordArray(markers);
  for (int32_t i = 0; i < copy->count; ++i) {
    MarkerRun& m = RecordsOf<MarkerRun>(copy)[i];
    // Duplicating the run array copies only the reference, so the name is duplicated too;
    // otherwise both markers would share one array.
    if (m.longName != nullptr) m.longName = DuplicateRecordArray(m.longName);
  }
  return copy;
}

// The blocks are already duplicates, but their lists still name the source's sub-documents. Each
// handle is replaced by a copy of its own, and CopySubDocument calls back here for the next level
// down.
void CopyBlockSubDocuments(StyledDoc source, StyledDoc destination, RecordArray blocks,
                           SubDocHandle parent) {
  for (int32_t b = 0; b < blocks->count; ++b) {
    RecordArray list = BlocksOf(blocks)[b].subDocuments;
    if (list == nullptr) continue;
    for (int32_t k = 0; k < list->count; ++k) {
      SubDocHandle h = RecordsOf<SubDocHandle>(list)[k];
      if (h != nullptr) RecordsOf<SubDocHandle>(list)[k] = CopySubDocument(source, destination, h, parent);
    }
  }
}

}  // namespace

// Copies a sub-document with all its nested ones and returns the new handle; the caller puts it
// into a block's list. The source must not be entered, because its text state is then not in its
// record. Arrays are duplicated first, under a new owner id; shared records and nested copies
// follow outside that scope, so they are not created under this owner.
SubDocHandle CopySubDocument(StyledDoc source, StyledDoc destination, SubDocHandle handle,
                             SubDocHandle parent) {
  RecordMemoryGlobals* memory = DocMemory(destination);
  int32_t owner = ++memory->idCounter;
  SubDocHandle copy = nullptr;
  {
    OwnerScope scope(memory, owner);
    copy = DuplicateRecordArray(handle);
    // Every record of the array is copied, not just the current one.
    for (int32_t i = 0; i < copy->count; ++i) {
      SubDocument* r = &RecordsOf<SubDocument>(copy)[i];
      const SubDocument& from = RecordsOf<SubDocument>(handle)[i];
      r->ownerId = owner;
      r->parent = parent;
      r->self = copy;
      r->saved = nullptr;
      r->slot = PositionCacheSlot{nullptr, nullptr, -1, 0, owner, 0};
      // The copy has no place yet, so it must be sized and placed before it can be hit.
      r->flags &= ~0x20000000u;
      RecordArray blocks = DuplicateRecordArray(from.textBlocks);
      for (int32_t b = 0; b < blocks->count; ++b) {
        TextBlock& block = BlocksOf(blocks)[b];
        if (block.chars != nullptr) block.chars = DuplicateRecordArray(block.chars);
        if (block.lines != nullptr) block.lines = DuplicateRecordArray(block.lines);
        if (block.subDocuments != nullptr) block.subDocuments = DuplicateRecordArray(block.subDocuments);
        block.flags |= kBlockNew;
      }
      RecordArray styleRuns = DuplicateRecordArray(from.styleRuns);
      RecordArray paragraphRuns = DuplicateRecordArray(from.paragraphRuns);
      RecordArray markersA = DuplicateMarkers(from.markersA);
      RecordArray markersB = DuplicateMarkers(from.markersB);
      // The duplications above allocate, so the record pointer is taken afresh before the new
      // arrays are stored.
      r = &RecordsOf<SubDocument>(copy)[i];
      r->textBlocks = blocks;
      r->styleRuns = styleRuns;
      r->paragraphRuns = paragraphRuns;
      r->markersA = markersA;
      r->markersB = markersB;
    }
  }
  for (int32_t i = 0; i < copy->count; ++i) {
    SubDocument& r = RecordsOf<SubDocument>(copy)[i];
    CarryRunRecords(source, destination, r.styleRuns, false);
    CarryRunRecords(source, destination, r.paragraphRuns, true);
    CopyBlockSubDocuments(source, destination, r.textBlocks, copy);
  }
  return copy;
}

// Must run while the characters are still in the block, because the list indexes are counted from
// them. With 7, a, 7, 7, position 2 and count 2, first is 1 and inRange is 3 - 1 = 2, so the
// second and third handles go.
void DeleteSubDocumentsInRange(TextBlock* block, int32_t position, int32_t count) {
  if (block->subDocuments == nullptr || block->chars == nullptr) return;
  int32_t first = CountChar7(block, position);
  int32_t inRange = CountChar7(block, position + count) - first;
  // Character 7s without a handle lie past the end of the list and are left out; the result can be
  // negative, which the next test catches.
  inRange = std::min(inRange, block->subDocuments->count - first);
  if (inRange <= 0) return;
  for (int32_t k = first; k < first + inRange; ++k) {
    SubDocHandle h = RecordsOf<SubDocHandle>(block->subDocuments)[k];
    if (h != nullptr) DisposeSubDocument(h);
  }
  DeleteRecords(block->subDocuments, first, inRange);
}

// The text must already be in the destination, since each copy is attached to a character 7 found
// there. The range excludes its end, and the offsets refer to the current text of each document.
void CopySubDocumentsOfRange(StyledDoc source, StyledDoc destination, const int32_t* range,
                             int32_t destinationOffset) {
  for (int32_t o = range[0]; o < range[1]; ++o) {
    SubDocHandle from = GetSubDocumentAt(source, o);
    if (from == nullptr) continue;
    int32_t at = destinationOffset + (o - range[0]);
    int32_t index = 0;
    TextBlock* block = FindTextBlock(destination, at, &index, 0, 1);
    UnlockRecordArray(DocRecord(destination)->textBlocks);
    int32_t rel = at - block->start;
    if (block->chars == nullptr || rel >= block->chars->count || block->chars->records[rel] != 7) continue;
    // The copy belongs to whichever sub-document is entered in the destination, or to the main
    // text when this is null.
    SubDocHandle parent = DocRecord(destination)->currentSubDoc;
    SubDocHandle copy = CopySubDocument(source, destination, from, parent);
    block = &BlocksOf(DocRecord(destination)->textBlocks)[index];
    // Counting the 7s before rel keeps the list in character order. The limit puts the handle at
    // the end when earlier 7s have none.
    int32_t k = std::min(CountChar7(block, rel), block->subDocuments->count);
    *static_cast<SubDocHandle*>(InsertRecords(block->subDocuments, k, 1)) = copy;
    UnlockRecordArray(block->subDocuments);
  }
}

// ---- grids ------------------------------------------------------------------------------------------

bool IsGridSubDocument(StyledDoc doc) {
  SubDocHandle h = DocRecord(doc)->currentSubDoc;
  return h != nullptr && (CurrentSubDocRecord(h)->flags & 0x10000000) != 0;
}

// Works on the blocks held in the record, so the sub-document must not be entered. The stretch
// goes back to the minimum because sizing treats stretchedWidth as a lower limit, and an old value
// would keep the cell from shrinking.
void ResetSubDocumentLayout(StyledDoc, SubDocument* record) {
  record->flags &= ~0x20000000u;
  record->stretchedWidth = record->minimumWidth;
  RecordArray blocks = record->textBlocks;
  for (int32_t b = 0; b < blocks->count; ++b) BlocksOf(blocks)[b].flags |= kBlockNew;
}

// Resets the direct sub-documents of the block only, not those nested deeper; with toMinimum 0
// nothing changes.
void SetNestedSubDocumentWidths(StyledDoc doc, TextBlock* block, int16_t toMinimum) {
  if (block->subDocuments == nullptr) return;
  for (int32_t k = 0; k < block->subDocuments->count; ++k) {
    SubDocHandle h = RecordsOf<SubDocHandle>(block->subDocuments)[k];
    if (h == nullptr) continue;
    SubDocument* s = CurrentSubDocRecord(h);
    if (toMinimum != 0) ResetSubDocumentLayout(doc, s);
  }
}

// Treats each line with embedded sub-documents as a grid row: the tallest sets the row height, and
// each is stretched to at least that width. Returns the sum of the row heights. The sub-document
// list must not be empty, which GetLayoutPositions checks before calling.
int32_t SizeSubDocumentGrid(StyledDoc doc, SubDocument* record, TextBlock* block) {
  if (block->subDocuments == nullptr || block->lines == nullptr) return 0;
  const LineRecord* lines = LinesOf(block);
  int32_t total = 0;
  int32_t slack = -1;
  bool firstRow = true;
  int32_t i = 0;
  while (i < block->lines->count && lines[i].flags != kLineTerminator) {
    int32_t j = i;
    while (j + 1 < block->lines->count && lines[j + 1].flags != kLineTerminator &&
           (lines[j].flags & kLineLast) == 0)
      ++j;
    // The row: the embedded records of this line.
    int32_t rowHeight = 0;
    for (int32_t r = i; r <= j; ++r) {
      if ((lines[r].extraFlags & 0x2000) == 0) continue;
      SubDocHandle h = RecordsOf<SubDocHandle>(block->subDocuments)[std::min(
          CountChar7(block, lines[r].offset), block->subDocuments->count - 1)];
      if (h != nullptr) rowHeight = std::max(rowHeight, CurrentSubDocRecord(h)->bounds.Height());
    }
    // A second pass is needed because the full row height must be known before any cell is
    // stretched.
    bool row = false;
    for (int32_t r = i; r <= j; ++r) {
      if ((lines[r].extraFlags & 0x2000) == 0) continue;
      SubDocHandle h = RecordsOf<SubDocHandle>(block->subDocuments)[std::min(
          CountChar7(block, lines[r].offset), block->subDocuments->count - 1)];
      if (h == nullptr) continue;
      SubDocument* s = CurrentSubDocRecord(h);
      s->stretchedWidth = std::max(s->minimumWidth, rowHeight);
      if (firstRow) {
        // The smallest spare height in the first row becomes the slack: cells 20 and 24 high
        // beside one of 30 leave 10, 6 and 0, so the slack is 0.
        int32_t spare = rowHeight - s->bounds.Height();
        if (slack < 0 || spare < slack) slack = spare;
      }
      row = true;
    }
    if (row) {
      total += rowHeight;
      // Cleared only after a line that had sub-documents, so plain text lines above the grid do
      // not count as its first row.
      firstRow = false;
    }
    i = j + 1;
  }
  // Slack is still -1 when no row was found; that and values above 99999 are stored as 0.
  record->gridSlack = slack >= 1 && slack <= 99999 ? slack : 0;
  (void)doc;
  return total;
}

// Outside a grid this is a plain GetBlockPositions call. In a grid the block is measured twice,
// since the stretched widths depend on heights known only after the first measurement.
int32_t* GetLayoutPositions(StyledDoc doc, TextBlock* block, RecordArray* positions,
                            RecordArray* types) {
  if (!IsGridSubDocument(doc) || block->subDocuments == nullptr || block->subDocuments->count == 0)
    return GetBlockPositions(doc, block, positions, types);
  // Measured with the nested sub-documents at their minimum width, then with the grid's widths.
  SetNestedSubDocumentWidths(doc, block, 1);
  int32_t* p = GetBlockPositions(doc, block, positions, types);
  UnlockRecordArray(*positions);
  UnlockRecordArray(*types);
  // The first result is given up before measuring again, so its pointer and arrays must not be
  // used past this point.
  ReleasePositionSlot(doc, *positions);
  SizeSubDocumentGrid(doc, CurrentSubDocRecord(DocRecord(doc)->currentSubDoc), block);
  // Without this the second call could return the cached positions from the minimum widths.
  InvalidateDocPositions(doc);
  p = GetBlockPositions(doc, block, positions, types);
  return p;
}
