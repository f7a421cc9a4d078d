#include "analyses/comparison/AlignmentMatrix.h"
#include "analyses/comparison/ComparisonSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "analysis/Analysis.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "platform/files/Files.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceStream.h"
#include "tables/TableFile.h"

namespace {

// Far below any score, yet safe from overflow when a penalty is taken from it.
constexpr int64_t kNoGap = std::numeric_limits<int64_t>::min() / 4;
// The aligned texts are written in blocks of this many columns.
constexpr int32_t kTextBlock = 60;
// The traceback reads the file in pieces of at most this many cells of a row.
constexpr int64_t kTracePiece = 64;

int32_t Hundredths(double value) { return WholeHundredths(value * 100.0); }

}  // namespace

// ---- Scoring tables ------------------------------------------------------------------------------

TScoringTable::TScoringTable(int32_t size) : fSize(size), fCells(size_t(size) * size_t(size), 0) {}

TScoringTable::~TScoringTable() = default;

void TScoringTable::ReadTable(CStream_AC& tableStream) {
  std::fill(fCells.begin(), fCells.end(), 0);
  int16_t rows = 0, columns = 0;
  ReadTableFileDimensions(tableStream, rows, columns);
  SeekTableFileCells(tableStream);
  const int32_t records = (rows > 0 && columns > 0) ? int32_t(rows) * columns : 0;
  for (int32_t n = 0; n < records; ++n) {
    const uint8_t a = tableStream.ReadByte();
    const uint8_t b = tableStream.ReadByte();
    const float score = tableStream.ReadFloat();
    // The product in single precision, as the table's values are floats.
    Cell(ResidueCode(b), ResidueCode(a)) = ScoreHundredths(score);
  }
}

void TScoringTable::FillIdentity(double match, double mismatch) {
  const int32_t x = Hundredths(mismatch);
  const int32_t m = Hundredths(match);
  for (int32_t r = 0; r < fSize; ++r) {
    for (int32_t c = 0; c < r; ++c) Cell(r, c) = Cell(c, r) = x;
    Cell(r, r) = m;
  }
  const uint8_t other = ResidueCode(0);
  Cell(other, other) = 0;
}

uint8_t TDnaScoringTable::ResidueCode(uint8_t letter) const { return NucleotideToBaseMask(letter); }

void TDnaScoringTable::DeriveAmbiguityScores() {
  // The plain bases keep their cells: a code's mean is taken over the plain cells only.
  int32_t plain[16][16];
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) plain[r][c] = Cell(r, c);
  for (int32_t r = 1; r <= 15; ++r) {
    for (int32_t c = 1; c <= r; ++c) {
      int64_t sum = 0;
      int32_t count = 0;
      for (int32_t b = 1; b <= 8; b <<= 1) {
        if ((r & b) == 0) continue;
        for (int32_t x = 1; x <= 8; x <<= 1) {
          if ((c & x) == 0) continue;
          sum += plain[x][b];
          ++count;
        }
      }
      const int32_t mean = int32_t(sum / count);
      Cell(r, c) = Cell(c, r) = mean;
    }
  }
}

uint8_t TPepScoringTable::ResidueCode(uint8_t letter) const { return AminoAcidLetterToIndex(letter); }

void TPepScoringTable::DeriveAmbiguityScores() {
  int64_t all = 0;
  for (int32_t i = 0; i < 20; ++i) {
    int64_t row = 0;
    for (int32_t c = 0; c < 20; ++c) row += Cell(i, c);
    all += row;
    Cell(i, 21) = Cell(21, i) = int32_t(row / 20);
  }
  Cell(21, 21) = int32_t(all / 400);
}

// ---- The matrix ----------------------------------------------------------------------------------

int64_t TracebackBytes(int32_t firstLength, int32_t secondLength) {
  return (int64_t(firstLength) + 1) * (int64_t(secondLength) + 1);
}

