#include "sequence/PatternMatcher.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "sequence/ResidueTables.h"

namespace {

// The letters a pattern may name: the twenty amino acids, the stop symbol and '?'; lower case
// is taken as upper case. Answers the letter as stored, or 0 for none.
uint8_t PatternLetter(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 0x20);
  if (c == kStopSymbol || c == '?') return c;
  static const char kLetters[] = "ARNDCQEGHILKMFPSTWYV";
  for (const char* p = kLetters; *p; ++p)
    if (uint8_t(*p) == c) return c;
  return 0;
}

class PatternCompiler {
 public:
  PatternCompiler(const Str255& expression, bool allowCut)
      : fText(expression), fAllowCut(allowCut) {
    // The expression ends at its length or at a zero byte, whichever comes first.
    size_t zero = fText.find('\0');
    fLength = zero == std::string::npos ? fText.size() : zero;
  }

  // Answers kPatternNoError or the code of the first error. Nodes are handed to the sink as
  // they are made; the sink owns them.
  template <class Sink>
  int16_t Run(Sink&& sink, int32_t& cutOffset) {
    cutOffset = 0;
    if (Peek() == '\'') {
      if (!fAllowCut) return kPatternCutMarkNotAllowed;
      fCutSeen = true;
      ++fPos;
    }
    if (AtEnd()) return kPatternEmpty;
    for (;;) {
      if (fElements == kMaxPatternNodes) return kPatternTooManyElements;
      auto node = std::make_unique<PatternNode>();
      bool isMark = false;
      bool rangeForm = false;
      uint8_t c = Peek();
      if (c == '<') {
        if (fElements > 0) return kPatternMisplacedStart;
        node->kind = kPatternLiteral;
        node->literal = '<';
        isMark = true;
        ++fPos;
      } else if (c == '>') {
        node->kind = kPatternLiteral;
        node->literal = '>';
        isMark = true;
        ++fPos;
      } else if (c == 'x' || c == 'X') {
        node->kind = kPatternAny;
        ++fPos;
      } else if (c == '[' || c == '{') {
        if (int16_t e = ReadSet(*node); e != kPatternNoError) return e;
      } else if (uint8_t letter = PatternLetter(c); letter != 0) {
        node->kind = kPatternLiteral;
        node->literal = letter;
        ++fPos;
      } else {
        return kPatternBadLetter;
      }
      if (!isMark && Peek() == '(') {
        if (int16_t e = ReadRepeat(*node, rangeForm); e != kPatternNoError) return e;
      }
      fSpan += node->maximum;
      if (fSpan > kMaxPatternSpan) return kPatternTooLong;
      if (rangeForm) fRangeSeen = true;
      ++fElements;
      const bool wasStart = isMark && node->literal == '<';
      const bool wasEnd = isMark && node->literal == '>';
      sink(node.release());

      if (Peek() == '\'' && !AtEnd()) {
        if (!fAllowCut) return kPatternCutMarkNotAllowed;
        if (fCutSeen) return kPatternSecondCutMark;
        if (fRangeSeen) return kPatternRangeBeforeCut;
        fCutSeen = true;
        cutOffset = fSpan;
        ++fPos;
      }
      if (AtEnd()) return kPatternNoError;
      c = Peek();
      if (wasEnd) {
        if (c != '.') return kPatternTextAfterEndMark;
        return FinalDot();
      }
      if (c == '.') return FinalDot();
      if (c == '-') {
        ++fPos;
        if (AtEnd()) return kPatternBadLetter;  // a separator with no element after it
        continue;
      }
      if (c == '>') continue;
      if (wasStart) continue;  // the start mark needs no separator after it
      if (c == '\'') return fCutSeen ? kPatternSecondCutMark : kPatternBadSeparator;
      return kPatternBadSeparator;
    }
  }

  // Where compiling stopped: after an error, the 0-based offset of the offending character (the
  // expression's length when it ended too early).
  size_t Position() const { return std::min(fPos, fLength); }

