/*
 * Wraps the styled text engine in plain functions that work with offsets, rectangles, vectors and
 * strings, so that callers handle no record arrays, shapes or masks. One engine, with its memory,
 * is made on first use; new documents are created on it, and each document's record leads back to
 * those globals. A call translates its arguments, lets the engine work and frees the temporary
 * lists and shapes. Where a setter writes the document record directly, it also marks what the
 * engine derived from the old value as stale. In the style, paragraph, indent and tab calls the
 * pair -1, -1 stands for the selection.
 */
#include "notebook/ProseEngine.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "textengine/EngineInternal.h"
#include "textengine/KeyedData.h"
#include "textengine/StyledText.h"
#include "textengine/mac/GrafTextPort.h"

namespace {

// The engine's flag that its text bounds are to be found again by laying out everything.
constexpr uint32_t kAttrRefreshBounds = 0x02000000;

// The memory and the globals are kept in one object because the globals are set up with the
// address of the memory. Documents reach both through their record, so the object must not move
// once it is in use.
struct CProseEngine {
  RecordMemoryGlobals memory;
  StyledTextGlobals globals;
};

// Null until InitProseEngine has run to its end. Nothing here deletes it, so documents can point
// at its globals for the rest of the run.
CProseEngine* gEngine = nullptr;

// Going through here makes the engine on demand, so the accessors below need no earlier call of
// InitProseEngine.
CProseEngine& Engine() {
  InitProseEngine();
  return *gEngine;
}

// A pair argument of the engine: null for the selection.
struct PairArg {
  int32_t pair[2];
  bool selection;
  // Only -1 in both places means the selection; a pair such as -1, 5 goes to the engine as it
  // stands. The pair is not put in order here, unlike in CRangeList.
  PairArg(int32_t from, int32_t to) : pair{from, to}, selection(from == -1 && to == -1) {}
  // The pointer leads into this object, so the PairArg has to be a local that outlives the engine
  // call it is passed to.
  const int32_t* Get() const { return selection ? nullptr : pair; }
};

// A one-range list of the engine (8-byte pairs) for the calls that take lists; null for the
// selection.
class CRangeList {
 public:
  // The ends may come in either order: 9, 4 is stored as 4, 9. For the selection no array is made
  // and Get answers null.
  CRangeList(StyledDoc doc, int32_t from, int32_t to) {
    if (from == -1 && to == -1) return;
    fList = NewRecordArray(DocRecord(doc)->globals->memory, 8, 1, 0, 0);
    int32_t* p = RecordsOf<int32_t>(fList);
    p[0] = std::min(from, to);
    p[1] = std::max(from, to);
  }
  ~CRangeList() { DisposeRecordArrayIfAny(fList); }
  // A copy would dispose of the same array a second time.
  CRangeList(const CRangeList&) = delete;
  CRangeList& operator=(const CRangeList&) = delete;
  RecordArray Get() const { return fList; }

 private:
  RecordArray fList = nullptr;
};

// Converts the two corners separately. A point is given as vertical, then horizontal, matching the
// top, left, bottom, right order of the rectangle.
LongRect DocToDrawing(StyledDoc doc, LongRect r) {
  LongPoint tl = WindowPointFromDoc(doc, LongPoint{r.top, r.left});
  LongPoint br = WindowPointFromDoc(doc, LongPoint{r.bottom, r.right});
  return LongRect{tl.v, tl.h, br.v, br.h};
}

// I/O procedures of the text object's stored form. The reference holds the stream and the end
// position of the data (reading) or -1 (writing). Reads never pass the end position.
struct StoredIO {
  CStream_AC* stream;
  int32_t end;
};

// The engine calls this for each piece it stores. Verb 0 passes plain bytes, verb 1 a record array
// and verb 2 asks for the end position, which is -1 when writing. A stream exception is turned
// into a result code here, so that it does not unwind through the engine; ThrowIfEngineError makes
// an exception of it again.
int16_t WriteStoredProc(void* data, int16_t verb, int32_t* position, int32_t* length, void* reference) {
  auto* io = static_cast<StoredIO*>(reference);
  try {
    switch (verb) {
      case 0:
      case 1: {
        // The engine keeps its own position, so the stream is moved only when the two disagree;
        // pieces that follow one another are written without a seek.
        if (io->stream->GetPosition() != *position) io->stream->SetPosition(*position);
        const void* source = verb == 1 ? static_cast<RecordArray>(data)->records : data;
        if (*length > 0) io->stream->WriteBytes(source, *length);
        *position += *length;
        return 0;
      }
      case 2:
        *static_cast<int32_t*>(data) = io->end;
        return 0;
      default:
        return 0;
    }
  } catch (const CException_AC& e) {
    return MapFileError(e.GetError());
  }
}

// The counterpart of WriteStoredProc with the same verbs. For verb 1 the array is first resized to
// the length of the piece, then filled.
int16_t ReadStoredProc(void* data, int16_t verb, int32_t* position, int32_t* length, void* reference) {
  auto* io = static_cast<StoredIO*>(reference);
  try {
    switch (verb) {
      case 0:
      case 1: {
        // Lengths come from the stored data and may be damaged, so they are tested before the
        // stream or the array is touched. The sum is taken in 64 bits so that it cannot wrap:
        // position 100 and length 50 against an end of 140 give 150, which is past the end.
        if (*length < 0 || *position < 0 || int64_t(*position) + *length > io->end) return kStyledEOF;
        io->stream->SetPosition(*position);
        void* target = data;
        if (verb == 1) {
          auto array = static_cast<RecordArray>(data);
          ResizeRecordArray(array, *length);
          // Fetched after the resize, which may have moved the records.
          target = array->records;
        }
        if (*length > 0) io->stream->ReadBytes(target, *length);
        *position += *length;
        return 0;
      }
      case 2:
        *static_cast<int32_t*>(data) = io->end;
        return 0;
      default:
        return 0;
    }
  } catch (const CException_AC& e) {
    return MapFileError(e.GetError());
  }
}

// The engine's own codes (a data key without a handler, bad data, ...) are positive and mean
// damaged data. Its negative codes are the memory's and the file system's own (memory full, end of
// data, disk full, I/O error) and are passed on as they are, so that a save onto a full disk is
// told as such rather than as a damaged file.
void ThrowIfEngineError(int16_t error) {
  if (error == 0) return;
  // An engine code of 5 is thrown as badFileFormat, while -34, the disk full error, is thrown as
  // -34.
  ThrowCException(error < 0 ? int32_t(error) : int32_t(badFileFormat));
}

}  // namespace

