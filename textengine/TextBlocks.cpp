// Text blocks: the characters of a document in blocks of at most MaxBlockLength, each with its
// line records; lookup, upkeep (split and join), loading and character conversions.
#include <algorithm>
#include <cstring>
#include <vector>

#include "textengine/EngineInternal.h"

namespace {

LineRecord* LinesOf(const TextBlock* block) { return RecordsOf<LineRecord>(block->lines); }

// Character information of one character of a block, with the walker moved to it.
uint32_t BlockCharInfo(StyledDoc doc, StyleWalker& walker, const TextBlock& block, int32_t rel,
                       uint32_t wanted) {
  // The hook is given the block's characters from the start along with the relative position, so
  // it can look at neighbours of the character. The walker has to stand on that position first,
  // because the hook comes from its current style.
  MoveStyleWalkTo(&walker, block.start + rel);
  const uint8_t* chars = block.chars->records;
  return walker.style->hooks.charInfo(doc, &walker, chars, block.start, 0, block.end - block.start,
                                      rel, wanted);
}

// A walker without a paragraph counts as outside a table.
bool InTableParagraph(StyleWalker& walker) {
  return walker.paragraph != nullptr && walker.paragraph->columnCount != 0;
}

// The position after the first character of [from, from + count) whose information has any of
// the bits; 0 when none, or when only the last position of the range qualifies.
int32_t FindSplitCandidate(StyledDoc doc, StyleWalker& walker, const TextBlock& block,
                           int32_t from, int32_t count, uint32_t bits, int32_t* found) {
  int32_t length = block.end - block.start;
  int32_t end = std::min(from + count, length);
  for (int32_t p = std::max(0, from); p < end; ++p) {
    // Bit 0x1000 is always asked for as well: a position carrying it is never taken as a match,
    // and when the position after a match carries it, the result moves one further.
    uint32_t info = BlockCharInfo(doc, walker, block, p, bits | 0x1000);
    if ((info & 0x1000) != 0) continue;
    if ((info & bits) == 0) continue;
    int32_t after = p + 1;
    if (after < length && (BlockCharInfo(doc, walker, block, after, 0x1000) & 0x1000) != 0) ++after;
    if (found != nullptr) *found = p;
    // The found position has already been stored by now, so a caller can see it even with a result
    // of 0. With from 25, count 50 and a length of 100, a match at 40 gives 41, but a match at 74
    // gives 0.
    if (p == end - 1) return 0;
    return after;
  }
  return 0;
}

}  // namespace

// The block takes over the array passed in as chars and covers start to start plus its count.
// Without an array it gets an empty one, unless noChars is set; then chars stays null, which is
// the state the load hook looks for.
void InitTextBlock(StyledDoc doc, int32_t start, RecordArray chars, TextBlock* block,
                   int16_t noChars) {
  std::memset(static_cast<void*>(block), 0, sizeof(TextBlock));
  RecordMemoryGlobals* memory = DocMemory(doc);
  OwnerScope owner(memory, DocRecord(doc)->docId);
  block->start = start;
  block->end = start + (chars != nullptr ? chars->count : 0);
  if (chars != nullptr) {
    block->chars = chars;
  } else if (noChars == 0) {
    block->chars = NewRecordArray(memory, 1, 0, 32, 0);
  }
  block->lines = NewRecordArray(memory, sizeof(LineRecord), 2, 4, 1);
  // The smallest valid set of lines is one line at offset 0 and a terminator whose offset is the
  // block length. Code that walks the lines can therefore read the offset of the next record for
  // every real line. Offsets have 16 bits, which limits how long a block may be.
  LineRecord* lines = LinesOf(block);
  lines[0].flags = kLineLast | kLineFirst;
  lines[1].flags = kLineTerminator;
  lines[1].offset = uint16_t(block->end - block->start);
  block->flags = kBlockNew;
  block->characterSet = 1;
  block->subDocuments = NewRecordArray(memory, sizeof(SubDocHandle), 0, 8, 1);
}

