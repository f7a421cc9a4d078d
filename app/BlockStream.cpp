#include "app/BlockStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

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
  Store();
  BlockLocation header;
  if (store.Tree().Lookup(KeyOf(0), &header)) {
    ReadStreamHeader();
  } else {
    Require(blockSizeIfNew > 0 && blockSizeIfNew <= 0xFFFF);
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
  fStore->CheckNotFailed();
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

void BlockStreamRep::NoteUnflushed() {
  if (fStore != nullptr) fStore->fUnflushedStreams.insert(this);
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
  BlockLocation location;
  if (!Store().Tree().Lookup(KeyOf(0), &location)) FailDamagedDocument(BlockText(fID, 0) + " is missing");
  uint8_t bytes[kStreamHeaderSize];
  Store().ReadBlockBytes(location, bytes, kStreamHeaderSize);
  const int32_t length = int32_t(GetBig32(bytes));
  const int32_t size = GetBig16(bytes + 4);
  // The data blocks the tree holds must run from 1 without a gap. Their number is the count: files
  // of earlier versions may count fewer (a stream opened but never written counts none while its
  // block 1 exists), and growing the stream must never make a second block of a number.
  int32_t held = 0, last = 0;
  Store().Tree().TraverseFrom(KeyOf(1), [&](BlockKey key, const BlockLocation&) {
    if (StreamIDOfKey(key) != fID) return false;
    ++held;
    last = BlockOfKey(key);
    return true;
  });
  if (held != last) FailDamagedDocument(StreamText(fID) + " is missing blocks");
  if (size == 0) FailDamagedDocument(StreamText(fID) + " has a block size of 0");
  if (length < 0 || BlocksNeeded(length, size) > std::max(held, 1))
    FailDamagedDocument(StreamText(fID) + " is longer than its blocks");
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

int32_t BlockStreamRep::EnsureInWorkingFile(int32_t block, int32_t size) {
  BlocksTree& tree = Store().Tree();
  BlockLocation location;
  if (!tree.Lookup(KeyOf(block), &location)) FailDamagedDocument(BlockText(fID, block) + " is missing");
  if (!location.inSavedFile) {
    if (!Store().KeepsUntilChangeEnds(location.offset)) return location.offset;
    // A change in progress does not write over a block that was in the working file before it:
    // the block goes to fresh space, and its old place, where a rollback finds the old bytes, is
    // freed once the change is kept.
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
  if (!location.inSavedFile && Store().KeepsUntilChangeEnds(location.offset)) {
    Store().FreeWhenChangeKept(location, size);
    return;
  }
  tree.Insert(MakeBlockKey(location.inSavedFile ? kPoolSavedFile : kPoolWorkingFile, size), location);
}

void BlockStreamRep::FlushBlock() {
  if (!fBlockChanged) return;
  const int32_t offset = EnsureInWorkingFile(fCurrentBlock, fBlockSize);
  Store().WriteWorkingBytes(offset, fBlock.data(), fBlockSize);
  fBlockChanged = false;
}

// Loads data block b. A block that the writer is about to cover from its start over everything it
// holds is not read.
void BlockStreamRep::LoadBlock(int32_t block, int32_t overwriteFromStart) {
  Changing([&] { FlushBlock(); });
  BlocksTree& tree = Store().Tree();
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
  if (held > 0 && overwriteFromStart < held) {
    Store().ReadBlockBytes(location, fBlock.data(), int32_t(held));
    std::fill(fBlock.begin() + held, fBlock.end(), 0);
  } else {
    std::fill(fBlock.begin(), fBlock.end(), 0);
  }
  fCurrentBlock = block;
}

int64_t BlockStreamRep::GetPosition() const { return fPosition < 0 ? fPendingPosition : fPosition; }

void BlockStreamRep::SetPosition(int64_t position) {
  Store();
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
  Store();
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
  Changing([&] { WriteAtPosition(buffer, count); });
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
  Changing([&] { ChangeLength(length); });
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
