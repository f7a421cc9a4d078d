#include "app/BlockStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/BlockJournal.h"
#include "app/StorageErrors.h"
#include "platform/core/Exceptions.h"

namespace {

std::string StreamText(uint16_t id) { return "stream " + std::to_string(id); }

std::string BlockText(uint16_t id, int32_t block) {
  return "block " + std::to_string(block) + " of stream " + std::to_string(id);
}

void PutBig32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
void PutBig16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
uint32_t GetBig32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t GetBig16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Number of data blocks a stream of this length needs: one for every position 0..length.
int64_t BlocksNeeded(int64_t length, int32_t size) { return length / size + 1; }

}  // namespace

BlockStreamRep::BlockStreamRep(CBlockStore& store, uint16_t id, int32_t blockSizeIfNew)
    : fStore(&store), fID(id) {
  // Ids 0 and 1 name the free-space pools: a stream id read from a file that names one is damage.
  if (id < kMainStreamID) FailDamagedDocument(StreamText(id) + " is reserved");
  store.CheckNotFailed();
  BlockLocation header;
  const bool exists = store.Tree().Lookup(KeyOf(0), &header);
  if (exists) {
    ReadStreamHeader();
  } else {
    Require(blockSizeIfNew > 0 && blockSizeIfNew <= 0xFFFF);
    Store();  // a new stream takes space: what a change taken back left to write goes first
    store.NoteStreamMade(id);
    Changing([&] {
      AllocateHeaderBlock();
      fLength = 0;
      fBlockSize = blockSizeIfNew;
      fBlockCount = 0;
      WriteStreamHeader();
    });
  }
  try {
    fBlock.assign(size_t(fBlockSize), 0);
  } catch (const std::bad_alloc&) {
    ThrowCException(memFullErr);
  }
  store.StreamOpened(this);
  // While a change taken back still has old bytes to write back, the stream is opened from its
  // header alone (a sequence taking its state back opens its stream then) and reads its first
  // block when it is first used.
  // While a save reads only the streams that are whole, a stream is opened the same way: one that
  // is then written whole from memory (BlockStreamRep::Overwrite) reads none of its blocks.
  if (exists && (store.IsTakingBackChange() || store.IsReadingWholeStreamsOnly())) return;
  try {
    SetPosition(0);
  } catch (...) {
    store.StreamGone(this, fID);
    throw;
  }
}

BlockStreamRep::~BlockStreamRep() {
  if (fStore == nullptr) return;
  try {
    Flush();
  } catch (...) {
    // Nothing can be reported from here; callers that must know flush explicitly.
  }
  fStore->StreamGone(this, fID);
}

CBlockStore& BlockStreamRep::Store() const {
  Require(fStore != nullptr && fID != 0);
  fStore->CheckUsable();
  return *fStore;
}

CBlockStore& BlockStreamRep::ReadingStore() const {
  Require(fStore != nullptr && fID != 0);
  fStore->CheckReadable();
  return *fStore;
}

template <class F>
void BlockStreamRep::Changing(F f) {
  try {
    f();
  } catch (...) {
    // The tree or this stream may be half changed: only rolling the change back mends them.
    if (fStore != nullptr) fStore->NoteFailure();
    throw;
  }
}

void BlockStreamRep::EnsurePositioned() {
  if (fPosition < 0) SetPosition(fPendingPosition);
}

bool BlockStreamRep::Reload() noexcept {
  fPendingPosition = int32_t(GetPosition());
  fBlockChanged = false;
  fHeaderChanged = false;
  fCurrentBlock = 0;
  fOffsetInBlock = 0;
  fPosition = -1;
  if (fStore == nullptr || fID == 0) return false;
  try {
    BlockLocation header;
    if (!fStore->Tree().Lookup(KeyOf(0), &header)) return false;
    const int32_t size = fBlockSize;
    ReadStreamHeader();
    // The buffer holds one block of the size the stream had; a stream keeps its size for life.
    if (fBlockSize != size) return false;
  } catch (...) {
    return false;
  }
  fPendingPosition = std::min(fPendingPosition, fLength);
  return true;
}