// Only the arrays go; the record stays in its array and the caller deletes it. The pointers are
// cleared so that nothing reaches the disposed arrays through the record.
void DisposeTextBlockParts(TextBlock* block) {
  DisposeLockedRecordArrayIfAny(block->chars);
  DisposeLockedRecordArrayIfAny(block->lines);
  DisposeLockedRecordArrayIfAny(block->subDocuments);
  block->chars = block->lines = block->subDocuments = nullptr;
}

// Walks the blocks from the front and returns with the block array locked; the caller unlocks it
// when finished with the pointer. An offset equal to a block's end belongs to the next block, but
// the last block takes everything beyond. With ends 10, 25 and 40, offset 10 finds block 1 and
// offset 40 finds block 2.
TextBlock* FindTextBlock(StyledDoc doc, int32_t offset, int32_t* index, int16_t layOut,
                         int16_t load) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray blocks = d->textBlocks;
  LockRecordArray(blocks);
  int32_t n = blocks->count;
  int32_t i = 0;
  while (i < n - 1 && offset >= BlocksOf(blocks)[i].end) ++i;
  if (layOut != 0) {
    LayOutTextBlockIfNeeded(doc, i);
    // The array is read from the document again after layout, before a pointer into it is taken.
    blocks = DocRecord(doc)->textBlocks;
  }
  TextBlock* block = &BlocksOf(blocks)[i];
  if (load != 0) DocRecord(doc)->hooks.loadBlock(doc, block);
  if (index != nullptr) *index = i;
  return block;
}

// On success the character array stays locked and is handed back in chars for the caller to
// unlock, while count receives what is left of this block, not of the text. On a null result
// neither is written. The end of the text has no character, so it gives null.
const uint8_t* GetTextPointerInBlock(StyledDoc doc, int32_t offset, RecordArray* chars,
                                     int32_t* count) {
  StyledDocRecord* d = DocRecord(doc);
  if (offset >= d->textLength) return nullptr;
  TextBlock* block = FindTextBlock(doc, offset, nullptr, 0, 1);
  RecordArray blocks = DocRecord(doc)->textBlocks;
  if (block->chars == nullptr) {
    UnlockRecordArray(blocks);
    return nullptr;
  }
  RecordArray c = block->chars;
  const uint8_t* p = static_cast<const uint8_t*>(LockRecordArray(c)) + (offset - block->start);
  if (chars != nullptr) *chars = c;
  if (count != nullptr) *count = block->end - offset;
  // Only the lock taken by FindTextBlock is released here; the one on the characters keeps p
  // usable.
  UnlockRecordArray(blocks);
  return p;
}

// An offset of -1 stands for the caret. Other offsets are clamped to the text, so one past the end
// becomes textLength and yields null.
const uint8_t* GetTextPointerAt(StyledDoc doc, int32_t offset, RecordArray* chars,
                                int32_t* count) {
  int32_t o = offset == -1 ? GetCaretOffset(doc) : offset;
  o = std::clamp(o, 0, DocRecord(doc)->textLength);
  return GetTextPointerInBlock(doc, o, chars, count);
}

// Copies block by block, since the text is contiguous only within a block. With blocks 0 to 10 and
// 10 to 25, the range 8 to 12 is read as two pieces of 2 characters. A reversed range is clamped
// to an empty one.
std::string GetStyledDocText(StyledDoc doc, int32_t start, int32_t end) {
  StyledDocRecord* d = DocRecord(doc);
  start = std::clamp(start, 0, d->textLength);
  end = std::clamp(end, start, d->textLength);
  std::string out;
  out.reserve(size_t(end - start));
  while (start < end) {
    RecordArray chars = nullptr;
    int32_t count = 0;
    const uint8_t* p = GetTextPointerAt(doc, start, &chars, &count);
    // Without this exit a block that has no characters to offer would keep the loop from
    // advancing; the text gathered so far is returned.
    if (p == nullptr || count <= 0) break;
    int32_t take = std::min(count, end - start);
    out.append(reinterpret_cast<const char*>(p), size_t(take));
    UnlockRecordArray(chars);
    start += take;
  }
  return out;
}

void MarkSelectionsStale(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->selection == nullptr) return;
  // Each range has two records, so 3 ranges mark up to 6, limited by the array. A range count of 0
  // still marks one record.
  int32_t n = d->rangeCount == 0 ? 1 : std::min(d->selection->count, 2 * d->rangeCount);
  for (int32_t i = 0; i < n; ++i) RecordsOf<SelectionRecord>(d->selection)[i].state |= kSelectionStale;
}

