#include "sequence_editor/ConsensusColumns.h"

#include <algorithm>
#include <cstring>

#include "sequence/Sequence.h"

namespace {

constexpr uint8_t kNoLetter = 0xFF;
// Counts of every column are kept when they take at most this, or twice the rows' residues.
constexpr int64_t kLeastBudget = int64_t(64) << 20;

}  // namespace

void CConsensusColumns::Prepare(const std::vector<TSequence*>& rows, const TSequence* first, const bool (&gap)[256],
                                uint8_t unknown, TSequence* typed) {
  // The rows themselves and their ids: a document read again (Revert) holds new rows of the same
  // ids.
  std::vector<uintptr_t> signature;
  signature.reserve(2 * rows.size() + 2);
  signature.push_back(reinterpret_cast<uintptr_t>(first));
  signature.push_back(first != nullptr ? uintptr_t(uint32_t(first->GetUniqueID())) : 0);
  for (const TSequence* row : rows) {
    signature.push_back(reinterpret_cast<uintptr_t>(row));
    signature.push_back(uintptr_t(uint32_t(row->GetUniqueID())));
  }
  fUnknown = unknown;
  if (signature == fSignature && std::equal(std::begin(gap), std::end(gap), std::begin(fGap))) return;
  fSignature = std::move(signature);
  std::copy(std::begin(gap), std::end(gap), std::begin(fGap));
  fCounted = rows;
  Reset(std::find(rows.begin(), rows.end(), typed) != rows.end() ? typed : nullptr);
}

void CConsensusColumns::Reset(TSequence* typed) {
  fLeftOut = typed;
  fCopied = false;
  fCounted.erase(std::remove(fCounted.begin(), fCounted.end(), typed), fCounted.end());
  std::fill(std::begin(fIndex), std::end(fIndex), kNoLetter);
  fLetters.clear();
  fStride = 4;
  int64_t residues = 0;
  for (const TSequence* row : fCounted) residues += row->GetLength(0);
  fBudget = std::max(kLeastBudget, 2 * residues);
  fKept = true;
  fBase = 0;
  fCounts.clear();
  fMost.clear();
  fLeader.clear();
  fChunkCounted.clear();
}

void CConsensusColumns::Forget() {
  std::fill(fChunkCounted.begin(), fChunkCounted.end(), uint8_t(0));
  fCopied = false;
  // The rows are looked at afresh too (they may be others, of the same ids).
  fSignature.clear();
}

void CConsensusColumns::Dirty(int32_t from, int32_t to) {
  if (from >= to) return;
  if (fDirtyFrom >= fDirtyTo) {
    fDirtyFrom = from;
    fDirtyTo = to;
  } else {
    fDirtyFrom = std::min(fDirtyFrom, from);
    fDirtyTo = std::max(fDirtyTo, to);
  }
}

void CConsensusColumns::RowTextShifted(const TSequence* row, int32_t offset, int32_t distance) {
  if (row == nullptr || row != fLeftOut || !fCopied) return;
  const int32_t size = int32_t(fLeftOutCopy.size());
  if (offset < 0 || offset > size || (distance < 0 && offset - distance > size)) {
    fCopied = false;
    return;
  }
  // Positions after the edit move with it; the characters inserted are read when next asked for.
  auto moved = [&](int32_t p) {
    if (distance > 0) return p > offset ? p + distance : p;
    return p <= offset ? p : std::max(offset, p + distance);
  };
  if (fDirtyFrom < fDirtyTo) {
    const int32_t from = fDirtyFrom >= offset && distance > 0 ? fDirtyFrom + distance : moved(fDirtyFrom);
    fDirtyTo = moved(fDirtyTo);
    fDirtyFrom = from;
  }
  if (distance > 0) {
    fLeftOutCopy.insert(fLeftOutCopy.begin() + offset, size_t(distance), uint8_t(0));
    Dirty(offset, offset + distance);
  } else {
    fLeftOutCopy.erase(fLeftOutCopy.begin() + offset, fLeftOutCopy.begin() + offset - distance);
  }
}

const uint8_t* CConsensusColumns::LeftOutResidues(int32_t from) {
  const int32_t length = fLeftOut->GetLength(0);
  if (!fCopied || int32_t(fLeftOutCopy.size()) != length) {
    fLeftOutCopy.resize(size_t(length));
    if (length > 0) fLeftOut->GetResidues(fLeftOutCopy.data(), length, 0, 0);
    fCopied = true;
    fDirtyFrom = fDirtyTo = 0;
  } else if (fDirtyFrom < fDirtyTo) {
    const int32_t to = std::min(fDirtyTo, length);
    if (fDirtyFrom < to) fLeftOut->GetResidues(fLeftOutCopy.data() + fDirtyFrom, to - fDirtyFrom, fDirtyFrom, 0);
    fDirtyFrom = fDirtyTo = 0;
  }
  return fLeftOutCopy.data() + from;
}