TAlignmentMatrix::TAlignmentMatrix(TAnalysis* analysis, TAbstractSequenceStream& first, TAbstractSequenceStream& second,
                                   CStream_AC* traceback, const TScoringTable& table,
                                   const AlignmentPenalties& penalties, int32_t shuffleCount)
    : fAnalysis(analysis), fFirst(first), fSecond(second), fTraceback(traceback), fTable(table),
      fPenalties(penalties), fShuffleCount(shuffleCount), fL1(first.GetLength()), fL2(second.GetLength()) {
  const size_t width = size_t(fL2) + 1;
  fCode1.assign(size_t(fL1) + 1, 0);
  fCode2.assign(width, 0);
  fRows.assign(2 * width, 0);
  fOpeners.assign(2 * width, 0);
  fVertical.assign(width, 0);
  if (traceback != nullptr) {
    fTraceRow.assign(width, 0);
    const int64_t bytes = TracebackBytes(fL1, fL2);
    if (TFile* file = GetStreamFile(*traceback)) {
      uint64_t free = 0;
      const std::filesystem::path folder = file->GetPath().parent_path();
      if (!folder.empty() && GetFreeSpace(folder, free) == noErr && free < uint64_t(bytes)) ThrowCException(dskFulErr);
    }
    traceback->SetSize(bytes);
  }
  // The k-th letter read goes to position L + 1 - k: the codes run from the last residue.
  std::vector<uint8_t> letters;
  for (auto [stream, codes] : {std::pair{&fFirst, &fCode1}, std::pair{&fSecond, &fCode2}}) {
    const int32_t length = stream->GetLength();
    letters.resize(size_t(length));
    stream->SetPosition(0);
    if (length > 0) stream->Read(letters.data(), length);
    for (int32_t k = 1; k <= length; ++k) (*codes)[size_t(length + 1 - k)] = fTable.ResidueCode(letters[size_t(k - 1)]);
  }
}

TAlignmentMatrix::~TAlignmentMatrix() = default;

void TAlignmentMatrix::ReportProgress(int32_t phase, int32_t count, int32_t alignmentIndex) {
  if (fAnalysis == nullptr) return;
  if (count % 10 == 0 && fL1 > 0) {
    int32_t percent;
    if (fShuffleCount > 0) {
      const int32_t shares = fShuffleCount + 1;
      percent = int32_t((int64_t(alignmentIndex) * 100) / shares + (int64_t(100 / shares) * count) / fL1);
    } else {
      percent = phase == 0 ? int32_t((int64_t(count) * 80) / fL1) : int32_t((int64_t(count) * 20) / fL1 + 80);
    }
    fAnalysis->ReportProgress(int16_t(percent), true);
  }
  fAnalysis->YieldAndCheckCancel();
}

int64_t TAlignmentMatrix::Fill(int32_t alignmentIndex, bool traceback) {
  traceback = traceback && fTraceback != nullptr;
  if (traceback) fTraceback->SetPosition(0);
  if (fPenalties.upperPath) {
    if (traceback) FillRows<true, true>(alignmentIndex);
    else FillRows<true, false>(alignmentIndex);
  } else {
    if (traceback) FillRows<false, true>(alignmentIndex);
    else FillRows<false, false>(alignmentIndex);
  }
  const size_t width = size_t(fL2) + 1;
  const int64_t* last = fRows.data() + ((fL1 % 2 == 1) ? 0 : width);
  fScore = last[fL2];
  return fScore;
}

