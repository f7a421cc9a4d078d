#include "app/BlockStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/BlockJournal.h"
#include "app/BlockStream.h"
#include "app/StorageErrors.h"
#include "app/StoreChange.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Document.h"
#include "platform/framework/Yield.h"

namespace {

// The working file grows on disk in steps of at least this much, so that appending blocks does not
// resize the file each time.
constexpr int64_t kWorkingFileStep = 1 << 20;
// Saving gathers what it writes, and reads runs of neighbouring blocks at once, in chunks of this
// size.
constexpr int64_t kCopyChunk = 1 << 20;

uint32_t GetBig32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t GetBig16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

std::string StreamText(uint16_t id) { return "stream " + std::to_string(id); }

// A 64-bit digest of bytes, to tell whether a block of the saved file still holds what the store
// read or wrote there: four lanes of multiply and rotate over 8-byte words, so that it runs at
// several bytes a cycle, the bytes being in hand already. It guards against accidents, not
// against a forger.
uint64_t DigestOf(const void* data, size_t count) {
  constexpr uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full, k3 = 0x165667B19E3779F9ull;
  auto rotate = [](uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
  auto round = [&](uint64_t lane, uint64_t word) { return rotate(lane + word * k2, 31) * k1; };
  auto word = [](const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t lane[4] = {k1 + k2, k2, 0, 0 - k1};
  size_t i = 0;
  for (; i + 32 <= count; i += 32)
    for (int l = 0; l < 4; ++l) lane[l] = round(lane[l], word(p + i + 8 * size_t(l)));
  uint64_t h = rotate(lane[0], 1) + rotate(lane[1], 7) + rotate(lane[2], 12) + rotate(lane[3], 18) + count;
  for (; i + 8 <= count; i += 8) h = rotate(h ^ round(0, word(p + i)), 27) * k1 + k3;
  for (; i < count; ++i) h = rotate(h ^ (p[i] * k3), 11) * k1;
  h ^= h >> 33, h *= k2, h ^= h >> 29, h *= k3, h ^= h >> 32;
  return h;
}

// The bytes of a stream of the length that data block `block` (from 1) of blockSize holds.
int32_t HeldInBlock(int64_t length, int32_t blockSize, int32_t block) {
  return int32_t(std::clamp<int64_t>(length - int64_t(blockSize) * (block - 1), 0, blockSize));
}

}  // namespace

void CheckStreamShape(uint16_t id, int64_t length, int32_t blockSize, int32_t held, int32_t last) {
  if (held != last) FailDamagedDocument(StreamText(id) + " is missing blocks");
  if (blockSize <= 0) FailDamagedDocument(StreamText(id) + " has a block size of 0");
  // A data block for every position from 0 to the length.
  if (length < 0 || length / blockSize + 1 > std::max(held, 1))
    FailDamagedDocument(StreamText(id) + " is longer than its blocks");
}

namespace {

// Follows the streams of a tree in key order, header then data blocks, and checks each stream's
// shape once its blocks are counted (CheckStreamShape).
class CStreamShapes {
 public:
  // A stream's header: the stream before it is complete.
  void Header(uint16_t id, int64_t length, int32_t blockSize) {
    Finish();
    fID = id;
    fLength = length;
    fBlockSize = blockSize;
    fHeld = fLast = 0;
  }
  // Answers whether the block belongs to the stream of the last header (others belong to none).
  bool DataBlock(uint16_t id, uint16_t block) {
    if (id != fID) return false;
    ++fHeld;
    fLast = block;
    return true;
  }
  int32_t BlockSize() const { return fBlockSize; }
  void Finish() {
    if (fID != 0) CheckStreamShape(fID, fLength, fBlockSize, fHeld, fLast);
    fID = 0;
  }

 private:
  uint16_t fID = 0;
  int64_t fLength = 0;
  int32_t fBlockSize = 0;
  int32_t fHeld = 0, fLast = 0;
};

}  // namespace

int32_t BlockSizeForKind(int16_t kind, int32_t defaultSize) {
  switch (kind) {
    case 0: return 1024;
    case 1: return 128;
    case 2: return 1024;
    case 3: return 8192;
    case 4: return 16384;
    default: return defaultSize;
  }
}

CBlockStore::PendingSave::PendingSave() = default;
CBlockStore::PendingSave::PendingSave(PendingSave&&) noexcept = default;
CBlockStore::PendingSave& CBlockStore::PendingSave::operator=(PendingSave&&) noexcept = default;
CBlockStore::PendingSave::~PendingSave() = default;

struct CBlockStore::ChangeState {
  int depth = 1;
  // The first failure of a part of the change: the change can only be rolled back.
  std::exception_ptr failure;
  // What the store was when the change began.
  int64_t workingEnd = 0;
  int64_t workingReserved = 0;
  TDocument::ChangeMark changeMark;
  // Free blocks of the working file that the change took from the pool: written over freely.
  std::unordered_set<int32_t> taken;
  // Blocks the change moved or freed that it must be able to bring back: free once it is kept.
  std::vector<std::pair<BlockLocation, int32_t>> freeWhenKept;
  std::vector<MStoreChangeParticipant*> participants;
  // The way back of the blocks written in place.
  std::unique_ptr<CBlockJournal> journal;
  // The length of each stream the change wrote, as it was before: bytes written past it need no
  // note, since the rollback takes the length back.
  std::unordered_map<uint16_t, int32_t> lengths;
  // Blocks a move of the change wrote, which that move's way back reads: every later write to
  // them is noted in full.
  std::unordered_set<int32_t> movedInto;
  // The bytes of each block noted since the last move (the span from, to), by working offset: a
  // move starts a new round, since taking the move back needs the bytes as it left them.
  struct Noted {
    uint32_t round = 0;
    int32_t from = 0, to = 0;
  };
  std::unordered_map<int32_t, Noted> noted;
  uint32_t round = 1;
  // The stream ids the change took (held once it is taken back), and those of the streams it
  // deleted (not handed out again while it can still be taken back).
  std::vector<uint16_t> takenIDs;
  std::unordered_set<uint16_t> deletedIDs;
};

// The saved file as the store left it: its file object, its state then and its stream headers.
struct CBlockStore::SavedFileWitness {
  // What names an open file and tells whether it was written since: its device and inode, its
  // length and the time it was last written.
  struct State {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t length = 0;
    int64_t writtenSeconds = 0, writtenNanoseconds = 0;
    friend bool operator==(const State&, const State&) = default;
  };
  static bool StateOf(int descriptor, State& state) {
    struct stat st;
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0) return false;
    state = State{st.st_dev, st.st_ino, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
    return true;
  }

  TFile* file = nullptr;
  int descriptor = -1;  // the file's, open while the store reads from it
  State state;
  std::vector<SavedHeader> headers;
  // The digests of data blocks known to hold the document's bytes, by offset (see SavedFileChanged).
  std::unordered_map<int32_t, BlockDigest> digests;
  bool changed = false;  // another program wrote into it: for good
  // While data blocks still wait for their digest (DigestSavedBlocks): the key of the tree from
  // which they are looked for next, the state the file must keep for their bytes to be the
  // document's (the one witnessed, which state no longer is once a touch was taken as harmless),
  // and the bytes of the last slice read.
  bool digesting = false;
  BlockKey cursor = 0;
  State origin;
  std::vector<uint8_t> slice;
};

// The store's co-handler while blocks of its saved file wait for their digest: each idle pass
// digests a slice of them and asks for the next pass at once, until none is left. A timer, so
// that the application does not take it for one of its own co-handlers when it quits.
class CBlockStore::SavedBlockDigester final : public TTimer {
 public:
  explicit SavedBlockDigester(CBlockStore& store) : TTimer(1, {}), fStore(store) { SetIdleFreq(0); }
  bool DoIdle(IdlePhase phase) override {
    if (phase != idleContinue || !IsRunning()) return false;
    if (fStore.DigestSavedBlocks(kIdleDigestSlice)) return true;
    Stop();
    return false;
  }

 private:
  CBlockStore& fStore;
};

// A change rolled back whose journal could not all be written back yet.
struct CBlockStore::PendingUndo {
  std::unique_ptr<CBlockJournal> journal;
  int64_t workingReserved = 0;  // the working file's length on disk once it is written back
};

CBlockStore::CBlockStore(std::unique_ptr<CRandomAccessStream_AC> workingFile,
                         std::unique_ptr<CRandomAccessStream_AC> nodeFile, TDocument* document)
    : fDocument(document), fWorking(std::move(workingFile)) {
  FailNIL(fWorking.get());
  fTree = std::make_unique<BlocksTree>(std::move(nodeFile));
  EmptyWorkingFile();
}

CBlockStore::~CBlockStore() {
  fDigester.reset();  // no idle time comes to a store that goes
  // A change still open when the document goes is neither kept nor taken back: its participants
  // go with the document.
  fChange.reset();
  fPendingUndo.reset();
  DetachStreams();
}

void CBlockStore::DetachStreams() {
  for (BlockStreamRep* rep : fOpenStreams) rep->Detach();
  fOpenStreams.clear();
  for (BlockStreamRep* rep : fUnflushedStreams) rep->fUnflushedSlot = -1;
  fUnflushedStreams.clear();
  fOpenStreamIDs.clear();
}

void CBlockStore::StreamOpened(BlockStreamRep* rep) {
  fOpenStreams.insert(rep);
  ++fOpenStreamIDs[rep->GetID()];
}

void CBlockStore::StreamGone(BlockStreamRep* rep, uint16_t id) {
  if (fOpenStreams.erase(rep) == 0) return;
  UnlistUnflushed(rep);
  if (auto it = fOpenStreamIDs.find(id); it != fOpenStreamIDs.end() && --it->second == 0) fOpenStreamIDs.erase(it);
}

void CBlockStore::ListUnflushed(BlockStreamRep* rep) {
  fUnflushedStreams.push_back(rep);
  rep->fUnflushedSlot = int32_t(fUnflushedStreams.size() - 1);
}

void CBlockStore::UnlistUnflushed(BlockStreamRep* rep) noexcept {
  const int32_t slot = rep->fUnflushedSlot;
  if (slot < 0) return;
  // The last stream of the list takes the place of the one that goes.
  BlockStreamRep* last = fUnflushedStreams.back();
  fUnflushedStreams[size_t(slot)] = last;
  last->fUnflushedSlot = slot;
  fUnflushedStreams.pop_back();
  rep->fUnflushedSlot = -1;
}

void CBlockStore::FlushStreams() {
  // A stream whose flush fails stays listed; one written after its flush is listed again.
  while (!fUnflushedStreams.empty()) {
    BlockStreamRep* rep = fUnflushedStreams.back();
    rep->Flush();
    UnlistUnflushed(rep);
  }
}

uint16_t CBlockStore::TakeNextStreamID(StreamIDUse use) {
  CheckNotFailed();
  const int32_t keep = use == StreamIDUse::kKept ? 0 : fKeptIDs;
  auto left = [this] { return CountFreshStreamIDs() + int32_t(fReusableIDs.size()); };
  if (left() <= keep && fGivesIDsBack) GatherReusableStreamIDs();
  for (;;) {
    if (left() <= keep) FailStorageLimit(kMsgTooManyStreams);
    uint16_t id = 0;
    if (CountFreshStreamIDs() > 0) {
      id = uint16_t(fNextID++);
    } else {
      id = *fReusableIDs.begin();
      fReusableIDs.erase(fReusableIDs.begin());
      BlockLocation header;
      if (!MayReuseStreamID(id) || fTree->Lookup(MakeBlockKey(id, 0), &header)) continue;
    }
    // Until a stream of the id is made, its holder is whoever took it.
    fUnmadeIDs.insert(id);
    NoteStreamIDTaken(id);
    return id;
  }
}

void CBlockStore::HoldStreamID(uint16_t id) {
  if (id < kFirstStreamID) return;
  fHeldIDs.insert(id);
  fReusableIDs.erase(id);
}

void CBlockStore::NoteStreamIDTaken(uint16_t id) {
  if (fChange != nullptr && id >= kFirstStreamID) fChange->takenIDs.push_back(id);
}

void CBlockStore::NoteStreamMade(uint16_t id) {
  fUnmadeIDs.erase(id);
  NoteStreamIDTaken(id);
}

void CBlockStore::NoteStreamDeleted(uint16_t id) {
  if (fChange != nullptr) fChange->deletedIDs.insert(id);
}

bool CBlockStore::MayReuseStreamID(uint16_t id) const {
  return !IsStreamOpen(id) && fHeldIDs.count(id) == 0 && fUnmadeIDs.count(id) == 0 &&
         (fChange == nullptr || fChange->deletedIDs.count(id) == 0);
}

void CBlockStore::GatherReusableStreamIDs() {
  // One walk over the tree finds every id that has a block; the rest below the next id are gaps.
  std::vector<bool> present(size_t(0xFFFF) + 1, false);
  fTree->TraverseFrom(MakeBlockKey(kFirstStreamID, 0), [&present](BlockKey key, const BlockLocation&) {
    present[StreamIDOfKey(key)] = true;
    return true;
  });
  for (uint32_t id = kFirstStreamID; id < fNextID; ++id)
    if (!present[id] && MayReuseStreamID(uint16_t(id))) fReusableIDs.insert(uint16_t(id));
}

// ---- Changes made whole or not at all ----

void CBlockStore::RunChange(const std::function<void()>& change, const std::function<bool()>& stillThere,
                            int32_t message) {
  try {
    BeginChange();
  } catch (...) {
    RethrowRolledBack(std::current_exception(), message);  // nothing was changed
  }
  try {
    change();
  } catch (...) {
    if ((!stillThere || stillThere()) && AbandonChange()) RethrowRolledBack(std::current_exception(), message);
    throw;
  }
  if (stillThere && !stillThere()) return;
  try {
    EndChange();
  } catch (...) {
    RethrowRolledBack(std::current_exception(), message);
  }
}

void CBlockStore::BeginChange() {
  if (fChange != nullptr) {
    CheckNotFailed();
    ++fChange->depth;
    return;
  }
  // The change starts from what the files hold: everything cached goes out first, and what an
  // earlier change taken back left to write back.
  CheckUsable();
  FlushStreams();
  WriteOutGatheredWrites(*fWorking);
  auto change = std::make_unique<ChangeState>();
  change->journal = std::make_unique<CBlockJournal>(*fWorking, fJournalFileMaker);
  change->workingEnd = fWorkingEnd;
  change->workingReserved = fWorkingReserved;
  change->changeMark = fDocument != nullptr ? fDocument->GetChangeMark() : TDocument::ChangeMark{};
  fTree->BeginCheckpoint();
  fChange = std::move(change);
}

void CBlockStore::EndChange() {
  Require(fChange != nullptr);
  if (fChange->depth > 1) {
    --fChange->depth;
    return;
  }
  try {
    if (fChange->failure) std::rethrow_exception(fChange->failure);
    WriteOutChange();
  } catch (...) {
    RollBackChange();
    throw;
  }
  fTree->EndCheckpoint();
  std::unique_ptr<ChangeState> change = std::move(fChange);
  for (MStoreChangeParticipant* participant : change->participants) participant->StoreChangeEnded();
}

bool CBlockStore::AbandonChange() noexcept {
  if (fChange == nullptr) return false;
  if (fChange->depth > 1) {
    --fChange->depth;
    NoteFailure();
    return false;
  }
  RollBackChange();
  return true;
}

void CBlockStore::JoinChange(MStoreChangeParticipant& participant) {
  Require(fChange != nullptr);
  fChange->participants.push_back(&participant);
}

void CBlockStore::LeaveChange(MStoreChangeParticipant& participant) noexcept {
  if (fChange == nullptr) return;
  auto& list = fChange->participants;
  list.erase(std::remove(list.begin(), list.end(), &participant), list.end());
}

void CBlockStore::SettleChange() {
  if (fChange == nullptr) return;
  try {
    CheckNotFailed();
    WriteOutChange();
    fTree->EndCheckpoint();
    std::vector<MStoreChangeParticipant*> settled;
    settled.swap(fChange->participants);
    for (MStoreChangeParticipant* participant : settled) participant->StoreChangeEnded();
    // The change goes on from here: what was kept is where a failure now takes it back to.
    fChange->workingEnd = fWorkingEnd;
    fChange->workingReserved = fWorkingReserved;
    fChange->changeMark = fDocument != nullptr ? fDocument->GetChangeMark() : TDocument::ChangeMark{};
    fChange->taken.clear();
    fChange->journal = std::make_unique<CBlockJournal>(*fWorking, fJournalFileMaker);
    fChange->lengths.clear();
    fChange->movedInto.clear();
    fChange->noted.clear();
    fChange->takenIDs.clear();
    fChange->deletedIDs.clear();
    fTree->BeginCheckpoint();
  } catch (...) {
    NoteFailure();
    throw;
  }
}

void CBlockStore::RethrowRolledBack(std::exception_ptr failure, int32_t message) const {
  try {
    std::rethrow_exception(failure);
  } catch (const CException_AC& e) {
    // A change of another store made within this one's (the clipboard's, say) was taken back with
    // it: the document named is this one, whose change the user made.
    const bool takenBackWithin =
        message == 0 && e.GetMessage() == StorageMessageNumber(kMsgChangeNotMade) && fDocument != nullptr;
    if ((e.GetMessage() != 0 && !takenBackWithin) || e.GetError() == noErr || e.GetError() == userCanceledErr) throw;
    if (message != 0) ThrowCException(e.GetError(), message);
    ThrowCException(e.GetError(), StorageMessageNumber(kMsgChangeNotMade),
                    fDocument != nullptr ? MacRomanToUTF8(fDocument->GetTitle()) : std::string());
  }
}

void CBlockStore::NoteFailure() noexcept {
  if (fChange == nullptr || fChange->failure) return;
  fChange->failure = std::current_exception();
  if (!fChange->failure) fChange->failure = std::make_exception_ptr(CException_AC(ioErr));
}

void CBlockStore::CheckNotFailed() const {
  if (fChange != nullptr && fChange->failure) std::rethrow_exception(fChange->failure);
}

void CBlockStore::CheckUsable() {
  CheckNotFailed();
  if (fPendingUndo != nullptr) FinishTakingBack();
}

void CBlockStore::CheckReadable() {
  CheckNotFailed();
  if (fPendingUndo != nullptr && !fPendingUndo->journal->IsGathered()) FinishTakingBack();
}

void CBlockStore::FinishTakingBack() {
  fPendingUndo->journal->Undo();
  // The space the change took at the end of the file goes only now: taking back moves read it.
  try {
    fWorking->SetSize(fPendingUndo->workingReserved);
    fWorkingReserved = fPendingUndo->workingReserved;
  } catch (...) {
    // The file stays longer; the store reuses it from its end as counted.
  }
  fPendingUndo.reset();
}

bool CBlockStore::KeepsUntilChangeEnds(int32_t offset) const {
  return fChange != nullptr && offset < fChange->workingEnd && fChange->taken.count(offset) == 0;
}

bool CBlockStore::MustBringBack(int32_t offset) const {
  return KeepsUntilChangeEnds(offset) || (fChange != nullptr && fChange->movedInto.count(offset) != 0);
}

void CBlockStore::NoteStreamLength(uint16_t id, int32_t length) {
  if (fChange != nullptr) fChange->lengths.try_emplace(id, length);
}

void CBlockStore::NoteBlockWrite(uint16_t id, int64_t blockStart, int32_t offset, int32_t from, int32_t to) {
  if (fChange == nullptr || from >= to) return;
  ChangeState& change = *fChange;
  const bool moved = change.movedInto.count(offset) != 0;
  if (!moved && !KeepsUntilChangeEnds(offset)) return;
  if (!moved) {
    // Bytes past the length the stream had before the change are only appended.
    auto length = change.lengths.find(id);
    if (length != change.lengths.end())
      to = int32_t(std::min<int64_t>(to, std::max<int64_t>(0, length->second - blockStart)));
    if (from >= to) return;
  }
  ChangeState::Noted& noted = change.noted[offset];
  if (noted.round != change.round || noted.from >= noted.to) {
    change.journal->NoteOldBytes(offset + from, to - from);
    noted = ChangeState::Noted{change.round, from, to};
    return;
  }
  // Only what lies outside the span noted so far, and any gap between, is noted again.
  const int32_t low = std::min(from, noted.from), high = std::max(to, noted.to);
  change.journal->NoteOldBytes(offset + low, noted.from - low);
  noted.from = low;
  change.journal->NoteOldBytes(offset + noted.to, high - noted.to);
  noted.to = high;
}

CBlockJournal* CBlockStore::Journal() { return fChange != nullptr ? fChange->journal.get() : nullptr; }

void CBlockStore::MoveWritten(const std::vector<int32_t>& offsets) {
  if (fChange == nullptr) return;
  fChange->movedInto.insert(offsets.begin(), offsets.end());
  ++fChange->round;
}

void CBlockStore::WriteOutWorking() { WriteOutGatheredWrites(*fWorking); }

int32_t CBlockStore::TakeChangeSpace(int32_t size) {
  BlockLocation location;
  if (fTree->Remove(MakeBlockKey(kPoolWorkingFile, uint16_t(size)), &location)) {
    NoteTakenFromPool(location.offset);
    return location.offset;
  }
  return TakeWorkingSpace(size);
}

void CBlockStore::NoteTakenFromPool(int32_t offset) {
  if (fChange != nullptr && offset < fChange->workingEnd) fChange->taken.insert(offset);
}

void CBlockStore::FreeWhenChangeKept(const BlockLocation& location, int32_t size) {
  Require(fChange != nullptr);
  fChange->freeWhenKept.emplace_back(location, size);
}

void CBlockStore::WriteOutChange() {
  ChangeState& change = *fChange;
  // A participant may join others while it writes out; the list is walked by index.
  for (size_t i = 0; i < change.participants.size(); ++i) change.participants[i]->StoreChangeCommitting();
  FlushStreams();
  // The places the change's blocks left are free now. Pooling them changes the tree, still under
  // the checkpoint, so that a failure here takes back the whole change too. They go in size by
  // size: each size's entries share one key and one end of the pool, so consecutive insertions
  // meet the nodes the last one left in the cache instead of two far ends of the tree in turn. A
  // stable order keeps the entries of each key as they came, so the tree holds the same entries.
  std::stable_sort(change.freeWhenKept.begin(), change.freeWhenKept.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [location, size] : change.freeWhenKept)
    fTree->Insert(MakeBlockKey(kPoolWorkingFile, uint16_t(size)), location);
  change.freeWhenKept.clear();
  fTree->NodeFile().WriteBackAll();
  WriteOutGatheredWrites(*fWorking);
  WriteOutGatheredWrites(fTree->NodeFile().File());
}

void CBlockStore::RollBackChange() noexcept {
  std::unique_ptr<ChangeState> change = std::move(fChange);
  // What the change gathered for the working file and did not write yet goes: the journal puts
  // back what it wrote over, and a move's journal holds the part it was writing.
  DropGatheredWrites(*fWorking);
  fTree->RollBackToCheckpoint();
  fWorkingEnd = change->workingEnd;
  // The stream ids the change took stay taken: the objects above the store may still hold them (a
  // document's own streams, whose ids it keeps from save to save), and an id handed out again would
  // make two holders write one stream. A stream of such an id is simply not there.
  try {
    for (uint16_t id : change->takenIDs) HoldStreamID(id);
  } catch (...) {
    fGivesIDsBack = false;  // without the list of ids held, none is given back from now on
  }
  fPendingUndo = std::make_unique<PendingUndo>();
  fPendingUndo->journal = std::move(change->journal);
  fPendingUndo->workingReserved = change->workingReserved;
  try {
    FinishTakingBack();
  } catch (...) {
    // The disk refuses the old bytes for now: they are written before the blocks are next used.
  }
  // Every open stream reads its header again; one that the change made is no longer there.
  std::vector<BlockStreamRep*> open(fOpenStreams.begin(), fOpenStreams.end());
  for (BlockStreamRep* rep : open) {
    if (!rep->Reload()) {
      rep->Detach();
      StreamGone(rep, rep->GetID());
    }
  }
  if (fDocument != nullptr) fDocument->RestoreChangeMark(change->changeMark);
  for (MStoreChangeParticipant* participant : change->participants) participant->StoreChangeRolledBack();
  for (MStoreChangeParticipant* participant : change->participants) participant->StoreChangeEnded();
  if (fRollbackNotice) {
    try {
      fRollbackNotice();
    } catch (...) {
      // Only the windows' layout is late.
    }
  }
}

std::unique_ptr<TBlockStream> CBlockStore::OpenStream(uint16_t id, int32_t blockSizeIfNew) {
  CheckNotFailed();
  // An id chosen by the caller (read from the document's own data) is never handed out again.
  if (id >= fNextID) fNextID = std::min<uint32_t>(uint32_t(id) + 1, kLastStreamID + 1u);
  fReusableIDs.erase(id);
  return std::make_unique<TBlockStream>(new BlockStreamRep(*this, id, blockSizeIfNew));
}

std::unique_ptr<TBlockStream> CBlockStore::NewStream(uint16_t& id, int16_t kind) {
  if (id == 0) id = TakeNextStreamID();
  std::unique_ptr<TBlockStream> stream = OpenStream(id, BlockSizeForKind(kind));
  stream->AddBigEndianFilter();
  return stream;
}

std::unique_ptr<TBlockStream> CBlockStore::MainStream() {
  uint16_t id = kMainStreamID;
  return NewStream(id, 0);
}

bool CBlockStore::IsStreamOpen(uint16_t id) const {
  return fOpenStreamIDs.count(id) != 0;
}

int32_t CBlockStore::CountActiveStreams() {
  int32_t count = 0;
  uint32_t last = 0x10000;
  fTree->TraverseFrom(MakeBlockKey(kMainStreamID, 0), [&](BlockKey key, const BlockLocation&) {
    if (StreamIDOfKey(key) != last) ++count;
    last = StreamIDOfKey(key);
    return true;
  });
  return count;
}

uint16_t CBlockStore::NextStreamID(uint16_t id) {
  if (id == 0xFFFF) return 0;
  const uint16_t from = id == 0 ? kMainStreamID : uint16_t(std::max<uint32_t>(id + 1u, kMainStreamID));
  uint16_t next = 0;
  fTree->TraverseFrom(MakeBlockKey(from, 0), [&next](BlockKey key, const BlockLocation&) {
    next = StreamIDOfKey(key);
    return false;
  });
  return next;
}

void CBlockStore::DeleteMainStream() {
  for (BlockStreamRep* rep : fOpenStreams) {
    if (rep->GetID() == kMainStreamID) {
      rep->DeleteStream();  // the open object of the main stream is then used no further
      return;
    }
  }
  BlockLocation header;
  if (!fTree->Lookup(MakeBlockKey(kMainStreamID, 0), &header)) return;
  std::unique_ptr<TBlockStream> main = OpenStream(kMainStreamID, BlockSizeForKind(0));
  DeleteBlockStream(*main);
}

int64_t CBlockStore::SumBlockSizes() {
  int64_t total = 0;
  uint16_t headerID = 0;
  int64_t size = 0;
  fTree->TraverseFrom(MakeBlockKey(kMainStreamID, 0), [&](BlockKey key, const BlockLocation& at) {
    if (BlockOfKey(key) == 0) {
      // Headers of the saved file are those the store keeps, also when another program changed it
      // since (a save of the streams that are whole asks this too).
      uint8_t header[kStreamHeaderSize];
      ReadStreamHeaderBytes(at, header);
      headerID = StreamIDOfKey(key);
      size = GetBig16(header + 4);
      total += kStreamHeaderSize;
    } else if (StreamIDOfKey(key) == headerID) {
      total += size;
    }
    return true;
  });
  return total;
}

void CBlockStore::CheckBlockBytes(const BlockLocation& location, int32_t count) const {
  const int64_t end = int64_t(location.offset) + count;
  if (location.inSavedFile) {
    if (fSaved == nullptr || location.offset < kBlockFileHeaderSize || end > fSavedDataEnd)
      FailDamagedDocument("a block lies outside the document's file");
  } else if (location.offset < 0 || end > fWorkingEnd) {
    FailDamagedDocument("a block lies outside the working file");
  }
}

void CBlockStore::ReadBlockBytes(const BlockLocation& location, void* buffer, int32_t count) {
  CheckBlockBytes(location, count);
  if (!location.inSavedFile && fPendingUndo != nullptr && fPendingUndo->journal->IsGathered()) {
    // The old bytes of a change taken back that the disk has not taken yet.
    fPendingUndo->journal->ReadTakenBack(location.offset, static_cast<uint8_t*>(buffer), count);
    return;
  }
  CRandomAccessStream_AC& file = location.inSavedFile ? *fSaved : *fWorking;
  // Bytes served from the pages the file object keeps are those it read before: only a read that
  // went to the file can bring another program's bytes, and only then is the file asked.
  const uint64_t readsBefore = location.inSavedFile ? SavedFileReads() : 0;
  file.SetPosition(location.offset);
  try {
    file.ReadBytes(buffer, count);
  } catch (const CException_AC& e) {
    if (location.inSavedFile && e.GetError() == eofErr) FailSavedFileCutShort();
    throw;
  }
  // Bytes read from a file that another program wrote into are not the document's (while only
  // whole streams are read, each block is checked by its digest, and a save checks what it copied
  // when it ends).
  if (location.inSavedFile && fWitness != nullptr && !fReadingWholeStreams &&
      (fWitness->changed || SavedFileReads() != readsBefore))
    CheckSavedFileUnchanged();
}

uint64_t CBlockStore::SavedFileReads() const {
  return fWitness != nullptr ? fWitness->file->CountReadsFromFile() : 0;
}

void CBlockStore::CheckSavedFileUnchanged() {
  if (SavedFileChanged()) FailSavedFileChanged();
}

void CBlockStore::FailSavedFileChanged() const {
  // The message says what happened: the reason of a read or write failing would mislead.
  ThrowCException(paramErr, StorageMessageNumber(SpoiledFileMessage(kMsgFileChanged, SavesWholeParts())),
                  fWitness != nullptr ? MacRomanToUTF8(fWitness->file->GetName()) : std::string());
}

bool CBlockStore::SavedFileChanged() {
  if (fWitness == nullptr) return false;
  SavedFileWitness& witness = *fWitness;
  if (witness.changed) return true;
  SavedFileWitness::State now;
  if (!SavedFileWitness::StateOf(witness.descriptor, now) || now == witness.state) return false;
  // Written into, or only touched (its time set, or the same bytes written again): the headers
  // tell, read from the file itself rather than from the pages the file object keeps of it
  // (asking for the descriptor drops them). Those past its end now are told as a file cut short
  // when they are read.
  witness.file->GetDescriptor();
  for (const SavedHeader& header : witness.headers) {
    if (int64_t(header.offset) + kStreamHeaderSize > now.length) continue;
    uint8_t bytes[kStreamHeaderSize];
    if (::pread(witness.descriptor, bytes, kStreamHeaderSize, off_t(header.offset)) != kStreamHeaderSize)
      return false;  // told when the block is read
    if (std::memcmp(bytes, header.bytes, kStreamHeaderSize) != 0) {
      witness.changed = true;
      return true;
    }
  }
  if (!SavedBlocksMatch(now.length)) {
    witness.changed = true;
    return true;
  }
  witness.state = now;
  return false;
}

// ---- Digests of the saved file's data blocks ----

bool CBlockStore::SavedBlocksMatch(int64_t length) {
  SavedFileWitness& witness = *fWitness;
  if (witness.digests.empty()) return true;
  // Only the blocks the document still takes from the file count: one it wrote again since, or
  // freed, is no longer its part. Each is read from the file itself, as the headers are.
  std::vector<uint8_t> bytes;
  bool match = true;
  fTree->TraverseFrom(MakeBlockKey(kMainStreamID, 0), [&](BlockKey key, const BlockLocation& at) {
    if (BlockOfKey(key) == 0 || !at.inSavedFile) return true;
    const auto found = witness.digests.find(at.offset);
    if (found == witness.digests.end()) return true;
    const BlockDigest& digest = found->second;
    if (int64_t(at.offset) + digest.count > length) return true;  // cut short: told when it is read
    bytes.resize(size_t(digest.count));
    if (::pread(witness.descriptor, bytes.data(), size_t(digest.count), off_t(at.offset)) != digest.count)
      return true;  // told when the block is read
    match = DigestOf(bytes.data(), bytes.size()) == digest.digest;
    return match;
  });
  return match;
}

void CBlockStore::ReadStreamHeaderBytes(const BlockLocation& location, uint8_t* bytes) {
  if (location.inSavedFile && fWitness != nullptr) {
    const std::vector<SavedHeader>& headers = fWitness->headers;
    const auto found = std::lower_bound(headers.begin(), headers.end(), location.offset,
                                        [](const SavedHeader& header, int32_t offset) { return header.offset < offset; });
    if (found != headers.end() && found->offset == location.offset) {
      CheckBlockBytes(location, kStreamHeaderSize);
      std::memcpy(bytes, found->bytes, kStreamHeaderSize);
      return;
    }
  }
  ReadBlockBytes(location, bytes, kStreamHeaderSize);
}

void CBlockStore::ReadDataBlock(const BlockLocation& location, void* buffer, int32_t count) {
  const uint64_t readsBefore = SavedFileReads();
  ReadBlockBytes(location, buffer, count);
  if (!location.inSavedFile || fWitness == nullptr || count <= 0) return;
  // The bytes are the document's here: the file's state is as the store left it, or was checked.
  SavedFileWitness& witness = *fWitness;
  // Of a file another program wrote into, only a block whose digest the store holds can be known
  // to be the document's.
  if (fReadingWholeStreams && witness.changed && witness.digests.count(location.offset) == 0) FailSavedFileChanged();
  const auto [found, added] = witness.digests.try_emplace(location.offset, BlockDigest{location.offset, count, 0});
  if (added) {
    found->second.digest = DigestOf(buffer, size_t(count));
    return;
  }
  // Bytes read again from the file itself are checked; those kept in memory were when first read.
  if (SavedFileReads() == readsBefore || found->second.count != count) return;
  if (DigestOf(buffer, size_t(count)) != found->second.digest) {
    witness.changed = true;
    FailSavedFileChanged();
  }
}

void CBlockStore::WitnessSavedFile(std::vector<SavedHeader> headers, std::vector<BlockDigest> digests) noexcept {
  fWitness.reset();
  try {
    TFile* file = fSaved != nullptr ? GetStreamFile(*fSaved) : nullptr;
    auto witness = std::make_unique<SavedFileWitness>();
    witness->descriptor = file != nullptr ? file->GetDescriptor() : -1;
    if (!SavedFileWitness::StateOf(witness->descriptor, witness->state)) return;
    witness->origin = witness->state;
    witness->file = file;
    witness->headers = std::move(headers);
    // By offset, as streams opened look their headers up.
    std::sort(witness->headers.begin(), witness->headers.end(),
              [](const SavedHeader& a, const SavedHeader& b) { return a.offset < b.offset; });
    witness->digests.reserve(digests.size());
    for (const BlockDigest& digest : digests) witness->digests.emplace(digest.offset, digest);
    witness->digesting = true;
    witness->cursor = MakeBlockKey(kMainStreamID, 0);
    fWitness = std::move(witness);
  } catch (...) {
    // Without a witness, changes made by others go unseen, as before one was kept.
  }
  StartDigesting();
}

void CBlockStore::StartDigesting() noexcept {
  if (fWitness == nullptr) return;
  // A document of ordinary size is wholly known the moment it is read or saved. A larger one (a
  // genome) is not kept waiting for what would take it long: its blocks are digested in idle time.
  if (fSavedDataEnd - kBlockFileHeaderSize <= kOpenDigestBudget) {
    while (DigestSavedBlocks(kOpenDigestBudget)) {
    }
    return;
  }
  try {
    if (fDigester == nullptr) fDigester = std::make_unique<SavedBlockDigester>(*this);
    fDigester->Start();
  } catch (...) {
    // Without idle time the blocks are known as they are read, as before they were digested.
  }
}

bool CBlockStore::IsDigestingSavedFile() const { return fWitness != nullptr && fWitness->digesting; }

bool CBlockStore::DigestSavedBlocks(int64_t budget) noexcept {
  if (fWitness == nullptr || !fWitness->digesting) return false;
  try {
    if (DigestSomeSavedBlocks(budget)) return true;
  } catch (...) {
    // A read that fails (of the file, of a header, of the tree) only stops the digesting.
  }
  fWitness->digesting = false;
  fWitness->slice = {};
  return false;
}

namespace {

// Blocks to digest at most this far apart are read in one piece with what lies between them (the
// header of the next stream, the unused end of a stream's last block).
constexpr int64_t kDigestRunGap = 16 * 1024;
// A slice looks at most this many entries of the tree, so that an idle pass stays short also
// where few blocks wait (a document most of whose blocks were read).
constexpr int32_t kDigestSliceEntries = 16 * 1024;

// Reads count bytes of the file at offset through its descriptor; false when it holds fewer there
// or the read fails.
bool ReadWholly(int descriptor, uint8_t* buffer, int64_t count, int64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pread(descriptor, buffer, size_t(count), off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer += n, count -= n, offset += n;
  }
  return true;
}

}  // namespace

bool CBlockStore::DigestSomeSavedBlocks(int64_t budget) {
  SavedFileWitness& witness = *fWitness;
  // A change that failed may have left the tree half changed until it is taken back: later.
  if (fChange != nullptr && fChange->failure) return true;
  // The bytes are the document's only while the file is as the store left it: any write moves its
  // time (or its inode, when a file is put in its place), so a state the same before and after the
  // reads is one that nobody wrote between. Once it moved, even to a touch that SavedFileChanged
  // took as harmless, bytes not digested before cannot be told from another program's.
  auto asLeft = [&witness] {
    SavedFileWitness::State now;
    return !witness.changed && SavedFileWitness::StateOf(witness.descriptor, now) && now == witness.origin;
  };
  if (!asLeft()) return false;
  // The slice: the data blocks the document still takes from the file and holds no digest of, from
  // the cursor on in the order of the tree (the order they lie in the file), as many bytes of them
  // as a stream would read (up to the stream's length) as the budget gives.
  std::vector<BlockDigest> wanted;
  int64_t bytes = 0;
  int32_t entries = 0;
  uint16_t streamID = 0;  // the stream whose length and block size are known
  int64_t length = 0;
  int32_t blockSize = 0;
  auto knowStream = [&](uint16_t id, const BlockLocation& header) {
    uint8_t headerBytes[kStreamHeaderSize];
    ReadStreamHeaderBytes(header, headerBytes);
    streamID = id;
    length = GetBig32(headerBytes);
    blockSize = GetBig16(headerBytes + 4);
  };
  bool done = true;
  fTree->TraverseFrom(witness.cursor, [&](BlockKey key, const BlockLocation& at) {
    if ((bytes >= budget && !wanted.empty()) || ++entries > kDigestSliceEntries) {
      witness.cursor = key;
      done = false;
      return false;
    }
    const uint16_t id = StreamIDOfKey(key);
    if (BlockOfKey(key) == 0) {
      knowStream(id, at);
      return true;
    }
    if (!at.inSavedFile || witness.digests.count(at.offset) != 0) return true;
    if (id != streamID) {
      BlockLocation header;  // the slice began inside the stream
      if (!fTree->Lookup(MakeBlockKey(id, 0), &header)) return true;  // a block of no stream
      knowStream(id, header);
    }
    const int32_t held = HeldInBlock(length, blockSize, BlockOfKey(key));
    if (held <= 0) return true;
    CheckBlockBytes(at, held);
    wanted.push_back(BlockDigest{at.offset, held, 0});
    bytes += held;
    return true;
  });
  // Runs of blocks lying close together are read in one piece each.
  for (size_t at = 0; at < wanted.size();) {
    const int64_t start = wanted[at].offset;
    int64_t runEnd = start + wanted[at].count;
    size_t end = at + 1;
    for (; end < wanted.size() && wanted[end].offset >= runEnd && wanted[end].offset - runEnd <= kDigestRunGap; ++end)
      runEnd = int64_t(wanted[end].offset) + wanted[end].count;
    if (int64_t(witness.slice.size()) < runEnd - start) witness.slice.resize(size_t(runEnd - start));
    if (!ReadWholly(witness.descriptor, witness.slice.data(), runEnd - start, start)) return false;
    for (; at < end; ++at)
      wanted[at].digest = DigestOf(witness.slice.data() + (wanted[at].offset - start), size_t(wanted[at].count));
  }
  if (!asLeft()) return false;
  for (const BlockDigest& digest : wanted) witness.digests.emplace(digest.offset, digest);
  return !done;
}

std::set<uint16_t> CBlockStore::StreamsNotWhole() {
  std::set<uint16_t> lost;
  if (fSaved == nullptr) return lost;
  const bool changed = SavedFileChanged();
  const int64_t size = fSaved->GetSize();
  if (!changed && size >= fSavedDataEnd) return lost;
  // A part in the working file is whole. One in the saved file is whole when it lies inside the
  // file still and holds what the document read or wrote there: a header the store keeps, a data
  // block whose digest matches; of a file another program wrote into, nothing else can be known.
  // Only a file cut short (its state moved, headers and digests alike) is taken as it holds the rest.
  const int descriptor = fWitness != nullptr ? fWitness->descriptor : -1;
  if (fWitness != nullptr) fWitness->file->GetDescriptor();  // reads below go to the file itself
  std::vector<uint8_t> bytes;
  int32_t blockSize = 0;
  fTree->TraverseFrom(MakeBlockKey(kMainStreamID, 0), [&](BlockKey key, const BlockLocation& at) {
    const uint16_t id = StreamIDOfKey(key);
    if (lost.count(id) != 0) return true;
    if (BlockOfKey(key) == 0) {
      uint8_t header[kStreamHeaderSize] = {};
      if (at.inSavedFile && !HoldsSavedHeader(at.offset) &&
          (changed || int64_t(at.offset) + kStreamHeaderSize > size)) {
        lost.insert(id);
        return true;
      }
      ReadStreamHeaderBytes(at, header);
      blockSize = GetBig16(header + 4);
      return true;
    }
    if (!at.inSavedFile) return true;
    bool whole = int64_t(at.offset) + std::max(blockSize, 1) <= size;
    const BlockDigest* digest = nullptr;
    if (fWitness != nullptr)
      if (const auto found = fWitness->digests.find(at.offset); found != fWitness->digests.end()) digest = &found->second;
    if (whole && digest != nullptr) {
      bytes.resize(size_t(digest->count));
      whole = ::pread(descriptor, bytes.data(), bytes.size(), off_t(at.offset)) == ssize_t(bytes.size()) &&
              DigestOf(bytes.data(), bytes.size()) == digest->digest;
    } else if (changed) {
      whole = false;
    }
    if (!whole) lost.insert(id);
    return true;
  });
  return lost;
}

void CBlockStore::DropStreamUnread(uint16_t id) {
  Require(id >= kMainStreamID && !IsStreamOpen(id));
  BlockLocation header;
  if (!fTree->Lookup(MakeBlockKey(id, 0), &header)) return;
  // The header gives the size of the data blocks: a header of the saved file is the one kept in
  // memory, never the bytes another program left there.
  uint8_t bytes[kStreamHeaderSize];
  ReadStreamHeaderBytes(header, bytes);
  const uint16_t blockSize = GetBig16(bytes + 4);
  std::vector<std::pair<BlockKey, BlockLocation>> blocks;
  fTree->TraverseFrom(MakeBlockKey(id, 0), [&](BlockKey key, const BlockLocation& at) {
    if (StreamIDOfKey(key) != id) return false;
    blocks.emplace_back(key, at);
    return true;
  });
  NoteStreamDeleted(id);
  try {
    for (const auto& [key, at] : blocks) {
      fTree->Remove(key, nullptr);
      const uint16_t size = BlockOfKey(key) == 0 ? uint16_t(kStreamHeaderSize) : blockSize;
      if (!at.inSavedFile && MustBringBack(at.offset)) FreeWhenChangeKept(at, size);
      else fTree->Insert(MakeBlockKey(at.inSavedFile ? kPoolSavedFile : kPoolWorkingFile, size), at);
    }
  } catch (...) {
    // The tree may be half changed: only rolling the change back mends it.
    NoteFailure();
    throw;
  }
}

bool CBlockStore::HoldsSavedHeader(int32_t offset) const {
  if (fWitness == nullptr) return false;
  const std::vector<SavedHeader>& headers = fWitness->headers;
  const auto found = std::lower_bound(headers.begin(), headers.end(), offset,
                                      [](const SavedHeader& header, int32_t at) { return header.offset < at; });
  return found != headers.end() && found->offset == offset;
}

void CBlockStore::FailSavedFileCutShort() const {
  TFile* file = fSaved != nullptr ? GetStreamFile(*fSaved) : nullptr;
  FailFileCutShort(file != nullptr ? MacRomanToUTF8(file->GetName()) : std::string(), SavesWholeParts());
}

bool CBlockStore::LostSavedBlocks() {
  if (fSaved == nullptr) return false;
  const int64_t size = fSaved->GetSize();
  if (size >= fSavedDataEnd) return false;
  // A block of the saved file that runs past its end now: the header of its stream gives the size
  // of the data blocks (a header lost too loses its stream).
  bool lost = false;
  int32_t blockSize = 0;
  fTree->TraverseFrom(MakeBlockKey(kMainStreamID, 0), [&](BlockKey key, const BlockLocation& at) {
    if (BlockOfKey(key) == 0) {
      lost = at.inSavedFile && int64_t(at.offset) + kStreamHeaderSize > size;
      uint8_t header[kStreamHeaderSize] = {};
      if (!lost) ReadBlockBytes(at, header, kStreamHeaderSize);
      blockSize = GetBig16(header + 4);
    } else if (at.inSavedFile && int64_t(at.offset) + std::max(blockSize, 1) > size) {
      lost = true;
    }
    return !lost;
  });
  return lost;
}

void CBlockStore::WriteWorkingBytes(int32_t offset, const void* buffer, int32_t count) {
  Require(offset >= 0 && int64_t(offset) + count <= fWorkingEnd);
  fWorking->SetPosition(offset);
  fWorking->WriteBytes(buffer, count);
}

int32_t CBlockStore::TakeWorkingSpace(int32_t count) {
  const int64_t offset = fWorkingEnd;
  if (offset + count > kMaxFileOffset) FailStorageLimit(kMsgDocumentTooLarge, "working file");
  if (offset + count > fWorkingReserved) {
    const int64_t reserved =
        std::max(offset + count, fWorkingReserved + std::max(kWorkingFileStep, fWorkingReserved / 8));
    fWorking->SetSize(reserved);
    fWorkingReserved = reserved;
  }
  fWorkingEnd = offset + count;
  return int32_t(offset);
}

void CBlockStore::EmptyWorkingFile() {
  // A new working file is empty already and is left untouched. Truncating it would change nothing
  // in it, but on ext4 a truncation to length 0 marks the file to be written to the disk when it is
  // closed (a guard for files rewritten in place), and deleting the working file on closing the
  // document then waits for that write: milliseconds per megabyte the document ever held.
  if (fWorking->GetSize() != 0) fWorking->SetSize(0);
  fWorkingEnd = 0;
  fWorkingReserved = 0;
}

namespace {

// Stream headers at most this far apart are read in one piece with what lies between them.
constexpr int64_t kHeaderGap = 16 * 1024;

// Reads the headers from headers[first] on (their offsets set) in one pass through the file, in the
// order of their offsets. The headers of a document of many small streams lie close together: a
// run of them is read in one piece of up to kCopyChunk, so that the file is read from start to end
// in large reads rather than a page per header; a header far from the others (between the blocks
// of large streams) is read alone.
void ReadStreamHeaders(CRandomAccessStream_AC& saved, std::vector<CBlockStore::SavedHeader>& headers, size_t first) {
  std::vector<CBlockStore::SavedHeader*> order;
  order.reserve(headers.size() - first);
  for (size_t i = first; i < headers.size(); ++i) order.push_back(&headers[i]);
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->offset < b->offset; });
  std::vector<uint8_t> piece;
  for (size_t i = 0; i < order.size();) {
    const int64_t start = order[i]->offset;
    size_t end = i + 1;
    while (end < order.size() && order[end]->offset - order[end - 1]->offset <= kHeaderGap &&
           int64_t(order[end]->offset) + kStreamHeaderSize - start <= kCopyChunk)
      ++end;
    const int64_t length = int64_t(order[end - 1]->offset) + kStreamHeaderSize - start;
    piece.resize(size_t(length));
    saved.SetPosition(start);
    saved.ReadBytes(piece.data(), length);
    for (; i < end; ++i)
      std::memcpy(order[i]->bytes, piece.data() + (order[i]->offset - start), size_t(kStreamHeaderSize));
  }
}

}  // namespace

