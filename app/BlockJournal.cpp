#include "app/BlockJournal.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/files/FileStream.h"

namespace {

// Old bytes up to this much stay in memory; more go to the scratch file. A change that rewrites a
// long sequence in place (gap removal, a change of the nucleic type) notes all of it.
constexpr int64_t kMemoryBound = int64_t(8) << 20;
// Taking a move back goes a part of about this many bytes at a time, and so does the gathering of
// old bytes to write back.
constexpr int64_t kPartBytes = int64_t(1) << 20;

}  // namespace

// A note: old bytes of the working file (move null), or a move.
struct CBlockJournal::Note {
  int32_t offset = 0;
  int32_t count = 0;
  int64_t at = 0;  // where the old bytes are kept (see Keep)
  std::unique_ptr<Move> move;
};

struct CBlockJournal::Run {
  int64_t offset;
  int64_t count;
  size_t at;  // in fPendingBytes
};

CBlockJournal::CBlockJournal(CRandomAccessStream_AC& working, FileMaker spill)
    : fWorking(working), fSpillMaker(std::move(spill)) {}

CBlockJournal::~CBlockJournal() = default;

void CBlockJournal::ReadWorking(int64_t offset, uint8_t* bytes, int64_t count) {
  if (count <= 0) return;
  fWorking.SetPosition(offset);
  fWorking.ReadBytes(bytes, count);
  // Writes of the way back not made yet are read as made, in the order they are made.
  for (const Run& run : fPending) {
    const int64_t from = std::max(offset, run.offset), to = std::min(offset + count, run.offset + run.count);
    if (from < to)
      std::memcpy(bytes + (from - offset), fPendingBytes.data() + run.at + (from - run.offset), size_t(to - from));
  }
}

void CBlockJournal::ReadTakenBack(int64_t offset, uint8_t* bytes, int64_t count) {
  Require(IsGathered());
  ReadWorking(offset, bytes, count);
}

// Kept bytes are found by a position: those below the memory's size lie in memory, the others in
// the scratch file after it. Once the scratch file is made, everything goes there.
int64_t CBlockJournal::Keep(const uint8_t* bytes, int64_t count) {
  if (fSpill == nullptr && (!fSpillMaker || int64_t(fMemory.size()) + count <= kMemoryBound)) {
    const int64_t at = int64_t(fMemory.size());
    fMemory.insert(fMemory.end(), bytes, bytes + count);
    return at;
  }
  if (fSpill == nullptr) fSpill = fSpillMaker();
  const int64_t at = fSpillLength;
  fSpill->SetPosition(at);
  fSpill->WriteBytes(bytes, count);
  fSpillLength = at + count;
  return int64_t(fMemory.size()) + at;
}

void CBlockJournal::Fetch(int64_t at, uint8_t* bytes, int64_t count) {
  if (count <= 0) return;
  const int64_t inMemory = std::clamp<int64_t>(int64_t(fMemory.size()) - at, 0, count);
  if (inMemory > 0) std::memcpy(bytes, fMemory.data() + at, size_t(inMemory));
  if (inMemory == count) return;
  fSpill->SetPosition(at + inMemory - int64_t(fMemory.size()));
  fSpill->ReadBytes(bytes + inMemory, count - inMemory);
}

void CBlockJournal::NoteOldBytes(int32_t offset, int32_t count) {
  if (count <= 0) return;
  std::vector<uint8_t> old(static_cast<size_t>(count));
  ReadWorking(offset, old.data(), count);
  Note note;
  note.offset = offset;
  note.count = count;
  fNotes.reserve(fNotes.size() + 1);  // nothing kept goes unnoted
  note.at = Keep(old.data(), count);
  fNotes.push_back(std::move(note));
}

CBlockJournal::Move& CBlockJournal::NoteMove(Move move, int64_t overFrom, int64_t overTo,
                                             const StreamReader& read) {
  auto note = std::make_unique<Move>(std::move(move));
  note->overFrom = overFrom;
  note->overTo = std::max(overFrom, overTo);
  std::vector<uint8_t> piece;
  for (int64_t from = note->overFrom; from < note->overTo;) {
    const int64_t to = std::min(note->overTo, from + kPartBytes);
    piece.resize(size_t(to - from));
    read(from, to, piece.data());
    const int64_t at = Keep(piece.data(), to - from);
    if (from == note->overFrom) note->overAt = at;
    from = to;
  }
  Move& made = *note;
  Note entry;
  entry.move = std::move(note);
  fNotes.push_back(std::move(entry));
  return made;
}

void CBlockJournal::ReadMoved(const Move& move, int64_t from, int64_t to, uint8_t* out) {
  const int64_t size = move.blockSize;
  const bool part = move.partFrom < move.partTo;
  while (from < to) {
    int64_t n = 0;
    if (part && from >= move.partFrom && from < move.partTo) {
      // Bytes of a part whose writes were under way come from the part's own copy.
      n = std::min(to, move.partTo) - from;
      std::memcpy(out, move.partBytes.data() + (from - move.partBase), size_t(n));
    } else {
      const int64_t block = (from - move.base) / size;
      n = std::min(to, move.base + (block + 1) * size) - from;
      if (part && from < move.partFrom) n = std::min(n, move.partFrom - from);
      ReadWorking(int64_t(move.offsets[size_t(block)]) + (from - move.base) % size, out, n);
    }
    out += n, from += n;
  }
}

