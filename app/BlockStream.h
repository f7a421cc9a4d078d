// Block streams: the numbered, randomly accessible byte streams of a block-stream document.
//
// A stream is stored as fixed-size blocks: block 0 is its 8-byte header (int32 length, uint16
// block size, uint16 number of data blocks), data block b holds the bytes from (b - 1) * size to
// b * size - 1, and there is a data block for every position from 0 to the length inclusive. One
// block is held in memory; a block is copied into the working file only when it changes, so a
// stream of a saved document is read straight from the saved file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/BlockStore.h"
#include "platform/core/Streams.h"

class BlockStreamRep : public CRandomAccessStreamRep_AC {
 public:
  // Opens stream id of the store, or makes it (with blockSizeIfNew) when it has no header yet, and
  // positions it at 0.
  BlockStreamRep(CBlockStore& store, uint16_t id, int32_t blockSizeIfNew);
  ~BlockStreamRep() override;

  // Read fails with eofErr, reading nothing, when fewer than count bytes remain.
  int64_t ReadSome(void* buffer, int64_t count) override;
  void Write(const void* buffer, int64_t count) override;
  int64_t GetPosition() const override;
  // A position beyond the length moves to the end, then fails with eofErr.
  void SetPosition(int64_t position) override;
  int64_t GetLength() const override { return fLength; }
  // Shortening while the position lies beyond the new end frees the blocks after it; otherwise
  // blocks are appended as needed and surplus blocks stay.
  void SetLength(int64_t length) override;
  void Flush() override;

  uint16_t GetID() const { return fID; }
  int32_t GetBlockSize() const { return fBlockSize; }
  int32_t GetBlockCount() const { return fBlockCount; }
  CBlockStore* GetStore() const { return fStore; }

  // Frees the header and every data block; the stream must not be used afterwards.
  void DeleteStream();
  // Moves the bytes [start, end) to start + shift, where the stream already has room for them;
  // the bytes moved off keep what they held. The blocks are written in place, a part of about
  // 1 MB at a time, each read once and written once; in a change, the move is noted in the
  // store's journal so that it can be taken back. The position is kept.
  void MoveBytes(int64_t start, int64_t end, int64_t shift);
  // Makes the stream length bytes long, every data block written from the source's bytes from its
  // position on, and reads none of the stream's own blocks: those that lie in the saved file take
  // fresh space, so that what another program did to that file is no longer the stream's. The
  // stream is positioned at 0 when next used.
  void Overwrite(CStream_AC& source, int64_t length);
  // Writes count bytes at start (inside the length) into data blocks written afresh, as Overwrite
  // does: a block the bytes cover whole is not read, and those of the saved file take fresh space.
  // A block they cover in part keeps its other bytes, read before anything changes: when one of
  // them cannot be read (another program spoiled the part of the saved file it lies in), nothing
  // is written and the answer is false. The position is kept.
  [[nodiscard]] bool WriteAfresh(int64_t start, const void* bytes, int64_t count);
  // The store forgets this stream (it was reread or destroyed): further use is a broken contract.
  void Detach() { fStore = nullptr; }
  // The store went back to where a failed change began: the stream drops its block, reads its
  // header again and is positioned again when next used (at its position, or its new end).
  // Answers false when the stream has no header there (the change made it).
  bool Reload() noexcept;

