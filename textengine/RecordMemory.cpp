/*
 * Keeps growable arrays of fixed-size records for one memory-globals record, which lists them in
 * masterList and counts their bytes in memoryTotal. Creation, growth and reset take their blocks
 * from a shared loop that, on shortage, gives up a reserve block and purges other arrays before it
 * fails. Locking an array first reloads it if it was purged, and a non-zero lock count keeps the
 * purge pass away from it. The purging and reloading itself is done by the installed purgeProc,
 * called with verb 1 to purge, 2 to reload and 3 when a purged array is disposed or reset. Errors
 * are thrown as CException_AC after unlinking the innermost try frame, so a function that catches
 * and throws again passes the error on to its caller's frame. InitRecordMemory must run before
 * anything else here.
 */
#include "textengine/RecordMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Callers here request at least 1 byte, because a size of 0 means "free the block" in the
// RecordAllocProc contract.
void* DefaultAllocProc(void* block, size_t size) { return std::realloc(block, size); }

// Multiplies in 64 bits: a 32-bit count times a 16-bit record size can pass INT32_MAX, and
// ObtainBlock must see the true size to refuse it.
int64_t BytesFor(int64_t records, int64_t recordSize) { return records * recordSize; }

bool IsPurged(RecordArray array) { return (array->flags & kRecordPurged) != 0; }

// The records part of a block, as counted in the memory total.
int32_t RecordBytes(RecordArray array) {
  // A purged array counts as 0, so disposing or resetting it does not deduct its records from
  // memoryTotal a second time.
  return IsPurged(array) ? 0 : int32_t(BytesFor(array->room, array->recordSize));
}

// Allocates or grows a records buffer, running the memory-shortage loop: give up the reserve,
// purge, try again. Throws -108 when nothing more can be freed.
uint8_t* ObtainBlock(RecordMemoryGlobals* memory, uint8_t* old, int64_t bytes, RecordArray spare) {
  // On success the caller must store the returned pointer, since a grown block may have moved, and
  // must adjust memoryTotal. When realloc fails the old block is left untouched, so a throw from
  // here leaves the caller's array usable.
  for (;;) {
    void* p = nullptr;
    if (bytes >= 0 && size_t(bytes) <= kMaxRecordBlockBytes) {
      RecordAllocProc alloc = memory->allocProc != nullptr ? memory->allocProc : DefaultAllocProc;
      p = alloc(old, size_t(std::max<int64_t>(bytes, 1)));
    }
    if (p != nullptr) return static_cast<uint8_t*>(p);
    // With the reserve already gone there is nothing left to give up. A negative or oversized
    // request fails here at once, without wasting the reserve or purging for a size that can never
    // be granted.
    if (memory->reserve == nullptr || bytes < 0 || size_t(bytes) > kMaxRecordBlockBytes)
      ThrowStyledError(memory, kStyledMemFull, spare);
    std::free(memory->reserve);
    memory->reserve = nullptr;
    memory->memoryTotal -= kRecordReserveSize;
    // Asks for the failed size plus the slack: a 100000-byte request with the default slack asks
    // for 165536 bytes. The sum is clamped because the parameter is 32 bits wide.
    int16_t err = PurgeRecordMemory(memory, int32_t(std::min<int64_t>(
                                                int64_t(memory->purgeSlack) + bytes, INT32_MAX)),
                                    spare);
    if (err != 0) ThrowStyledError(memory, err, spare);
    // The shortage is being handled, so an error left by the purge must not look like the result
    // of this allocation.
    memory->lastError = 0;
  }
}

// After a successful allocation: take the reserve back and keep the total under the limit.
void AfterAllocation(RecordMemoryGlobals* memory, RecordArray made) {
  if (memory->reserve == nullptr) memory->reserve = std::malloc(kRecordReserveSize);
  if (memory->memoryTotal > memory->memoryLimit) {
    // Aims below the limit by the slack, so that the next small allocation does not purge again.
    // With a total of 1000000, a limit of 900000 and a slack of 65536, it asks for 165536 bytes.
    int64_t wanted = int64_t(memory->memoryTotal) + memory->purgeSlack - memory->memoryLimit;
    // The result is ignored: the allocation has already succeeded, and the limit is a goal rather
    // than a reason to fail. The new array is spared because its caller is about to use it.
    PurgeRecordMemory(memory, int32_t(std::min<int64_t>(wanted, INT32_MAX)), made);
  }
}

