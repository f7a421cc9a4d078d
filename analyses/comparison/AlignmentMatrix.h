// Scoring tables and the global alignment matrix.
//
// Scores are integers in hundredths of a score unit: a score s read from a table or given as a
// real number is kept as trunc(s x 100). A TScoringTable holds the residue-against-residue
// scores, filled from a similarity table file or from a match and a mismatch value; its residue
// codes are the base masks of DNA (16 codes, ResidueCode 0 for a letter that is no base) or the
// amino-acid indices (23 codes: 0-19 ARNDCQEGHILKMFPSTWYV, 20 the stop symbol, 21 X, 22 anything
// else).
//
// TAlignmentMatrix computes one global alignment of two sequences with affine gaps (a gap of
// length L costs go + (L - 1) x ge) by dynamic programming over the two sequences read backwards,
// so that the traceback, which runs from the last cell to the first, meets the residues in their
// forward order. Each cell keeps three states (Gotoh): D, the best path ending with the two
// residues aligned; H, the best ending with a horizontal gap; V, the best ending with a vertical
// gap. A gap run extends the same kind of gap of the cell before it, or opens from the best of
// that cell's other two states; it never opens right after a gap of its own kind, so that every
// run shown costs go + (L - 1) x ge whatever the two penalties are (an opening cheaper than an
// extension would otherwise cut a long gap into runs of one that are shown, and scored, as one).
// Only two rows of scores stay in memory, summed in 64 bits so that no length overflows them.
// The traceback of every cell goes to a random-access file, one byte per cell at offset
// (L2 + 1) x i + j (64-bit): bits 0-1 the step taken into the cell (0 diagonal, 1 horizontal, 2
// vertical: its best state), bit 2 set when the cell's horizontal gap opens there, bit 3 when its
// vertical gap opens there, bit 4 when the best of the cell's D and V (where a horizontal gap
// after it opens from) is V, bit 5 when the best of its D and H is H. From these the traceback
// finds the start of each gap run as the last opening at or before the cell, and the state the
// run opened from. Row 0 and column 0 lead straight back to (0, 0).
//
// Gaps: a horizontal step consumes a residue of the second sequence against a gap in the first, a
// vertical step a residue of the first against a gap in the second. With end gaps free, the
// horizontal penalties do not apply in the last row and the vertical ones not in the last column.
// Every gap run, also one that follows a leading gap in the other sequence, costs its opening.
//
// Ties: with the upper-path preference a horizontal gap opens rather than extends on equal
// scores, a vertical one extends rather than opens, and a choice between states prefers vertical,
// then diagonal, then horizontal; without it each of these choices is the other way round. Equal
// alternatives give different gap placements and the same score.
//
// The fill reports progress and yields to the run after every row (percentages shared out over
// the real alignment and the shuffled ones that follow it), which is where a stop request ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Object.h"

class CStream_AC;
class TAbstractSequenceStream;
class TAnalysis;

class TScoringTable : public MStreamable_AC {
 public:
  explicit TScoringTable(int32_t size);
  ~TScoringTable() override;
  TScoringTable(const TScoringTable&) = delete;
  TScoringTable& operator=(const TScoringTable&) = delete;

  // The residue code of a letter, 0 .. size - 1.
  virtual uint8_t ResidueCode(uint8_t letter) const = 0;
  // Scores of the ambiguity codes from those of the plain residues (not used by the alignment).
  virtual void DeriveAmbiguityScores() = 0;

  // Every cell 0; then the table file's records {letter a, letter b, float32 score}, each setting
  // cell (code of b, code of a); cells no record names stay 0, a later record replaces an earlier.
  void ReadTable(CStream_AC& tableStream);
  // Cells off the diagonal trunc(mismatch x 100), on it trunc(match x 100); then the cell of the
  // code of byte 0 (letters outside the alphabet) against itself 0.
  void FillIdentity(double match, double mismatch);

  int32_t GetSize() const { return fSize; }
  int32_t& Cell(int32_t row, int32_t column) { return fCells[size_t(row) * size_t(fSize) + size_t(column)]; }
  int32_t Cell(int32_t row, int32_t column) const { return fCells[size_t(row) * size_t(fSize) + size_t(column)]; }
  const int32_t* Row(int32_t row) const { return fCells.data() + size_t(row) * size_t(fSize); }
  // The score of two letters.
  int32_t Score(uint8_t first, uint8_t second) const { return Cell(ResidueCode(first), ResidueCode(second)); }

 private:
  int32_t fSize;
  std::vector<int32_t> fCells;
};

