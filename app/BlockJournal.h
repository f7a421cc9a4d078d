// The way back of a change of a block store (CBlockStore::RunChange) for the working-file blocks
// that the change writes over where they lie.
//
// A change writes the blocks of the working file in place; the journal keeps only what taking the
// change back needs, bounded by what the change did:
//  - Old bytes: before the change first writes bytes of a block that must come back (one that lay
//    in the working file before the change, or one a move below reads back), those bytes are noted.
//    Bytes the change only appends (past a stream's length at its start) need no note: taking the
//    change back takes the length back.
//  - Moves: bytes moved within a stream (an insert or a deletion shifting the tail) are noted by
//    where they went, with the blocks they lie in: the way back moves them back. Only the bytes
//    that the move wrote over without moving them away (as many as the shift) are copied.
// Old bytes are kept in memory up to a bound and in a scratch file beyond it.
//
// Undo takes the change back, newest note first, by writing the old bytes back. When the disk
// refuses a write, it works out the rest of the way back in memory (reading the working file as
// the writes not made would leave it) and then tries to write all of it at once; failing, it keeps
// what it has not written, goes on from there when called again, and meanwhile serves reads of
// the working file as the change taken back leaves it (ReadTakenBack). Every step is either done
// or can be done again whole. The journal only reads and writes the working file at the offsets
// noted; the store takes its tree back on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Streams.h"

class CBlockJournal {
 public:
  using FileMaker = std::function<std::unique_ptr<CRandomAccessStream_AC>()>;

  // working is the store's working file (not owned). spill, when given, makes the scratch file for
  // old bytes beyond what is kept in memory.
  CBlockJournal(CRandomAccessStream_AC& working, FileMaker spill);
  ~CBlockJournal();
  CBlockJournal(const CBlockJournal&) = delete;
  CBlockJournal& operator=(const CBlockJournal&) = delete;

  bool IsEmpty() const { return fNotes.empty() && fPending.empty(); }

  // The bytes [offset, offset + count) of the working file are about to be written: their old
  // bytes are read and noted. A failure (reading, or the scratch file refusing them) throws before
  // anything was written over.
  void NoteOldBytes(int32_t offset, int32_t count);

  // A move of a stream's bytes [start, end) to start + shift, within the stream, made block by
  // block (BlockStreamRep::MoveBytes). The bytes the move lands on are those of the destination
  // blocks: destination block i holds the stream's bytes from base + i * blockSize on.
  struct Move {
    int32_t blockSize = 0;
    int64_t base = 0;
    int64_t start = 0, end = 0, shift = 0;
    // The working-file offset of each destination block once the move has written it (blocks of
    // the saved file take fresh space), and whether taking the move back must write the block's
    // old bytes again (it lay in the working file before the change, or a note before this one
    // reads it back).
    std::vector<int32_t> offsets;
    std::vector<uint8_t> restore;
    // The destination positions written so far: [done, end + shift) when shift > 0 (the move
    // goes from the end down), [start + shift, done) when shift < 0.
    int64_t done = 0;
    // A part whose writes were under way: destination positions [partFrom, partTo), whose bytes
    // (as composed for blocks from partBase on) stand in for what the disk may hold half written.
    int64_t partFrom = 0, partTo = 0, partBase = 0;
    std::vector<uint8_t> partBytes;

   private:
    friend class CBlockJournal;
    // The old bytes of the destination positions the move writes over without moving them
    // away, [overFrom, overTo), kept in the journal's bytes.
    int64_t overFrom = 0, overTo = 0;
    int64_t overAt = -1;
    // Where taking the move back has got to: the next destination block.
    bool undoStarted = false;
    int64_t undoNext = 0;
  };
  // Notes a move before it writes anything, with the old bytes of the stream positions
  // [overFrom, overTo) that it writes over without moving them away (see Move), which read gives
  // (the stream's bytes [from, to), a part at a time). Answers the note, which the mover keeps up
  // to date as it goes; it lives as long as the journal.
  using StreamReader = std::function<void(int64_t from, int64_t to, uint8_t* out)>;
  Move& NoteMove(Move move, int64_t overFrom, int64_t overTo, const StreamReader& read);

  // Takes every note back, newest first (see above). Throws when a write fails; called again, it
  // goes on from there.
  void Undo();
  // Whether the whole way back is worked out (written, or held to be written): the working file
  // can then be read as the change taken back leaves it.
  bool IsGathered() const { return fNotes.empty(); }
  // Reads bytes of the working file as the writes of the way back leave them, made or not.
  void ReadTakenBack(int64_t offset, uint8_t* bytes, int64_t count);

 private:
  struct Note;
  struct Run;
  // Old bytes kept in memory, then in the scratch file: answers where they went. Bytes kept one
  // after another lie one after another.
  int64_t Keep(const uint8_t* bytes, int64_t count);
  void Fetch(int64_t at, uint8_t* bytes, int64_t count);
  void ReadWorking(int64_t offset, uint8_t* bytes, int64_t count);
  // Takes back a part of a move (up to a bound of blocks), gathering its writes; answers false
  // when the move is wholly taken back.
  bool UndoMovePart(Move& move);
  // The move's destination bytes [from, to) as they lie now.
  void ReadMoved(const Move& move, int64_t from, int64_t to, uint8_t* out);
  // Writes what was gathered for the working file; keeps it for another try when that fails.
  void WritePending();
  // The same, unless the disk refused a write of this way back: from then on what is gathered is
  // kept in memory, and read from there.
  void WriteWhileAllowed();

  CRandomAccessStream_AC& fWorking;
  FileMaker fSpillMaker;
  std::vector<uint8_t> fMemory;
  std::unique_ptr<CRandomAccessStream_AC> fSpill;
  int64_t fSpillLength = 0;
  std::vector<Note> fNotes;
  // Writes of the way back that are made or to be made again: runs of bytes at working offsets.
  std::vector<Run> fPending;
  std::vector<uint8_t> fPendingBytes;
  bool fRefused = false;
};