// The code of the exception being handled; exceptions that are not engine errors pass on.
int16_t CurrentStyledError() {
  // Rethrows the active exception to sort it by type, so this may only be called from inside a
  // catch block. Some callers ignore the result and call it just to let foreign exceptions
  // through.
  try {
    throw;
  } catch (const CException_AC& e) {
    return int16_t(e.GetError());
  } catch (const std::bad_alloc&) {
    return kStyledMemFull;
  }
}

void FreeBlock(RecordArray array) {
  std::free(array->records);
  array->records = nullptr;
}

}  // namespace

// ---- try frames -------------------------------------------------------------------------------

StyledTryFrame::StyledTryFrame(RecordMemoryGlobals* memory) : fMemory(memory) {
  PushTryFrame(memory, this);
}

StyledTryFrame::~StyledTryFrame() { Pop(); }

// Does nothing when a throw or PopTryFrame has already unlinked the frame, which lets the
// destructor run after either. A frame that is not the innermost is searched for and cut out of
// the middle of the chain.
void StyledTryFrame::Pop() {
  if (!fLinked) return;
  if (fMemory->tryFrames == this) {
    fMemory->tryFrames = fLink;
  } else {
    for (StyledTryFrame* f = fMemory->tryFrames; f != nullptr; f = f->fLink) {
      if (f->fLink == this) {
        f->fLink = fLink;
        break;
      }
    }
  }
  fLinked = false;
  fLink = nullptr;
}

void PushTryFrame(RecordMemoryGlobals* memory, StyledTryFrame* frame) {
  frame->fLink = memory->tryFrames;
  memory->tryFrames = frame;
  frame->fLinked = true;
  // Each new frame starts with no error recorded, so code that catches under it can tell an engine
  // error from a plain bad_alloc, which sets no lastError.
  memory->lastError = 0;
}

// Needs a non-empty chain. Clearing fLinked is what stops the frame's destructor from unlinking it
// again during unwinding.
void UnlinkInnermostFrame(RecordMemoryGlobals* memory) {
  StyledTryFrame* f = memory->tryFrames;
  memory->tryFrames = f->fLink;
  f->fLinked = false;
  f->fLink = nullptr;
}

// Popping an empty chain is itself reported, as kStyledNoTryFrame. The default failure procedure
// turns that into an exception, since it gets a detail of 0.
void PopTryFrame(RecordMemoryGlobals* memory) {
  if (memory->tryFrames != nullptr) {
    UnlinkInnermostFrame(memory);
    return;
  }
  if (memory->errorProc != nullptr) {
    memory->errorProc(memory, kStyledNoTryFrame, nullptr);
  } else if (memory->failureProc != nullptr) {
    memory->failureProc(kStyledNoTryFrame, 0);
  }
}

void ThrowStyledError(RecordMemoryGlobals* memory, int16_t code, RecordArray array) {
  memory->lastError = code;
  memory->lastErrorArray = array;
  if (memory->tryFrames != nullptr) {
    // The frame is unlinked before the throw, so a second throw from the catching function reaches
    // the next frame out instead of the same one.
    UnlinkInnermostFrame(memory);
    throw CException_AC(code);
  }
  // No frame: the error procedure or the failure procedure hears of it first; the call still
  // fails, so that the caller can report the error.
  if (memory->errorProc != nullptr) {
    memory->errorProc(memory, code, array);
  } else if (memory->failureProc != nullptr) {
    // The original code travels as the detail. DefaultFailureProc prefers a non-zero detail, so a
    // -108 arrives as -108 and not as 522.
    memory->failureProc(kStyledNoTryFrame, code);
  }
  throw CException_AC(code);
}

// Lets 0 and the one code the caller deals with itself pass, and throws any other.
// ReloadRecordArray uses it to keep -108 for its own retry loop.
void CheckStyledError(RecordMemoryGlobals* memory, int16_t handled, int16_t code) {
  if (code != 0 && code != handled) ThrowStyledError(memory, code, nullptr);
}

int16_t StyledErrorCode(const std::exception& e) {
  if (auto* c = dynamic_cast<const CException_AC*>(&e)) return int16_t(c->GetError());
  // Whatever is not a CException_AC is reported as out of memory, not just bad_alloc.
  return kStyledMemFull;
}

void DefaultFailureProc(int16_t code, int32_t detail) {
  // The failure reaches the caller as an exception carrying the original error when there is one.
  throw CException_AC(detail != 0 ? detail : code);
}

