// The data items of the keyed data format: what the default handlers write and read per key.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "textengine/EngineInternal.h"
#include "textengine/KeyedData.h"

namespace {

// Converts document state into the packed data of one item and back, one key at a time.
// DefaultWriteDataKey gathers values in a PackState and Store moves the finished bytes to the
// caller's buffer; DefaultReadDataKey puts a Reader on the item and fills the document from it.
// The values carry no field names, so a write routine and its read partner must go through the
// same fields in the same order, with later additions read behind version tests. Key 0 must be
// read first, since it sets the version that the Reader starts from. Blocks and sub-documents
// recurse into each other.
struct Reader {
  UnpackState s;
  RecordMemoryGlobals* memory;
  int32_t version;
  int64_t N() { return UnpackNumber(&s); }
  int16_t N16() { return int16_t(N()); }
  int32_t N32() { return int32_t(N()); }
  // A count read from outside data, refused when the item cannot hold that many records of at
  // least valuesPerRecord values each (the least any layout the reader accepts stores).
  int32_t Count(int64_t count, int32_t valuesPerRecord) {
    // The range test comes first, so the 64-bit product below cannot overflow and the final cast
    // to 32 bits loses nothing.
    if (count < 0 || count > INT32_MAX) ThrowStyledError(memory, kStyledBadData, nullptr);
    // The values needed: the scan stops there (items holding all the blocks are long, and counts
    // are read for each block).
    const int64_t needed = count * std::max(1, valuesPerRecord) - valuesPerRecord;
    // One record less than the count is demanded, so the last record may be short: 3 records of 6
    // values need 3 * 6 - 6 = 12 values. A count of 0 or 1 needs nothing and passes without a
    // scan.
    if (needed > 0 && CountUnpackedValuesUpTo(&s, needed) < needed) ThrowStyledError(memory, kStyledBadData, nullptr);
    return int32_t(count);
  }
  // Reads a reference field, whose coding depends on the version. Version 0x1000B holds it as a
  // byte run with the high byte first, other versions as a plain number.
  int32_t Reference() {
    if (version == 0x1000B) {
      int32_t v = 0;
      uint8_t b[4] = {0, 0, 0, 0};
      // The bytes 12 34 56 78 (hexadecimal) give 0x12345678. A run shorter than four bytes leaves
      // the rest zero, and when the next value is not a byte run the result is 0.
      if (UnpackBytes(&s, b, 4, memory) >= 0) v = int32_t(uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
      return v;
    }
    return N32();
  }
};

// W16 and W32 differ only in the code handed to PackNumber. The readers ask for the next number
// whatever its code, so a field may be written with one width and read into another, as
// namedParagraphId is.
void W16(PackState* s, int64_t v) { PackNumber(s, 1, v); }
void W32(PackState* s, int64_t v) { PackNumber(s, 2, v); }

// Finishes the packed state and makes it the whole content of the buffer: the array is resized to
// the exact length, so what it held before is replaced and not added to.
void Store(RecordArray buffer, PackState& s) {
  std::vector<uint8_t> bytes = FinishPackedData(&s);
  ResizeRecordArray(buffer, int32_t(bytes.size()));
  std::memcpy(buffer->records, bytes.data(), bytes.size());
}

// Takes four numbers in the order top, left, bottom, right. Callers that work out how many values
// a record needs count a rectangle as four.
void ReadLongRect(Reader& r, LongRect* rect) {
  rect->top = r.N32();
  rect->left = r.N32();
  rect->bottom = r.N32();
  rect->right = r.N32();
}

// A single line goes through the same packing as the line list of key 3, so ReadLine can read
// both.
void WriteLine(PackState* s, const LineRecord& l) { PackLineRecords(s, &l, 1); }

// Takes nine numbers: five fields and the four sides of the box. Key 3 divides by this nine to
// find its line count, so a change here must be made there too.
void ReadLine(Reader& r, LineRecord* l) {
  // Clearing first gives a defined value to whatever part of the record is not read below.
  std::memset(static_cast<void*>(l), 0, sizeof(LineRecord));
  l->offset = uint16_t(r.N());
  l->extraFlags = r.N16();
  l->baseline = r.N16();
  l->flags = uint16_t(r.N());
  l->container = uint32_t(r.N());
  ReadLongRect(r, &l->box);
}

// Reads count records into the list (emptied first unless keep): each is appended cleared and
// filled by readOne.
template <class T, class F>
void ReadRecordList(RecordArray list, int32_t count, bool keep, F readOne) {
  // With keep set, the records read are added behind those already in the list, so their indexes
  // start at the old count and not at 0.
  if (!keep) ResizeRecordArray(list, 0);
  for (int32_t i = 0; i < count; ++i) {
    auto* record = static_cast<T*>(AppendRecords(list, 1, 1));
    UnlockRecordArray(list);
    // The pointer was taken before the call, so readOne must not add to or resize this same list.
    readOne(record);
  }
}

// A list the data left empty gets the default record: runs always name record 0.
template <class T>
void KeepOneRecord(RecordArray list, const T& fallback) {
  // Records kept from before the read count too, so the default is added only when the list is
  // really empty.
  if (list->count > 0) return;
  auto* record = static_cast<T*>(AppendRecords(list, 1, 1));
  UnlockRecordArray(list);
  std::memcpy(static_cast<void*>(record), &fallback, sizeof(T));
}

// ---- marker lists -----------------------------------------------------------------------------

int32_t WriteMarkers(PackState* s, RecordArray list) {
  for (int32_t i = 0; i < list->count; ++i) {
    const MarkerRun& m = RecordsOf<MarkerRun>(list)[i];
    W32(s, m.start);
    W32(s, m.end);
    W16(s, m.currentValue);
    for (int k = 0; k < 3; ++k) W16(s, m.stateValues[k]);
    W32(s, m.key);
    // The order 1, 0, 2 follows the versions in which ReadMarkers expects these values: the key
    // and value 1 from 0x2000F, value 0 from 0x20010, value 2 from 0x30002. Sorting them would
    // break reading.
    W32(s, m.userValues[1]);
    W32(s, m.userValues[0]);
    W32(s, m.userValues[2]);
    std::string name = GetMarkerName(&m);
    W32(s, int32_t(name.size()));
    PackBytes(s, name.data(), int32_t(name.size()));
  }
  return list->count;
}

// Fills the list with count markers and gives each the proc passed in, since procedure pointers
// are not in the data. The caller picks the proc by list: one for markersA and key 296, another
// for markersB and key 297.
void ReadMarkers(StyledDoc doc, Reader& r, MarkerProc proc, int32_t count, RecordArray list) {
  count = r.Count(count, 6);
  // The list keeps at least one record, so with a count of 0 it holds a single cleared marker.
  // Clearing also supplies zeros for the values that older versions do not store.
  ResizeRecordArray(list, std::max(count, 1));
  std::memset(list->records, 0, size_t(list->count) * sizeof(MarkerRun));
  for (int32_t i = 0; i < count; ++i) {
    MarkerRun* m = &RecordsOf<MarkerRun>(list)[i];
    m->start = r.N32();
    m->end = r.N32();
    m->currentValue = r.N16();
    for (int k = 0; k < 3; ++k) m->stateValues[k] = r.N16();
    if (r.version >= 0x2000F) {
      m->key = r.N32();
      m->userValues[1] = r.N32();
    }
    if (r.version >= 0x20010) m->userValues[0] = r.N32();
    if (r.version >= 0x30002) m->userValues[2] = r.N32();
    r.N32();  // the name length; the byte run carries the name itself
    // The code byte is looked at without being consumed. If it does not announce a byte run the
    // name is empty, and the value stays in place as the start of what follows.
    std::string name = r.s.remaining > 0 && r.s.data[r.s.position] == 0x00
                           ? UnpackByteString(&r.s, r.memory)
                           : std::string();
    // The record is looked up again by index instead of through m, so the code does not depend on
    // the list staying put while the name is unpacked and set.
    SetMarkerName(doc, &RecordsOf<MarkerRun>(list)[i], name);
    RecordsOf<MarkerRun>(list)[i].proc = proc;
  }
}

// ---- text block records and their sub-documents ----------------------------------------------

void WriteBlock(StyledDoc doc, PackState* s, const TextBlock& b, bool withChars);

// Puts the count in front of the runs. Runs inside a sub-document share their item with much other
// data, so the element information cannot hold their count as it does for keys 4 and 5.
void WriteRunsCounted(PackState* s, RecordArray runs) {
  W32(s, runs->count);
  PackRunArray(s, runs, nullptr);
}

// Writes the sub-documents of one block: the number of handles, then for each its record count and
// records. The records contain blocks, which come back here through WriteBlock, so nesting of any
// depth goes into the one item.
void WriteSubDocuments(StyledDoc doc, PackState* s, const TextBlock& b) {
  int32_t n = b.subDocuments != nullptr ? b.subDocuments->count : 0;
  W32(s, n);
  for (int32_t k = 0; k < n; ++k) {
    SubDocHandle sub = RecordsOf<SubDocHandle>(b.subDocuments)[k];
    // A null handle is written as a count of 0, which keeps its place in the list; the reader
    // turns a 0 back into a null slot, so later handles keep their index.
    W32(s, sub != nullptr ? sub->count : 0);
    if (sub == nullptr) continue;
    for (int32_t i = 0; i < sub->count; ++i) {
      const SubDocument& r = RecordsOf<SubDocument>(sub)[i];
      W32(s, r.textLength);
      W16(s, r.insertionStyle);
      W32(s, r.attributeBits);
      PackLongRect(s, r.bounds);
      W32(s, r.minimumWidth);
      W32(s, r.stretchedWidth);
      W32(s, r.anchorOffset);
      W32(s, r.flags);
      for (int v = 0; v < 6; ++v) W16(s, r.sixValues[v]);
      W32(s, r.placementFlags);
      // Elements 0 and 2 are stored and element 1 is left out; ReadSubDocuments skips the same
      // one.
      W32(s, r.threeWords[0]);
      W32(s, r.threeWords[2]);
      W16(s, r.word1);
      W32(s, r.value1);
      PackBytes(s, r.bytes8, 8);
      W16(s, r.twoWords[0]);
      W16(s, r.twoWords[1]);
      W32(s, r.value2);
      W32(s, r.currentIndex);
      W16(s, r.offsets[0]);
      W16(s, r.offsets[1]);
      WriteRunsCounted(s, r.styleRuns);
      WriteRunsCounted(s, r.paragraphRuns);
      W32(s, r.markersA->count);
      WriteMarkers(s, r.markersA);
      W32(s, r.markersB->count);
      WriteMarkers(s, r.markersB);
      W32(s, r.textBlocks->count);
      // Characters are written inside the item here, because key 2 covers just the document's own
      // text blocks.
      for (int32_t bi = 0; bi < r.textBlocks->count; ++bi)
        WriteBlock(doc, s, BlocksOf(r.textBlocks)[bi], true);
    }
  }
}

// Writes one block: 21 numbers, then its characters if asked for, then its sub-documents. Key 1
// passes withChars as false, as the main text travels in the items of key 2.
void WriteBlock(StyledDoc doc, PackState* s, const TextBlock& b, bool withChars) {
  uint16_t flags = b.flags;
  // The extra flag goes into the stored copy alone; the block in memory keeps its flags.
  if ((DocRecord(doc)->attributes & kAttrWritingNoLines) != 0) flags |= kBlockFullLayout;
  W32(s, b.start);
  W32(s, b.end);
  W16(s, flags);
  W32(s, b.linesBefore);
  W16(s, b.lineCount);
  W32(s, b.paragraphsBefore);
  W16(s, b.paragraphCount);
  W32(s, b.spare);
  PackLongRect(s, b.bounds);
  WriteLine(s, b.lastRecord);
  if (withChars && b.chars != nullptr) PackBytes(s, b.chars->records, b.chars->count);
  WriteSubDocuments(doc, s, b);
}

// Declared ahead because ReadSubDocuments and ReadBlock call each other.
void ReadBlock(StyledDoc doc, Reader& r, TextBlock* b, bool withChars, SubDocHandle parent,
               int depth);

// Reads a run list with its count in front, two numbers to a run, and makes sure that the list
// ends up with at least two runs.
void ReadRunsCounted(Reader& r, RecordArray runs) {
  int32_t count = r.Count(r.N(), 2);
  ResizeRecordArray(runs, count);
  for (int32_t i = 0; i < count; ++i) {
    RunsOf(runs)[i].start = r.N32();
    RunsOf(runs)[i].index = uint16_t(r.N());
  }
  // With 0 or 1 runs in the data the list is replaced by runs starting at 0 and 2, both naming
  // record 0. A single run that was read is overwritten by this.
  if (runs->count < 2) {
    ResizeRecordArray(runs, 2);
    RunsOf(runs)[0] = RunRecord{0, 0};
    RunsOf(runs)[1] = RunRecord{2, 0};
  }
}

// Rebuilds the sub-documents of one block and returns their number. parent is the sub-document
// that holds the block, or null for a block of the main text; depth counts how many sub-documents
// enclose it.
int32_t ReadSubDocuments(StyledDoc doc, Reader& r, TextBlock* b, SubDocHandle parent, int depth) {
  // Versions before 0x20004 have no sub-documents. From 0x10010 on they do have one number in this
  // place, which must be consumed or the following fields would shift by one.
  if (r.version < 0x20004) {
    if (r.version >= 0x10010) r.N();
    return 0;
  }
  int32_t n = r.Count(r.N(), 1);
  // Bounds the recursion, which is driven by the data. A main block has depth 0 and each level
  // adds 1, so a block at depth 32 may still have sub-documents and one at depth 33 may not.
  if (n > 0 && depth > 32) ThrowStyledError(r.memory, kStyledBadData, nullptr);
  for (int32_t k = 0; k < n; ++k) {
    int32_t records = r.Count(r.N(), 1);
    if (records == 0) {
      auto* slot = static_cast<SubDocHandle*>(AppendRecords(b->subDocuments, 1, 1));
      *slot = nullptr;
      UnlockRecordArray(b->subDocuments);
      continue;
    }
    SubDocHandle sub = NewSubDocument(r.memory);
    auto* slot = static_cast<SubDocHandle*>(AppendRecords(b->subDocuments, 1, 0));
    *slot = sub;
    UnlockRecordArray(b->subDocuments);
    // Starts at 1 because a new sub-document already has record 0. Every record exists before the
    // first is filled, so the indexes used below are valid.
    for (int32_t i = 1; i < records; ++i) InsertSubDocumentRecord(sub, i);
    for (int32_t i = 0; i < records; ++i) {
      // The scope lasts for one pass of the loop, so each record's contents are read under that
      // record's own owner id.
      OwnerScope owner(r.memory, RecordsOf<SubDocument>(sub)[i].ownerId);
      SubDocument* s = &RecordsOf<SubDocument>(sub)[i];
      s->textLength = r.N32();
      // Versions up to 0x3FFFF have one more number after the text length; it is read and dropped.
      if (r.version <= 0x3FFFF) r.N();
      s->insertionStyle = r.N16();
      s->attributeBits = uint32_t(r.N());
      ReadLongRect(r, &s->bounds);
      s->minimumWidth = r.N32();
      s->stretchedWidth = r.N32();
      s->anchorOffset = r.N32();
      // Clears bits 29 and 30 of the stored flags and then sets bit 30, whatever the data said:
      // 0xE0000001 becomes 0x80000001 and then 0xC0000001.
      s->flags = (uint32_t(r.N()) & 0x9FFFFFFF) | 0x40000000;
      for (int v = 0; v < 6; ++v) s->sixValues[v] = r.N16();
      s->placementFlags = r.N32();
      s->threeWords[0] = r.N32();
      s->threeWords[2] = r.N32();
      s->word1 = r.N16();
      s->value1 = r.N32();
      UnpackBytes(&r.s, s->bytes8, 8, r.memory);
      s->twoWords[0] = r.N16();
      s->twoWords[1] = r.N16();
      s->value2 = r.N32();
      // The index is forced into the existing records. records is at least 1 here, so the upper
      // bound never falls below the lower.
      s->currentIndex = std::clamp(r.N32(), 0, records - 1);
      if (r.version >= 0x20000) {
        s->offsets[0] = r.N16();
        s->offsets[1] = r.N16();
      }
      // The links to the parent and to the sub-document itself are handles of this session. They
      // are set from the handles at hand and do not come from the data.
      s->parent = parent;
      s->self = sub;
      ReadRunsCounted(r, s->styleRuns);
      ReadRunsCounted(r, RecordsOf<SubDocument>(sub)[i].paragraphRuns);
      // Fetched again, so that no pointer from before the nested reads is relied on.
      s = &RecordsOf<SubDocument>(sub)[i];
      if (r.version <= 0x3FFFF) {
        // Versions up to 0x3FFFF hold a counted list of pairs in this place. It is skipped as two
        // numbers a pair, so a count of 3 passes over 6 numbers.
        int32_t pairs = r.Count(r.N(), 2);
        for (int32_t p = 0; p < 2 * pairs; ++p) r.N();
      }
      ReadMarkers(doc, r, DefaultMarkerClickProc, r.N32(), s->markersA);
      ReadMarkers(doc, r, DefaultSecondMarkerProc, r.N32(), RecordsOf<SubDocument>(sub)[i].markersB);
      s = &RecordsOf<SubDocument>(sub)[i];
      // Before 0x30009 a sub-document record had exactly one block and no count for it. The 21 is
      // the number of numbers ReadBlock takes at least: 8 fields, 4 sides of the bounds and 9 for
      // the last line.
      int32_t blocks = r.version >= 0x30009 ? r.Count(r.N(), 21) : 1;
      RecordArray blockArray = s->textBlocks;
      ResizeRecordArray(blockArray, 0);
      for (int32_t bi = 0; bi < blocks; ++bi) {
        auto* nb = static_cast<TextBlock*>(AppendRecords(blockArray, 1, 1));
        UnlockRecordArray(blockArray);
        (void)nb;
        TextBlock fresh{};
        // The block is read into a local variable and stored by index afterwards. Reading can
        // build further sub-documents, and a pointer into the array would have to survive all of
        // that.
        ReadBlock(doc, r, &fresh, true, sub, depth + 1);
        // Nested blocks come without their line list, as ReadBlock gives them just placeholder
        // lines, so the lines have to be laid out anew.
        fresh.flags |= kBlockRelayout;
        BlocksOf(blockArray)[bi] = fresh;
      }
      // A stored count of 0 still yields one initialised, empty block, so a sub-document record is
      // not left without a block.
      if (blockArray->count == 0) {
        auto* nb = static_cast<TextBlock*>(AppendRecords(blockArray, 1, 1));
        UnlockRecordArray(blockArray);
        (void)nb;
        TextBlock fresh{};
        StyledDocRecord* dr = DocRecord(doc);
        int32_t savedId = dr->docId;
        // InitTextBlock runs with the record's owner id in place of the document's id, and the id
        // is put back straight after it.
        dr->docId = RecordsOf<SubDocument>(sub)[i].ownerId;
        InitTextBlock(doc, 0, nullptr, &fresh, 0);
        DocRecord(doc)->docId = savedId;
        BlocksOf(blockArray)[0] = fresh;
      }
    }
  }
  // Sub-documents that were just built make the block's layout and the document's cached positions
  // out of date.
  if (n > 0) {
    b->flags |= kBlockRelayout;
    InvalidateDocPositions(doc);
  }
  return n;
}

// Fills one block from the data. b may be new or a copy of an existing block: arrays it already
// has are reused, and missing ones are created.
void ReadBlock(StyledDoc doc, Reader& r, TextBlock* b, bool withChars, SubDocHandle parent,
               int depth) {
  RecordMemoryGlobals* memory = r.memory;
  b->start = r.N32();
  b->end = r.N32();
  b->flags = uint16_t(r.N());
  b->linesBefore = r.N32();
  b->lineCount = uint16_t(r.N());
  b->paragraphsBefore = r.N32();
  b->paragraphCount = uint16_t(r.N());
  b->spare = r.Reference();
  ReadLongRect(r, &b->bounds);
  ReadLine(r, &b->lastRecord);
  // The character set is not stored but derived from the document's format word, another reason
  // why key 0 has to be read before any block.
  b->characterSet = ClassifyFormatWord(DocRecord(doc)->formatWord);
  if (b->chars == nullptr) b->chars = NewRecordArray(memory, 1, 0, 32, 0);
  // Without lines of its own the block gets two placeholders: one line marked as both first and
  // last, and the terminator. A later item of key 3 overwrites them.
  if (b->lines == nullptr) {
    b->lines = NewRecordArray(memory, sizeof(LineRecord), 2, 8, 1);
    SetRecordArrayPurgeLevel(b->lines, 64, 0);
    RecordsOf<LineRecord>(b->lines)[0].flags = kLineLast | kLineFirst;
    RecordsOf<LineRecord>(b->lines)[1].flags = kLineTerminator;
  }
  if (b->subDocuments == nullptr) b->subDocuments = NewRecordArray(memory, sizeof(SubDocHandle), 0, 8, 1);
  if (withChars) {
    std::string text = UnpackByteString(&r.s, memory);
    ResizeRecordArray(b->chars, int32_t(text.size()));
    std::memcpy(b->chars->records, text.data(), text.size());
  }
  if (ReadSubDocuments(doc, r, b, parent, depth) > 0) b->flags |= kBlockRelayout;
}

// ---- per-key writers --------------------------------------------------------------------------

void WriteDocumentItem(StyledDoc doc, PackState* s) {
  StyledDocRecord* d = DocRecord(doc);
  W32(s, kStyledDataVersion);
  W32(s, d->formatWord);
  W32(s, d->attributes);
  W32(s, d->stateFlags);
  W32(s, d->storedWordA);
  W32(s, d->storedPairB[0]);
  W32(s, d->storedPairB[1]);
  W32(s, d->deviceResolution);
  W32(s, d->tabOrigin);
  W32(s, d->textTop);
  W32(s, d->textBottom);
  for (int i = 0; i < 4; ++i) W16(s, d->scrollSteps[i]);
  W32(s, d->scrollGranules[0]);
  W32(s, d->scrollGranules[1]);
  for (int i = 0; i < 4; ++i) W32(s, d->units[i]);
  W32(s, d->scroll.v);
  W32(s, d->scroll.h);
  W32(s, d->scale.vOrigin);
  W32(s, d->scale.hOrigin);
  W32(s, d->magnificationAsSet);
  PackLongRect(s, d->textBounds);
  W16(s, d->background.red);
  W16(s, d->background.green);
  W16(s, d->background.blue);
  W16(s, d->backgroundSpare);
  W32(s, d->device.origin.v);
  W32(s, d->device.origin.h);
  W32(s, d->textDirection);
  W32(s, d->layoutWord);
  W32(s, d->tableIdCounter);
  W32(s, d->storedPair[0]);
  W32(s, d->visibleOrigin.v);
  W32(s, d->visibleOrigin.h);
  W32(s, d->storedPair[1]);
  W16(s, d->insertWords[1]);
}

void ReadDocumentItem(StyledDoc doc, Reader& r) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t version = r.N32();
  // The version is kept in the document for the Readers of later items, and in this Reader for the
  // rest of this one.
  d->readingVersion = version;
  d->dataVersion = version;
  r.version = version;
  d->formatWord = uint32_t(r.N());
  // The mask drops bits 16, 18, 21, 23 and 29 of the stored word. The default-device bit is taken
  // from the live document instead, and the reading bit is switched on.
  d->attributes = (uint32_t(r.N()) & 0xDF5AFFFF) | (d->attributes & kAttrDefaultDevice) | kAttrReading;
  // Bit 27 is never taken from the data. The other state flags come into force at once and steer
  // later keys, for example whether read styles are added to the existing ones.
  if (version >= 0x1000B) d->stateFlags = uint32_t(r.N()) & ~0x08000000u;
  if (version >= 0x10010) {
    d->storedWordA = r.N32();
    d->storedPairB[0] = r.N32();
    d->storedPairB[1] = r.N32();
  }
  d->deviceResolution = uint32_t(r.N());
  d->tabOrigin = r.N32();
  d->textTop = r.N32();
  d->textBottom = r.N32();
  for (int i = 0; i < 4; ++i) d->scrollSteps[i] = r.N16();
  d->scrollGranules[0] = r.N32();
  d->scrollGranules[1] = r.N32();
  for (int i = 0; i < 4; ++i) d->units[i] = r.N32();
  d->scroll.v = r.N32();
  d->scroll.h = r.N32();
  if ((d->attributes & kAttrNoScrollDrawing) == 0) d->drawScroll = d->scroll;
  d->scale.vOrigin = r.N32();
  d->scale.hOrigin = r.N32();
  d->magnificationAsSet = r.N32();
  // The scale code is not stored; it is worked out from the magnification.
  d->scale.code = EffectiveScaleCode(d->magnificationAsSet);
  ReadLongRect(r, &d->textBounds);
  // When fewer than two bytes are left after the text bounds, the document keeps the background
  // and device origin it already has.
  if (r.s.remaining >= 2) {
    d->background.red = uint16_t(r.N());
    d->background.green = uint16_t(r.N());
    d->background.blue = uint16_t(r.N());
    d->backgroundSpare = uint16_t(r.N());
    d->device.origin.v = r.N32();
    d->device.origin.h = r.N32();
    if (!IsStoredCoordinate(d->device.origin.v) || !IsStoredCoordinate(d->device.origin.h))
      ThrowStyledError(r.memory, kStyledBadData, nullptr);
  }
  d->textDirection = r.N32();
  d->layoutWord = r.N32();
  d->tableIdCounter = r.N32();
  d->storedPair[0] = r.N32();
  d->visibleOrigin.v = r.N32();
  d->visibleOrigin.h = r.N32();
  d->storedPair[1] = r.N32();
  // Versions up to 0x10016 have one more number before the last field; it is dropped.
  if (version <= 0x10016) r.N();
  d->insertWords[1] = r.N16();
}

// Writes the fields of one style in the order ReadStyle expects. The hooks are left out, and the
// reader takes them from the default style.
void WriteStyle(PackState* s, const StyleInfo& st) {
  W16(s, st.fontIndex);
  W16(s, st.unitLength);
  W16(s, st.reserved1);
  W16(s, st.ascent);
  W16(s, st.descent);
  W16(s, st.leading);
  W16(s, st.shiftUnit);
  W32(s, st.styleFlags);
  W32(s, st.namedStyleId);
  for (int i = 0; i < 4; ++i) W16(s, st.textColor[i]);
  for (int i = 0; i < 4; ++i) W16(s, st.backColor[i]);
  W32(s, st.reservedFixed);
  W32(s, st.pointSize);
  W32(s, st.sizeValue);
  W32(s, st.slantOverhang);
  W32(s, st.sizeValues[0]);
  W32(s, st.sizeValues[1]);
  W32(s, st.spaceExtra);
  W32(s, st.charExtra);
  for (int i = 0; i < 4; ++i) W32(s, st.reservedWords[i]);
  W32(s, st.referenceValue);
  W32(s, st.useCount);
  for (int i = 0; i < 8; ++i) W32(s, st.userWords[i]);
  for (int i = 0; i < 32; ++i) W16(s, st.attributes[i]);
  W32(s, st.companion);
  W32(s, st.reserved5);
  W16(s, st.reserved2[0]);
  W16(s, st.reserved2[1]);
  W16(s, st.reserved3);
  W32(s, st.reserved4);
}

// Reads one style in the layout of the Reader's version. The record arrives cleared, so a field
// that the version lacks stays zero.
void ReadStyle(Reader& r, StyleInfo* st) {
  int32_t v = r.version;
  st->fontIndex = r.N16();
  st->unitLength = r.N16();
  st->reserved1 = r.N16();
  st->ascent = r.N16();
  st->descent = r.N16();
  st->leading = r.N16();
  st->shiftUnit = r.N16();
  st->styleFlags = uint32_t(r.N());
  st->namedStyleId = r.N32();
  for (int i = 0; i < 4; ++i) st->textColor[i] = uint16_t(r.N());
  for (int i = 0; i < 4; ++i) st->backColor[i] = uint16_t(r.N());
  // Versions up to 0x1000A keep the face bits between the colours and the sizes.
  if (v <= 0x1000A) st->faceBits = uint32_t(r.N());
  int32_t values[12] = {};
  // These numbers go through an array because old layouts put the style flags in the middle of
  // them. Eleven are common to every version; the twelfth, for reservedWords[3], exists from
  // 0x1000F and is 0 before that.
  for (int i = 0; i < 11; ++i) values[i] = r.N32();
  // In versions up to 0x1000A this second value replaces the style flags read further up.
  if (v <= 0x1000A) st->styleFlags = uint32_t(r.N());
  if (v >= 0x1000F) values[11] = r.N32();
  st->reservedFixed = values[0];
  st->pointSize = values[1];
  st->sizeValue = values[2];
  st->slantOverhang = values[3];
  st->sizeValues[0] = values[4];
  st->sizeValues[1] = values[5];
  st->spaceExtra = values[6];
  st->charExtra = values[7];
  for (int i = 0; i < 4; ++i) st->reservedWords[i] = values[8 + i];
  st->referenceValue = r.Reference();
  st->useCount = r.N32();
  for (int i = 0; i < 8; ++i) st->userWords[i] = r.N32();
  // Versions before 0x101 have 16 attributes; the other 16 stay zero.
  int attributes = v < 0x101 ? 16 : 32;
  for (int i = 0; i < attributes; ++i) st->attributes[i] = r.N16();
  if (v >= 0x10000) st->companion = r.N32();
  if (v >= 0x10010) {
    st->reserved5 = r.N32();
    st->reserved2[0] = r.N16();
    st->reserved2[1] = r.N16();
    st->reserved3 = r.N16();
  }
  if (v >= 0x10013) st->reserved4 = r.N32();
}

// Writes one paragraph record. Fields that came in with later versions stand near the end in the
// order of those versions, which is why tableWords2[1] is written last and apart from its
// neighbours.
void WriteParagraph(PackState* s, const ParagraphInfo& p) {
  W16(s, p.alignment);
  W16(s, p.reserved1);
  W16(s, p.namedParagraphId);
  W32(s, p.leftIndent);
  W32(s, p.rightIndent);
  W32(s, p.firstIndent);
  W32(s, p.lineSpacing);
  for (int i = 0; i < 11; ++i) W32(s, p.spacing[i]);
  W16(s, p.reserved4[3]);
  W32(s, p.referenceValue);
  W32(s, p.useCount);
  for (int i = 0; i < 6; ++i) W32(s, p.userWords[i]);
  // The reference value goes out a second time. ReadParagraph also reads it twice, and the second
  // value is the one that stays.
  W32(s, p.referenceValue);
  W32(s, 0);  // the first paragraph hook's place; hooks are never stored
  // At most 32 tab stops are written, and the count written is the limited one, so it matches the
  // number of stops that follow.
  int32_t tabs = std::min<int32_t>(p.tabCount, 32);
  W16(s, uint16_t(tabs));
  for (int i = 0; i < tabs; ++i) {
    W32(s, p.tabs[i].kind);
    W32(s, p.tabs[i].position);
    W32(s, p.tabs[i].leader);
    W32(s, p.tabs[i].referenceValue);
  }
  W32(s, p.defaultTabSpacing);
  W16(s, p.paragraphFlags);
  W32(s, p.reserved3[0]);
  for (int i = 0; i < 3; ++i) W16(s, p.reserved4[i]);
  W32(s, p.reserved2);
  W32(s, p.columnCount);
  W32(s, p.tableWord);
  for (int i = 0; i < 6; ++i) W32(s, p.tableWords1[i]);
  W32(s, p.tableWords2[0]);
  W32(s, p.reserved3[1]);
  for (int i = 2; i < 6; ++i) W32(s, p.tableWords2[i]);
  W32(s, p.tabSum);
  W32(s, p.tableId);
  W32(s, p.tableWords2[1]);
}

// Reads one paragraph record in the layout of the Reader's version. The document is needed for two
// things that the data may not supply: a table id and the hooks.
void ReadParagraph(StyledDoc doc, Reader& r, ParagraphInfo* p) {
  int32_t v = r.version;
  p->alignment = r.N16();
  p->reserved1 = r.N16();
  p->namedParagraphId = r.N32();
  p->leftIndent = r.N32();
  p->rightIndent = r.N32();
  p->firstIndent = r.N32();
  p->lineSpacing = r.N32();
  p->spacing[0] = r.N32();
  p->spacing[1] = r.N32();
  if (v >= 0x1000B) p->spacing[2] = r.N32();
  for (int i = 3; i < 11; ++i) p->spacing[i] = r.N32();
  if (v >= 0x10010) p->reserved4[3] = r.N16();
  p->referenceValue = r.Reference();
  p->useCount = r.N32();
  for (int i = 0; i < 6; ++i) p->userWords[i] = r.N32();
  p->referenceValue = r.Reference();
  // Passes over the place of the hook, for which WriteParagraph writes 0.
  r.N();
  int32_t tabs = int32_t(uint16_t(r.N()));
  for (int32_t i = 0; i < tabs; ++i) {
    // Values in braces are evaluated from left to right, so kind, position, leader and reference
    // are read in the stored order. Plain function arguments would not give that guarantee.
    TabStop t{r.N32(), r.N32(), r.N32(), r.Reference()};
    // Stops beyond the 32nd are read but not kept, so the fields after the list still line up:
    // with 40 in the data, 32 are stored and 8 passed over.
    if (i < 32) p->tabs[i] = t;
    // Ends the loop once the data is used up and no repeated value is pending, so a large count in
    // a short item does not run on.
    if (r.s.remaining <= 0 && r.s.pendingRepeat == 0) break;
  }
  p->tabCount = uint16_t(std::min(tabs, 32));
  if (v >= 8) p->defaultTabSpacing = r.N32();
  if (v >= 0x1000C) p->paragraphFlags = uint16_t(r.N());
  if (v >= 0x10010) {
    p->reserved3[0] = r.N32();
    for (int i = 0; i < 3; ++i) p->reserved4[i] = r.N16();
  }
  if (v >= 0x10013) p->reserved2 = r.N32();
  if (v >= 0x20003) {
    p->columnCount = std::min(r.N32(), kMaxTableCells);
    p->tableWord = r.N32();
    for (int i = 0; i < 6; ++i) p->tableWords1[i] = r.N32();
    p->tableWords2[0] = r.N32();
  }
  if (v >= 0x20012) p->reserved3[1] = r.N32();
  if (v >= 0x20013)
    for (int i = 2; i < 6; ++i) p->tableWords2[i] = r.N32();
  if (v >= 0x30006) p->tabSum = r.N32();
  if (v >= 0x30007) {
    p->tableId = r.N32();
  } else {
    // Versions before 0x30007 have no table id, so each such paragraph draws the next number from
    // the document's counter, which key 0 has loaded.
    p->tableId = ++DocRecord(doc)->tableIdCounter;
  }
  if (v >= 0x30008) p->tableWords2[1] = r.N32();
  // For versions up to 0x40001 the sum is worked out afresh and replaces one read above. It adds
  // the low 16 bits of the kept tab positions: 0x10048 and 0x90 give 0x48 + 0x90 = 0xD8.
  if (v <= 0x40001) {
    int32_t sum = 0;
    for (int i = 0; i < p->tabCount; ++i) sum += p->tabs[i].position & 0xFFFF;
    p->tabSum = sum;
  }
  // Hooks are procedure pointers of the running program, so they come from the default paragraph.
  p->hooks = DocGlobals(doc)->defaultParagraph.hooks;
}

// Writes one font: both name fields at their full 64 bytes, then the numbers.
void WriteFont(PackState* s, const FontInfo& f) {
  PackBytes(s, f.name, 64);
  PackBytes(s, f.name2, 64);
  W16(s, f.flags);
  W16(s, f.reserved1);
  W16(s, f.family);
  W16(s, f.script);
  W32(s, f.reserved2);
  // With flag 0x0100 set, a nonzero userWords[4] goes out in place of the language. The same flag
  // decides below whether the real version is written or just 1.
  W32(s, (f.flags & 0x0100) != 0 && f.userWords[4] != 0 ? f.userWords[4] : f.language);
  W32(s, f.extraWord);
  for (int i = 0; i < 8; ++i) W32(s, f.userWords[i]);
  W32(s, (f.flags & 0x0100) != 0 ? f.version : 1u);
  W16(s, f.altFamily);
}

// Reads a name into a field that must have room for 64 bytes. Names flagged as wide are converted
// and stored with a length byte in front; others are copied as they are, cut at 64 bytes.
void ReadFontName(Reader& r, StyledDoc doc, uint8_t* name) {
  std::string n = UnpackByteString(&r.s, r.memory);
  if ((DocRecord(doc)->stateFlags & kStateWideNames) != 0 && n.size() >= 2) {
    std::vector<uint8_t> out(n.size());
    StyleInfo* st = StylesOf(doc);
    // The conversion is a hook of the first style record, so the document must have a style before
    // a wide name is read.
    int32_t m = st->hooks.utf16ToBytes(doc, st, reinterpret_cast<const uint8_t*>(n.data()),
                                       int32_t(n.size()), out.data());
    n.assign(reinterpret_cast<const char*>(out.data()), size_t(m));
    // One of the 64 bytes holds the length, which leaves 63 for the text. If the conversion
    // returns 5 bytes, name[0] becomes 5 and the text fills name[1] to name[5].
    if (n.size() > 63) n.resize(63);
    std::memset(name, 0, 64);
    name[0] = uint8_t(n.size());
    std::memcpy(name + 1, n.data(), n.size());
    return;
  }
  std::memset(name, 0, 64);
  std::memcpy(name, n.data(), std::min<size_t>(n.size(), 64));
}

// Reads one font in the layout of the Reader's version; the second name exists from 0x1000E.
void ReadFont(StyledDoc doc, Reader& r, FontInfo* f) {
  int32_t v = r.version;
  ReadFontName(r, doc, f->name);
  if (v >= 0x1000E) ReadFontName(r, doc, f->name2);
  f->flags = uint16_t(r.N());
  f->reserved1 = r.N16();
  f->family = r.N16();
  f->script = r.N16();
  if (v >= 0x10010) f->reserved2 = r.N16();
  f->language = r.N32();
  f->extraWord = r.Reference();
  for (int i = 0; i < 8; ++i) f->userWords[i] = r.N32();
  // Before version 0x100 a font ends with its user words, so the version and alternative family
  // are filled in here and flag 0x0002 is switched off.
  if (v < 0x100) {
    f->version = 0x10000001;
    f->flags &= uint16_t(~0x0002);
    f->altFamily = 0;
  } else {
    f->version = uint32_t(r.N());
    f->altFamily = r.N16();
  }
  // In older data a font version with no bits set between 8 and 27 keeps just the low byte of its
  // language. The 0x10000001 filled in above meets this test, and so does the 1 that WriteFont
  // writes without flag 0x0100.
  if (v <= 0x10011 && (f->version & 0x0FFFFF00) == 0) f->language &= 0xFF;
}

// Writes the document's settings record. The members of one array are not always together:
// words[3] goes out well before words[1] and words[2], and ReadInfo repeats that order.
void WriteInfo(PackState* s, StyledDoc doc) {
  const StyledDocInfo& i = DocRecord(doc)->info;
  W32(s, i.flags);
  W16(s, i.words[0]);
  W32(s, i.extraPageHeight);
  W32(s, i.vRepeatGap);
  W32(s, i.hRepeatGap);
  PackLongRect(s, i.margins[0]);
  PackLongRect(s, i.margins[1]);
  W16(s, uint16_t(i.words[3]));
  W32(s, i.storedWord2);
  W32(s, i.deskColor);
  W32(s, i.pageBorderWord);
  for (int k = 0; k < 6; ++k) W32(s, i.words32a[k]);
  W32(s, i.word32b);
  W16(s, i.orphanCount);
  W16(s, i.widowCount);
  W32(s, i.storedWord);
  W16(s, i.words[1]);
  W16(s, i.words[2]);
  PackLongRect(s, i.margins[2]);
  for (int k = 0; k < 3; ++k) W16(s, i.words16c[k]);
  for (int k = 0; k < 2; ++k) W16(s, i.bytesD[k]);
  for (int k = 0; k < 3; ++k) W32(s, i.words32e[k]);
  for (int k = 0; k < 4; ++k) W16(s, i.words16f[k]);
  for (int k = 0; k < 2; ++k) W32(s, i.words32g[k]);
  for (int k = 0; k < 2; ++k) W16(s, i.bytesH[k]);
  W16(s, i.word16i);
  for (int k = 0; k < 2; ++k) W32(s, i.words32j[k]);
  for (auto& pair : i.pairs) {
    W32(s, pair[0]);
    W32(s, pair[1]);
  }
  W32(s, i.word32k);
  for (int k = 0; k < 7; ++k) W32(s, i.words32l[k]);
  for (RecordArray a : i.byteArrays) PackByteArray(s, a);
  for (int k = 0; k < 2; ++k) W32(s, i.words32m[k]);
}

// Reads the settings in up to three stretches: a common part, more from 0x10010, and the word
// lists and byte arrays from 0x10011.
void ReadInfo(StyledDoc doc, Reader& r) {
  StyledDocInfo& i = DocRecord(doc)->info;
  int32_t v = r.version;
  i.flags = uint32_t(r.N());
  i.words[0] = r.N16();
  i.extraPageHeight = r.N32();
  i.vRepeatGap = r.N32();
  i.hRepeatGap = r.N32();
  ReadLongRect(r, &i.margins[0]);
  ReadLongRect(r, &i.margins[1]);
  i.words[3] = int16_t(uint16_t(r.N()));
  i.storedWord2 = r.N32();
  i.deskColor = uint32_t(r.N());
  i.pageBorderWord = uint32_t(r.N());
  for (int k = 0; k < 6; ++k) i.words32a[k] = r.N32();
  i.word32b = r.N32();
  i.orphanCount = r.N16();
  i.widowCount = r.N16();
  if (v >= 0x10010) {
    i.storedWord = r.N32();
    i.words[1] = r.N16();
    i.words[2] = r.N16();
    ReadLongRect(r, &i.margins[2]);
    for (int k = 0; k < 3; ++k) i.words16c[k] = r.N16();
    for (int k = 0; k < 2; ++k) i.bytesD[k] = uint8_t(r.N());
    for (int k = 0; k < 3; ++k) i.words32e[k] = r.N32();
    for (int k = 0; k < 4; ++k) i.words16f[k] = r.N16();
    for (int k = 0; k < 2; ++k) i.words32g[k] = r.N32();
    for (int k = 0; k < 2; ++k) i.bytesH[k] = uint8_t(r.N());
    i.word16i = r.N16();
    for (int k = 0; k < 2; ++k) i.words32j[k] = r.N32();
    for (auto& pair : i.pairs) {
      pair[0] = r.N32();
      pair[1] = r.N32();
    }
  }
  if (v >= 0x10011) {
    i.word32k = r.N32();
    for (int k = 0; k < 7; ++k) i.words32l[k] = r.N32();
    for (RecordArray& a : i.byteArrays) {
      DisposeRecordArrayIfAny(a);
      // The old array is released and the slot set to null before the new bytes are known, so an
      // empty run leaves a null slot and not a handle to a disposed array.
      a = nullptr;
      std::string bytes = UnpackByteString(&r.s, r.memory);
      if (!bytes.empty()) {
        a = NewRecordArray(r.memory, 1, int32_t(bytes.size()), 0, 0);
        std::memcpy(a->records, bytes.data(), bytes.size());
      }
    }
  }
  // Present in every version, always at the end: in data before 0x10010 these two follow directly
  // after the widow count.
  for (int k = 0; k < 2; ++k) i.words32m[k] = r.N32();
}

}  // namespace