// ---- the engine -------------------------------------------------------------------------------

void InitProseEngine() {
  if (gEngine != nullptr) return;
  InstallGrafTextPorts();
  auto engine = std::make_unique<CProseEngine>();
  InitRecordMemory(&engine->memory, 0);
  InitStyledTextGlobals(&engine->globals, &engine->memory);
  // The container-break symbol shows as the character 0xBD.
  engine->globals.machine.strings[kStrContainerBreakSymbol][0] = 1;
  // The string starts with its length: the 1 in byte 0 makes this single byte the whole text.
  engine->globals.machine.strings[kStrContainerBreakSymbol][1] = 0xBD;
  // Published only when everything is set up. If a step above throws, the half-made engine is
  // freed, gEngine stays null and the next call starts again.
  gEngine = engine.release();
}

StyledTextGlobals* GetProseGlobals() { return &Engine().globals; }
RecordMemoryGlobals* GetProseMemory() { return &Engine().memory; }

int32_t GetProseTransferSize() { return Engine().globals.machine.limits[1]; }

// The limit only grows: at 8000, a wish for 4000 changes nothing and one for 12000 makes it 12000.
// It belongs to the engine's globals, not to one document.
void RaiseProseTransferSize(int32_t wanted) {
  int32_t& size = Engine().globals.machine.limits[1];
  if (wanted > size) size = wanted;
}

uint8_t GetProseBreakCharacter() { return uint8_t(SpecialCharCode(GetProseGlobals(), kCharContainerBreak)); }
uint8_t GetProseBlockEndCharacter() { return uint8_t(SpecialCharCode(GetProseGlobals(), kCharEscape)); }

// ---- documents -------------------------------------------------------------------------------

StyledDoc NewProseDoc() { return NewStyledDoc(GetProseGlobals()); }
StyledDoc DuplicateProseDoc(StyledDoc doc) { return DuplicateStyledDoc(doc); }
void DisposeProseDoc(StyledDoc doc) {
  if (doc != nullptr) DisposeStyledDoc(doc);
}
int32_t ProseTextLength(StyledDoc doc) { return GetStyledDocTextLength(doc); }

// Engine memory is booked under the id of its owner, so the document's use is the sum of what is
// booked under its id.
int32_t ProseDocMemory(StyledDoc doc) {
  return SumOwnerMemory(DocRecord(doc)->globals->memory, GetStyledDocId(doc), 1);
}

// The result is never the engine's null: an empty range, or a copy the engine answers with null,
// gives a new empty document like this one. The caller owns it and disposes of it with
// DisposeProseDoc.
StyledDoc CopyProseRange(StyledDoc doc, int32_t from, int32_t to) {
  CRangeList list(doc, from, to);
  // The list is tested as well because the selection's -1, -1 are equal too, and must not be taken
  // for an empty range.
  if (list.Get() != nullptr && from == to) return NewStyledDocLike(doc);
  StyledDoc copy = CopyStyledDocRange(doc, list.Get());
  return copy != nullptr ? copy : NewStyledDocLike(doc);
}

// An empty or reversed range gives an empty string. That includes -1, -1, so the selection has to
// be asked for by its offsets here.
std::string CopyProseText(StyledDoc doc, int32_t from, int32_t to, int16_t kind) {
  if (from >= to) return {};
  CRangeList list(doc, from, to);
  RecordArray chars = CopyStyledDocText(doc, list.Get(), kind);
  if (chars == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(chars->records), size_t(chars->count));
  // The engine made this array for the caller, so it is freed once its bytes are in the string.
  DisposeRecordArray(chars);
  return text;
}

void PasteProseDoc(StyledDoc target, StyledDoc source, int32_t offset, int16_t drawMode) {
  PasteStyledDoc(target, source, offset, 0, drawMode);
}

void InsertProseText(StyledDoc doc, const uint8_t* chars, int32_t count, int32_t offset, int16_t insertMode,
                     int16_t modifiers, int16_t drawMode) {
  if (count <= 0) return;
  InsertStyledText(doc, chars, count, offset, insertMode, modifiers, drawMode);
  // Typed characters can wait in the engine's key buffer. Flushing it puts them into the text
  // before the caller looks at its length or offsets.
  if (insertMode == kInsertTyped) FlushStyledKeyBuffer(doc);
}

// A range of -1, -1 does nothing here; DeleteProseSelection is the call for the selection.
void DeleteProseRange(StyledDoc doc, int32_t from, int32_t to, int16_t drawMode) {
  if (from >= to) return;
  DeleteStyledRange(doc, from, to, drawMode);
}

void DeleteProseSelection(StyledDoc doc, int16_t drawMode) { DeleteStyledText(doc, nullptr, drawMode); }

void CompactProseRuns(StyledDoc doc) { CompactStyledDocRuns(doc, 1, 0); }

