#include "sequence/SequencePositions.h"

#include <algorithm>
#include <array>

#include "platform/core/Exceptions.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"

TSequencePositions::TSequencePositions(TSequence* sequence) : fSequence(sequence) {}

namespace {

// The index of the first entry whose field (gapped or ungapped start) is at least v.
size_t FirstAtOrAfter(const std::vector<SequencePositionEntry>& e,
                      int32_t SequencePositionEntry::*field, int32_t v) {
  return size_t(std::lower_bound(e.begin(), e.end(), v,
                                 [field](const SequencePositionEntry& x, int32_t value) {
                                   return x.*field < value;
                                 }) -
                e.begin());
}

size_t FirstGappedAtOrAfter(const std::vector<SequencePositionEntry>& e, int32_t g) {
  return FirstAtOrAfter(e, &SequencePositionEntry::gappedStart, g);
}

size_t FirstUngappedAtOrAfter(const std::vector<SequencePositionEntry>& e, int32_t u) {
  return FirstAtOrAfter(e, &SequencePositionEntry::ungappedStart, u);
}

// The number of residues before raw position g.
int32_t ResiduesBefore(const std::vector<SequencePositionEntry>& e, int32_t g) {
  if (e.empty()) return 0;
  size_t k = std::min(FirstGappedAtOrAfter(e, g), e.size() - 1);
  if (g == e[k].gappedStart || k == 0) return e[k].ungappedStart;
  const auto& p = e[k - 1];
  return std::min(e[k].ungappedStart, p.ungappedStart + g - p.gappedStart);
}

}  // namespace

// Whether a run begins at a byte depends on that byte and the one before it only: a run begins
// at a residue after a gap (or at the start), and at a change between stop symbols and other
// residues. The scan starts in the state that the byte before from leaves.
void TSequencePositions::ScanRuns(int32_t from, int32_t to, int32_t& ungapped,
                                  std::vector<SequencePositionEntry>& out) const {
  const uint8_t stop = fSequence->GetStopSymbol();
  bool inRun = false;
  bool runIsStop = false;
  // The residues are read from the stored bytes, not through the sequence's cache window: the
  // table may be built while a caller has a range of the window locked.
  if (from > 0 && from < to) {
    uint8_t before = 0;
    fSequence->ReadStoredResidues(from - 1, from, &before);
    inRun = gGapTable[before] == 0;
    runIsStop = before == stop;
  }
  // Inside a run of residues that are not stops only a gap or a stop matters: those stretches are
  // passed over sixteen bytes at a time.
  std::array<uint8_t, 256> gapOrStop{};
  for (int b = 0; b < 256; ++b) gapOrStop[size_t(b)] = gGapTable[b] != 0 || b == stop ? 1 : 0;
  const CMarkedBytes gapsAndStops(gapOrStop.data());
  constexpr int32_t kScanPieceSize = 1 << 16;
  std::vector<uint8_t> piece(size_t(std::min(kScanPieceSize, std::max(to - from, 0))));
  for (int32_t a = from; a < to; a += kScanPieceSize) {
    const int32_t m = std::min(a + kScanPieceSize, to);
    fSequence->ReadStoredResidues(a, m, piece.data());
    const uint8_t* p = piece.data();
    for (int32_t i = 0; i < m - a; ++i) {
      if (inRun && !runIsStop) {
        const int32_t next = i + gapsAndStops.FindFirst(p + i, m - a - i);
        ungapped += next - i;
        i = next;
        if (i == m - a) break;
      }
      const uint8_t b = p[i];
      if (gGapTable[b] != 0) {
        inRun = false;
        continue;
      }
      const bool isStop = b == stop;
      if (!inRun || isStop != runIsStop) {
        out.push_back({a + i, ungapped, isStop ? 1 : 0});
        inRun = true;
        runIsStop = isStop;
      }
      ++ungapped;
    }
  }
}

