// The keyed data format of styled documents: items of a 20-character header (key, length, element
// information in hexadecimal) and data coded as numbers in hexadecimal text with a code byte,
// byte runs and an end code. Written and read through a caller-supplied I/O procedure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textengine/StyledTypes.h"

class CStream_AC;

constexpr int32_t kStyledDataVersion = 0x40002;

// Packing state of one item.
struct PackState {
  std::vector<uint8_t> bytes;
  bool hasLast = false;
  int64_t lastValue = 0;
  uint8_t pendingRepeat = 0;
  int32_t pendingCount = 0;
};
void PackNumber(PackState* state, int16_t code, int64_t value);
void PackRect(PackState* state, const int16_t values[4]);
void PackLongRect(PackState* state, const LongRect& rect);
void PackBytes(PackState* state, const void* bytes, int32_t length);
void PackMarkedBytes(PackState* state, const void* bytes, int32_t length, bool mark);
void PackByteArray(PackState* state, RecordArray array);
int32_t PackShape(PackState* state, RectShape shape);
int32_t PackRunArray(PackState* state, RecordArray runs, int32_t* progress);
void PackLineRecords(PackState* state, const LineRecord* lines, int32_t count);
// The finished item data: repeats compressed, end code appended.
std::vector<uint8_t> FinishPackedData(PackState* state);

// Unpacking state of one item; every read stays inside the item.
struct UnpackState {
  const uint8_t* data = nullptr;
  int32_t position = 0;
  int32_t remaining = 0;
  int64_t lastValue = 0;
  int32_t pendingRepeat = 0;
};
void InitUnpacker(UnpackState* state, const uint8_t* data, int32_t length);
int64_t UnpackNumber(UnpackState* state);
// The length of the byte run at the position (copied into destination up to max bytes, the rest
// skipped); -1 when the next value is not a byte run. A run longer than the item fails with 769.
int32_t UnpackBytes(UnpackState* state, void* destination, int32_t max, RecordMemoryGlobals* memory);
// The next byte run as a string (empty when there is none).
std::string UnpackByteString(UnpackState* state, RecordMemoryGlobals* memory);
int32_t MeasureUnpackedData(const UnpackState* state);
// The number of values (numbers and byte runs) left in the item.
int64_t CountUnpackedValues(const UnpackState* state);
// The same, counting no further than limit (the answer is at most limit): what a check that the
// item holds enough values for a count needs, without walking the rest of a long item.
int64_t CountUnpackedValuesUpTo(const UnpackState* state, int64_t limit);

// Handlers and passes.
int16_t DefaultReadDataKey(StyledDoc doc, int16_t key, const uint8_t* data, int32_t* elementInfo,
                           void* context, int32_t length);
int16_t DefaultWriteDataKey(StyledDoc doc, int16_t key, RecordArray buffer, int32_t* elementInfo,
                            void* context, int32_t* progress);
DataKeyHandler* FindDataKeyHandler(RecordArray handlers, int16_t key, int32_t* index);
RecordArray CopyDataKeyHandlers(StyledTextGlobals* globals, const int16_t* keys, int32_t count);
int16_t ReportDataError(StyledDoc doc, RecordArray handlers, int16_t error, int16_t writing,
                        RecordArray buffer);
int16_t WriteStyledDoc(StyledDoc doc, int32_t* position, const int16_t* keys, int32_t keyCount,
                       StyledIOProc io, void* reference, int32_t selector);
int16_t ReadStyledDoc(StyledDoc doc, int32_t* position, const int16_t* keys, int32_t keyCount,
                      StyledIOProc io, void* reference);
void RebuildStyledDocAfterRead(StyledDoc doc, RecordArray handlers);

// I/O procedures over a CStream_AC given as the reference: the engine's file procedures, used
// when neither the caller nor a handler supplies one.
int16_t ReadFileIOProc(void* data, int16_t verb, int32_t* position, int32_t* length, void* reference);
int16_t WriteFileIOProc(void* data, int16_t verb, int32_t* position, int32_t* length,
                        void* reference);

// The keys the program's text object stores.
extern const int16_t kTextObjectKeys[13];
