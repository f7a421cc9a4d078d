// The host of sequences kept in a block-stream document: their residues live in the document's
// numbered block streams, their unique ids come from the document-wide counter, and a change of a
// sequence's information counts as a change of the document.
//
// The host registers itself for the document when made, so that a sequence read from one of the
// document's streams (or from clipboard data naming the document) finds it, and unregisters when
// destroyed; the document that keeps the sequences owns it. A view document hands out the streams
// (NewBlockStream) and the unique ids (its counter, skipping the ids its elements use). Any other
// block-stream document has no counter of its own: the host keeps one, which that document saves
// with its data and sets again when it reads them.
#pragma once

#include <cstdint>
#include <memory>

#include "sequence/SequenceHost.h"

class TBlockStream;
class TBlockStreamDocument;
class TViewDocument;

// The most sequences a new document holds: each keeps its residues in a block stream of its own,
// a document numbers its streams in 16 bits (65,532 ids for streams of its own), and a view
// document takes three more when it is saved (its window state, print settings and format table).
constexpr int32_t kMaxSequencesPerDocument = 65529;

class CBlockDocumentSequenceHost : public MSequenceHost {
 public:
  explicit CBlockDocumentSequenceHost(TBlockStreamDocument& document);
  ~CBlockDocumentSequenceHost() override;
  CBlockDocumentSequenceHost(const CBlockDocumentSequenceHost&) = delete;
  CBlockDocumentSequenceHost& operator=(const CBlockDocumentSequenceHost&) = delete;

  TBlockStreamDocument& GetDocument() const { return fDocument; }

  CStream_AC* NewBlockStream(int16_t& id, int16_t blockKind) override;
  // The stream must be one of the document's block streams ("require_throw" otherwise).
  void DeleteBlockStream(CStream_AC* stream) override;
  // A block stream open on the document's store as it is now (not one a revert let go of).
  bool HoldsBlockStream(const CStream_AC& stream) const override;
  // A stream of its own with blocks in the document's store (its header at least), not open now.
  bool HasBlockStream(int16_t id) const override;
  // A block stream of any document is copied with its block size; any other stream (a closed
  // file's part, a text pane's stream) into a new stream whose blocks hold its length.
  CStream_AC* CopyBlockStream(CStream_AC& source, int16_t& id) override;
  void FlushBlockStream(CStream_AC& stream) override;
  CStream_AC* MakeRoomInBlockStream(CStream_AC& stream, int16_t& id, int64_t length) override;
  bool MoveBlockStreamBytes(CStream_AC& stream, int32_t start, int32_t end, int32_t shift) override;
  bool OverwriteBlockStream(CStream_AC& stream, CStream_AC& source, int64_t length) override;
  bool WriteBlockStreamBytesAfresh(CStream_AC& stream, int64_t start, const void* bytes, int64_t count) override;
  // Changes of the document's store.
  void RunChange(const std::function<void()>& change) override;
  bool IsChanging() const override;
  void JoinChange(MStoreChangeParticipant& participant) override;
  void LeaveChange(MStoreChangeParticipant& participant) noexcept override;
  void SettleChange() override;

  // The view document's next id; else the next id of the host's 32-bit counter, which skips 0
  // (it wraps from 0xFFFFFFFF to 1).
  int32_t NewUniqueID() override;
  // The view document's answer; false in any other document.
  bool IsUniqueIDUsed(int32_t id) override;
  // The document's change count goes up and its dependents hear change 1001 with the sequence's
  // information object (as a TGeneralInfo) for change data.
  void SequenceInfoChanged(TSequence* sequence) override;

  // The host's counter (documents other than view documents).
  uint32_t GetUniqueIDCounter() const { return fUniqueIDCounter; }
  void SetUniqueIDCounter(uint32_t counter) { fUniqueIDCounter = counter; }

 private:
  // Opens or makes a stream through the view document when there is one.
  std::unique_ptr<TBlockStream> OpenStream(uint16_t& id, int16_t kind);
  // Whether the id is one of the view document's own streams (window state, print settings, formats).
  bool IsViewDocumentStream(uint16_t id) const;

  TBlockStreamDocument& fDocument;
  TViewDocument* fViewDocument;
  uint32_t fUniqueIDCounter = 0;
};

// Block sizes of residue streams. Short sequences keep the small blocks of kind 2, which waste
// little space. From 1 MB on, a sequence moves into blocks of 16 KB (kind 4): 1 KB blocks would
// hold no more than 64 MB (the block count is 16 bits), and an edit that moves the residues after
// it moves them block by block, so large blocks make edits of long sequences many times faster.
constexpr int64_t kLargeSequenceLength = 1 << 20;
constexpr int16_t kLargeSequenceBlockKind = 4;
// The block-size kind for a residue stream of the length; 0 when no block size holds it.
int16_t SequenceBlockKindForLength(int64_t length);