// Goes through the text in the pieces the engine stores it in and leaves out a block end character
// that closes a piece. The output then runs behind the document: if a piece of 10 characters loses
// its last one, document offset 10 is output offset 9. The runs are given in output offsets and
// are added to the vector without clearing it, so it should come in empty.
std::string ProsePlainTextForExport(StyledDoc doc, int16_t family, std::vector<TextRun>* runs) {
  const uint8_t blockEnd = GetProseBlockEndCharacter();
  const int32_t length = GetStyledDocTextLength(doc);
  const std::vector<TextRun> inDoc = runs != nullptr ? ProseFontRuns(doc, 0, length, family) : std::vector<TextRun>();
  size_t next = 0;  // the first run of the document not yet passed
  // The part of the document's runs in [from, from + count) goes to the output's offsets.
  auto carryRuns = [&](int32_t from, int32_t count, int32_t outAt) {
    for (; next < inDoc.size() && inDoc[next].start < from + count; ++next) {
      const int32_t start = std::max(inDoc[next].start, from), end = std::min(inDoc[next].end, from + count);
      if (start < end) {
        const TextRun run{outAt + start - from, outAt + end - from};
        // A run cut in two by a dropped character is joined again. With the character at 9
        // dropped, a run 5 to 20 first gives 5 to 9, then 10 to 20 becomes 9 to 19, and the two
        // make 5 to 19.
        if (!runs->empty() && runs->back().end == run.start) runs->back().end = run.end;
        else runs->push_back(run);
      }
      // The run reaches past this piece, so next stays on it and the following piece takes the
      // rest. If only the dropped character was left of it, start is not below end there and
      // nothing is added.
      if (inDoc[next].end > from + count) break;
    }
  };
  std::string out;
  for (int32_t offset = 0; offset < length;) {
    RecordArray chars = nullptr;
    int32_t count = 0;
    const uint8_t* p = GetTextPointerAt(doc, offset, &chars, &count);
    // Without an advance in offset the loop would not end.
    if (p == nullptr || count <= 0) break;
    count = std::min(count, length - offset);
    int32_t kept = count;
    if (kept > 0 && p[kept - 1] == blockEnd) --kept;
    // Has to come before the append, because the size of out is the output offset at which this
    // piece begins.
    if (runs != nullptr) carryRuns(offset, kept, int32_t(out.size()));
    out.append(reinterpret_cast<const char*>(p), size_t(kept));
    UnlockRecordArray(chars);
    // Moves on by the whole piece, not by kept, so that the dropped character is passed too.
    offset += count;
  }
  return out;
}

// Offsets in the result are counted from `from`: asked from 100 on, a run at 120 to 130 comes back
// as 20 to 30. Neighbouring style runs of the family are joined, so a change of size or face
// inside it does not split a run.
std::vector<TextRun> ProseFontRuns(StyledDoc doc, int32_t from, int32_t to, int16_t family) {
  std::vector<TextRun> runs;
  const int32_t length = GetStyledDocTextLength(doc);
  from = std::clamp(from, 0, length);
  // The lower bound is the clamped from, so a reversed range becomes an empty one.
  to = std::clamp(to, from, length);
  if (from == to) return runs;
  StyleWalkScope scope(doc, from, false);
  StyleWalker& walker = scope.Walker();
  for (;;) {
    // The run records are packed: their start is copied, never bound to a reference.
    const int32_t runEnd = walker.nextStyleRun->start;
    // The first run usually begins before the range and the last may end after it; both are
    // trimmed to the range.
    const int32_t start = std::max(walker.offset, from), end = std::min(runEnd, to);
    const FontInfo* font = walker.font;
    // The family the run is drawn with (the style install hook's choice).
    const int16_t drawn = font == nullptr ? 0 : (font->flags & 0x0004) != 0 ? font->family : font->altFamily;
    if (drawn == family && start < end) {
      if (!runs.empty() && runs.back().end == start - from) runs.back().end = end - from;
      else runs.push_back(TextRun{start - from, end - from});
    }
    const int32_t next = walker.nextStyleRun->start;
    // Stops at the end of the range, at the last run, and also at a run that does not lead past
    // the walker's offset, which would otherwise repeat for ever.
    if (next >= to || next <= walker.offset || NextStyleWalkRun(&walker) == 0) break;
  }
  return runs;
}

// Answers 0 outside the text, so a caller may ask for the character before offset 0 or at the very
// end without testing first.
uint8_t ProseCharAt(StyledDoc doc, int32_t offset) {
  if (offset < 0 || offset >= GetStyledDocTextLength(doc)) return 0;
  RecordArray chars = nullptr;
  int32_t count = 0;
  const uint8_t* p = GetTextPointerAt(doc, offset, &chars, &count);
  const uint8_t c = p != nullptr && count > 0 ? p[0] : 0;
  if (chars != nullptr) UnlockRecordArray(chars);
  return c;
}

// Gives the text of the engine's storage block that holds the offset, with the block's start in
// blockStart. Outside the text the string is empty and blockStart is the offset itself.
std::string ProseBlockAt(StyledDoc doc, int32_t offset, int32_t& blockStart) {
  blockStart = offset;
  if (offset < 0 || offset >= GetStyledDocTextLength(doc)) return {};
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, offset, &index, 0, 1);
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  // Both offsets are copied out before the next engine call, since the array is no longer locked
  // and block may not stay valid across it.
  const int32_t start = block->start;
  const int32_t end = block->end;
  blockStart = start;
  return GetStyledDocText(doc, start, end);
}

// Answers the old growth so that the caller can put it back after a long series of insertions. The
// field has 16 bits, so a wish for 40000 is held to 32767 and one for 0 is raised to 1.
int32_t SetProseTextGrowth(StyledDoc doc, int32_t growth) {
  RecordArray blocks = DocRecord(doc)->textBlocks;
  const int32_t old = blocks->growth;
  blocks->growth = int16_t(std::clamp(growth, 1, 0x7FFF));
  return old;
}

