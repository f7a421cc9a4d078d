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
  if (block->chars == nullptr) return -1;
  for (int32_t i = 0; i < block->chars->count; ++i)
    if (block->chars->records[i] == 7 && k-- == 0) return i;
  return -1;
}

}  // namespace

SubDocument* CurrentSubDocRecord(SubDocHandle handle) {
  SubDocument* records = RecordsOf<SubDocument>(handle);
  return &records[records->currentIndex];
}

void EnterSubDocument(StyledDoc doc, SubDocHandle handle) {
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  RecordMemoryGlobals* memory = DocMemory(doc);
  SubDocument* sub = CurrentSubDocRecord(handle);
  if (sub->slot.positions == nullptr) {
    OwnerScope owner(memory, sub->ownerId);
    RecordArray positions = NewRecordArray(memory, 4, 0, 16, 0);
    RecordArray types = NewRecordArray(memory, 2, 0, 0, 0);
    sub = CurrentSubDocRecord(handle);
    sub->slot = PositionCacheSlot{positions, types, -1, 0, sub->ownerId, 0};
  }
  auto* entry = static_cast<SubDocument*>(AppendRecords(d->subDocStack, 1, 1));
  UnlockRecordArray(d->subDocStack);
  entry->saved = d->currentSubDoc;
  entry->slot = g->positionCache[3];
  SwapRunStateRecord(doc, entry);
  sub = CurrentSubDocRecord(handle);
  SwapRunStateRecord(doc, sub);
  std::swap(g->positionCache[3], sub->slot);
  g->positionCache[3].document = d->docId;
  d->currentSubDoc = handle;
  if ((sub->flags & 0x00400000) == 0) ++d->nestingCount;
}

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
  DeleteRecords(d->subDocStack, d->subDocStack->count - 1, 1);
  return handle;
}

RecordArray LeaveAllSubDocuments(StyledDoc doc, int16_t leave) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->currentSubDoc == nullptr) return nullptr;
  int32_t n = d->subDocStack->count;
  RecordArray list = NewRecordArray(DocMemory(doc), sizeof(SubDocHandle), n, 2, 1);
  SubDocHandle* out = RecordsOf<SubDocHandle>(list);
  const SubDocument* entries = RecordsOf<SubDocument>(d->subDocStack);
  int32_t k = 0;
  for (int32_t i = 1; i < n; ++i) out[k++] = entries[i].saved;
  out[k++] = d->currentSubDoc;
  ResizeRecordArray(list, k);
  if (leave != 0)
    while (DocRecord(doc)->currentSubDoc != nullptr) LeaveSubDocument(doc);
  return list;
}

void RestoreSubDocuments(StyledDoc doc, RecordArray list) {
  while (DocRecord(doc)->currentSubDoc != nullptr) LeaveSubDocument(doc);
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->count; ++i) EnterSubDocument(doc, RecordsOf<SubDocHandle>(list)[i]);
  DisposeRecordArray(list);
}

int32_t CountChar7(const TextBlock* block, int32_t n) {
  if (block->chars == nullptr) return 0;
  int32_t k = 0;
  for (int32_t i = 0; i < std::min(n, block->chars->count); ++i)
    if (block->chars->records[i] == 7) ++k;
  return k;
}

int32_t CountEmbeddedBefore(const TextBlock* block, int32_t n) {
  if (block->end == block->start || block->subDocuments == nullptr) return 0;
  return std::min(CountChar7(block, n), block->subDocuments->count);
}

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
  int32_t rel = offset - block->start;
  if (HasSubDocumentAt(block, rel))
    h = RecordsOf<SubDocHandle>(block->subDocuments)[CountChar7(block, rel)];
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  return h;
}