 private:
  bool AtEnd() const { return fPos >= fLength; }
  uint8_t Peek() const { return AtEnd() ? 0 : uint8_t(fText[fPos]); }
  bool PeekDigit() const { return !AtEnd() && Peek() >= '0' && Peek() <= '9'; }

  int16_t FinalDot() {
    ++fPos;
    return AtEnd() ? kPatternNoError : kPatternTextAfterEnd;
  }

  int16_t ReadSet(PatternNode& node) {
    const bool exclude = Peek() == '{';
    const uint8_t close = exclude ? '}' : ']';
    ++fPos;
    node.kind = exclude ? kPatternNotInSet : kPatternInSet;
    node.set = std::make_unique<std::array<uint8_t, 256>>();
    auto& set = *node.set;
    set.fill(exclude ? 1 : 0);
    if (exclude) set['<'] = set['>'] = 0;
    int listed = 0;
    for (;;) {
      if (AtEnd()) return kPatternBadSetCharacter;
      uint8_t c = Peek();
      ++fPos;
      if (c == close) break;
      uint8_t letter = (c == '<' || c == '>') ? c : PatternLetter(c);
      if (letter == 0) {
        --fPos;  // the error is the character itself
        return kPatternBadSetCharacter;
      }
      set[letter] = exclude ? 0 : 1;
      ++listed;
    }
    if (!exclude && listed == 0) return kPatternEmptySet;
    return kPatternNoError;
  }

  // A decimal number; answers false when it reaches 1000.
  bool ReadNumber(int& value) {
    value = 0;
    bool small = true;
    while (PeekDigit()) {
      value = value * 10 + (Peek() - '0');
      if (value >= 1000) {
        small = false;
        value = 1000;
      }
      ++fPos;
    }
    return small;
  }

  int16_t ReadRepeat(PatternNode& node, bool& rangeForm) {
    ++fPos;  // '('
    if (!PeekDigit()) return kPatternRepeatNeedsDigit;
    int n = 0;
    if (!ReadNumber(n)) return kPatternRepeatTooLarge;
    int m = n;
    if (Peek() == ',' && !AtEnd()) {
      ++fPos;
      if (!PeekDigit()) return kPatternRepeatNeedsDigit;
      if (!ReadNumber(m)) return kPatternRepeatTooLarge;
      rangeForm = true;
    }
    if (Peek() != ')' || AtEnd()) return kPatternRepeatNotClosed;
    ++fPos;
    if (n > m) return kPatternRepeatMinAboveMax;
    if (m == 0) return kPatternRepeatZero;
    node.minimum = int16_t(n);
    node.maximum = int16_t(m);
    return kPatternNoError;
  }

  const Str255& fText;
  size_t fLength = 0;
  size_t fPos = 0;
  bool fAllowCut;
  bool fCutSeen = false;
  bool fRangeSeen = false;
  int fElements = 0;
  int fSpan = 0;
};

}  // namespace

void FreePatternNodes(PatternNodeList& nodes) {
  for (PatternNode*& node : nodes) {
    delete node;
    node = nullptr;
  }
}

bool CompilePattern(const Str255& expression, PatternErrorRecord& error, PatternNodeList* nodes,
                    bool allowCutMark, int32_t& cutOffset) {
  error.code = kPatternNoError;
  if (nodes != nullptr) FreePatternNodes(*nodes);
  int count = 0;
  PatternCompiler compiler(expression, allowCutMark);
  int16_t code = compiler.Run(
      [&](PatternNode* node) {
        if (nodes == nullptr) {
          delete node;
        } else {
          (*nodes)[size_t(count)] = node;
        }
        ++count;
      },
      cutOffset);
  if (code != kPatternNoError) {
    if (nodes != nullptr) FreePatternNodes(*nodes);
    error.code = code;
    error.position = int16_t(compiler.Position() + 1);
    return false;
  }
  return true;
}

bool CheckPattern(const Str255& expression, PatternErrorRecord& error, bool allowCutMark) {
  int32_t cut = 0;
  return CompilePattern(expression, error, nullptr, allowCutMark, cut);
}

// ---- Matcher ----------------------------------------------------------------------------------