void BlockStreamRep::ReadStreamHeader() {
  // Headers never lie where a change taken back writes old bytes back: reading one needs nothing
  // of that written first.
  Require(fStore != nullptr && fID != 0);
  CBlockStore& store = *fStore;
  BlockLocation location;
  if (!store.Tree().Lookup(KeyOf(0), &location)) FailDamagedDocument(BlockText(fID, 0) + " is missing");
  uint8_t bytes[kStreamHeaderSize];
  store.ReadStreamHeaderBytes(location, bytes);
  const int32_t length = int32_t(GetBig32(bytes));
  const int32_t size = GetBig16(bytes + 4);
  // The data blocks the tree holds must run from 1 without a gap. Their number is the count: files
  // of earlier versions may count fewer (a stream opened but never written counts none while its
  // block 1 exists), and growing the stream must never make a second block of a number.
  int32_t held = 0, last = 0;
  store.Tree().TraverseFrom(KeyOf(1), [&](BlockKey key, const BlockLocation&) {
    if (StreamIDOfKey(key) != fID) return false;
    ++held;
    last = BlockOfKey(key);
    return true;
  });
  CheckStreamShape(fID, length, size, held, last);
  const int32_t count = held;
  fLength = length;
  fBlockSize = size;
  fBlockCount = count;
}

void BlockStreamRep::WriteStreamHeader() {
  const int32_t offset = EnsureInWorkingFile(0, kStreamHeaderSize);
  uint8_t bytes[kStreamHeaderSize];
  PutBig32(bytes, uint32_t(fLength));
  PutBig16(bytes + 4, uint16_t(fBlockSize));
  PutBig16(bytes + 6, uint16_t(fBlockCount));
  Store().WriteWorkingBytes(offset, bytes, kStreamHeaderSize);
  fHeaderChanged = false;
}

void BlockStreamRep::AllocateHeaderBlock() {
  BlockLocation location;
  if (!Store().Tree().Remove(MakeBlockKey(kPoolWorkingFile, kStreamHeaderSize), &location))
    location = BlockLocation{0, 0, Store().TakeWorkingSpace(kStreamHeaderSize)};
  else
    Store().NoteTakenFromPool(location.offset);
  Store().Tree().Insert(KeyOf(0), location);
}

int32_t BlockStreamRep::EnsureInWorkingFile(int32_t block, int32_t size, bool* relocated) {
  BlocksTree& tree = Store().Tree();
  BlockLocation location;
  if (!tree.Lookup(KeyOf(block), &location)) FailDamagedDocument(BlockText(fID, block) + " is missing");
  if (!location.inSavedFile) {
    // A data block is written where it lies: the change's journal notes what it must bring back.
    if (block != 0 || !Store().KeepsUntilChangeEnds(location.offset)) return location.offset;
    // A header that was in the working file before the change goes to fresh space instead, so
    // that a rollback reads every open stream's header again at once, before the journal's old
    // bytes are back; its old place is freed once the change is kept.
    const int32_t offset = Store().TakeChangeSpace(size);
    Store().FreeWhenChangeKept(location, size);
    tree.Update(KeyOf(block), BlockLocation{0, 0, offset});
    return offset;
  }
  // The block still lies in the saved file: that place is listed as no longer used, and the block
  // takes fresh space at the end of the working file.
  const int32_t offset = Store().TakeWorkingSpace(size);
  tree.Insert(MakeBlockKey(kPoolSavedFile, uint16_t(size)), location);
  tree.Update(KeyOf(block), BlockLocation{0, 0, offset});
  if (relocated != nullptr) *relocated = true;
  return offset;
}

void BlockStreamRep::AppendBlocks(int32_t count) {
  if (int64_t(fBlockCount) + count > kMaxDataBlocks)
    FailStorageLimit(kMsgStreamTooLong, StreamText(fID));
  BlocksTree& tree = Store().Tree();
  bool poolEmpty = false;
  for (int32_t k = 0; k < count; ++k) {
    BlockLocation location;
    if (poolEmpty || !tree.Remove(MakeBlockKey(kPoolWorkingFile, uint16_t(fBlockSize)), &location)) {
      poolEmpty = true;
      location = BlockLocation{0, 0, Store().TakeWorkingSpace(fBlockSize)};
    } else {
      Store().NoteTakenFromPool(location.offset);
    }
    tree.Insert(KeyOf(fBlockCount + 1), location);
    fBlockCount += 1;
  }
  fHeaderChanged = true;
  NoteUnflushed();
}