// Folds file errors into a smaller set: -61 becomes -54 and -40 becomes -39, which is kStyledEOF.
// A code not listed, positive ones included, becomes -36.
int16_t MapFileError(int32_t fileError) {
  switch (fileError) {
    case 0: return 0;
    case -61: case -54: return -54;
    case -45: return -45;
    case -44: return -44;
    case -40: case -39: return -39;
    case -38: return -38;
    case -34: case -33: return -34;
    default: return -36;
  }
}

// ---- set-up -----------------------------------------------------------------------------------

RecordMemoryGlobals* InitRecordMemory(RecordMemoryGlobals* memory, int32_t limit) {
  *memory = RecordMemoryGlobals{};
  memory->signature = 0x7777;
  memory->failureProc = DefaultFailureProc;
  memory->allocProc = DefaultAllocProc;
  // Gives the set-up code a frame to unlink on failure, so the first throw is caught below before
  // the error or failure procedure is told.
  StyledTryFrame frame(memory);
  try {
    memory->masterList.assign(kMasterListGrowth, nullptr);
    memory->reserve = std::malloc(kRecordReserveSize);
    if (memory->reserve == nullptr) ThrowStyledError(memory, kStyledMemFull, nullptr);
  } catch (...) {
    CurrentStyledError();
    // Frees the master list and the reserve before the error leaves, so a failed set-up holds no
    // memory.
    DisposeRecordMemory(memory);
    ThrowStyledError(memory, kStyledMemFull, nullptr);
  }
  memory->version = 143;
  memory->freeSlot = 0;
  memory->idCounter = 1;
  memory->currentOwnerId = 1;
  memory->purgeSlack = kDefaultPurgeSlack;
  // Starts at 81920 + 256 * 4 = 82944 bytes. A master-list slot is counted as 4 bytes whatever the
  // size of a pointer.
  memory->memoryTotal = kRecordReserveSize + kMasterListGrowth * 4;
  // A limit of 0 means no practical limit.
  memory->memoryLimit = limit != 0 ? limit : INT32_MAX;
  frame.Pop();
  return memory;
}

// Frees the arrays directly, locked or not, without calling purgeProc or updating memoryTotal.
// Every RecordArray of these globals is dangling afterwards.
void DisposeRecordMemory(RecordMemoryGlobals* memory) {
  std::free(memory->reserve);
  memory->reserve = nullptr;
  for (RecordArray& a : memory->masterList) {
    if (a == nullptr) continue;
    FreeBlock(a);
    delete a;
    a = nullptr;
  }
  memory->masterList.clear();
  memory->masterList.shrink_to_fit();
  // No slot is free in the emptied list, so a later registration would have to grow it first.
  memory->freeSlot = -1;
}

RecordArray RegisterRecordArray(RecordMemoryGlobals* memory, RecordArray block) {
  // freeSlot is the lowest free slot, or -1 when the list is full. A full list of 256 grows to
  // 512, slot 256 becomes the free one and memoryTotal rises by 1024.
  if (memory->freeSlot < 0) {
    size_t old = memory->masterList.size();
    try {
      memory->masterList.resize(old + kMasterListGrowth, nullptr);
    } catch (const std::bad_alloc&) {
      ThrowStyledError(memory, kStyledMemFull, nullptr);
    }
    memory->memoryTotal += kMasterListGrowth * 4;
    memory->freeSlot = int32_t(old);
  }
  int32_t slot = memory->freeSlot;
  memory->masterList[size_t(slot)] = block;
  block->masterSlot = slot;
  memory->freeSlot = -1;
  // The search can start just after the slot taken, because no lower slot was free.
  for (size_t i = size_t(slot) + 1; i < memory->masterList.size(); ++i) {
    if (memory->masterList[i] == nullptr) {
      memory->freeSlot = int32_t(i);
      break;
    }
  }
  return block;
}

// ---- record arrays ----------------------------------------------------------------------------