// Makes the pending insertion style the style in slot 0 and then points the insertion style at
// that slot. An index of 0 or less, or one past the table, leaves everything as it is.
void CopyProseInsertStyleToDefault(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  const int32_t index = d->insertionStyle;
  if (index <= 0 || index >= d->styles->count) return;
  StyleInfo* styles = StylesOf(doc);
  // The use count belongs to the slot and not to the look copied into it. If slot 0 has 3 uses and
  // the source slot 1, slot 0 must still say 3 afterwards.
  const int32_t uses = styles[0].useCount;
  std::memcpy(static_cast<void*>(&styles[0]), &styles[index], sizeof(StyleInfo));
  styles[0].useCount = uses;
  DocRecord(doc)->insertionStyle = 0;
}

// ---- stored form -----------------------------------------------------------------------------

int64_t WriteProseKeyedData(StyledDoc doc, CStream_AC& stream) {
  StoredIO io{&stream, -1};
  int32_t position = int32_t(stream.GetPosition());
  const int16_t error = WriteStyledDoc(doc, &position, kTextObjectKeys, int32_t(std::size(kTextObjectKeys)),
                                       WriteStoredProc, &io, 0);
  ThrowIfEngineError(error);
  return position;
}

void ReadProseKeyedData(StyledDoc doc, CStream_AC& stream, int64_t end) {
  // The end is checked before the engine starts: it must not lie before the current position or
  // beyond the stream, and it must fit the engine's 32-bit positions.
  if (end < stream.GetPosition() || end > INT32_MAX || end > stream.GetSize()) ThrowCException(badFileFormat);
  StoredIO io{&stream, int32_t(end)};
  int32_t position = int32_t(stream.GetPosition());
  const int16_t error = ReadStyledDoc(doc, &position, kTextObjectKeys, int32_t(std::size(kTextObjectKeys)),
                                      ReadStoredProc, &io);
  ThrowIfEngineError(error);
  // The stream is left at the end of the data even if the engine read less, so that the caller
  // finds what follows in its place.
  stream.SetPosition(end);
}

// ---- selection, highlight and clicks ----------------------------------------------------------

void SetProseSelection(StyledDoc doc, int32_t start, int32_t end, int16_t drawMode) {
  const int32_t length = GetStyledDocTextLength(doc);
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  SetStyledDocSelection(doc, start, end, 0, drawMode);
}

void GetProseSelection(StyledDoc doc, int32_t& start, int32_t& end) { GetStyledDocSelection(doc, &start, &end); }

// The anchor is the end that stays put when the selection is extended, kept in the second value of
// storedPair. A stored value that matches neither end counts as the start.
int32_t GetProseSelectionAnchor(StyledDoc doc) {
  int32_t start = 0, end = 0;
  GetStyledDocSelection(doc, &start, &end);
  return DocRecord(doc)->storedPair[1] == end ? end : start;
}

void SetProseSelectionAnchor(StyledDoc doc, int32_t anchor) {
  int32_t start = 0, end = 0;
  GetStyledDocSelection(doc, &start, &end);
  // Only an end of the selection can be its anchor: with 4 to 9 selected, 9 is taken and 6 is
  // ignored.
  if (anchor == start || anchor == end) DocRecord(doc)->storedPair[1] = anchor;
}

int16_t CountProseSelectionRanges(StyledDoc doc) { return CountSelectionRanges(doc); }

std::vector<std::pair<int32_t, int32_t>> GetProseSelectionRanges(StyledDoc doc) {
  const StyledDocRecord* d = DocRecord(doc);
  const auto* records = RecordsOf<SelectionRecord>(d->selection);
  std::vector<std::pair<int32_t, int32_t>> ranges;
  // Each range takes two records, its start at 2i and its end at 2i + 1. The second test keeps the
  // loop inside the array should the count promise more than it holds.
  for (int32_t i = 0; i < d->rangeCount && 2 * i + 1 < d->selection->count; ++i)
    ranges.emplace_back(records[2 * i].offset, records[2 * i + 1].offset);
  return ranges;
}

void AddProseSelectionRange(StyledDoc doc, int32_t start, int32_t end, int16_t drawMode) {
  const int32_t length = GetStyledDocTextLength(doc);
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  // Drawn, a new selection first takes the old one's highlight away, and with it its ranges: the
  // range is added quietly, and its lines drawn again with every range's highlight.
  SetStyledDocSelection(doc, start, end, kSelectAddRange, 0);
  RedisplayStyledDoc(doc, std::min(start, end), std::max(start, end), drawMode);
}

void SetProseHighlightStates(StyledDoc doc, int16_t selection, int16_t caret, int16_t drawMode) {
  SetHighlightStates(doc, selection, caret, drawMode);
}

void GetProseHighlightStates(StyledDoc doc, int16_t& selection, int16_t& caret) {
  GetHighlightStates(doc, &selection, &caret);
}

bool IsProseCaretShown(StyledDoc doc) { return IsCaretShown(doc); }

void TrackProseClick(StyledDoc doc, const LongPoint& point, int16_t phase, int16_t modifiers) {
  int16_t flags = 0;
  if ((modifiers & kProseClickExtend) != 0) flags |= kSelectExtend;
  if ((modifiers & kProseClickWords) != 0) flags |= kSelectWords;
  if ((modifiers & kProseClickLines) != 0) flags |= kSelectLines;
  TrackTextClick(doc, point, phase, flags, 0, 0);
}

// The request to extend travels in the top bit of the 16-bit verb, so the values of ProseCaretUnit
// have to stay below 0x8000.
void MoveProseCaret(StyledDoc doc, ProseCaretUnit unit, bool extend, int16_t drawMode) {
  constexpr int16_t kExtendVerb = int16_t(0x8000);
  MoveCaretToUnit(doc, int16_t(int16_t(unit) | (extend ? kExtendVerb : 0)), drawMode);
}

