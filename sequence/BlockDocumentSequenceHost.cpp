#include "sequence/BlockDocumentSequenceHost.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/BlockStreamDocument.h"
#include "app/StorageErrors.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"

namespace {

constexpr ChangeID_AC kSequenceInfoChange = kInfoEditsApplied;
static_assert(kMaxSequencesPerDocument ==
              int32_t(kLastStreamID) - int32_t(kFirstStreamID) + 1 - TViewDocument::kOwnStreamCount);

// The longest stream whose blocks of this size the 16-bit block count can number: a stream has a
// data block for every position from 0 to its length.
int64_t CapacityOfBlockSize(int32_t size) {
  return std::min<int64_t>(int64_t(kMaxDataBlocks) * size - 1, INT32_MAX);
}

int32_t SequenceStreamVersion() { return gStreamVersion; }

}  // namespace

int16_t SequenceBlockKindForLength(int64_t length) {
  if (length < kLargeSequenceLength) return kSequenceBlockKind;
  return length <= CapacityOfBlockSize(BlockSizeForKind(kLargeSequenceBlockKind)) ? kLargeSequenceBlockKind : 0;
}

CBlockDocumentSequenceHost::CBlockDocumentSequenceHost(TBlockStreamDocument& document)
    : fDocument(document), fViewDocument(dynamic_cast<TViewDocument*>(&document)) {
  // Sequence records read from the document's streams take the version of the stamp read last.
  SetStreamVersionProvider(&SequenceStreamVersion);
  RegisterSequenceHost(&document, this);
}

CBlockDocumentSequenceHost::~CBlockDocumentSequenceHost() { UnregisterSequenceHost(&fDocument); }

bool CBlockDocumentSequenceHost::IsViewDocumentStream(uint16_t id) const {
  return fViewDocument != nullptr &&
         (id == fViewDocument->GetWindowStateStreamID() || id == fViewDocument->GetPrintSettingsStreamID() ||
          id == fViewDocument->GetFormatTableStreamID());
}

std::unique_ptr<TBlockStream> CBlockDocumentSequenceHost::OpenStream(uint16_t& id, int16_t kind) {
  return fViewDocument != nullptr ? fViewDocument->NewBlockStream(id, kind) : fDocument.NewStream(id, kind);
}

CStream_AC* CBlockDocumentSequenceHost::NewBlockStream(int16_t& id, int16_t blockKind) {
  uint16_t streamID = uint16_t(id);
  // An id read from a stored sequence names a residue stream of its own: never the free-space
  // pools, the main stream, one of the view document's own streams or a stream another sequence
  // (or the reader) has open, which two objects would then write over each other, and which the
  // document deletes from under them.
  if (streamID != 0 && (streamID < kFirstStreamID || streamID > kLastStreamID ||
                        fDocument.Store().IsStreamOpen(streamID) || IsViewDocumentStream(streamID)))
    FailDamagedDocument("residue stream " + std::to_string(streamID) + " is not a stream of its own");
  std::unique_ptr<TBlockStream> stream = OpenStream(streamID, blockKind);
  id = int16_t(streamID);
  return stream.release();
}

void CBlockDocumentSequenceHost::DeleteBlockStream(CStream_AC* stream) {
  ::DeleteBlockStream(*RequireCast<TBlockStream>(stream));
}

bool CBlockDocumentSequenceHost::HoldsBlockStream(const CStream_AC& stream) const {
  const auto* blocks = dynamic_cast<const TBlockStream*>(&stream);
  return blocks != nullptr && IsBlockStreamDocumentAlive(&fDocument) && blocks->Rep().GetStore() == &fDocument.Store();
}

bool CBlockDocumentSequenceHost::HasBlockStream(int16_t id) const {
  const auto streamID = uint16_t(id);
  if (!IsBlockStreamDocumentAlive(&fDocument) || streamID < kFirstStreamID || streamID > kLastStreamID ||
      IsViewDocumentStream(streamID))
    return false;
  CBlockStore& store = fDocument.Store();
  return !store.IsStreamOpen(streamID) && store.NextStreamID(uint16_t(streamID - 1)) == streamID;
}

CStream_AC* CBlockDocumentSequenceHost::CopyBlockStream(CStream_AC& source, int16_t& id) {
  std::unique_ptr<TBlockStream> copy;
  if (auto* blocks = dynamic_cast<TBlockStream*>(&source)) {
    copy = CopyBlockStreamToDocument(*blocks, fDocument);
    copy->AddBigEndianFilter();
  } else {
    const int64_t length = source.GetSize();
    int16_t kind = SequenceBlockKindForLength(length);
    uint16_t streamID = 0;
    copy = OpenStream(streamID, kind != 0 ? kind : kSequenceBlockKind);
    const int64_t saved = source.GetPosition();
    source.SetPosition(0);
    copy->SetPosition(0);
    CopyStreamBytes(source, *copy, length);
    copy->SetSize(length);
    source.SetPosition(saved);
  }
  id = int16_t(GetBlockStreamID(*copy));
  return copy.release();
}