template <bool Upper, bool Trace>
void TAlignmentMatrix::FillRows(int32_t alignmentIndex) {
  const int64_t go = fPenalties.gapOpen;
  const int64_t ge = fPenalties.gapExtend;
  const bool penalised = fPenalties.endGapsPenalised;
  const size_t width = size_t(fL2) + 1;
  int64_t* odd = fRows.data();
  int64_t* even = fRows.data() + width;
  int64_t* oddOpeners = fOpeners.data();
  int64_t* evenOpeners = fOpeners.data() + width;
  int64_t* vertical = fVertical.data();
  const uint8_t* code2 = fCode2.data();
  uint8_t* trace = fTraceRow.data();

  // Row 0: a leading gap in the first sequence, a horizontal run from which a vertical gap may
  // open.
  even[0] = 0;
  for (int32_t j = 1; j <= fL2; ++j) even[j] = penalised ? -(go + int64_t(j - 1) * ge) : 0;
  std::copy(even, even + width, evenOpeners);
  for (size_t j = 0; j < width; ++j) vertical[j] = kNoGap;
  if constexpr (Trace) {
    std::fill(fTraceRow.begin(), fTraceRow.end(), uint8_t(0));
    fTraceback->WriteBytes(trace, int64_t(width));
  }

  for (int32_t i = 1; i <= fL1; ++i) {
    const bool oddRow = i % 2 == 1;
    const int64_t* previous = oddRow ? even : odd;
    const int64_t* previousOpeners = oddRow ? evenOpeners : oddOpeners;
    int64_t* current = oddRow ? odd : even;
    int64_t* currentOpeners = oddRow ? oddOpeners : evenOpeners;
    const int32_t* scores = fTable.Row(fCode1[size_t(i)]);
    current[0] = penalised ? -(go + int64_t(i - 1) * ge) : 0;
    currentOpeners[0] = kNoGap;  // column 0 is a vertical run: no vertical gap opens below it
    if constexpr (Trace) trace[0] = 0;
    // The horizontal gap costs nothing in the last row when end gaps are free.
    const bool freeRow = !penalised && i == fL1;
    const int64_t goH = freeRow ? 0 : go;
    const int64_t geH = freeRow ? 0 : ge;
    int64_t h = kNoGap;
    // The best of the left cell's D and V: column 0 is a vertical run.
    int64_t leftOpener = current[0];
    // The vertical gap costs nothing in the last column when end gaps are free: that column is
    // computed after the loop with its own penalties.
    const int32_t lastRegular = penalised ? fL2 : fL2 - 1;
    auto cell = [&](int32_t j, int64_t goV, int64_t geV) {
      const int64_t hOpen = leftOpener - goH;
      const int64_t hExtend = h - geH;
      const bool hOpens = Upper ? hOpen >= hExtend : hOpen > hExtend;
      h = hOpens ? hOpen : hExtend;
      const int64_t vOpen = previousOpeners[j] - goV;
      const int64_t vExtend = vertical[j] - geV;
      const bool vOpens = Upper ? vOpen > vExtend : vOpen >= vExtend;
      const int64_t v = vOpens ? vOpen : vExtend;
      vertical[j] = v;
      const int64_t d = previous[j - 1] + scores[code2[j]];
      // The openers of the gaps after this cell, and its best state.
      const bool verticalOpensH = Upper ? v >= d : v > d;
      const bool horizontalOpensV = Upper ? h > d : h >= d;
      leftOpener = verticalOpensH ? v : d;
      currentOpeners[j] = horizontalOpensV ? h : d;
      uint8_t step;
      int64_t best;
      if constexpr (Upper) {
        if (v >= d && v >= h) best = v, step = kStepVertical;
        else if (d >= h) best = d, step = kStepDiagonal;
        else best = h, step = kStepHorizontal;
      } else {
        if (h >= d && h >= v) best = h, step = kStepHorizontal;
        else if (d >= v) best = d, step = kStepDiagonal;
        else best = v, step = kStepVertical;
      }
      current[j] = best;
      if constexpr (Trace)
        trace[j] = uint8_t(step | (hOpens ? kHorizontalOpens : 0) | (vOpens ? kVerticalOpens : 0) |
                           (verticalOpensH ? kOpenerOfHorizontalIsVertical : 0) |
                           (horizontalOpensV ? kOpenerOfVerticalIsHorizontal : 0));
    };
    for (int32_t j = 1; j <= lastRegular; ++j) cell(j, go, ge);
    // With free end gaps the last column has its own penalties; an empty second sequence has
    // no column but column 0, which is set above.
    if (lastRegular < fL2 && fL2 > 0) cell(fL2, 0, 0);
    if constexpr (Trace) fTraceback->WriteBytes(trace, int64_t(width));
    ReportProgress(0, i, alignmentIndex);
  }
}