RecordArray NewRecordArray(RecordMemoryGlobals* memory, uint16_t recordSize, int32_t count,
                           int16_t growth, int16_t clear) {
  // The block gets room for count + growth records: 10 records of 20 bytes with a growth of 5 take
  // 300 bytes, and 348 with the header are added to the total.
  Require(count >= 0 && growth >= 0);
  int64_t bytes = BytesFor(int64_t(count) + growth, recordSize);
  RecordArray array = nullptr;
  StyledTryFrame frame(memory);
  try {
    array = new RecordArrayBlock;
    array->memory = memory;
    // No array has to be spared from purging: this one is not in the master list yet, so the purge
    // pass cannot find it.
    array->records = ObtainBlock(memory, nullptr, bytes, nullptr);
    if (clear != 0) std::memset(array->records, 0, size_t(std::max<int64_t>(bytes, 1)));
    memory->memoryTotal += int32_t(bytes) + kRecordArrayHeaderSize;
    RegisterRecordArray(memory, array);
  } catch (...) {
    int16_t code = CurrentStyledError();
    if (array != nullptr) {
      // Records without a master slot mean that registration failed after the total was raised, so
      // the bytes are taken off again. If the block itself was never obtained, nothing had been
      // added.
      if (array->masterSlot < 0 && array->records != nullptr)
        memory->memoryTotal -= int32_t(bytes) + kRecordArrayHeaderSize;
      FreeBlock(array);
      delete array;
    }
    // Prefers the engine's recorded code. A bad_alloc from new records none, and then the code
    // from the caught exception is used.
    ThrowStyledError(memory, memory->lastError != 0 ? memory->lastError : code, nullptr);
  }
  array->recordSize = recordSize;
  array->count = count;
  array->room = count + growth;
  array->growth = growth;
  array->lockCount = 0;
  array->accessCount = 0;
  // Sets purge level 128 with no other flag, so the purge pass reaches a new array only after
  // those with lower levels.
  array->flags = 128;
  array->ownerId = memory->currentOwnerId;
  frame.Pop();
  AfterAllocation(memory, array);
  return array;
}

RecordArray NewOwnedRecordArray(RecordMemoryGlobals* memory, uint16_t recordSize, int32_t count,
                                int16_t growth, int32_t owner) {
  RecordArray a = NewRecordArray(memory, recordSize, count, growth, 0);
  a->ownerId = owner;
  return a;
}

RecordArray NewOwnedClearRecordArray(RecordMemoryGlobals* memory, uint16_t recordSize, int32_t count,
                                     int16_t growth, int32_t owner) {
  RecordArray a = NewRecordArray(memory, recordSize, count, growth, 1);
  a->ownerId = owner;
  return a;
}

int32_t DisposeRecordArray(RecordArray array) {
  RecordMemoryGlobals* memory = array->memory;
  // The purgeProc hears of the end of a purged array while the array can still be read, so the
  // call must come before the block is deleted.
  if (IsPurged(array) && memory->purgeProc != nullptr) memory->purgeProc(array, memory, 3);
  memory->memoryTotal -= kRecordArrayHeaderSize + RecordBytes(array);
  FreeBlock(array);
  // The slot is cleared only if it still points to this array, and freeSlot moves down when this
  // slot is lower, which keeps it the lowest free one.
  int32_t slot = array->masterSlot;
  if (slot >= 0 && size_t(slot) < memory->masterList.size() &&
      memory->masterList[size_t(slot)] == array) {
    memory->masterList[size_t(slot)] = nullptr;
    if (memory->freeSlot < 0 || slot < memory->freeSlot) memory->freeSlot = slot;
  }
  // Avoids leaving a dangling pointer to the array in the error record.
  if (memory->lastErrorArray == array) memory->lastErrorArray = nullptr;
  delete array;
  return 0;
}

void DisposeRecordArrayIfAny(RecordArray array) {
  if (array != nullptr) DisposeRecordArray(array);
}

void UnlockAndDisposeRecordArray(RecordArray array) {
  UnlockRecordArray(array);
  DisposeRecordArray(array);
}

void DisposeLockedRecordArray(RecordArray array) {
  UnlockRecordArrayFully(array);
  DisposeRecordArray(array);
}

int32_t DisposeLockedRecordArrayIfAny(RecordArray array) {
  if (array != nullptr) DisposeLockedRecordArray(array);
  return 0;
}

// Reloads before counting the lock, so a failed reload throws with the lock count unchanged. The
// pointer holds until the block is resized, compacted or reset; the lock prevents purging, not
// those moves.
void* LockRecordArray(RecordArray array) {
  ReloadRecordArray(array);
  ++array->lockCount;
  ++array->accessCount;
  return array->records;
}

void UnlockRecordArray(RecordArray array) {
  // Stops at zero, so an extra unlock cannot cancel a lock taken later.
  if (array->lockCount > 0) --array->lockCount;
}

void UnlockRecordArrayFully(RecordArray array) { array->lockCount = 0; }

void* GetRecordPointer(RecordArray array, int32_t index, int16_t, int16_t lock) {
  if (lock != 0) LockRecordArray(array);
  // Index may equal room, which gives the address just past the last record. With lock zero
  // nothing is reloaded, so the array must already be in memory.
  Require(index >= 0 && index <= array->room);
  return array->records + size_t(index) * array->recordSize;
}