void InvalidateLayoutFrom(StyledDoc doc, int32_t from, int32_t to) {
  StyledDocRecord* d = DocRecord(doc);
  d->attributes |= kAttrPending;
  ClearSubDocumentPlaced(doc);
  RecordArray blocks = d->textBlocks;
  for (int32_t i = 0; i < blocks->count; ++i) {
    TextBlock& b = BlocksOf(blocks)[i];
    // Blocks ending at or before the start are skipped, except the last one, so a change at the
    // very end of the text still marks a block.
    if (b.end <= from && i + 1 < blocks->count) continue;
    // All flags other than the bits 0x0180 are dropped, so earlier notes about valid or moved
    // lines do not survive.
    b.flags = uint16_t((b.flags & 0x0180) | kBlockNew);
    if (b.end >= to) break;
  }
  MarkSelectionsStale(doc);
}

// One pass over the blocks that removes empty ones, joins those marked for it and splits those
// that are too long. The index stays put after a removal, because the next block has slid into its
// place. Records and pointers are fetched again after calls that may move them.
bool MaintainTextBlocks(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  RecordMemoryGlobals* memory = DocMemory(doc);
  int32_t maxLength = MaxBlockLength(d->globals);
  bool changed = false;
  OwnerScope owner(memory, d->docId);
  for (int32_t i = 0; i < DocRecord(doc)->textBlocks->count;) {
    d = DocRecord(doc);
    RecordArray blocks = d->textBlocks;
    int32_t n = blocks->count;
    // Once something has been removed or split, every block visited afterwards is marked as moved.
    if (changed) {
      BlocksOf(blocks)[i].flags |= kBlockMoved;
      ClearSubDocumentPlaced(doc);
    }
    TextBlock* block = &BlocksOf(blocks)[i];
    int32_t length = block->end - block->start;
    bool last = i == n - 1;
    // An empty block goes only while there are others, and a join needs a following block, so the
    // document keeps at least one block.
    if (((block->flags & kBlockJoinNext) != 0 && !last) || (length == 0 && n > 1)) {
      MarkSelectionsStale(doc);
      if (length > 0 && !last) {
        // Join: this block's characters go in front of the next block's.
        d->hooks.loadBlock(doc, block);
        TextBlock* next = &BlocksOf(blocks)[i + 1];
        d->hooks.loadBlock(doc, next);
        // Both pointers are taken again after the loads, since a hook may have moved the block
        // records.
        block = &BlocksOf(blocks)[i];
        next = &BlocksOf(blocks)[i + 1];
        int32_t nextLength = next->chars->count;
        void* p = InsertRecords(next->chars, 0, length);
        std::memcpy(p, block->chars->records, size_t(length));
        UnlockRecordArray(next->chars);
        (void)nextLength;
        // The handles go in front of the next block's own, matching the order of the characters
        // just inserted. The old list is then emptied, so that only the next block lists them when
        // this one is disposed of.
        if (block->subDocuments != nullptr && block->subDocuments->count > 0) {
          int32_t k = block->subDocuments->count;
          void* s = InsertRecords(next->subDocuments, 0, k);
          std::memcpy(s, block->subDocuments->records, size_t(k) * sizeof(SubDocHandle));
          UnlockRecordArray(next->subDocuments);
          ResizeRecordArray(block->subDocuments, 0);
        }
        // Only the start moves, as the end already fits. Joining 0 to 10 with 10 to 25 leaves one
        // block from 0 to 25.
        next->start = block->start;
        UnionLongRects(block->bounds, next->bounds, &next->bounds);
        next->flags = kBlockNew;
        InvalidateDocPositions(doc);
      } else if (length > 0 && last) {
        block->flags &= uint16_t(~kBlockJoinNext);
        ++i;
        continue;
      }
      // Removal of the (now empty or joined) block.
      InvalidateDocPositions(doc);
      block = &BlocksOf(blocks)[i];
      DisposeTextBlockParts(block);
      DeleteRecords(blocks, i, 1);
      if (i < blocks->count) BlocksOf(blocks)[i].flags |= kBlockNew;
      changed = true;
      continue;
    }
    if (length > maxLength) {
      d->hooks.loadBlock(doc, block);
      block = &BlocksOf(blocks)[i];
      int32_t s = d->hooks.blockSplit(doc, block);
      d = DocRecord(doc);
      blocks = d->textBlocks;
      block = &BlocksOf(blocks)[i];
      // The hook's result is relative to the block start. Anything outside 1 to length - 1 means
      // no split, and the block is left as it is. For a block from 100 to 400, a result of 150
      // keeps 100 to 250 and creates a new block from 250 to 400.
      if (s > 0 && s < length) {
        MarkSelectionsStale(doc);
        InvalidateDocPositions(doc);
        RecordArray moved = NewRecordArray(memory, 1, length - s, 32, 0);
        std::memcpy(moved->records, block->chars->records + s, size_t(length - s));
        ResizeRecordArray(block->chars, s);
        int32_t oldStart = block->start;
        block->end = oldStart + s;
        block->flags = kBlockNew;
        // Sub-documents of the characters 7 that moved go with them.
        int32_t movedSevens = 0;
        for (int32_t k = 0; k < length - s; ++k)
          if (moved->records[k] == 7) ++movedSevens;
        TextBlock fresh;
        InitTextBlock(doc, oldStart + s, moved, &fresh, 0);
        d = DocRecord(doc);
        blocks = d->textBlocks;
        block = &BlocksOf(blocks)[i];
        if (block->subDocuments != nullptr && movedSevens > 0) {
          int32_t have = block->subDocuments->count;
          // Handles are stored in the order of their characters, so the count of characters 7 in
          // the kept part tells where to cut the list. With 3 handles and one such character kept,
          // the first stays and the other 2 move.
          int32_t keep = 0;
          for (int32_t k = 0; k < s; ++k)
            if (block->chars->records[k] == 7) ++keep;
          keep = std::min(keep, have);
          int32_t take = have - keep;
          if (take > 0) {
            void* p = AppendRecords(fresh.subDocuments, take, 0);
            std::memcpy(p, block->subDocuments->records + size_t(keep) * sizeof(SubDocHandle),
                        size_t(take) * sizeof(SubDocHandle));
            UnlockRecordArray(fresh.subDocuments);
            ResizeRecordArray(block->subDocuments, keep);
          }
        }
        // Until it is laid out, the new block has a rectangle of no height at the bottom of the
        // old one, with the same left and right.
        fresh.bounds = LongRect{block->bounds.bottom, block->bounds.left, block->bounds.bottom,
                                block->bounds.right};
        // Inserting may move the records, so block must not be used after this. The copy hands the
        // arrays of fresh to the slot, which is why fresh is not disposed of.
        auto* slot = static_cast<TextBlock*>(InsertRecords(blocks, i + 1, 1));
        *slot = fresh;
        UnlockRecordArray(blocks);
        changed = true;
        // The part kept may still be too long (a large insertion): it is split again before the
        // new block is visited, so that no block stays longer than the line records can address.
        if (s > maxLength) continue;
      }
      ++i;
      continue;
    }
    ++i;
  }
  d = DocRecord(doc);
  d->insertedCount = 0;
  if (changed) CompactRecordArray(d->textBlocks);
  return changed;
}

