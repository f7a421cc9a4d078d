// Relocatable memory blocks. A Handle points at a master pointer that points at the block, so
// that *h is the block's current address and resizing may move the block. Locking and
// purgeability are recorded (some callers ask) but blocks never move while locked and are never
// purged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using Ptr = char*;
using Handle = char**;

Handle NewHandle(size_t size);               // zero-filled; throws memFullErr when out of memory
Handle NewHandleClear(size_t size);
Handle NewHandleFromBytes(const void* data, size_t size);
void DisposeHandle(Handle h);                // null is allowed
size_t GetHandleSize(Handle h);              // 0 for null
void SetHandleSize(Handle h, size_t size);   // new bytes are zero; throws memFullErr
void HLock(Handle h);
void HUnlock(Handle h);
bool HIsLocked(Handle h);
void HNoPurge(Handle h);
void HPurge(Handle h);
Handle HandToHand(Handle h);                 // a copy
void PtrAndHand(const void* data, Handle h, size_t size);  // appends
// Inserts or removes bytes in the middle (the classic Munger's insert/delete forms).
void HandleInsert(Handle h, size_t offset, const void* data, size_t size);
void HandleDelete(Handle h, size_t offset, size_t size);

// The bytes of a handle as a string, and a new handle holding a string's bytes.
std::string HandleToString(Handle h);
Handle StringToHandle(const std::string& s);

// Owns a handle for a scope.
class CHandleOwner {
 public:
  explicit CHandleOwner(Handle h = nullptr) : fHandle(h) {}
  ~CHandleOwner() { DisposeHandle(fHandle); }
  CHandleOwner(const CHandleOwner&) = delete;
  CHandleOwner& operator=(const CHandleOwner&) = delete;
  Handle Get() const { return fHandle; }
  Handle Release() {
    Handle h = fHandle;
    fHandle = nullptr;
    return h;
  }
  void Reset(Handle h = nullptr) {
    DisposeHandle(fHandle);
    fHandle = h;
  }

 private:
  Handle fHandle;
};

// Locks a handle for a scope and keeps it from being purged.
class LockHandleNoPurge {
 public:
  explicit LockHandleNoPurge(Handle h);
  ~LockHandleNoPurge();
  LockHandleNoPurge(const LockHandleNoPurge&) = delete;
  LockHandleNoPurge& operator=(const LockHandleNoPurge&) = delete;

 private:
  Handle fHandle;
  bool fWasLocked;
};