int32_t ProseStepRightOfCaret(StyledDoc doc) {
  // The step is defined from a caret only; with a range selected this throws instead of picking
  // one of its ends.
  if (CountSelectionRanges(doc) != 0) RequireThrow();
  return MoveCaretByChar(doc, 1, 0, 0);
}

void BlinkProseCaret(StyledDoc doc) { BlinkCaret(doc); }

// Asks the hook installed in the document, so the answer follows the document's own hit test. The
// hook expects document coordinates, hence the conversion first.
int32_t ProseOffsetAtPoint(StyledDoc doc, const LongPoint& point) {
  LongPoint p = DocPointFromWindow(doc, point);
  SelectionRecord sel{};
  DocRecord(doc)->hooks.pointToOffset(doc, &p, 0, &sel);
  return sel.offset;
}

// Top and bottom come from the character at the offset, left and right from the whole line. On an
// empty line, or when the engine finds no bounds, the character's rectangle is the answer.
LongRect ProseLineBoundsAt(StyledDoc doc, int32_t offset) {
  LongRect r;
  GetCharBoundsAt(doc, offset, 0, 0, &r);
  int32_t start = 0;
  int32_t end = 0;
  GetLineBounds(doc, PinTextOffset(doc, offset), &start, &end);
  LongRect line = r;
  LongRect pieces;
  const int32_t pair[2] = {start, std::max(start, end)};
  if (end > start && GetRangeBounds(doc, pair, 0, 0, &pieces)) {
    line.left = pieces.left;
    line.right = pieces.right;
  }
  return line;
}

LongRect ProseCaretRect(StyledDoc doc, int32_t offset) {
  LongRect r;
  GetCaretRect(doc, offset, &r);
  StyledDocRecord* d = DocRecord(doc);
  // The scroll is added while the rectangle is still in document coordinates, before DocToDrawing
  // converts it.
  OffsetLongRect(&r, d->drawScroll.h, d->drawScroll.v);
  return DocToDrawing(doc, r);
}

bool ProseRangeBounds(StyledDoc doc, int32_t from, int32_t to, LongRect& bounds) {
  const int32_t pair[2] = {std::min(from, to), std::max(from, to)};
  return GetRangeBounds(doc, pair, 0, 0, &bounds);
}

// The engine numbers the rectangles of a shape from 1. This shape is made for the caller and freed
// here, unlike the visible area fetched further down, which stays the document's.
std::vector<LongRect> ProseSelectionHighlight(StyledDoc doc) {
  std::vector<LongRect> rects;
  RectShape shape = GetRangeHighlightShape(doc, nullptr);
  if (shape == nullptr) return rects;
  const int32_t n = CountShapeRects(shape);
  for (int32_t i = 1; i <= n; ++i) rects.push_back(GetShapeRect(shape, i));
  DisposeRectShape(shape);
  return rects;
}

void ProseParagraphBounds(StyledDoc doc, int32_t offset, int32_t& start, int32_t& end) {
  GetParagraphBounds(doc, PinTextOffset(doc, offset), &start, &end);
}

// ---- areas, device, scale and layout ----------------------------------------------------------

void SetProsePageArea(StyledDoc doc, const std::vector<LongRect>& pages) {
  RectShape shape = NewRectShape(DocRecord(doc)->globals->memory, nullptr);
  for (const LongRect& r : pages) AddRectToRectShape(shape, &r);
  SetStyledDocAreas(doc, nullptr, shape, nullptr);
  DisposeRectShape(shape);
}

void SetProseVisibleArea(StyledDoc doc, const LongRect& visible) {
  RectShape shape = NewRectShape(DocRecord(doc)->globals->memory, &visible);
  SetStyledDocAreas(doc, shape, nullptr, nullptr);
  DisposeRectShape(shape);
}

// Empty and inverted rectangles are left out. If none remains, the visible area is an empty shape,
// for which ProseVisibleAreaContains answers false at any point.
void SetProseVisibleShape(StyledDoc doc, const std::vector<LongRect>& rectangles) {
  RectShape shape = NewRectShape(DocRecord(doc)->globals->memory, nullptr);
  for (const LongRect& r : rectangles)
    if (r.bottom > r.top && r.right > r.left) AddRectToRectShape(shape, &r);
  SetStyledDocAreas(doc, shape, nullptr, nullptr);
  DisposeRectShape(shape);
}

bool ProseVisibleAreaContains(StyledDoc doc, const LongPoint& point) {
  RectShape visible = GetStyledDocVisibleArea(doc);
  return visible != nullptr && !IsRectShapeEmpty(visible) && PointInRectShape(visible, point, nullptr) != 0;
}

std::vector<LongRect> GetProseVisibleRects(StyledDoc doc) {
  std::vector<LongRect> rects;
  RectShape visible = GetStyledDocVisibleArea(doc);
  if (visible == nullptr || IsRectShapeEmpty(visible)) return rects;
  for (int32_t n = 1; n <= CountShapeRects(visible); ++n) rects.push_back(GetShapeRect(visible, n));
  return rects;
}

LongRect GetProsePageAreaBounds(StyledDoc doc) {
  LongRect page;
  LongRect visible;
  GetStyledDocAreaBounds(doc, &page, &visible);
  return page;
}

LongRect GetProsePageAreaRect(StyledDoc doc, int16_t n, bool scaled) {
  LongRect r;
  GetPageAreaRect(doc, n, 0, scaled ? 1 : 0, &r);
  return r;
}