// Nucleotides: 16 base-mask codes (A 1, C 2, G 4, T 8, ambiguity letters their unions, N 15).
class TDnaScoringTable : public TScoringTable {
 public:
  TDnaScoringTable() : TScoringTable(16) {}
  uint8_t ResidueCode(uint8_t letter) const override;
  // Every code pair (r, c) with 1 <= c <= r <= 15: the truncated mean of the cells of their base
  // bits, kept in (r, c) and (c, r).
  void DeriveAmbiguityScores() override;
};

// Amino acids: 23 codes.
class TPepScoringTable : public TScoringTable {
 public:
  TPepScoringTable() : TScoringTable(23) {}
  uint8_t ResidueCode(uint8_t letter) const override;
  // X (21) against amino acid i: the mean of row i over the twenty amino acids; X against X the
  // mean of all 400 cells.
  void DeriveAmbiguityScores() override;
};

// Gap costs and choices of one alignment, penalties in hundredths.
struct AlignmentPenalties {
  int32_t gapOpen = 250;
  int32_t gapExtend = 30;
  bool endGapsPenalised = true;
  bool upperPath = true;
};

class TAlignmentMatrix {
 public:
  // Reads both streams from their start into residue codes (last residue first). With a
  // traceback file, sets its length to one byte per cell after making sure the disk holds it
  // (dskFulErr otherwise). shuffleCount only shares out the progress.
  TAlignmentMatrix(TAnalysis* analysis, TAbstractSequenceStream& first, TAbstractSequenceStream& second,
                   CStream_AC* traceback, const TScoringTable& table, const AlignmentPenalties& penalties,
                   int32_t shuffleCount);
  ~TAlignmentMatrix();
  TAlignmentMatrix(const TAlignmentMatrix&) = delete;
  TAlignmentMatrix& operator=(const TAlignmentMatrix&) = delete;

  // Computes every row; answers the score of cell (L1, L2) in hundredths. alignmentIndex is 0 for
  // the real alignment and k for the k-th shuffled one: it only places the progress. With
  // traceback the trace rows are written to the file (the real alignment); shuffled fills need
  // none.
  int64_t Fill(int32_t alignmentIndex, bool traceback);
  // Reads the traceback from the last cell and writes the aligned texts, '-' for gaps, at the
  // positions of the two output streams, in blocks of 60 columns; RNA inputs show U for T.
  void Traceback(CStream_AC& firstText, CStream_AC& secondText);
  // Forgets the traceback file (its owner is about to delete it); later fills write none.
  void DropTraceback() { fTraceback = nullptr; }

  // The residue codes of the second sequence (last residue first, index 1 .. L2), for shuffling.
  std::vector<uint8_t>& SecondCodes() { return fCode2; }
  int32_t GetFirstLength() const { return fL1; }
  int32_t GetSecondLength() const { return fL2; }
  int64_t GetScore() const { return fScore; }

  // Progress of phase 0 (fill, count = row) or 1 (traceback, count = rows passed); yields.
  void ReportProgress(int32_t phase, int32_t count, int32_t alignmentIndex);

  // Bits of a traceback byte.
  enum : uint8_t { kStepDiagonal = 0, kStepHorizontal = 1, kStepVertical = 2, kStepMask = 3,
                   kHorizontalOpens = 4, kVerticalOpens = 8, kOpenerOfHorizontalIsVertical = 16,
                   kOpenerOfVerticalIsHorizontal = 32 };

 private:
  template <bool Upper, bool Trace>
  void FillRows(int32_t alignmentIndex);
  uint8_t TraceByte(int64_t row, int64_t column);

  TAnalysis* fAnalysis;
  TAbstractSequenceStream& fFirst;
  TAbstractSequenceStream& fSecond;
  CStream_AC* fTraceback;
  const TScoringTable& fTable;
  AlignmentPenalties fPenalties;
  int32_t fShuffleCount;
  int32_t fL1 = 0;
  int32_t fL2 = 0;
  std::vector<uint8_t> fCode1;  // [1 .. L1], last residue first
  std::vector<uint8_t> fCode2;
  std::vector<int64_t> fRows;   // two rows of best scores: odd rows in the first half
  std::vector<int64_t> fOpeners;  // two rows of the best of D and H (a vertical gap opens from it)
  std::vector<int64_t> fVertical;
  std::vector<uint8_t> fTraceRow;
  int64_t fScore = 0;
  // The traceback reads the file a row piece at a time.
  std::vector<uint8_t> fCached;
  int64_t fCachedRow = -1;
  int64_t fCachedFrom = 0;
};

// The free space the traceback of two lengths needs, in bytes: (L1 + 1) x (L2 + 1).
int64_t TracebackBytes(int32_t firstLength, int32_t secondLength);