PatternMatcher::~PatternMatcher() { FreePatternNodes(nodes); }

void InitPatternMatcher(PatternMatcher& m, void* userData, int32_t patternId,
                        PatternHitProc hitProc) {
  FreePatternNodes(m.nodes);
  m.hitProc = hitProc;
  m.userData = userData;
  m.patternId = patternId;
  m.nodeCount = 0;
  m.position = 0;
  m.current = nullptr;
  m.currentIndex = 0;
  m.matchedLength = 0;
  m.cutOffset = 0;
}

namespace {

// Moves on from a node that has its minimum, past every following node that has its minimum
// too (nodes of minimum 0), stopping at the last node.
inline void Advance(PatternMatcher& m) {
  if (m.current->count < m.current->minimum) return;
  while (m.currentIndex < m.nodeCount - 1) {
    ++m.currentIndex;
    m.current = m.nodes[size_t(m.currentIndex)];
    if (m.current->count < m.current->minimum) break;
  }
}

struct PushBackStack {
  uint8_t items[kMaxPatternSpan + 2];
  int size = 0;
  void Push(uint8_t c) {
    Require(size < int(sizeof items));
    items[size++] = c;
  }
};

inline void Offer(PatternMatcher& m, uint8_t c, PushBackStack& stack) {
  PatternNode* node = m.current;
  if (node->Accepts(c)) {
    ++node->count;
    m.matched[m.matchedLength++] = c;
    if (node->count >= node->minimum) Advance(m);
    if (m.currentIndex == m.nodeCount - 1 && m.current->count >= m.current->minimum &&
        m.hitProc != nullptr) {
      Str255 text(reinterpret_cast<const char*>(m.matched), size_t(m.matchedLength));
      m.hitProc(m.userData, m.patternId, m.position, m.cutOffset, text);
    }
    return;
  }
  // Refused: give the character and everything this node took back, and let the node before
  // take more; at the first node the attempt starting here fails and the next position starts.
  stack.Push(c);
  int n = node->count;
  node->count = 0;
  for (int i = 0; i < n; ++i) stack.Push(m.matchedLength > 0 ? m.matched[--m.matchedLength] : 0);
  if (m.currentIndex > 0) {
    --m.currentIndex;
    m.current = m.nodes[size_t(m.currentIndex)];
  } else {
    --stack.size;
    ++m.position;
    Advance(m);
  }
}

}  // namespace

bool StartPatternMatcher(PatternMatcher& m, const Str255& expression, bool allowCutMark) {
  PatternErrorRecord error;
  int32_t cut = 0;
  m.nodeCount = 0;
  m.current = nullptr;
  if (!CompilePattern(expression, error, &m.nodes, allowCutMark, cut)) return false;
  while (m.nodeCount < kMaxPatternNodes && m.nodes[size_t(m.nodeCount)] != nullptr) ++m.nodeCount;
  Require(m.nodeCount > 0);
  m.cutOffset = cut;
  m.currentIndex = 0;
  m.current = m.nodes[0];
  m.matchedLength = 0;
  Advance(m);
  FeedPatternMatcher(m, uint8_t('<'));
  m.position = 0;
  return true;
}

void FeedPatternMatcher(PatternMatcher& m, uint8_t c) {
  if (m.nodeCount == 0 || m.current == nullptr) return;
  PushBackStack stack;
  Offer(m, c, stack);
  while (stack.size > 0) {
    uint8_t next = stack.items[--stack.size];
    if (next == 0) break;
    Offer(m, next, stack);
  }
}

void FeedPatternMatcher(PatternMatcher& m, const uint8_t* residues, int32_t count) {
  for (int32_t i = 0; i < count; ++i) FeedPatternMatcher(m, residues[i]);
}

void FinishPatternMatcher(PatternMatcher& m) {
  FeedPatternMatcher(m, uint8_t('>'));
  FeedPatternMatcher(m, uint8_t('>'));
}

void FreePatternMatcher(PatternMatcher& m) {
  FreePatternNodes(m.nodes);
  m.nodeCount = 0;
  m.current = nullptr;
  m.currentIndex = 0;
}