void BlockStreamRep::FreeBlock(int32_t block) {
  BlocksTree& tree = Store().Tree();
  BlockLocation location;
  if (!tree.Remove(KeyOf(block), &location)) return;
  const uint16_t size = uint16_t(block == 0 ? kStreamHeaderSize : fBlockSize);
  if (!location.inSavedFile && Store().MustBringBack(location.offset)) {
    Store().FreeWhenChangeKept(location, size);
    return;
  }
  tree.Insert(MakeBlockKey(location.inSavedFile ? kPoolSavedFile : kPoolWorkingFile, size), location);
}

void BlockStreamRep::FlushBlock() {
  if (!fBlockChanged) return;
  bool relocated = false;
  const int32_t offset = EnsureInWorkingFile(fCurrentBlock, fBlockSize, &relocated);
  // A block written in place: the bytes it changes are noted first, where the change must be able
  // to bring them back. (One that left the saved file just now keeps its old bytes there.)
  if (!relocated)
    Store().NoteBlockWrite(fID, int64_t(fCurrentBlock - 1) * fBlockSize, offset, fChangedFrom, fChangedTo);
  Store().WriteWorkingBytes(offset, fBlock.data(), fBlockSize);
  fBlockChanged = false;
  fChangedFrom = fBlockSize;
  fChangedTo = 0;
}

// Loads data block b. A block that the writer is about to cover from its start over everything it
// holds is not read.
void BlockStreamRep::LoadBlock(int32_t block, int32_t overwriteFromStart) {
  Changing([&] { FlushBlock(); });
  BlocksTree& tree = ReadingStore().Tree();
  BlockLocation location;
  if (!tree.Lookup(KeyOf(block), &location)) {
    // A missing block other than the first means the document is damaged: reading on would leave
    // another block's bytes in the buffer for a later flush to write back.
    if (block != 1) FailDamagedDocument(BlockText(fID, block) + " is missing");
    Changing([&] { AppendBlocks(1); });
    if (!tree.Lookup(KeyOf(block), &location)) FailDamagedDocument(BlockText(fID, block) + " is missing");
  }
  fCurrentBlock = 0;
  const int64_t held = std::min<int64_t>(fBlockSize, int64_t(fLength) - int64_t(fBlockSize) * (block - 1));
  int32_t read = 0;
  if (held > 0 && overwriteFromStart < held) {
    ReadingStore().ReadDataBlock(location, fBlock.data(), int32_t(held));
    read = int32_t(held);
  }
  std::fill(fBlock.begin() + read, fBlock.end(), 0);
  fCurrentBlock = block;
  // The bytes not read are zeros here, whatever the file holds.
  fChangedFrom = read;
  fChangedTo = read < fBlockSize ? fBlockSize : 0;
}

int64_t BlockStreamRep::GetPosition() const { return fPosition < 0 ? fPendingPosition : fPosition; }

void BlockStreamRep::SetPosition(int64_t position) {
  ReadingStore();
  if (position == fPosition) return;
  if (position < 0) ThrowCException(posErr);
  const int32_t target = int32_t(std::min<int64_t>(position, fLength));
  const int32_t block = target / fBlockSize + 1;
  if (block != fCurrentBlock) LoadBlock(block);
  fPosition = target;
  fOffsetInBlock = target % fBlockSize;
  if (position > fLength) ThrowCException(eofErr);
}

int64_t BlockStreamRep::ReadSome(void* buffer, int64_t count) {
  ReadingStore();
  EnsurePositioned();
  if (count <= 0) return 0;
  if (count > int64_t(fLength) - fPosition) ThrowCException(eofErr);
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t remaining = count;
  while (remaining > 0) {
    if (fOffsetInBlock == fBlockSize) {
      LoadBlock(fCurrentBlock + 1);
      fOffsetInBlock = 0;
    }
    const int32_t n = int32_t(std::min<int64_t>(remaining, fBlockSize - fOffsetInBlock));
    std::memcpy(out, fBlock.data() + fOffsetInBlock, size_t(n));
    out += n;
    remaining -= n;
    fOffsetInBlock += n;
    fPosition += n;
  }
  return count;
}