bool CBlockJournal::UndoMovePart(Move& move) {
  const int64_t size = move.blockSize;
  const int64_t destStart = move.start + move.shift, destEnd = move.end + move.shift;
  // The destination positions the move wrote (or began to write).
  const int64_t from = move.shift > 0 ? move.done : destStart;
  const int64_t to = move.shift > 0 ? destEnd : move.done;
  if (from >= to) return false;
  const int64_t first = (from - move.base) / size, last = (to - 1 - move.base) / size;
  const int64_t perPart = std::max<int64_t>(1, kPartBytes / size);
  // The way back goes against the move: upwards when the move went down, so that the moved bytes
  // a part reads back lie beyond what the parts before it wrote.
  if (!move.undoStarted) move.undoNext = move.shift > 0 ? first : last;
  move.undoStarted = true;
  int64_t k0 = 0, k1 = 0;
  if (move.shift > 0) {
    if (move.undoNext > last) return false;
    k0 = move.undoNext;
    k1 = std::min(last, k0 + perPart - 1);
  } else {
    if (move.undoNext < first) return false;
    k1 = move.undoNext;
    k0 = std::max(first, k1 - perPart + 1);
  }
  // The part is gathered whole before any of it is written: written in part and worked out again,
  // it would read back bytes it had put back already.
  std::vector<Run> runs;
  std::vector<uint8_t> gathered;
  for (int64_t k = k0; k <= k1; ++k) {
    if (move.restore[size_t(k)] == 0) continue;
    const int64_t blockStart = move.base + k * size;
    const size_t at = gathered.size();
    gathered.resize(at + size_t(size));
    uint8_t* bytes = gathered.data() + at;
    // The block as it lies, its positions the move wrote given their old bytes: those it moved
    // away are where it put them, those it wrote over are kept.
    ReadWorking(move.offsets[size_t(k)], bytes, size);
    const int64_t lo = std::max(blockStart, from), hi = std::min(blockStart + size, to);
    const int64_t movedFrom = std::max(lo, move.start), movedTo = std::min(hi, move.end);
    if (movedFrom < movedTo)
      ReadMoved(move, movedFrom + move.shift, movedTo + move.shift, bytes + (movedFrom - blockStart));
    const int64_t overFrom = std::max(lo, move.overFrom), overTo = std::min(hi, move.overTo);
    if (overFrom < overTo)
      Fetch(move.overAt + (overFrom - move.overFrom), bytes + (overFrom - blockStart), overTo - overFrom);
    if (!runs.empty() && runs.back().offset + runs.back().count == move.offsets[size_t(k)])
      runs.back().count += size;
    else
      runs.push_back(Run{move.offsets[size_t(k)], size, at});
  }
  // Added to what is gathered already (nothing, unless the disk refuses the way back's writes).
  for (Run& run : runs) run.at += fPendingBytes.size();
  fPending.insert(fPending.end(), runs.begin(), runs.end());
  fPendingBytes.insert(fPendingBytes.end(), gathered.begin(), gathered.end());
  move.undoNext = move.shift > 0 ? k1 + 1 : k0 - 1;
  return true;
}

void CBlockJournal::WritePending() {
  if (fPending.empty()) return;
  try {
    for (const Run& run : fPending) {
      fWorking.SetPosition(run.offset);
      fWorking.WriteBytes(fPendingBytes.data() + run.at, run.count);
    }
    WriteOutGatheredWrites(fWorking);
  } catch (...) {
    // Kept for the next try, which writes all of it again.
    DropGatheredWrites(fWorking);
    throw;
  }
  fPending.clear();
  fPendingBytes.clear();
}

void CBlockJournal::WriteWhileAllowed() {
  if (fRefused) return;
  try {
    WritePending();
  } catch (...) {
    // The rest of the way back is gathered in memory, and written whole at the end.
    fRefused = true;
  }
}

void CBlockJournal::Undo() {
  fRefused = false;
  if (fNotes.empty()) {
    WritePending();
    return;
  }
  WriteWhileAllowed();
  while (!fNotes.empty()) {
    Note& note = fNotes.back();
    if (note.move != nullptr) {
      // A move reads back what the notes after it put back: that goes to the file first (or is
      // read from what is gathered, while the disk refuses it).
      WriteWhileAllowed();
      if (!UndoMovePart(*note.move)) {
        fNotes.pop_back();
        continue;
      }
      WriteWhileAllowed();
      continue;
    }
    if (int64_t(fPendingBytes.size()) + note.count > kPartBytes) WriteWhileAllowed();
    const size_t at = fPendingBytes.size();
    fPendingBytes.resize(at + size_t(note.count));
    Fetch(note.at, fPendingBytes.data() + at, note.count);
    fPending.push_back(Run{note.offset, note.count, at});
    fNotes.pop_back();
  }
  WritePending();
}