void CBlockDocumentSequenceHost::FlushBlockStream(CStream_AC& stream) { stream.Flush(); }

CStream_AC* CBlockDocumentSequenceHost::MakeRoomInBlockStream(CStream_AC& stream, int16_t& id,
                                                             int64_t length) {
  auto* blocks = dynamic_cast<TBlockStream*>(&stream);
  if (blocks == nullptr) return nullptr;
  const int16_t kind = SequenceBlockKindForLength(length);
  // No block size holds it: growing the stream refuses with its own message.
  if (kind == 0 || BlockSizeForKind(kind) <= GetBlockStreamBlockSize(*blocks)) return nullptr;
  uint16_t streamID = 0;
  std::unique_ptr<TBlockStream> larger = OpenStream(streamID, kind);
  const int64_t count = stream.GetSize();
  larger->SetSize(count);
  larger->SetPosition(0);
  stream.SetPosition(0);
  std::vector<uint8_t> piece(size_t(BlockSizeForKind(kind)));
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min<int64_t>(int64_t(piece.size()), count - done);
    stream.ReadBytes(piece.data(), n);
    larger->WriteBytes(piece.data(), n);
    done += n;
  }
  larger->Flush();
  ::DeleteBlockStream(*blocks);
  id = int16_t(streamID);
  return larger.release();
}

bool CBlockDocumentSequenceHost::MoveBlockStreamBytes(CStream_AC& stream, int32_t start, int32_t end,
                                                      int32_t shift) {
  auto* blocks = dynamic_cast<TBlockStream*>(&stream);
  if (blocks == nullptr) return false;
  ::MoveBlockStreamBytes(*blocks, start, end, shift);
  return true;
}

bool CBlockDocumentSequenceHost::OverwriteBlockStream(CStream_AC& stream, CStream_AC& source, int64_t length) {
  auto* blocks = dynamic_cast<TBlockStream*>(&stream);
  if (blocks == nullptr) return false;
  ::OverwriteBlockStream(*blocks, source, length);
  return true;
}

bool CBlockDocumentSequenceHost::WriteBlockStreamBytesAfresh(CStream_AC& stream, int64_t start, const void* bytes,
                                                             int64_t count) {
  auto* blocks = dynamic_cast<TBlockStream*>(&stream);
  return blocks != nullptr && ::WriteBlockStreamBytesAfresh(*blocks, start, bytes, count);
}

// While the document is being destroyed its store may be gone already (sequences of views that
// go after it free their streams then): changes then just run, as they did before changes were
// made whole.
void CBlockDocumentSequenceHost::RunChange(const std::function<void()>& change) {
  if (IsBlockStreamDocumentAlive(&fDocument)) fDocument.Store().RunChange(change);
  else change();
}

bool CBlockDocumentSequenceHost::IsChanging() const {
  return IsBlockStreamDocumentAlive(&fDocument) && fDocument.Store().IsChanging();
}

void CBlockDocumentSequenceHost::JoinChange(MStoreChangeParticipant& participant) {
  if (IsBlockStreamDocumentAlive(&fDocument)) fDocument.Store().JoinChange(participant);
}

void CBlockDocumentSequenceHost::LeaveChange(MStoreChangeParticipant& participant) noexcept {
  if (IsBlockStreamDocumentAlive(&fDocument)) fDocument.Store().LeaveChange(participant);
}

void CBlockDocumentSequenceHost::SettleChange() {
  if (IsBlockStreamDocumentAlive(&fDocument)) fDocument.Store().SettleChange();
}

int32_t CBlockDocumentSequenceHost::NewUniqueID() {
  if (fViewDocument != nullptr) return fViewDocument->NewUniqueID();
  do {
    ++fUniqueIDCounter;
  } while (fUniqueIDCounter == 0);
  return int32_t(fUniqueIDCounter);
}

bool CBlockDocumentSequenceHost::IsUniqueIDUsed(int32_t id) {
  return fViewDocument != nullptr && fViewDocument->IsUniqueIDUsed(id);
}

void CBlockDocumentSequenceHost::SequenceInfoChanged(TSequence* sequence) {
  // The change carries the information object (a TGeneralInfo), by which views find the sequence.
  fDocument.StoredDataChanged(kSequenceInfoChange, static_cast<TGeneralInfo*>(sequence->GetInfo()));
}
