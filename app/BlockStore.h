// The storage under a block-stream document: numbered streams kept as fixed-size blocks, located
// by the blocks tree, lying either in the document's saved file (read only) or in its working
// file (a scratch file that receives every block that changes: copy on write).
//
// CBlockStore is the engine; TBlockStreamDocument owns one and gives it its files. It reads the
// body of a block-stream file (everything after the version stamp, which the document reads),
// writes a new file in two steps (WriteFile, then CommitSave or discarding the pending save) so that
// the document changes over to the new file only once that file is safely in place, and hands out
// the stream objects.
//
// Changes are made whole or not at all (RunChange). At the start of a change everything cached is
// written out; during it the tree notes every node before it changes, and the blocks of the working
// file are written where they lie, with a journal of what taking them back needs (BlockJournal.h):
// the old bytes a change writes over for the first time, and the moves of a stream's bytes (a tail
// shifted by an insert or a deletion, moved in place). Blocks still in the saved file take fresh
// space at their first write (the saved file keeps their old bytes), appended blocks cost nothing
// to take back, and blocks that lay in the working file before the change (or that a move reads
// back) are freed only when the change is kept; stream headers, 8 bytes each, take fresh space
// when a change writes them again. A change that fails is then taken back by putting the tree and
// the working file's length back, writing the journal's old bytes back and reading every open
// stream's header again; the stream ids it took are not handed out again, since what holds one may
// outlive the change (see below). Writing back can fail in turn (a disk that refuses every write):
// the store then keeps the journal, with the rest of the way back worked out in memory, and goes on
// with it before anything else changes its blocks (or saves), failing that work until the working
// file holds the old bytes again; reads meanwhile are served the old bytes from the journal, so the
// document reads as it was. The headers, the tree and the lengths are back at once.
//
// Stream ids are 16 bits, and every stream ever made would spend one: ids are given back. New
// streams take ids never handed out while there are any; after that, ids that no stream has now
// (no block of the id is in the tree and no object of it is open). Not given back are the ids of
// streams deleted in the change in progress, which its rollback brings back with their holders'
// state, and held ids (HoldStreamID): those a change taken back had handed out, whose holders may
// still keep them (a document's own streams keep their ids from save to save), and those a document
// names without keeping their streams open. Undo needs nothing more: a command that took sequences
// out of a document keeps their objects, and so their open streams, for as long as it can be
// undone; their ids come back only when it goes. A few ids are kept back from ordinary new streams
// (SetKeptStreamIDs) for the streams a document makes only at its first save, so that a document
// whose sequences took every other id can still be saved. Files are unchanged by this: the header
// keeps the next id never handed out, as before.
//
// Block-stream file, big-endian, after the 8-byte version stamp:
//   8  int16  next stream id
//  10  int32  offset of the tree area
//  14  int32  offset of the stream table
//  18         the blocks: per stream in ascending id, its 8-byte header then data blocks 1..count
//  tree area  (BlocksTree::Save)
//  table      int32 count S, then S x {uint16 id, int32 offset of data block 1, int32 length}
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/BlocksTree.h"
#include "platform/core/Streams.h"

class TBlockStream;
class BlockStreamRep;
class CBlockJournal;
class MStoreChangeParticipant;

namespace Common {
// A run of bytes in a file.
struct Range {
  int32_t start = 0;
  int32_t length = 0;
  int32_t Start() const { return start; }
  int32_t End() const { return start + length; }
  friend bool operator==(const Range&, const Range&) = default;
};
}  // namespace Common