// Copies one record out without leaving a lock. Unlike GetRecordPointer it accepts only records in
// use, so index must be below count.
void GetRecord(RecordArray array, int32_t index, void* destination) {
  ReloadRecordArray(array);
  Require(index >= 0 && index < array->count);
  std::memcpy(destination, array->records + size_t(index) * array->recordSize, array->recordSize);
}

int32_t GetRecordArrayCount(RecordArray array) { return array->count; }
uint16_t GetRecordSize(RecordArray array) { return array->recordSize; }
int32_t GetRecordArrayByteSize(RecordArray array) {
  return int32_t(BytesFor(array->count, array->recordSize));
}
uint32_t GetRecordArrayFlags(RecordArray array) { return array->flags; }
int16_t GetRecordArrayLockCount(RecordArray array) { return array->lockCount; }
int32_t GetRecordArrayOwner(RecordArray array) { return array->ownerId; }
RecordMemoryGlobals* GetRecordArrayMemory(RecordArray array) { return array->memory; }
void SetRecordArrayOwner(RecordArray array, int32_t owner) { array->ownerId = owner; }

// Replaces the low 8 bits and the purgeProc flag and keeps the other flags. Level 64 with the flag
// on turns 0x0080 into 0x2040. Lower levels are purged sooner.
void SetRecordArrayPurgeLevel(RecordArray array, uint8_t level, int16_t flag) {
  uint16_t f = uint16_t((array->flags & ~kRecordPurgeLevelMask) | level);
  if (flag != 0) {
    f |= kRecordPurgeProcFlag;
  } else {
    f &= uint16_t(~kRecordPurgeProcFlag);
  }
  array->flags = f;
}

void ResizeRecordArray(RecordArray array, int32_t count) {
  Require(count >= 0);
  if (count == array->count) return;
  // A purged array has no block to resize, so only the numbers change and memoryTotal stays as it
  // is.
  if (IsPurged(array)) {
    array->room = count;
    array->count = count;
    return;
  }
  if (count > array->room) {
    RecordMemoryGlobals* memory = array->memory;
    // Growing adds spare room beyond the new count, so that repeated appends do not reallocate
    // each time. With a growth of 16, going from a room of 10 to 12 records gives a room of 28.
    // Shrinking keeps the block, and CompactRecordArray gives the spare room back.
    int64_t newRoom = int64_t(count) + array->growth;
    if (newRoom > INT32_MAX) ThrowStyledError(memory, kStyledMemFull, array);
    int64_t bytes = BytesFor(newRoom, array->recordSize);
    StyledTryFrame frame(memory);
    try {
      array->records = ObtainBlock(memory, array->records, bytes, array);
    } catch (...) {
      int16_t code = CurrentStyledError();
      ThrowStyledError(memory, memory->lastError != 0 ? memory->lastError : code, array);
    }
    // Must come before room is updated, since the old size is worked out from it. Count and room
    // change only after the block is obtained, so a failure leaves the array as it was.
    memory->memoryTotal += int32_t(bytes - BytesFor(array->room, array->recordSize));
    array->room = int32_t(newRoom);
    frame.Pop();
    AfterAllocation(memory, array);
  }
  array->count = count;
}

namespace {

// Grows the array by n records and leaves it locked once more than before. A lock the caller
// holds is given up while the block may move, and taken back when growing fails.
void GrowLocked(RecordArray array, int32_t n) {
  // An unlocked array ends with a lock count of 1; one locked once goes 1, 0, 1 and ends where it
  // began.
  bool gaveUpLock = array->lockCount > 0;
  if (gaveUpLock) --array->lockCount;
  try {
    ResizeRecordArray(array, array->count + n);
  } catch (...) {
    if (gaveUpLock) ++array->lockCount;
    throw;
  }
  LockRecordArray(array);
}

}  // namespace

// Returns the first new record in a block left locked, so the caller has to unlock it, even when n
// is 0. New records hold leftover bytes unless clear is set.
void* AppendRecords(RecordArray array, int32_t n, int16_t clear) {
  Require(n >= 0);
  int32_t first = array->count;
  GrowLocked(array, n);
  // Computed after growing, because the block may have moved.
  uint8_t* p = array->records + size_t(first) * array->recordSize;
  if (clear != 0 && n > 0) std::memset(p, 0, size_t(n) * array->recordSize);
  return p;
}

