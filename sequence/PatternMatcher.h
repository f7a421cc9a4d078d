// The residue-pattern matcher: an expression in the motif syntax of PROSITE (amino-acid letters,
// x for any residue, [..] sets, {..} exclusions, (n) and (n,m) repeats, '<' and '>' anchors and
// an optional cut mark) compiled into a list of nodes, and a streaming backtracking matcher fed
// one residue at a time that calls back on every hit, overlapping hits included.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/core/Types.h"

constexpr int kMaxPatternNodes = 100;
constexpr int kMaxPatternSpan = 255;  // the most residues one match may take

enum PatternNodeKind : int32_t {
  kPatternAny = 0,      // any residue but the marks '<' and '>'
  kPatternLiteral = 1,  // one character
  kPatternInSet = 2,    // a character of the set
  kPatternNotInSet = 3, // a character outside the set (never a mark)
};

struct PatternNode {
  int32_t kind = kPatternAny;
  uint8_t literal = 0;
  int16_t minimum = 1;
  int16_t maximum = 1;
  std::unique_ptr<std::array<uint8_t, 256>> set;  // entry 1 accepts the character
  int16_t count = 0;                              // characters taken while matching

  bool Accepts(uint8_t c) const {
    if (count >= maximum) return false;
    switch (kind) {
      case kPatternAny: return c != '<' && c != '>';
      case kPatternLiteral: return c == literal;
      default: return (*set)[c] != 0;
    }
  }
};

// Error codes of the compiler; the message of code k is item k + 1 of string list 32200.
enum PatternError : int16_t {
  kPatternBadLetter = 0,
  kPatternBadSeparator = 1,
  kPatternTextAfterEnd = 2,
  kPatternRepeatNotClosed = 3,
  kPatternRepeatNeedsDigit = 4,
  kPatternSecondCutMark = 5,
  kPatternRepeatTooLarge = 6,
  kPatternRepeatMinAboveMax = 7,
  kPatternRepeatZero = 8,
  kPatternBadSetCharacter = 9,
  kPatternEmptySet = 10,
  kPatternTooManyElements = 11,
  kPatternEmpty = 12,
  kPatternTooLong = 13,
  kPatternMisplacedStart = 14,
  kPatternTextAfterEndMark = 15,
  kPatternCutMarkNotAllowed = 16,
  kPatternRangeBeforeCut = 17,
  kPatternNoError = 18,
};
constexpr ResID kPatternErrorStrings = 32200;

// The error record of the compiler and of the residue checks: a code and, where the check
// gives one, the 1-based position of the offending character.
struct PatternErrorRecord {
  int16_t code = kPatternNoError;
  int16_t position = 0;
};

// A node list: up to 100 nodes, then a null.
using PatternNodeList = std::array<PatternNode*, kMaxPatternNodes + 1>;
void FreePatternNodes(PatternNodeList& nodes);

// Compiles an expression. With a null node list the expression is only checked. On failure every
// node made is freed, the list's first entry is null and the error record holds the code.
bool CompilePattern(const Str255& expression, PatternErrorRecord& error, PatternNodeList* nodes,
                    bool allowCutMark, int32_t& cutOffset);
bool CheckPattern(const Str255& expression, PatternErrorRecord& error, bool allowCutMark);

// Called on every hit: user data, pattern id, position of the hit's first residue among the
// residues fed after the start mark, cut offset, matched text.
using PatternHitProc = void (*)(void* userData, int32_t patternId, int32_t position,
                                int32_t cutOffset, const Str255& matched);

// What lets a run of residues pass over the starts where no hit can begin (see FeedPatternMatcher),
// made from the nodes when the matcher starts.
struct PatternStartFilter;

struct PatternMatcher {
  PatternHitProc hitProc = nullptr;
  void* userData = nullptr;
  int32_t patternId = 0;
  PatternNodeList nodes{};
  int16_t nodeCount = 0;
  int32_t position = 0;
  PatternNode* current = nullptr;
  int16_t currentIndex = 0;
  uint8_t matched[kMaxPatternSpan + 1] = {};
  int16_t matchedLength = 0;
  int32_t cutOffset = 0;
  std::unique_ptr<PatternStartFilter> startFilter;  // null: no start is passed over

  PatternMatcher();
  PatternMatcher(const PatternMatcher&) = delete;
  PatternMatcher& operator=(const PatternMatcher&) = delete;
  ~PatternMatcher();
};

void InitPatternMatcher(PatternMatcher& matcher, void* userData, int32_t patternId,
                        PatternHitProc hitProc);
// Compiles the expression into the matcher and feeds the start mark. When the expression does
// not compile the matcher stays empty and feeding it does nothing; the answer says which.
bool StartPatternMatcher(PatternMatcher& matcher, const Str255& expression, bool allowCutMark);
void FeedPatternMatcher(PatternMatcher& matcher, uint8_t c);
// Feeds a run of residues. Between attempts (nothing matched), the starts where the residues of the
// run show that no hit can begin are passed over at once: each such attempt would end without a
// hit and move on by one position, and so would the matcher fed one residue at a time. The hits
// are those of feeding the residues one at a time, in the same order.
void FeedPatternMatcher(PatternMatcher& matcher, const uint8_t* residues, int32_t count);
// Feeds the end mark twice.
void FinishPatternMatcher(PatternMatcher& matcher);

// The search for the starts where a hit may begin, over a run of residues: the processor's widest
// (32 starts at a time where the processor has AVX2) or the plain one every processor runs. Both
// find the same starts; tests try each, as a machine without AVX2 runs only the plain one.
enum class StartSearch : uint8_t { kWidest, kPlain };
void UseStartSearch(StartSearch search);
void FreePatternMatcher(PatternMatcher& matcher);
