// Coding of the keyed data format and the write and read passes.
#include "textengine/KeyedData.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "textengine/EngineInternal.h"

// Stores a styled document as a sequence of keyed items and loads it back. An item is a header of
// 20 hexadecimal digits followed by its data, which the Pack calls build as tokens and the Unpack
// calls take apart. Writing lets the handler of each key fill a shared buffer and sends it through
// an IO procedure; reading finds the handler for each header's key, hands it the data and then
// repairs the document. Errors pass through the handler for key 22, which may change or clear
// them. FinishPackedData must end a packing, because repeats are held back until a flush.
const int16_t kTextObjectKeys[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 16, 17};

namespace {

// Both special keys have the high bit set, so FindDataKeyHandler refuses them and the read and
// write passes must deal with them directly.
constexpr int16_t kVersionKey = int16_t(0xFFFF);
constexpr int16_t kStopKey = int16_t(0xFFFE);

void Emit(PackState* s, uint8_t b) { s->bytes.push_back(b); }

// Writes the repeats that PackNumber has only counted so far. Anything that emits a new token must
// call this first, or the repeats would land after that token and stand for the wrong value.
void FlushRepeats(PackState* s) {
  int32_t count = s->pendingCount;
  uint8_t code = s->pendingRepeat;
  // A counted repeat takes two bytes, so it pays only from three on; one or two repeats go out as
  // single codes. The count is capped at 127 per token: 130 repeats of code 0x81 become C1 7F C1
  // 03, and 129 become C1 7F 81 81.
  while (count >= 3) {
    int32_t n = std::min(count, 127);
    Emit(s, uint8_t(code | 0x40));
    Emit(s, uint8_t(n));
    count -= n;
  }
  for (; count > 0; --count) Emit(s, code);
  s->pendingCount = 0;
  s->pendingRepeat = 0;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Upper-case hexadecimal digits without leading zeros ("0" for 0), as "%llX" writes them; done by
// hand because every number of every keyed item goes through here.
void EmitHex(PackState* s, uint64_t v) {
  char digits[16];
  int n = 0;
  // The digits come out lowest first and are emitted in reverse: 0x1A3 is collected as 3, A, 1 and
  // written as 1A3. The do loop makes 0 yield one digit.
  do {
    digits[n++] = kHexDigits[v & 0xF];
    v >>= 4;
  } while (v != 0);
  while (n > 0) Emit(s, uint8_t(digits[--n]));
}

// The 20 hexadecimal digits of an item's header: key, length and element information.
void FormatItemHeader(char (&header)[21], int16_t key, uint32_t length, uint32_t elementInfo) {
  auto put = [&](int at, int width, uint32_t v) {
    // Fills the field from its last digit backwards, which leaves leading zeros in place. Key 2,
    // length 500 and element information 0 give 0002 000001F4 00000000, without the spaces.
    for (int i = at + width - 1; i >= at; --i, v >>= 4) header[i] = kHexDigits[v & 0xF];
  };
  put(0, 4, uint16_t(key));
  put(4, 8, length);
  put(12, 8, elementInfo);
  header[20] = 0;
}

bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
int HexValue(uint8_t c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

[[noreturn]] void BadData(RecordMemoryGlobals* memory) {
  ThrowStyledError(memory, kStyledBadData, nullptr);
}

}  // namespace

// ---- packing ----------------------------------------------------------------------------------

void PackNumber(PackState* s, int16_t code, int64_t value) {
  // Only the value is compared, not the code, so a number may repeat one that was written with the
  // other code. Packing 5 four times with code 1 gives 01 '5' C1 03: the first in full, then three
  // counted repeats.
  if (s->hasLast && value == s->lastValue) {
    uint8_t repeat = uint8_t(code | 0x80);
    // Held repeats share one code byte, so a change from code 1 to code 2 has to flush them even
    // though the value is the same.
    if (s->pendingCount > 0 && s->pendingRepeat != repeat) FlushRepeats(s);
    s->pendingRepeat = repeat;
    ++s->pendingCount;
    return;
  }
  FlushRepeats(s);
  Emit(s, uint8_t(code));
  if (value < 0) {
    Emit(s, '-');
    EmitHex(s, uint64_t(-value));
  } else {
    EmitHex(s, uint64_t(value));
  }
  s->hasLast = true;
  s->lastValue = value;
}

void PackRect(PackState* s, const int16_t values[4]) {
  for (int i = 0; i < 4; ++i) PackNumber(s, 1, values[i]);
}

void PackLongRect(PackState* s, const LongRect& r) {
  PackNumber(s, 2, r.top);
  PackNumber(s, 2, r.left);
  PackNumber(s, 2, r.bottom);
  PackNumber(s, 2, r.right);
}

// Writes a zero byte, the length in hexadecimal, a comma and then the raw bytes. The mark 0xFE
// counts as part of the length: three marked bytes abc become 00 '4' ',' FE a b c. An empty run
// writes nothing, so a reader has to expect its absence. The last number stays remembered across
// the run, as it does in UnpackBytes.
void PackMarkedBytes(PackState* s, const void* bytes, int32_t length, bool mark) {
  if (length <= 0) return;
  FlushRepeats(s);
  Emit(s, 0x00);
  EmitHex(s, uint64_t(length + (mark ? 1 : 0)));
  Emit(s, ',');
  if (mark) Emit(s, 0xFE);
  const auto* p = static_cast<const uint8_t*>(bytes);
  s->bytes.insert(s->bytes.end(), p, p + length);
}

void PackBytes(PackState* s, const void* bytes, int32_t length) {
  PackMarkedBytes(s, bytes, length, false);
}

void PackByteArray(PackState* s, RecordArray array) {
  if (array == nullptr) return;
  PackBytes(s, array->records, GetRecordArrayByteSize(array));
}

// Writes the rectangles without their number; the returned count is what tells the caller how many
// there are.
int32_t PackShape(PackState* s, RectShape shape) {
  for (int32_t i = 0; i < shape->count; ++i) PackLongRect(s, RecordsOf<LongRect>(shape)[i]);
  return shape->count;
}

// Start and index alternate, so a reader must take them in the same pairs. Progress grows by the
// array's size in memory, the same measure EstimateKey uses for its totals, and not by the packed
// size.
int32_t PackRunArray(PackState* s, RecordArray runs, int32_t* progress) {
  for (int32_t i = 0; i < runs->count; ++i) {
    PackNumber(s, 2, RunsOf(runs)[i].start);
    PackNumber(s, 1, RunsOf(runs)[i].index);
  }
  if (progress != nullptr) *progress += GetRecordArrayByteSize(runs);
  return runs->count;
}

// The order of the fields is the format: nothing in the tokens names them, so a reader has to take
// nine numbers per line in exactly this order.
void PackLineRecords(PackState* s, const LineRecord* lines, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const LineRecord& l = lines[i];
    PackNumber(s, 1, l.offset);
    PackNumber(s, 1, l.extraFlags);
    PackNumber(s, 1, l.baseline);
    PackNumber(s, 1, l.flags);
    PackNumber(s, 1, int64_t(l.container));
    PackLongRect(s, l.box);
  }
}

// The closing 0x03 is neither a number nor a byte run, so UnpackNumber, UnpackBytes and ScanValues
// all stop at it. The bytes are moved out, which leaves the state unfit for further packing.
std::vector<uint8_t> FinishPackedData(PackState* s) {
  FlushRepeats(s);
  Emit(s, 0x03);
  return std::move(s->bytes);
}

// ---- unpacking --------------------------------------------------------------------------------

void InitUnpacker(UnpackState* s, const uint8_t* data, int32_t length) {
  *s = UnpackState{};
  s->data = data;
  s->remaining = std::max(0, length);
}

// Returns the next number, serving counted repeats first without touching the data. At the end, or
// at a token that is not a number, it returns 0 and stays where it is, so a caller can't tell this
// from a stored 0 and should count the values beforehand if it matters.
int64_t UnpackNumber(UnpackState* s) {
  if (s->pendingRepeat > 0) {
    --s->pendingRepeat;
    return s->lastValue;
  }
  if (s->remaining <= 0) return 0;
  uint8_t code = s->data[s->position];
  int low = code & 0x0F;
  // Refused before the position moves, so a byte run met here is still there for UnpackBytes.
  if ((low != 1 && low != 2) || (code & 0x30) != 0) return 0;
  ++s->position;
  --s->remaining;
  if ((code & 0x80) != 0) {
    if ((code & 0x40) != 0) {
      int32_t count = 0;
      if (s->remaining > 0) {
        count = s->data[s->position];
        ++s->position;
        --s->remaining;
      }
      // This call already delivers one of the repeats, hence the minus one: C1 03 returns the last
      // value now and leaves two for the next calls. A count of 0 still delivers one.
      s->pendingRepeat = std::max(0, count - 1);
    }
    return s->lastValue;
  }
  bool negative = false;
  if (s->remaining > 0 && s->data[s->position] == '-') {
    negative = true;
    ++s->position;
    --s->remaining;
  }
  uint64_t v = 0;
  while (s->remaining > 0 && IsHexDigit(s->data[s->position])) {
    v = (v << 4) | uint64_t(HexValue(s->data[s->position]));
    // Drops the high digits of an overlong number, which keeps the value well inside the signed
    // range for the negation below.
    v &= 0xFFFFFFFFFull;
    ++s->position;
    --s->remaining;
  }
  int64_t value = negative ? -int64_t(v) : int64_t(v);
  s->lastValue = value;
  return value;
}

// Returns -1 and consumes nothing when the next value is not a byte run, while a damaged run
// throws. Otherwise the result is the run's full length even if max cut the copy short, and the
// position moves past the whole run. With 10 stored bytes and max 4, four are copied and 10 is
// returned.
int32_t UnpackBytes(UnpackState* s, void* destination, int32_t max, RecordMemoryGlobals* memory) {
  if (s->pendingRepeat > 0 || s->remaining <= 0 || s->data[s->position] != 0x00) return -1;
  int32_t p = s->position + 1;
  int32_t left = s->remaining - 1;
  int64_t length = 0;
  int digits = 0;
  while (left > 0 && IsHexDigit(s->data[p])) {
    length = (length << 4) | HexValue(s->data[p]);
    // Eight digits keep the 64-bit length from overflowing; the check against the bytes left then
    // makes it fit into 32 bits.
    if (++digits > 8) BadData(memory);
    ++p;
    --left;
  }
  if (left <= 0 || s->data[p] != ',' || digits == 0) BadData(memory);
  ++p;
  --left;
  if (length > left) BadData(memory);
  int32_t n = int32_t(length);
  if (destination != nullptr && max > 0) std::memcpy(destination, s->data + p, size_t(std::min(n, max)));
  s->position = p + n;
  s->remaining = left - n;
  return n;
}

// Reads the run on a copy of the state to learn its length, then again on the real one into a
// string of that size. If no byte run comes next, the result is empty and the state is unchanged.
std::string UnpackByteString(UnpackState* s, RecordMemoryGlobals* memory) {
  UnpackState probe = *s;
  int32_t n = UnpackBytes(&probe, nullptr, 0, memory);
  if (n < 0) return {};
  std::string out(size_t(n), '\0');
  UnpackBytes(s, out.data(), n, memory);
  return out;
}

namespace {

// Walks the values left in an item: calls f(kind, count, bytes) per token; stops at anything else,
// and when f answers false.
template <class F>
void ScanValues(const UnpackState* s, F f) {
  // Lets f return either nothing or a bool; a callback without a result counts as asking for more.
  auto more = [&](int kind, int32_t n, int32_t bytes) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, int, int32_t, int32_t>>) {
      f(kind, n, bytes);
      return true;
    } else {
      return bool(f(kind, n, bytes));
    }
  };
  // Repeats left over from a counted token are reported first. The state does not keep their code,
  // so they are reported as kind 1.
  if (s->pendingRepeat > 0 && !more(1, s->pendingRepeat, 0)) return;
  int32_t p = s->position;
  int32_t end = s->position + s->remaining;
  while (p < end) {
    uint8_t code = s->data[p];
    int low = code & 0x0F;
    if ((low == 1 || low == 2) && (code & 0x30) == 0) {
      ++p;
      if ((code & 0x80) != 0) {
        int32_t n = 1;
        if ((code & 0x40) != 0 && p < end) n = s->data[p++];
        if (!more(low, n, 0)) return;
        continue;
      }
      if (p < end && s->data[p] == '-') ++p;
      while (p < end && IsHexDigit(s->data[p])) ++p;
      if (!more(low, 1, 0)) return;
    } else if (code == 0x00) {
      ++p;
      int64_t length = 0;
      int digits = 0;
      while (p < end && IsHexDigit(s->data[p])) {
        // No byte run's length has more than 8 digits (UnpackBytes refuses it); a longer one
        // would overflow and send the scan outside the item.
        if (++digits > 8) return;
        length = (length << 4) | HexValue(s->data[p++]);
      }
      if (p >= end || s->data[p] != ',') return;
      ++p;
      if (length > end - p) return;
      p += int32_t(length);
      // Byte runs are reported as kind 0 with a count of one, so they count as a single value
      // whatever their length.
      if (!more(0, 1, int32_t(length))) return;
    } else {
      return;
    }
  }
}

}  // namespace