// A null port puts the document back on the engine's default device. Naming the port already in
// use changes nothing, but null always sets the device up again.
void SetProseDevice(StyledDoc doc, CStyledTextPort* port) {
  StyledDocRecord* d = DocRecord(doc);
  if (port != nullptr && d->device.port == port) return;
  const LongPoint origin = d->device.origin;
  DrawingDevice device;
  if (port != nullptr) {
    InitDeviceFromPort(d->globals, port, 0, &device);
  } else {
    std::memcpy(static_cast<void*>(&device), &d->globals->defaultDevice, sizeof(DrawingDevice));
    InitDeviceForPort(d->globals, d->globals->defaultDevice.port, &device);
  }
  // The new device record knows nothing of where the document was drawn; without the old origin
  // the text would shift when the port changes.
  device.origin = origin;
  SetStyledDocDevice(doc, &device);
}

CStyledTextPort* GetProseDevicePort(StyledDoc doc) { return DocRecord(doc)->device.port; }

void SetProseDeviceOrigin(StyledDoc doc, const LongPoint& origin) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->device.origin == origin) return;
  d->device.origin = origin;
  // The origin was written straight into the record, so the cached clip and the selection shapes
  // still belong to the old one. Without these two steps they would be used at the wrong place.
  d->device.clipCache.invalid |= 0x8;
  MarkSelectionsStale(doc);
}

void SetProseScroll(StyledDoc doc, const LongPoint& scroll) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->scroll == scroll) return;
  d->scroll = scroll;
  // Both scroll values are set alike, so no difference between them is left over from this change.
  d->previousScroll = scroll;
  // Drawing follows the scroll unless the document's attributes say that it must not; then
  // drawScroll keeps its value, and ProseCaretRect goes on using it.
  if ((d->attributes & kAttrNoScrollDrawing) == 0) d->drawScroll = scroll;
  d->device.clipCache.invalid |= 0x8;
  MarkSelectionsStale(doc);
}

void SetProseScale(StyledDoc doc, int32_t code, int16_t drawMode) {
  ScaleRecord scale{0, 0, code};
  SetStyledDocScale(doc, &scale, drawMode);
}

int32_t GetProseScale(StyledDoc doc) {
  ScaleRecord scale;
  GetStyledDocScale(doc, &scale);
  return scale.code;
}

void SetProseTabBase(StyledDoc doc, int32_t value) { SetTabOriginMode(doc, value); }

int32_t ProseTextHeight(StyledDoc doc, bool layOutAll) { return GetStyledDocHeight(doc, layOutAll ? 1 : 0); }

void LayOutProseThrough(StyledDoc doc, int32_t offset, bool estimateOnly) {
  LayOutStyledDocThrough(doc, offset, estimateOnly ? 1 : 0);
}

int16_t ProsePageAt(StyledDoc doc, int32_t offset) { return GetStyledDocPageAt(doc, offset); }

uint32_t GetProseAttributes(StyledDoc doc) { return GetStyledDocAttributes(doc); }
void SetProseAttributes(StyledDoc doc, uint32_t attributes) { SetStyledDocAttributes(doc, attributes); }

void SetProsePageRepeat(StyledDoc doc, int32_t spacing) {
  StyledDocInfo info;
  GetStyledDocInfo(doc, &info);
  // Both flags have to be set already and the gap be the same for the call to be skipped. With
  // only one of the flags set the information is written again.
  if ((info.flags & (kInfoRepeatDown | kInfoFixedSize)) == (kInfoRepeatDown | kInfoFixedSize) &&
      info.vRepeatGap == spacing)
    return;
  // The information was read first, so its other flags and fields go back unchanged.
  info.flags |= kInfoRepeatDown | kInfoFixedSize;
  info.vRepeatGap = spacing;
  SetStyledDocInfo(doc, &info, 1, 0);
  // The engine would lay the whole text out at its next layout to find the new text bounds; the
  // views lay it out as they draw and at idle time instead, and the bounds follow the layout.
  DocRecord(doc)->attributes &= ~kAttrRefreshBounds;
}

// Replaces the document's whole set of hooks by the defaults, so hooks of the caller's own have to
// be installed after this call.
void InstallDefaultProseHooks(StyledDoc doc) {
  DocumentHooks hooks = DocRecord(doc)->globals->defaultDocHooks;
  SetStyledDocHooks(doc, &hooks, 0);
}

// The engine takes the value before the index, the reverse of the order here.
void SetProseUserRef(StyledDoc doc, int32_t index, int32_t value) { SetStyledDocUserRef(doc, value, index); }
int32_t GetProseUserRef(StyledDoc doc, int32_t index) { return GetStyledDocUserRef(doc, index); }

void DrawProseDoc(StyledDoc doc, int16_t drawMode) { DrawStyledDoc(doc, nullptr, nullptr, nullptr, nullptr, drawMode); }

// Draws part of the text; a draw mode of 0 means no drawing. The range is held to the text, and
// one that covers all of it takes the ordinary path through DrawProseDoc.
void DrawProseRange(StyledDoc doc, int32_t from, int32_t to, int16_t drawMode) {
  if (drawMode == 0) return;
  const int32_t length = ProseTextLength(doc);
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  if (from == 0 && to == length) {
    DrawProseDoc(doc, drawMode);
    return;
  }
  // As DrawStyledDoc, over the blocks of the range only: the blocks after it are not laid out.
  RecordArray left = LeaveAllSubDocuments(doc, 1);
  DrawTextRange(nullptr, doc, from, to, nullptr, nullptr, nullptr, drawMode, 1);
  DrawPageBackground(doc, nullptr, nullptr, nullptr, drawMode);
  if (left != nullptr) {
    RestoreSubDocuments(doc, left);
    StyledDocRecord* d = DocRecord(doc);
    // The caret hook is told only where a selection and a caret are active on a screen, with the
    // port prepared before the call and released after it.
    if ((d->attributes & (kAttrSelectionInactive | kAttrCaretInactive | kAttrNoScreen)) == 0) {
      d->hooks.preparePort(doc, 0);
      SignalCaretHook(doc, 8);
      // The record is fetched again because the hook may have moved it.
      DocRecord(doc)->hooks.preparePort(doc, 1);
    }
  }
}