void BlockStreamRep::Write(const void* buffer, int64_t count) {
  Store();
  EnsurePositioned();
  if (count <= 0) return;
  Changing([&] {
    fStore->NoteStreamLength(fID, fLength);
    WriteAtPosition(buffer, count);
  });
}

void BlockStreamRep::WriteAtPosition(const void* buffer, int64_t count) {
  if (count > int64_t(fLength) - fPosition) {
    SetLength(int64_t(fPosition) + count);
  } else {
    fHeaderChanged = true;
    NoteUnflushed();
  }
  auto* in = static_cast<const uint8_t*>(buffer);
  int64_t remaining = count;
  while (remaining > 0) {
    if (fOffsetInBlock == fBlockSize) {
      LoadBlock(fCurrentBlock + 1, int32_t(std::min<int64_t>(remaining, fBlockSize)));
      fOffsetInBlock = 0;
    }
    const int32_t n = int32_t(std::min<int64_t>(remaining, fBlockSize - fOffsetInBlock));
    std::memcpy(fBlock.data() + fOffsetInBlock, in, size_t(n));
    if (!fBlockChanged) NoteUnflushed();
    fBlockChanged = true;
    fChangedFrom = std::min(fChangedFrom, fOffsetInBlock);
    fChangedTo = std::max(fChangedTo, fOffsetInBlock + n);
    in += n;
    remaining -= n;
    fOffsetInBlock += n;
    fPosition += n;
  }
}

void BlockStreamRep::SetLength(int64_t length) {
  Store();
  EnsurePositioned();
  if (length < 0) ThrowCException(paramErr);
  // The stored length is 32 bits and the block count 16 bits: refuse what would not fit.
  if (length > INT32_MAX || BlocksNeeded(length, fBlockSize) > kMaxDataBlocks)
    FailStorageLimit(kMsgStreamTooLong, StreamText(fID));
  Changing([&] {
    fStore->NoteStreamLength(fID, fLength);
    ChangeLength(length);
  });
}

void BlockStreamRep::ChangeLength(int64_t length) {
  fHeaderChanged = true;
  NoteUnflushed();
  if (length < fPosition) {
    SetPosition(length);
    for (int32_t block = fBlockCount; block > fCurrentBlock; --block) FreeBlock(block);
    fBlockCount = fCurrentBlock;
  } else if (fBlockCount < BlocksNeeded(length, fBlockSize)) {
    AppendBlocks(int32_t(BlocksNeeded(length, fBlockSize) - fBlockCount));
  }
  fLength = int32_t(length);
}

void BlockStreamRep::MoveBytes(int64_t start, int64_t end, int64_t shift) {
  Store();
  EnsurePositioned();
  Require(start >= 0 && start <= end && end <= fLength && start + shift >= 0 && end + shift <= fLength);
  if (start == end || shift == 0) return;
  Changing([&] {
    fStore->NoteStreamLength(fID, fLength);
    FlushBlock();
    // The block in memory may be one the move writes: it is read again when next used.
    fPendingPosition = fPosition;
    fPosition = -1;
    fCurrentBlock = 0;
    MoveBlocks(start, end, shift);
  });
}

namespace {
// A move reads and writes a part of about this many bytes at a time.
constexpr int64_t kMovePart = int64_t(1) << 20;
}  // namespace