// Returns the split offset relative to the block, or 0 for no split. It tries bit 0x100 near the
// middle, then in a wider range, then bit 0x2 near the middle, and finally any suitable position
// in the second half.
int32_t DefaultBlockSplitHook(StyledDoc doc, TextBlock* blockIn) {
  TextBlock block = *blockIn;
  int32_t length = block.end - block.start;
  if (length <= 0 || block.chars == nullptr) return 0;
  // For a length of 800, q is 200 and e is 100: the narrow search covers 300 to 599 and the wide
  // one 200 to 599.
  int32_t q = length / 4;
  int32_t e = length / 8;
  StyleWalkScope scope(doc, block.start, true);
  StyleWalker& w = scope.Walker();
  int32_t found = 0;
  int32_t s = FindSplitCandidate(doc, w, block, q + e, 2 * q - e, 0x100, &found);
  if (s == 0) s = FindSplitCandidate(doc, w, block, q, 2 * q, 0x100, &found);
  if (s == 0) {
    s = FindSplitCandidate(doc, w, block, q + e, 2 * q - e, 0x2, &found);
    if (s != 0) {
      MoveStyleWalkTo(&w, block.start + found);
      // A match inside a table paragraph ends the search altogether; the fallback below is not
      // tried and the caller leaves the block whole.
      if (InTableParagraph(w)) return 0;
    }
  }
  if (s == 0) {
    // The split falls directly before the first position from the middle on that is outside a
    // table and free of bit 0x1000. If there is none, the result stays 0.
    for (int32_t p = length / 2; p < length; ++p) {
      MoveStyleWalkTo(&w, block.start + p);
      if (InTableParagraph(w)) continue;
      if ((BlockCharInfo(doc, w, block, p, 0x1000) & 0x1000) != 0) continue;
      s = p;
      break;
    }
  }
  return std::max(0, s);
}

