// Marker runs: named ranges that overlay a named style on the text they cover and move with it.
#include <algorithm>
#include <cstring>

#include "textengine/EngineInternal.h"

namespace {

MarkerRun* Markers(RecordArray list) { return RecordsOf<MarkerRun>(list); }

}  // namespace

// A non-empty longName wins over the inline name. Both reads are bounded by strnlen, so neither
// needs a terminator to stop within its buffer.
std::string GetMarkerName(const MarkerRun* marker) {
  if (marker->longName != nullptr && marker->longName->count > 0) {
    const char* p = reinterpret_cast<const char*>(marker->longName->records);
    return std::string(p, strnlen(p, size_t(marker->longName->count)));
  }
  return std::string(marker->name, strnlen(marker->name, sizeof(marker->name)));
}

void SetMarkerName(StyledDoc doc, MarkerRun* marker, const std::string& name) {
  // Any old long name must go first: GetMarkerName prefers longName, so a leftover one would hide
  // a new short name.
  DisposeRecordArrayIfAny(marker->longName);
  marker->longName = nullptr;
  std::memset(marker->name, 0, sizeof(marker->name));
  if (name.size() < 64) {
    std::memcpy(marker->name, name.data(), name.size());
    return;
  }
  OwnerScope owner(DocMemory(doc), DocRecord(doc)->docId);
  RecordArray a = NewRecordArray(DocMemory(doc), 1, int32_t(name.size()) + 1, 0, 1);
  std::memcpy(a->records, name.data(), name.size());
  marker->longName = a;
}

// Returns the first run whose end lies past offset, or the last record, a sentinel, when there is
// none. With ends 5 and 12, offset 5 gives index 1. The list must hold at least the sentinel, and
// it comes back locked, so callers unlock it.
MarkerRun* FindMarkerRun(RecordArray markers, int32_t offset, int32_t* index) {
  LockRecordArray(markers);
  int32_t i = 0;
  int32_t last = markers->count - 1;
  while (i < last && Markers(markers)[i].end <= offset) ++i;
  if (index != nullptr) *index = i;
  return &Markers(markers)[i];
}

int32_t MarkerAtOffset(int16_t selector, StyledDoc doc, int32_t offset) {
  RecordArray list = DocRecord(doc)->markers[selector != 0 ? 1 : 0];
  int32_t i = 0;
  MarkerRun* m = FindMarkerRun(list, offset, &i);
  // The run found may start after offset when offset falls in a gap, so start is tested too; gaps
  // and the sentinel give -1.
  int32_t result = (i < list->count - 1 && m->start <= offset && m->end > offset) ? m->start : -1;
  UnlockRecordArray(list);
  return result;
}

// A negative offset applies the state to all runs, otherwise only to the run containing offset.
// state indexes stateValues, hence the 0 to 2 check.
void SetMarkerState(int16_t selector, StyledDoc doc, int32_t offset, int16_t state,
                    int16_t redraw) {
  if (state < 0 || state > 2) return;
  RecordArray list = DocRecord(doc)->markers[selector != 0 ? 1 : 0];
  int32_t first = -1;
  int32_t last = -1;
  for (int32_t i = 0; i < list->count - 1; ++i) {
    MarkerRun& m = Markers(list)[i];
    if (offset >= 0 && !(m.start <= offset && m.end > offset)) continue;
    int16_t value = m.stateValues[state];
    if (m.currentValue != value) {
      m.currentValue = value;
      // Only runs whose value really changes widen the redraw range, so setting the same state
      // again redraws nothing.
      if (first < 0 || m.start < first) first = m.start;
      last = std::max(last, m.end);
    }
    if (offset >= 0) break;
  }
  if (redraw != 0 && first >= 0) RedisplayStyledDoc(doc, ParagraphStartBefore(doc, first), last, 5);
}