// Gives the size the remaining values take when unpacked: 2 bytes per number of code 1, 4 per
// number of code 2, and byte runs at their length. Three numbers of code 1 and a run of 5 bytes
// measure 11. The state is not advanced.
int32_t MeasureUnpackedData(const UnpackState* s) {
  int64_t size = 0;
  ScanValues(s, [&](int kind, int32_t n, int32_t bytes) {
    size += kind == 0 ? bytes : int64_t(n) * (kind == 1 ? 2 : 4);
  });
  return int32_t(std::min<int64_t>(size, INT32_MAX));
}

int64_t CountUnpackedValues(const UnpackState* s) {
  int64_t count = 0;
  ScanValues(s, [&](int, int32_t n, int32_t) { count += n; });
  return count;
}

// Stops scanning once the limit is reached, which makes it cheap to ask whether at least that many
// values are left. One counted repeat can overshoot the limit, so the result is cut back to it.
int64_t CountUnpackedValuesUpTo(const UnpackState* s, int64_t limit) {
  int64_t count = 0;
  if (limit <= 0) return 0;
  ScanValues(s, [&](int, int32_t n, int32_t) {
    count += n;
    return count < limit;
  });
  return std::min(count, limit);
}

// ---- handler lists ----------------------------------------------------------------------------

