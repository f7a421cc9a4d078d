/*
 * Matches fixed-length residue words against sequence text and walks a sequence so that a matcher
 * can be tried at its positions. A pattern is checked, stored in a record and, for nucleotides,
 * given its reverse complement, which has to be prepared before the reverse matcher is used. The
 * scan hands its callback a pointer into one of two alternating buffers plus the other buffer as
 * continuation, and the matchers take that same pair, so a word may straddle the border. Hits are
 * collected as raw bytes in a flat list. The alert procedure is the one piece of changeable state
 * shared between calls.
 */
#include "sequence/SearchPattern.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceStream.h"

void ClearSearchPattern(SearchPattern& record) {
  record.reverseComplement.clear();
  record.palindromic = 0;
  record.pattern.clear();
  record.mismatchBudget = 0;
}

int32_t GetSearchPatternLength(const SearchPattern& record) {
  return int32_t(record.pattern.size());
}

// Call this again after each change to the pattern, since the reverse matcher reads the stored
// twin and not the pattern. For other kinds it returns early and leaves the twin and the flag as
// they were. GAATTC, for example, is its own reverse complement and sets the flag.
void PrepareReverseComplementPattern(SearchPattern& record, int16_t kind) {
  if (kind != 0) return;
  record.reverseComplement = record.pattern;
  ReverseComplementPString(record.reverseComplement);
  record.palindromic = CompareText(record.pattern, record.reverseComplement) == 0 ? 1 : 0;
}

bool IsSearchPatternPalindromic(const SearchPattern& record) { return record.palindromic != 0; }

namespace {

inline uint8_t UpperAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 0x20) : c; }
inline uint8_t LowerAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + 0x20) : c; }

// For each upper-case pattern code, the text letters (either case) it stands for beyond itself.
struct AmbiguityMatches {
  bool table[256][256] = {};
  AmbiguityMatches() {
    // A code also lists the narrower codes whose letters it covers completely: B (C, G, T) accepts
    // K (G, T), S and Y in the text. The relation runs one way, so K in the pattern does not
    // accept B in the text.
    static const struct {
      char code;
      const char* letters;
    } kCodes[] = {{'B', "CGKSTY"}, {'D', "AGKRTW"}, {'H', "ACMTWY"}, {'V', "ACGMRS"},
                  {'K', "GT"},     {'M', "AC"},     {'R', "AG"},     {'S', "CG"},
                  {'W', "AT"},     {'Y', "CT"}};
    for (const auto& code : kCodes) {
      for (const char* p = code.letters; *p; ++p) {
        table[uint8_t(code.code)][uint8_t(*p)] = true;
        table[uint8_t(code.code)][uint8_t(*p) | 0x20] = true;
      }
    }
    // Starts at 1 because a zero byte is the end of the text, not a residue; N accepts every other
    // byte value.
    for (int c = 1; c < 256; ++c) table['N'][c] = true;
  }
};

const AmbiguityMatches& Ambiguities() {
  static const AmbiguityMatches matches;
  return matches;
}

// Walks pattern and text together, trying a real match first and charging the budget only when
// that fails on a lower-case pattern letter. With budget 1, pattern GAaTTC on text gagttc succeeds
// with one mismatch and the matched text GAgTTC. After a failure the matched text is empty and the
// mismatch count holds only what was reached, so use the count only on success.
template <class PositionMatches>
bool MatchWord(const Str255& pattern, int16_t budget, const uint8_t* text,
               const uint8_t* continuation, int16_t& mismatches, Str255* matched,
               PositionMatches positionMatches) {
  Require(text != nullptr);
  mismatches = 0;
  if (matched != nullptr) matched->clear();
  uint8_t out[256];
  size_t n = 0;
  const uint8_t* t = text;
  for (unsigned char p : pattern) {
    uint8_t c = *t;
    if (c == 0 && continuation != nullptr) {
      t = continuation;
      // Cleared so that the switch happens once: a second zero byte leaves c at 0 and the match
      // fails instead of reading on.
      continuation = nullptr;
      c = *t;
    }
    if (c != 0 && positionMatches(p, c)) {
      out[n++] = UpperAscii(c);
    } else if (c != 0 && IsLowerAscii(p) && mismatches < budget) {
      ++mismatches;
      out[n++] = LowerAscii(c);
    } else {
      return false;
    }
    ++t;
  }
  if (matched != nullptr) matched->assign(reinterpret_cast<const char*>(out), n);
  return true;
}

}  // namespace