void CBlockStore::CheckStreamsOfFile(BlocksTree& tree, CRandomAccessStream_AC& saved, int32_t dataEnd,
                                     std::vector<SavedHeader>& headers) {
  // A stream that does not fit its blocks would be refused only when it is first opened, which for
  // some (a view document's window state) is the next save: the document could then be kept
  // neither in its file nor in another. Each header is read (8 bytes; headers lying close together
  // in one piece with the bytes between them, ReadStreamHeaders); the data are not looked at.
  const size_t first = headers.size();
  tree.TraverseFrom(MakeBlockKey(kMainStreamID, 0), [&](BlockKey key, const BlockLocation& at) {
    if (BlockOfKey(key) == 0) headers.emplace_back().offset = at.offset;
    return true;
  });
  ReadStreamHeaders(saved, headers, first);
  CStreamShapes shapes;
  size_t next = first;
  // The bytes each header and data block takes in the file. A save writes every block once, of
  // its stream's block size: blocks that share bytes are damage (a header whose block size is
  // larger than its stream's blocks, or a tree entry pointing into another block), and a stream
  // would read another block's bytes as its own.
  std::vector<std::pair<int64_t, int64_t>> taken;
  tree.TraverseFrom(MakeBlockKey(kMainStreamID, 0), [&](BlockKey key, const BlockLocation& at) {
    const uint16_t id = StreamIDOfKey(key);
    if (BlockOfKey(key) == 0) {
      const SavedHeader& header = headers[next++];
      shapes.Header(id, int32_t(GetBig32(header.bytes)), GetBig16(header.bytes + 4));
      taken.emplace_back(at.offset, int64_t(at.offset) + kStreamHeaderSize);
    } else if (shapes.DataBlock(id, BlockOfKey(key))) {
      if (int64_t(at.offset) + shapes.BlockSize() > dataEnd)
        FailDamagedDocument("block " + std::to_string(BlockOfKey(key)) + " of " + StreamText(id) +
                            " lies outside the file");
      taken.emplace_back(at.offset, int64_t(at.offset) + std::max(shapes.BlockSize(), 1));
    }
    return true;
  });
  shapes.Finish();
  // Saved files list their blocks in the order they lie: sorting is rarely needed.
  if (!std::is_sorted(taken.begin(), taken.end())) std::sort(taken.begin(), taken.end());
  for (size_t i = 1; i < taken.size(); ++i)
    if (taken[i].first < taken[i - 1].second)
      FailDamagedDocument("two blocks share the bytes at " + std::to_string(taken[i].first) + " of the file");
}