int32_t GetSubDocumentOffset(StyledDoc doc, SubDocHandle handle) {
  SubDocument* s = CurrentSubDocRecord(handle);
  RecordArray blocks = s->parent != nullptr ? CurrentSubDocRecord(s->parent)->textBlocks
                                            : DocRecord(doc)->mainTextBlocks;
  if (s->parent != nullptr && s->parent == DocRecord(doc)->currentSubDoc)
    blocks = DocRecord(doc)->textBlocks;
  for (int32_t b = 0; b < blocks->count; ++b) {
    const TextBlock& block = BlocksOf(blocks)[b];
    if (block.subDocuments == nullptr) continue;
    for (int32_t k = 0; k < block.subDocuments->count; ++k) {
      if (RecordsOf<SubDocHandle>(block.subDocuments)[k] != handle) continue;
      int32_t p = PositionOfChar7(&block, k);
      return p < 0 ? block.start : block.start + p;
    }
  }
  return 0;
}

int32_t GetSubDocumentMainOffset(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->currentSubDoc == nullptr) return GetCaretOffset(doc);
  SubDocHandle outer = d->currentSubDoc;
  while (CurrentSubDocRecord(outer)->parent != nullptr) outer = CurrentSubDocRecord(outer)->parent;
  return GetSubDocumentOffset(doc, outer);
}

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
    if (needs || (CurrentSubDocRecord(sub)->flags & 0x20000000) == 0) SizeSubDocument(doc);
  } catch (...) {
    LeaveSubDocument(doc);
    throw;
  }
  LeaveSubDocument(doc);
  const SubDocument* s = CurrentSubDocRecord(sub);
  return std::max(s->bounds.right - s->bounds.left, s->stretchedWidth);
}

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
    if (p.columnCount == 0) continue;
    int32_t sum = 0;
    for (int c = 0; c < std::min<int>(p.tabCount, 32); ++c) sum += p.tabs[c].position;
    if (sum > 0) s->laidOutWidth = sum;
    break;
  }
  s->bounds.top = u.top;
  s->bounds.left = u.left;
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
    int32_t lineNumber = (s->flags & 0x00030000) == 0x00030000 ? int32_t(s->flags & 0xFFF) : 0;
    descent = height / 2 + lineNumber - descent / 2 + s->sixValues[5];
  } else if ((s->flags & 0x000C0000) != 0) {
    int32_t n = int32_t(s->flags & 0xFFF);
    int32_t seen = 0;
    for (int32_t b = 0; b < blocks->count && seen <= n; ++b) {
      const TextBlock& block = BlocksOf(blocks)[b];
      for (int32_t i = 0; i < block.lines->count && LinesOf(&block)[i].flags != kLineTerminator; ++i) {
        const LineRecord& r = LinesOf(&block)[i];
        if ((r.flags & kLineFirst) == 0) continue;
        if (seen++ == n) {
          descent = s->bounds.bottom - (r.box.bottom - r.baseline);
          break;
        }
      }
    }
  }
  s->sixValues[0] = int16_t(descent);
  s->sixValues[1] = int16_t(height + s->verticalShift - descent);
}

void PlaceSubDocuments(StyledDoc doc, int32_t blockIndex) {
  StyledDocRecord* d = DocRecord(doc);
  TextBlock* block = &BlocksOf(d->textBlocks)[blockIndex];
  if (block->subDocuments == nullptr || block->chars == nullptr) return;
  const LineRecord* lines = LinesOf(block);
  int32_t n = block->lines->count;
  for (int32_t k = 0; k < block->subDocuments->count; ++k) {
    SubDocHandle h = RecordsOf<SubDocHandle>(block->subDocuments)[k];
    if (h == nullptr) continue;
    int32_t rel = PositionOfChar7(block, k);
    if (rel < 0) continue;
    const LineRecord* rec = nullptr;
    for (int32_t i = 0; i < n && lines[i].flags != kLineTerminator; ++i) {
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
    int32_t top = baselineY - s->sixValues[1];
    if ((s->flags & 0x00810000) != 0) top = rec->box.top + (rec->box.Height() - s->bounds.Height()) / 2;
    top += s->offsets[0];
    left += s->offsets[1];
    int32_t dh = left - s->bounds.left - s->sixValues[2];
    int32_t dv = top - s->bounds.top;
    OffsetSubDocument(h, dh, dv);
    s = CurrentSubDocRecord(h);
    s->bounds.right = s->bounds.left + (s->bounds.right - s->bounds.left);
    s->flags |= 0x20000000;
  }
}