// Fills a block whose characters are not in memory by calling the document's reader. Characters
// already present are never read again, so the hook can be called freely before every access.
void DefaultLoadBlockHook(StyledDoc doc, TextBlock* block) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->textReader == nullptr || d->reloadRef == 0 || block->chars != nullptr) return;
  RecordMemoryGlobals* memory = DocMemory(doc);
  // With state bit 4 one character more than the block's range is read, and such a block is not
  // translated below.
  int32_t length = block->end - block->start + ((block->state & 4) != 0 ? 1 : 0);
  {
    OwnerScope owner(memory, d->docId);
    block->chars = NewRecordArray(memory, 1, length, 32, 0);
  }
  int32_t position = int32_t(block->storedPosition);
  int32_t count = length;
  int16_t err = d->textReader(block->chars->records, 0, &position, &count,
                              reinterpret_cast<void*>(intptr_t(d->reloadRef)));
  if (err != 0) ThrowStyledError(memory, err, block->chars);
  // The order matters: translation works on single bytes, so two-byte text has to be converted
  // first.
  ConvertLoadedUTF16(doc, block);
  if (block->characterSet != 1 && (block->state & 4) == 0) TranslateBlockHighChars(doc, block, nullptr);
}

// Acts only on an array of even length that begins with a byte-order mark, in either byte order;
// other text is left alone.
void ConvertLoadedUTF16(StyledDoc doc, TextBlock* block) {
  RecordArray chars = block->chars;
  if (chars == nullptr || chars->recordSize != 1 || chars->count < 2 || chars->count % 2 != 0)
    return;
  const uint8_t* p = chars->records;
  bool big = p[0] == 0xFE && p[1] == 0xFF;
  bool little = p[0] == 0xFF && p[1] == 0xFE;
  if (!big && !little) return;
  // The input is copied because the result goes back into the same array, which is resized first.
  std::vector<uint8_t> wide(chars->records, chars->records + chars->count);
  std::vector<uint8_t> out(size_t(chars->count));
  StyleInfo* style = StylesOf(doc);
  int32_t n = style->hooks.utf16ToBytes(doc, style, wide.data(), int32_t(wide.size()), out.data());
  ResizeRecordArray(chars, n);
  std::memcpy(chars->records, out.data(), size_t(n));
  // The block's end follows the new count, as it has one byte per character again.
  block->end = block->start + n;
}

// Replaces characters from 128 up through the document's tables. A character set of 1 marks a
// block as done, so a second call does not translate the results again.
void TranslateBlockHighChars(StyledDoc doc, TextBlock* block, RecordArray untranslated) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->translation[0] == nullptr && d->translation[1] == nullptr) || block->chars == nullptr ||
      block->characterSet == 1) {
    return;
  }
  StyleWalkScope scope(doc, block->start, false);
  StyleWalker& w = scope.Walker();
  for (int32_t i = 0; i < block->chars->count; ++i) {
    uint8_t c = block->chars->records[i];
    if (c < 128) continue;
    MoveStyleWalkTo(&w, block->start + i);
    // The table depends on the font at each character, so the walker moves for every high
    // character rather than once for the block.
    RecordArray table = w.font->userWords[3] == 2 ? d->translation[1] : d->translation[0];
    // Tables start at character 128, so character 228 uses entry 100. An entry of 0, or a missing
    // or short table, means no translation: the character stays and its document position is noted
    // if the caller asked for that.
    uint8_t t = table != nullptr && table->count >= 128 ? table->records[c - 128] : 0;
    if (t != 0) {
      block->chars->records[i] = t;
    } else if (untranslated != nullptr) {
      auto* p = static_cast<int32_t*>(AppendRecords(untranslated, 1, 0));
      *p = block->start + i;
      UnlockRecordArray(untranslated);
    }
  }
  block->characterSet = 1;
}