// Packs the data of one key into buffer. The result is 1 on every path; a key with nothing to
// write leaves buffer and *elementInfo as they were. For keys 2 and 3 context must point to the
// index of the text block.
int16_t DefaultWriteDataKey(StyledDoc doc, int16_t key, RecordArray buffer, int32_t* elementInfo,
                            void* context, int32_t* progress) {
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  PackState s;
  int32_t info = 0;
  // add is what the item contributes to *progress. It is based on record sizes in memory or fixed
  // amounts, not on the packed length.
  int32_t add = 0;
  bool shared = d->sharingFlags != 0;
  // The exclusion bits leave out groups of keys: 0x1 text, 0x2 styles, style runs and fonts, 0x4
  // paragraphs and their runs, 0x8 settings, 0x10 page area and stored list, 0x400 name records.
  uint32_t ex = d->writeExclusions;
  auto bytes = [](RecordArray a) { return a != nullptr ? GetRecordArrayByteSize(a) : 0; };
  switch (key) {
    case 0:
      if (shared) return 1;
      WriteDocumentItem(doc, &s);
      // The caller's element information is carried over, since the common ending would otherwise
      // replace it with 0.
      info = *elementInfo;
      add = 1192;
      break;
    case 1:
      if ((ex & 0x1) != 0) return 1;
      for (int32_t b = 0; b < d->textBlocks->count; ++b) WriteBlock(doc, &s, BlocksOf(d->textBlocks)[b], false);
      info = d->textBlocks->count;
      add = 96 * info;
      break;
    case 2: {
      if ((ex & 0x1) != 0) return 1;
      int32_t index = *static_cast<int32_t*>(context);
      TextBlock* block = &BlocksOf(d->textBlocks)[index];
      d->hooks.loadBlock(doc, block);
      // The block is looked up again after the hook, which may have loaded its characters or moved
      // the list.
      block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
      if (block->chars == nullptr || block->chars->count == 0) return 1;
      if ((d->stateFlags & kStateWideText) != 0) {
        TextBlock copy = *block;
        // The conversion works on a duplicate of the characters, so the document's own text stays
        // as it is; the duplicate is disposed once packed.
        copy.chars = DuplicateRecordArray(block->chars);
        ConvertBlockTextToUTF16(doc, &copy);
        PackMarkedBytes(&s, copy.chars->records + 1, copy.chars->count - 1, true);
        DisposeRecordArray(copy.chars);
      } else {
        PackBytes(&s, block->chars->records, block->chars->count);
      }
      // The element information of a text item is the offset of the block in the text. The reader
      // finds the block by it, and the byte run itself gives the length.
      info = block->start;
      add = block->chars->count;
      break;
    }
    case 3: {
      int32_t index = *static_cast<int32_t*>(context);
      TextBlock* block = &BlocksOf(d->textBlocks)[index];
      // No line count is written; the reader gets it from the number of values in the item.
      PackLineRecords(&s, RecordsOf<LineRecord>(block->lines), block->lines->count);
      info = block->start;
      add = bytes(block->lines);
      break;
    }
    case 4:
    case 5: {
      if ((ex & (key == 4 ? 0x2 : 0x4)) != 0) return 1;
      RecordArray runs = key == 4 ? d->styleRuns : d->paragraphRuns;
      info = PackRunArray(&s, runs, &add);
      break;
    }
    case 6:
      if ((ex & 0x2) != 0 || shared) return 1;
      W16(&s, uint16_t(d->insertionStyle));
      for (int32_t i = 0; i < d->styles->count; ++i) {
        StyleInfo copy;
        // The hook gets a copy, so changes it makes for saving reach the data but not the live
        // style.
        std::memcpy(static_cast<void*>(&copy), &StylesOf(doc)[i], sizeof(StyleInfo));
        if ((copy.styleFlags & kStyleNotStored) != 0) continue;
        copy.hooks.beforeSave(doc, &copy);
        WriteStyle(&s, copy);
        // Counts the records written, not those in the list, because styles marked as not stored
        // are passed over above. Keys 7 and 8 do the same.
        ++info;
      }
      add = bytes(d->styles);
      break;
    case 7:
      if ((ex & 0x4) != 0 || shared) return 1;
      for (int32_t i = 0; i < d->paragraphs->count; ++i) {
        const ParagraphInfo& p = ParagraphsOf(doc)[i];
        if ((p.paragraphFlags & kParagraphNotStored) != 0) continue;
        WriteParagraph(&s, p);
        ++info;
      }
      add = bytes(d->paragraphs);
      break;
    case 8:
      if ((ex & 0x2) != 0 || shared) return 1;
      for (int32_t i = 0; i < d->fonts->count; ++i) {
        const FontInfo& f = FontsOf(doc)[i];
        if ((f.flags & 0x0080) != 0) continue;
        WriteFont(&s, f);
        ++info;
      }
      add = bytes(d->fonts);
      break;
    case 9:
      if ((d->sharingFlags & 0x4) != 0) return 1;
      info = PackShape(&s, d->visibleArea);
      add = bytes(d->visibleArea);
      break;
    case 10:
      if ((ex & 0x10) != 0 || (d->sharingFlags & 0x8) != 0) return 1;
      info = PackShape(&s, d->pageArea);
      add = bytes(d->pageArea);
      break;
    case 11:
      if ((d->sharingFlags & 0x10) != 0) return 1;
      info = PackShape(&s, d->exclusionArea);
      add = bytes(d->exclusionArea);
      break;
    case 12: {
      // Without a range there is still one record, for the caret; otherwise each range has two, so
      // 3 ranges give 6 records.
      info = d->rangeCount == 0 ? 1 : 2 * d->rangeCount;
      for (int32_t i = 0; i < info && i < d->selection->count; ++i) {
        const SelectionRecord& r = RecordsOf<SelectionRecord>(d->selection)[i];
        W32(&s, r.offset);
        W32(&s, r.unitStart);
        W32(&s, r.unitEnd);
        W32(&s, r.point.v);
        W32(&s, r.point.h);
        W16(&s, r.lineIndex);
        W32(&s, r.caretPosition);
        W32(&s, r.caretPosition2);
        W16(&s, r.state);
      }
      add = 40 * info;
      break;
    }
    case 14:
      if (d->copyRanges == nullptr || d->copyRanges->count == 0) return 1;
      for (int32_t i = 0; i < d->copyRanges->count; ++i) {
        W32(&s, RecordsOf<int32_t>(d->copyRanges)[2 * i]);
        W32(&s, RecordsOf<int32_t>(d->copyRanges)[2 * i + 1]);
      }
      info = d->copyRanges->count;
      add = bytes(d->copyRanges);
      break;
    case 15:
      if ((ex & 0x8) != 0 || shared) return 1;
      WriteInfo(&s, doc);
      add = 324;
      break;
    case 16:
      if ((ex & 0x10) != 0) return 1;
      for (int32_t i = 0; i < d->storedList->count; ++i) W32(&s, RecordsOf<int32_t>(d->storedList)[i]);
      info = d->storedList->count;
      add = bytes(d->storedList);
      break;
    case 17:
      for (int32_t i = 0; i < d->exclusionRefs->count; ++i) {
        intptr_t ref = RecordsOf<intptr_t>(d->exclusionRefs)[i];
        // The list holds either plain numbers or pointers to positioned items, and the state flag
        // tells which. The reader makes the same choice, so the flag must reach it through key 0.
        if ((d->stateFlags & kStatePositionedItems) == 0) {
          W32(&s, int32_t(ref));
          continue;
        }
        auto item = reinterpret_cast<RecordArray>(ref);
        PositionedItem p{};
        // A null entry is written as a cleared item, which keeps the number of items equal to the
        // element information.
        if (item != nullptr) p = RecordsOf<PositionedItem>(item)[0];
        int32_t n = int32_t(strnlen(p.name, sizeof p.name));
        W16(&s, n);
        PackBytes(&s, p.name, n);
        W32(&s, p.external);
        W32(&s, p.flags & ~0x6u);
        W32(&s, p.borderWord);
        W32(&s, p.fillColor);
        PackLongRect(&s, p.outer);
        PackLongRect(&s, p.inner);
        W32(&s, p.storedObject);
      }
      info = d->exclusionRefs->count;
      add = bytes(d->exclusionRefs);
      break;
    case 19:
      if (shared) return 1;
      for (int i = 0; i < 13; ++i) W16(&s, int16_t(g->machine.specials[i]));
      W16(&s, int16_t(g->machine.extraCode));
      PackBytes(&s, g->machine.strings, 68);
      for (const RGBColor* c : {&g->defaultBackground, &g->backgroundCopy}) {
        W16(&s, c->red);
        W16(&s, c->green);
        W16(&s, c->blue);
        // Each colour takes four numbers; the fourth is a filler that the reader drops.
        W16(&s, 0);
      }
      break;
    case 22:
      // Key 22 stores nothing. It only turns the code for a missing write procedure into 0, so
      // that the absence does not count as an error.
      if (*elementInfo == kStyledNoWriteProc) *elementInfo = 0;
      return 1;
    case 23:
      if ((ex & 0x400) != 0 || shared || d->nameRecords->count == 0) return 1;
      for (int32_t i = 0; i < d->nameRecords->count; ++i) {
        // A name record is 68 bytes: 64 for the name and two 16-bit numbers at offsets 64 and 66.
        const uint8_t* rec = d->nameRecords->records + i * 68;
        PackBytes(&s, rec, 64);
        int16_t a, b;
        std::memcpy(&a, rec + 64, 2);
        std::memcpy(&b, rec + 66, 2);
        W16(&s, a);
        W16(&s, b);
      }
      info = d->nameRecords->count;
      break;
    case 26:
      if (d->anchors->count == 0) return 1;
      for (int32_t i = 0; i < d->anchors->count; ++i) {
        int32_t offset;
        int16_t number;
        // Anchors are packed records of 6 bytes, a 32-bit offset and a 16-bit number. Record 1
        // begins at byte 6, which is not aligned for 32 bits, so the fields are copied and not
        // read through a pointer.
        std::memcpy(&offset, d->anchors->records + 6 * i, 4);
        std::memcpy(&number, d->anchors->records + 6 * i + 4, 2);
        W32(&s, offset);
        W16(&s, number);
      }
      info = d->anchors->count;
      add = bytes(d->anchors);
      break;
    case 296:
    case 297:
      info = WriteMarkers(&s, d->markers[key - 296]);
      add = 104 * info;
      break;
    default:
      return 1;
  }
  // An empty list ends up here with nothing packed, and the buffer and element information stay
  // untouched.
  if (s.bytes.empty()) return 1;
  Store(buffer, s);
  *elementInfo = info;
  if (progress != nullptr) *progress += add;
  return 1;
}

