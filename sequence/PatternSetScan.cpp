#include "sequence/PatternSetScan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/core/Exceptions.h"
#include "sequence/SequenceStream.h"

namespace {

// Residues read and scanned at a time; the caller hears of the progress after each piece.
constexpr int32_t kScanPiece = 1 << 14;
// The letters one automaton word follows: a lane takes a bit per letter.
constexpr int32_t kWordBits = 64;
// The differences a lane's automaton follows exactly, each in a state word of its own; a lane
// allowed more lets its differing letters match anything and leaves the count to the check.
constexpr int32_t kMostFollowedDifferences = 3;
constexpr int32_t kMostLevels = kMostFollowedDifferences + 1;


// For each pattern letter, the text bytes it matches as a one-letter pattern without a difference
// allowed: the per-position matcher's own answer, so that the automaton counts every byte as it
// does. A text byte 0 ends the text and matches nothing.
class CLetterRows {
 public:
  explicit CLetterRows(PatternAlphabet alphabet) : fAlphabet(alphabet) {}

  const std::array<bool, 256>& Row(uint8_t letter) {
    if (!fMade[letter]) {
      const Str255 pattern(1, char(letter));
      std::array<bool, 256>& row = fRows[letter];
      row[0] = false;
      for (int c = 1; c < 256; ++c) {
        const uint8_t text[2] = {uint8_t(c), 0};
        int16_t mismatches = 0;
        row[size_t(c)] = fAlphabet == PatternAlphabet::kPeptide
                             ? MatchPeptidePattern(pattern, 0, text, nullptr, mismatches, nullptr)
                             : MatchNucleotidePattern(pattern, 0, text, nullptr, mismatches, nullptr);
      }
      fMade[letter] = true;
    }
    return fRows[letter];
  }

  // A letter that may differ: lower case, and not matching every byte already (N, X).
  bool MayDiffer(uint8_t letter) {
    if (!IsLowerAscii(letter)) return false;
    const std::array<bool, 256>& row = Row(letter);
    return !std::all_of(row.begin() + 1, row.end(), [](bool matches) { return matches; });
  }

 private:
  PatternAlphabet fAlphabet;
  std::array<std::array<bool, 256>, 256> fRows{};
  std::array<bool, 256> fMade{};
};

}  // namespace

struct CPatternSetScan::CLane {
  int32_t pattern = 0;
  bool reverse = false;
  int32_t length = 0;  // the pattern's letters; the automaton follows the last 64 of them
};

// Lanes side by side in one automaton word: bit j of a lane stands for its j-th followed letter.
struct CPatternSetScan::CGroup {
  std::array<uint64_t, 256> matches{};  // per text byte, the letters it matches
  uint64_t starts = 0;                  // every lane's first followed letter
  uint64_t differ = 0;                  // letters that may differ, in lanes followed exactly
  std::array<uint64_t, kMostLevels> ends{};  // the last letters of lanes read at each level
  std::array<int32_t, kWordBits> laneAtEnd{};
  int32_t levels = 1;  // state words: the exact one and one per difference followed
  int32_t used = 0;    // bits taken
};

// One scan: the automaton states, and the hits found but not yet handed on (the automaton finds
// a hit at its last letter; hits are handed on in order of their first).
class CPatternSetScan::CRun {
 public:
  CRun(const CPatternSetScan& scan, int32_t length, void* userData, HitProc hit)
      : fScan(scan), fLength(length), fUserData(userData), fHit(hit), fStates(scan.fGroups.size()) {}

  // Scans text[from, from + count); text[0] is residue textStart of the text (the residues of the
  // sequence, then a circle's first residues again).
  void Feed(const uint8_t* text, int64_t textStart, int32_t from, int32_t count) {
    fText = text;
    fTextStart = textStart;
    for (size_t g = 0; g < fScan.fGroups.size(); ++g) {
      if (fScan.fGroups[g].levels == 1)
        RunExact(g, text + from, count, textStart + from);
      else
        RunWithDifferences(g, text + from, count, textStart + from);
    }
    for (int32_t lane : fScan.fEmptyLanes) {
      const int64_t end = std::min<int64_t>(textStart + from + count, fLength);
      for (int64_t position = textStart + from; position < end; ++position)
        fPending.push_back(Pending{int32_t(position), lane, 0, Str255()});
    }
  }