 private:
  // The store, which refuses work after a failed part of the change in progress, and first writes
  // back what a change taken back left to write (refusing the work while the disk refuses that).
  CBlockStore& Store() const;
  // The same for reading: a change taken back whose old bytes the disk still refuses is read as
  // taken back, from what the store holds to write back.
  CBlockStore& ReadingStore() const;
  // Runs a part of an operation that changes the store; a failure is the change's failure.
  template <class F>
  void Changing(F f);
  // Positions the stream again after Reload.
  void EnsurePositioned();
  // The block or the header changed: the store lists the stream among those to flush, unless it
  // is listed already.
  void NoteUnflushed() {
    if (fUnflushedSlot < 0 && fStore != nullptr) fStore->ListUnflushed(this);
  }
  void WriteAtPosition(const void* buffer, int64_t count);
  void ChangeLength(int64_t length);
  void MoveBlocks(int64_t start, int64_t end, int64_t shift);
  void LoadBlock(int32_t block, int32_t overwriteFromStart = 0);
  // The bytes of data block b (zeros past those it holds) as the stream has them: from memory when
  // it is the block loaded, else read from its file (a block of the saved file checked as ever).
  void ReadBlockCopy(int32_t block, std::vector<uint8_t>& out);
  // Writes the block in memory (fBlock) whole as the stream's block number block.
  void WriteBlockWhole(int32_t block);
  void FlushBlock();
  // The working-file offset that block (of size bytes) is written at: a block of the saved file
  // takes fresh space first (and relocated says so), a header written again in a change too.
  int32_t EnsureInWorkingFile(int32_t block, int32_t size, bool* relocated = nullptr);
  void AppendBlocks(int32_t count);
  void FreeBlock(int32_t block);
  void AllocateHeaderBlock();
  void ReadStreamHeader();
  void WriteStreamHeader();
  BlockKey KeyOf(int32_t block) const { return MakeBlockKey(fID, uint16_t(block)); }

  friend class CBlockStore;

  CBlockStore* fStore;
  // The stream's place in the store's list of streams to flush; -1 while it is not listed.
  int32_t fUnflushedSlot = -1;
  uint16_t fID;
  bool fHeaderChanged = false;
  std::vector<uint8_t> fBlock;
  bool fBlockChanged = false;
  // The bytes of the block in memory that differ from the block's bytes in its file, as far as
  // the stream knows (those it wrote, and those past what it read): [fChangedFrom, fChangedTo).
  int32_t fChangedFrom = 0;
  int32_t fChangedTo = 0;
  int32_t fCurrentBlock = 0;   // 0: none loaded
  int32_t fOffsetInBlock = 0;
  int32_t fBlockSize = 0;
  int32_t fBlockCount = 0;
  int32_t fLength = 0;
  int32_t fPosition = -1;      // -1 until first positioned
  int32_t fPendingPosition = 0;  // where a reloaded stream is positioned when next used
};

class TBlockStream : public CRandomAccessStream_AC, public MStreamInfo {
 public:
  explicit TBlockStream(BlockStreamRep* rep);
  ~TBlockStream() override;

  // Objects stored in a block stream keep their bulky data in other streams of the document.
  bool IsSelfContained() const override { return false; }
  TDocument* GetDocument() const override;
  BlockStreamRep& Rep() const { return *static_cast<BlockStreamRep*>(fRep); }
};

uint16_t GetBlockStreamID(const TBlockStream& stream);
int32_t GetBlockStreamBlockSize(const TBlockStream& stream);
// Frees every block of the stream and sets its id to 0; the object must not be used further
// (destroying it writes nothing). The id may be handed out again once the change that deleted the
// stream is kept (CBlockStore::TakeNextStreamID).
void DeleteBlockStream(TBlockStream& stream);
// Writes the stream whole from length bytes of the source (BlockStreamRep::Overwrite).
void OverwriteBlockStream(TBlockStream& stream, CStream_AC& source, int64_t length);
// Writes bytes into the stream's blocks afresh (BlockStreamRep::WriteAfresh).
[[nodiscard]] bool WriteBlockStreamBytesAfresh(TBlockStream& stream, int64_t start, const void* bytes, int64_t count);
// Moves the stream's bytes [start, end) to start + shift in place (BlockStreamRep::MoveBytes).
void MoveBlockStreamBytes(TBlockStream& stream, int64_t start, int64_t end, int64_t shift);
// A new stream of the target store with the next id, the source's block size and a copy of its
// bytes; the source's position is kept. The new stream carries no filter.
std::unique_ptr<TBlockStream> CopyBlockStreamToStore(TBlockStream& source, CBlockStore& target);
