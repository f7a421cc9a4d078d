// The character position cache: x positions and type bits of every character of a few text
// blocks, measured run by run through the style's measuring hook and kept up to date while typing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "textengine/EngineInternal.h"

namespace {

// The four slots belong to the shared globals, so documents using the same globals compete for
// them. Slots 0 to 2 serve main text and slot 3 serves the current sub-document.
PositionCacheSlot* Slots(StyledDoc doc) { return DocGlobals(doc)->positionCache; }

// Positions handed to a user beyond the three main-text slots: made for that user alone and
// disposed when it releases them.
struct TemporarySlot {
  RecordArray positions;
  RecordArray types;
};
// Entries are recognised by their positions array alone, which is how ReleasePositionSlot tells
// them from the cache slots.
std::vector<TemporarySlot>& TemporarySlots() {
  static std::vector<TemporarySlot> slots;
  return slots;
}

bool HiddenStyle(StyledDoc doc, const StyleInfo* style) {
  return (DocRecord(doc)->attributes & kAttrHideHidden) != 0 && style->attributes[kAttrHidden] != 0;
}

// Character code 7 stands for an embedded sub-document, so the number of them before rel is the
// index into the block's subDocuments.
int32_t SubDocumentIndexAt(const TextBlock& block, int32_t rel) {
  int32_t k = 0;
  for (int32_t i = 0; i < rel; ++i)
    if (block.chars->records[i] == 7) ++k;
  return k;
}

// Measures characters [from, to) of a block into positions[from..to] and types[from..to).
void MeasureRange(StyledDoc doc, TextBlock* block, int32_t from, int32_t to, int32_t* positions,
                  uint16_t* types) {
  StyledTextGlobals* g = DocGlobals(doc);
  int32_t length = block->end - block->start;
  // positions[from] must already hold the starting x, since each chunk continues from the last
  // position of the one before.
  StyleWalkScope scope(doc, block->start + from, false);
  StyleWalker& w = scope.Walker();
  int32_t subIndex = SubDocumentIndexAt(*block, from);
  int32_t subCount = block->subDocuments != nullptr ? block->subDocuments->count : 0;
  int32_t rel = from;
  // The chunk size depends only on the style: measured once per style met in this pass (a few
  // styles taking turns are remembered together).
  struct Sized {
    const StyleInfo* style;
    int16_t overlay;
    int32_t size;
  };
  Sized sized[8] = {};
  int32_t sizedCount = 0;
  int32_t nextSized = 0;
  while (rel < to) {
    MoveStyleWalkTo(&w, block->start + rel);
    const uint8_t* text = block->chars->records;
    int32_t chunkSize = 0;
    for (int32_t k = 0; k < sizedCount && chunkSize == 0; ++k)
      if (sized[k].style == w.style && sized[k].overlay == w.overlay) chunkSize = sized[k].size;
    if (chunkSize == 0) {
      chunkSize = MeasureChunkSize(doc, &w);
      sized[nextSized] = Sized{w.style, w.overlay, chunkSize};
      // The table works as a ring: a ninth style overwrites the oldest entry.
      nextSized = (nextSized + 1) % 8;
      sizedCount = std::min(sizedCount + 1, 8);
    }
    int32_t chunk = std::min(chunkSize, to - rel);
    // A chunk ends with its style run, and the minimum of 1 guarantees that the loop advances.
    chunk = std::min(chunk, std::max(1, w.nextStyleRun->start - (block->start + rel)));
    for (MarkerRun* m : {w.markerA, w.markerB}) {
      if (m == nullptr) continue;
      // Chunks also end at the next start or end of a marker, so that one overlay value holds for
      // all characters measured together.
      int32_t boundary = m->start > block->start + rel ? m->start : m->end;
      if (boundary > block->start + rel) chunk = std::min(chunk, boundary - (block->start + rel));
    }
    if (subIndex < subCount) {
      int32_t next = rel;
      while (next < to && text[next] != 7) ++next;
      // A sub-document character is measured by itself, and text before it stops just short of it.
      if (next == rel) {
        chunk = 1;
      } else {
        chunk = std::min(chunk, next - rel);
      }
    }
    if (HiddenStyle(doc, w.style)) {
      FillEqualPositions(types != nullptr ? types + rel : nullptr, positions + rel, chunk);
    } else if (text[rel] == 7 && subIndex < subCount &&
               RecordsOf<SubDocHandle>(block->subDocuments)[subIndex] != nullptr) {
      chunk = 1;
      positions[rel + 1] = positions[rel] + SubDocumentWidth(block, doc, subIndex);
      if (types != nullptr) types[rel] = 0x00C0;
    } else {
      BeginMeasuringPort(g);
      w.style->hooks.install(doc, w.style, w.font, nullptr, w.overlay, 0);
      // The hook gets -1 in place of the index when the chunk reaches the end of the block.
      int32_t index = rel + chunk >= length ? -1 : rel;
      w.style->hooks.measure(doc, &w, text + rel, chunk, 0, positions + rel,
                             types != nullptr ? types + rel : nullptr, 0, index, 0, 0);
      EndMeasuringPort(g);
    }
    for (int32_t k = rel; k < rel + chunk; ++k)
      if (text[k] == 7) ++subIndex;
    rel += chunk;
  }
}

}  // namespace