DataKeyHandler* FindDataKeyHandler(RecordArray handlers, int16_t key, int32_t* index) {
  // Without a list there is nothing to lock, and index is left unset.
  if (handlers == nullptr) return nullptr;
  int32_t i = 0;
  // The search relies on the list being in ascending order of unsigned keys: it stops at the first
  // key not below the wanted one.
  uint16_t wanted = uint16_t(key);
  LockRecordArray(handlers);
  while (i < handlers->count && uint16_t(RecordsOf<DataKeyHandler>(handlers)[i].key) < wanted) ++i;
  // Set on a miss as well, when it is the place where the key would have to be inserted to keep
  // the order.
  if (index != nullptr) *index = i;
  // A miss releases the lock taken above, but a hit keeps it, so that the returned pointer stays
  // valid. Each caller that gets a handler must therefore unlock the list when done with it.
  if ((wanted & 0x8000) != 0 || i >= handlers->count ||
      uint16_t(RecordsOf<DataKeyHandler>(handlers)[i].key) != wanted) {
    UnlockRecordArray(handlers);
    return nullptr;
  }
  return &RecordsOf<DataKeyHandler>(handlers)[i];
}

// Makes the list one pass works with; the caller disposes of it. Null keys copy the whole list,
// and keys without a handler are left out silently. The copy keeps the order of the given keys, so
// they must ascend for FindDataKeyHandler to work on the result.
RecordArray CopyDataKeyHandlers(StyledTextGlobals* globals, const int16_t* keys, int32_t count) {
  if (globals->dataKeyHandlers == nullptr) InstallDefaultDataKeyHandlers(globals);
  RecordArray all = globals->dataKeyHandlers;
  if (keys == nullptr) return DuplicateRecordArray(all);
  RecordArray copy = NewRecordArray(globals->memory, sizeof(DataKeyHandler), 0, 4, 0);
  for (int32_t k = 0; k < count; ++k) {
    DataKeyHandler* h = FindDataKeyHandler(all, keys[k], nullptr);
    if (h == nullptr) continue;
    // Copied by value so that the source list can be unlocked before the new list grows.
    DataKeyHandler found = *h;
    UnlockRecordArray(all);
    *static_cast<DataKeyHandler*>(AppendRecords(copy, 1, 0)) = found;
    UnlockRecordArray(copy);
  }
  return copy;
}

// Records the error and offers it to the filter under key 22, which can replace it through the
// code pointer. Callers use the returned code, not the one they passed: 0 means the filter has
// cleared the error. Without a filter the error comes back unchanged.
int16_t ReportDataError(StyledDoc doc, RecordArray handlers, int16_t error, int16_t writing,
                        RecordArray buffer) {
  RecordMemoryGlobals* memory = DocMemory(doc);
  memory->lastError = error;
  RecordArray list = handlers != nullptr ? handlers : DocGlobals(doc)->dataKeyHandlers;
  DataKeyHandler* h = FindDataKeyHandler(list, 22, nullptr);
  if (h == nullptr) return error;
  DataKeyHandler filter = *h;
  UnlockRecordArray(list);
  int32_t code = error;
  // The filter is called until it answers nonzero; the bound ends the loop for one that does not.
  for (int guard = 0; guard < 16; ++guard) {
    int16_t done = writing != 0 ? filter.write(doc, 22, buffer, &code, nullptr, nullptr)
                                : filter.read(doc, 22, nullptr, &code, nullptr, 0);
    if (done != 0) break;
  }
  return int16_t(code);
}