void BlockStreamRep::MoveBlocks(int64_t start, int64_t end, int64_t shift) {
  CBlockStore& store = Store();
  BlocksTree& tree = store.Tree();
  const int64_t size = fBlockSize;
  const int64_t destStart = start + shift, destEnd = end + shift;
  // The blocks of every byte the move reads or writes, in order.
  const int32_t first = int32_t(std::min(start, destStart) / size) + 1;
  const int32_t last = int32_t((std::max(end, destEnd) - 1) / size) + 1;
  std::vector<BlockLocation> at;
  at.reserve(size_t(last - first + 1));
  tree.TraverseFrom(KeyOf(first), [&](BlockKey key, const BlockLocation& location) {
    if (StreamIDOfKey(key) != fID || BlockOfKey(key) != first + int32_t(at.size())) return false;
    at.push_back(location);
    return BlockOfKey(key) < last;
  });
  if (int32_t(at.size()) != last - first + 1) FailDamagedDocument(StreamText(fID) + " is missing blocks");
  auto location = [&](int64_t block) -> BlockLocation& { return at[size_t(block - first)]; };
  // Reads the stream's bytes [from, to): a run of blocks that lie side by side in one file at once.
  auto read = [&](int64_t from, int64_t to, uint8_t* out) {
    while (from < to) {
      const int64_t block = from / size + 1;
      const BlockLocation& begin = location(block);
      int64_t n = std::min(to, block * size) - from;
      for (int64_t next = block + 1; from + n < to && n < kMovePart; ++next) {
        const BlockLocation& l = location(next);
        if (l.inSavedFile != begin.inSavedFile || l.offset != begin.offset + (next - block) * size) break;
        n = std::min(to, next * size) - from;
      }
      store.ReadBlockBytes(BlockLocation{begin.inSavedFile, 0, int32_t(begin.offset + from % size)}, out,
                           int32_t(n));
      out += n, from += n;
    }
  };
  const int32_t destFirst = int32_t(destStart / size) + 1, destLast = int32_t((destEnd - 1) / size) + 1;

  // In a change, the move is noted before it writes anything (BlockJournal.h).
  CBlockJournal::Move* note = nullptr;
  if (CBlockJournal* journal = store.Journal()) {
    CBlockJournal::Move move;
    move.blockSize = fBlockSize;
    move.base = int64_t(destFirst - 1) * size;
    move.start = start, move.end = end, move.shift = shift;
    move.done = shift > 0 ? destEnd : destStart;
    for (int32_t block = destFirst; block <= destLast; ++block) {
      const BlockLocation& l = location(block);
      move.offsets.push_back(l.inSavedFile ? -1 : l.offset);
      move.restore.push_back(!l.inSavedFile && store.MustBringBack(l.offset) ? 1 : 0);
    }
    // The positions the move writes over without moving their bytes away; their old bytes are
    // kept where a block must come back.
    int64_t overFrom = shift > 0 ? std::max(end, destStart) : destStart;
    const int64_t overTo = shift > 0 ? destEnd : std::min(start, destEnd);
    bool needed = false;
    for (int64_t block = overFrom / size + 1; overFrom < overTo && block <= (overTo - 1) / size + 1 && !needed;
         ++block)
      needed = move.restore[size_t(block - destFirst)] != 0;
    if (!needed) overFrom = overTo;
    note = &journal->NoteMove(std::move(move), overFrom, overTo, read);
  }

  const int64_t perPart = std::max<int64_t>(1, kMovePart / size);
  std::vector<uint8_t> bytes;
  // Against the direction of the move, so that no part reads what a part before it wrote.
  int64_t next = shift > 0 ? destLast : destFirst;
  while (shift > 0 ? next >= destFirst : next <= destLast) {
    int64_t k0 = next, k1 = next;
    if (shift > 0) {
      k0 = std::max<int64_t>(destFirst, next - perPart + 1);
      next = k0 - 1;
    } else {
      k1 = std::min<int64_t>(destLast, next + perPart - 1);
      next = k1 + 1;
    }
    const int64_t base = (k0 - 1) * size, top = k1 * size;
    const int64_t from = std::max(destStart, base), to = std::min(destEnd, top);
    bytes.resize(size_t(top - base));
    // A block the part writes only in part keeps its other bytes.
    if (from > base) read(base, base + size, bytes.data());
    if (to < top && (k1 != k0 || from == base)) read(top - size, top, bytes.data() + (top - size - base));
    read(from - shift, to - shift, bytes.data() + (from - base));
    // Blocks still in the saved file take fresh space at the end of the working file.
    for (int64_t block = k0; block <= k1; ++block) {
      BlockLocation& l = location(block);
      if (!l.inSavedFile) continue;
      const int32_t offset = store.TakeWorkingSpace(fBlockSize);
      tree.Insert(MakeBlockKey(kPoolSavedFile, uint16_t(fBlockSize)), l);
      l = BlockLocation{0, 0, offset};
      tree.Update(KeyOf(int32_t(block)), l);
      if (note != nullptr) note->offsets[size_t(block - destFirst)] = offset;
    }
    if (note != nullptr) {
      // From here the part's blocks may lie half written: the way back takes the bytes from here.
      note->done = shift > 0 ? from : to;
      note->partFrom = from, note->partTo = to, note->partBase = base;
      note->partBytes.swap(bytes);
    }
    const uint8_t* out = note != nullptr ? note->partBytes.data() : bytes.data();
    // A run of blocks that lie side by side in the working file is written at once.
    for (int64_t block = k0; block <= k1;) {
      int64_t after = block + 1;
      while (after <= k1 && location(after).offset == location(block).offset + (after - block) * size) ++after;
      store.WriteWorkingBytes(location(block).offset, out + (block - k0) * size, int32_t((after - block) * size));
      block = after;
    }
    store.WriteOutWorking();
    if (note != nullptr) {
      note->partFrom = note->partTo = 0;
      note->partBytes.swap(bytes);
    }
  }
  if (note != nullptr) store.MoveWritten(note->offsets);
}

