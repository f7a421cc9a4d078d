// What a sequence needs of the document that keeps its residues: numbered block streams, the
// document's unique ids and a word when the sequence's information changed. The view document
// implements it; tests and tools may give their own.
#pragma once

#include <cstdint>
#include <functional>

#include "app/StoreChange.h"

class CStream_AC;
class TSequence;

// Block-size kinds of new block streams; sequences use kind 2 (1024-byte blocks).
constexpr int16_t kSequenceBlockKind = 2;

class MSequenceHost {
 public:
  virtual ~MSequenceHost() = default;
  // Opens the block stream with the id, or for id 0 creates one and stores its new id. The
  // stream carries the big-endian filter; the caller owns the stream object.
  virtual CStream_AC* NewBlockStream(int16_t& id, int16_t blockKind) = 0;
  // Frees every block of the stream and releases its id; the caller deletes the object after.
  virtual void DeleteBlockStream(CStream_AC* stream) = 0;
  // Whether the stream is one of the host's block streams as its storage stands now: a stream of
  // storage the document let go of (a revert read its file into new storage) is no longer its.
  virtual bool HoldsBlockStream(const CStream_AC& stream) const { (void)stream; return true; }
  // Whether the storage holds a block stream of the id now, which NewBlockStream opens again
  // without making anything (false when not known).
  virtual bool HasBlockStream(int16_t id) const { (void)id; return false; }
  // A new block stream holding a copy of the whole source (a stream of any document), with its
  // new id stored.
  virtual CStream_AC* CopyBlockStream(CStream_AC& source, int16_t& id) = 0;
  // Writes the stream's cached blocks to the document's file.
  virtual void FlushBlockStream(CStream_AC& stream) = 0;
  // Called before the stream grows to length bytes. A block stream numbers its blocks in 16 bits,
  // so small blocks hold at most about 64 MB: when the stream's blocks cannot hold the length,
  // its bytes move into a new stream with larger blocks, whose id is stored in id, and the old
  // stream's blocks are freed. Answers the new stream (the caller owns it and deletes the old
  // object), or null when the stream has room as it is.
  virtual CStream_AC* MakeRoomInBlockStream(CStream_AC&, int16_t&, int64_t) { return nullptr; }
  // Moves the stream's bytes [start, end) to start + shift (within its length) where they lie, when
  // it is one of the document's block streams, and answers true; false leaves the move to the
  // caller. A block stream moves each block once, and within a change of the storage the move
  // costs no copy to take back (CBlockStore's journal).
  virtual bool MoveBlockStreamBytes(CStream_AC&, int32_t, int32_t, int32_t) { return false; }
  // Writes the stream whole from length bytes of the source (from its position), reading none of
  // the stream's own blocks, when it is one of the document's block streams, and answers true;
  // false leaves the writing to the caller. Its blocks that lie in the document's file take fresh
  // space: what another program wrote into that file is then no longer the stream's.
  virtual bool OverwriteBlockStream(CStream_AC&, CStream_AC&, int64_t) { return false; }
  // Writes count bytes at start (inside the stream's length) into the stream's blocks written
  // afresh, when it is one of the document's block streams, reading none of the blocks they cover
  // whole (BlockStreamRep::WriteAfresh), and answers true; false when it is not, or when a block
  // they cover in part cannot be read, with nothing written.
  virtual bool WriteBlockStreamBytesAfresh(CStream_AC&, int64_t, const void*, int64_t) { return false; }
  // Changes of the residues made whole or not at all (CBlockStore::RunChange): the change runs
  // as one change of the document's storage, which a failure takes back (with the sequences that
  // joined it) before it passes on. A host without such storage just runs it.
  virtual void RunChange(const std::function<void()>& change) { change(); }
  // Whether a change of the storage is in progress; a sequence then joins it (once) before it
  // alters anything, and leaves it if it goes away first.
  virtual bool IsChanging() const { return false; }
  virtual void JoinChange(MStoreChangeParticipant&) {}
  virtual void LeaveChange(MStoreChangeParticipant&) noexcept {}
  // Keeps what the change in progress did so far (CBlockStore::SettleChange).
  virtual void SettleChange() {}
  virtual int32_t NewUniqueID() = 0;
  virtual bool IsUniqueIDUsed(int32_t id) = 0;
  // Change 1001: a sequence's information changed; the document counts it as a modification.
  virtual void SequenceInfoChanged(TSequence* sequence) = 0;
};

class TDocument;
// A stream that belongs to a document names it through its stream information
// (MStreamInfo::GetDocument). Documents that keep sequences register their host here when made
// and unregister it when destroyed, so that a sequence read from such a stream finds it.
void RegisterSequenceHost(const TDocument* document, MSequenceHost* host);
void UnregisterSequenceHost(const TDocument* document);
// The host of the stream's document, or null (no stream information, no document, or a
// document that keeps no sequences).
MSequenceHost* SequenceHostOfStream(CStream_AC& stream);
// The host registered for the document, or null.
MSequenceHost* SequenceHostOfDocument(const TDocument* document);