// ---- file procedures over a stream -------------------------------------------------------------

namespace {

// Serves both directions. Verbs 0 and 1 move bytes to or from plain memory or a record array, 2
// gets the size, 3 sets the position and 4 sets the size. The caller's position advances only
// after a completed transfer. Stream exceptions become error codes here, since callers of an IO
// procedure test its result.
int16_t StreamTransfer(void* data, int16_t verb, int32_t* position, int32_t* length,
                       void* reference, bool writing) {
  auto* stream = static_cast<CStream_AC*>(reference);
  if (stream == nullptr) return -36;
  try {
    switch (verb) {
      case 0:
      case 1: {
        stream->SetPosition(*position);
        if (writing) {
          const void* src = verb == 1 ? static_cast<RecordArray>(data)->records : data;
          stream->WriteBytes(src, *length);
        } else {
          // Checked before the array is resized, so a length beyond the stream's end does not
          // cause an allocation.
          if (int64_t(*length) > stream->GetRemaining()) return -39;
          void* dst = data;
          if (verb == 1) {
            auto array = static_cast<RecordArray>(data);
            // The length in bytes is passed as a record count, so the array must have records of
            // one byte, as the buffers of both passes do.
            ResizeRecordArray(array, *length);
            dst = array->records;
          }
          stream->ReadBytes(dst, *length);
        }
        *position += *length;
        return 0;
      }
      case 2:
        *static_cast<int32_t*>(data) = int32_t(std::min<int64_t>(stream->GetSize(), INT32_MAX));
        return 0;
      case 3:
        stream->SetPosition(*position);
        return 0;
      case 4:
        stream->SetSize(*position);
        return 0;
      default:
        return -50;
    }
  } catch (const CException_AC& e) {
    return MapFileError(e.GetError());
  }
}

}  // namespace

int16_t ReadFileIOProc(void* data, int16_t verb, int32_t* position, int32_t* length,
                       void* reference) {
  return StreamTransfer(data, verb, position, length, reference, false);
}

int16_t WriteFileIOProc(void* data, int16_t verb, int32_t* position, int32_t* length,
                        void* reference) {
  return StreamTransfer(data, verb, position, length, reference, true);
}

// ---- writing ----------------------------------------------------------------------------------

namespace {

struct WriteContext {
  StyledIOProc io;
  void* reference;
  RecordArray handlers;
};

// Writes the header, then the data, and advances position past both. An empty buffer produces no
// item at all. The errors go through the filter first, but a failed transfer throws whatever the
// filter answers.
void WriteDataItem(StyledDoc doc, const WriteContext& w, const DataKeyHandler& h, int16_t key,
                   RecordArray data, int32_t elementInfo, int32_t* position) {
  RecordMemoryGlobals* memory = DocMemory(doc);
  int32_t length = data->count;
  if (length <= 0) return;
  char header[21];
  FormatItemHeader(header, key, uint32_t(length), uint32_t(elementInfo));
  int32_t start = *position;
  int32_t headerLength = 20;
  StyledIOProc headerIO = w.io != nullptr ? w.io : WriteFileIOProc;
  int16_t err = headerIO(header, 0, position, &headerLength, w.reference);
  if (err != 0) ThrowStyledError(memory, ReportDataError(doc, w.handlers, err, 1, data), nullptr);
  StyledIOProc dataIO = w.io != nullptr ? w.io : h.writeIO;
  int32_t expectedEnd = *position + length;
  err = dataIO(data, 1, position, &length, w.reference);
  if (err != 0) ThrowStyledError(memory, ReportDataError(doc, w.handlers, err, 1, data), nullptr);
  // An IO procedure may store more or fewer bytes than it was given, so the header is written
  // again with the real length. For an item at 100 with 50 bytes the expected end is 170; ending
  // at 165 gives a length of 45. The separate variable at keeps position at the end of the data.
  if (*position != expectedEnd) {
    int32_t actual = data->count + (*position - expectedEnd);
    FormatItemHeader(header, key, uint32_t(actual), uint32_t(elementInfo));
    int32_t at = start;
    int32_t n = 20;
    err = headerIO(header, 0, &at, &n, w.reference);
    if (err != 0) ThrowStyledError(memory, ReportDataError(doc, w.handlers, err, 1, data), nullptr);
  }
  // Here, unlike after a failed transfer, the filter can clear the code and let writing go on; the
  // item is already stored by then.
  if ((h.flags & 1) == 0) {
    int16_t code = ReportDataError(doc, w.handlers, kStyledNoWriteProc, 1, data);
    if (code != 0) ThrowStyledError(memory, code, nullptr);
  }
}

// One key may produce several items: the handler is called until it answers nonzero, and each call
// that leaves data in the buffer yields one. The element information is reset for each call,
// whereas the context is shared by all of them, so a handler can keep its place there.
void WriteKeyItems(StyledDoc doc, const WriteContext& w, const DataKeyHandler& h, RecordArray buffer,
                   int32_t elementInfo, int32_t* position, void* context, int32_t* progress) {
  int32_t zero = 0;
  for (int guard = 0; guard < 1 << 20; ++guard) {
    ResizeRecordArray(buffer, 0);
    int32_t info = elementInfo;
    int16_t done = h.write(doc, h.key, buffer, &info, context != nullptr ? context : &zero, progress);
    if (buffer->count > 0) WriteDataItem(doc, w, h, h.key, buffer, info, position);
    if (done != 0) break;
  }
}

int16_t VersionWrite(StyledDoc, int16_t, RecordArray buffer, int32_t* elementInfo, void*,
                     int32_t*) {
  PackState s;
  PackNumber(&s, 1, 0x77AA);
  std::vector<uint8_t> bytes = FinishPackedData(&s);
  ResizeRecordArray(buffer, int32_t(bytes.size()));
  std::memcpy(buffer->records, bytes.data(), bytes.size());
  *elementInfo = kStyledDataVersion;
  return 1;
}

// These sizes only feed the progress total and do not affect what is written. A key without an
// estimate counts as 0.
int32_t EstimateKey(StyledDoc doc, int16_t key) {
  StyledDocRecord* d = DocRecord(doc);
  auto bytes = [](RecordArray a) { return a != nullptr ? GetRecordArrayByteSize(a) : 0; };
  switch (key) {
    case 0: return 1192;
    case 2: return d->textLength;
    case 3: {
      int32_t sum = 0;
      for (int32_t i = 0; i < d->textBlocks->count; ++i) sum += bytes(BlocksOf(d->textBlocks)[i].lines);
      return sum;
    }
    case 4: return bytes(d->styleRuns);
    case 5: return bytes(d->paragraphRuns);
    case 6: return bytes(d->styles);
    case 7: return bytes(d->paragraphs);
    case 8: return bytes(d->fonts);
    case 9: return bytes(d->visibleArea);
    case 10: return bytes(d->pageArea);
    case 11: return bytes(d->exclusionArea);
    case 12: return d->rangeCount == 0 ? 40 : 80 * d->rangeCount;
    case 13: return bytes(d->userRefs);
    case 14: return bytes(d->copyRanges);
    case 15: return 324;
    case 16: return bytes(d->storedList);
    case 17: return bytes(d->exclusionRefs);
    default: return 0;
  }
}

}  // namespace

