// The styled-text engine's memory: record arrays (blocks of fixed-size records with a header),
// the one memory-globals record that owns them all, owner ids by which a document's arrays are
// found again, purging, and the try frames through which engine errors travel.
//
// Engine errors are C++ exceptions (CException_AC carrying the 16-bit engine code). A try frame is
// a scope object: pushing it links it into the chain, an engine throw unlinks the innermost frame
// and unwinds to the code that holds it. With no frame pushed, an error goes to the error
// procedure or the failure procedure; the default failure procedure fails the call with the
// error (it never ends the program), so the caller reports it and no work is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"

struct RecordMemoryGlobals;
struct RecordArrayBlock;
// A record array: a header and records of one fixed size. Records are indexed from 0.
using RecordArray = RecordArrayBlock*;

// Engine error codes (16-bit).
enum : int16_t {
  kStyledNoErr = 0,
  kStyledMemFull = -108,
  kStyledEOF = -39,
  kStyledPurgeShort = 257,
  kStyledNoTryFrame = 522,
  kStyledNoHandler = 768,
  kStyledBadData = 769,
  kStyledStopReading = 1023,
  kStyledGlobalsChanged = 1027,
  kStyledNoWriteProc = 1028,
};

// Bytes of the fixed header that starts every record array's block (counted in the memory total).
constexpr int32_t kRecordArrayHeaderSize = 48;
constexpr int32_t kMasterListGrowth = 256;       // slots added when the master list is full
constexpr int32_t kRecordReserveSize = 81920;    // the spare block given up when memory runs short
constexpr int32_t kDefaultPurgeSlack = 65536;
// No single block of the engine may exceed this; a request beyond it fails as out of memory.
constexpr size_t kMaxRecordBlockBytes = size_t(1) << 30;

// Flags word of a record array.
enum : uint16_t {
  kRecordPurgeLevelMask = 0x00FF,
  kRecordReloadCounter = 0x0100,
  kRecordReloadMask = 0x0F00,
  kRecordPurgeProcFlag = 0x2000,
  kRecordPurged = 0x8000,
};

struct RecordArrayBlock {
  uint16_t recordSize = 0;
  int16_t growth = 0;
  int32_t count = 0;
  int32_t room = 0;
  int32_t masterSlot = -1;
  int16_t lockCount = 0;
  uint16_t flags = 0;
  int32_t ownerId = 0;
  int32_t accessCount = 0;
  RecordMemoryGlobals* memory = nullptr;
  uint8_t* records = nullptr;  // room x recordSize bytes; null while purged or empty
};

// One level of the engine's try-frame chain; lives on the stack of the code that pushed it.
class StyledTryFrame {
 public:
  explicit StyledTryFrame(RecordMemoryGlobals* memory);  // PushTryFrame
  ~StyledTryFrame();                                     // pops the frame when still linked
  StyledTryFrame(const StyledTryFrame&) = delete;
  StyledTryFrame& operator=(const StyledTryFrame&) = delete;
  void Pop();  // PopTryFrame for this frame, when still linked

 private:
  friend void PushTryFrame(RecordMemoryGlobals*, StyledTryFrame*);
  friend void PopTryFrame(RecordMemoryGlobals*);
  friend void UnlinkInnermostFrame(RecordMemoryGlobals*);
  RecordMemoryGlobals* fMemory;
  StyledTryFrame* fLink = nullptr;
  bool fLinked = false;
};
using TryFrame = StyledTryFrame;

using StyledFailureProc = void (*)(int16_t code, int32_t detail);
using RecordPurgeProc = int16_t (*)(RecordArray array, RecordMemoryGlobals* memory, int16_t verb);
using FreeMemoryProc = int32_t (*)(RecordMemoryGlobals* memory, RecordArray growing, int32_t wanted);
using StyledErrorProc = int16_t (*)(RecordMemoryGlobals* memory, int16_t code, RecordArray array);
// Allocates, grows or frees (size 0) the records of a block; answers null when memory is short.
using RecordAllocProc = void* (*)(void* block, size_t size);

struct RecordMemoryGlobals {
  uint16_t signature = 0;
  int16_t version = 0;
  std::vector<RecordArray> masterList;  // one slot per live array, null for a free slot
  void* reserve = nullptr;
  int32_t freeSlot = -1;
  int32_t memoryTotal = 0;
  int32_t memoryLimit = 0;
  int32_t purgeSlack = 0;
  StyledFailureProc failureProc = nullptr;
  RecordPurgeProc purgeProc = nullptr;
  FreeMemoryProc freeMemoryProc = nullptr;
  RecordArray reloadableDocs = nullptr;
  int32_t idCounter = 0;
  int32_t currentOwnerId = 0;
  RecordArray lastErrorArray = nullptr;
  StyledTryFrame* tryFrames = nullptr;
  StyledErrorProc errorProc = nullptr;
  int16_t lastError = 0;
  // How record blocks are obtained; realloc by default. Tests replace it to simulate shortage.
  RecordAllocProc allocProc = nullptr;
};