// ---- exclusion rectangles ---------------------------------------------------------------------

int32_t CountProseExclusions(StyledDoc doc) { return CountExclusionRects(doc); }

// The number is narrowed to 16 bits here and in the exclusion calls below, so it must not go above
// 32767.
LongRect GetProseExclusion(StyledDoc doc, int32_t n) {
  LongRect r;
  GetExclusionRect(doc, int16_t(n), 0, 0, &r);
  return r;
}

int32_t GetProseExclusionRef(StyledDoc doc, int32_t n) { return int32_t(GetExclusionRectRef(doc, int16_t(n))); }

void InsertProseExclusion(StyledDoc doc, const LongRect& rect, int32_t after, int32_t reference, int16_t drawMode) {
  InsertExclusionRect(doc, &rect, int16_t(after), reference, drawMode);
}

void ReplaceProseExclusion(StyledDoc doc, const LongRect& rect, int32_t n, int16_t drawMode) {
  ReplaceExclusionRect(doc, &rect, int16_t(n), drawMode);
}

void DeleteProseExclusion(StyledDoc doc, int32_t n, int16_t drawMode) { DeleteExclusionRect(doc, int16_t(n), drawMode); }

// ---- styles and paragraphs --------------------------------------------------------------------

ProseStyle GetProseStyle(StyledDoc doc, int32_t from, int32_t to) {
  PairArg pair(from, to);
  StyleInfo style;
  StyleMask mask;
  GetStyleInfoOverRange(doc, pair.Get(), 0, &style, &mask);
  ProseStyle result;
  FontInfo font;
  GetFontInfoAt(doc, style.fontIndex, &font);
  result.fontFamily = font.family;
  result.fontName = GetFontInfoName(&font);
  result.fontUniform = mask.fontIndex != 0;
  for (int bit = 0; bit < 32; ++bit) {
    // Superscript and subscript amounts also set their bits here when they are not zero;
    // SetProseStyle passes those two bits over and uses the amounts. The shift is unsigned so that
    // bit 31 is well defined.
    if (style.attributes[bit] != 0) result.faceBits |= int32_t(1u << bit);
    if (mask.attributes[bit] != 0) result.faceMask |= int32_t(1u << bit);
  }
  result.pointSize = style.pointSize;
  result.sizeUniform = mask.pointSize != 0;
  result.color = RGBColor{style.textColor[0], style.textColor[1], style.textColor[2]};
  result.colorUniform = mask.textColor[0] != 0 && mask.textColor[1] != 0 && mask.textColor[2] != 0;
  result.superscript = style.attributes[kAttrSuperscript];
  result.subscript = style.attributes[kAttrSubscript];
  result.shiftUniform = mask.attributes[kAttrSuperscript] != 0 || mask.attributes[kAttrSubscript] != 0;
  result.shiftFlag = style.shiftUnit;
  result.shiftFlagUniform = mask.shiftUnit != 0;
  return result;
}

// The uniform flags and faceMask say here which properties to set, so a style read by
// GetProseStyle can be applied as it is and leaves mixed properties alone. With faceMask 3 and
// faceBits 1, attribute 0 is turned on, attribute 1 off and the others keep their state.
void SetProseStyle(StyledDoc doc, int32_t from, int32_t to, const ProseStyle& style, int16_t drawMode) {
  PairArg pair(from, to);
  // The font is set by name through a call of its own, since an index into a document's font table
  // would mean nothing in another document.
  if (style.fontUniform && !style.fontName.empty()) SetProseFont(doc, from, to, style.fontName, drawMode);
  StyleInfo s;
  StyleMask m;
  FillStyleInfo(&s, 0);
  FillStyleInfo(&m, 0);
  bool any = false;
  for (int bit = 0; bit < 32; ++bit) {
    if ((style.faceMask & int32_t(1u << bit)) == 0) continue;
    // Superscript and subscript entries carry amounts, not flags.
    if (bit == kAttrSuperscript || bit == kAttrSubscript) continue;
    s.attributes[bit] = (style.faceBits & int32_t(1u << bit)) != 0 ? -1 : 0;
    m.attributes[bit] = -1;
    any = true;
  }
  if (style.sizeUniform) {
    s.pointSize = style.pointSize;
    // All bits set in a mask field select the whole field; the zero fill above leaves the others
    // unselected.
    std::memset(&m.pointSize, 0xFF, sizeof(m.pointSize));
    any = true;
  }
  if (style.colorUniform) {
    s.textColor[0] = style.color.red;
    s.textColor[1] = style.color.green;
    s.textColor[2] = style.color.blue;
    m.textColor[0] = m.textColor[1] = m.textColor[2] = 0xFFFF;
    any = true;
  }
  if (style.shiftUniform) {
    s.attributes[kAttrSuperscript] = style.superscript;
    s.attributes[kAttrSubscript] = style.subscript;
    m.attributes[kAttrSuperscript] = m.attributes[kAttrSubscript] = -1;
    any = true;
  }
  if (style.shiftFlagUniform) {
    s.shiftUnit = style.shiftFlag;
    m.shiftUnit = -1;
    any = true;
  }
  // Skipped when only the font was asked for, which saves a second pass over the range.
  if (any) SetStyleInfoOverRange(doc, pair.Get(), &s, &m, drawMode);
}

void SetProseFont(StyledDoc doc, int32_t from, int32_t to, const std::string& name, int16_t drawMode) {
  PairArg pair(from, to);
  // A name longer than 63 bytes is cut, not refused. The mask covers the name alone, so the other
  // font fields are not asked to change.
  FontInfo font = MakeFontInfo(doc, name.substr(0, 63));
  FontMask mask;
  FillFontInfo(&mask, 0);
  std::memset(mask.name, 0xFF, sizeof(mask.name));
  SetFontOverRange(doc, pair.Get(), &font, &mask, drawMode);
}