// Stream ids are 16 bits. 0 and 1 key the free-space pools, 2 is the main stream, new streams
// take ids from 3. The last id handed out is kLastStreamID so that the next id always fits.
constexpr uint16_t kPoolWorkingFile = 0;
constexpr uint16_t kPoolSavedFile = 1;
constexpr uint16_t kMainStreamID = 2;
constexpr uint16_t kFirstStreamID = 3;
constexpr uint16_t kLastStreamID = 0xFFFE;
// A stream holds at most this many data blocks (the header's count is 16 bits).
constexpr int32_t kMaxDataBlocks = 0xFFFF;
// Offsets in the files are 32-bit.
constexpr int64_t kMaxFileOffset = INT32_MAX;
// Size of the file header: version stamp, next id, tree offset, table offset.
constexpr int32_t kBlockFileHeaderSize = 18;
constexpr int32_t kStreamHeaderSize = 8;

// Block sizes by kind: 0 -> 1024, 1 -> 128, 2 -> 1024, 3 -> 8192, 4 -> 16384; another kind gives
// defaultSize.
int32_t BlockSizeForKind(int16_t kind, int32_t defaultSize = 1024);

// Refuses, as a damaged document, a stream whose header (length, block size) does not fit the data
// blocks the tree holds for it: held blocks numbered up to last, which must run from 1 without a
// gap, and one for every position from 0 to the length. Files of earlier versions may hold no data
// block for a stream that was opened but never written. Checked as a stream is opened, as a file
// is read (so that a document opened can be used and saved whole) and as a file is written (so
// that a save never writes a file that would be refused).
void CheckStreamShape(uint16_t id, int64_t length, int32_t blockSize, int32_t held, int32_t last);

class CBlockStore {
 public:
  // A new empty store over two scratch streams that it owns: the working file and the tree's node
  // file. document is the owner that streams report (may be null).
  CBlockStore(std::unique_ptr<CRandomAccessStream_AC> workingFile,
              std::unique_ptr<CRandomAccessStream_AC> nodeFile, TDocument* document = nullptr);
  ~CBlockStore();
  CBlockStore(const CBlockStore&) = delete;
  CBlockStore& operator=(const CBlockStore&) = delete;

  // Streams. id 0 makes a new stream with the next id (stored back into id); another id opens that
  // stream, made empty when it has none yet. The stream carries the big-endian filter. A stream
  // is used through one object at a time: each object keeps its own block and header.
  std::unique_ptr<TBlockStream> NewStream(uint16_t& id, int16_t kind);
  std::unique_ptr<TBlockStream> MainStream();
  // A stream with the given id and block size (used by copies), without filters.
  std::unique_ptr<TBlockStream> OpenStream(uint16_t id, int32_t blockSizeIfNew);
  // Whether a stream object of the id is open now.
  bool IsStreamOpen(uint16_t id) const;
  // Takes an id for a new stream: one never handed out while any is left, else one given back (see
  // above). An ordinary stream leaves the ids kept back (SetKeptStreamIDs); a stream of those the
  // ids were kept for may take them. Refuses, with the message that the document cannot hold any
  // more parts, when no id is left to it.
  enum class StreamIDUse { kOrdinary, kKept };
  uint16_t TakeNextStreamID(StreamIDUse use = StreamIDUse::kOrdinary);
  // The next id never handed out (kLastStreamID + 1 once every id was).
  uint16_t GetNextStreamID() const { return uint16_t(fNextID); }
  // How many ids ordinary new streams leave for the streams that the document makes only when it
  // is first saved (a view document's own streams).
  void SetKeptStreamIDs(int32_t count) { fKeptIDs = std::max(count, 0); }
  // The id is held above the store without its stream being open: it is never handed out again,
  // whether its stream is there or not.
  void HoldStreamID(uint16_t id);

  // The number of streams (runs of equal stream ids of 2 and above among the tree's keys).
  int32_t CountActiveStreams();
  // id 0: the smallest stream id; otherwise the smallest stream id above id; 0 when none.
  uint16_t NextStreamID(uint16_t id);
  // Frees every block of the main stream (through its open object, when there is one, which is
  // then used no further).
  void DeleteMainStream();
  // Bytes the streams take in a saved file: 8 per header plus a block size per data block.
  int64_t SumBlockSizes();