void CBlockStore::ReadFile(std::unique_ptr<CRandomAccessStream_AC> saved, int32_t fileVersion,
                           std::unique_ptr<CRandomAccessStream_AC> nodeFile) {
  if (fChange != nullptr) ThrowCException(fBsyErr);
  FailNIL(saved.get());
  const int64_t size = saved->GetSize();
  if (size < kBlockFileHeaderSize)
    ThrowCException(badFileFormat, StorageMessageNumber(kMsgNotBlockStreamFile));
  const uint16_t storedNextID = uint16_t(saved->ReadShort());
  const int32_t treeOffset = saved->ReadLong();
  saved->ReadLong();  // the stream table is not needed to open the document
  if (treeOffset < kBlockFileHeaderSize || int64_t(treeOffset) + 8 > size)
    FailDamagedDocument("the blocks tree lies outside the file");

  // Every stored entry lies in this file, before the tree; a stream's header comes before its data
  // blocks; no key is stored twice. Data blocks without a header (left by earlier versions when a
  // stream was deleted) belong to no stream and are dropped.
  auto tree = std::make_unique<BlocksTree>(std::move(nodeFile));
  bool any = false;
  BlockKey previous = 0;
  uint16_t headerID = 0, maxID = 0;
  std::vector<BlockKey> orphans;
  saved->SetPosition(treeOffset);
  tree->Load(*saved, fileVersion, [&](BlockKey key, const BlockLocation& at) {
    const uint16_t id = StreamIDOfKey(key);
    const uint16_t block = BlockOfKey(key);
    if (id < kMainStreamID || at.inSavedFile != 1) return false;
    if (at.offset < kBlockFileHeaderSize ||
        int64_t(at.offset) + (block == 0 ? kStreamHeaderSize : 1) > treeOffset)
      return false;
    if (any && key == previous) return false;
    if (block == 0) headerID = id;
    else if (headerID != id) orphans.push_back(key);
    maxID = std::max(maxID, id);
    previous = key;
    any = true;
    return true;
  });
  for (BlockKey key : orphans) tree->Remove(key, nullptr);
  std::vector<SavedHeader> headers;
  CheckStreamsOfFile(*tree, *saved, treeOffset, headers);

  DetachStreams();
  // The working file is emptied: nothing of it need come back.
  fPendingUndo.reset();
  fTree = std::move(tree);
  fSaved = std::move(saved);
  fSavedDataEnd = treeOffset;
  WitnessSavedFile(std::move(headers));
  fNextID = std::max<uint32_t>({storedNextID, uint32_t(maxID) + 1u, kFirstStreamID});
  fNextID = std::min<uint32_t>(fNextID, kLastStreamID + 1u);
  // The gaps of this file are looked for when the ids never handed out run short.
  fReusableIDs.clear();
  EmptyWorkingFile();
}

