// The map between raw (gapped) positions and ungapped residue indexes of a sequence, kept as one
// entry per run of residues, with runs of stop symbols marked; and the walker over the runs of a
// raw range that the editor's feature map uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TSequence;

struct SequencePositionEntry {
  int32_t gappedStart = 0;    // raw position of the run's first byte
  int32_t ungappedStart = 0;  // ungapped index of that byte
  int32_t stopRun = 0;        // 1 when the run is made of stop symbols
  bool operator==(const SequencePositionEntry&) const = default;
};

class TSequencePositions {
 public:
  explicit TSequencePositions(TSequence* sequence);

  // Brings the table up to date with the residues; answers whether any run entry was written or
  // added.
  bool Rebuild();
  // The same table as Rebuild, when the residues changed only inside the raw range
  // [changeStart, changeEnd) of the current residues since the table was made: the residues
  // before it are as they were, those from its end on are the ones that followed the change
  // before, moved by shift. Only the change and the byte on each side of it are read again, so
  // an edit of a long sequence does not read it all.
  bool Update(int32_t changeStart, int32_t changeEnd, int32_t shift);

  bool ContainsStop() const { return fContainsStop; }
  TSequence* GetSequence() const { return fSequence; }
  // Entries, 1-based, the last being the closing entry (raw length, residue count, 0).
  int32_t GetCount() const { return int32_t(fEntries.size()); }
  const SequencePositionEntry& At(int32_t index) const { return fEntries.at(size_t(index - 1)); }
  const std::vector<SequencePositionEntry>& Entries() const { return fEntries; }
  int32_t UngappedLength() const { return fEntries.empty() ? 0 : fEntries.back().ungappedStart; }
  int32_t RawLength() const { return fEntries.empty() ? 0 : fEntries.back().gappedStart; }

 private:
  void ScanRuns(int32_t from, int32_t to, int32_t& ungapped,
                std::vector<SequencePositionEntry>& out) const;
  bool Replace(std::vector<SequencePositionEntry> entries);

  std::vector<SequencePositionEntry> fEntries;
  bool fContainsStop = false;
  TSequence* fSequence;
};

int32_t GappedToUngapped(const TSequencePositions& table, int32_t rawPosition);
// The index must not exceed the residue count.
int32_t UngappedToGapped(const TSequencePositions& table, int32_t ungappedIndex);
// The start itself when it lies in a stop run, else the ungapped index where the next stop run
// begins, at most min(end, residue count). The start must not exceed the residue count.
int32_t NextStopRun(const TSequencePositions& table, int32_t start, int32_t end);
// The piece size of every bulk residue loop.
constexpr int32_t kResiduePieceSize = 1024;
inline int32_t ResiduePieceSize() { return kResiduePieceSize; }

// Walks the segments (a run and the gap after it) of a raw range.
class CSequenceDataWalker {
 public:
  CSequenceDataWalker(TSequence* sequence, int32_t start, int32_t end);
  virtual ~CSequenceDataWalker() = default;
  virtual bool HasMore() const { return fCurrent != 0; }
  virtual void Reset() { fCurrent = fFirst; }
  virtual void Next();
  void GetSegment(int32_t& start, int32_t& end) const;

 private:
  TSequence* fSequence;
  int32_t fStart;
  int32_t fEnd;
  int32_t fCurrent = 0;
  int32_t fFirst = 0;
  int32_t fLast = 0;
};