bool MatchNucleotidePattern(const Str255& pattern, int16_t budget, const uint8_t* text,
                            const uint8_t* continuation, int16_t& mismatches, Str255* matched) {
  const auto& amb = Ambiguities();
  return MatchWord(pattern, budget, text, continuation, mismatches, matched,
                   [&amb](uint8_t p, uint8_t c) {
                     uint8_t P = uint8_t(p & ~0x20);
                     // The table is indexed by the upper-case pattern letter but by the text byte
                     // as it stands, which is why it was filled for both letter cases.
                     return P == uint8_t(c & ~0x20) || amb.table[P][c];
                   });
}

bool MatchPeptidePattern(const Str255& pattern, int16_t budget, const uint8_t* text,
                         const uint8_t* continuation, int16_t& mismatches, Str255* matched) {
  return MatchWord(pattern, budget, text, continuation, mismatches, matched,
                   [](uint8_t p, uint8_t c) {
                     // Clearing the case bit also changes the stop symbol, 0xA5 to 0x85, but on
                     // both sides alike, so it still equals itself.
                     uint8_t P = uint8_t(p & ~0x20);
                     return P == uint8_t(c & ~0x20) || P == 'X';
                   });
}

bool MatchSearchPatternForward(const SearchPattern& r, const uint8_t* text,
                               const uint8_t* continuation, int16_t& mismatches, Str255* matched) {
  return MatchNucleotidePattern(r.pattern, r.mismatchBudget, text, continuation, mismatches,
                                matched);
}

bool MatchSearchPatternReverse(const SearchPattern& r, const uint8_t* text,
                               const uint8_t* continuation, int16_t& mismatches, Str255* matched) {
  bool ok = MatchNucleotidePattern(r.reverseComplement, r.mismatchBudget, text, continuation,
                                   mismatches, matched);
  // The twin was compared along the forward text, so the result is turned round to read in the
  // direction of the original pattern.
  if (ok && matched != nullptr) ReverseComplementPString(*matched);
  return ok;
}

bool MatchPeptideSearchPattern(const SearchPattern& r, const uint8_t* text,
                               const uint8_t* continuation, int16_t& mismatches, Str255* matched) {
  return MatchPeptidePattern(r.pattern, r.mismatchBudget, text, continuation, mismatches, matched);
}

// Stops at the first bad character and reports its 1-based position: ACZ with kind 0 gives 3. The
// error record is written only on failure.
bool ValidatePatternResidues(const Str255& pattern, int16_t kind, PatternErrorRecord& error) {
  if (pattern.empty()) {
    error.code = kPatternEmpty;
    error.position = 1;
    return false;
  }
  static const char kNucleotides[] = "ACGTURYMKSWNBDHVacgturymkswnbdhv";
  // The stop symbol stays last because a hexadecimal escape swallows any hex digits that follow
  // it, such as an A or C.
  static const char kPeptides[] = "ARNDCQEGHILKMFPSTWYVXarndcqeghilkmfpstwyvx\xA5";
  const char* allowed = kind == 0 ? kNucleotides : kind == 1 ? kPeptides : "";
  for (size_t i = 0; i < pattern.size(); ++i) {
    // The zero byte needs its own test, since strchr would find it as the terminator of the
    // allowed list.
    if (pattern[i] == '\0' || std::strchr(allowed, pattern[i]) == nullptr) {
      error.code = 0;
      error.position = int16_t(i + 1);
      return false;
    }
  }
  return true;
}

// With kind 0 and budget 2, NNac is true, as both letters can be paid for anywhere, while NNaC is
// false because C must match. An empty pattern counts as all wildcards.
bool PatternMatchesAnything(int16_t kind, const Str255& pattern, int16_t budget) {
  const uint8_t wildcard = kind == 0 ? 'N' : 'X';
  int others = 0;
  bool allLower = true;
  for (unsigned char c : pattern) {
    if ((c & ~0x20) == wildcard) continue;
    ++others;
    if (!IsLowerAscii(c)) allLower = false;
  }
  if (others == 0) return true;
  return allLower && others <= budget;
}

int32_t CountMismatchPositions(int16_t kind, const Str255& pattern) {
  const uint8_t wildcard = kind == 0 ? 'n' : 'x';
  return int32_t(std::count_if(pattern.begin(), pattern.end(), [wildcard](char c) {
    // The wildcard is left out because it matches any residue and so cannot use up the budget:
    // aNnCg gives 2.
    return IsLowerAscii(uint8_t(c)) && uint8_t(c) != wildcard;
  }));
}