uint8_t TAlignmentMatrix::TraceByte(int64_t row, int64_t column) {
  if (row != fCachedRow || column < fCachedFrom || column >= fCachedFrom + int64_t(fCached.size())) {
    const int64_t from = std::max<int64_t>(0, column - kTracePiece + 1);
    fCached.resize(size_t(column - from + 1));
    fTraceback->SetPosition(row * (int64_t(fL2) + 1) + from);
    fTraceback->ReadBytes(fCached.data(), int64_t(fCached.size()));
    fCachedRow = row;
    fCachedFrom = from;
  }
  return fCached[size_t(column - fCachedFrom)];
}

void TAlignmentMatrix::Traceback(CStream_AC& firstText, CStream_AC& secondText) {
  Require(fTraceback != nullptr);
  fCachedRow = -1;
  fFirst.SetPosition(0);
  fSecond.SetPosition(0);
  uint8_t first[kTextBlock];
  uint8_t second[kTextBlock];
  int32_t filled = 0;
  auto flush = [&] {
    if (filled == 0) return;
    for (auto [buffer, rna] : {std::pair{first, fFirst.IsRNA()}, std::pair{second, fSecond.IsRNA()}}) {
      if (!rna) continue;
      for (int32_t k = 0; k < filled; ++k) {
        if (buffer[k] == 'T') buffer[k] = 'U';
        else if (buffer[k] == 't') buffer[k] = 'u';
      }
    }
    firstText.WriteBytes(first, filled);
    secondText.WriteBytes(second, filled);
    filled = 0;
  };
  int64_t r = fL1, c = fL2;
  // The state the path is in at (r, c): the cell's best to begin with.
  uint8_t state = r > 0 && c > 0 ? uint8_t(TraceByte(r, c) & kStepMask) : kStepDiagonal;
  while (r != 0 || c != 0) {
    // The predecessor of the current cell, and the state the path is in there.
    int64_t pr = 0, pc = 0;
    uint8_t next = kStepDiagonal;
    if (r > 0 && c > 0) {
      switch (state) {
        case kStepDiagonal:
          pr = r - 1;
          pc = c - 1;
          if (pr > 0 && pc > 0) next = uint8_t(TraceByte(pr, pc) & kStepMask);
          break;
        case kStepHorizontal: {
          // The run starts after the last column at or before c where the gap opened, from the
          // best of that column's other two states.
          int64_t k = c;
          while (k > 1 && (TraceByte(r, k) & kHorizontalOpens) == 0) --k;
          pr = r;
          pc = k - 1;
          if (pc > 0) next = (TraceByte(pr, pc) & kOpenerOfHorizontalIsVertical) != 0 ? kStepVertical : kStepDiagonal;
          break;
        }
        default: {
          int64_t k = r;
          while (k > 1 && (TraceByte(k, c) & kVerticalOpens) == 0) --k;
          pr = k - 1;
          pc = c;
          if (pr > 0) next = (TraceByte(pr, pc) & kOpenerOfVerticalIsHorizontal) != 0 ? kStepHorizontal : kStepDiagonal;
          break;
        }
      }
    }
    while (pr < r || pc < c) {
      first[filled] = pr < r ? fFirst.ReadResidue() : uint8_t('-');
      second[filled] = pc < c ? fSecond.ReadResidue() : uint8_t('-');
      if (pr < r) --r;
      if (pc < c) --c;
      if (++filled == kTextBlock) flush();
    }
    state = next;
    ReportProgress(1, int32_t(fL1 - pr), 0);
  }
  flush();
}