namespace {

// The descriptor of a stream's file when it is a plain file stream, else -1.
int DescriptorOf(CStream_AC* stream) {
  TFile* file = stream != nullptr ? GetStreamFile(*stream) : nullptr;
  return file != nullptr ? file->GetDescriptor() : -1;
}

// Appends to the target what the save copies: bytes given, and runs of source bytes that are read
// together when they lie side by side. When the source and the target are files on one file
// system, runs are copied by the kernel instead of through memory, except blocks whose digest is
// wanted: those are read through memory and told, each with the position it takes in the target.
class CSaveWriter {
 public:
  using Reader = std::function<void(const BlockLocation&, void*, int32_t)>;
  using Digester = std::function<void(int32_t, const uint8_t*, int32_t)>;
  CSaveWriter(CStream_AC& target, Reader read, Digester digest, int savedFD, int workingFD)
      : fTarget(target),
        fRead(std::move(read)),
        fDigest(std::move(digest)),
        fPosition(target.GetPosition()),
        fTargetFD(DescriptorOf(&target)),
        fSourceFD{workingFD, savedFD} {
    fOut.reserve(size_t(kCopyChunk));
  }
  int32_t Position() const { return int32_t(fPosition); }
  void AddBytes(const void* bytes, int32_t count) {
    Advance(count);
    ReadRun();
    Append(count);
    std::memcpy(fOut.data() + fOut.size() - size_t(count), bytes, size_t(count));
  }
  // The bytes must have been checked to lie in their file.
  void AddSource(const BlockLocation& from, int32_t count, bool digested = false) {
    const int32_t placed = Position();
    Advance(count);
    if (fRunLength > 0 && from.inSavedFile == fRun.inSavedFile && digested == fRunDigested &&
        from.offset == fRun.offset + fRunLength && fRunLength + count <= kDirectChunk) {
      fRunLength += count;
      if (digested) fRunBlocks.emplace_back(placed, count);
      return;
    }
    ReadRun();
    fRun = from;
    fRunLength = count;
    fRunDigested = digested;
    if (digested) fRunBlocks.emplace_back(placed, count);
  }
  void Finish() {
    ReadRun();
    WriteOut();
  }