// Writes count + 1 positions but only count types; positions[0] must be set beforehand, as the
// others repeat it and give zero width.
void FillEqualPositions(uint16_t* types, int32_t* positions, int32_t count) {
  for (int32_t i = 1; i <= count; ++i) positions[i] = positions[0];
  if (types != nullptr) std::memset(types, 0, size_t(count) * 2);
}

int32_t MeasureChunkSize(StyledDoc doc, StyleWalker* walker) {
  StyledTextGlobals* g = DocGlobals(doc);
  const uint8_t w8 = 'W';
  int32_t pos[2] = {0, 0};
  BeginMeasuringPort(g);
  walker->style->hooks.install(doc, walker->style, walker->font, nullptr, walker->overlay, 0);
  walker->style->hooks.measure(doc, walker, &w8, 1, 0, pos, nullptr, 0, -1, 0, 0);
  EndMeasuringPort(g);
  int32_t w = std::max(6, AbsLong(pos[1] - pos[0]));
  // Limits a chunk by the width of a W so that the measured run stays within about 32500 units: a
  // width of 10 gives 3250 characters. Narrow fonts get a fixed 4096.
  return w < 8 ? 4096 : 32500 / w;
}

// Each slot returned has its use count raised, and the caller must give that use back. findOnly
// returns null instead of claiming a slot, and notInUse passes over matching main-text slots that
// somebody still holds.
RecordArray FindPositionSlot(StyledDoc doc, TextBlock* block, int32_t* slotIndex,
                             RecordArray* types, int16_t findOnly, int16_t notInUse) {
  StyledDocRecord* d = DocRecord(doc);
  PositionCacheSlot* slots = Slots(doc);
  int32_t found = -1;
  if (d->currentSubDoc != nullptr && slots[3].document == d->docId) {
    if (findOnly != 0 && slots[3].blockStart < 0) return nullptr;
    found = 3;
  }
  if (found < 0) {
    for (int i = 0; i < 3; ++i) {
      if (slots[i].document == d->docId && slots[i].blockStart == block->start &&
          slots[i].blockStart >= 0 && (notInUse == 0 || slots[i].uses == 0)) {
        found = i;
        break;
      }
    }
  }
  if (found < 0) {
    if (findOnly != 0) return nullptr;
    // Empty slots are claimed before idle ones, which keeps cached positions as long as possible.
    // With all three in use the result is null.
    for (int i = 0; i < 3 && found < 0; ++i)
      if (slots[i].blockStart < 0) found = i;
    for (int i = 0; i < 3 && found < 0; ++i)
      if (slots[i].uses == 0) found = i;
    if (found < 0) return nullptr;
    slots[found].blockStart = block->start;
    slots[found].blockEnd = block->end;
    slots[found].document = d->docId;
    slots[found].uses = 0;
    // Emptying the arrays makes their count differ from length + 1, which GetBlockPositions takes
    // as the sign that the block must be measured.
    ResizeRecordArray(slots[found].positions, 0);
    ResizeRecordArray(slots[found].types, 0);
  }
  ++slots[found].uses;
  if (slotIndex != nullptr) *slotIndex = found;
  if (types != nullptr) *types = slots[found].types;
  return slots[found].positions;
}