int16_t WriteStyledDoc(StyledDoc doc, int32_t* position, const int16_t* keys, int32_t keyCount,
                       StyledIOProc io, void* reference, int32_t selector) {
  RecordMemoryGlobals* memory = DocMemory(doc);
  StyledTextGlobals* g = DocGlobals(doc);
  LockRecordArray(doc);
  DocRecord(doc)->readingVersion = kStyledDataVersion;
  int32_t savedOwner = memory->currentOwnerId;
  RecordArray handlers = nullptr;
  RecordArray buffer = nullptr;
  int32_t total = 0;
  StyledTryFrame frame(memory);
  try {
    if (g->dataKeyHandlers == nullptr) InstallDefaultDataKeyHandlers(g);
    memory->currentOwnerId = DocRecord(doc)->docId;
    handlers = CopyDataKeyHandlers(g, keys, keyCount);
    // Handlers for other keys can tell from the attribute that lines are not being written. It has
    // to be cleared on both ways out, or it would stay on the document.
    bool lines = FindDataKeyHandler(handlers, 3, nullptr) != nullptr;
    if (lines) {
      UnlockRecordArray(handlers);
    } else {
      DocRecord(doc)->attributes |= kAttrWritingNoLines;
    }
    for (int32_t i = 0; i < handlers->count; ++i)
      total += EstimateKey(doc, RecordsOf<DataKeyHandler>(handlers)[i].key);
    // Keeps the total above zero for the progress hook, even when no key has an estimate.
    total = std::max(total, 1);
    buffer = NewRecordArray(memory, 1, 0, 0, 0);
    StyledDocRecord* d = DocRecord(doc);
    d->hooks.wait(doc, 3, 0, total);
    WriteContext w{io, reference, handlers};
    DataKeyHandler version{};
    InitDataKeyHandler(&version, kVersionKey);
    version.write = VersionWrite;
    // The version item goes first because ReadStyledDoc refuses data that starts with a key other
    // than 0 or the version key, apart from the stop key.
    WriteKeyItems(doc, w, version, buffer, 0, position, nullptr, nullptr);
    int32_t done = 0;
    for (int32_t i = 0; i < handlers->count; ++i) {
      DataKeyHandler h = RecordsOf<DataKeyHandler>(handlers)[i];
      int32_t progress = 0;
      d = DocRecord(doc);
      if (h.key == 2 || h.key == 3) {
        // Text and lines are written per block, with the block's start as element information and
        // its index as context. The array is fetched anew on each turn because handlers and hooks
        // run in between.
        for (int32_t b = 0; b < DocRecord(doc)->textBlocks->count; ++b) {
          int32_t index = b;
          int32_t start = BlocksOf(DocRecord(doc)->textBlocks)[b].start;
          progress = 0;
          WriteKeyItems(doc, w, h, buffer, start, position, &index, &progress);
          // Held one below the total so that the hook sees the full total only from the last call,
          // after everything is written.
          done = std::min(done + progress, total - 1);
          DocRecord(doc)->hooks.wait(doc, 3, done, total);
        }
      } else if (h.key == 0) {
        WriteKeyItems(doc, w, h, buffer, selector, position, nullptr, &progress);
      } else if (h.key == 13) {
        RecordArray refs = DocRecord(doc)->userRefs;
        for (int32_t r = 0; refs != nullptr && r < refs->count; ++r) {
          int32_t* ref = &RecordsOf<int32_t>(refs)[r];
          // Empty slots are skipped, but the slot number still goes into the element information:
          // slot 0 is written as -16 and slot 16 as 0.
          if (*ref != 0) WriteKeyItems(doc, w, h, buffer, r - 16, position, ref, &progress);
        }
      } else {
        WriteKeyItems(doc, w, h, buffer, 0, position, nullptr, &progress);
      }
      done += progress;
      DocRecord(doc)->hooks.wait(doc, 3, std::min(done, total - 1), total);
    }
  } catch (const CException_AC& e) {
    int16_t code = int16_t(e.GetError());
    // A total of 0 ends the progress display without reporting completion.
    DocRecord(doc)->hooks.wait(doc, 3, 0, 0);
    DisposeRecordArrayIfAny(buffer);
    DisposeRecordArrayIfAny(handlers);
    DocRecord(doc)->attributes &= ~kAttrWritingNoLines;
    memory->currentOwnerId = savedOwner;
    UnlockOwnerRecordArraysFully(memory, DocRecord(doc)->docId);
    return code;
  }
  DisposeRecordArrayIfAny(buffer);
  DisposeRecordArrayIfAny(handlers);
  DocRecord(doc)->attributes &= ~kAttrWritingNoLines;
  memory->currentOwnerId = savedOwner;
  DocRecord(doc)->hooks.wait(doc, 3, total, total);
  UnlockRecordArray(doc);
  frame.Pop();
  return 0;
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

// Accepts upper-case digits only, as FormatItemHeader writes them, and sets the result only if all
// are valid. 00C8 runs through 0, 0, 12 and 12 * 16 + 8 = 200.
bool ParseHeaderField(const char* p, int n, uint32_t* out) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    auto c = uint8_t(p[i]);
    if (!IsHexDigit(c)) return false;
    v = (v << 4) | uint32_t(HexValue(c));
  }
  *out = v;
  return true;
}