 private:
  static constexpr int64_t kDirectChunk = 64 * kCopyChunk;

  void Advance(int32_t count) {
    if (fPosition + count > kMaxFileOffset) FailStorageLimit(kMsgDocumentTooLarge);
    fPosition += count;
  }
  void Append(int64_t count) {
    if (int64_t(fOut.size()) + count > kCopyChunk) WriteOut();
    fOut.resize(fOut.size() + size_t(count));
  }
  void ReadRun() {
    if (fRunLength == 0) return;
    if (fRunDigested) {
      ReadRunDigesting();
      return;
    }
    if (CopyRunDirectly()) return;
    for (int64_t done = 0; done < fRunLength;) {
      const int64_t n = std::min(fRunLength - done, kCopyChunk);
      Append(n);
      fRead(BlockLocation{fRun.inSavedFile, 0, int32_t(fRun.offset + done)},
            fOut.data() + fOut.size() - size_t(n), int32_t(n));
      done += n;
    }
    fRunLength = 0;
  }
  // Reads the run a few whole blocks at a time, each told with its bytes.
  void ReadRunDigesting() {
    int64_t done = 0;
    for (size_t first = 0; first < fRunBlocks.size();) {
      int64_t n = 0;
      size_t last = first;
      while (last < fRunBlocks.size() && (last == first || n + fRunBlocks[last].second <= kCopyChunk))
        n += fRunBlocks[last++].second;
      Append(n);
      uint8_t* bytes = fOut.data() + fOut.size() - size_t(n);
      fRead(BlockLocation{fRun.inSavedFile, 0, int32_t(fRun.offset + done)}, bytes, int32_t(n));
      for (; first < last; ++first) {
        fDigest(fRunBlocks[first].first, bytes, fRunBlocks[first].second);
        bytes += fRunBlocks[first].second;
      }
      done += n;
    }
    fRunBlocks.clear();
    fRunLength = 0;
  }
  bool CopyRunDirectly() {
    const int source = fSourceFD[fRun.inSavedFile ? 1 : 0];
    if (source < 0 || fTargetFD < 0 || !fDirect) return false;
    WriteOut();
    const int64_t at = fTarget.GetPosition();
    loff_t from = fRun.offset, to = at;
    int64_t left = fRunLength;
    while (left > 0) {
      ssize_t n = ::copy_file_range(source, &from, fTargetFD, &to, size_t(left), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (to == at && (n == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                         errno == EOPNOTSUPP)) {
          fDirect = false;  // not between these files: copy through memory
          return false;
        }
        ThrowCException(n == 0 ? int32_t(eofErr) : int32_t(OSErrFromErrno(errno)));
      }
      left -= n;
    }
    fTarget.SetPosition(at + fRunLength);
    fRunLength = 0;
    return true;
  }
  void WriteOut() {
    if (!fOut.empty()) fTarget.WriteBytes(fOut.data(), int64_t(fOut.size()));
    fOut.clear();
  }