// Afterwards the array holds 2 + 2 * m bytes, so 3 code units take 8. The block's start and end
// are not touched and no longer describe the array's count.
void ConvertBlockTextToUTF16(StyledDoc doc, TextBlock* block) {
  RecordArray chars = block->chars;
  if (chars == nullptr) return;
  int32_t n = chars->count;
  std::vector<uint16_t> wide(size_t(n) + 1);
  StyleInfo* style = StylesOf(doc);
  int32_t m = style->hooks.bytesToUTF16(doc, style, chars->records, n, wide.data());
  // Stored big-endian behind a byte-order mark.
  ResetRecordArray(chars, 1, 32);
  ResizeRecordArray(chars, 2 + 2 * m);
  chars->records[0] = 0xFE;
  chars->records[1] = 0xFF;
  for (int32_t i = 0; i < m; ++i) {
    // The high byte comes first: 0x20AC is stored as 0x20, 0xAC.
    chars->records[2 + 2 * i] = uint8_t(wide[size_t(i)] >> 8);
    chars->records[3 + 2 * i] = uint8_t(wide[size_t(i)]);
  }
}

// The block must be a record of the document's array, as its index comes from the pointer. The
// totals before it build on the previous block, so blocks have to be counted from front to back.
void CountBlockLines(StyledDoc doc, TextBlock* block) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray blocks = d->textBlocks;
  int32_t index = int32_t(block - BlocksOf(blocks));
  if (index > 0 && index < blocks->count) {
    const TextBlock& prev = BlocksOf(blocks)[index - 1];
    block->linesBefore = prev.linesBefore + prev.lineCount;
    block->paragraphsBefore = prev.paragraphsBefore + prev.paragraphCount;
  } else {
    block->linesBefore = block->paragraphsBefore = 0;
  }
  block->lineCount = block->paragraphCount = 0;
  // Empty and hidden blocks count nothing themselves but have already received their totals, so
  // the sum carries on to the blocks after them.
  if (block->end == block->start || (block->flags & kBlockHidden) != 0) return;
  block->flags &= uint16_t(~kBlockEstimated);
  // In this state the line records are not consulted: each paragraph end counts as one line and
  // one paragraph, and a block without loaded characters counts 0.
  if ((block->flags & (kBlockRelayout | kBlockEstimatedCounts)) != 0) {
    uint16_t pe = SpecialCharCode(d->globals, kCharParagraphEnd);
    int32_t crs = 0;
    if (block->chars != nullptr)
      for (int32_t i = 0; i < block->chars->count; ++i)
        if (block->chars->records[i] == pe) ++crs;
    block->lineCount = block->paragraphCount = uint16_t(crs);
    return;
  }
  const LineRecord* lines = LinesOf(block);
  for (int32_t i = 0; i < block->lines->count && lines[i].flags != kLineTerminator; ++i) {
    const LineRecord& l = lines[i];
    if ((l.flags & 0x0600) == 0 || (l.flags & kLineHiddenText) != 0) continue;
    uint16_t next = lines[i + 1].offset;
    // A lone line at offset 0 with no characters before the terminator is not counted.
    if (next == l.offset && lines[i + 1].flags == kLineTerminator && l.offset == 0) continue;
    ++block->lineCount;
    if ((l.flags & kLineParagraphStart) != 0) ++block->paragraphCount;
  }
}

