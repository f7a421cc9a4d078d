#pragma once
// The letters counted in each column of an alignment, kept between rebuilds of its consensus.
//
// One row, the one typed in, is left out of the counts and added as each column is weighed:
// typing in it changes no count, so that bringing the consensus after the caret up to date costs
// one look at the row and at the counts of each column, however many rows the alignment has. The
// other rows are counted a chunk of columns at a time; a chunk whose rows changed is counted
// again when it is next weighed. When the counts of every column would take more memory than the
// rows themselves (a long alignment of few rows, or many letters), only the chunk being weighed
// is counted, every time.

#include <cstdint>
#include <vector>

class TSequence;

class CConsensusColumns {
 public:
  static constexpr int32_t kChunk = 4096;

  // The rows weighed: those that count (in tree order), the first row's gap letters and unknown
  // letter, and the row typed in now (nullptr: none), which is left out of the counts when they
  // are made afresh. Rows other than the last ones seen, or another first row, make them afresh.
  void Prepare(const std::vector<TSequence*>& rows, const TSequence* first, const bool (&gap)[256], uint8_t unknown,
               TSequence* typed);

  // Weighs the columns [from, end) of a chunk (from at a chunk's start), given the residues the
  // row left out holds there (`held` of them: it may end before `end`): the letter most rows
  // agree on (a tie for the most gives the unknown letter) into consensus[], the rows agreeing
  // scaled to 0..255 of `real` into score[]; returns the sum of the rows agreeing.
  int64_t Weigh(int32_t from, int32_t end, int32_t real, const uint8_t* typed, int32_t held, uint8_t* consensus,
                uint8_t* score);

  // The row typed in is about to change: the counts take it out (and put back the row left out
  // before), so that its edits change none of them.
  void LeaveOut(TSequence* row);
  // A row changed from the column on: the counts of the chunks from there on are made again,
  // unless the row is the one left out of them.
  void RowChanged(const TSequence* row, int32_t column);
  // Every row may have changed, or been replaced.
  void Forget();

  TSequence* LeftOut() const { return fLeftOut; }
  // The residues of the row left out from the column on (through its end), read from the row
  // only where its text changed since they were last read.
  const uint8_t* LeftOutResidues(int32_t from);
  // The row's text had characters inserted (distance > 0) at the offset, or -distance removed.
  void RowTextShifted(const TSequence* row, int32_t offset, int32_t distance);

 private:
  void Reset(TSequence* typed);
  // Row (at counted among the rows counted) becomes the row left out; the one left out before is
  // counted in its place.
  void SwapLeftOut(std::vector<TSequence*>::iterator counted, TSequence* row);
  void CountChunk(int32_t chunk);
  void Lead(int32_t from, int32_t end);
  uint8_t LetterIndex(uint8_t folded);
  void Widen();
  bool Kept() const { return fKept; }
  size_t Slot(int32_t column) const { return size_t(column - fBase); }
  void EnsureColumns(int32_t end);

  std::vector<uintptr_t> fSignature;
  std::vector<TSequence*> fCounted;  // the rows counted (all but the one left out)
  TSequence* fLeftOut = nullptr;
  bool fGap[256] = {};
  uint8_t fUnknown = ' ';
  uint8_t fIndex[256];  // folded letter -> its place in fLetters (0xFF: not seen)
  std::vector<uint8_t> fLetters;
  int32_t fStride = 4;
  bool fKept = true;
  int64_t fBudget = 0;  // bytes the counts of every column may take
  int32_t fBase = 0;    // the first column of the arrays (a chunk's start when not kept)
  std::vector<uint16_t> fCounts;    // per column, the rows holding each letter
  std::vector<uint16_t> fMost;      // per column, the most rows holding one letter
  std::vector<uint8_t> fLeader;     // per column, the letter held by the most rows (the unknown letter: a tie or none)
  std::vector<uint8_t> fChunkCounted;
  // A copy of the row left out (when fCopied), whose columns [fDirtyFrom, fDirtyTo) are still to
  // be read again.
  void Dirty(int32_t from, int32_t to);
  std::vector<uint8_t> fLeftOutCopy;
  bool fCopied = false;
  int32_t fDirtyFrom = 0;
  int32_t fDirtyTo = 0;
  std::vector<uint8_t> fScaled;  // the score of each number of rows agreeing, of fScaledReal rows
  int32_t fScaledReal = -1;
};
