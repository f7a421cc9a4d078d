// Search patterns: a fixed-length residue word with IUPAC ambiguity codes (nucleotides) or X
// (peptides), lower-case letters allowed to mismatch within a budget, and for nucleotides a
// reverse-complement twin; the scan that offers every position of a sequence stream to a
// matcher; and the hit list the searches fill.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "sequence/PatternMatcher.h"

class TAbstractSequenceStream;

struct SearchPattern {
  Str255 reverseComplement;
  int16_t palindromic = 0;
  Str255 pattern;
  int16_t mismatchBudget = 0;
};

void ClearSearchPattern(SearchPattern& record);
int32_t GetSearchPatternLength(const SearchPattern& record);
// Kind 0 (nucleotide): stores the reverse complement and whether it equals the pattern.
void PrepareReverseComplementPattern(SearchPattern& record, int16_t kind);
bool IsSearchPatternPalindromic(const SearchPattern& record);

// The text is a zero-terminated buffer; when its zero byte is reached and a continuation is
// given, the text goes on once from the continuation. The matched text (when asked for) gets the
// pattern's length on a match: matching letters upper-cased, mismatches lower-cased.
bool MatchNucleotidePattern(const Str255& pattern, int16_t budget, const uint8_t* text,
                            const uint8_t* continuation, int16_t& mismatches, Str255* matched);
bool MatchPeptidePattern(const Str255& pattern, int16_t budget, const uint8_t* text,
                         const uint8_t* continuation, int16_t& mismatches, Str255* matched);
bool MatchSearchPatternForward(const SearchPattern& record, const uint8_t* text,
                               const uint8_t* continuation, int16_t& mismatches, Str255* matched);
// Matches the reverse-complement twin; the matched text is given reverse-complemented.
bool MatchSearchPatternReverse(const SearchPattern& record, const uint8_t* text,
                               const uint8_t* continuation, int16_t& mismatches, Str255* matched);
bool MatchPeptideSearchPattern(const SearchPattern& record, const uint8_t* text,
                               const uint8_t* continuation, int16_t& mismatches, Str255* matched);

// Kind 0 allows the IUPAC nucleotide codes, kind 1 the amino-acid letters, X and the stop
// symbol. An empty pattern gives code 12 at position 1; a bad character code 0 at its position.
bool ValidatePatternResidues(const Str255& pattern, int16_t kind, PatternErrorRecord& error);
// True when the pattern matches at every position: all wildcards (N or X), or no more other
// letters than the budget, all of them lower case.
bool PatternMatchesAnything(int16_t kind, const Str255& pattern, int16_t budget);
// A lower-case pattern letter is one the match may let differ from the text.
inline bool IsLowerAscii(uint8_t c) { return c >= 'a' && c <= 'z'; }
// The lower-case letters other than the lower-case wildcard.
int32_t CountMismatchPositions(int16_t kind, const Str255& pattern);

// Offers every position i of the stream to the callback with the text from residue i to the end
// of its buffer (64 residues, or the pattern length when longer) and the continuation (the next
// buffer, or for a circular sequence after the last buffer the sequence's first min(pattern
// length, n) residues). The callback
// answers false to stop.
using SearchPositionProc = bool (*)(void* userData, const uint8_t* text,
                                    const uint8_t* continuation, int32_t index);
void SearchSequenceStream(TAbstractSequenceStream& stream, int32_t patternLength, bool circular,
                          void* userData, SearchPositionProc callback);

// A list of fixed-size hit records, indexed from 1.
class TSearchList {
 public:
  explicit TSearchList(int32_t elementSize);
  // Appends a copy of the record; the logic error when the count would pass the int32 range.
  void AddHit(const void* record);
  // The record at a 1-based index (32-bit, so every hit is reachable).
  void* GetHit(int32_t index);
  const void* GetHit(int32_t index) const;
  int32_t GetCount() const { return fCount; }
  int32_t GetElementSize() const { return fElementSize; }
  void DeleteAll();

 private:
  int32_t fElementSize;
  int32_t fCount = 0;
  std::vector<uint8_t> fBytes;
};

// Alert 1002 with item 12 of string list 32203 and the text as its second parameter. The
// sequence document services install the alert at start-up; until then the call does nothing.
using SearchPatternAlertProc = void (*)(const Str255& message, const Str255& text);
void SetSearchPatternAlertProc(SearchPatternAlertProc proc);
void ShowSearchPatternAlert(const Str255& text);