  // Reading a file: saved is the document file's stream (big-endian filter), positioned after the
  // version stamp; fileVersion is the stamp's version; nodeFile receives the tree. Every value read
  // is checked against the file's size and the tree, and every stream's header against its blocks
  // (CheckStreamShape; the headers are read, those close together in one piece, the data blocks
  // are not looked at); a damaged file is refused
  // and the store is left as it was. On success the store continues from this file with an empty
  // working file, and streams that were open are detached (their further use is a broken contract).
  void ReadFile(std::unique_ptr<CRandomAccessStream_AC> saved, int32_t fileVersion,
                std::unique_ptr<CRandomAccessStream_AC> nodeFile);

  // Writing a file: every open stream is flushed, then target (positioned after the version stamp
  // the document wrote) receives the header fields, the blocks, the tree and the stream table. The
  // store itself is not changed: CommitSave makes it continue from the written file; dropping the
  // pending save (a copy, or a failure later in the save) leaves it as it was.
  // A stream header as it lies in the saved file, and where.
  struct SavedHeader {
    int32_t offset = 0;
    uint8_t bytes[kStreamHeaderSize] = {};
  };
  // A digest of the first count bytes of a data block as they lie in the saved file, at offset.
  struct BlockDigest {
    int32_t offset = 0;
    int32_t count = 0;
    uint64_t digest = 0;
  };
  class PendingSave {
   public:
    PendingSave(PendingSave&&) noexcept;
    PendingSave& operator=(PendingSave&&) noexcept;
    ~PendingSave();
    int32_t GetTreeOffset() const { return fTreeOffset; }
    int32_t GetStreamCount() const { return fStreamCount; }

   private:
    friend class CBlockStore;
    PendingSave();
    std::unique_ptr<BlocksTree> fTree;
    int32_t fTreeOffset = 0;
    int32_t fStreamCount = 0;
    // The written file's stream headers and the digests of the data blocks that passed through
    // memory or whose digest the old file had (see SavedFileChanged).
    std::vector<SavedHeader> fHeaders;
    std::vector<BlockDigest> fDigests;
  };
  // A stream whose header does not fit its blocks (the document's file was changed by another
  // program since it was read) refuses the save as damaged; a saved file written into by another
  // program refuses it as changed (SavedFileChanged).
  // The streams of leftOut are not written (leftOut needs ReadWholeStreamsOnly set): while only
  // whole streams are read, the save copies every other stream from a saved file another program
  // changed or cut short (leftOut holds those StreamsNotWhole gave that parts use and that the
  // document did not write anew since), and is refused as changed when a stream it copied is found
  // not whole at its end.
  PendingSave WriteFile(CRandomAccessStream_AC& target,
                        std::unique_ptr<CRandomAccessStream_AC> nodeFile,
                        const std::set<uint16_t>& leftOut = {});
  // The written file is in place: saved is a stream that reads it (the one written through will
  // do). The store's tree becomes the written one and the working file is emptied.
  void CommitSave(PendingSave&& pending, std::unique_ptr<CRandomAccessStream_AC> saved);

  // Flushes every open stream.
  void FlushStreams();
  // The stream of the document file the store reads its saved blocks from (given to ReadFile or
  // CommitSave); null before any.
  const CRandomAccessStream_AC* GetSavedFile() const { return fSaved.get(); }