void* InsertRecords(RecordArray array, int32_t index, int32_t n) {
  Require(index >= 0 && index <= array->count && n >= 0);
  if (index == array->count) return AppendRecords(array, n, 0);
  int32_t oldCount = array->count;
  GrowLocked(array, n);
  size_t size = array->recordSize;
  uint8_t* p = array->records + size_t(index) * size;
  // Moves the tail up, with memmove because the ranges can overlap. Inserting 3 records at index 2
  // of 5 moves records 2 to 4 to 5 to 7. The gap keeps its old bytes, so the caller must fill it.
  std::memmove(p + size_t(n) * size, p, size_t(oldCount - index) * size);
  return p;
}

void DeleteRecords(RecordArray array, int32_t index, int32_t n) {
  // Zero records are accepted with any index, since the range check comes later.
  if (n == 0) return;
  ReloadRecordArray(array);
  Require(index >= 0 && n > 0 && int64_t(index) + n <= array->count);
  size_t size = array->recordSize;
  uint8_t* p = array->records + size_t(index) * size;
  // Closes the gap: deleting 3 records at index 2 of 8 moves records 5 to 7 down to 2. Room stays
  // the same.
  std::memmove(p, p + size_t(n) * size, size_t(array->count - index - n) * size);
  array->count -= n;
}

void CompactRecordArray(RecordArray array) {
  if (array->count >= array->room || IsPurged(array)) return;
  RecordMemoryGlobals* memory = array->memory;
  int64_t bytes = BytesFor(array->count, array->recordSize);
  RecordAllocProc alloc = memory->allocProc != nullptr ? memory->allocProc : DefaultAllocProc;
  // Calls the allocator directly, so a failure throws at once without using the reserve or
  // purging. The block may move even if locked, so earlier pointers into it are invalid. An empty
  // array keeps a 1-byte block.
  void* p = alloc(array->records, size_t(std::max<int64_t>(bytes, 1)));
  if (p == nullptr) ThrowStyledError(memory, kStyledMemFull, array);
  array->records = static_cast<uint8_t*>(p);
  memory->memoryTotal -= int32_t(BytesFor(array->room - array->count, array->recordSize));
  array->room = array->count;
}

void ResetRecordArray(RecordArray array, uint16_t recordSize, int16_t growth) {
  RecordMemoryGlobals* memory = array->memory;
  if (IsPurged(array)) {
    if (memory->purgeProc != nullptr) memory->purgeProc(array, memory, 3);
    // Clearing the flag and the room makes the old size count as 0, so the whole new block is
    // added to the total.
    array->flags &= uint16_t(~kRecordPurged);
    array->room = 0;
  }
  // Taken before recordSize and room change, as it depends on both.
  int32_t oldBytes = RecordBytes(array);
  int64_t bytes = BytesFor(growth, recordSize);
  array->records = ObtainBlock(memory, array->records, bytes, array);
  memory->memoryTotal += int32_t(bytes) - oldBytes;
  array->recordSize = recordSize;
  array->growth = growth;
  array->count = 0;
  array->room = growth;
}

void CopyRecordArray(RecordArray source, RecordArray destination) {
  if (source == destination) return;
  ReloadRecordArray(source);
  ReloadRecordArray(destination);
  // Re-declare the destination's block in records of the source's size, then size it.
  int64_t blockBytes = BytesFor(destination->room, destination->recordSize);
  // Reuses the destination's bytes under the new record size: 10 records of 12 bytes become room
  // for 15 records of 8. The count is cut to fit, so the resize below sees consistent numbers.
  destination->recordSize = source->recordSize;
  destination->room = source->recordSize == 0 ? 0 : int32_t(blockBytes / source->recordSize);
  if (destination->count > destination->room) destination->count = destination->room;
  // The records are copied in full: a larger room than the count would leave stale bytes unseen.
  ResizeRecordArray(destination, source->count);
  // Sizing the destination may have purged the source, so locking reloads it, and the lock then
  // protects it while the destination is locked.
  LockRecordArray(source);
  LockRecordArray(destination);
  if (source->count > 0)
    std::memcpy(destination->records, source->records,
                size_t(BytesFor(source->count, source->recordSize)));
  UnlockRecordArray(destination);
  UnlockRecordArray(source);
}