// Zero marks the end of a buffer, so residues must be nonzero. Example: a circle of 150 with
// pattern length 10 uses buffers of 64, 64 and 22 residues, the last followed by the first 10
// residues again. The loop still ends after index 149, so those repeated residues serve only as
// text to read on into.
void SearchSequenceStream(TAbstractSequenceStream& stream, int32_t patternLength, bool circular,
                          void* userData, SearchPositionProc callback) {
  Require(callback != nullptr);
  const int32_t n = stream.GetLength();
  stream.SetPosition(0);
  if (n <= 0) return;
  // A matcher sees the rest of the current buffer and the whole next one: the buffers are at
  // least as long as the pattern, so that a pattern of up to 255 letters always has its letters
  // in view (64 residues suffice for patterns of up to 65 letters).
  const int32_t kBuffer = std::max<int32_t>(64, patternLength);
  // On a circle the last buffer read is followed, in the same buffer, by the sequence's first
  // residues: a position in the buffer before it reads through the origin too, however few
  // residues the last buffer holds.
  const int32_t origin = circular ? std::min(std::max(patternLength, 0), n) : 0;
  std::vector<uint8_t> storage(2 * size_t(kBuffer + origin + 1));
  uint8_t* buffers[2] = {storage.data(), storage.data() + kBuffer + origin + 1};
  // The empty first buffer makes the first pass of the loop refill it with the second stretch and
  // move to the other buffer, so starting needs no separate case.
  buffers[0][0] = 0;
  int32_t first = std::min(kBuffer, n);
  stream.Read(buffers[1], first);
  buffers[1][first] = 0;
  int32_t remaining = n - first;
  int finished = 0;  // the buffer the text pointer is in
  const uint8_t* text = buffers[0];
  const uint8_t* continuation = buffers[1];
  for (int32_t i = 0; i < n; ++i) {
    if (*text == 0) {
      // Refill the buffer just finished with what follows the other one, and move on to it.
      uint8_t* refill = buffers[finished];
      // Stays 0 when a linear sequence is used up; the continuation is then empty and a word
      // running past the end fails.
      int32_t count = 0;
      if (remaining > 0) {
        count = std::min(kBuffer, remaining);
        stream.Read(refill, count);
        remaining -= count;
        if (remaining == 0 && origin > 0) {
          stream.SetPosition(0);
          stream.Read(refill + count, origin);
          count += origin;
        }
      } else if (circular) {
        // Reached when the final stretch is already in the other buffer, which includes a circle
        // short enough to fit the first read.
        stream.SetPosition(0);
        count = std::min(std::min(patternLength, n), kBuffer);
        if (count > 0) stream.Read(refill, count);
      }
      refill[count] = 0;
      finished = 1 - finished;
      text = buffers[finished];
      continuation = refill;
    }
    // Both pointers hold good only during the call, as later refills overwrite the buffers.
    if (!callback(userData, text, continuation, i)) return;
    ++text;
  }
}

TSearchList::TSearchList(int32_t elementSize) : fElementSize(elementSize) {
  Require(elementSize > 0);
}

// Records are copied byte by byte, so they must be plain data that owns nothing. Growing the
// storage may move it: pointers obtained from GetHit do not outlast the next addition.
void TSearchList::AddHit(const void* record) {
  Require(record != nullptr && fCount < std::numeric_limits<int32_t>::max());
  const auto* bytes = static_cast<const uint8_t*>(record);
  fBytes.insert(fBytes.end(), bytes, bytes + fElementSize);
  ++fCount;
}

void* TSearchList::GetHit(int32_t index) {
  Require(index >= 1 && index <= fCount);
  // Widened before multiplying so that the byte offset may pass the 32-bit range. Index 3 with
  // 12-byte records starts at byte 24.
  return fBytes.data() + size_t(index - 1) * size_t(fElementSize);
}

const void* TSearchList::GetHit(int32_t index) const {
  return const_cast<TSearchList*>(this)->GetHit(index);
}

void TSearchList::DeleteAll() {
  fBytes.clear();
  fCount = 0;
}

namespace {
SearchPatternAlertProc gSearchPatternAlert = nullptr;
}

// Replaces the procedure for the whole program; passing null silences the alert.
void SetSearchPatternAlertProc(SearchPatternAlertProc proc) { gSearchPatternAlert = proc; }

void ShowSearchPatternAlert(const Str255& text) {
  if (gSearchPatternAlert != nullptr) gSearchPatternAlert(GetIndString(32203, 12), text);
}