  // ---- Changes made whole or not at all ----
  // Runs change as one change of the storage. When it fails (or when a failure inside it was
  // caught and passed over), the tree, the working file, every open stream, the document's change
  // count and the participants are as they were before it (the stream ids it took stay taken: a
  // stream of such an id is empty), and the failure passes on; a file-system failure then carries
  // the message that the change was not made.
  // Changes nest: an inner change is part of the outermost one, which alone keeps or rolls back;
  // once a part has failed, the store refuses all work until the outermost change has ended.
  // Reading a document file (ReadFile) and saving one (WriteFile, CommitSave) are not changes.
  // stillThere, when given, answers whether the store still exists once change has run (a change
  // may close the document that owns it): a store that is gone is not touched. message, when not
  // 0, is the message a file-system failure carries instead (see RethrowRolledBack).
  void RunChange(const std::function<void()>& change, const std::function<bool()>& stillThere = {},
                 int32_t message = 0);
  // The same in parts, for callers whose change outlives a call: BeginChange (writes everything
  // cached out first; a failure there changes nothing), then EndChange (the outermost one keeps
  // the change, or rolls it back and throws) or, when the change failed, AbandonChange (the
  // outermost one rolls back and answers true).
  void BeginChange();
  void EndChange();
  bool AbandonChange() noexcept;
  bool IsChanging() const { return fChange != nullptr; }
  // A participant joins the change in progress, once, before it alters its own state; it is told
  // how the change ends. One that goes away before that leaves first.
  void JoinChange(MStoreChangeParticipant& participant);
  void LeaveChange(MStoreChangeParticipant& participant) noexcept;
  // Keeps what the change did so far, as the outermost change's end would, and goes on with the
  // change from there: for a step that nothing could take back (the residues of a text pane
  // going into their stream, after which the pane lets go of them). A failure throws and fails
  // the whole change, which its outermost end then rolls back.
  void SettleChange();
  // Called after a change was rolled back (the document lays its windows out again).
  void SetRollbackNotice(std::function<void()> notice) { fRollbackNotice = std::move(notice); }
  // Whether the owner can save every part still whole into a new file after another program cut
  // short or wrote into the saved file: the message telling of that file then says so.
  void SetSavesWholeParts(std::function<bool()> asks) { fSavesWholeParts = std::move(asks); }
  bool SavesWholeParts() const { return fSavesWholeParts && fSavesWholeParts(); }
  // Makes the scratch file that a change's journal keeps old bytes in beyond what it keeps in
  // memory; without one, all of them stay in memory.
  void SetJournalFileMaker(std::function<std::unique_ptr<CRandomAccessStream_AC>()> maker) {
    fJournalFileMaker = std::move(maker);
  }
  // Whether a change that was rolled back has old bytes still to write back to the working file
  // (the disk refused them so far); the next change of the blocks (or save) writes them first, and
  // reads meanwhile see them as written.
  bool IsTakingBackChange() const { return fPendingUndo != nullptr; }
  // Throws failure, the failure of a change that was rolled back: a file-system failure without a
  // message of its own gets the message (by default that the change was not made and the document,
  // named by its title as the failure's detail, is as it was; a change of another store taken back
  // within this one's is told as this one's); the name of a scratch file, which means nothing to
  // the user, is left out.
  [[noreturn]] void RethrowRolledBack(std::exception_ptr failure, int32_t message = 0) const;

  // The range of a stream's bytes in a saved file, read from its stream table; stream is
  // positioned after the version stamp. Fails silently (error 0, message 0) when the id is not
  // in the table; refuses a table that does not fit the file.
  static Common::Range LocateStream(CStream_AC& stream, uint16_t id);