void BlockStreamRep::Overwrite(CStream_AC& source, int64_t length) {
  Store();
  if (length < 0) ThrowCException(paramErr);
  if (length > INT32_MAX || BlocksNeeded(length, fBlockSize) > kMaxDataBlocks)
    FailStorageLimit(kMsgStreamTooLong, StreamText(fID));
  const int32_t needed = int32_t(BlocksNeeded(length, fBlockSize));
  Changing([&] {
    fStore->NoteStreamLength(fID, fLength);
    FlushBlock();
    // Nothing of the block in memory is kept: each block is filled afresh below.
    fCurrentBlock = 0;
    fPosition = -1;
    fPendingPosition = 0;
    for (int32_t block = fBlockCount; block > needed; --block) FreeBlock(block);
    fBlockCount = std::min(fBlockCount, needed);
    if (fBlockCount < needed) AppendBlocks(needed - fBlockCount);
    fLength = int32_t(length);
    fHeaderChanged = true;
    NoteUnflushed();
    for (int32_t block = 1; block <= needed; ++block) {
      const int64_t n = std::min<int64_t>(fBlockSize, length - int64_t(fBlockSize) * (block - 1));
      std::fill(fBlock.begin(), fBlock.end(), 0);
      if (n > 0) source.ReadBytes(fBlock.data(), n);
      WriteBlockWhole(block);
    }
    fCurrentBlock = 0;
  });
}

bool BlockStreamRep::WriteAfresh(int64_t start, const void* bytes, int64_t count) {
  Store();
  Require(start >= 0 && count >= 0 && start + count <= fLength);
  if (count == 0) return true;
  const int64_t size = fBlockSize;
  const int64_t end = start + count;
  const auto first = int32_t(start / size + 1), last = int32_t((end - 1) / size + 1);
  auto coveredWhole = [&](int32_t block) {
    const int64_t from = size * (block - 1);
    return start <= from && std::min<int64_t>(from + size, fLength) <= end;
  };
  // The blocks covered in part are read first: one that cannot be read stops the write before
  // anything changed.
  std::vector<uint8_t> firstKept, lastKept;
  try {
    if (!coveredWhole(first)) ReadBlockCopy(first, firstKept);
    if (last != first && !coveredWhole(last)) ReadBlockCopy(last, lastKept);
  } catch (const CException_AC& e) {
    if (e.IsSilent()) throw;
    return false;
  }
  const auto* in = static_cast<const uint8_t*>(bytes);
  Changing([&] {
    fStore->NoteStreamLength(fID, fLength);
    FlushBlock();
    // The block in memory may be one written below: it is read again when next used.
    fPendingPosition = int32_t(GetPosition());
    fPosition = -1;
    fCurrentBlock = 0;
    for (int32_t block = first; block <= last; ++block) {
      const std::vector<uint8_t>* kept = block == first && !firstKept.empty() ? &firstKept
                                         : block == last && !lastKept.empty() ? &lastKept
                                                                              : nullptr;
      if (kept != nullptr) std::copy(kept->begin(), kept->end(), fBlock.begin());
      else std::fill(fBlock.begin(), fBlock.end(), 0);
      const int64_t from = size * (block - 1);
      const int64_t a = std::max(start, from), b = std::min(end, from + size);
      std::memcpy(fBlock.data() + (a - from), in + (a - start), size_t(b - a));
      WriteBlockWhole(block);
    }
    fCurrentBlock = 0;
  });
  return true;
}