  // Hands on the hits that begin at or before the position, in order.
  void Emit(int64_t upTo) {
    std::sort(fPending.begin(), fPending.end(), [](const Pending& a, const Pending& b) {
      return a.position != b.position ? a.position < b.position : a.lane < b.lane;
    });
    size_t done = 0;
    for (; done < fPending.size() && fPending[done].position <= upTo; ++done) {
      const Pending& pending = fPending[done];
      const CLane& lane = fScan.fLanes[size_t(pending.lane)];
      PatternScanHit hit;
      hit.pattern = lane.pattern;
      hit.reverse = lane.reverse;
      hit.position = pending.position;
      hit.mismatches = pending.mismatches;
      hit.matched = &pending.matched;
      fHit(fUserData, hit);
    }
    fPending.erase(fPending.begin(), fPending.begin() + std::ptrdiff_t(done));
  }

 private:
  struct Pending {
    int32_t position;
    int32_t lane;
    int16_t mismatches;
    Str255 matched;
  };

  void RunExact(size_t g, const uint8_t* piece, int32_t count, int64_t first) {
    const CGroup& group = fScan.fGroups[g];
    const uint64_t* matches = group.matches.data();
    const uint64_t starts = group.starts;
    const uint64_t ends = group.ends[0];
    uint64_t state = fStates[g][0];
    for (int32_t i = 0; i < count; ++i) {
      state = ((state << 1) | starts) & matches[piece[i]];
      if ((state & ends) != 0) [[unlikely]]
        Check(group, state & ends, first + i);
    }
    fStates[g][0] = state;
  }

  // Level k holds the letters reached with at most k differences: a letter is reached at level k
  // by matching after a letter reached at level k, or by differing after one reached at level k - 1.
  void RunWithDifferences(size_t g, const uint8_t* piece, int32_t count, int64_t first) {
    const CGroup& group = fScan.fGroups[g];
    const uint64_t* matches = group.matches.data();
    const uint64_t starts = group.starts;
    const int32_t levels = group.levels;
    std::array<uint64_t, kMostLevels> state = fStates[g];
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t c = piece[i];
      const uint64_t match = matches[c];
      const uint64_t differ = c != 0 ? group.differ : 0;
      uint64_t before = state[0];
      state[0] = ((before << 1) | starts) & match;
      uint64_t found = state[0] & group.ends[0];
      for (int32_t k = 1; k < levels; ++k) {
        const uint64_t own = state[size_t(k)];
        state[size_t(k)] = (((own << 1) | starts) & match) | (((before << 1) | starts) & differ);
        found |= state[size_t(k)] & group.ends[size_t(k)];
        before = own;
      }
      if (found != 0) [[unlikely]]
        Check(group, found, first + i);
    }
    fStates[g] = state;
  }

  // Lanes whose last letter the automaton reached at the end position: the per-position matcher
  // decides each and gives its text.
  void Check(const CGroup& group, uint64_t ends, int64_t end) {
    for (; ends != 0; ends &= ends - 1) {
      const int32_t laneIndex = group.laneAtEnd[size_t(std::countr_zero(ends))];
      const CLane& lane = fScan.fLanes[size_t(laneIndex)];
      const int64_t start = end - lane.length + 1;
      if (start < 0 || start >= fLength) continue;
      const uint8_t* text = fText + (start - fTextStart);
      const SearchPattern& record = fScan.fPatterns[size_t(lane.pattern)];
      int16_t mismatches = 0;
      Str255 matched;
      const bool found = fScan.fAlphabet == PatternAlphabet::kPeptide
                             ? MatchPeptideSearchPattern(record, text, nullptr, mismatches, &matched)
                         : lane.reverse ? MatchSearchPatternReverse(record, text, nullptr, mismatches, &matched)
                                        : MatchSearchPatternForward(record, text, nullptr, mismatches, &matched);
      if (found) fPending.push_back(Pending{int32_t(start), laneIndex, mismatches, std::move(matched)});
    }
  }

  const CPatternSetScan& fScan;
  const int64_t fLength;
  void* fUserData;
  HitProc fHit;
  std::vector<std::array<uint64_t, kMostLevels>> fStates;
  std::vector<Pending> fPending;
  const uint8_t* fText = nullptr;
  int64_t fTextStart = 0;
};