  // Whether the document's saved file no longer holds a block that the store reads from it: the
  // file was cut short by another program. A read of such a block fails with the message that
  // says so (kMsgFileCutShort), naming the file.
  bool LostSavedBlocks();
  // Whether another program wrote into the document's saved file since the store read it or saved
  // into it. The program itself never writes into that file (a save puts a new file in its place),
  // so the file's state as the store left it tells (its device and inode, length and time of last
  // write, asked of the descriptor the store reads through): when it differs (written, or
  // touched), the stream headers that lie in it are read again, and so is every data block the
  // document still takes from it whose digest the store holds (those it read from the file, and
  // those a save wrote there from memory or carried over from the file before); the file counts as
  // changed when any of them differs. A block read from the file whose digest is held is checked
  // as it is read. A read of a block of a changed file and a save then fail with the message that
  // says so (kMsgFileChanged), naming the file: the blocks the store would read from it are another
  // program's now. (A file cut short only is told as such, LostSavedBlocks.) The digests of the
  // other data blocks are taken from the file itself (DigestSavedBlocks): at once when they are
  // few, else in idle time. A block that has none yet when the file's state first moves (another
  // program wrote or touched it before the digesting got there) is taken as the file holds it
  // when it is first read.
  bool SavedFileChanged();
  // Takes the digests of the data blocks the document still takes from the saved file that the
  // store holds none of yet, reading about budget bytes of the file (at least one block), in the
  // order of the tree (the order they lie in the file); answers whether some may be left. Bytes
  // are digested only while the file's state is the one the store left it in (read or saved),
  // before and after they are read: they are the document's then. Once that state moved, or a
  // read fails, the digesting stops for good (SavedFileChanged tells what moved). Reads the file
  // through its own descriptor: nothing of the document, its change count or its streams
  // changes, and nothing is thrown.
  bool DigestSavedBlocks(int64_t budget) noexcept;
  // Whether data blocks of the saved file still wait for their digest: while they do, the store
  // takes them in idle time (a slice of kIdleDigestSlice bytes a time, through a co-handler of the
  // dispatcher when there is one), after a file was read or saved whose blocks take more than
  // kOpenDigestBudget bytes; those of a smaller file are digested before ReadFile or CommitSave
  // returns.
  bool IsDigestingSavedFile() const;
  static constexpr int64_t kOpenDigestBudget = 2 << 20;
  static constexpr int64_t kIdleDigestSlice = 1 << 20;
  // The streams that cannot be read whole when the saved file was changed or cut short by another
  // program (none otherwise): those with a part in that file which lies past its end now, or which
  // no longer holds what the document read or wrote there (a data block whose digest differs). Of
  // a file written into, a data block whose digest the store does not hold cannot be known and
  // counts as not whole; of a file only cut short, it is taken as the file holds it. Stream
  // headers the store keeps in memory are whole.
  std::set<uint16_t> StreamsNotWhole();
  // While set, for a save of the streams that are whole: a data block read from a saved file that
  // another program wrote into is taken only when its digest tells it is the document's (a stream
  // not whole fails as ever), instead of every read of that file failing; a save that leaves
  // streams out (WriteFile) copies the rest and checks them when it ends.
  void ReadWholeStreamsOnly(bool only) { fReadingWholeStreams = only; }
  bool IsReadingWholeStreamsOnly() const { return fReadingWholeStreams; }
  // Deletes the stream of the id, which no object has open, without reading any of its data blocks
  // (those that lie in a saved file another program spoiled, when the document writes the stream
  // anew from what it holds): the blocks go to the free-space pools as a deletion frees them. Within
  // a change, it is taken back with it. Nothing when the store has no such stream.
  void DropStreamUnread(uint16_t id);
  // Reads the 8-byte header of a stream at location. One in the saved file is the one the store
  // read or wrote there, kept in memory: a stream opened again (after a change taken back, say)
  // keeps its shape when another program has changed or cut short the file since.
  void ReadStreamHeaderBytes(const BlockLocation& location, uint8_t* bytes);
  // Reads a data block as a stream does: ReadBlockBytes, and for a block of the saved file, its
  // digest is kept (or, read from the file, checked against the one kept).
  void ReadDataBlock(const BlockLocation& location, void* buffer, int32_t count);

  BlocksTree& Tree() { return *fTree; }
  TDocument* GetDocument() const { return fDocument; }
  int64_t GetWorkingFileLength() const { return fWorkingEnd; }

 private:
  friend class BlockStreamRep;

  struct ChangeState;