void CConsensusColumns::RowChanged(const TSequence* row, int32_t column) {
  if (row != nullptr && row == fLeftOut) {
    // Its text tells each insertion and removal (RowTextShifted); the column itself is read again
    // all the same.
    Dirty(std::max(0, column), std::max(0, column) + 1);
    return;
  }
  const size_t chunk = size_t(std::max(0, column) / kChunk);
  if (chunk < fChunkCounted.size()) std::fill(fChunkCounted.begin() + ptrdiff_t(chunk), fChunkCounted.end(), uint8_t(0));
}

void CConsensusColumns::EnsureColumns(int32_t end) {
  const size_t columns = std::max(fMost.size(), size_t((end + kChunk - 1) / kChunk) * kChunk);
  if (fKept) {
    const int64_t bytes = int64_t(columns) * (int64_t(fStride) * 2 + 3);
    if (bytes > fBudget) {
      // Too many columns (or letters) to keep: from now on each chunk is counted when weighed.
      fKept = false;
      fChunkCounted.clear();
      fChunkCounted.shrink_to_fit();
      fMost.clear();
      fMost.shrink_to_fit();
      fCounts.clear();
      fCounts.shrink_to_fit();
      fLeader.clear();
      fLeader.shrink_to_fit();
    } else if (fMost.size() < columns) {
      fCounts.resize(columns * size_t(fStride), 0);
      fMost.resize(columns, 0);
      fLeader.resize(columns, 0);
      fChunkCounted.resize(columns / kChunk, 0);
    }
  }
  if (!fKept) {
    fCounts.resize(size_t(kChunk) * size_t(fStride));
    fMost.resize(kChunk);
    fLeader.resize(kChunk);
  }
}

void CConsensusColumns::Widen() {
  const int32_t stride = fStride + 4;
  const size_t columns = fCounts.size() / size_t(fStride);
  std::vector<uint16_t> wider(columns * size_t(stride), 0);
  for (size_t c = 0; c < columns; ++c)
    std::copy_n(fCounts.begin() + ptrdiff_t(c * size_t(fStride)), fStride, wider.begin() + ptrdiff_t(c * size_t(stride)));
  fCounts = std::move(wider);
  fStride = stride;
}

uint8_t CConsensusColumns::LetterIndex(uint8_t folded) {
  if (fIndex[folded] != kNoLetter) return fIndex[folded];
  if (int32_t(fLetters.size()) == fStride) Widen();
  fIndex[folded] = uint8_t(fLetters.size());
  fLetters.push_back(folded);
  return fIndex[folded];
}

void CConsensusColumns::CountChunk(int32_t chunk) {
  const int32_t from = chunk * kChunk;
  const int32_t to = from + kChunk;
  if (!fKept) fBase = from;
  std::fill_n(fCounts.begin() + ptrdiff_t(Slot(from) * size_t(fStride)), size_t(kChunk) * size_t(fStride), uint16_t(0));
  for (TSequence* row : fCounted) {
    const int32_t end = std::min(to, row->GetLength(0));
    if (from >= end) continue;
    const uint8_t* p = row->LockResidues(from, end, 0);
    CResidueUnlocker unlock(row);
    uint16_t* counts = fCounts.data() + Slot(from) * size_t(fStride);
    for (int32_t j = 0; j < end - from; ++j) {
      const uint8_t b = p[j];
      if (fGap[b]) continue;
      uint8_t index = fIndex[b & 0xDF];
      if (index == kNoLetter) {
        index = LetterIndex(uint8_t(b & 0xDF));
        counts = fCounts.data() + Slot(from) * size_t(fStride);
      }
      ++counts[size_t(j) * size_t(fStride) + index];
    }
  }
  Lead(from, to);
  if (fKept) fChunkCounted[size_t(chunk)] = 1;
}

void CConsensusColumns::Lead(int32_t from, int32_t end) {
  const size_t letters = fLetters.size();
  const size_t stride = size_t(fStride);
  for (int32_t c = from; c < end; ++c) {
    const size_t slot = Slot(c);
    const uint16_t* n = fCounts.data() + slot * stride;
    uint16_t most = 0;
    uint8_t leader = 0;
    for (size_t i = 0; i < letters; ++i) {
      if (n[i] > most) {
        most = n[i];
        leader = uint8_t(i + 1);
      } else if (n[i] == most && most != 0) {
        leader = 0;
      }
    }
    fMost[slot] = most;
    fLeader[slot] = leader != 0 ? fLetters[leader - 1] : fUnknown;
  }
}