// Answers 0 when the number is not the one VersionWrite packs, which ReadStyledDoc treats as bad
// data at once instead of calling again.
int16_t VersionRead(StyledDoc, int16_t, const uint8_t* data, int32_t*, void*, int32_t length) {
  UnpackState s;
  InitUnpacker(&s, data, length);
  return UnpackNumber(&s) == 0x77AA ? 1 : 0;
}

bool ListHas(RecordArray handlers, int16_t key) {
  DataKeyHandler* h = FindDataKeyHandler(handlers, key, nullptr);
  if (h == nullptr) return false;
  UnlockRecordArray(handlers);
  return true;
}

}  // namespace

// The three results are set only when the whole header is valid. A length of FFFFFFFF comes out as
// -1, so callers have to check the range before using it.
int16_t ReadDataItemHeader(StyledIOProc io, int32_t* position, void* reference, int16_t* key,
                           int32_t* length, int32_t* elementInfo) {
  char header[20];
  int32_t n = 20;
  int16_t err = io(header, 0, position, &n, reference);
  if (err != 0) return err;
  uint32_t k = 0, l = 0, e = 0;
  if (!ParseHeaderField(header, 4, &k) || !ParseHeaderField(header + 4, 8, &l) ||
      !ParseHeaderField(header + 12, 8, &e))
    return kStyledBadData;
  *key = int16_t(uint16_t(k));
  *length = int32_t(l);
  *elementInfo = int32_t(e);
  return 0;
}

// Reads items until the stored size or a stop item is reached, then rebuilds the document. Most
// errors come back as a code with the document rebuilt as far as possible, but a lack of memory is
// thrown on to the caller.
int16_t ReadStyledDoc(StyledDoc doc, int32_t* position, const int16_t* keys, int32_t keyCount,
                      StyledIOProc io, void* reference) {
  RecordMemoryGlobals* memory = DocMemory(doc);
  StyledTextGlobals* g = DocGlobals(doc);
  LockRecordArray(doc);
  int32_t savedOwner = memory->currentOwnerId;
  RecordArray handlers = nullptr;
  RecordArray buffer = nullptr;
  int32_t endPosition = 0;
  StyledIOProc reader = io != nullptr ? io : ReadFileIOProc;
  StyledTryFrame frame(memory);
  try {
    if (g->dataKeyHandlers == nullptr) InstallDefaultDataKeyHandlers(g);
    handlers = CopyDataKeyHandlers(g, keys, keyCount);
    memory->currentOwnerId = DocRecord(doc)->docId;
    InvalidateDocPositions(doc);
    buffer = NewRecordArray(memory, 1, 0, 0, 0);
    // Verb 2 asks for the size of the data; a size of 0 means there are no items, and the document
    // is just rebuilt.
    int16_t err = reader(&endPosition, 2, position, nullptr, reference);
    if (err != 0) {
      err = ReportDataError(doc, handlers, err, 0, buffer);
      if (err != 0) ThrowStyledError(memory, err, nullptr);
    }
    if (endPosition != 0 && *position >= endPosition) ThrowStyledError(memory, kStyledEOF, nullptr);
    if (endPosition == 0) {
      DocRecord(doc)->hooks.wait(doc, 4, 0, 0);
    } else {
      DocRecord(doc)->hooks.wait(doc, 4, 0, endPosition);
      bool first = true;
      while (*position < endPosition) {
        int16_t key = 0;
        int32_t length = 0, info = 0;
        if (endPosition - *position < 20) ThrowStyledError(memory, kStyledBadData, nullptr);
        err = ReadDataItemHeader(reader, position, reference, &key, &length, &info);
        if (err != 0) {
          err = ReportDataError(doc, handlers, err, 0, buffer);
          ThrowStyledError(memory, err != 0 ? err : int16_t(kStyledBadData), nullptr);
        }
        // The item must lie inside the stored data.
        if (length < 0 || length > endPosition - *position)
          ThrowStyledError(memory, kStyledBadData, nullptr);
        // Tested before the rule for the first item, so data consisting of a stop item alone is
        // accepted.
        if (key == kStopKey) {
          *position += length;
          break;
        }
        if (first && key != 0 && key != kVersionKey) ThrowStyledError(memory, kStyledBadData, nullptr);
        first = false;
        DataKeyHandler h{};
        if (key == kVersionKey) {
          InitDataKeyHandler(&h, kVersionKey);
          h.read = VersionRead;
        } else if (key == 0 && info != 0) {
          // A sub-document's data: the default supplier takes none, so it is skipped.
          DataKeyHandler* supplier = FindDataKeyHandler(handlers, 18, nullptr);
          if (supplier != nullptr) UnlockRecordArray(handlers);
          ReportDataError(doc, handlers, kStyledNoHandler, 0, buffer);
          *position += length;
          continue;
        } else {
          DataKeyHandler* found = FindDataKeyHandler(handlers, key, nullptr);
          if (found == nullptr) {
            // Without a filter an unknown key ends the read; if the filter clears the code, the
            // item's data is skipped by its length and reading goes on.
            int16_t code = ReportDataError(doc, handlers, kStyledNoHandler, 0, buffer);
            if (code != 0) ThrowStyledError(memory, code, nullptr);
            *position += length;
            continue;
          }
          h = *found;
          UnlockRecordArray(handlers);
        }
        // A procedure given by the caller replaces those of all handlers, since its reference is
        // of a kind only it understands.
        StyledIOProc dataIO = io != nullptr ? io : h.readIO;
        int32_t n = length;
        err = dataIO(buffer, 1, position, &n, reference);
        if (err != 0) {
          err = ReportDataError(doc, handlers, err, 0, buffer);
          if (err != 0) ThrowStyledError(memory, err, nullptr);
        }
        int32_t zero = 0;
        int32_t elementInfo = info;
        if (key == 19) {
          // The engine's characters are read into the shared globals only to compare them with
          // the engine's own: the globals are put back however the read ends, a damaged item
          // that fails half-way included, so that later reads are not judged against its values.
          const StyledTextMachineFields before = g->machine;
          const RGBColor bg = g->defaultBackground, bg2 = g->backgroundCopy;
          bool differs = false;
          {
            ScopeGuard restore([&] {
              g->machine = before;
              g->defaultBackground = bg;
              g->backgroundCopy = bg2;
            });
            h.read(doc, key, buffer->records, &elementInfo, &zero, length);
            differs = std::memcmp(&before, &g->machine, sizeof before) != 0 ||
                      !(bg == g->defaultBackground) || !(bg2 == g->backgroundCopy);
          }
          if (differs) {
            int16_t code = ReportDataError(doc, handlers, kStyledGlobalsChanged, 0, buffer);
            if (code != 0) ThrowStyledError(memory, code, nullptr);
          }
        } else {
          int guard = 0;
          for (;;) {
            int16_t result = h.read(doc, key, buffer->records, &elementInfo, &zero, length);
            if (result != 0) break;
            // A handler may need several calls for one item and gets the same data each time, so
            // it must keep its progress in elementInfo or the shared zero. The limit ends the read
            // if it does not finish.
            if (key == kVersionKey || ++guard > 1000) ThrowStyledError(memory, kStyledBadData, nullptr);
          }
        }
        DocRecord(doc)->hooks.wait(doc, 4, *position, endPosition);
      }
    }
    RebuildStyledDocAfterRead(doc, handlers);
  } catch (const CException_AC& e) {
    int16_t code = int16_t(e.GetError());
    // Items read before the error have already changed the document, so it is rebuilt here too. A
    // second failure is ignored because the first error is the one to return. This must come
    // before the handlers are disposed of, as the rebuild looks up keys in them.
    if (code != kStyledStopReading) {
      try {
        RebuildStyledDocAfterRead(doc, handlers);
      } catch (const CException_AC&) {
      }
    }
    DisposeRecordArrayIfAny(handlers);
    DisposeRecordArrayIfAny(buffer);
    memory->currentOwnerId = savedOwner;
    DocRecord(doc)->hooks.wait(doc, 4, endPosition, endPosition);
    DocRecord(doc)->attributes &= ~kAttrReading;
    UnlockOwnerRecordArraysFully(memory, DocRecord(doc)->docId);
    if (code == kStyledStopReading) return 0;
    if (code == kStyledMemFull) ThrowStyledError(memory, kStyledMemFull, nullptr);
    return code;
  }
  DisposeRecordArrayIfAny(handlers);
  DisposeRecordArrayIfAny(buffer);
  // Reading can end short of the stored size at a stop item; this call brings the progress to its
  // end in that case.
  if (*position != endPosition) DocRecord(doc)->hooks.wait(doc, 4, endPosition, endPosition);
  StyledDocRecord* d = DocRecord(doc);
  d->attributes &= ~kAttrReading;
  memory->currentOwnerId = savedOwner;
  d->device.clipCache.invalid |= 0x8;
  UnlockRecordArray(doc);
  frame.Pop();
  return 0;
}