  // ---- Changes (for the streams) ----
  // A step of the change failed: the change can only be rolled back now.
  void NoteFailure() noexcept;
  // Refuses work after a failed step of the change.
  void CheckNotFailed() const;
  // Refuses work after a failed step of the change, and first writes back what a change taken
  // back left to write (refusing the work when the disk still refuses that).
  void CheckUsable();
  // The same for reading: once the way back of such a change is worked out whole, what it has
  // still to write is read from it (ReadBlockBytes), and nothing is written first.
  void CheckReadable();
  void FinishTakingBack();
  // Whether the working-file block at offset lay in the working file before the change in
  // progress (and was not free then).
  bool KeepsUntilChangeEnds(int32_t offset) const;
  // Whether the change in progress must be able to bring back the bytes of the working-file block
  // at offset: it lay there before the change, or a move of the change reads it back.
  bool MustBringBack(int32_t offset) const;
  // ---- The journal (BlockJournal.h), during a change ----
  // A stream is about to change: its length now is the one a rollback brings back.
  void NoteStreamLength(uint16_t id, int32_t length);
  // Bytes [from, to) of the working-file block at offset, of stream id, whose bytes start at the
  // stream's position blockStart, are about to be written over: their old bytes are noted when the
  // change must bring them back.
  void NoteBlockWrite(uint16_t id, int64_t blockStart, int32_t offset, int32_t from, int32_t to);
  // The journal of the change in progress; null outside a change.
  CBlockJournal* Journal();
  // A move noted in the journal has written its blocks: later writes to them are noted again.
  void MoveWritten(const std::vector<int32_t>& offsets);
  // Writes what the working file gathered.
  void WriteOutWorking();
  // Space for a stream header written again during a change: a free block of the size, else the
  // end.
  int32_t TakeChangeSpace(int32_t size);
  // A free block of the working file was taken from its pool during a change.
  void NoteTakenFromPool(int32_t offset);
  // A block that must be kept until the change ends is free once it is kept.
  void FreeWhenChangeKept(const BlockLocation& location, int32_t size);
  // Writes out what the change left cached, as its last part.
  void WriteOutChange();
  void RollBackChange() noexcept;

  // ---- Stream ids given back ----
  // The id is taken, or a stream of it is made: a change taken back holds it from then on.
  void NoteStreamIDTaken(uint16_t id);
  void NoteStreamMade(uint16_t id);
  // The stream of the id was deleted: its id is not given back before the change is kept.
  void NoteStreamDeleted(uint16_t id);
  // Whether the id may be handed out again now: no object of it is open, it is not held, it was
  // not taken for a stream not made yet, and no change in progress deleted its stream.
  bool MayReuseStreamID(uint16_t id) const;
  // Lists the ids that no stream has now and that may be handed out again.
  void GatherReusableStreamIDs();
  int32_t CountFreshStreamIDs() const { return int32_t(kLastStreamID + 1u - fNextID); }

  // Refuses a file (read into tree, its blocks before dataEnd) that holds a stream whose header
  // does not fit its blocks or whose blocks run past its data.
  // The headers read are added to headers.
  static void CheckStreamsOfFile(BlocksTree& tree, CRandomAccessStream_AC& saved, int32_t dataEnd,
                                 std::vector<SavedHeader>& headers);
  // Reads or writes bytes of a block at its location; locations are checked against the files.
  void CheckBlockBytes(const BlockLocation& location, int32_t count) const;
  void ReadBlockBytes(const BlockLocation& location, void* buffer, int32_t count);
  [[noreturn]] void FailSavedFileCutShort() const;
  // Fails when another program changed the saved file (SavedFileChanged).
  void CheckSavedFileUnchanged();
  // How many reads of the saved file went to the file itself (TFile::CountReadsFromFile).
  uint64_t SavedFileReads() const;
  [[noreturn]] void FailSavedFileChanged() const;
  // Takes the saved file's state as it is now, with its stream headers and the digests of its
  // blocks known, as the file the store left; the digests of its other data blocks are taken
  // (StartDigesting).
  void WitnessSavedFile(std::vector<SavedHeader> headers, std::vector<BlockDigest> digests = {}) noexcept;
  // DigestSavedBlocks of some blocks; false when none is left or the digesting must stop.
  bool DigestSomeSavedBlocks(int64_t budget);
  // Digests the data blocks of a file just witnessed that have no digest: at once when the file's
  // blocks are few (kOpenDigestBudget bytes at most), else in idle time.
  void StartDigesting() noexcept;
  // Whether every data block the tree still takes from the saved file (length bytes long now)
  // and whose digest is held has the bytes it had.
  bool SavedBlocksMatch(int64_t length);
  // Whether the store keeps the header of the saved file's stream at offset.
  bool HoldsSavedHeader(int32_t offset) const;
  void WriteWorkingBytes(int32_t offset, const void* buffer, int32_t count);
  // Takes count bytes at the end of the working file.
  int32_t TakeWorkingSpace(int32_t count);
  void EmptyWorkingFile();
  void DetachStreams();
  // A stream object opened, and one that goes (closed, deleted or detached) with the id it had.
  void StreamOpened(BlockStreamRep* rep);
  void StreamGone(BlockStreamRep* rep, uint16_t id);
  // Lists a stream among those to flush (it is not listed yet), and takes one off the list (when
  // it is on it).
  void ListUnflushed(BlockStreamRep* rep);
  void UnlistUnflushed(BlockStreamRep* rep) noexcept;