// The copy has the same record size, count and growth, but belongs to the current owner and starts
// with purge level 128. The source is locked only after the copy is made and is reloaded if that
// purged it.
RecordArray DuplicateRecordArray(RecordArray array) {
  ReloadRecordArray(array);
  RecordArray copy =
      NewRecordArray(array->memory, array->recordSize, array->count, array->growth, 0);
  LockRecordArray(array);
  LockRecordArray(copy);
  if (array->count > 0)
    std::memcpy(copy->records, array->records, size_t(BytesFor(array->count, array->recordSize)));
  UnlockRecordArray(copy);
  UnlockRecordArray(array);
  return copy;
}

RecordArray DuplicateRecordArrayForOwner(RecordArray array, int32_t owner) {
  RecordArray copy = DuplicateRecordArray(array);
  // An owner of 0 means the owner of the source array.
  copy->ownerId = owner != 0 ? owner : array->ownerId;
  return copy;
}

void ShiftRecordArrayBytes(RecordArray array, int32_t end, int32_t distance, int32_t start) {
  if (start == end) return;
  // Offsets count from the start of the 48-byte header, so record 0 begins at 48, and end is
  // exclusive. With 10-byte records, start 58, end 68 and distance 10 copy record 1 over record 2.
  // Count does not change, and the records must already be in memory.
  int64_t blockEnd = kRecordArrayHeaderSize + BytesFor(array->room, array->recordSize);
  Require(start >= kRecordArrayHeaderSize && end >= start && end <= blockEnd &&
          start + distance >= kRecordArrayHeaderSize && end + distance <= blockEnd);
  uint8_t* base = array->records - kRecordArrayHeaderSize;
  std::memmove(base + start + distance, base + start, size_t(end - start));
}

Handle DetachRecordArrayHandle(RecordArray array) {
  try {
    ReloadRecordArray(array);
    // Copies the records in use, not the spare room. The array is disposed only after the copy is
    // made.
    Handle h = NewHandleFromBytes(array->records, size_t(GetRecordArrayByteSize(array)));
    DisposeLockedRecordArray(array);
    return h;
  } catch (...) {
    CurrentStyledError();
    return nullptr;
  }
}

// ---- owners -----------------------------------------------------------------------------------

void DisposeOwnerRecordArrays(RecordMemoryGlobals* memory, int32_t owner) {
  // An owner of 0 selects all arrays, here and in the two functions below. Disposing clears slots
  // without shifting them, so the index stays valid.
  for (size_t i = 0; i < memory->masterList.size(); ++i) {
    RecordArray a = memory->masterList[i];
    if (a == nullptr || (owner != 0 && a->ownerId != owner)) continue;
    DisposeLockedRecordArray(a);
  }
}

void UnlockOwnerRecordArrays(RecordMemoryGlobals* memory, int32_t owner, int16_t fully) {
  for (RecordArray a : memory->masterList) {
    if (a == nullptr || (owner != 0 && a->ownerId != owner)) continue;
    if (fully != 0) {
      UnlockRecordArrayFully(a);
    } else {
      UnlockRecordArray(a);
    }
  }
}

void UnlockOwnerRecordArraysFully(RecordMemoryGlobals* memory, int32_t owner) {
  UnlockOwnerRecordArrays(memory, owner, 1);
}

// Adds up record bytes when bytes is non-zero, and record counts otherwise. Headers and spare room
// are left out, while purged arrays still count. The sum is capped at INT32_MAX.
int32_t SumOwnerMemory(RecordMemoryGlobals* memory, int32_t owner, int16_t bytes) {
  int64_t sum = 0;
  for (RecordArray a : memory->masterList) {
    if (a == nullptr || (owner != 0 && a->ownerId != owner)) continue;
    sum += bytes != 0 ? BytesFor(a->count, a->recordSize) : a->count;
  }
  return int32_t(std::min<int64_t>(sum, INT32_MAX));
}

OwnerScope::OwnerScope(RecordMemoryGlobals* memory, int32_t owner)
    : fMemory(memory), fSaved(memory->currentOwnerId) {
  memory->currentOwnerId = owner;
}

// The destructor also runs when an exception leaves the scope, so the old owner id comes back and
// scopes can nest.
OwnerScope::~OwnerScope() { fMemory->currentOwnerId = fSaved; }

// ---- purging ----------------------------------------------------------------------------------