// The result has one position more than the block has characters, so character i spans p[i] to p[i
// + 1]. The caller ends its use with ReleasePositionSlot.
int32_t* GetBlockPositions(StyledDoc doc, TextBlock* block, RecordArray* positions,
                           RecordArray* types) {
  int32_t slot = -1;
  RecordArray t = nullptr;
  RecordArray p = FindPositionSlot(doc, block, &slot, &t, 1, 0);
  PositionCacheSlot* slots = Slots(doc);
  int32_t length = block->end - block->start;
  if (p == nullptr || slots[slot].blockEnd != block->end || p->count != length + 1) {
    // The use just taken on the outdated slot is returned first; otherwise the search for an
    // unused slot would pass over that very slot.
    if (p != nullptr) --slots[slot].uses;
    p = FindPositionSlot(doc, block, &slot, &t, 0, 1);
    if (p == nullptr) {
      // Every slot is in use: this user gets positions of its own.
      RecordMemoryGlobals* memory = DocMemory(doc);
      p = NewRecordArray(memory, 4, length + 1, 16, 0);
      t = NewRecordArray(memory, 2, length, 0, 0);
      TemporarySlots().push_back(TemporarySlot{p, t});
      DocRecord(doc)->hooks.loadBlock(doc, block);
      RecordsOf<int32_t>(p)[0] = 0;
      if (length > 0) MeasureRange(doc, block, 0, length, RecordsOf<int32_t>(p), RecordsOf<uint16_t>(t));
      LockRecordArray(t);
      if (positions != nullptr) *positions = p;
      if (types != nullptr) *types = t;
      return static_cast<int32_t*>(LockRecordArray(p));
    }
    slots[slot].blockStart = block->start;
    slots[slot].blockEnd = block->end;
    DocRecord(doc)->hooks.loadBlock(doc, block);
    ResizeRecordArray(p, length + 1);
    ResizeRecordArray(t, length);
    RecordsOf<int32_t>(p)[0] = 0;
    if (length > 0)
      MeasureRange(doc, block, 0, length, RecordsOf<int32_t>(p), RecordsOf<uint16_t>(t));
  }
  LockRecordArray(t);
  if (positions != nullptr) *positions = p;
  if (types != nullptr) *types = t;
  return static_cast<int32_t*>(LockRecordArray(p));
}

// A temporary array is disposed here, so its pointer is dead afterwards. A cache slot only loses
// one use and keeps its contents for the next caller.
void ReleasePositionSlot(StyledDoc doc, RecordArray positions) {
  std::vector<TemporarySlot>& temporary = TemporarySlots();
  for (size_t i = 0; i < temporary.size(); ++i) {
    if (temporary[i].positions != positions) continue;
    DisposeLockedRecordArray(temporary[i].positions);
    DisposeLockedRecordArray(temporary[i].types);
    temporary.erase(temporary.begin() + std::ptrdiff_t(i));
    return;
  }
  PositionCacheSlot* slots = Slots(doc);
  for (int i = 0; i < 4; ++i) {
    if (slots[i].positions == positions && slots[i].uses > 0) {
      --slots[i].uses;
      return;
    }
  }
}