// Clears the valid bit of the lines an edit touches. A negative length stands for a deletion,
// which is a single point at offset. The result is 0, with nothing cleared, when the block has no
// valid lines or awaits a full layout anyway.
int32_t InvalidateBlockLines(StyledDoc doc, TextBlock* block, int32_t offset, int32_t length) {
  if ((block->flags & kBlockLinesValid) == 0 || (block->flags & kBlockFullLayout) != 0) return 0;
  block->flags |= kBlockNew;
  ClearSubDocumentPlaced(doc);
  LineRecord* lines = LinesOf(block);
  int32_t n = block->lines->count - 1;  // without the terminator
  int32_t rel = offset - block->start;
  int32_t editEnd = rel + std::max(0, length);
  int32_t k = 0;
  while (k + 1 < n && lines[k + 1].offset <= rel) ++k;
  // One line can consist of several records, so the start is moved back to a record that begins a
  // line and either starts a paragraph or has cell 0.
  while (k > 0 && !((lines[k].flags & kLineFirst) != 0 &&
                    ((lines[k].flags & kLineParagraphStart) != 0 || lines[k].cell == 0)))
    --k;
  int32_t i = k;
  for (; i < n && lines[i].offset <= editEnd; ++i) lines[i].flags &= uint16_t(~kLineValid);
  // A deletion ending at the start of a line after a paragraph end or soft return joins that
  // line to the one before: the following line is cleared as well.
  bool joinNextLine = false;
  int32_t at = i - 1;
  if (length < 0 && at > 0 && lines[at].offset == rel && (lines[at].flags & kLineFirst) != 0 &&
      (lines[at - 1].flags & (kLineParagraphEnd | kLineBreakEnd)) != 0)
    joinNextLine = true;
  // Through the end of the current line, unless the last record cleared already ends it.
  int32_t lines16 = (i > k && (lines[i - 1].flags & kLineLast) != 0) ? 0 : 1;
  // With single-record lines at 10, 20 and 30, the first ending a paragraph, a deletion at 20 has
  // cleared the record at 20, which ends its line. The count goes from 0 to 1, so the line at 30
  // is cleared too.
  if (joinNextLine && lines16 == 0 && (lines[at].flags & kLineLast) != 0) lines16 = 1;
  else if (joinNextLine) ++lines16;
  for (; i < n && lines16 > 0; ++i) {
    lines[i].flags &= uint16_t(~kLineValid);
    if ((lines[i].flags & kLineLast) != 0) --lines16;
  }
  int32_t first = 0;
  for (int32_t j = 1; j < n; ++j) {
    if ((lines[j].flags & kLineValid) == 0) {
      first = lines[j].offset;
      break;
    }
  }
  if (first == 0 && editEnd >= block->end - block->start) block->flags &= uint16_t(~kBlockLinesValid);
  return block->start + first;
}

void UnionLineRecordBounds(const LineRecord* line, LongRect* rect) {
  UnionLongRectsInclusive(*rect, line->box, rect);
}

// Boxes are mirrored in place, so a second run without a new change of direction would turn them
// back.
void RecomputeBlockExtent(StyledDoc doc, TextBlock* block) {
  // Lines of right-to-left paragraphs are mirrored within the page area (the direction they
  // follow changed); a block still waiting for a full layout only has its bounds mirrored.
  LongRect page;
  GetRectShapeBounds(DocRecord(doc)->pageArea, &page);
  if ((block->flags & kBlockFullLayout) != 0) {
    StyleWalkScope scope(doc, block->start, true);
    if (GetParagraphDirection(doc, scope.Walker().paragraph) < 0) MirrorRectHorizontally(&page, &block->bounds);
    block->flags &= uint16_t(~kBlockExtent);
    return;
  }
  if (block->lines != nullptr && block->end > block->start) {
    StyleWalkScope scope(doc, block->start, true);
    LineRecord* records = LinesOf(block);
    for (int32_t i = 0; i < block->lines->count && records[i].flags != kLineTerminator; ++i) {
      // The direction is looked up at each line, since one block can hold paragraphs of both
      // directions.
      MoveStyleWalkTo(&scope.Walker(), block->start + records[i].offset);
      if (GetParagraphDirection(doc, scope.Walker().paragraph) < 0)
        MirrorRectHorizontally(&page, &records[i].box);
    }
  }
  // The width collapses first, so a block without lines ends up with none. The first line then
  // replaces both edges instead of being united with the collapsed one. Top and bottom are left
  // alone.
  block->bounds.left = block->bounds.right;
  const LineRecord* lines = LinesOf(block);
  bool first = true;
  for (int32_t i = 0; i < block->lines->count && lines[i].flags != kLineTerminator; ++i) {
    const LongRect& b = lines[i].box;
    if (first) {
      block->bounds.left = b.left;
      block->bounds.right = b.right;
      first = false;
    } else {
      block->bounds.left = std::min(block->bounds.left, b.left);
      block->bounds.right = std::max(block->bounds.right, b.right);
    }
  }
  block->flags &= uint16_t(~kBlockExtent);
}