// Takes the new entries; answers whether a run entry differs from the one it replaces at its
// index (the closing entry does not count).
bool TSequencePositions::Replace(std::vector<SequencePositionEntry> entries) {
  bool changed = false;
  fContainsStop = false;
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    if (i >= fEntries.size() || !(fEntries[i] == entries[i])) changed = true;
    if (entries[i].stopRun != 0) fContainsStop = true;
  }
  fEntries = std::move(entries);
  return changed;
}

bool TSequencePositions::Rebuild() {
  Require(fSequence != nullptr && gGapTable != nullptr);
  const int32_t length = fSequence->GetLength(0);
  std::vector<SequencePositionEntry> entries;
  int32_t ungapped = 0;
  ScanRuns(0, length, ungapped, entries);
  entries.push_back({length, ungapped, 0});
  return Replace(std::move(entries));
}

bool TSequencePositions::Update(int32_t changeStart, int32_t changeEnd, int32_t shift) {
  Require(fSequence != nullptr && gGapTable != nullptr);
  const int32_t length = fSequence->GetLength(0);
  std::vector<SequencePositionEntry>& e = fEntries;
  // A table that does not fit the change it is told of is rebuilt whole.
  if (e.empty() || e.back().gappedStart + int64_t(shift) != length) return Rebuild();
  const int32_t cs = std::clamp(changeStart, 0, std::min(length, e.back().gappedStart));
  const int32_t ce = std::clamp(changeEnd, cs, length);
  const size_t runs = e.size() - 1;
  // Before the change the bytes are as they were: so are the runs that begin there, and the
  // scan takes up the change in the state its last byte leaves.
  const size_t kept = std::min(FirstGappedAtOrAfter(e, cs), runs);
  int32_t ungapped = ResiduesBefore(e, cs);
  std::vector<SequencePositionEntry> scanned;
  // Past the change's end, a byte and the one before it are the old bytes moved by shift, so
  // the old entries there hold, moved. At the sequence's end the scan closes the table itself.
  const int32_t resume = std::min(ce + 1, length);
  ScanRuns(cs, resume, ungapped, scanned);
  size_t tail = runs;  // the first old run entry that holds, moved
  int32_t moved = 0;
  if (resume < length) {
    const int32_t oldResume = resume - shift;
    tail = std::max(kept, FirstGappedAtOrAfter(e, oldResume));
    moved = ungapped - ResiduesBefore(e, oldResume);
  }
  const SequencePositionEntry closing{length, resume < length ? e.back().ungappedStart + moved : ungapped, 0};
  // The table is changed in place (it may be long): the entries of the change replace the old
  // ones between the kept and the moved runs, which then move. Changed means, as for Rebuild, that
  // a run entry differs from the one at its index before.
  auto movedEntry = [&](size_t i) {
    return SequencePositionEntry{e[i].gappedStart + shift, e[i].ungappedStart + moved, e[i].stopRun};
  };
  bool changed = false;
  const size_t newRuns = kept + scanned.size() + (runs - tail);
  for (size_t i = kept; i < newRuns && !changed; ++i) {
    const SequencePositionEntry entry = i < kept + scanned.size() ? scanned[i - kept]
                                                                  : movedEntry(tail + (i - kept - scanned.size()));
    changed = i >= runs + 1 || !(e[i] == entry);
  }
  for (size_t i = tail; i < runs; ++i) e[i] = movedEntry(i);
  e.back() = closing;
  e.erase(e.begin() + std::ptrdiff_t(kept), e.begin() + std::ptrdiff_t(tail));
  e.insert(e.begin() + std::ptrdiff_t(kept), scanned.begin(), scanned.end());
  fContainsStop = false;
  for (size_t i = 0; i + 1 < e.size() && !fContainsStop; ++i) fContainsStop = e[i].stopRun != 0;
  return changed;
}

int32_t GappedToUngapped(const TSequencePositions& table, int32_t g) {
  return ResiduesBefore(table.Entries(), g);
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