// Expects the block to contain the new characters already and measures only those. Slots in use
// are not updated; they are found outdated later through their block end or count.
void InsertBlockPositions(StyledDoc doc, TextBlock* block, int32_t offset, int32_t count) {
  int32_t slot = -1;
  RecordArray types = nullptr;
  PositionCacheSlot* slots = Slots(doc);
  RecordArray positions = nullptr;
  for (int i = 0; i < 4; ++i) {
    if (slots[i].document == DocRecord(doc)->docId && slots[i].blockStart == block->start &&
        slots[i].blockStart >= 0 && slots[i].uses == 0 && slots[i].positions != nullptr) {
      slot = i;
      positions = slots[i].positions;
      types = slots[i].types;
      break;
    }
  }
  if (slot < 0) return;
  DocRecord(doc)->hooks.loadBlock(doc, block);
  if (offset > 0 && offset < block->end - block->start &&
      (CharInfoAt(doc, block->start + offset, 0x3000) & 0x1000) != 0) {
    // A character with bit 0x1000 right at the insertion point depends on what stands before it,
    // so the slot is dropped instead of patched.
    InvalidatePositionSlot(doc, slot);
    return;
  }
  // Holding a use keeps the slot from being claimed for another block while the measuring hooks
  // run.
  ++slots[slot].uses;
  int32_t old = RecordsOf<int32_t>(positions)[offset];
  InsertRecords(positions, offset, count);
  UnlockRecordArray(positions);
  InsertRecords(types, offset, count);
  UnlockRecordArray(types);
  slots[slot].blockEnd += count;
  int32_t* p = RecordsOf<int32_t>(positions);
  p[offset] = old;
  MeasureRange(doc, block, offset, offset + count, p, RecordsOf<uint16_t>(types));
  // If the old x was 40 and one new character ends at 47, delta is 7 and all later positions move
  // by 7. The entry at offset + count was just measured, so the loop starts after it.
  int32_t delta = p[offset + count] - old;
  int32_t length = positions->count - 1;
  for (int32_t i = offset + count + 1; i <= length; ++i) p[i] += delta;
  --slots[slot].uses;
}

void DeleteBlockPositions(StyledDoc doc, TextBlock* block, int32_t offset, int32_t count) {
  PositionCacheSlot* slots = Slots(doc);
  for (int i = 0; i < 4; ++i) {
    PositionCacheSlot& s = slots[i];
    if (s.document != DocRecord(doc)->docId || s.blockStart != block->start || s.blockStart < 0 ||
        s.uses != 0 || s.positions == nullptr)
      continue;
    int32_t remembered = RecordsOf<int32_t>(s.positions)[offset];
    DeleteRecords(s.positions, offset, count);
    DeleteRecords(s.types, offset, count);
    s.blockEnd -= count;
    int32_t* p = RecordsOf<int32_t>(s.positions);
    // After the deletion p[offset] is the x that followed the removed text: with 40 remembered and
    // 54 found, 14 is taken off from there to the end.
    int32_t shift = p[offset] - remembered;
    for (int32_t k = offset; k < s.positions->count; ++k) p[k] -= shift;
    return;
  }
}

void InvalidatePositionSlot(StyledDoc doc, int32_t slotIndex) {
  PositionCacheSlot& s = Slots(doc)[slotIndex];
  s.blockStart = -1;
  // Slot 3 keeps its document id because sub-document lookups recognise it by that id alone; its
  // blockStart of -1 is what marks it empty.
  if (slotIndex < 3) s.document = 0;
  s.uses = 0;
}

// Needed when positions throughout a document no longer hold; slots of other documents are left as
// they are.
int32_t InvalidateDocPositions(StyledDoc doc) {
  int32_t id = DocRecord(doc)->docId;
  PositionCacheSlot* slots = Slots(doc);
  for (int i = 0; i < 4; ++i)
    if (slots[i].document == id) InvalidatePositionSlot(doc, i);
  return id;
}