ProseParagraph GetProseParagraph(StyledDoc doc, int32_t from, int32_t to) {
  PairArg pair(from, to);
  ParagraphInfo p;
  ParagraphMask m;
  GetParagraphInfoOverRange(doc, pair.Get(), 0, &p, &m);
  ProseParagraph result;
  result.justification = p.alignment;
  result.justificationUniform = m.alignment != 0;
  result.lineSpacing = p.lineSpacing;
  result.lineSpacingUniform = m.lineSpacing != 0;
  return result;
}

// As in SetProseStyle, the uniform flags choose what is set. With neither flag the engine is not
// called and nothing is laid out or drawn again.
void SetProseParagraph(StyledDoc doc, int32_t from, int32_t to, const ProseParagraph& paragraph, int16_t drawMode) {
  PairArg pair(from, to);
  ParagraphInfo p;
  ParagraphMask m;
  FillParagraphInfo(&p, 0);
  FillParagraphInfo(&m, 0);
  if (paragraph.justificationUniform) {
    p.alignment = paragraph.justification;
    m.alignment = -1;
  }
  if (paragraph.lineSpacingUniform) {
    p.lineSpacing = paragraph.lineSpacing;
    std::memset(&m.lineSpacing, 0xFF, sizeof(m.lineSpacing));
  }
  if (!paragraph.justificationUniform && !paragraph.lineSpacingUniform) return;
  SetParagraphInfoOverRange(doc, pair.Get(), &p, &m, drawMode);
}

// The caller may pass null for uniform when it needs only the values; an indent that varies over
// the range is then not told apart from one that does not.
ProseIndents GetProseIndents(StyledDoc doc, int32_t from, int32_t to, ProseIndentMask* uniform) {
  PairArg pair(from, to);
  // The paragraph records alone (the engine's indent query also finds the page of the range,
  // which lays the text out that far).
  ParagraphInfo p;
  ParagraphMask m;
  GetParagraphInfoOverRange(doc, pair.Get(), 0, &p, &m);
  if (uniform != nullptr) *uniform = ProseIndentMask{m.leftIndent != 0, m.rightIndent != 0, m.firstIndent != 0};
  return ProseIndents{p.leftIndent, p.rightIndent, p.firstIndent};
}

void SetProseIndents(StyledDoc doc, int32_t from, int32_t to, const ProseIndents& indents,
                     const ProseIndentMask& mask, int16_t drawMode) {
  PairArg pair(from, to);
  const int32_t values[3] = {indents.left, indents.right, indents.first};
  // Each indent is set on its own: with only mask.left true the masks are -1, 0, 0 and the right
  // and first-line indents keep their values.
  const int32_t masks[3] = {mask.left ? -1 : 0, mask.right ? -1 : 0, mask.first ? -1 : 0};
  SetParagraphIndents(doc, pair.Get(), values, masks, drawMode);
}

std::vector<ProseTab> GetProseTabs(StyledDoc doc, int32_t from, int32_t to) {
  PairArg pair(from, to);
  TabStop tabs[32];
  int16_t flags[32];
  int32_t origin = 0;
  // The arrays hold 32 tabs, so the count is kept to that; a negative answer gives an empty list.
  const int32_t count = std::clamp(GetTabsOverRange(doc, pair.Get(), tabs, flags, &origin), 0, 32);
  std::vector<ProseTab> result;
  for (int32_t i = 0; i < count; ++i) result.push_back(ProseTab{tabs[i].kind, tabs[i].position, tabs[i].leader});
  return result;
}

void SetProseTab(StyledDoc doc, int32_t from, int32_t to, const ProseTab& tab, int16_t drawMode) {
  PairArg pair(from, to);
  TabStop stop{tab.kind, tab.position, tab.leader, 0};
  SetTabOverRange(doc, pair.Get(), &stop, drawMode);
}

// Lists the different combinations of family, face and size in the order they first appear. The
// first 16 attributes alone are compared, so runs that differ only in a higher one give a single
// mark.
std::vector<ProseStyleMark> CollectProseStyleMarks(StyledDoc doc) {
  std::vector<ProseStyleMark> marks;
  StyleWalkScope scope(doc, 0, false);
  StyleWalker& walker = scope.Walker();
  // The walker already stands on the first run, so that run is noted before any step is made.
  do {
    const StyleInfo* style = walker.style;
    ProseStyleMark mark;
    mark.family = walker.font != nullptr ? walker.font->family : 0;
    for (int bit = 0; bit < 16; ++bit)
      if (style->attributes[bit] != 0) mark.face = int16_t(mark.face | (1 << bit));
    // The size is a fixed-point number with 16 bits of fraction: 12.5 is stored as 0x000C8000 and
    // gives 12, so 12 and 12.5 count as one size.
    mark.size = int16_t(style->pointSize >> 16);
    const bool known = std::any_of(marks.begin(), marks.end(), [&](const ProseStyleMark& m) {
      return m.family == mark.family && m.face == mark.face && m.size == mark.size;
    });
    if (!known) marks.push_back(mark);
  } while (NextStyleWalkRun(&walker) != 0);
  return marks;
}

// ---- undo -------------------------------------------------------------------------------------

UndoHandle PrepareProseUndo(StyledDoc doc, int16_t verb) { return PrepareStyledUndo(doc, verb, nullptr); }

// A null record is ignored. The record is not disposed of here; that is left to the owner and
// DisposeProseUndo.
void PerformProseUndo(StyledDoc doc, UndoHandle record, int16_t drawMode) {
  if (record == nullptr) return;
  PerformStyledUndo(doc, record, 0, drawMode);
}

void DisposeProseUndo(UndoHandle record) {
  if (record != nullptr) DisposeStyledUndo(record);
}