  CStream_AC& fTarget;
  Reader fRead;
  Digester fDigest;
  int64_t fPosition;
  int fTargetFD;
  int fSourceFD[2];  // working file, saved file
  bool fDirect = true;
  std::vector<uint8_t> fOut;
  BlockLocation fRun;
  int64_t fRunLength = 0;
  bool fRunDigested = false;
  std::vector<std::pair<int32_t, int32_t>> fRunBlocks;  // of a digested run: target position, count
};

struct StreamTableEntry {
  uint16_t id;
  int32_t offset;
  int32_t length;
};

}  // namespace

CBlockStore::PendingSave CBlockStore::WriteFile(CRandomAccessStream_AC& target,
                                                std::unique_ptr<CRandomAccessStream_AC> nodeFile,
                                                const std::set<uint16_t>& leftOut) {
  // A change taken back whose old bytes are not all in the working file yet is no state to save,
  // nor is a saved file that another program wrote into, unless the streams that are not whole in
  // it are left out: what the save reads of that file is then what the document had there.
  CheckUsable();
  if (!fReadingWholeStreams) {
    Require(leftOut.empty());
    CheckSavedFileUnchanged();
  }
  FlushStreams();
  target.WriteShort(int16_t(uint16_t(fNextID)));
  const int64_t offsetsAt = target.GetPosition();
  target.WriteLong(0);  // tree offset, filled in at the end
  target.WriteLong(0);  // table offset

  PendingSave pending;
  pending.fTree = std::make_unique<BlocksTree>(std::move(nodeFile));
  BlocksTree& newTree = *pending.fTree;
  std::vector<StreamTableEntry> table;
  // The new file's data blocks are known to hold what the save wrote: blocks of the working file
  // pass through memory and are digested there; blocks copied from the saved file keep the digest
  // they had in it, when there was one.
  CSaveWriter writer(
      target, [this](const BlockLocation& at, void* buffer, int32_t count) { ReadBlockBytes(at, buffer, count); },
      [&pending](int32_t placed, const uint8_t* bytes, int32_t count) {
        pending.fDigests.push_back(BlockDigest{placed, count, DigestOf(bytes, size_t(count))});
      },
      DescriptorOf(fSaved.get()), DescriptorOf(fWorking.get()));
  CStreamShapes shapes;
  int32_t length = 0;
  try {
    fTree->TraverseFrom(MakeBlockKey(kMainStreamID, 0), [&](BlockKey key, const BlockLocation& at) {
      const uint16_t id = StreamIDOfKey(key);
      if (leftOut.count(id) != 0) return true;
      const BlockLocation placed{1, 0, writer.Position()};
      if (BlockOfKey(key) == 0) {
        uint8_t header[kStreamHeaderSize];
        if (fReadingWholeStreams) ReadStreamHeaderBytes(at, header);
        else ReadBlockBytes(at, header, kStreamHeaderSize);
        length = int32_t(GetBig32(header));
        shapes.Header(id, length, GetBig16(header + 4));
        if (shapes.BlockSize() == 0) FailDamagedDocument(StreamText(id) + " has a block size of 0");
        writer.AddBytes(header, kStreamHeaderSize);
        SavedHeader& written = pending.fHeaders.emplace_back();
        written.offset = placed.offset;
        std::memcpy(written.bytes, header, kStreamHeaderSize);
      } else {
        if (!shapes.DataBlock(id, BlockOfKey(key))) return true;  // a block of no stream
        CheckBlockBytes(at, shapes.BlockSize());
        if (at.inSavedFile && fWitness != nullptr) {
          const auto known = fWitness->digests.find(at.offset);
          if (known != fWitness->digests.end())
            pending.fDigests.push_back(BlockDigest{placed.offset, known->second.count, known->second.digest});
        }
        writer.AddSource(at, shapes.BlockSize(), !at.inSavedFile);
        if (BlockOfKey(key) == 1) table.push_back(StreamTableEntry{id, placed.offset, length});
      }
      newTree.Insert(key, placed);
      return true;
    });
    shapes.Finish();
    writer.Finish();
    // The blocks copied were the document's only if nobody wrote into the file meanwhile (into
    // the streams copied, when only whole streams are read).
    if (!fReadingWholeStreams) {
      CheckSavedFileUnchanged();
    } else {
      const std::set<uint16_t> lost = StreamsNotWhole();
      if (!std::includes(leftOut.begin(), leftOut.end(), lost.begin(), lost.end())) FailSavedFileChanged();
    }
  } catch (const CException_AC& e) {
    // Blocks copied by the kernel from a saved file cut short end early, with no message.
    if (e.GetError() == eofErr && e.GetMessage() == 0 && LostSavedBlocks()) FailSavedFileCutShort();
    throw;
  }

  const int64_t treeOffset = target.GetPosition();
  newTree.Save(target);
  const int64_t tableOffset = target.GetPosition();
  if (tableOffset + 4 + 10 * int64_t(table.size()) > kMaxFileOffset)
    FailStorageLimit(kMsgDocumentTooLarge);
  target.WriteLong(int32_t(table.size()));
  for (const StreamTableEntry& entry : table) {
    target.WriteUnsignedShort(entry.id);
    target.WriteLong(entry.offset);
    target.WriteLong(entry.length);
  }
  const int64_t end = target.GetPosition();
  target.SetPosition(offsetsAt);
  target.WriteLong(int32_t(treeOffset));
  target.WriteLong(int32_t(tableOffset));
  target.SetPosition(end);
  pending.fTreeOffset = int32_t(treeOffset);
  pending.fStreamCount = int32_t(table.size());
  return pending;
}