// Set-up.
RecordMemoryGlobals* InitRecordMemory(RecordMemoryGlobals* memory, int32_t limit);
void DisposeRecordMemory(RecordMemoryGlobals* memory);

// Record arrays.
RecordArray NewRecordArray(RecordMemoryGlobals* memory, uint16_t recordSize, int32_t count,
                           int16_t growth, int16_t clear);
RecordArray NewOwnedRecordArray(RecordMemoryGlobals* memory, uint16_t recordSize, int32_t count,
                                int16_t growth, int32_t owner);
RecordArray NewOwnedClearRecordArray(RecordMemoryGlobals* memory, uint16_t recordSize, int32_t count,
                                     int16_t growth, int32_t owner);
int32_t DisposeRecordArray(RecordArray array);
void DisposeRecordArrayIfAny(RecordArray array);
void UnlockAndDisposeRecordArray(RecordArray array);
void DisposeLockedRecordArray(RecordArray array);
int32_t DisposeLockedRecordArrayIfAny(RecordArray array);
void* LockRecordArray(RecordArray array);
void UnlockRecordArray(RecordArray array);
void UnlockRecordArrayFully(RecordArray array);
void* GetRecordPointer(RecordArray array, int32_t index, int16_t unused, int16_t lock);
void GetRecord(RecordArray array, int32_t index, void* destination);
int32_t GetRecordArrayCount(RecordArray array);
uint16_t GetRecordSize(RecordArray array);
int32_t GetRecordArrayByteSize(RecordArray array);
uint32_t GetRecordArrayFlags(RecordArray array);
int16_t GetRecordArrayLockCount(RecordArray array);
int32_t GetRecordArrayOwner(RecordArray array);
RecordMemoryGlobals* GetRecordArrayMemory(RecordArray array);
void SetRecordArrayOwner(RecordArray array, int32_t owner);
void SetRecordArrayPurgeLevel(RecordArray array, uint8_t level, int16_t flag);
void ResizeRecordArray(RecordArray array, int32_t count);
void* AppendRecords(RecordArray array, int32_t n, int16_t clear);
void* InsertRecords(RecordArray array, int32_t index, int32_t n);
void DeleteRecords(RecordArray array, int32_t index, int32_t n);
void CompactRecordArray(RecordArray array);
void ResetRecordArray(RecordArray array, uint16_t recordSize, int16_t growth);
void CopyRecordArray(RecordArray source, RecordArray destination);
RecordArray DuplicateRecordArray(RecordArray array);
RecordArray DuplicateRecordArrayForOwner(RecordArray array, int32_t owner);
void ShiftRecordArrayBytes(RecordArray array, int32_t end, int32_t distance, int32_t start);
// A plain handle holding a copy of the array's records; the array is disposed. Null on an error.
Handle DetachRecordArrayHandle(RecordArray array);

// Owners.
void DisposeOwnerRecordArrays(RecordMemoryGlobals* memory, int32_t owner);
void UnlockOwnerRecordArrays(RecordMemoryGlobals* memory, int32_t owner, int16_t fully);
void UnlockOwnerRecordArraysFully(RecordMemoryGlobals* memory, int32_t owner);
int32_t SumOwnerMemory(RecordMemoryGlobals* memory, int32_t owner, int16_t bytes);
// Runs body with the memory's current owner id set to owner, restoring the id counter after.
class OwnerScope {
 public:
  OwnerScope(RecordMemoryGlobals* memory, int32_t owner);
  ~OwnerScope();
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

 private:
  RecordMemoryGlobals* fMemory;
  int32_t fSaved;
};

// Purging.
int16_t PurgeRecordMemory(RecordMemoryGlobals* memory, int32_t wanted, RecordArray spare);
void ReloadRecordArray(RecordArray array);
RecordArray RegisterRecordArray(RecordMemoryGlobals* memory, RecordArray block);

// Try frames and errors.
void PushTryFrame(RecordMemoryGlobals* memory, StyledTryFrame* frame);
void PopTryFrame(RecordMemoryGlobals* memory);
[[noreturn]] void ThrowStyledError(RecordMemoryGlobals* memory, int16_t code, RecordArray array);
void CheckStyledError(RecordMemoryGlobals* memory, int16_t handled, int16_t code);
int16_t MapFileError(int32_t fileError);
void DefaultFailureProc(int16_t code, int32_t detail);
// The engine code carried by a caught exception (-108 for the standard library's bad_alloc).
int16_t StyledErrorCode(const std::exception& e);

// Memory helpers.
void FillMemory(void* address, int32_t length, uint8_t value);
void MoveMemory(const void* source, void* destination, int32_t length);
bool EqualMemory(const void* a, const void* b, int32_t length);

// Typed access to the records of a locked array.
template <class T>
T* RecordsOf(RecordArray array) {
  return static_cast<T*>(static_cast<void*>(array->records));
}

// Locks an array for a scope.
class RecordLock {
 public:
  explicit RecordLock(RecordArray array) : fArray(array) {
    if (fArray != nullptr) LockRecordArray(fArray);
  }
  ~RecordLock() {
    if (fArray != nullptr) UnlockRecordArray(fArray);
  }
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;

 private:
  RecordArray fArray;
};