// Renumbers the blocks without gaps and sets the text length to match; false means something did
// not agree. Loaded characters decide a block's length, otherwise its stored range does. Blocks 0
// to 10 and 12 to 20, the second with 8 characters, become 0 to 10 and 10 to 18, with a length of
// 18.
bool RepairTextBlocks(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray blocks = d->textBlocks;
  bool consistent = true;
  int32_t position = 0;
  for (int32_t i = 0; i < blocks->count; ++i) {
    TextBlock& b = BlocksOf(blocks)[i];
    int32_t count = b.chars != nullptr ? b.chars->count : b.end - b.start;
    if (b.start != position || b.end - b.start != count || count < 0) consistent = false;
    if (count < 0) count = 0;
    b.start = position;
    b.end = position + count;
    position = b.end;
  }
  if (d->textLength != position) consistent = false;
  d->textLength = position;
  return consistent;
}

bool CheckStoredLines(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray blocks = d->textBlocks;
  bool sound = true;
  for (int32_t b = 0; b < blocks->count; ++b) {
    TextBlock& block = BlocksOf(blocks)[b];
    const int32_t length = block.end - block.start;
    // Only lines that layout would keep (valid or merely moved) are checked; the others are
    // computed again from the first line anyway.
    bool trusted = (block.flags & (kBlockLinesValid | kBlockMoved)) != 0 &&
                   (block.flags & kBlockFullLayout) == 0;
    // A block without a line array goes on whatever its flags say, because it has to be given one.
    if (block.lines != nullptr && !trusted) continue;
    bool ok = block.lines != nullptr && block.lines->count >= 2 && length <= 0xFFFF;
    if (ok) {
      const LineRecord* lines = RecordsOf<LineRecord>(block.lines);
      int32_t t = 0;
      while (t < block.lines->count && lines[t].flags != kLineTerminator) ++t;
      // There must be at least one line before the terminator, and the records must span the block
      // exactly. For a length of 30, offsets 0, 12, 30 pass and 0, 12, 28 fail. Equal neighbouring
      // offsets are accepted, decreasing ones are not.
      ok = t >= 1 && t < block.lines->count && lines[0].offset == 0 && lines[t].offset == length;
      for (int32_t i = 1; ok && i <= t; ++i) ok = lines[i].offset >= lines[i - 1].offset;
      for (int32_t i = 0; ok && i <= t; ++i) ok = lines[i].container < 0x100000;
    }
    if (ok) continue;
    // Lines that do not describe the characters: laid out again from the first.
    sound = false;
    if (block.lines == nullptr) {
      OwnerScope owner(DocMemory(doc), d->docId);
      RecordArray lines = NewRecordArray(DocMemory(doc), sizeof(LineRecord), 2, 4, 1);
      BlocksOf(DocRecord(doc)->textBlocks)[b].lines = lines;
    }
    // The record is looked up again, as the allocation above may have moved things.
    TextBlock& fresh = BlocksOf(DocRecord(doc)->textBlocks)[b];
    ResizeRecordArray(fresh.lines, 2);
    LineRecord* lines = RecordsOf<LineRecord>(fresh.lines);
    std::memset(static_cast<void*>(lines), 0, 2 * sizeof(LineRecord));
    lines[0].flags = kLineLast | kLineFirst;
    lines[1].flags = kLineTerminator;
    lines[1].offset = uint16_t(std::clamp(length, 0, 0xFFFF));
    // Assigning the flags also drops the valid and moved bits, so the placeholder line is not
    // taken for a finished layout.
    fresh.flags = uint16_t(kBlockNew | kBlockFullLayout);
    fresh.lastRecord = LineRecord{};
  }
  return sound;
}