void CBlockStore::CommitSave(PendingSave&& pending, std::unique_ptr<CRandomAccessStream_AC> saved) {
  Require(saved != nullptr && pending.fTree != nullptr && fChange == nullptr);
  fTree->Swap(*pending.fTree);
  fSaved = std::move(saved);
  fSavedDataEnd = pending.fTreeOffset;
  WitnessSavedFile(std::move(pending.fHeaders), std::move(pending.fDigests));
  // The written file is already in place: nothing below may fail the save.
  try {
    pending.fTree.reset();  // the old tree and its node file go
  } catch (...) {
  }
  fWorkingEnd = 0;
  try {
    fWorking->SetSize(0);
    fWorkingReserved = 0;
  } catch (...) {
    // The space stays reserved and is reused from the start.
  }
}

Common::Range CBlockStore::LocateStream(CStream_AC& stream, uint16_t id) {
  const int64_t size = stream.GetSize();
  stream.ReadShort();  // next stream id
  stream.ReadLong();   // tree offset
  const int32_t tableOffset = stream.ReadLong();
  if (tableOffset < kBlockFileHeaderSize || int64_t(tableOffset) + 4 > size)
    FailDamagedDocument("the stream table lies outside the file");
  stream.SetPosition(tableOffset);
  const int32_t count = stream.ReadLong();
  if (count < 0 || int64_t(count) * 10 > size - stream.GetPosition())
    FailDamagedDocument("the stream table's count does not fit the file");
  uint16_t found = 0;
  int32_t offset = 0, length = 0;
  for (int32_t i = 0; i < count; ++i) {
    found = stream.ReadUnsignedShort();
    offset = stream.ReadLong();
    length = stream.ReadLong();
    if (found >= id) break;
  }
  if (count == 0 || found != id) ThrowCException(0, 0);
  if (offset < kBlockFileHeaderSize || length < 0 || int64_t(offset) + length > tableOffset)
    FailDamagedDocument(StreamText(id) + " lies outside the file");
  return Common::Range{offset, length};
}