void DeleteMarkerRun(RecordArray markers, StyledDoc doc, int32_t index) {
  MarkerRun m = Markers(markers)[index];
  // The callback runs while the record is still in the list; afterwards longName is read from the
  // list again, not from the copy.
  if (m.proc != nullptr) m.proc(doc, &Markers(markers)[index], 3, 0, m.start, m.name);
  DisposeRecordArrayIfAny(Markers(markers)[index].longName);
  DeleteRecords(markers, index, 1);
}

void ShiftMarkerRuns(StyledDoc doc, RecordArray markers, int32_t offset, int32_t distance) {
  if (distance == 0) return;
  int32_t first = 0;
  FindMarkerRun(markers, offset, &first);
  UnlockRecordArray(markers);
  if (distance > 0) {
    for (int32_t i = first; i < markers->count; ++i) {
      MarkerRun& m = Markers(markers)[i];
      // Inserting 3 at the start of run 5-10 moves it to 8-13, at 7 grows it to 5-13, and at 10
      // leaves it alone.
      if (m.start >= offset) m.start += distance;
      if (m.end > offset) m.end += distance;
    }
    return;
  }
  int32_t n = -distance;
  int32_t cutEnd = offset + n;
  for (int32_t i = first; i < markers->count;) {
    MarkerRun& m = Markers(markers)[i];
    bool sentinel = i == markers->count - 1;
    if (!sentinel) {
      // Edges inside the cut move to its end, so the subtraction below lands them on offset.
      // Deleting 4 at 8 turns run 5-10 into 5-8, while run 9-11 collapses to 8-8 and is deleted.
      if (m.start > offset && m.start < cutEnd) m.start = cutEnd;
      if (m.end > offset && m.end < cutEnd) m.end = cutEnd;
    }
    if (m.start > offset) m.start -= n;
    if (m.end > offset) m.end -= n;
    if (!sentinel) {
      if (m.start < 0) m.start = 0;
      if (m.end <= m.start) {
        DeleteMarkerRun(markers, doc, i);
        // The next run has moved into slot i, so i must not advance.
        continue;
      }
    }
    ++i;
  }
}

int32_t NewMarkerKey(RecordArray markers) {
  int32_t key = markers->count + 1;
  while (FindMarkerKey(markers, key) != 0) ++key;
  return key;
}

// Returns the one-based position of the run, leaving 0 to mean not found; the sentinel is not
// searched.
int32_t FindMarkerKey(RecordArray markers, int32_t key) {
  for (int32_t i = 0; i < markers->count - 1; ++i)
    if (Markers(markers)[i].key == key) return i + 1;
  return 0;
}

int32_t ParagraphStartBefore(StyledDoc doc, int32_t offset) {
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, offset, &index, 0, 0);
  int32_t result = block->start;
  if (block->lines != nullptr) {
    const LineRecord* lines = RecordsOf<LineRecord>(block->lines);
    int32_t rel = offset - block->start;
    for (int32_t i = 0; i < block->lines->count && lines[i].flags != kLineTerminator; ++i) {
      // Line offsets are relative to the block and ascending. In a block at 100, offset 130 gives
      // rel 30, so of paragraph starts 0, 20 and 40 the result is 120.
      if (lines[i].offset > rel) break;
      if ((lines[i].flags & kLineFirst) != 0 && (lines[i].flags & kLineParagraphStart) != 0)
        result = block->start + lines[i].offset;
    }
  }
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  return result;
}

int32_t DefaultMarkerClickProc(StyledDoc doc, MarkerRun* marker, int16_t verb, int32_t, int32_t,
                               const char*) {
  if (verb != 0) return 0;
  int32_t start = marker->start;
  // Resets all runs to state 0 before giving the clicked one state 1, so only one stays selected;
  // the reverse order would undo the selection.
  SetMarkerState(0, doc, -1, 0, 1);
  SetMarkerState(0, doc, start, 1, 1);
  return 0;
}

int32_t DefaultSecondMarkerProc(StyledDoc, MarkerRun*, int16_t, int32_t, int32_t, const char*) {
  return 0;
}