// Brings a loaded document back to the rules the rest of the code relies on: run and marker lists
// closed by a sentinel, indices that name existing records, offsets within the text and at least
// two line records per block. The order matters, since the text length found from the blocks
// bounds everything after it.
void RebuildStyledDocAfterRead(StyledDoc doc, RecordArray handlers) {
  StyledDocRecord* d = DocRecord(doc);
  RecordMemoryGlobals* memory = DocMemory(doc);
  OwnerScope owner(memory, d->docId);
  CopyScaleToLastScale(doc);
  d->insertWords[0] = 0;
  d->insertWords[1] = 0;
  bool hasKey2 = handlers != nullptr && ListHas(handlers, 2);
  bool hasKey3 = handlers != nullptr && ListHas(handlers, 3);
  // Text blocks first: their characters decide the text length.
  for (int32_t i = 0; i < d->textBlocks->count; ++i) ConvertLoadedUTF16(doc, &BlocksOf(d->textBlocks)[i]);
  // The result is kept for the end, so that the repairs below are done even for text that turns
  // out inconsistent.
  bool consistent = RepairTextBlocks(doc);
  CheckStoredLines(doc);
  d = DocRecord(doc);
  int32_t len = d->textLength;
  // Runs: at least a first run and the sentinel; indices that name no record become 0.
  for (int p = 0; p < 2; ++p) {
    RecordArray runs = p == 0 ? d->styleRuns : d->paragraphRuns;
    int32_t records = p == 0 ? d->styles->count : d->paragraphs->count;
    if (runs->count < 2) {
      ResizeRecordArray(runs, 2);
      RunsOf(runs)[0] = RunRecord{0, 0};
    }
    for (int32_t i = 0; i < runs->count; ++i)
      if (RunsOf(runs)[i].index >= records) RunsOf(runs)[i].index = 0;
    RunsOf(runs)[0].start = 0;
    // Starts must increase: a run out of order takes its predecessor's start and falls out later.
    // The values are copied out of the packed run records: std::clamp takes references, and a
    // reference to a field of a packed record may be misaligned.
    for (int32_t i = 1; i + 1 < runs->count; ++i) {
      const int32_t start = RunsOf(runs)[i].start, previous = RunsOf(runs)[i - 1].start;
      // With starts 0, 10, 7 the last becomes 10. The lower bound can't exceed the upper one,
      // because the first start is 0 and each later one has already been limited to len + 2.
      RunsOf(runs)[i].start = std::clamp(start, previous, len + 2);
    }
    RunsOf(runs)[runs->count - 1].start = len + 2;
  }
  for (RecordArray list : d->markers) {
    if (list->count == 0) {
      ResizeRecordArray(list, 1);
      std::memset(list->records, 0, sizeof(MarkerRun));
    }
    // The last marker entry closes the list and is moved to the same end position as the run
    // sentinels, len + 2.
    MarkerRun& sentinel = RecordsOf<MarkerRun>(list)[list->count - 1];
    sentinel.start = sentinel.end = len + 2;
  }
  if (d->selection->count < 2) {
    ResizeRecordArray(d->selection, 2);
    std::memset(d->selection->records, 0, 2 * sizeof(SelectionRecord));
    d->rangeCount = 0;
  }
  // A range takes two selection records, its start and its end, so five records allow at most two
  // ranges.
  d->rangeCount = int16_t(std::min<int32_t>(d->rangeCount, d->selection->count / 2));
  for (int32_t i = 0; i < d->selection->count; ++i) {
    SelectionRecord& s = RecordsOf<SelectionRecord>(d->selection)[i];
    s.offset = std::clamp(s.offset, 0, len);
  }
  if (d->insertionStyle < 0 || d->insertionStyle >= d->styles->count) d->insertionStyle = 0;
  uint32_t deviceResolution = GetDeviceResolution(&d->device);
  if (d->deviceResolution == 0) d->deviceResolution = deviceResolution;
  // Only the high halves of the two resolutions are compared. Data stored at 72 and loaded on a
  // device at 96 is scaled with 96 and 72; a stored value of 0 was set to the device's above and
  // needs no scaling.
  if ((d->deviceResolution >> 16) != (deviceResolution >> 16) && (d->deviceResolution >> 16) != 0) {
    ScaleStyledDoc(doc, int16_t(deviceResolution >> 16), int16_t(d->deviceResolution >> 16),
                   (d->writeExclusions & 0x8) == 0 ? 1 : 0);
    d = DocRecord(doc);
  }
  d->deviceResolution = deviceResolution;
  if (!hasKey3 || !hasKey2) MarkSelectionsStale(doc);
  d = DocRecord(doc);
  RecordArray blocks = d->textBlocks;
  for (int32_t i = 0; i < blocks->count; ++i) {
    TextBlock& b = BlocksOf(blocks)[i];
    // Without the key for lines no stored layout was asked for, so each block is marked to be laid
    // out in full.
    if (!hasKey3) b.flags |= kBlockFullLayout;
    // A block needs one line and a terminator. The substitute line is both the first and the last
    // of its block.
    if (b.lines == nullptr || b.lines->count < 2) {
      if (b.lines == nullptr) b.lines = NewRecordArray(memory, sizeof(LineRecord), 0, 8, 1);
      ResizeRecordArray(b.lines, 2);
      std::memset(b.lines->records, 0, 2 * sizeof(LineRecord));
      RecordsOf<LineRecord>(b.lines)[0].flags = kLineLast | kLineFirst;
      RecordsOf<LineRecord>(b.lines)[1].flags = kLineTerminator;
    }
  }
  if (handlers != nullptr) {
    DataKeyHandler* h = FindDataKeyHandler(handlers, 24, nullptr);
    if (h != nullptr) {
      // Copied so that the list can be unlocked before the handler runs. It is called once per
      // font with the font's index and then once with null data, which tells it that the fonts are
      // done.
      DataKeyHandler notice = *h;
      UnlockRecordArray(handlers);
      int32_t zero = 0;
      for (int32_t i = 0; i < DocRecord(doc)->fonts->count; ++i) {
        int32_t index = i;
        notice.read(doc, 24, reinterpret_cast<const uint8_t*>(&FontsOf(doc)[i]), &index, &zero, 184);
      }
      notice.read(doc, 24, nullptr, &zero, &zero, 4);
    }
  }
  d = DocRecord(doc);
  bool tables = d->tableRecord != nullptr;
  for (int32_t i = 0; i < d->fonts->count; ++i) {
    FontInfo& f = FontsOf(doc)[i];
    f.flags &= uint16_t(~0x0024);
    if ((f.version & 0x0FFFFF00) != 0) {
      f.userWords[4] = f.language;
      f.flags |= 0x0100;
    }
    if (!tables) DocRecord(doc)->hooks.font(doc, &FontsOf(doc)[i]);
  }
  d = DocRecord(doc);
  for (int32_t i = 0; i < d->styles->count; ++i) {
    StyleInfo& s = StylesOf(doc)[i];
    s.styleFlags &= ~0x00200000u;
    s.faceBits = 0;
    s.spare2 = 0;
    // A style that names a font past the end gets the last one: with 4 fonts, index 9 becomes 3.
    // This has to precede the hook below, which looks the font up through the style.
    if (s.fontIndex >= d->fonts->count) s.fontIndex = int16_t(d->fonts->count - 1);
    if (!tables) s.hooks.fontInfo(doc, &StylesOf(doc)[i], StyleFont(doc, &StylesOf(doc)[i]));
  }
  // Blocks longer than a block may be (older or foreign writers) are split before any layout.
  MaintainTextBlocks(doc);
  d = DocRecord(doc);
  // Compared before the word is set below; the other way round, layout from another format would
  // pass as current.
  if (d->formatWord != 0x10000001) InvalidateLayoutFrom(doc, 0, d->textLength);
  d = DocRecord(doc);
  d->readingVersion = kStyledDataVersion;
  d->stateFlags &= 0x7FFF3FFF;
  if (!tables) d->formatWord = 0x10000001;
  // Thrown last, when the document is already repaired. ReadStyledDoc catches it, runs the rebuild
  // once more and returns the code.
  if (hasKey2 && !consistent) ThrowStyledError(memory, kStyledBadData, nullptr);
}