CPatternSetScan::CPatternSetScan(const std::vector<SearchPattern>& patterns, PatternAlphabet alphabet,
                                 PatternStrands strands)
    : fPatterns(patterns), fAlphabet(alphabet) {
  const bool peptide = alphabet == PatternAlphabet::kPeptide;
  const bool given = peptide || strands != PatternStrands::kReverse;
  const bool reverse = !peptide && strands != PatternStrands::kGiven;
  const auto letterRows = std::make_unique<CLetterRows>(alphabet);
  CLetterRows& rows = *letterRows;
  for (size_t k = 0; k < fPatterns.size(); ++k) {
    const SearchPattern& record = fPatterns[k];
    fLongest = std::max(fLongest, GetSearchPatternLength(record));
    for (const bool twin : {false, true}) {
      if (twin ? !reverse : !given) continue;
      const Str255& word = twin ? record.reverseComplement : record.pattern;
      const int32_t laneIndex = int32_t(fLanes.size());
      CLane lane;
      lane.pattern = int32_t(k);
      lane.reverse = twin;
      lane.length = int32_t(word.size());
      fLanes.push_back(lane);
      if (lane.length == 0) {
        fEmptyLanes.push_back(laneIndex);
        continue;
      }
      fLongest = std::max(fLongest, lane.length);
      // The automaton follows the lane's last letters; a hit is found where they end.
      const int32_t followed = std::min(lane.length, kWordBits);
      const auto* letters = reinterpret_cast<const uint8_t*>(word.data()) + (lane.length - followed);
      int32_t differing = 0;
      for (int32_t j = 0; j < followed; ++j) differing += rows.MayDiffer(letters[j]) ? 1 : 0;
      const int32_t allowed = std::min<int32_t>(std::max<int16_t>(record.mismatchBudget, 0), differing);
      const bool exact = allowed <= kMostFollowedDifferences;
      if (fGroups.empty() || fGroups.back().used + followed > kWordBits) fGroups.emplace_back();
      CGroup& group = fGroups.back();
      const int32_t base = group.used;
      for (int32_t j = 0; j < followed; ++j) {
        const uint64_t bit = uint64_t(1) << (base + j);
        const bool wildcard = allowed > 0 && !exact && rows.MayDiffer(letters[j]);
        const std::array<bool, 256>& row = rows.Row(letters[j]);
        for (int c = 1; c < 256; ++c)
          if (wildcard || row[size_t(c)]) group.matches[size_t(c)] |= bit;
        if (allowed > 0 && exact && rows.MayDiffer(letters[j])) group.differ |= bit;
      }
      const int32_t level = exact ? allowed : 0;
      const int32_t last = base + followed - 1;
      group.starts |= uint64_t(1) << base;
      group.ends[size_t(level)] |= uint64_t(1) << last;
      group.laneAtEnd[size_t(last)] = laneIndex;
      group.levels = std::max(group.levels, level + 1);
      group.used += followed;
    }
  }
}

CPatternSetScan::~CPatternSetScan() = default;

void CPatternSetScan::Scan(TAbstractSequenceStream& stream, bool circular, void* userData, HitProc hit,
                           ProgressProc progress) const {
  Require(hit != nullptr);
  const int32_t n = stream.GetLength();
  stream.SetPosition(0);
  if (n <= 0 || fLanes.empty()) return;
  // Each piece is scanned with the residues before it that a hit ending in it can begin at.
  const int32_t keep = std::max(fLongest - 1, 0);
  const int32_t wrap = circular ? std::min(fLongest, n) : 0;
  std::vector<uint8_t> text(size_t(keep) + size_t(std::max(kScanPiece, wrap)));
  CRun run(*this, n, userData, hit);
  int32_t held = 0;
  for (int64_t fed = 0; fed < int64_t(n) + wrap;) {
    int32_t count = wrap;
    if (fed < n) {
      count = int32_t(std::min<int64_t>(kScanPiece, n - fed));
    } else {
      stream.SetPosition(0);
    }
    stream.Read(text.data() + held, count);
    run.Feed(text.data(), fed - held, held, count);
    fed += count;
    // A hit ends at most the longest pattern less one residue after its first.
    run.Emit(fed - fLongest);
    if (progress != nullptr && fed <= n) progress(userData, int32_t(fed));
    const int32_t total = held + count;
    const int32_t kept = std::min(keep, total);
    std::memmove(text.data(), text.data() + (total - kept), size_t(kept));
    held = kept;
  }
  run.Emit(std::numeric_limits<int64_t>::max());
}
