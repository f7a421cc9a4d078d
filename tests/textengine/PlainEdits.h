// Inserting plain characters into a laid-out document the way the editing code does (characters,
// block offsets, runs, markers, cached positions and line records, then the touched lines are
// flagged), for the layout tests and benchmarks that need an edit before the editing layer.
#pragma once

#include <cstring>
#include <string>

#include "textengine/EngineInternal.h"

inline void InsertPlainChars(StyledDoc doc, int32_t offset, const std::string& chars) {
  StyledDocRecord* d = DocRecord(doc);
  const auto n = int32_t(chars.size());
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, offset, &index, 0, 1);
  UnlockRecordArray(d->textBlocks);
  const int32_t rel = offset - block->start;
  void* p = InsertRecords(block->chars, rel, n);
  std::memcpy(p, chars.data(), size_t(n));
  UnlockRecordArray(block->chars);
  block->end += n;
  for (int32_t b = index + 1; b < d->textBlocks->count; ++b) {
    BlocksOf(d->textBlocks)[b].start += n;
    BlocksOf(d->textBlocks)[b].end += n;
  }
  d->textLength += n;
  for (RecordArray runs : {d->styleRuns, d->paragraphRuns})
    for (int32_t i = 0; i < runs->count; ++i)
      if (RunsOf(runs)[i].start > offset) RunsOf(runs)[i].start += n;
  for (RecordArray markers : d->markers) ShiftMarkerRuns(doc, markers, offset, n);
  block = &BlocksOf(d->textBlocks)[index];
  LineRecord* lines = RecordsOf<LineRecord>(block->lines);
  for (int32_t i = 0; i < block->lines->count; ++i)
    if (lines[i].offset > rel) lines[i].offset = uint16_t(lines[i].offset + n);
  InsertBlockPositions(doc, block, rel, n);
  InvalidateBlockLines(doc, block, offset, n);
}
