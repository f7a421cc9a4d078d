// Sub-document records (nested texts stored behind a character 7) and positioned-item records:
// making, disposing and the placed mark. Entering, layout and drawing of sub-documents belong to
// the layout layer.
#include <cstring>

#include "textengine/EngineInternal.h"

// Sub-documents are built under an owner id of their own, and disposal later frees arrays by that
// id instead of field by field. NewSubDocument takes a new id and fills record 0, and
// InsertSubDocumentRecord adds further records whose arrays carry record 0's id. Disposal runs
// depth first: DisposeSubDocument and DisposeBlockSubDocuments call each other until nested texts
// are gone, then the arrays are released by id. Positioned items are released separately, through
// their own callback.
void InitSubDocumentRecord(RecordMemoryGlobals* memory, SubDocument* record) {
  std::memset(static_cast<void*>(record), 0, sizeof(SubDocument));
  record->ownerId = memory->currentOwnerId;
  record->textBlocks = NewRecordArray(memory, sizeof(TextBlock), 0, 1, 1);
  record->styleRuns = NewRunArray(memory);
  record->paragraphRuns = NewRunArray(memory);
  record->markersA = NewMarkerList(memory);
  record->markersB = NewMarkerList(memory);
  record->attributeBits = 1;
  record->slot.blockStart = -1;
}

SubDocHandle NewSubDocument(RecordMemoryGlobals* memory) {
  ++memory->idCounter;
  // The scope has to be open before the first allocation, since InitSubDocumentRecord copies the
  // current owner id and disposal finds the arrays by it.
  OwnerScope owner(memory, memory->idCounter);
  SubDocHandle handle = NewRecordArray(memory, sizeof(SubDocument), 1, 0, 1);
  SubDocument* s = RecordsOf<SubDocument>(handle);
  InitSubDocumentRecord(memory, s);
  s = RecordsOf<SubDocument>(handle);
  s->self = handle;
  return handle;
}

void InsertSubDocumentRecord(SubDocHandle handle, int32_t n) {
  RecordMemoryGlobals* memory = handle->memory;
  SubDocument first = RecordsOf<SubDocument>(handle)[0];
  OwnerScope owner(memory, first.ownerId);
  auto* s = static_cast<SubDocument*>(InsertRecords(handle, n, 1));
  UnlockRecordArray(handle);
  // Fields not reset below, such as the owner id, carry over from record 0. The five arrays must
  // be replaced, or two records would share the same text and runs.
  SubDocument fresh = first;
  fresh.textBlocks = NewRecordArray(memory, sizeof(TextBlock), 0, 1, 1);
  fresh.styleRuns = NewRunArray(memory);
  fresh.paragraphRuns = NewRunArray(memory);
  fresh.markersA = NewMarkerList(memory);
  fresh.markersB = NewMarkerList(memory);
  fresh.textLength = 0;
  fresh.insertionStyle = 0;
  fresh.currentIndex = 0;
  fresh.slot = PositionCacheSlot{nullptr, nullptr, -1, 0, 0, 0};
  s = &RecordsOf<SubDocument>(handle)[n];
  *s = fresh;
}

void DisposeBlockSubDocuments(RecordArray blocks) {
  if (blocks == nullptr) return;
  for (int32_t b = 0; b < blocks->count; ++b) {
    RecordArray list = BlocksOf(blocks)[b].subDocuments;
    if (list == nullptr) continue;
    for (int32_t k = 0; k < list->count; ++k) {
      SubDocHandle sub = RecordsOf<SubDocHandle>(list)[k];
      // The slot is cleared before the disposal, so the list no longer refers to a sub-document
      // that is going away.
      RecordsOf<SubDocHandle>(list)[k] = nullptr;
      if (sub != nullptr) DisposeSubDocument(sub);
    }
    ResizeRecordArray(list, 0);
  }
}

void DisposeSubDocument(SubDocHandle handle) {
  RecordMemoryGlobals* memory = handle->memory;
  // Read up front, because the last call releases the arrays of this owner id, the handle's own
  // included.
  int32_t owner = handle->ownerId;
  // Nested sub-documents have ids of their own, so they must go while the text blocks that list
  // them still exist.
  for (int32_t i = 0; i < handle->count; ++i)
    DisposeBlockSubDocuments(RecordsOf<SubDocument>(handle)[i].textBlocks);
  for (int32_t i = 0; i < handle->count; ++i) {
    // Records given other owner ids by copies are released by their own ids.
    int32_t id = RecordsOf<SubDocument>(handle)[i].ownerId;
    if (id != owner && id != 0) DisposeOwnerRecordArrays(memory, id);
  }
  DisposeOwnerRecordArrays(memory, owner);
}

void ClearSubDocumentPlaced(StyledDoc doc) {
  SubDocHandle sub = DocRecord(doc)->currentSubDoc;
  if (sub == nullptr) return;
  // The current index is kept in record 0, whichever record it selects.
  SubDocument& s = RecordsOf<SubDocument>(sub)[RecordsOf<SubDocument>(sub)->currentIndex];
  s.flags &= ~0x20000000u;
}

void DisposePositionedItems(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->stateFlags & kStatePositionedItems) == 0 || d->exclusionRefs == nullptr) return;
  for (int32_t i = 0; i < d->exclusionRefs->count; ++i) {
    auto item = reinterpret_cast<RecordArray>(
        static_cast<intptr_t>(RecordsOf<intptr_t>(d->exclusionRefs)[i]));
    if (item == nullptr) continue;
    PositionedItem* p = RecordsOf<PositionedItem>(item);
    // The item's callback gets code 3 while its record is still intact; the record is released
    // after that and its entry zeroed.
    if (p->proc != nullptr) p->proc(doc, p, nullptr, nullptr, 3);
    DisposeLockedRecordArray(item);
    RecordsOf<intptr_t>(d->exclusionRefs)[i] = 0;
  }
}
