/*
 * Implements handles as pointers to the first field of a separately allocated record, which holds
 * the block's address, size and flags. Resizing replaces the block and updates the record, so the
 * handle stays valid while any saved *h may not. Appending, inserting and deleting are built on
 * SetHandleSize, and the lock guard on the lock calls.
 */
#include "Handles.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Exceptions.h"

namespace {

// The master pointer comes first so that a Handle (char**) is the address of the record.
struct MasterRecord {
  char* block;
  // The size asked for; the block itself has at least one byte even when this is 0.
  size_t size;
  int lockCount;
  bool purgeable;
};

MasterRecord* Record(Handle h) { return reinterpret_cast<MasterRecord*>(h); }

}  // namespace

Handle NewHandle(size_t size) {
  auto* rec = static_cast<MasterRecord*>(std::malloc(sizeof(MasterRecord)));
  if (rec == nullptr) ThrowCException(memFullErr);
  // At least one byte is requested because calloc may answer null for 0, which would look like
  // running out of memory.
  rec->block = static_cast<char*>(std::calloc(size == 0 ? 1 : size, 1));
  if (rec->block == nullptr) {
    std::free(rec);
    ThrowCException(memFullErr);
  }
  rec->size = size;
  rec->lockCount = 0;
  rec->purgeable = false;
  return &rec->block;
}

Handle NewHandleClear(size_t size) { return NewHandle(size); }

Handle NewHandleFromBytes(const void* data, size_t size) {
  Handle h = NewHandle(size);
  if (size != 0) std::memcpy(*h, data, size);
  return h;
}

void DisposeHandle(Handle h) {
  if (h == nullptr) return;
  MasterRecord* rec = Record(h);
  std::free(rec->block);
  std::free(rec);
}

size_t GetHandleSize(Handle h) { return h == nullptr ? 0 : Record(h)->size; }

void SetHandleSize(Handle h, size_t size) {
  if (h == nullptr) ThrowCException(nilHandleErr);
  MasterRecord* rec = Record(h);
  if (size == rec->size) return;
  char* grown = static_cast<char*>(std::realloc(rec->block, size == 0 ? 1 : size));
  // A failed realloc leaves the old block in place, and the record has not been changed yet, so
  // the handle keeps its old contents.
  if (grown == nullptr) ThrowCException(memFullErr);
  if (size > rec->size) std::memset(grown + rec->size, 0, size - rec->size);
  rec->block = grown;
  rec->size = size;
}

void HLock(Handle h) {
  if (h != nullptr) ++Record(h)->lockCount;
}
void HUnlock(Handle h) {
  // Clears the whole count, so a single unlock undoes any number of HLock calls.
  if (h != nullptr) Record(h)->lockCount = 0;
}
bool HIsLocked(Handle h) { return h != nullptr && Record(h)->lockCount > 0; }
void HNoPurge(Handle h) {
  if (h != nullptr) Record(h)->purgeable = false;
}
void HPurge(Handle h) {
  if (h != nullptr) Record(h)->purgeable = true;
}

Handle HandToHand(Handle h) {
  if (h == nullptr) ThrowCException(nilHandleErr);
  return NewHandleFromBytes(*h, GetHandleSize(h));
}

void PtrAndHand(const void* data, Handle h, size_t size) {
  size_t old = GetHandleSize(h);
  // The resize may move the block, so *h is read again afterwards and data must not point into
  // this handle's own block.
  SetHandleSize(h, old + size);
  if (size != 0) std::memcpy(*h + old, data, size);
}

void HandleInsert(Handle h, size_t offset, const void* data, size_t size) {
  size_t old = GetHandleSize(h);
  if (offset > old) ThrowCException(paramErr);
  SetHandleSize(h, old + size);
  // The tail shifts after the block has grown, and memmove is needed because the ranges can
  // overlap. Inserting 2 bytes at offset 1 of 4 moves 3 bytes from offset 1 to offset 3.
  std::memmove(*h + offset + size, *h + offset, old - offset);
  if (size != 0) std::memcpy(*h + offset, data, size);
}

void HandleDelete(Handle h, size_t offset, size_t size) {
  size_t old = GetHandleSize(h);
  // Comparing with old - offset avoids the wraparound that offset + size could suffer.
  if (offset > old || size > old - offset) ThrowCException(paramErr);
  // The tail must move down before the shrink, which would otherwise cut it off.
  std::memmove(*h + offset, *h + offset + size, old - offset - size);
  SetHandleSize(h, old - size);
}

std::string HandleToString(Handle h) {
  if (h == nullptr) return {};
  return std::string(*h, GetHandleSize(h));
}

Handle StringToHandle(const std::string& s) { return NewHandleFromBytes(s.data(), s.size()); }

// The earlier lock state is taken before HLock changes it.
LockHandleNoPurge::LockHandleNoPurge(Handle h) : fHandle(h), fWasLocked(HIsLocked(h)) {
  HLock(h);
  HNoPurge(h);
}

LockHandleNoPurge::~LockHandleNoPurge() {
  // Since HUnlock clears every lock, an inner guard leaves the handle locked for whoever locked it
  // first.
  if (!fWasLocked) HUnlock(fHandle);
}