  TDocument* fDocument;
  // Destroyed in this order: the tree (its node file goes), the working file, the saved file.
  std::unique_ptr<CRandomAccessStream_AC> fSaved;
  std::unique_ptr<CRandomAccessStream_AC> fWorking;
  std::unique_ptr<BlocksTree> fTree;
  uint32_t fNextID = kFirstStreamID;  // 3 .. kLastStreamID + 1
  int32_t fKeptIDs = 0;
  bool fGivesIDsBack = true;  // false once the ids held could not all be noted
  // Ids below fNextID that no stream had when last looked at, to hand out again (checked again
  // when handed out), and ids never to hand out again.
  std::set<uint16_t> fReusableIDs;
  std::unordered_set<uint16_t> fHeldIDs;
  // Ids taken (TakeNextStreamID) whose streams are not made yet.
  std::unordered_set<uint16_t> fUnmadeIDs;
  int64_t fWorkingEnd = 0;            // the working file's length as the store counts it
  int64_t fWorkingReserved = 0;       // the working file's length on disk (grown in steps)
  int32_t fSavedDataEnd = 0;          // blocks of the saved file lie before this offset
  // The saved file as the store left it (SavedFileChanged); null when it is no plain file.
  struct SavedFileWitness;
  std::unique_ptr<SavedFileWitness> fWitness;
  bool fReadingWholeStreams = false;  // see ReadWholeStreamsOnly
  std::set<BlockStreamRep*> fOpenStreams;
  // How many objects of each stream id are open: what IsStreamOpen answers at once, as a document
  // of thousands of sequences asks it for every sequence it reads.
  std::unordered_map<uint16_t, int32_t> fOpenStreamIDs;
  // The open streams whose current block or header changed since they were last flushed: what a
  // change flushes first. A document of thousands of sequences keeps a stream open for each, and
  // only the few just written have anything to flush. Each listed stream knows its place in the
  // list, so that a stream written many times in a row is listed once, at its first write, and
  // goes from the list without a search.
  std::vector<BlockStreamRep*> fUnflushedStreams;
  std::unique_ptr<ChangeState> fChange;  // the change in progress
  std::function<void()> fRollbackNotice;
  std::function<bool()> fSavesWholeParts;
  std::function<std::unique_ptr<CRandomAccessStream_AC>()> fJournalFileMaker;
  // The journal of a change rolled back whose old bytes are not all written back yet.
  struct PendingUndo;
  std::unique_ptr<PendingUndo> fPendingUndo;
  // Gives DigestSavedBlocks idle time while blocks wait for their digest; destroyed first.
  class SavedBlockDigester;
  std::unique_ptr<SavedBlockDigester> fDigester;
};