void BlockStreamRep::WriteBlockWhole(int32_t block) {
  fCurrentBlock = block;
  fBlockChanged = true;
  fChangedFrom = 0;
  fChangedTo = fBlockSize;
  FlushBlock();
}

void BlockStreamRep::ReadBlockCopy(int32_t block, std::vector<uint8_t>& out) {
  out.assign(fBlock.size(), 0);
  if (block == fCurrentBlock) {
    std::copy(fBlock.begin(), fBlock.end(), out.begin());
    return;
  }
  CBlockStore& store = ReadingStore();
  BlockLocation location;
  if (!store.Tree().Lookup(KeyOf(block), &location)) FailDamagedDocument(BlockText(fID, block) + " is missing");
  const int64_t held = std::min<int64_t>(fBlockSize, int64_t(fLength) - int64_t(fBlockSize) * (block - 1));
  if (held > 0) store.ReadDataBlock(location, out.data(), int32_t(held));
}

void BlockStreamRep::Flush() {
  if (fStore == nullptr || fID == 0) return;
  if (!fBlockChanged && !fHeaderChanged) return;
  Store();
  Changing([&] {
    FlushBlock();
    if (fHeaderChanged) WriteStreamHeader();
  });
}

void BlockStreamRep::DeleteStream() {
  Store();
  fBlockChanged = false;
  fHeaderChanged = false;
  CBlockStore* store = fStore;
  // Noted first: a deletion that fails half-way is taken back with the change.
  store->NoteStreamDeleted(fID);
  Changing([&] {
    for (int32_t block = 0; block <= fBlockCount; ++block) FreeBlock(block);
  });
  store->StreamGone(this, fID);
  fID = 0;
}

TBlockStream::TBlockStream(BlockStreamRep* rep) : CRandomAccessStream_AC(rep) {}

TBlockStream::~TBlockStream() = default;

TDocument* TBlockStream::GetDocument() const {
  CBlockStore* store = Rep().GetStore();
  return store == nullptr ? nullptr : store->GetDocument();
}

uint16_t GetBlockStreamID(const TBlockStream& stream) { return stream.Rep().GetID(); }

int32_t GetBlockStreamBlockSize(const TBlockStream& stream) { return stream.Rep().GetBlockSize(); }

void DeleteBlockStream(TBlockStream& stream) { stream.Rep().DeleteStream(); }

void OverwriteBlockStream(TBlockStream& stream, CStream_AC& source, int64_t length) {
  stream.Rep().Overwrite(source, length);
}

bool WriteBlockStreamBytesAfresh(TBlockStream& stream, int64_t start, const void* bytes, int64_t count) {
  return stream.Rep().WriteAfresh(start, bytes, count);
}

void MoveBlockStreamBytes(TBlockStream& stream, int64_t start, int64_t end, int64_t shift) {
  stream.Rep().MoveBytes(start, end, shift);
}

std::unique_ptr<TBlockStream> CopyBlockStreamToStore(TBlockStream& source, CBlockStore& target) {
  const int32_t size = GetBlockStreamBlockSize(source);
  std::unique_ptr<TBlockStream> copy = target.OpenStream(target.TakeNextStreamID(), size);
  const int64_t saved = source.GetPosition();
  const int64_t length = source.GetSize();
  copy->SetPosition(0);
  copy->SetSize(length);
  source.SetPosition(0);
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  for (int64_t done = 0; done < length;) {
    const int64_t n = std::min<int64_t>(size, length - done);
    source.ReadBytes(buffer.data(), n);
    copy->WriteBytes(buffer.data(), n);
    done += n;
  }
  source.SetPosition(saved);
  return copy;
}
