#include "sequence/SequencePositions.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"

TSequencePositions::TSequencePositions(TSequence* sequence) : fSequence(sequence) {}

void TSequencePositions::Put(size_t index, const SequencePositionEntry& entry, bool& changed) {
  if (index < fEntries.size()) {
    if (fEntries[index] == entry) return;
    fEntries[index] = entry;
  } else {
    fEntries.push_back(entry);
  }
  changed = true;
}

bool TSequencePositions::Rebuild() {
  Require(fSequence != nullptr && gGapTable != nullptr);
  fContainsStop = false;
  const int32_t length = fSequence->GetLength(0);
  const uint8_t stop = fSequence->GetStopSymbol();
  size_t next = 0;
  int32_t ungapped = 0;
  bool changed = false;
  bool inRun = false;
  bool runIsStop = false;
  for (int32_t a = 0; a < length; a += kResiduePieceSize) {
    const int32_t m = std::min(a + kResiduePieceSize, length);
    const uint8_t* p = fSequence->LockResidues(a, m, 0);
    CResidueUnlocker unlock(fSequence);
    for (int32_t i = 0; i < m - a; ++i) {
      const uint8_t b = p[i];
      if (gGapTable[b] != 0) {
        inRun = false;
        continue;
      }
      const bool isStop = b == stop;
      if (!inRun || isStop != runIsStop) {
        Put(next++, {a + i, ungapped, isStop ? 1 : 0}, changed);
        if (isStop) fContainsStop = true;
        inRun = true;
        runIsStop = isStop;
      }
      ++ungapped;
    }
  }
  bool closingChanged = false;
  Put(next++, {length, ungapped, 0}, closingChanged);
  fEntries.resize(next);
  return changed;
}

namespace {
size_t FirstGappedAtOrAfter(const std::vector<SequencePositionEntry>& e, int32_t g) {
  return size_t(std::lower_bound(e.begin(), e.end(), g,
                                 [](const SequencePositionEntry& x, int32_t v) {
                                   return x.gappedStart < v;
                                 }) -
                e.begin());
}
size_t FirstUngappedAtOrAfter(const std::vector<SequencePositionEntry>& e, int32_t u) {
  return size_t(std::lower_bound(e.begin(), e.end(), u,
                                 [](const SequencePositionEntry& x, int32_t v) {
                                   return x.ungappedStart < v;
                                 }) -
                e.begin());
}
}  // namespace

int32_t GappedToUngapped(const TSequencePositions& table, int32_t g) {
  const auto& e = table.Entries();
  if (e.empty()) return 0;
  size_t k = std::min(FirstGappedAtOrAfter(e, g), e.size() - 1);
  if (g == e[k].gappedStart || k == 0) return e[k].ungappedStart;
  const auto& p = e[k - 1];
  return std::min(e[k].ungappedStart, p.ungappedStart + g - p.gappedStart);
}

int32_t UngappedToGapped(const TSequencePositions& table, int32_t u) {
  const auto& e = table.Entries();
  Require(!e.empty() && u >= 0 && u <= table.UngappedLength());
  size_t k = FirstUngappedAtOrAfter(e, u);
  if (u == e[k].ungappedStart || k == 0) return e[k].gappedStart;
  const auto& p = e[k - 1];
  return u + p.gappedStart - p.ungappedStart;
}

int32_t NextStopRun(const TSequencePositions& table, int32_t start, int32_t end) {
  const auto& e = table.Entries();
  Require(!e.empty() && start >= 0 && start <= table.UngappedLength());
  size_t k = FirstUngappedAtOrAfter(e, start);
  if (k > 0 && start < e[k].ungappedStart) --k;
  const int32_t limit = std::min(end, table.UngappedLength());
  const size_t closing = e.size() - 1;
  while (k != closing && e[k].ungappedStart < limit && e[k].stopRun == 0) ++k;
  return std::min(limit, std::max(e[k].ungappedStart, start));
}

CSequenceDataWalker::CSequenceDataWalker(TSequence* sequence, int32_t start, int32_t end)
    : fSequence(sequence), fStart(start), fEnd(end) {
  Require(sequence != nullptr);
  const TSequencePositions* table = sequence->GetPositions();
  if (table == nullptr) return;
  const auto& e = table->Entries();
  Require(!e.empty() && start >= 0 && end >= start && end <= e.back().gappedStart);
  // 1-based entry indexes; 0 means none.
  size_t s = FirstGappedAtOrAfter(e, start);
  fFirst = (s < e.size() && e[s].gappedStart == start) ? int32_t(s + 1) : int32_t(s);
  size_t t = FirstGappedAtOrAfter(e, end);
  fLast = int32_t(t + 1) - 1;
}

void CSequenceDataWalker::Next() {
  if (fCurrent == 0) return;
  ++fCurrent;
  if (fCurrent > fLast) fCurrent = 0;
}

void CSequenceDataWalker::GetSegment(int32_t& start, int32_t& end) const {
  const TSequencePositions* table = fSequence->GetPositions();
  if (table == nullptr || fCurrent == 0) {
    start = fStart;
    end = fEnd;
    return;
  }
  const auto& e = table->Entries();
  start = std::clamp(e[size_t(fCurrent - 1)].gappedStart, fStart, fEnd);
  end = std::clamp(e[size_t(fCurrent)].gappedStart, fStart, fEnd);
}