int16_t PurgeRecordMemory(RecordMemoryGlobals* memory, int32_t wanted, RecordArray spare) {
  int64_t freed = 0;
  if (memory->freeMemoryProc != nullptr) {
    int32_t r = memory->freeMemoryProc(memory, spare, wanted);
    // freeMemoryProc reports the bytes it freed, and they are deducted here. The purgeProc must
    // instead lower memoryTotal itself, because its gain is measured from the change.
    memory->memoryTotal -= r;
    freed += r;
    if (freed >= wanted) return 0;
  }
  if (memory->purgeProc == nullptr) return freed == 0 ? 0 : kStyledPurgeShort;
  std::vector<RecordArray> tried;
  // Goes from level 0 upward in steps of 32, so an array of level 100 is first considered at 128.
  // Levels above 224 are not reached.
  for (int level = 0; level <= 224; level += 32) {
    bool again = true;
    while (again) {
      again = false;
      for (RecordArray a : memory->masterList) {
        if (a == nullptr || a == spare) continue;
        int level8 = a->flags & kRecordPurgeLevelMask;
        if (level8 == 255 || level8 > level || a->lockCount != 0) continue;
        // Skips arrays already purged and those in the middle of a reload, whose counter bits are
        // set.
        if ((a->flags & (kRecordPurged | kRecordReloadMask)) != 0) continue;
        // Small blocks are not worth purging: 12 records of 20 bytes, 240 in all, are passed over.
        if (BytesFor(a->room, a->recordSize) < 256) continue;
        if (std::find(tried.begin(), tried.end(), a) != tried.end()) continue;
        // Each array is tried once, even if purging it frees nothing, so the restarted search
        // comes to an end.
        tried.push_back(a);
        int32_t before = memory->memoryTotal;
        int16_t err = memory->purgeProc(a, memory, 1);
        if (err != 0) return err;
        freed += before - memory->memoryTotal;
        if (freed >= wanted) return 0;
        again = true;
        // The search restarts after each purge, because the purgeProc may change the master list
        // and invalidate the loop's iterators.
        break;
      }
    }
  }
  return freed < wanted ? kStyledPurgeShort : 0;
}

void ReloadRecordArray(RecordArray array) {
  if (!IsPurged(array)) return;
  RecordMemoryGlobals* memory = array->memory;
  // Raises the reload counter, so a purge started during the reload leaves this array alone. Both
  // the success and the error path below lower it again.
  array->flags = uint16_t(array->flags + kRecordReloadCounter);
  StyledTryFrame frame(memory);
  try {
    for (;;) {
      // Nothing here clears kRecordPurged or sets the records pointer, so the purgeProc must do
      // both before it returns 0.
      int16_t err = memory->purgeProc != nullptr ? memory->purgeProc(array, memory, 2)
                                                 : int16_t(kStyledMemFull);
      if (err == 0) break;
      CheckStyledError(memory, kStyledMemFull, err);
      // The same shortage loop as in ObtainBlock: give up the reserve, purge other arrays, then
      // ask the purgeProc again.
      if (memory->reserve == nullptr) ThrowStyledError(memory, kStyledMemFull, array);
      std::free(memory->reserve);
      memory->reserve = nullptr;
      memory->memoryTotal -= kRecordReserveSize;
      int64_t want = BytesFor(array->room, array->recordSize) + memory->purgeSlack;
      int16_t perr = PurgeRecordMemory(memory, int32_t(std::min<int64_t>(want, INT32_MAX)), array);
      if (perr != 0) ThrowStyledError(memory, perr, array);
      memory->lastError = 0;
    }
  } catch (...) {
    int16_t code = CurrentStyledError();
    array->flags = uint16_t(array->flags - kRecordReloadCounter);
    ThrowStyledError(memory, code, array);
  }
  frame.Pop();
  AfterAllocation(memory, array);
  array->flags = uint16_t(array->flags - kRecordReloadCounter);
}

// ---- memory helpers ---------------------------------------------------------------------------

void FillMemory(void* address, int32_t length, uint8_t value) {
  if (length > 0) std::memset(address, value, size_t(length));
}

// A negative length treats both pointers as ends: -4 copies the 4 bytes before source to the 4
// bytes before destination. Negating in 64 bits keeps INT32_MIN from overflowing.
void MoveMemory(const void* source, void* destination, int32_t length) {
  if (length > 0) {
    std::memmove(destination, source, size_t(length));
  } else if (length < 0) {
    size_t n = size_t(-int64_t(length));
    std::memmove(static_cast<uint8_t*>(destination) - n, static_cast<const uint8_t*>(source) - n, n);
  }
}

// Compares whole pairs of bytes: a length of 5 checks the first 4, and a length below 2 counts as
// equal.
bool EqualMemory(const void* a, const void* b, int32_t length) {
  if (length < 2) return true;
  return std::memcmp(a, b, size_t(length / 2) * 2) == 0;
}