void CConsensusColumns::LeaveOut(TSequence* row) {
  if (row == nullptr || row == fLeftOut) return;
  const auto counted = std::find(fCounted.begin(), fCounted.end(), row);
  if (counted == fCounted.end()) return;
  if (fKept) {
    try {
      // Each counted chunk takes the row out and puts back the one left out until now, both as they
      // are (neither changed since the chunk was counted: the row is counted, the other is read now).
      for (size_t chunk = 0; chunk < fChunkCounted.size(); ++chunk) {
        if (fChunkCounted[chunk] == 0) continue;
        const int32_t from = int32_t(chunk) * kChunk;
        const int32_t to = from + kChunk;
        auto adjust = [&](TSequence* s, int delta) {
          if (s == nullptr) return;
          const int32_t end = std::min(to, s->GetLength(0));
          if (from >= end) return;
          const uint8_t* p = s->LockResidues(from, end, 0);
          CResidueUnlocker unlock(s);
          for (int32_t j = 0; j < end - from; ++j) {
            const uint8_t b = p[j];
            if (fGap[b]) continue;
            const uint8_t index = LetterIndex(uint8_t(b & 0xDF));
            uint16_t& n = fCounts[Slot(from + j) * size_t(fStride) + index];
            n = uint16_t(n + delta);
          }
        };
        adjust(fLeftOut, +1);
        adjust(row, -1);
        Lead(from, to);
      }
    } catch (...) {
      // A row that could not be read (its file cut short by another program) leaves some chunks
      // half adjusted, one row counted twice or not at all: they are counted afresh when next
      // weighed, of the rows that count once the row is left out.
      std::fill(fChunkCounted.begin(), fChunkCounted.end(), uint8_t(0));
      SwapLeftOut(counted, row);
      throw;
    }
  }
  SwapLeftOut(counted, row);
}

void CConsensusColumns::SwapLeftOut(std::vector<TSequence*>::iterator counted, TSequence* row) {
  if (fLeftOut != nullptr) *counted = fLeftOut;
  else fCounted.erase(counted);
  fLeftOut = row;
  fCopied = false;
}

int64_t CConsensusColumns::Weigh(int32_t from, int32_t end, int32_t real, const uint8_t* typed, int32_t held,
                                 uint8_t* consensus, uint8_t* score) {
  const int32_t chunk = from / kChunk;
  EnsureColumns((chunk + 1) * kChunk);
  if (!fKept || fChunkCounted[size_t(chunk)] == 0) CountChunk(chunk);
  // The row left out of the counts: its letters not seen before are given a place first, so
  // that the loop below reads fixed arrays.
  for (int32_t j = 0; j < held; ++j)
    if (!fGap[typed[j]] && fIndex[typed[j] & 0xDF] == kNoLetter) LetterIndex(uint8_t(typed[j] & 0xDF));
  const size_t stride = size_t(fStride);
  const size_t first = Slot(from);
  const uint16_t* counts = fCounts.data();
  const uint16_t* most = fMost.data();
  const uint8_t* leader = fLeader.data();
  const uint8_t* letters = fLetters.data();
  const uint8_t unknown = fUnknown;
  // The score of each number of rows agreeing (a division per column costs more than the rest of
  // the weighing).
  if (fScaledReal != real) {
    fScaled.assign(size_t(std::max(0, real)) + 1, 0);
    for (int32_t s = 1; s <= real; ++s) fScaled[size_t(s)] = uint8_t(s * 255 / real);
    fScaledReal = real;
  }
  const uint8_t* scaled = fScaled.data();
  // Each byte the row left out may hold, as its letter's place (kNoLetter for a gap).
  uint8_t place[256];
  for (int b = 0; b < 256; ++b) place[b] = fGap[b] ? kNoLetter : fIndex[b & 0xDF];
  // Without branches on the letters: which letter wins is as good as random from one column to
  // the next.
  int64_t agreement = 0;
  for (int32_t j = 0; j < end - from; ++j) {
    const size_t slot = first + size_t(j);
    const int32_t m = most[slot];
    const uint8_t index = j < held ? place[typed[j]] : kNoLetter;
    const bool present = index != kNoLetter;
    const size_t i = present ? index : 0;
    const int32_t n = present ? counts[slot * stride + i] + 1 : 0;
    const bool wins = n > m;
    const bool ties = n == m;  // a tie for the most (or no letter at all)
    const uint8_t winner = wins ? letters[i] : ties ? unknown : leader[slot];
    const int32_t best = wins ? n : m;
    const int32_t s = winner == unknown ? 0 : best;
    consensus[j] = winner;
    score[j] = scaled[s];
    agreement += s;
  }
  return agreement;
}
