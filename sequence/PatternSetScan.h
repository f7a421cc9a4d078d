// Several search patterns searched over a whole sequence stream in one pass: the fast form of
// offering every position to the per-position matchers (SearchSequenceStream with
// MatchSearchPatternForward, MatchSearchPatternReverse or MatchPeptideSearchPattern), with the
// same hits in the same order.
//
// Each pattern (and each reverse-complement twin searched) becomes a lane of a bit-parallel
// automaton (shift-and): a text byte looks up, in a table made once from the per-position
// matcher's own one-letter answers, which pattern letters it matches, so IUPAC codes and any other
// byte in the sequence count exactly as the matcher counts them. Lanes whose lower-case letters may
// differ keep one state word per difference allowed (up to a few); a position where a lane ends
// is then checked by the per-position matcher itself, which gives the matched text and the
// differences used. Lanes that the automaton cannot follow exactly (more differences, letters past
// the 64 a word holds) let through a superset that this check narrows.
//
// The text from a position is the sequence's residues from there to the end and, for a circular
// sequence, its first min(longest pattern, length) residues again: a hit may run through the
// origin once; on a linear sequence no hit runs past the end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "sequence/SearchPattern.h"

class TAbstractSequenceStream;

enum class PatternAlphabet : uint8_t { kNucleotide, kPeptide };
// The strands searched for nucleotide patterns: the pattern itself, its reverse-complement twin
// (SearchPattern::reverseComplement, prepared by the caller), or both. Peptide patterns are
// searched as given.
enum class PatternStrands : uint8_t { kGiven, kReverse, kBoth };

struct PatternScanHit {
  int32_t pattern = 0;   // index into the scan's patterns, from 0
  bool reverse = false;  // found by the reverse-complement twin
  int32_t position = 0;  // the scan position: the hit's first residue on the given strand
  int16_t mismatches = 0;
  // Matching letters upper-cased, differences lower-cased; a reverse hit's text is
  // reverse-complemented (it reads as the reverse strand does), as MatchSearchPatternReverse gives it.
  const Str255* matched = nullptr;
};

class CPatternSetScan {
 public:
  CPatternSetScan(const std::vector<SearchPattern>& patterns, PatternAlphabet alphabet, PatternStrands strands);
  ~CPatternSetScan();
  CPatternSetScan(const CPatternSetScan&) = delete;
  CPatternSetScan& operator=(const CPatternSetScan&) = delete;

  // The longest pattern: how far the text from a position reaches past the origin of a circle.
  int32_t GetLongest() const { return fLongest; }

  using HitProc = void (*)(void* userData, const PatternScanHit& hit);
  // Told how many positions have been scanned, every few thousand positions; may throw to stop.
  using ProgressProc = void (*)(void* userData, int32_t scanned);
  // Hands on every hit in order of position, then of pattern, the given strand before the
  // reverse, as the per-position matchers would find them offered each position in turn.
  void Scan(TAbstractSequenceStream& stream, bool circular, void* userData, HitProc hit,
            ProgressProc progress = nullptr) const;

 private:
  struct CLane;
  struct CGroup;
  class CRun;

  std::vector<SearchPattern> fPatterns;
  PatternAlphabet fAlphabet;
  std::vector<CLane> fLanes;
  std::vector<CGroup> fGroups;
  std::vector<int32_t> fEmptyLanes;  // patterns without letters match at every position
  int32_t fLongest = 0;
};