// Stores the data of one key into the document and returns 1. What *elementInfo means depends on
// the key: a record count for lists, a text offset for keys 2 and 3. Bad counts or coordinates
// leave through ThrowStyledError.
int16_t DefaultReadDataKey(StyledDoc doc, int16_t key, const uint8_t* data, int32_t* elementInfo,
                           void*, int32_t length) {
  // Handled before the test for null data, because this key deals with the status code alone. Two
  // codes are turned into 0; others stay.
  if (key == 22) {
    if (*elementInfo == kStyledNoHandler || *elementInfo == kStyledGlobalsChanged) *elementInfo = 0;
    return 1;
  }
  if (data == nullptr) return 1;
  StyledDocRecord* d = DocRecord(doc);
  RecordMemoryGlobals* memory = DocMemory(doc);
  Reader r{};
  InitUnpacker(&r.s, data, length);
  r.memory = memory;
  // This is the version that key 0 left in the document, and it selects the layout for the items
  // that follow.
  r.version = d->readingVersion;
  // The write exclusions are honoured when reading as well, so a group that is left out keeps what
  // the document has.
  uint32_t ex = d->writeExclusions;
  int32_t count = *elementInfo;
  switch (key) {
    case 0:
      ReadDocumentItem(doc, r);
      break;
    case 1: {
      if ((ex & 0x1) != 0) break;
      count = r.Count(count, 21);
      RecordArray blocks = d->textBlocks;
      if (blocks->count < count) {
        int32_t old = blocks->count;
        AppendRecords(blocks, count - old, 1);
        UnlockRecordArray(blocks);
      }
      d->textLength = 0;
      for (int32_t i = 0; i < blocks->count; ++i) {
        // Works on a copy that shares the block's arrays and puts it back by index, as reading
        // sub-documents may move the list. The document's text length is rebuilt from the blocks
        // along the way.
        TextBlock b = BlocksOf(blocks)[i];
        ReadBlock(doc, r, &b, false, nullptr, 0);
        BlocksOf(DocRecord(doc)->textBlocks)[i] = b;
        DocRecord(doc)->textLength += b.end - b.start;
      }
      break;
    }
    case 2: {
      if ((ex & 0x1) != 0) break;
      // Measures the run with a copy of the unpacker and room for 0 bytes, so the real position
      // does not move. The length is needed to size the array before the characters are copied.
      UnpackState probe = r.s;
      int32_t size = UnpackBytes(&probe, nullptr, 0, memory);
      if (size < 0) break;
      int32_t index = 0;
      TextBlock* block = FindTextBlock(doc, count, &index, 0, 0);
      UnlockRecordArray(d->textBlocks);
      // A new block is begun if the found one ends before the offset, or ends right at it and
      // already has text. With a filled block 0 to 100, an item of 50 characters at offset 100
      // opens a block at 100.
      if (block->end < count || (block->end == count && block->chars != nullptr &&
                                 block->chars->count > 0 && count > 0)) {
        TextBlock fresh;
        InitTextBlock(doc, count, nullptr, &fresh, 0);
        fresh.end = count;
        auto* slot = static_cast<TextBlock*>(AppendRecords(DocRecord(doc)->textBlocks, 1, 0));
        *slot = fresh;
        UnlockRecordArray(DocRecord(doc)->textBlocks);
        index = DocRecord(doc)->textBlocks->count - 1;
      }
      block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
      if (block->chars == nullptr) block->chars = NewRecordArray(memory, 1, 0, 32, 0);
      RecordArray chars = block->chars;
      int32_t old = chars->count;
      // New characters go behind any already there, so several items may fill one block.
      ResizeRecordArray(chars, old + size);
      UnpackBytes(&r.s, chars->records + old, size, memory);
      block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
      // The end grows to cover the characters but never shrinks: the new block of the example goes
      // from 100 to 150, while an end already set further on by key 1 stays.
      if (block->end < block->start + chars->count) block->end = block->start + chars->count;
      break;
    }
    case 3: {
      int32_t index = 0;
      TextBlock* block = FindTextBlock(doc, count, &index, 0, 0);
      UnlockRecordArray(d->textBlocks);
      // The count comes from the data, nine values to a line, so 45 values give 5 lines. The list
      // still gets at least two records, the same minimum as in ReadBlock.
      int32_t lines = r.Count(CountUnpackedValues(&r.s) / 9, 9);
      ResizeRecordArray(block->lines, std::max(lines, 2));
      for (int32_t i = 0; i < lines; ++i) ReadLine(r, &RecordsOf<LineRecord>(block->lines)[i]);
      break;
    }
    case 4:
    case 5: {
      if ((ex & (key == 4 ? 0x2 : 0x4)) != 0) break;
      RecordArray runs = key == 4 ? d->styleRuns : d->paragraphRuns;
      count = r.Count(count, 2);
      ResizeRecordArray(runs, count);
      for (int32_t i = 0; i < count; ++i) {
        RunsOf(runs)[i].start = r.N32();
        RunsOf(runs)[i].index = uint16_t(r.N());
      }
      break;
    }
    case 6: {
      if ((ex & 0x2) != 0 || (d->sharingFlags & 0x1) != 0) break;
      d->insertionStyle = int16_t(uint16_t(r.N()));
      // The 40 is a floor: the shortest layout ReadStyle accepts takes 56 numbers, so a valid list
      // is not refused.
      count = r.Count(count, 40);
      // Data marked 0x1000F whose styles measure 190 each lacks the twelfth size value. It is read
      // as 0x1000E, the layout without it, and the changed version also holds for later items.
      if (count > 0 && r.version == 0x1000F && MeasureUnpackedData(&r.s) == 190 * count)
        r.version = d->readingVersion = 0x1000E;
      ReadRecordList<StyleInfo>(d->styles, count, (d->stateFlags & kStateKeepStyles) != 0,
                                [&](StyleInfo* st) {
                                  ReadStyle(r, st);
                                  // Hooks are not in the data, so each style read gets those of
                                  // the default style.
                                  st->hooks = DocGlobals(doc)->defaultStyle.hooks;
                                });
      if (r.version <= 0x10010 && DocRecord(doc)->styles->count > 0) ++StylesOf(doc)[0].useCount;
      KeepOneRecord(DocRecord(doc)->styles, DocGlobals(doc)->defaultStyle);
      break;
    }
    case 7: {
      if ((ex & 0x4) != 0 || (d->sharingFlags & 0x1) != 0) break;
      count = r.Count(count, 28);  // the oldest layout: 27 numbers and the tab count
      ReadRecordList<ParagraphInfo>(d->paragraphs, count, (d->stateFlags & kStateKeepParagraphs) != 0,
                                    [&](ParagraphInfo* p) { ReadParagraph(doc, r, p); });
      if (r.version <= 0x10010 && DocRecord(doc)->paragraphs->count > 0) ++ParagraphsOf(doc)[0].useCount;
      KeepOneRecord(DocRecord(doc)->paragraphs, DocGlobals(doc)->defaultParagraph);
      break;
    }
    case 8: {
      if ((ex & 0x2) != 0 || (d->sharingFlags & 0x1) != 0) break;
      count = r.Count(count, 15);  // the oldest layout: a name and 14 numbers
      ReadRecordList<FontInfo>(d->fonts, count, (d->stateFlags & kStateKeepFonts) != 0,
                               [&](FontInfo* f) { ReadFont(doc, r, f); });
      KeepOneRecord(DocRecord(doc)->fonts, DocGlobals(doc)->defaultFont);
      break;
    }
    case 10:
    case 11: {
      if (key == 10 && ((ex & 0x18) != 0 || (d->sharingFlags & 0x8) != 0)) break;
      if (key == 11 && (d->sharingFlags & 0x10) != 0) break;
      RectShape shape = key == 10 ? d->pageArea : d->exclusionArea;
      count = r.Count(count, 4);
      // Fewer than two rectangles do not form a stored shape, so the area is set from null
      // instead.
      if (count < 2) {
        SetRectShape(shape, nullptr);
        break;
      }
      ResizeRecordArray(shape, count);
      for (int32_t i = 0; i < count; ++i) {
        LongRect& rect = RecordsOf<LongRect>(shape)[i];
        ReadLongRect(r, &rect);
        // Each side is checked as soon as its rectangle is read, so one bad coordinate stops the
        // item.
        for (int32_t c : {rect.top, rect.left, rect.bottom, rect.right})
          if (!IsStoredCoordinate(c)) ThrowStyledError(r.memory, kStyledBadData, nullptr);
      }
      break;
    }
    case 12: {
      count = r.Count(count, 8);
      // Two cleared records are kept beyond those read.
      ResizeRecordArray(d->selection, count + 2);
      std::memset(d->selection->records, 0, size_t(count + 2) * sizeof(SelectionRecord));
      // Two records make one range, limited to what 16 bits hold. A lone caret record gives 1 / 2
      // = 0 ranges, the reverse of how key 12 is written.
      d->rangeCount = int16_t(std::min(count / 2, 0x7FFF));
      for (int32_t i = 0; i < count; ++i) {
        SelectionRecord& s = RecordsOf<SelectionRecord>(d->selection)[i];
        s.offset = r.N32();
        s.unitStart = r.N32();
        s.unitEnd = r.N32();
        s.point.v = r.N32();
        s.point.h = r.N32();
        s.lineIndex = uint16_t(r.N());
        // Versions before 0xA store one caret position, which then serves for both; later ones
        // replace the second with their own.
        s.caretPosition = s.caretPosition2 = r.N32();
        if (r.version >= 0xA) s.caretPosition2 = r.N32();
        s.state = uint16_t(r.N());
      }
      if (count <= 1) d->rangeCount = 0;
      break;
    }
    case 14: {
      // An item with a count of 0 removes the copy ranges altogether, so the list is null and not
      // merely empty.
      if (count == 0) {
        DisposeRecordArrayIfAny(d->copyRanges);
        d->copyRanges = nullptr;
        break;
      }
      count = r.Count(count, 2);
      if (d->copyRanges == nullptr) d->copyRanges = NewRecordArray(memory, 8, 0, 4, 0);
      ResizeRecordArray(d->copyRanges, count);
      for (int32_t i = 0; i < 2 * count; ++i) RecordsOf<int32_t>(d->copyRanges)[i] = r.N32();
      break;
    }
    case 15:
      if ((ex & 0x8) != 0) break;
      ReadInfo(doc, r);
      break;
    case 16: {
      if ((ex & 0x10) != 0) break;
      // Just the low 16 bits of the count are used, with their sign: 0x10002 counts as 2, and
      // 0xFFFF becomes -1 and is refused.
      count = r.Count(int16_t(count), 1);
      ResizeRecordArray(d->storedList, count);
      for (int32_t i = 0; i < count; ++i) RecordsOf<int32_t>(d->storedList)[i] = r.N32();
      break;
    }
    case 17: {
      count = r.Count(count, 1);
      // The old items go first, while the list still refers to them; once it is resized and
      // overwritten their handles would be lost.
      DisposePositionedItems(doc);
      ResizeRecordArray(d->exclusionRefs, count);
      for (int32_t i = 0; i < count; ++i) {
        if ((DocRecord(doc)->stateFlags & kStatePositionedItems) == 0) {
          RecordsOf<intptr_t>(DocRecord(doc)->exclusionRefs)[i] = r.N32();
          continue;
        }
        RecordArray item = NewRecordArray(memory, sizeof(PositionedItem), 1, 0, 1);
        PositionedItem* p = RecordsOf<PositionedItem>(item);
        // The length is held between 0 and 31. With a longer run UnpackBytes copies that many
        // bytes and skips the rest, so the fields after the name still line up.
        int32_t n = std::clamp<int32_t>(r.N16(), 0, 31);
        if (n > 0) UnpackBytes(&r.s, p->name, n, memory);
        p->external = r.N32();
        // Bits 1, 2 and 14 are not taken over from the data; the writer already leaves out bits 1
        // and 2.
        p->flags = uint32_t(r.N()) & ~0x4006u;
        p->borderWord = uint32_t(r.N());
        p->fillColor = uint32_t(r.N());
        ReadLongRect(r, &p->outer);
        ReadLongRect(r, &p->inner);
        p->storedObject = r.N32();  // kept as a number; no object of this session
        // An item from a file has no object in this session and gets the default procedure.
        p->object = nullptr;
        p->proc = DefaultPositionedItemProc;
        RecordsOf<intptr_t>(DocRecord(doc)->exclusionRefs)[i] = reinterpret_cast<intptr_t>(item);
      }
      break;
    }
    case 19: {
      // This key changes the globals that the document refers to, not the document's own record.
      StyledTextGlobals* g = DocGlobals(doc);
      for (int i = 0; i < 13; ++i) g->machine.specials[i] = uint16_t(r.N16());
      g->machine.extraCode = uint16_t(r.N16());
      UnpackBytes(&r.s, g->machine.strings, 68, memory);
      for (RGBColor* c : {&g->defaultBackground, &g->backgroundCopy}) {
        c->red = uint16_t(r.N());
        c->green = uint16_t(r.N());
        c->blue = uint16_t(r.N());
        r.N();
      }
      break;
    }
    case 23: {
      if ((ex & 0x400) != 0 || (d->sharingFlags & 0x1) != 0) break;
      count = r.Count(count, 3);
      // The flag that keeps existing styles also keeps the existing name records, and the new ones
      // are added behind them.
      if ((d->stateFlags & kStateKeepStyles) == 0) ResizeRecordArray(d->nameRecords, 0);
      for (int32_t i = 0; i < count; ++i) {
        auto* rec = static_cast<uint8_t*>(AppendRecords(DocRecord(doc)->nameRecords, 1, 1));
        UnlockRecordArray(DocRecord(doc)->nameRecords);
        ReadFontName(r, doc, rec);
        int16_t a = r.N16(), b = r.N16();
        std::memcpy(rec + 64, &a, 2);
        std::memcpy(rec + 66, &b, 2);
      }
      break;
    }
    case 26: {
      // Data before 0x10017 is passed over before the list is touched, so the document's anchors
      // stay.
      if (r.version < 0x10017) break;
      count = r.Count(count, 2);
      ResizeRecordArray(d->anchors, count);
      for (int32_t i = 0; i < count; ++i) {
        int32_t offset = r.N32();
        int16_t number = r.N16();
        std::memcpy(d->anchors->records + 6 * i, &offset, 4);
        std::memcpy(d->anchors->records + 6 * i + 4, &number, 2);
      }
      break;
    }
    case 296:
    case 297:
      ReadMarkers(doc, r, key == 296 ? DefaultMarkerClickProc : DefaultSecondMarkerProc, count,
                  d->markers[key - 296]);
      break;
    default:
      break;
  }
  return 1;
}
